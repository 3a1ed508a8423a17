// The OpenMP frame of the kernels: per-thread work space, the scan-parallel phase (one node at
// a time, the threads sharing its training-image scan), the node-parallel phase (threads claim
// path positions and wait for earlier neighbours, or put a node off and work ahead), parallel
// post-processing and the statistics report, around the node core. A kernel that draws
// homothety and rotation per candidate runs the same body with the node-parallel phase only.
#include "nodecore/omp_frame.hpp"

#include <string.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <new>
#include <type_traits>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "nodecore/event_parts.hpp"
#include "nodecore/informed_index.hpp"
#include "nodecore/node_core.hpp"
#include "nodecore/omp_node_policies.hpp"
#include "nodecore/post_paths.hpp"
#include "nodecore/sim_report.hpp"
#include "nodecore/thread_work.hpp"
#include "nodecore/variable_transform.hpp"

using namespace zarn::codes;

namespace zarn::detail::sim {

namespace {

// Path positions a thread of a node-parallel region must have to repay its place in the team
// when nothing is known of their cost, and entries per thread of a set-up loop. A set-up entry
// costs about a nanosecond, while opening a team costs microseconds on an idle machine and
// milliseconds on a busy one: grids of up to a few hundred thousand entries set up on one
// thread.
constexpr int64_t kPositionsPerThread = 16;
constexpr int64_t kItemsPerThread = (int64_t)1 << 18;
// The main path starts on one thread for this long; the time its positions took tells how many
// threads the rest can keep busy, each for at least kSecondsPerThread.
constexpr double kHeadSeconds = 0.0005;
constexpr double kSecondsPerThread = 0.002;

// Threads worth opening for `seconds` of serial work.
int teamForSeconds(double seconds, int nth) {
  const double n = seconds / kSecondsPerThread;
  return n < 1.0 ? 1 : n < nth ? (int)n : nth;
}

// Threads worth opening for `work` items of which each thread should have at least perThread;
// the results never depend on it.
int teamFor(int64_t work, int nth, int64_t perThread) {
  const int64_t n = work / perThread;
  return n < 1 ? 1 : n < nth ? (int)n : nth;
}

}  // namespace

namespace {

// Per-thread work space of the node core.
struct ThreadWork : ThreadWorkBase {
  Event ev;
  EventBuffers evBuf;
  ThreadStats stats;
  OmpCoreContext cx;  // the shared context with this thread's random context
  EventParts *parts = nullptr;  // the thread's parts of a data event over several grids, if any
  OnePart onePart;
};

// Protos of the transforms of a data event of several parts: each thread maps its own parts.
struct PartFixedProto {};
struct PartDrawnProto {};

// The transform thread tw works with: its copy of the transform that maps the lags once per
// node, or a drawn transform over the thread's own source.
FixedTransform threadTransform(const FixedTransform &proto, ThreadWork &) { return proto; }
VariableTransform threadTransform(const VariableTransform &, ThreadWork &tw) { return VariableTransform(&tw.source); }
PartsFixedTransform threadTransform(const PartFixedProto &, ThreadWork &tw) { return PartsFixedTransform(tw.parts); }
PartsDrawnTransform threadTransform(const PartDrawnProto &, ThreadWork &tw) {
  return PartsDrawnTransform(&tw.source, tw.parts);
}

// The parts of the data event a thread simulates its nodes with: those its transform maps, or
// the single grid.
OnePart &threadParts(const TransformHooks &, ThreadWork &tw) { return tw.onePart; }
EventParts &threadParts(const PartsFixedTransform &tr, ThreadWork &) { return *tr.parts; }
EventParts &threadParts(const PartsDrawnTransform &tr, ThreadWork &) { return *tr.parts; }

// Work space of one kernel call, released on every exit.
struct KernelWork {
  KernelSetup set;
  std::unique_ptr<ThreadWork[]> thread;
  WorkArray<int> postStatus, claim, vectorClaim, pathPosition, putOffPos;
  WorkArray<const int *> putOffHeld;
  WorkArray<real> postValue;
  PositionRecord rec;  // per path position, with a report
  // constraint terms: per thread for its nodes, and per thread for its share of a scan
  std::unique_ptr<ConstraintTerms[]> terms, scanTerms;
};


}  // namespace

void setUpClaims(const SimGridView &g, bool inequality, int *claim, int *vectorClaim, int *pathPosition, bool vector,
                 const int *path, int length, int start, int nth) {
  int *status = g.status;
  const int64_t nstatus = g.statusCount();
  parallelBlocks(nstatus, teamFor(nstatus, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
    for (int64_t k = lo; k < hi; k++) {
      status[k] = g.codec.normalised(status[k], inequality);
      claim[k] = status[k] != 0 ? kToSimulate : kDone;
      pathPosition[k] = -1;
    }
  });
  if (!vector) {
    // an entry before the first position to simulate is never simulated, whatever its status
    // says: a node that waited for it would wait forever
    parallelBlocks(length, teamFor(length, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) {
        pathPosition[path[i]] = (int)i;
        if (i < start) claim[path[i]] = kDone;
      }
    });
    return;
  }
  parallelBlocks(start, teamFor(start, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++) vectorClaim[path[i]] = kDone;
  });
  const int64_t todo = length - start;
  parallelBlocks(todo, teamFor(todo, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = start + lo; i < start + hi; i++) {
      const int n = path[i];
      vectorClaim[n] = kToSimulate;
      for (int v = g.nskipPath; v < g.nvar; v++)
        if (status[g.statusIndex(v, n)] != 0) pathPosition[g.statusIndex(v, n)] = (int)i;
    }
  });
}

