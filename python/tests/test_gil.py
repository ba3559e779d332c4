"""The GIL is let go while a device call waits (run under
`rampgen_usb_host --both-open --answer-delay MS`: every answer comes late)."""
import threading
import time

import pytest

import rampgen

DEVICE = "usb:1d50:6018:RG0001"


@pytest.fixture
def slow():
    serials = [d.serial for d in rampgen.list_devices(0x1D50, 0x6018)]
    if "RG0001" not in serials:
        pytest.skip("not run beside rampgen_usb_host --answer-delay")
    with rampgen.Device(DEVICE) as device:
        yield device


def test_other_threads_run_while_a_call_waits(slow):
    span = {}

    def call():
        span["start"] = time.monotonic()
        slow.read(length=16)
        span["end"] = time.monotonic()

    caller = threading.Thread(target=call)
    beats = []
    caller.start()
    while caller.is_alive():
        beats.append(time.monotonic())
    caller.join()
    start, end = span["start"], span["end"]
    # The answer is late, so the call takes a while; a thread holding the
    # GIL through it would leave no beat of this thread inside it.
    assert end - start > 0.1, "the emulated device answered at once"
    inside = [b for b in beats if start + 0.03 < b < end - 0.03]
    assert inside, "this thread never ran during the call"

