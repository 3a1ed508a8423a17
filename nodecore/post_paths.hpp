// The post-processing paths every kernel runs after its main path, serial or threaded, on one
// grid or on every level of a pyramid: the loop over the paths, their seeds, the stop rule and
// the closing report lines; for one grid also the shuffle, the status snapshot and restart and
// the statistics block of each path.
#ifndef ZARN_NODECORE_POST_PATHS_HPP
#define ZARN_NODECORE_POST_PATHS_HPP

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "neighbourhood/paths.h"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/sim_report.hpp"

namespace zarn::detail::sim {

// Runs the post-processing paths of a call after a main path that flagged `flagged` entries,
// prev being the count the first path is compared with. Path p reseeds rc with seed plus the
// post-processing increment times p + 1; shuffle(rc) orders it (0, a code, or -1000 for an
// aborted job), begin(p) saves the statuses, clears their flags and restarts the statistics,
// then run(p, P0, &pathFlagged) re-simulates the entries flagged as the path began; with a
// report, writePath(p, pathFlagged, cpuSeconds) writes its block. The paths stop at npostMax,
// when nothing was flagged, or when a path flags no fewer entries than the pass before it.
// Returns 0 or the first code of a path.
template <class Shuffle, class Begin, class Run, class WritePath>
int runPostPaths(int npostMax, int64_t prev, int flagged, int seed, ZARN_RANDCONTEXT *rc, FILE *report,
                 Shuffle shuffle, Begin begin, Run run, WritePath writePath) {
  int npath = 0;
  int err;
  while (npath < npostMax && flagged > 0 && flagged < prev) {
    const clock_t pathClock = clock();
    const int P0 = seedSum(seed, ZARN_POST_PROCESSING_SEED_INCREMENT * (npath + 1));
    ZARNDoubleRand(P0, rc);
    if ((err = shuffle(rc)) != 0) return err;
    begin(npath);
    int pathFlagged = 0;
    if ((err = run(npath, P0, &pathFlagged)) != 0) return err;
    if (report != nullptr) writePath(npath, pathFlagged, (double)(clock() - pathClock) / CLOCKS_PER_SEC);
    prev = flagged;
    flagged = pathFlagged;
    npath++;
  }
  if (report != nullptr) {
    fprintf(report, "%s", ZARN_SEPARATION_LINE_PLUS);
    fprintf(report, "#post-processing path(s) done: %3d\n", npath);
  }
  return 0;
}

// Runs the post-processing paths of one grid (arguments a, set-up set, event part g of the
// grid) after a main path that flagged `flagged` entries. Each path shuffles the one-by-one
// path from its first position with rc; the statuses are copied into saved, then each entry e
// at position k is restarted and handed to onEntry(k, e, re-simulated) before
// runPath(P0, saved, &pathFlagged) re-simulates the entries. Returns 0, the first code of a
// path, or -1000 for an aborted job.
template <class OnEntry, class RunPath>
int runPostPaths(const KernelArgs &a, KernelSetup &set, const EventPart &g, ZARN_RANDCONTEXT *rc, int *saved,
                 int flagged, OnEntry onEntry, RunPath runPath) {
  const int npostMax = set.ls.npostProcessingPathMax;
  int *const path = a.path;
  int *const status = a.nodeStatus;
  const int pathStart = a.pathStart, pathLength = a.pathLength;
  const int postCount = pathLength - pathStart;
  auto shuffle = [&](ZARN_RANDCONTEXT *r) {
    int err;
    if (postCount > 0 && (err = ZARNPathRandom(postCount, path + pathStart, r)) != 0) return err;
    return aborted(a.progressMonitor);
  };
  auto begin = [&](int) {
    memcpy(saved, status, sizeof(int) * (size_t)set.nstatus);
    for (int k = pathStart; k < pathLength; k++) {
      const int e = path[k];
      status[e] = g.grid.codec.normalised(status[e], g.inequality);
      onEntry(k, e, g.grid.codec.resimulated(saved[e], g.inequality));
    }
    set.restartStats(a);
  };
  auto run = [&](int, int P0, int *pathFlagged) { return runPath(P0, (const int *)saved, pathFlagged); };
  auto writePath = [&](int npath, int pathFlagged, double cpu) {
    writePassStats(a.report, set.stats, set.ti.get(), set.nti, postCount, pathFlagged, cpu, npath, npostMax);
  };
  return runPostPaths(npostMax, (int)set.nstatus + 1, flagged, a.seedReal, rc, a.report, shuffle, begin, run,
                      writePath);
}

}  // namespace zarn::detail::sim

#endif
