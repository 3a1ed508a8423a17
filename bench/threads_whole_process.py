#!/usr/bin/python3
"""Whole processes with one and with eight threads on the peer case.

Each run is a process of bench/sim_whole_process: it reads a text input file, loads the Strebelle
training image (250 x 250) from its grid-text file, runs ZARNOMPSim (30 neighbours within 30
cells, threshold 0.05, scan fraction 0.25, random path) and writes one file per realization and
the report. The runs alternate 1, 8, 1, 8, ... in a fresh temporary folder; each figure is the
wall-clock time of the whole process, from its start to its exit. Prints per thread count the
median, the median of the ratios taken pair by pair (1 thread / 8 threads) with their spread,
the medians of the input loading and of the simulation call that the process reports and of its
processor time (user + system), and whether every run wrote the same realization files.

With --library DIR[,DIR...], the processes run on the libraries of other builds (the loader
pointed at each folder), taken in turn within every pair, so that builds are measured with the
same driver under the same load; "same" then says whether every run of every library wrote the
same realization files.

Usage: threads_whole_process.py [--build build] [--library DIR,...] [--cases 200x4,400x1] [--pairs N]
"""
import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TI = os.path.join(HERE, "..", "..", "shared", "data", "ti_strebelle_250_250_1.dat")

INPUT = """whole_process
{grid} {grid} 1
1.0 1.0 1.0
0.0 0.0 0.0
1
facies 1 %d
OUTPUT_SIM_ONE_FILE_PER_REALIZATION out/sim
0
0
0
0
1 out/report.txt
1
{ti}
0
0
0
0
0
0.0
NORMALIZING_LINEAR
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 30 30 0
SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE
SEARCHNEIGHBORHOOD_ROTATION_OFF
0
30
0
1.0
RESCALING_NONE
0
0
1.0
SIM_ONE_BY_ONE PATH_RANDOM
0.05
0
0
0
0.25
0
0.0
0
1234 1
{nreal}
END
"""


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def digest_of(folder):
    """Hash of the realization files of a run (the report holds times and is left out)."""
    h = hashlib.sha256()
    for name in sorted(os.listdir(folder)):
        if name.startswith("sim"):
            with open(os.path.join(folder, name), "rb") as f:
                h.update(name.encode() + b"\0" + f.read())
    return h.hexdigest()[:16]


def run_once(exe, env, folder, nth):
    """One process on the input of folder with nth threads: wall seconds, the loading and
    simulation seconds it printed, the library it ran on, the digest of its files and its
    processor seconds (user + system)."""
    out = os.path.join(folder, "out")
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    t0 = time.perf_counter()
    with subprocess.Popen([exe, "case.in", str(nth)], cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT) as p:
        text = p.stdout.read().decode()
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit(f"{exe} with {nth} threads failed ({p.returncode}):\n{text}")
    fields = dict(l.split(" ", 1) for l in text.splitlines() if " " in l)
    return (wall, float(fields["load"].split()[0]), float(fields["sim"].split()[0]), fields.get("library", "?"),
            digest_of(out), usage.ru_utime + usage.ru_stime)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"), help="build folder of the driver")
    ap.add_argument("--library", help="folders of the libzarn.so to run on, comma-separated, taken in turn "
                    "within every pair (default: the build's own)")
    ap.add_argument("--cases", default="200x4,400x1", help="GRIDxREALIZATIONS, comma-separated")
    ap.add_argument("--pairs", type=int, default=7, help="alternated pairs per case (default 7)")
    ap.add_argument("--threads", type=int, default=8, help="the thread count set against one (default 8)")
    args = ap.parse_args()
    exe = os.path.join(os.path.abspath(args.build), "bench", "sim_whole_process")
    if not os.path.exists(TI):
        print(f"{TI} not found, skipped")
        return
    libs = [os.path.abspath(d) for d in (args.library or args.build).split(",")]
    envs = [dict(os.environ, LD_LIBRARY_PATH=d) for d in libs]
    print(f"{args.pairs} pairs per case, load at start {load()}")
    for k, d in enumerate(libs):
        print(f"library {k}: {d}")
    print(f"{'case':<14} lib {'1 thread s':>10} {str(args.threads) + ' threads s':>11} {'ratio':>6} {'min':>6} "
          f"{'max':>6}  {'input 1/n':>13}  {'sim 1/n':>13}  {'cpu 1/n':>13}  same")
    for case in args.cases.split(","):
        grid, nreal = (int(x) for x in case.split("x"))
        runs = [{1: [], args.threads: []} for _ in libs]
        digests = set()
        with tempfile.TemporaryDirectory(prefix="zarn_whole_") as folder:
            os.mkdir(os.path.join(folder, "out"))
            with open(os.path.join(folder, "case.in"), "w") as f:
                f.write(INPUT.format(grid=grid, nreal=nreal, ti=os.path.abspath(TI)))
            # one unrecorded run of each first, so that all start from warm caches
            for env in envs:
                for nth in runs[0]:
                    run_once(exe, env, folder, nth)
            for _ in range(args.pairs):
                for k, env in enumerate(envs):
                    for nth in runs[k]:
                        r = run_once(exe, env, folder, nth)
                        if os.path.dirname(os.path.abspath(r[3])) != libs[k]:
                            sys.exit(f"the run loaded {r[3]}, not the library of {libs[k]}")
                        runs[k][nth].append(r)
                        digests.add(r[4])
        med = lambda rs, i: statistics.median(r[i] for r in rs)
        for k in range(len(libs)):
            one, many = runs[k][1], runs[k][args.threads]
            ratios = [a[0] / b[0] for a, b in zip(one, many)]
            print(f"{grid}x{grid}, {nreal:<5} {k:>3} {med(one, 0):10.3f} {med(many, 0):11.3f} "
                  f"{statistics.median(ratios):6.2f} {min(ratios):6.2f} {max(ratios):6.2f}  "
                  f"{med(one, 1):6.3f}/{med(many, 1):.3f}  {med(one, 2):6.3f}/{med(many, 2):.3f}  "
                  f"{med(one, 5):6.3f}/{med(many, 5):.3f}  {'yes' if len(digests) == 1 else 'NO'}", flush=True)
    print(f"load at end {load()}")


if __name__ == "__main__":
    main()
