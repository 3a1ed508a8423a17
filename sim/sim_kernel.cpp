// The serial single-grid simulation kernel: set-up, main path, post-processing paths and the
// statistics report, around the shared node core.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

#include <limits.h>
#include <string.h>
#include <time.h>

#include <type_traits>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "neighbourhood/paths.h"
#include "sim/constraint_terms.hpp"
#include "sim/kernel_setup.hpp"
#include "sim/node_core.hpp"
#include "sim/sim_report.hpp"
#include "sim/variable_transform.hpp"

using namespace zarn::codes;

namespace zarn::detail::sim {

namespace {

// Work space of one kernel call, released on every exit.
struct KernelWork {
  KernelSetup set;
  ZARN_RANDCONTEXT rc;
  Event ev;
  EventBuffers evBuf;
  NodeBounds bounds;
  NodeBoundBuffers boundBuf;
  WorkArray<int> statusCopy;
};

// Calls the progress callback when the overall progress grew; its non-zero result ends the run.
int reportProgress(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int done, double step) {
  const int r = progressResult(pm, cb, done, step);
  if (r != 0) return r;
  return pm->abortedJobFlag ? -kErrAbortedJob : 0;
}

}  // namespace

}  // namespace zarn::detail::sim

using namespace zarn::detail;
using namespace zarn::detail::sim;

int zarn::detail::sim::simOneReal(bool variableTransform, ZARN_SIM_ONE_REAL_PARAMS) {
  if (simInput == nullptr) return -kErrSimInputNull;
  const KernelArgs a{ZARN_SIM_ONE_REAL_ARGS};
  int err;
  if ((err = checkKernelArgs(a, variableTransform)) != 0) return err;

  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  const ProgressCallback cb = progressCallback;
  KernelWork w;
  KernelSetup &set = w.set;
  set.begin(a);
  if ((err = w.evBuf.alloc(set.nvar, set.eventCapacity(a), &w.ev)) != 0) return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  if ((err = w.boundBuf.alloc(set.nvar, &w.bounds)) != 0) return err;
  if ((err = set.alloc(a)) != 0) return err;
  ZARNInitRandContext(&w.rc);
  const int nvar = set.nvar, nxyz = set.nxyz, nti = set.nti;
  const bool vectorMain = set.vectorMain, post = set.post;
  if (post && (err = w.statusCopy.allocCount((int64_t)nvar * nxyz)) != 0) return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;

  CoreContext cx;
  if ((err = set.fill(a, variableTransform, cx)) != 0) return err;
  cx.rc = &w.rc;
  const OutputMaps &maps = set.maps;

  using P = SerialPolicy;
  const bool anyTerm = anyConstraintTerm(a);
  ConstraintTerms constraintTerms;
  if ((err = initConstraintTerms(constraintTerms, a, cx, w.ev)) != 0) return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  NoTerms noTerms;

  // main path
  const clock_t mainStart = clock();
  PassParams pp = set.mainPass(a);
  const int *mainPath = set.mainPath;
  const int mainLength = set.mainLength, mainStartPos = set.mainStart, nodeCount = set.nodeCount;
  const double stepInv = set.step;
  for (int64_t k = 0; k < (int64_t)nvar * nxyz; k++) nodeStatus[k] = nodeStatus[k] % 4;
  int flagged = 0;

  // the lags mapped once per node, or homothety and rotation drawn per candidate
  FixedTransform fixedTransform;
  TransformSource transformSource;
  transformSource.homothetyUsage = simInput->homothetyUsage;
  transformSource.rotationUsage = simInput->rotationUsage;
  VariableTransform drawnTransform(&transformSource);

  // the main path, with the constraint terms the run uses
  auto mainPass = [&](auto &mainTerms, auto &tr) {
    using Tr = std::decay_t<decltype(tr)>;
    for (int p = mainStartPos; p < mainLength; p++) {
      int e;
      if ((e = reportProgress(pm, cb, p - mainStartPos, stepInv)) != 0) return e;
      ZARNDoubleRand(seedSum(seedReal, p), &w.rc);
      Node nd;
      decodeNode(cx.grid, vectorMain, p, mainPath[p], nd);
      if ((e = simulateNode<Tr, P::Read, P::Stats>(cx, pp, nd, w.ev, w.bounds, mainTerms, set.stats, maps, &flagged,
                                                   tr)) != 0)
        return e;
    }
    return 0;
  };
  auto runMain = [&](auto &mainTerms) {
    return variableTransform ? mainPass(mainTerms, drawnTransform) : mainPass(mainTerms, fixedTransform);
  };
  if ((err = anyTerm ? runMain(constraintTerms) : runMain(noTerms)) != 0) return err;
  if (report != nullptr)
    writePassStats(report, set.stats, set.ti.get(), nti, nodeCount, flagged,
                   (double)(clock() - mainStart) / CLOCKS_PER_SEC, -1, 0);

  if (!post) return 0;

  // post-processing paths: one-by-one, informed neighbours only, distance terms only
  const PassParams ppp = set.postPass(a, pp);
  const int postCount = pathLength - pathStart;
  int prev = nvar * nxyz + 1;
  int npath = 0;
  OutputMaps noMaps;
  // one node of a post-processing path, re-simulated with the run's transform
  auto postNode = [&](Node &nd, int *pathFlagged) {
    return variableTransform
               ? simulateNode<VariableTransform, P::Read, P::Stats>(cx, ppp, nd, w.ev, w.bounds, noTerms, set.stats,
                                                                    noMaps, pathFlagged, drawnTransform)
               : simulateNode<FixedTransform, P::Read, P::Stats>(cx, ppp, nd, w.ev, w.bounds, noTerms, set.stats, noMaps,
                                                                 pathFlagged, fixedTransform);
  };
  while (npath < simInput->npostProcessingPathMax && flagged > 0 && flagged < prev) {
    const clock_t pathClock = clock();
    const int P0 = seedSum(seedReal, ZARN_POST_PROCESSING_SEED_INCREMENT * (npath + 1));
    ZARNDoubleRand(P0, &w.rc);
    if (postCount > 0 && (err = ZARNPathRandom(postCount, path + pathStart, &w.rc)) != 0) return err;
    if (pm->abortedJobFlag) return -kErrAbortedJob;
    int *saved = w.statusCopy.get();
    memcpy(saved, nodeStatus, sizeof(int) * (size_t)nvar * nxyz);
    for (int k = pathStart; k < pathLength; k++) nodeStatus[path[k]] = nodeStatus[path[k]] % 4;
    set.restartStats(a);
    int pathFlagged = 0;
    for (int k = pathStart; k < pathLength; k++) {
      const int e = path[k];
      if (!(saved[e] == 5 || saved[e] < -4)) continue;
      ZARNDoubleRand(seedSum(P0, k), &w.rc);
      simImage->var[e] = ZARN_MISSING_VALUE;
      Node nd;
      decodeNode(cx.grid, false, k, e, nd);
      if ((err = postNode(nd, &pathFlagged)) != 0) return err;
    }
    if (report != nullptr)
      writePassStats(report, set.stats, set.ti.get(), nti, postCount, pathFlagged,
                     (double)(clock() - pathClock) / CLOCKS_PER_SEC, npath, simInput->npostProcessingPathMax);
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

extern "C" int ZARNSimOneReal(ZARN_SIM_ONE_REAL_PARAMS) { return simOneReal(false, ZARN_SIM_ONE_REAL_ARGS); }
