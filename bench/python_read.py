#!/usr/bin/python3
"""One read of 16 bytes on the simulated device from Python
(rampgen.Device.read) against the same read from C (RidodiRead in a loop,
bench/ReadLoop.c), in one process. Batches of each alternate, so both see the
same machine load; each figure is the median time per read over the batches,
in the thread's CPU time, so that time the thread spends waiting for a busy
machine's cores counts for neither.

usage: python_read.py BUILD_DIR [BATCHES] [CALLS]"""
import ctypes
import os
import statistics
import sys
import time

from figures import record


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    batches = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    calls = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    for name in [n for n in os.environ if n.startswith("RIDODI_")]:
        del os.environ[name]  # no trace, no default device: only the read is timed
    sys.path.insert(0, os.path.join(build, "python"))
    import rampgen

    loop = ctypes.CDLL(os.path.join(build, "libread_loop.so")).ReadLoopNs
    loop.restype = ctypes.c_uint64
    loop.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint64]

    def c_batch():
        start = time.thread_time_ns()
        if loop(b"sim", 16, calls) == 0:
            sys.exit("the C read failed")
        return (time.thread_time_ns() - start) / calls

    with rampgen.Device("sim") as device:
        read = device.read
        if len(read(length=16)) != 16:
            sys.exit("the Python read did not receive 16 bytes")

        def python_batch():
            start = time.thread_time_ns()
            for _ in range(calls):
                read(length=16)
            return (time.thread_time_ns() - start) / calls

        python_batch(), c_batch()  # warm up
        times = {"python": [], "c": []}
        for _ in range(batches):
            times["python"].append(python_batch())
            times["c"].append(c_batch())
    p = statistics.median(times["python"])
    c = statistics.median(times["c"])
    print(f"rampgen.Device.read of 16 bytes on sim ({batches} alternating batches of {calls}): "
          f"{p:.0f} ns median CPU time, C RidodiRead {c:.0f} ns, {p / c:.2f}x (goal: at most 5x)")
    record("Python read against the C call, CPU", p, c, "ns", "<= 5x")


if __name__ == "__main__":
    main()
