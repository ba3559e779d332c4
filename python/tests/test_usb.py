"""Two emulated USB ramp generators with the same ids, told apart by serial
(run under `rampgen_usb_host --both-open`, which is this process's parent:
SIGUSR1 to it unplugs RG0001, SIGUSR2 plugs it back)."""
import os
import signal
import time

import pytest

import rampgen

IDS = (0x1D50, 0x6018)
FIRST = "usb:1d50:6018:RG0001"
SECOND = "usb:1d50:6018:RG0002"


def serials():
    return [d.serial for d in rampgen.list_devices(*IDS)]  # in the order of their sockets


def wait_for(condition, what):
    deadline = time.monotonic() + 20
    while not condition():
        if time.monotonic() > deadline:
            pytest.fail(f"never {what}")
        time.sleep(0.02)


@pytest.fixture(autouse=True)
def host():
    if serials() != ["RG0001", "RG0002"]:
        pytest.skip("not run beside rampgen_usb_host --both-open")


def test_list_devices_shows_the_rows_rampctl_lists():
    first, second = rampgen.list_devices(*IDS)
    assert (first.setting, first.serial, first.ids, first.bus, first.ports) == (
        "usb:1d50:6018@1-4.1", "RG0001", "1d50:6018", 1, "4.1")
    assert (first.manufacturer, first.product_name) == ("Emulated Instruments", "Ramp generator")
    assert first.access and not first.access_denied and first.problem == ""
    assert second.setting == "usb:1d50:6018@1-4.2" and second.serial == "RG0002"
    # Hubs are left out and the simulated device comes last, as in rampctl list.
    rows = rampgen.list_devices()
    assert [d.setting for d in rows][2:] == ["sim"] and len(rows) == 3
    assert rows[2].simulated and rows[2].access and not first.simulated
    assert any(d.hub for d in rampgen.list_devices(all=True))
    with pytest.raises(ValueError):
        rampgen.list_devices(0x1D50)


def test_each_call_reaches_its_own_device():
    with rampgen.Device(FIRST) as a, rampgen.Device(SECOND) as b:
        a.tick(2500)
        b.tick(3000)
        a.ramp(dac=0, bias=1, amplitude=2000, up=100, hold=50, down=20)
        b.ramp(dac=0, bias=2, amplitude=4000, load_only=True)
        a.start("all")
        a.stop(1)
        block_a, block_b = a.read(index=0, length=16), b.read(index=0, length=16)
        assert block_a[2:11] == rampgen.ramp_record(1, 2000, 100, 50, 20)
        assert block_b[2:11] == rampgen.ramp_record(bias=2, amplitude=4000)
        assert int.from_bytes(block_a[11:13], "little") == 1600
        assert int.from_bytes(block_b[11:13], "little") == 1333
        assert (block_a[1], block_b[1]) == (1, 0)  # running only on the first


def test_a_device_by_its_socket_is_the_same_device():
    with rampgen.Device(SECOND) as by_serial, rampgen.Device("usb:1d50:6018@1-4.2") as by_place:
        by_serial.ramp(dac=2, bias=77, load_only=True)
        assert by_place.read(index=2, length=16)[2] == 77


def test_unplug_raises_1167_and_a_replug_works_without_a_new_device():
    host = os.getppid()
    with rampgen.Device(FIRST) as device, rampgen.Device(SECOND) as other:
        assert len(device.read(length=16)) == 16
        os.kill(host, signal.SIGUSR1)
        wait_for(lambda: serials() == ["RG0002"], "unplugged")
        try:
            with pytest.raises(rampgen.DeviceError) as raised:
                device.read(length=16)
            assert raised.value.status == 1167
            assert raised.value.text == "1167: The device is not connected."
            assert len(other.read(length=16)) == 16  # the other one is untouched
        finally:
            os.kill(host, signal.SIGUSR2)
        wait_for(lambda: serials() == ["RG0001", "RG0002"], "plugged back")
        device.ramp(dac=1, bias=5, load_only=True)
        assert device.read(index=1, length=16)[2] == 5
