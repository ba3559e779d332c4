"""Every Device call on the simulated ramp generator, against the line the
library traced for it: the module sends what rampctl and the window send."""
import pytest

import rampgen

RECORD = "00 00 87 13 88 13 64 00 1E"  # the window's default ramp


def write_line(value, index, data=None, status=0):
    size = 0 if data is None else len(data.split())
    shown = "null" if data is None else data
    return (f"GenericVendorWrite request=C6 value={value:04X} index={index:04X} "
            f"size={size} status={status} data={shown}")


CALLS = [
    ("tick default rate", lambda d: d.tick(2500), [write_line(0x8000, 1600)]),
    ("tick 3000 Hz", lambda d: d.tick(3000), [write_line(0x8000, 1333)]),
    ("ramp with the window's defaults", lambda d: d.ramp(), [write_line(1, 0, RECORD)]),
    ("ramp every field", lambda d: d.ramp(dac=2, bias=0x1234, amplitude=0x2000, up=0x300,
                                          hold=0x40, down=0x50),
     [write_line(1, 2, "34 12 00 20 00 03 40 00 50")]),
    ("ramp load only", lambda d: d.ramp(dac=1, amplitude=2000, load_only=True),
     [write_line(0, 1, "00 00 D0 07 88 13 64 00 1E")]),
    ("start one", lambda d: d.start(2), [write_line(1, 2)]),
    ("start all is one request", lambda d: d.start("all"), [write_line(1, 0xFF)]),
    ("stop one", lambda d: d.stop(1), [write_line(2, 1)]),
    ("stop all is three stops", lambda d: d.stop("all"),
     [write_line(2, 0), write_line(2, 1), write_line(2, 2)]),
    ("write bytes", lambda d: d.write(value=0, index=1, data=bytes.fromhex(RECORD)),
     [write_line(0, 1, RECORD)]),
    ("write a bytearray", lambda d: d.write(index=2, data=bytearray.fromhex(RECORD)),
     [write_line(0, 2, RECORD)]),
    ("write a byte list as the window types it",
     lambda d: d.write(data="0 0 87 13,88 13 64 00 1e"), [write_line(0, 0, RECORD)]),
    ("board range", lambda d: d.board_range(3), ["DACSetBoardRange range=3 status=0"]),
    ("True is 1, as int(True)", lambda d: d.start(True), [write_line(1, 1)]),
]


@pytest.mark.parametrize("call, lines", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_each_call_sends_what_the_window_sends(sim, trace, call, lines):
    assert call(sim) is None
    assert trace.take() == lines


@pytest.mark.parametrize("kwargs, head", [
    ({}, "value=0000 index=0000 capacity=22"),
    ({"index": 2, "length": 16}, "value=0000 index=0002 capacity=16"),
    ({"index": 1, "length": 0x30, "value": 0}, "value=0000 index=0001 capacity=48"),
])
def test_read_returns_the_traced_bytes(sim, trace, kwargs, head):
    received = sim.read(**kwargs)
    assert isinstance(received, bytes)
    assert trace.take() == [
        f"GenericVendorRead request=C6 {head} received={len(received)} status=0 data="
        + received.hex(" ").upper()]


def test_the_status_block_shows_the_ramp_sent(sim):
    sim.tick(3000)
    sim.ramp(dac=1, bias=7, amplitude=2000, up=100, hold=50, down=20, load_only=True)
    block = sim.read(index=1, length=16)
    assert block[0] == 1 and block[1] == 0  # DAC 1, not running
    assert block[2:11] == rampgen.ramp_record(7, 2000, 100, 50, 20)
    assert int.from_bytes(block[11:13], "little") == 1333
    sim.start(1)
    assert sim.read(index=1, length=16)[1] == 1


def test_an_empty_payload_is_sent_as_typed_bytes_not_as_none(sim, trace):
    # The window's empty byte list: a valid pointer of size 0, which the
    # simulator refuses, unlike a command without a payload.
    with pytest.raises(rampgen.DeviceError) as raised:
        sim.write(data=b"")
    assert raised.value.status == 31
    assert trace.take() == [write_line(0, 0, "", status=31)]


def test_a_closed_device_sends_nothing(trace):
    device = rampgen.Device("sim")
    assert repr(device) == "<rampgen.Device 'sim'>"
    device.close()
    device.close()  # a second close does nothing
    assert device.closed and repr(device) == "<rampgen.Device 'sim' closed>"
    for call in (lambda: device.read(), lambda: device.tick(2500), lambda: device.stop("all")):
        with pytest.raises(ValueError, match="the device 'sim' is closed"):
            call()
    assert trace.take() == []


def test_the_context_manager_closes_on_an_exception():
    with pytest.raises(KeyError):
        with rampgen.Device("sim") as device:
            raise KeyError
    assert device.closed


def test_two_simulated_devices_keep_their_own_state():
    with rampgen.Device("sim") as a, rampgen.Device("sim") as b:
        a.ramp(dac=0, bias=1)
        b.ramp(dac=0, bias=2)
        assert a.read(length=16)[2] == 1
        assert b.read(length=16)[2] == 2


def test_no_setting_opens_the_default_device():
    # RIDODI_DEVICE is read by the library on the first call; CTest sets it.
    device = rampgen.Device()
    assert device.setting == ""
    assert len(device.read(length=16)) == 16
