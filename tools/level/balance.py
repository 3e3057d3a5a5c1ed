#!/usr/bin/env python3
"""Plays many bot runs and prints which block templates are hardest and which never came.

    tools/level/balance.py [--seeds 100] [--first 1] [--frames 12000] [--jobs 8]
                           [--tobrin build/bin/tobrin] [--top 15]

Each run is `tobrin sim --seed S --bot --until-death --frames N --report R`; the report's
"blockTable" gives, per template met, its visits and the run ends in it with their causes.
The summary sums them over all seeds: the runs' median distance, the hardest templates (ends
per visit, among those met at least three times), every template whose end rate passes a
third, and the templates of the content that no run met. Exit code 1 when a template passes
a third, so the script can guard the content.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ZONES = ["city", "park", "cemetery", "industrial", "military"]


def run(tobrin, seed, frames, folder):
    report = os.path.join(folder, f"seed{seed}.json")
    subprocess.run([tobrin, "sim", "--seed", str(seed), "--bot", "--until-death", "--frames",
                    str(frames), "--report", report, "--data-dir", os.path.join(folder, f"data{seed}")],
                   check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        return json.load(f)["deterministic"]


def authored_templates():
    names = []
    for z in ZONES:
        folder = os.path.join(ROOT, "content", z, "templates")
        for f in sorted(os.listdir(folder)):
            if f.startswith(z + "-") and f.endswith(".json"):
                names.append(f[:-5])
    return names


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--seeds", type=int, default=100)
    ap.add_argument("--first", type=int, default=1)
    ap.add_argument("--frames", type=int, default=12000)
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--tobrin", default=os.path.join(ROOT, "build", "bin", "tobrin"))
    ap.add_argument("--top", type=int, default=15)
    a = ap.parse_args()

    seeds = list(range(a.first, a.first + a.seeds))
    with tempfile.TemporaryDirectory(prefix="tobrin-balance-") as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
            runs = list(pool.map(lambda s: run(a.tobrin, s, a.frames, folder), seeds))

    rows = {}
    for r in runs:
        for row in r.get("blockTable", []):
            t = rows.setdefault(row["block"], {"visits": 0, "deaths": 0, "causes": {}})
            t["visits"] += row["visits"]
            t["deaths"] += row["deaths"]
            for cause, n in row["causes"].items():
                t["causes"][cause] = t["causes"].get(cause, 0) + n
    distances = [r["distance"] for r in runs]
    ends = {}
    for r in runs:
        ends[r["ended"]] = ends.get(r["ended"], 0) + 1
    print(f"{len(runs)} runs (seeds {seeds[0]}..{seeds[-1]}, {a.frames} frames at most): "
          f"median {statistics.median(distances):.0f} m, shortest {min(distances):.0f} m, "
          f"longest {max(distances):.0f} m; ended by " +
          ", ".join(f"{k} {v}" for k, v in sorted(ends.items())))

    def rate(t):
        return t["deaths"] / t["visits"] if t["visits"] else 0.0

    met = [(name, t) for name, t in rows.items() if t["visits"] >= 3]
    met.sort(key=lambda x: (-rate(x[1]), -x[1]["deaths"], x[0]))
    print(f"\nhardest blocks (ends per visit, met 3 times or more):")
    print(f"  {'block':<16}{'visits':>7}{'ends':>6}{'rate':>7}  causes")
    for name, t in met[:a.top]:
        causes = ", ".join(f"{c} {n}" for c, n in sorted(t["causes"].items(), key=lambda x: -x[1]))
        print(f"  {name:<16}{t['visits']:>7}{t['deaths']:>6}{rate(t):>7.2f}  {causes}")

    never = [n for n in authored_templates() if n not in rows]
    print(f"\nnever played ({len(never)}): " + (", ".join(never) if never else "none"))
    rare = [n for n in authored_templates() if n in rows and rows[n]["visits"] < 3]
    if rare:
        print(f"played fewer than 3 times ({len(rare)}): " + ", ".join(rare))

    over = [(n, t) for n, t in met if rate(t) > 1 / 3]
    if over:
        print("\nover a third: " + ", ".join(f"{n} ({rate(t):.2f})" for n, t in over))
        return 1
    print("\nno block ends more than a third of its visits")
    return 0


if __name__ == "__main__":
    sys.exit(main())
