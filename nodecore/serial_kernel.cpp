// The serial frame of the kernels: set-up, main path, post-processing paths and the
// statistics report, around the shared node core.
#include "nodecore/serial_kernel.hpp"

#include <string.h>
#include <time.h>

#include <type_traits>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "neighbourhood/paths.h"
#include "nodecore/claimed_walk.hpp"
#include "nodecore/constraint_terms.hpp"
#include "nodecore/event_parts.hpp"
#include "nodecore/informed_index.hpp"
#include "nodecore/node_core.hpp"
#include "nodecore/post_paths.hpp"
#include "nodecore/sim_report.hpp"
#include "nodecore/variable_transform.hpp"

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

// Progress at the start of position `done` of the walk: calls the callback when the overall
// progress grew; its non-zero result, or an aborted job, ends the run.
int reportProgress(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, const WalkProgress &wp, int done, double step) {
  int r;
  const bool called = progressStep(pm, cb, walkPercent(pm, wp, done, step), &r);
  if (r != 0) return r;
  // a walk that counts its nodes over several calls looks at the job only after a callback
  if (!called && wp.counter != nullptr) return 0;
  return aborted(pm);
}

}  // namespace

int runSerialKernel(const KernelArgs &a, const LevelSettings &ls, bool variableTransform, const WalkProgress &progress,
                    EventParts *parts, bool informedEverywhere) {
  ZARN_PROGRESSMONITOR *pm = a.progressMonitor;
  const ProgressCallback cb = a.progressCallback;
  int err;
  KernelWork w;
  KernelSetup &set = w.set;
  set.begin(a, ls);
  if ((err = w.evBuf.alloc(set.nvar, set.eventCapacity(a), &w.ev)) != 0) return err;
  if (int e = aborted(pm)) return e;
  if ((err = w.boundBuf.alloc(set.nvar, &w.bounds)) != 0) return err;
  if ((err = set.alloc(a)) != 0) return err;
  ZARNInitRandContext(&w.rc);
  const int nti = set.nti;
  const int64_t nstatus = set.nstatus;
  const bool vectorMain = set.vectorMain, post = set.post;
  if (post && (err = w.statusCopy.allocCount(nstatus)) != 0) return err;
  if (int e = aborted(pm)) return e;

  CoreContext cx;
  if ((err = set.fill(a, variableTransform, cx)) != 0) return err;
  cx.rc = &w.rc;
  const OutputMaps &maps = set.maps;
  const FlagCodec codec = cx.grid.codec;
  int *const nodeStatus = a.nodeStatus;

  using P = SerialPolicy;
  const bool anyTerm = anyConstraintTerm(a);
  ConstraintTerms constraintTerms;
  if ((err = initConstraintTerms(constraintTerms, a, cx, w.ev)) != 0) return err;
  if (int e = aborted(pm)) return e;
  NoTerms noTerms;

  // main path
  const clock_t mainStart = clock();
  PassParams pp = set.mainPass(a);
  const int *mainPath = set.mainPath;
  const int mainLength = set.mainLength, mainStartPos = set.mainStart, nodeCount = set.nodeCount;
  const double stepInv = set.step;
  for (int64_t k = 0; k < nstatus; k++) nodeStatus[k] = codec.normalised(nodeStatus[k], cx.inequality);
  InformedIndex informed;
  if (parts == nullptr && informed.build(cx, mainPath, mainLength, vectorMain, informedEverywhere)) cx.informed = &informed;
  int flagged = 0;

  // the lags mapped once per node, or homothety and rotation drawn per candidate
  FixedTransform fixedTransform;
  TransformSource transformSource;
  transformSource.homothetyUsage = ls.homothetyUsage;
  transformSource.rotationUsage = ls.rotationUsage;
  VariableTransform drawnTransform(&transformSource);

  // the main path, with the constraint terms the run uses, on the parts of its data event: the
  // one walk of the node core on this thread alone
  auto mainPass = [&](auto &mainTerms, auto &tr, auto &eventParts) {
    using Tr = std::decay_t<decltype(tr)>;
    return runWalkAlone(&flagged, [&](int t, const WalkShared &ws) {
      auto pass = [&](int p) {
        if (ws.stop.load(std::memory_order_relaxed) != 0) return false;
        if (int e = reportProgress(pm, cb, progress, p - mainStartPos, stepInv)) {
          setStop(ws.stop, e);
          return false;
        }
        if (progress.counter != nullptr) ++*progress.counter;
        return true;
      };
      Node nd;
      auto at = [&](int p) { return WalkEntry{nullptr, &cx.grid, mainPath[p], 0}; };
      auto simulate = [&](int p, const WalkEntry &e, int *fl, bool) {
        nd = Node();
        decodeNode(cx.grid, vectorMain, p, e.entry, nd);
        const int r = simulateNode<Tr, P::Read, P::Stats>(cx, pp, nd, w.ev, w.bounds, mainTerms, set.stats, maps, fl,
                                                          tr, eventParts);
        return WalkNode{r, &nd};
      };
      walkPath(t, mainStartPos, mainLength, a.seedReal, &w.rc, ws, OwnEntries{}, nullptr, pass, at, simulate);
    });
  };
  OnePart onePart;
  auto runMain = [&](auto &mainTerms) {
    return variableTransform ? mainPass(mainTerms, drawnTransform, onePart)
                             : mainPass(mainTerms, fixedTransform, onePart);
  };
  if (parts != nullptr) {
    // the other parts draw from the node's stream
    for (int j = 0; j < parts->n; j++)
      if (j != parts->simulated) parts->cx[j].rc = &w.rc;
    if (variableTransform) {
      PartsDrawnTransform partsTransform(&transformSource, parts);
      err = mainPass(noTerms, partsTransform, *parts);
    } else {
      PartsFixedTransform partsTransform(parts);
      err = mainPass(noTerms, partsTransform, *parts);
    }
    if (err != 0) return err;
  } else if ((err = anyTerm ? runMain(constraintTerms) : runMain(noTerms)) != 0) {
    return err;
  }
  if (a.report != nullptr)
    writePassStats(a.report, set.stats, set.ti.get(), nti, nodeCount, flagged,
                   (double)(clock() - mainStart) / CLOCKS_PER_SEC, -1, 0);

  if (!post) return 0;

  // post-processing paths: one-by-one, informed neighbours only, distance terms only
  const PassParams ppp = set.postPass(a, pp);
  OutputMaps noMaps;
  // one post-processing path, re-simulated with the run's transform: the one walk again
  auto postPath = [&](auto &tr, int P0, const int *saved, int *pathFlagged) {
    using Tr = std::decay_t<decltype(tr)>;
    return runWalkAlone(pathFlagged, [&](int t, const WalkShared &ws) {
      auto pass = [&](int) { return ws.stop.load(std::memory_order_relaxed) == 0; };
      Node nd;
      auto at = [&](int k) { return WalkEntry{nullptr, &cx.grid, a.path[k], 0}; };
      auto redone = [&](const WalkEntry &e) { return codec.resimulated(saved[e.entry], cx.inequality); };
      auto simulate = [&](int k, const WalkEntry &e, int *fl, bool) {
        nd = Node();
        decodeNode(cx.grid, false, k, e.entry, nd);
        const int r =
            simulateNode<Tr, P::Read, P::Stats>(cx, ppp, nd, w.ev, w.bounds, noTerms, set.stats, noMaps, fl, tr);
        return WalkNode{r, &nd};
      };
      walkPath(t, a.pathStart, a.pathLength, P0, &w.rc, ws, redoEntries<false>(redone), nullptr, pass, at, simulate);
    });
  };
  auto runPath = [&](int P0, const int *saved, int *pathFlagged) {
    return variableTransform ? postPath(drawnTransform, P0, saved, pathFlagged)
                             : postPath(fixedTransform, P0, saved, pathFlagged);
  };
  return runPostPaths(a, set, cx, &w.rc, w.statusCopy.get(), flagged, [](int, int, bool) {}, runPath);
}

}  // namespace zarn::detail::sim