int runOmpKernel(const KernelArgs &a, const LevelSettings &ls, bool variableTransform, const WalkProgress &progress,
                 const OmpRun &run) {
  const int nth = run.nth;
  const int scanParallelCount = run.scanParallelCount;
  const bool globalPdfSyncFlag = run.globalPdfSyncFlag;
  const int *globalPdfSyncNodePath = run.globalPdfSyncNodePath;
  ZARN_IMAGE *const simImage = a.simImage;
  int *const nodeStatus = a.nodeStatus;
  const int *const path = a.path;
  const int pathStart = a.pathStart, pathLength = a.pathLength;

  KernelWork w;
  KernelSetup &set = w.set;
  set.begin(a, ls);
  const bool vectorMain = set.vectorMain, post = set.post;
  const int nvar = set.nvar, nxyz = set.nxyz, nti = set.nti;
  const int64_t nstatus = set.nstatus;
  // a path entry indexes the statuses; its value sits past the skipped variables
  const size_t valueShift = (size_t)ls.nskipPath * nxyz;
  const int *mainPath = set.mainPath;
  const int mainLength = set.mainLength, mainStart = set.mainStart;

  ZARN_PROGRESSMONITOR *pm = a.progressMonitor;
  const ProgressCallback cb = a.progressCallback;
  const int64_t capacity = set.eventCapacity(a);
  int err;
  w.thread.reset(new (std::nothrow) ThreadWork[nth]);
  if (!w.thread) return -kErrMemoryAllocationMalloc;
  for (int t = 0; t < nth; t++) {
    ThreadWork &tw = w.thread[t];
    if ((err = tw.evBuf.alloc(nvar, capacity, &tw.ev)) != 0) return err;
    if (int e = aborted(pm)) return e;
    if ((err = tw.boundBuf.alloc(nvar, &tw.bounds)) != 0) return err;
    if (a.report != nullptr && (err = tw.stats.store.alloc(nti, tw.stats.s)) != 0) return err;
    ZARNInitRandContext(&tw.rc);
    // every node starts from the identity: no transform passes from a node to the next,
    // whichever thread takes them
    tw.source.homothetyUsage = ls.homothetyUsage;
    tw.source.rotationUsage = ls.rotationUsage;
    tw.source.freshPerNode = true;
  }
  if (int e = aborted(pm)) return e;
  if (globalPdfSyncFlag && globalPdfSyncNodePath == nullptr) return -kErrVectorSynchronisingGlobalPdfRequired;
  if ((err = set.alloc(a)) != 0) return err;
  if (post && ((err = w.postStatus.allocCount(nstatus)) != 0 || (err = w.postValue.allocCount(nstatus)) != 0))
    return err;
  if ((err = w.claim.allocCount(nstatus)) != 0 || (vectorMain && (err = w.vectorClaim.allocCount(nxyz)) != 0) ||
      (err = w.pathPosition.allocCount(nstatus)) != 0)
    return err;
  // the nodes put off on the main path; where every thread passes the synchronisation points
  // together, a node waits for its neighbours instead
  PutOffBoard board;
  if (nth > 1 && !globalPdfSyncFlag) {
    const int64_t nslot = (int64_t)nth * kMostPutOff;
    if ((err = w.putOffPos.allocCount(nslot)) != 0 || (err = w.putOffHeld.allocCount(nslot)) != 0) return err;
    for (int64_t k = 0; k < nslot; k++) {
      w.putOffPos[k] = -1;
      w.putOffHeld[k] = nullptr;
    }
    board = PutOffBoard{w.putOffPos.get(), w.putOffHeld.get(), nth};
  }
  const int64_t npositions = mainLength > pathLength ? mainLength : pathLength;
  w.rec.on = a.report != nullptr;
  if (w.rec.on && (err = w.rec.alloc(npositions)) != 0) return err;
  if (int e = aborted(pm)) return e;

  OmpShared sh;
  sh.nth = nth;
  sh.claims.claim = w.claim.get();
  sh.claims.vectorClaim = w.vectorClaim.get();
  sh.claims.pathPosition = w.pathPosition.get();
  sh.claims.postValue = w.postValue.get();

  OmpCoreContext base;
  base.sh = &sh;
  if ((err = set.fill(a, variableTransform, base)) != 0) return err;
  // the threads claim the entries of the frame's grid; the grids of other parts are only read
  base.claims = &sh.claims;
  for (int t = 0; t < nth; t++) {
    ThreadWork &tw = w.thread[t];
    tw.cx = base;
    tw.cx.rc = &tw.rc;
    if (run.threadParts != nullptr) {
      // the other parts draw from the node's stream
      tw.parts = &run.threadParts[t];
      for (int j = 0; j < tw.parts->n; j++)
        if (j != tw.parts->simulated) tw.parts->cx[j].rc = &tw.rc;
    }
  }
  const OutputMaps &maps = set.maps;
  const int nodeBegin = !variableTransform && scanParallelCount > mainStart ? scanParallelCount : mainStart;
  const int scanEnd = nodeBegin < mainLength ? nodeBegin : mainLength;
  const bool anyTerm = anyConstraintTerm(a);
  if (anyTerm) {
    // each thread's terms read through its own context and event; the shares of a scan read
    // the event of the node, which the calling thread (0) gathers
    w.terms.reset(new (std::nothrow) ConstraintTerms[nth]);
    if (!w.terms) return -kErrMemoryAllocationMalloc;
    for (int t = 0; t < nth; t++)
      if ((err = initConstraintTerms(w.terms[t], a, w.thread[t].cx, w.thread[t].ev)) != 0) return err;
    if (mainStart < scanEnd && nth > 1) {
      w.scanTerms.reset(new (std::nothrow) ConstraintTerms[nth]);
      if (!w.scanTerms) return -kErrMemoryAllocationMalloc;
      for (int t = 1; t < nth; t++)
        if ((err = initConstraintTerms(w.scanTerms[t], a, w.thread[t].cx, w.thread[0].ev)) != 0) return err;
      sh.scanTerms = w.scanTerms.get();
    }
  }
  if (int e = aborted(pm)) return e;

  // set-up
  const clock_t mainClock = clock();
  const PassParams pp = set.mainPass(a);
  const int nodeCount = set.nodeCount;
  const double step = set.step;
  setUpClaims(base.grid, base.inequality, w.claim.get(), w.vectorClaim.get(), w.pathPosition.get(), vectorMain,
              mainPath, mainLength, mainStart, nth);
  InformedIndex informed;
  if (run.threadParts == nullptr && informed.build(base, mainPath, mainLength, vectorMain))
    for (int t = 0; t < nth; t++) w.thread[t].cx.informed = &informed;
  const int scanBegin = mainStart;

  int flagged = 0;
  std::atomic<int> stopCode{0};

  // the statistics of the threads of a region, merged into those of the call
  struct FrameStats {
    KernelWork &w;
    PassStats &threadStats(int t, int) const { return w.thread[t].stats.s; }
    PassStats &stats(int) const { return w.set.stats; }
    const TiView *ti(int) const { return w.set.ti.get(); }
  };
  auto tally = threadTally(FrameStats{w}, w.rec, 1, nti);
  const auto gridPart = [](int) { return 0; };

  // scan-parallel phase: the calling thread simulates each node on context 0, a team of
  // threads kept for the whole phase shares its scan
  auto scanPhase = [&](auto &terms, auto &tr) -> int {
    using Tr = std::decay_t<decltype(tr)>;
    if (scanBegin >= scanEnd) return 0;
    ThreadWork &tw = w.thread[0];
    return runScanTeam(sh, nvar, [&]() -> int {
      for (int i = scanBegin; i < scanEnd; i++) {
        int e;
        progressStep(pm, cb, walkPercent(pm, WalkProgress{}, i - mainStart, step), &e);
        if (e != 0) return e;
        if (int e = aborted(pm)) return e;
        ZARNDoubleRand(seedSum(a.seedReal, i), tw.cx.rc);
        Node nd;
        decodeNode(tw.cx.grid, vectorMain, i, mainPath[i], nd);
        if ((e = simulateNode<Tr, PlainRead, DirectStats>(tw.cx, pp, nd, tw.ev, tw.bounds, terms, set.stats, maps,
                                                          &flagged, tr)) != 0)
          return e;
        if (!vectorMain) {
          w.claim[nd.entry] = kDone;
        } else {
          w.vectorClaim[nd.i] = kDone;
          const SimGridView &g = tw.cx.grid;
          for (int v = g.nskipPath; v < nvar; v++)
            if (nodeStatus[g.statusIndex(v, nd.i)] != 0) w.claim[g.statusIndex(v, nd.i)] = kDone;
        }
      }
      return 0;
    });
  };

  // node-parallel phase: every thread walks the rest of the path and claims what no thread
  // holds, putting off (on the board) a node that would wait; termsOf(t) gives thread t its
  // terms, and each thread works with its own copy of the transform proto. Thread 0 counts
  // the progress: it passes every position.
  // It walks positions [from, mainLength) with nodeTeam threads; a head (one thread, headSeconds
  // above 0) leaves at the first position it reaches after that time and returns it.
  auto nodePhase = [&](auto termsOf, const auto &proto, int from, int nodeTeam, double headSeconds) {
    int end = mainLength;
    const double start = omp_get_wtime();
    runWalkRegion(nodeTeam, from, mainLength, tally, gridPart, stopCode, &flagged, [&](int t, const WalkShared &ws) {
      ThreadWork &tw = w.thread[t];
      OmpCoreContext &cx = tw.cx;
      cx.warnInRegion = true;
      const SimGridView &g = cx.grid;
      auto &terms = termsOf(t);
      terms.setThreaded(true);
      auto tr = threadTransform(proto, tw);
      using Tr = std::decay_t<decltype(tr)>;
      int sync = 0;
      Node nd;
      auto pass = [&](int i) {
        if (headSeconds > 0.0 && (i - from) % 8 == 7 && omp_get_wtime() - start > headSeconds) {
          end = i;
          return false;
        }
        if (t == 0) progressInRegion(pm, cb, walkPercent(pm, progress, i - mainStart, step), stopCode);
        if (!globalPdfSyncFlag) {
          if (stopCode.load(std::memory_order_relaxed) != 0) return false;
        } else if (i >= globalPdfSyncNodePath[sync]) {
          // every thread passes every point: merge the global pdf counts between the two
          // barriers, when every earlier position is done and no later one claimed; stop together
#pragma omp barrier
          const bool stop = stopCode.load(std::memory_order_relaxed) != 0;
#pragma omp critical(UpdatePdf)
          terms.mergePending();
#pragma omp barrier
          if (stop) return false;
          sync++;
        }
        if (t == 0 && progress.counter != nullptr) ++*progress.counter;
        return true;
      };
      auto at = [&](int i) { return WalkEntry{&sh.claims, &g, mainPath[i], 0}; };
      auto simulate = [&](int i, const WalkEntry &e, int *fl, bool mayPutOff) {
        nd = Node();
        decodeNode(g, vectorMain, i, e.entry, nd);
        if (!mayPutOff) {
          const int r = simulateNode<Tr, ClaimRead, DirectStats>(cx, pp, nd, tw.ev, tw.bounds, terms, tw.stats.s,
                                                                 maps, fl, tr, threadParts(tr, tw));
          return WalkNode{r, &nd};
        }
        const int *heldBy = nullptr;
        cx.heldBy = &heldBy;
        const int r = simulateNode<Tr, AheadRead, DirectStats>(cx, pp, nd, tw.ev, tw.bounds, terms, tw.stats.s, maps,
                                                               fl, tr, threadParts(tr, tw));
        cx.heldBy = nullptr;
        return WalkNode{r, &nd, heldBy};
      };
      walkAheadPath(t, from, mainLength, a.seedReal, vectorMain, cx.rc, ws, board.pos != nullptr ? &board : nullptr,
                    pass, at, simulate);
    });
    return end;
  };

  // one post-processing path: the flagged entries redone by T threads
  auto postPath = [&](const PassParams &ppp, int T, int P0, const int *saved, int *pathFlagged, const auto &proto) {
    runWalkRegion(T, pathStart, pathLength, tally, gridPart, stopCode, pathFlagged, [&](int t, const WalkShared &ws) {
      ThreadWork &tw = w.thread[t];
      OmpCoreContext &cx = tw.cx;
      cx.warnInRegion = true;
      NoTerms noTerms;
      OutputMaps noMaps;
      auto tr = threadTransform(proto, tw);
      using Tr = std::decay_t<decltype(tr)>;
      Node nd;
      auto at = [&](int k) { return WalkEntry{&sh.claims, &cx.grid, path[k], 0}; };
      auto redone = [&](const WalkEntry &e) { return cx.grid.codec.resimulated(saved[e.entry], cx.inequality); };
      auto simulate = [&](int k, const WalkEntry &e, int *fl) {
        nd = Node();
        decodeNode(cx.grid, false, k, e.entry, nd);
        const int r = simulateNode<Tr, ClaimRead, DirectStats>(cx, ppp, nd, tw.ev, tw.bounds, noTerms, tw.stats.s,
                                                               noMaps, fl, tr);
        return WalkNode{r, &nd};
      };
      walkRedoPath(t, pathStart, pathLength, P0, cx.rc, ws, at, redone, simulate);
    });
  };

  double secondsPerPosition = -1.0;  // measured by the head of the main path
  FixedTransform fixedTransform;
  VariableTransform drawnTransform(nullptr);  // each thread draws over its own source
  NoTerms noTerms;
  {
    SharedScanTransform shared;
    if ((err = anyTerm ? scanPhase(w.terms[0], shared) : scanPhase(noTerms, shared)) != 0) return err;
  }
  if (nodeBegin < mainLength) {
    // the synchronisation points need every thread from the start; otherwise a head on one
    // thread measures what the rest is worth
    auto nodePhaseOn = [&](auto termsOf, const auto &proto) {
      if (globalPdfSyncFlag) {
        nodePhase(termsOf, proto, nodeBegin, nth, 0.0);
        return;
      }
      const double start = omp_get_wtime();
      const int at = nodePhase(termsOf, proto, nodeBegin, 1, nth > 1 ? kHeadSeconds : 0.0);
      if (at >= mainLength || stopCode.load() != 0) return;
      secondsPerPosition = (omp_get_wtime() - start) / (at - nodeBegin);
      nodePhase(termsOf, proto, at, teamForSeconds(secondsPerPosition * (mainLength - at), nth), 0.0);
    };
    auto nodePhaseWith = [&](const auto &proto) {
      if (anyTerm) {
        nodePhaseOn([&](int t) -> ConstraintTerms & { return w.terms[t]; }, proto);
        // the counts pasted after the last synchronisation point
        for (int t = 0; t < nth; t++) {
          w.terms[t].mergePending();
          w.terms[t].setThreaded(false);
        }
      } else {
        nodePhaseOn([&](int) -> NoTerms & { return noTerms; }, proto);
      }
    };
    if (run.threadParts != nullptr) {
      // each thread gathers and scores the other parts in its own slots
      auto noTermsOf = [&](int) -> NoTerms & { return noTerms; };
      if (variableTransform) nodePhaseOn(noTermsOf, PartDrawnProto{});
      else nodePhaseOn(noTermsOf, PartFixedProto{});
    } else if (variableTransform) {
      nodePhaseWith(drawnTransform);
    } else {
      nodePhaseWith(fixedTransform);
    }
    if ((err = stopCode.load()) != 0) return err;
    if (int e = aborted(pm)) return e;
  }

  if (a.report != nullptr)
    writePassStats(a.report, set.stats, set.ti.get(), nti, nodeCount, flagged,
                   (double)(clock() - mainClock) / CLOCKS_PER_SEC, -1, 0);
  if (!post) return 0;

  // post-processing paths: one-by-one, informed neighbours only, distance terms only; a
  // training image that is the simulation grid is scanned by one thread, which alone writes it
  const int postThreads = a.simGridAsTiAnyFlag ? 1 : nth;
  const PassParams ppp = set.postPass(a, pp);
  sh.claims.post = true;
  // the claims of the entries a path re-simulates; the others are done
  int redoCount = 0;
  auto onEntry = [&](int k, int e, bool redo) {
    w.pathPosition[e] = k;
    w.claim[e] = redo ? kToRedo : kDone;
    redoCount += redo;
  };
  auto runPath = [&](int P0, const int *saved, int *pathFlagged) {
    memcpy(w.postValue.get(), simImage->var + valueShift, sizeof(real) * (size_t)nstatus);
    int flaggedCount = 0;
    const int T = secondsPerPosition >= 0.0 ? teamForSeconds(secondsPerPosition * redoCount, postThreads)
                                            : teamFor(redoCount, postThreads, kPositionsPerThread);
    redoCount = 0;
    if (variableTransform) postPath(ppp, T, P0, saved, &flaggedCount, drawnTransform);
    else postPath(ppp, T, P0, saved, &flaggedCount, fixedTransform);
    int e;
    if ((e = stopCode.load()) != 0) return e;
    if (int e = aborted(pm)) return e;
    *pathFlagged = flaggedCount;
    return 0;
  };
  return runPostPaths(a, set, base, &w.thread[0].rc, w.postStatus.get(), flagged, onEntry, runPath);
}

}  // namespace zarn::detail::sim
