#!/usr/bin/env python3
"""Plays every level with the autopilot over several seeds and prints a
balance table, one row per level: game time to the goal, deaths, potions
drunk, score earned and enemies killed (means over the seeds), and how many
runs did not reach the goal.

    tools/balance_report.py [--gridblade build/src/app/gridblade] [--seeds 1-5]
                            [--jobs 3] [--levels Level1.1,Level2.4] [--hero-health N]
                            [--content content]

Each run gets a fresh saved progress (so the hero has only what a new player
has) and writes a JSON-lines trace, which is what the table is made from.
"""
import argparse
import concurrent.futures
import json
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def level_names(content):
    def key(name):
        world, level = name[len("Level"):].split(".")
        return int(world), int(level)
    folder = pathlib.Path(content) / "resources/ArealAndLevelmanager"
    return sorted((p.stem for p in folder.glob("Level*.json")), key=key)


def seed_list(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            first, last = part.split("-")
            seeds += range(int(first), int(last) + 1)
        else:
            seeds.append(int(part))
    return seeds


def play(gridblade, content, level, seed, hero_health, time_limit):
    """One autopilot run; its figures from the trace."""
    with tempfile.TemporaryDirectory(prefix="gridblade-balance-") as tmp:
        trace = pathlib.Path(tmp) / "trace.jsonl"
        command = [gridblade, "play", "--level", level, "--autopilot", "--seed", str(seed),
                   "--time-limit", str(time_limit), "--data-dir", str(pathlib.Path(tmp) / "data"),
                   "--trace", str(trace), "--content", str(content)]
        if hero_health:
            command += ["--hero-health", str(hero_health)]
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        events = [json.loads(line) for line in trace.read_text().splitlines()] if trace.exists() else []
    run = {"level": level, "seed": seed, "goal": None, "deaths": 0, "potions": 0, "kills": 0,
           "score": 0, "arenas": 0, "error": done.stderr.strip() if done.returncode else ""}
    first_score = final_score = None
    for e in events:
        kind, text = e["kind"], e.get("text", "")
        if kind == "goal":
            run["goal"] = e["time"]
        elif kind == "notice" and "Dead" in text:
            run["deaths"] += 1
        elif kind == "potion" and text.startswith("drunk"):
            run["potions"] += 1
        elif kind == "enemy died":
            run["kills"] += 1
        elif kind == "arena" and text.endswith(" won"):
            run["arenas"] += 1
        elif kind == "text" and text.startswith("ScoreText: ") and first_score is None:
            first_score = int(text.split(": ")[1])
        elif kind == "run":
            m = re.match(r"score (-?\d+)", text)
            if m:
                final_score = int(m.group(1))
    if first_score is not None and final_score is not None:
        run["score"] = final_score - first_score
    return run


def mean(values):
    return statistics.mean(values) if values else 0.0


def table(runs_by_level):
    lines = ["| Level | arenas | time to goal (s) | deaths | potions | score earned | enemies killed | not finished |",
             "|---|---:|---:|---:|---:|---:|---:|---:|"]
    for level, runs in runs_by_level.items():
        finished = [r for r in runs if r["goal"] is not None]
        lines.append("| {} | {:.0f} | {:.0f} | {:.1f} | {:.1f} | {:.0f} | {:.1f} | {} |".format(
            level, mean([r["arenas"] for r in finished]), mean([r["goal"] for r in finished]),
            mean([r["deaths"] for r in runs]), mean([r["potions"] for r in runs]),
            mean([r["score"] for r in finished]), mean([r["kills"] for r in runs]),
            len(runs) - len(finished)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--gridblade", default=str(ROOT / "build/src/app/gridblade"))
    parser.add_argument("--content", default=str(ROOT / "content"))
    parser.add_argument("--seeds", default="1-5", help="for example 1-5 or 1,3,7")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--levels", default="", help="comma-separated; default: every stored level")
    parser.add_argument("--hero-health", type=float, default=0)
    parser.add_argument("--time-limit", type=float, default=1200)
    args = parser.parse_args()
    levels = args.levels.split(",") if args.levels else level_names(args.content)
    seeds = seed_list(args.seeds)
    jobs = [(level, seed) for level in levels for seed in seeds]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        runs = list(pool.map(lambda job: play(args.gridblade, args.content, job[0], job[1], args.hero_health,
                                              args.time_limit), jobs))
    by_level = {level: [r for r in runs if r["level"] == level] for level in levels}
    print(f"Autopilot, fresh saved progress, seeds {args.seeds}; means over the seeds "
          f"(time and score over the runs that reached the goal).\n")
    print(table(by_level))
    failures = [r for r in runs if r["goal"] is None]
    for r in failures:
        print(f"\n{r['level']} seed {r['seed']} did not finish: {r['error']}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
