"""How calls fail: a device status raises DeviceError, a value the request
layer refuses raises ValueError with rampctl's text, and a call that raises
before sending sends nothing."""
import logging
import os
import subprocess

import pytest

import rampgen

RAMPCTL = os.environ.get("RAMPCTL")

REFUSED = [
    ("bias above its field", lambda d: d.ramp(bias=70000),
     "'70000' is out of range for bias; use 0 to 65535."),
    ("a negative dac", lambda d: d.ramp(dac=-1), "'-1' is out of range for dac; use 0 to 2."),
    ("a dac there is none of", lambda d: d.ramp(dac=3), "'3' is out of range for dac; use 0 to 2."),
    ("ramp-down is one byte", lambda d: d.ramp(down=256),
     "'256' is out of range for ramp-down; use 0 to 255."),
    ("beyond 32 bits", lambda d: d.ramp(up=2**40), "'1099511627776' is not a valid integer value."),
    ("a field after a good one", lambda d: d.ramp(bias=5, hold=-3),
     "'-3' is out of range for hold; use 0 to 65535."),
    ("read index", lambda d: d.read(index=0x10000),
     "'65536' is out of range for index; use 0 to 65535."),
    ("read length", lambda d: d.read(length=0x10000), "Read length must be between 0 and FFFF."),
    # read converts ints without text, and says what the typed number would.
    ("read length checked first", lambda d: d.read(index=-1, length=-1),
     "Read length must be between 0 and FFFF."),
    ("read value", lambda d: d.read(value=-1), "'-1' is out of range for value; use 0 to 65535."),
    ("read index at 32 bits", lambda d: d.read(index=2**31 - 1),
     "'2147483647' is out of range for index; use 0 to 65535."),
    ("read index beyond 32 bits", lambda d: d.read(index=2**31),
     "'2147483648' is not a valid integer value."),
    ("read length far beyond", lambda d: d.read(length=-2**70),
     "'-1180591620717411303424' is not a valid integer value."),
    ("write value", lambda d: d.write(value=-1), "'-1' is out of range for value; use 0 to 65535."),
    ("board range", lambda d: d.board_range(-1),
     "'-1' is out of range for range; use 0 to 2147483647."),
    ("no such DAC", lambda d: d.start(3), "'3' is not a DAC; use 0, 1, 2 or all."),
    ("no such DAC word", lambda d: d.stop("every"), "'every' is not a valid integer value."),
    ("a tick rate of 0", lambda d: d.tick(0), "'0' is out of range for tick; use 62 to 4000000."),
    ("a tick rate too low", lambda d: d.tick(61), "'61' is out of range for tick; use 62 to 4000000."),
    ("a byte list", lambda d: d.write(data="01 zz"), "'$zz' is not a valid integer value."),
]


