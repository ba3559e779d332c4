"""Threads sharing one Device: every call is made whole, one at a time, and
a close waits for the call in progress."""
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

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


# A daemon thread polls the device; the program ends while it is inside a call.
EXIT_WHILE_POLLING = """
import threading, time, rampgen
device = rampgen.Device("sim")
def poll():
    while True:
        device.tick(2500)
        device.read(length=16)
        rampgen.list_devices()
threading.Thread(target=poll, daemon=True).start()
time.sleep(0.05)
"""


def test_a_daemon_thread_inside_a_call_lets_the_program_exit_0():
    env = dict(os.environ, RIDODI_TRACE="")  # this suite's trace is not theirs
    for _ in range(10):
        done = subprocess.run([sys.executable, "-c", EXIT_WHILE_POLLING], env=env,
                              capture_output=True, text=True, timeout=60)
        assert (done.returncode, done.stderr) == (0, "")


def test_a_fork_while_another_thread_calls_gives_the_child_a_clear_error(sim):
    stop = threading.Event()

    def poll():
        while not stop.is_set():
            sim.read(length=16)

    poller = threading.Thread(target=poll)
    poller.start()
    try:
        for _ in range(20):
            pid = os.fork()
            if pid == 0:
                # The inherited Device may have been copied mid-call, its lock
                # held: it says so at once, and closes without waiting.
                code = 1
                try:
                    sim.read(length=16)
                except RuntimeError as error:
                    if "forked" in str(error):
                        sim.close()
                        code = 0
                os._exit(code)
            deadline = time.monotonic() + 10
            while (done := os.waitpid(pid, os.WNOHANG))[0] == 0:
                if time.monotonic() > deadline:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                    pytest.fail("the child's first call never returned")
                time.sleep(0.01)
            assert os.waitstatus_to_exitcode(done[1]) == 0
    finally:
        stop.set()
        poller.join()
