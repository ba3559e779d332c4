#!/usr/bin/env python3
"""The peak memory of rampctl -f on a script of the largest size it takes
(64 MiB), of the same lines as script_compare.py, against the same program
on a one-line script: what the script adds, as a multiple of its size. The
script is checked whole before its first line is sent, so all of it is held
at once; the goal is below 4 times its size.

usage: script_memory.py BUILD_DIR"""
import os
import sys
import tempfile

from figures import record
from spawn import ROUND, run_whole

LIMIT = 64 << 20


def peak_kib(argv, env):
    """(peak resident KiB, wall seconds) of one whole run."""
    usage, elapsed = run_whole(argv, env)
    return usage.ru_maxrss, elapsed / 1e9


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    env = {k: v for k, v in os.environ.items() if not k.startswith("RIDODI_")}
    env["RIDODI_DEVICE"] = "sim"
    rampctl = os.path.join(build, "rampctl")
    with tempfile.TemporaryDirectory() as folder:
        small = os.path.join(folder, "small.txt")
        large = os.path.join(folder, "large.txt")
        with open(small, "w") as f:
            f.write(ROUND)
        # Written in pieces: a child's peak counts this process's own from
        # before it starts the program, so this process stays small.
        rounds = LIMIT // len(ROUND)
        piece = ROUND * 10000
        with open(large, "w") as f:
            for _ in range(rounds // 10000):
                f.write(piece)
            f.write(ROUND * (rounds % 10000))
        size = os.path.getsize(large)
        base, _ = peak_kib([rampctl, "-f", small], env)
        peak, seconds = peak_kib([rampctl, "-f", large], env)
    lines = size // len(ROUND) * 5
    added = (peak - base) * 1024
    print(f"rampctl -f, {size / 2**20:.0f} MiB script ({lines} lines) on the simulator: "
          f"peak {peak / 1024:.0f} MB against {base / 1024:.1f} MB for one round; "
          f"it adds {added / size:.2f}x its size (goal below 4), "
          f"{added / lines:.0f} bytes a line; ran in {seconds:.1f} s")
    record("script memory added, 64 MiB script", added / 1e6, size / 1e6, "MB", "<= 4x")


if __name__ == "__main__":
    main()