@pytest.mark.parametrize("call, message", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_a_refused_value_raises_value_error_and_sends_nothing(sim, trace, call, message):
    with pytest.raises(ValueError) as raised:
        call(sim)
    assert str(raised.value) == message
    assert trace.take() == []


@pytest.mark.skipif(not RAMPCTL, reason="RAMPCTL names no rampctl")
@pytest.mark.parametrize("call, words", [
    (lambda d: d.write(data="01 zz"), ["write", "01", "zz"]),
    (lambda d: d.write(data="1,,2 g"), ["write", "1,,2", "g"]),
    (lambda d: d.tick(0), ["tick", "0"]),
    (lambda d: d.tick(5000000), ["tick", "5000000"]),
    (lambda d: d.start(7), ["start", "7"]),
])
def test_the_message_is_rampctls(sim, call, words):
    with pytest.raises(ValueError) as raised:
        call(sim)
    shown = subprocess.run([RAMPCTL, "--device", "sim", *words], capture_output=True, text=True,
                           env=dict(os.environ, RIDODI_TRACE=""))
    assert shown.returncode != 0
    assert str(raised.value) in shown.stderr.splitlines()


def test_wrong_types_are_type_errors(sim, trace):
    for call in (lambda: sim.tick(2500.0), lambda: sim.start(None), lambda: sim.write(data=5),
                 lambda: sim.read(3), lambda: sim.read(length=16.0), lambda: sim.read(size=16)):
        with pytest.raises(TypeError):
            call()
    assert trace.take() == []


class Index:
    """An integer as numpy's are: not an int, but with __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_any_integer_with_index_is_taken(sim, trace):
    sim.tick(Index(3000))
    sim.ramp(dac=Index(1), load_only=True)
    assert len(sim.read(index=Index(1), length=Index(16))) == 16
    assert rampgen.waveform(tick_hz=Index(3000)).divisor == 1333
    heads = [" ".join(line.split()[:4]) for line in trace.take()]
    assert heads == ["GenericVendorWrite request=C6 value=8000 index=0535",
                     "GenericVendorWrite request=C6 value=0000 index=0001",
                     "GenericVendorRead request=C6 value=0000 index=0001"]


@pytest.mark.parametrize("call, error", [
    (lambda d: d.ramp(load_only=1), TypeError),
    (lambda d: d.ramp(load_only="no"), TypeError),
    (lambda d: d.start(b"all"), TypeError),
    (lambda d: rampgen.Device(b"sim"), TypeError),
    (lambda d: rampgen.Device("sim\udc80"), ValueError),
    (lambda d: d.write(data="01 \udc80"), ValueError),
    (lambda d: d.stop("\udc80"), ValueError),
    (lambda d: rampgen.list_devices(2**70, 0), ValueError),
    (lambda d: rampgen.list_devices(0, -(2**70)), ValueError),
], ids=["load_only 1", "load_only str", "bytes DAC", "bytes setting", "surrogate setting",
        "surrogate byte list", "surrogate DAC", "vendor 2**70", "product -2**70"])
def test_what_is_no_integer_bool_or_text_is_refused_unsent(sim, trace, call, error):
    with pytest.raises(error):
        call(sim)
    assert trace.take() == []


def test_a_device_never_initialised_raises_type_error_on_every_use():
    device = rampgen.Device.__new__(rampgen.Device)
    for use in (lambda: device.tick(2500), lambda: device.read(), repr,
                lambda: device.closed, lambda: device.setting, lambda: device.close()):
        with pytest.raises(TypeError, match="__init__"):
            use() if use is not repr else repr(device)


def test_a_device_status_raises_device_error(sim, trace):
    # The simulator refuses a read with a value it does not know.
    with pytest.raises(rampgen.DeviceError) as raised:
        sim.read(value=5)
    error = raised.value
    assert isinstance(error, Exception)
    assert (error.status, error.text, error.reason) == (
        31, "31: A device attached to the system is not functioning.", None)
    assert str(error) == error.text
    assert trace.take()[0].endswith("status=31 data=")


def test_stop_all_sends_every_stop_and_raises_the_first_failure(trace):
    # Only the unplugged device fails; all three stops still go out.
    with rampgen.Device("usb:1d50:6018:NOSUCH") as absent:
        with pytest.raises(rampgen.DeviceError) as raised:
            absent.stop("all")
    assert raised.value.status == 1167
    assert [line.split(" status=")[1] for line in trace.take()] == ["1167 data=null"] * 3


def test_the_librarys_reason_rides_along(trace):
    with rampgen.Device("usb:1d50:6018:NOSUCH") as absent:
        with pytest.raises(rampgen.DeviceError) as raised:
            absent.read()
        error = raised.value
        assert error.status == 1167
        assert error.text == "1167: The device is not connected."
        assert error.reason and "1d50:6018" in error.reason
        assert str(error) == f"{error.text} ({error.reason})"
        # A reason belongs to its call: the library says it once, and the
        # next failure does not carry it again.
        with pytest.raises(rampgen.DeviceError) as again:
            absent.read()
        assert (again.value.status, again.value.reason) == (1167, None)


def test_the_librarys_messages_reach_the_rampgen_logger_not_standard_error(caplog, capfd):
    with caplog.at_level(logging.WARNING, logger="rampgen"):
        with rampgen.Device("usb:1d50:6018:NOLOG") as absent:
            with pytest.raises(rampgen.DeviceError) as raised:
                absent.read()
    said = [r.getMessage() for r in caplog.records if r.name == "rampgen"]
    assert said and "; ".join(said) == raised.value.reason
    assert "ridodi:" not in capfd.readouterr().err


def test_a_malformed_setting_is_a_value_error_with_the_librarys_reason():
    with pytest.raises(ValueError, match=r"^'usb:zz' names no device; use sim, usb:VVVV:PPPP"):
        rampgen.Device("usb:zz")


def test_device_error_is_the_packages():
    assert rampgen.DeviceError.__module__ == "rampgen"
    assert issubclass(rampgen.DeviceError, Exception)
