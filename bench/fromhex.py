#!/usr/bin/env python3
"""HexTextToBytes against Python's bytes.fromhex on the same 100,000-token
text, in alternating rounds so both see the same load on the machine. Each
round times each three times, fromhex with timeit and HexTextToBytes/100000
with the conversions benchmark, as CPU time per conversion. Other work on a
shared machine only ever adds time, so the best timing of each side gives the
ratio (above 1.0: HexTextToBytes is faster); the medians show the spread."""
import json
import statistics
import subprocess
import sys
import time
import timeit

TOKENS = 100000
ROUNDS = 7


def hex_list(tokens):
    # The text HexList builds in bench/ConversionsBench.cpp: "XX " per token.
    return "".join("%02X " % (i * 37 % 256) for i in range(tokens))


def fromhex_seconds(text):
    timer = timeit.Timer(lambda: bytes.fromhex(text), timer=time.process_time)
    number, _ = timer.autorange()  # enough calls for 0.2 s
    return [t / number for t in timer.repeat(repeat=3, number=number)]


def ours_seconds(bench):
    out = subprocess.run(
        [bench, f"--benchmark_filter=^HexTextToBytes/{TOKENS}$",
         "--benchmark_min_time=0.2", "--benchmark_repetitions=3",
         "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return [b["cpu_time"] * scale[b["time_unit"]] for b in runs]


def main(build):
    text = hex_list(TOKENS)
    assert len(bytes.fromhex(text)) == TOKENS
    ours, theirs = [], []
    for _ in range(ROUNDS):
        theirs += fromhex_seconds(text)
        ours += ours_seconds(f"{build}/conversions_bench")
    mb = len(text) / 1e6

    def show(seconds):
        return f"{mb / min(seconds):.0f} MB/s (median {mb / statistics.median(seconds):.0f})"

    print(f"HexTextToBytes/{TOKENS}: {show(ours)}; "
          f"bytes.fromhex, Python {sys.version.split()[0]}: {show(theirs)}; "
          f"{min(theirs) / min(ours):.2f}x bytes.fromhex "
          f"(median {statistics.median(theirs) / statistics.median(ours):.2f}x), "
          f"CPU time, {ROUNDS} alternating rounds")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
