// The post-processing paths every kernel runs after its main path, serial or threaded: the
// loop over the paths, their seeds and shuffles, the status snapshot and restart, and the
// statistics report of each path.
#ifndef ZARN_NODECORE_POST_PATHS_HPP
#define ZARN_NODECORE_POST_PATHS_HPP

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "core/error_codes.hpp"
#include "neighbourhood/paths.h"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/sim_report.hpp"

namespace zarn::detail::sim {

// Runs the post-processing paths of the call (arguments a, set-up set, event part g of the
// simulated grid) after a main path that flagged `flagged` entries. Path p reseeds rc with the
// seed plus the post-processing increment times p + 1 and shuffles the one-by-one path from its
// first position; the statuses are copied into saved, then each entry e at position k is
// restarted and handed to onEntry(k, e, re-simulated) before runPath(P0, saved, &pathFlagged)
// re-simulates the entries; the paths stop at the maximal count, when nothing was flagged, or
// when a path flags no fewer entries than the one before. Returns 0, the first code of a path,
// or -1000 for an aborted job.
template <class OnEntry, class RunPath>
int runPostPaths(const KernelArgs &a, KernelSetup &set, const EventPart &g, ZARN_RANDCONTEXT *rc, int *saved,
                 int flagged, OnEntry onEntry, RunPath runPath) {
  const int npostMax = set.ls.npostProcessingPathMax;
  int *const path = a.path;
  int *const status = a.nodeStatus;
  const int pathStart = a.pathStart, pathLength = a.pathLength;
  const int postCount = pathLength - pathStart;
  int prev = (int)set.nstatus + 1;
  int npath = 0;
  int err;
  while (npath < npostMax && flagged > 0 && flagged < prev) {
    const clock_t pathClock = clock();
    const int P0 = seedSum(a.seedReal, ZARN_POST_PROCESSING_SEED_INCREMENT * (npath + 1));
    ZARNDoubleRand(P0, rc);
    if (postCount > 0 && (err = ZARNPathRandom(postCount, path + pathStart, rc)) != 0) return err;
    if (a.progressMonitor->abortedJobFlag) return -codes::kErrAbortedJob;
    memcpy(saved, status, sizeof(int) * (size_t)set.nstatus);
    for (int k = pathStart; k < pathLength; k++) {
      const int e = path[k];
      status[e] = g.grid.codec.normalised(status[e], g.inequality);
      onEntry(k, e, g.grid.codec.resimulated(saved[e], g.inequality));
    }
    set.restartStats(a);
    int pathFlagged = 0;
    if ((err = runPath(P0, saved, &pathFlagged)) != 0) return err;
    if (a.report != nullptr)
      writePassStats(a.report, set.stats, set.ti.get(), set.nti, postCount, pathFlagged,
                     (double)(clock() - pathClock) / CLOCKS_PER_SEC, npath, npostMax);
    prev = flagged;
    flagged = pathFlagged;
    npath++;
  }
  if (a.report != nullptr) {
    fprintf(a.report, "%s", ZARN_SEPARATION_LINE_PLUS);
    fprintf(a.report, "#post-processing path(s) done: %3d\n", npath);
  }
  return 0;
}

}  // namespace zarn::detail::sim

#endif
