#!/usr/bin/env python3
"""Reads Google Benchmark JSON files and prints, for each benchmark, its time
against the baseline measured in the same run (Baseline_<Name>), and for
benchmarks over several sizes, how the time grows from the smallest size to
the largest against how the input grows."""
import json
import sys
from collections import defaultdict


def load(paths):
    runs = defaultdict(dict)  # family -> {arg: (seconds, bytes_per_second)}

    def add(b):
        family, _, arg = b["name"].partition("/")
        arg = arg.split("/")[0]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        seconds = b["real_time"] * scale
        runs[family][int(arg) if arg.isdigit() else 0] = (seconds, b.get("bytes_per_second"))

    medians = []  # a benchmark run in repetitions stands by their median
    for path in paths:
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") != "aggregate":
                    add(b)
                elif b.get("aggregate_name") == "median":
                    medians.append(b)
    for b in medians:
        add(b)
    return runs


def main(paths):
    runs = load(paths)
    for family in sorted(f for f in runs if not f.startswith("Baseline_")):
        sizes = runs[family]
        base = runs.get("Baseline_" + family, {})
        for arg in sorted(sizes):
            seconds, bps = sizes[arg]
            line = f"{family}{'/' + str(arg) if arg else ''}: {seconds * 1e6:.3f} us"
            if bps:
                line += f", {bps / 1e6:.0f} MB/s"
            if arg in base:
                added = (seconds - base[arg][0]) * 1e3
                line += f", {seconds / base[arg][0]:.2f}x baseline ({added:+.3f} ms)"
            print(line)
        if len(sizes) > 1:
            lo, hi = min(sizes), max(sizes)
            print(f"{family}: {hi // lo}x the input takes {sizes[hi][0] / sizes[lo][0]:.1f}x the time")


if __name__ == "__main__":
    main(sys.argv[1:])
