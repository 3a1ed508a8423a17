#!/usr/bin/python3
"""Compares two builds of the library end to end on the peer case.

Runs the road_case benchmark of build A (its bench/road_case) on A's library and on the library
of build B (the loader pointed at B's folder), the two in turn, A B A B ..., for the single grid,
mode 2 with 3 levels and mode 1 with 2 levels. Each run's figure is the whole process's processor
time (user + system, from the operating system's accounting of the finished child). Prints per
case the median of A, the median of B, the median of the ratios A / B taken pair by pair with
their spread, and whether the two libraries gave the same realizations.

Usage: compare_builds.py BUILD_A BUILD_B [--pairs N] [--cases single,mode2-3,mode1-2]
(--cases also takes single-wide: the single grid with the default large search radius, whose
road_case BUILD_A must know)
"""
import argparse
import os
import statistics
import subprocess
import sys

CASES = ["single", "mode2-3", "mode1-2"]
# on request only: the single grid with the default (large) search radius
MORE = ["single-wide"]
NAMES = {"single": "single grid", "mode2-3": "mode 2, 3 levels", "mode1-2": "mode 1, 2 levels",
         "single-wide": "single, wide radius"}


def run_once(exe, libdir, case):
    """One run of exe on the library in libdir: processor seconds and what it printed."""
    env = dict(os.environ, LD_LIBRARY_PATH=libdir)
    with subprocess.Popen([exe, case], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env) as p:
        out = p.stdout.read().decode()
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"{exe} {case} on {libdir} failed ({p.returncode}):\n{out}")
    lines = out.splitlines()
    library = next((l.split(" ", 1)[1] for l in lines if l.startswith("library ")), None)
    if library is None:
        sys.exit(f"{exe} {case} on {libdir} ran no case; it printed:\n{out}")
    digest = next((l.rsplit(" ", 1)[1] for l in lines if "digest" in l), "?")
    return usage.ru_utime + usage.ru_stime, library, digest


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build_a", help="build folder whose bench/road_case runs, and whose library is A")
    ap.add_argument("build_b", help="build folder of the library B (its libzarn.so)")
    ap.add_argument("--pairs", type=int, default=7, help="alternated pairs per case (default 7)")
    ap.add_argument("--cases", default=",".join(CASES), help="cases, comma-separated (default all three)")
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.build_a), "bench", "road_case")
    libs = [os.path.abspath(args.build_a), os.path.abspath(args.build_b)]
    for d in libs:
        if not os.path.exists(os.path.join(d, "libzarn.so")):
            sys.exit(f"no libzarn.so in {d}")
    cases = args.cases.split(",")
    for c in cases:
        if c not in CASES + MORE:
            sys.exit(f"unknown case {c}")
    if not os.path.exists(exe):
        sys.exit(f"no {exe}: build the target road_case in {args.build_a} (cmake -DZARN_BENCH=ON)")
    print(f"A: {libs[0]}\nB: {libs[1]}\n{args.pairs} pairs per case, load at start {load()}")
    print(f"{'case':<18} {'A s':>8} {'B s':>8} {'A/B':>6} {'min':>6} {'max':>6}  same")
    for c in cases:
        times, ratios, digests = ([], []), [], (set(), set())
        # one unrecorded run of each first, so that both start from warm caches
        for side in (0, 1):
            run_once(exe, libs[side], c)
        for _ in range(args.pairs):
            pair = []
            for side in (0, 1):
                t, library, digest = run_once(exe, libs[side], c)
                if os.path.dirname(os.path.abspath(library)) != libs[side]:
                    sys.exit(f"run on {libs[side]} loaded {library}")
                times[side].append(t)
                digests[side].add(digest)
                pair.append(t)
            ratios.append(pair[0] / pair[1])
        same = "yes" if len(digests[0]) == 1 and digests[0] == digests[1] else "NO"
        print(f"{NAMES[c]:<18} {statistics.median(times[0]):8.3f} {statistics.median(times[1]):8.3f} "
              f"{statistics.median(ratios):6.3f} {min(ratios):6.3f} {max(ratios):6.3f}  {same}", flush=True)
    print(f"load at end {load()}")


if __name__ == "__main__":
    main()
