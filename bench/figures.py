#!/usr/bin/env python3
"""The table bench/run ends with: each figure the benchmarks are held to,
beside its anchor measured in the same run, their ratio and the goal.

The programs that measure a figure add a row with record() to the file
BENCH_FIGURES names; the Google Benchmark figures are read from their JSON.
    figures.py BUILD"""
import json
import os
import sys


def record(figure, ours, anchor, unit, goal):
    """Adds a row; a goal of "<= 1.3x" holds the ratio, "<= +1 ms" the difference."""
    path = os.environ.get("BENCH_FIGURES")
    if path:
        with open(path, "a") as f:
            f.write(f"{figure}\t{ours}\t{anchor}\t{unit}\t{goal}\n")


def medians(path):
    """Google Benchmark's medians of repetitions, in seconds, by family name."""
    if not os.path.exists(path):
        return {}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    with open(path) as f:
        return {b["run_name"].split("/")[0]: b["real_time"] * scale[b["time_unit"]]
                for b in json.load(f)["benchmarks"]
                if b.get("aggregate_name") == "median"}


def benchmark_rows(build):
    rows = []
    library = medians(os.path.join(build, "library_bench.json"))
    two, one = library.get("TwoDevices"), library.get("Baseline_TwoDevices")
    if two and one:
        rows.append(("two slow devices, two threads, per read", two * 1e3, one * 1e3, "ms",
                     "<= 0.6x"))
    window = medians(os.path.join(build, "window_bench_xvfb.json"))
    ours = window.get("RampKeystrokeWithPreview")
    anchor = window.get("Baseline_RampKeystrokeWithPreview")
    if ours and anchor:
        rows.append(("preview keystroke on Xvfb", ours * 1e3, anchor * 1e3, "ms", "<= +1 ms"))
    return rows


def recorded_rows(build):
    path = os.path.join(build, "figures.tsv")
    if not os.path.exists(path):
        return []
    rows = []
    with open(path) as f:
        for line in f:
            figure, ours, anchor, unit, goal = line.rstrip("\n").split("\t")
            rows.append((figure, float(ours), float(anchor), unit, goal))
    return rows


def met(ours, anchor, goal):
    limit = goal.removeprefix("<=").strip()
    if limit.endswith("x"):
        return ours / anchor <= float(limit[:-1])
    number, unit = limit.split()
    factor = {"ms": 1.0, "us": 1e-3}[unit]
    return ours - anchor <= float(number) * factor


def main(build):
    rows = benchmark_rows(build) + recorded_rows(build)
    if not rows:
        return
    width = max(len(r[0]) for r in rows)
    print(f"{'figure':<{width}}  {'ours':>12}  {'anchor':>12}  {'ratio':>6}  {'goal':<9}  met")
    for figure, ours, anchor, unit, goal in rows:
        # The keystroke's goal is a difference in ms; the figures share the unit.
        print(f"{figure:<{width}}  {ours:>9.4g} {unit:<2}  {anchor:>9.4g} {unit:<2}  "
              f"{ours / anchor:>5.2f}x  {goal:<9}  {'yes' if met(ours, anchor, goal) else 'NO'}")


if __name__ == "__main__":
    main(sys.argv[1])
