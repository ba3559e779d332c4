"""One whole run of a program, as the process benchmarks time it, and the
script lines they share."""
import os
import sys
import time

# The script the rampctl -f benchmarks repeat: five lines a round.
ROUND = ("ramp --dac 1 --amplitude 2000\n"
         "start 0\n"
         "stop 0\n"
         "tick 2500\n"
         "read --index 2\n")


def run_whole(argv, env):
    """(resource usage, wall ns) of one run from spawn to exit, its standard
    output dropped; ends the benchmark if the program fails."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, env,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter_ns() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv[0]} failed")
    return usage, elapsed
