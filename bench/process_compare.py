#!/usr/bin/env python3
"""Whole-process cost of rampctl against a bare C program that makes the same
single library call. The two run alternately, so both see the same machine
load; each figure is the median wall time from spawn to exit.

usage: process_compare.py BUILD_DIR [RUNS]"""
import os
import statistics
import subprocess
import sys

from spawn import run_whole


def spawn_and_wait(argv, env):
    return run_whole(argv, env)[1]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    env = {k: v for k, v in os.environ.items() if not k.startswith("RIDODI_")}
    rampctl = [os.path.join(build, "rampctl"), "--device", "sim", "read"]
    bare = [os.path.join(build, "bare_read")]
    bare_env = dict(env, RIDODI_DEVICE="sim")

    # Both must print the same bytes, or the comparison means nothing.
    a = subprocess.run(rampctl, env=env, capture_output=True, text=True, check=True).stdout
    b = subprocess.run(bare, env=bare_env, capture_output=True, text=True, check=True).stdout
    if a != b:
        sys.exit(f"outputs differ: {a!r} against {b!r}")

    times = {"rampctl": [], "bare": []}
    for _ in range(10):  # warm the page cache and the loader
        spawn_and_wait(rampctl, env)
        spawn_and_wait(bare, bare_env)
    for _ in range(runs):
        times["rampctl"].append(spawn_and_wait(rampctl, env))
        times["bare"].append(spawn_and_wait(bare, bare_env))
    r = statistics.median(times["rampctl"]) / 1e3
    c = statistics.median(times["bare"]) / 1e3
    print(f"rampctl --device sim read (process, {runs} alternating runs): "
          f"{r:.0f} us median, bare C read {c:.0f} us, {r / c:.2f}x")


if __name__ == "__main__":
    main()
