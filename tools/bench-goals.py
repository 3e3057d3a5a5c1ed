#!/usr/bin/env python3
"""Runs the benchmark programs of an existing build and prints each performance goal with the
ratio measured in this run and PASS or FAIL. Builds nothing; too slow for ctest.

    tools/bench-goals.py [--build DIR] [--repetitions N] [--no-window] [--no-backend]

DIR defaults to build-rel (a Release build). A goal whose benchmark is not in the build is
printed as "not measured". Exit status: 0 when no measured goal fails, 1 when one fails, 2 when
a program is missing or fails to run or one of its benchmarks fails (a bot that does not get
to a distance, no window).
"""
import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

WINDOW_SCREEN = "-screen 0 1280x720x24"


def run_bench(program, args, repetitions, wrapper=()):
    """Runs one Google Benchmark program; returns its benchmarks (a list of dicts)."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    cmd = list(wrapper) + [program, "--benchmark_out=" + path, "--benchmark_out_format=json"]
    if repetitions > 1:
        cmd.append("--benchmark_repetitions=%d" % repetitions)
    cmd += args
    print("  $ " + shlex.join(cmd), flush=True)
    try:
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr[-2000:])
            return None
        with open(path) as f:
            return json.load(f).get("benchmarks", [])
    finally:
        os.unlink(path)


def runs_of(benchmarks, name):
    """The repetitions (not the aggregates) of the benchmark `name`, errors left out."""
    found = []
    for b in benchmarks or []:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        if b.get("run_name", b.get("name", "")).split("/iterations:")[0] == name:
            found.append(b)
    return found


def errors_of(benchmarks, name):
    return [b.get("error_message", "") for b in benchmarks or []
            if b.get("error_occurred") and b.get("run_name", b.get("name", "")).startswith(name)]


def median(runs, key):
    values = [r[key] for r in runs if key in r]
    return statistics.median(values) if values else None


def find_runs(benchmarks, fragment):
    """Repetitions of the first benchmark whose name holds `fragment`."""
    for b in benchmarks or []:
        name = b.get("run_name", b.get("name", "")).split("/iterations:")[0]
        if fragment in name and b.get("run_type") != "aggregate":
            return name, runs_of(benchmarks, name)
    return None, []


RESULTS = []


def goal(text, value, limit, at_most=True, unit="x", note=""):
    if value is None:
        verdict, shown = "not measured", "-"
    else:
        ok = value <= limit if at_most else value >= limit
        verdict = "PASS" if ok else "FAIL"
        shown = ("%.2f%s" % (value, unit)) if unit == "x" else ("%.0f %s" % (value, unit))
    RESULTS.append(verdict)
    bound = ("at most " if at_most else "at least ") + (
        ("%g%s" % (limit, unit)) if unit == "x" else ("{:,}".format(limit) + " " + unit))
    print("  %-62s %12s  goal %-22s %s%s" % (text, shown, bound, verdict,
                                            ("  (" + note + ")") if note else ""))


def info(text, value, fmt="%.2f"):
    print("  %-62s %12s" % (text, (fmt % value) if value is not None else "not measured"))


def game_goals(benchmarks):
    print("\nWhole game headless, bot driving (bench/bench_game.cpp)")
    for metres in (1000, 3000):
        name = "BM_GameFrame/%d" % metres
        game = runs_of(benchmarks, name)
        for why in errors_of(benchmarks, name)[:1]:
            print("  at {:,} m the benchmark failed: {}".format(metres, why))
            RESULTS.append("ERROR")
        goal("frame at {:,} m / plain Box2D world's frame (step+queries)".format(metres),
             median(game, "frame_over_plain"), 2)
        goal("p99 frame at {:,} m / median frame".format(metres), median(game, "p99_over_p50"), 3)
        info("  physics phase at {:,} m / plain world's step".format(metres),
             median(game, "physics_over_plain_step"), "%.2fx")
        # The tails that are the machine's: the plain world's frames, and a fixed computation
        # of about 40 us timed beside each frame. A p99 goal below them cannot be seen here.
        info("  p99 / median of the plain world's frames", median(game, "plain_p99_over_p50"),
             "%.2fx")
        info("  p99 / median of a fixed computation (the machine)",
             median(game, "fixed_work_p99_over_p50"), "%.2fx")
        if game:
            print("  %-62s %12s" % ("  frame / plain world's frame (us)", "%.1f / %.1f" % (
                median(game, "frame_us"), median(game, "plain_frame_us"))))
            print("  %-62s %12s" % ("  physics phase / plain world's step (us)", "%.1f / %.1f" % (
                median(game, "physics_us"), median(game, "plain_step_us"))))
            print("  %-62s %12s" % ("  median / p99 frame (us)", "%.1f / %.1f" % (
                median(game, "p50_us"), median(game, "p99_us"))))


def window_goals(benchmarks):
    print("\nWindowed frame at 1280x720 under Xvfb, bot driving (bench/bench_window.cpp)")
    runs = runs_of(benchmarks, "BM_WindowFrame/1000")
    why = errors_of(benchmarks, "BM_WindowFrame")
    if why:
        print("  the benchmark failed: " + why[0])
        RESULTS.append("ERROR")
    measured = bool(runs)
    total, game, draw = (median(runs, k) for k in ("frame_cpu_us", "game_cpu_us", "draw_cpu_us"))
    label = runs[0].get("label", "") if runs else ""
    RESULTS.append("PASS" if measured else "not measured")
    print("  %-62s %12s  %s" % ("process CPU per frame, X server excluded (us)",
                                "%.0f" % total if measured else "-",
                                ("PASS (measured; %s)" % label) if measured else "not measured"))
    if measured:
        info("  game code (us)", game, "%.0f")
        info("  drawing (us)", draw, "%.0f")
        info("  drawing share of the frame's CPU", median(runs, "draw_share"), "%.2f")


def rate_of(run):
    keys = list(run.keys())
    for want in ("writes_per_s", "durable_writes_per_s"):
        for k in keys:
            if want in k:
                return run[k]
    for k in keys:
        if k.endswith("_per_s") or k.endswith("per_second"):
            return run[k]
    return None


def ratio_of(run):
    # Exact names first: "iterations" holds "ratio" too.
    for k in ("ratio", "page_vs_bare"):
        if isinstance(run.get(k), (int, float)):
            return run[k]
    for want in ("_over_", "vs_bare"):
        for k in run:
            if want in k and isinstance(run[k], (int, float)):
                return run[k]
    rates = {k: v for k, v in run.items() if k.endswith("_per_s") and isinstance(v, (int, float))}
    page = [v for k, v in rates.items() if "page" in k or "leaderboard" in k]
    bare = [v for k, v in rates.items() if "bare" in k]
    if page and bare and bare[0] > 0:
        return page[0] / bare[0]
    return None


def backend_goals(benchmarks):
    print("\nLocal backend on loopback (bench/backend, backend_bench)")
    name, runs = find_runs(benchmarks, "DurableWrites16")
    rates = [rate_of(r) for r in runs]
    rates = [r for r in rates if r is not None]
    goal("durable writes per second at 16 connections",
         statistics.median(rates) if rates else None, 10000, at_most=False, unit="per s",
         note="" if name else "no BM_DurableWrites16 in this build")
    name, runs = find_runs(benchmarks, "LeaderboardPageVsBare")
    ratios = [ratio_of(r) for r in runs]
    ratios = [r for r in ratios if r is not None]
    goal("leaderboard page rate / bare cpp-httplib answer of that size",
         statistics.median(ratios) if ratios else None, 0.6, at_most=False,
         note="" if name else "no BM_LeaderboardPageVsBare in this build")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-rel", help="the build folder (default build-rel)")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--no-window", action="store_true", help="skip the windowed frame")
    parser.add_argument("--no-backend", action="store_true", help="skip the backend")
    opt = parser.parse_args()
    bin_dir = os.path.join(opt.build, "bin")
    status = 0

    def program(name):
        path = os.path.join(bin_dir, name)
        return path if os.access(path, os.X_OK) else None

    print("Benchmarks of %s, %d repetition(s); ratios are taken within this run." %
          (opt.build, opt.repetitions))
    game = program("tobrin_bench_game")
    if game:
        found = run_bench(game, [], opt.repetitions)
        status = status or (2 if found is None else 0)
        game_goals(found)
    else:
        print("\n%s/tobrin_bench_game is not built" % bin_dir)
        status = 2
        game_goals(None)

    if not opt.no_window:
        window = program("tobrin_bench_window")
        wrapper = ["xvfb-run", "-a", "-s", WINDOW_SCREEN] if shutil.which("xvfb-run") else []
        found = run_bench(window, [], opt.repetitions, wrapper) if window else None
        if window and found is None:
            status = status or 2
        window_goals(found)

    if not opt.no_backend:
        backend = program("backend_bench")
        found = run_bench(backend, [], opt.repetitions) if backend else None
        if backend and found is None:
            status = status or 2
        backend_goals(found)

    failed = RESULTS.count("FAIL")
    print("\n%d goal(s) pass, %d fail, %d not measured, %d benchmark(s) failed" %
          (RESULTS.count("PASS"), failed, RESULTS.count("not measured"), RESULTS.count("ERROR")))
    if RESULTS.count("ERROR"):
        status = status or 2
    return status or (1 if failed else 0)


if __name__ == "__main__":
    sys.exit(main())
