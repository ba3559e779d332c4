"""Threads sharing one Device: every call is made whole, one at a time, and
a close waits for the call in progress."""
import threading

import rampgen

THREADS = 8
ROUNDS = 200


def run_together(work):
    errors = []

    def guarded(n):
        try:
            work(n)
        except BaseException as error:  # reported to the test below
            errors.append(error)

    threads = [threading.Thread(target=guarded, args=(n,)) for n in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return errors


def test_calls_from_many_threads_each_reach_the_device_whole(sim, trace):
    def work(n):
        dac = n % 3
        for _ in range(ROUNDS):
            sim.ramp(dac=dac, bias=n, load_only=True)
            block = sim.read(index=dac, length=16)
            assert len(block) == 16 and block[0] == dac

    assert run_together(work) == []
    lines = trace.take()
    assert len(lines) == THREADS * ROUNDS * 2
    # No line was cut or interleaved with another.
    assert all(line.startswith(("GenericVendorWrite request=C6 value=0000 index=000",
                                "GenericVendorRead request=C6 value=0000 index=000"))
               and " status=0 " in line for line in lines)


def test_failures_on_one_thread_carry_that_threads_reason():
    # Each thread's device is absent under its own serial; the library's
    # reason must reach the thread whose call gave rise to it.
    def work(n):
        with rampgen.Device(f"usb:1d50:6018:THREAD{n}") as absent:
            try:
                absent.read()
            except rampgen.DeviceError as error:
                assert error.status == 1167
                assert error.reason is not None and f"THREAD{n}" in error.reason
            else:
                raise AssertionError("an absent device answered")

    assert run_together(work) == []


def test_close_while_other_threads_call():
    device = rampgen.Device("sim")
    started = threading.Barrier(THREADS + 1)

    def work(n):
        started.wait()
        try:
            while True:
                device.read(index=n % 3, length=16)
        except ValueError as error:
            assert "closed" in str(error)

    threads = [threading.Thread(target=work, args=(n,)) for n in range(THREADS)]
    for t in threads:
        t.start()
    started.wait()
    device.close()
    for t in threads:
        t.join()
    assert device.closed
