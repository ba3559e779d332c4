#!/usr/bin/env python3
"""What rampctl -f costs per script line beyond its library calls: a
10,000-line script on the simulator against a bare C loop making the same
calls (bench/BareScript.c), alternating, medians over whole processes. The
figure is processor time (user and system, from the child's resource
usage): wall time on a loaded machine mostly measures the other processes.
Wall time is printed beside it. The goal is at most 3 us a line.

usage: script_compare.py BUILD_DIR [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile

from spawn import ROUND, run_whole

ROUNDS = 2000  # five lines a round


def spawn_and_wait(argv, env):
    """(processor ns, wall ns) of one whole run."""
    usage, elapsed = run_whole(argv, env)
    return (usage.ru_utime + usage.ru_stime) * 1e9, elapsed


def reads(output):
    return [line for line in output.splitlines() if not line.startswith("tick:")]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    env = {k: v for k, v in os.environ.items() if not k.startswith("RIDODI_")}
    env["RIDODI_DEVICE"] = "sim"
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as script:
        script.write(ROUND * ROUNDS)
    try:
        rampctl = [os.path.join(build, "rampctl"), "-f", script.name]
        bare = [os.path.join(build, "bare_script"), str(ROUNDS)]
        # The same calls, so the same printed reads, or the comparison means nothing.
        a = subprocess.run(rampctl, env=env, capture_output=True, text=True, check=True).stdout
        b = subprocess.run(bare, env=env, capture_output=True, text=True, check=True).stdout
        # rampctl also reports what a tick command set; the bare loop prints reads only.
        if reads(a) != reads(b):
            sys.exit("rampctl and the bare loop printed different reads")
        times = {"rampctl": [], "bare": []}
        for _ in range(2):
            spawn_and_wait(rampctl, env)
            spawn_and_wait(bare, env)
        for _ in range(runs):
            times["rampctl"].append(spawn_and_wait(rampctl, env))
            times["bare"].append(spawn_and_wait(bare, env))
    finally:
        os.unlink(script.name)
    lines = ROUNDS * 5

    def median(name, which):
        return statistics.median(t[which] for t in times[name]) / 1e3

    r, c = median("rampctl", 0), median("bare", 0)
    rw, cw = median("rampctl", 1), median("bare", 1)
    print(f"rampctl -f, {lines}-line script on the simulator ({runs} alternating runs): "
          f"processor {r / 1e3:.1f} ms median, bare C loop {c / 1e3:.1f} ms: "
          f"{(r - c) / lines:.2f} us a line beyond its library calls (goal at most 3); "
          f"wall {rw / 1e3:.1f} ms against {cw / 1e3:.1f} ms")


if __name__ == "__main__":
    main()
