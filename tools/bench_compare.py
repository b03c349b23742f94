#!/usr/bin/env python3
"""Compares benchmark programs in turns, the way wall times on a shared
machine can be compared at all: each round runs every program once (five
repetitions each), pinned to one processor when `taskset` is there, and the
report gives each benchmark's minimum, first quartile and median over all
repetitions of all rounds.

    tools/bench_compare.py --filter 'BM_FixedFramesWithEveryArenaFighting/' \\
        --rounds 4 /tmp/before/arena_bench build/bench/arena_bench

Programs with the same file name are told apart by their folder.
"""

import argparse
import json
import shutil
import statistics
import subprocess
import sys
from collections import defaultdict


def run_once(program, bench_filter, repetitions, cpu):
    command = [program, f"--benchmark_filter={bench_filter}",
               f"--benchmark_repetitions={repetitions}", "--benchmark_format=json"]
    if cpu is not None and shutil.which("taskset"):
        command = ["taskset", "-c", str(cpu)] + command
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{program} failed ({result.returncode}): {result.stderr.strip()[:500]}")
    try:
        report = json.loads(result.stdout)
    except json.JSONDecodeError:
        sys.exit(f"{program} printed no report: {result.stderr.strip()[:500] or 'nothing'}")
    for run in report.get("benchmarks", []):
        if run.get("run_type") == "aggregate":
            continue
        yield run["run_name"], run["real_time"], run.get("time_unit", "ns")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="+", help="benchmark programs to compare")
    parser.add_argument("--filter", required=True, help="--benchmark_filter for every program")
    parser.add_argument("--rounds", type=int, default=4, help="rounds of turns (default 4)")
    parser.add_argument("--repetitions", type=int, default=5, help="repetitions a run (default 5)")
    parser.add_argument("--cpu", type=int, default=3, help="processor to pin to (default 3; -1: none)")
    args = parser.parse_args()
    if args.rounds < 1 or args.repetitions < 1:
        parser.error("--rounds and --repetitions must be at least 1")
    cpu = None if args.cpu < 0 else args.cpu

    times = defaultdict(list)  # (program, benchmark) -> wall times
    units = {}
    for _ in range(args.rounds):
        for program in args.programs:
            for name, time, unit in run_once(program, args.filter, args.repetitions, cpu):
                times[(program, name)].append(time)
                units[name] = unit
    if not times:
        sys.exit(f"no benchmark matched {args.filter!r}")
    for name in sorted({name for _, name in times}):
        print(name)
        for program in args.programs:
            values = sorted(times.get((program, name), []))
            if not values:
                continue
            unit = units[name]
            print(f"  {program}: min {values[0]:.2f} {unit}, p25 {values[len(values) // 4]:.2f}, "
                  f"median {statistics.median(values):.2f} (n={len(values)})")


if __name__ == "__main__":
    main()
