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


namespace {

// The statistics of the threads of a region, merged into those of the call.
struct FrameStats {
  KernelWork *w;
  PassStats &threadStats(int t, int) const { return w->thread[t].stats.s; }
  PassStats &stats(int) const { return w->set.stats; }
  const TiView *ti(int) const { return w->set.ti.get(); }
};

// One call of the OpenMP frame, in the steps it runs: the work space of the threads, the claims
// and the board, the contexts and terms of the threads, the main path (scan-parallel phase, then
// node-parallel phase) and the post-processing paths.
class OmpKernel {
 public:
  OmpKernel(const KernelArgs &a, const LevelSettings &ls, bool variableTransform, const WalkProgress &progress,
            const OmpRun &run)
      : a_(a), ls_(ls), variableTransform_(variableTransform), progress_(progress), run_(run), nth_(run.nth),
        pm_(a.progressMonitor), cb_(a.progressCallback), tally_(threadTally(FrameStats{&w_}, w_.rec, 1, 0)) {}

  int run() {
    int err;
    w_.set.begin(a_, ls_);
    tally_.nti = w_.set.nti;
    if ((err = allocThreads()) != 0 || (err = allocClaims()) != 0 || (err = wireThreads()) != 0 ||
        (err = mainPath()) != 0)
      return err;
    return w_.set.post ? postPaths() : 0;
  }

 private:
  // Allocates the work space of every thread and the arrays of the call: 0, a code or -1000.
  int allocThreads() {
    KernelSetup &set = w_.set;
    const int64_t capacity = set.eventCapacity(a_);
    int err;
    w_.thread.reset(new (std::nothrow) ThreadWork[nth_]);
    if (!w_.thread) return -kErrMemoryAllocationMalloc;
    for (int t = 0; t < nth_; t++) {
      ThreadWork &tw = w_.thread[t];
      if ((err = tw.evBuf.alloc(set.nvar, capacity, &tw.ev)) != 0) return err;
      if (int e = aborted(pm_)) return e;
      if ((err = tw.boundBuf.alloc(set.nvar, &tw.bounds)) != 0) return err;
      if (a_.report != nullptr && (err = tw.stats.store.alloc(set.nti, tw.stats.s)) != 0) return err;
      ZARNInitRandContext(&tw.rc);
      // every node starts from the identity: no transform passes from a node to the next,
      // whichever thread takes them
      tw.source.homothetyUsage = ls_.homothetyUsage;
      tw.source.rotationUsage = ls_.rotationUsage;
      tw.source.freshPerNode = true;
    }
    if (int e = aborted(pm_)) return e;
    if (run_.globalPdfSyncFlag && run_.globalPdfSyncNodePath == nullptr)
      return -kErrVectorSynchronisingGlobalPdfRequired;
    return set.alloc(a_);
  }

  // Allocates the claims, the board of the nodes put off and the record of the positions.
  int allocClaims() {
    const KernelSetup &set = w_.set;
    const int64_t nstatus = set.nstatus;
    int err;
    if (set.post && ((err = w_.postStatus.allocCount(nstatus)) != 0 || (err = w_.postValue.allocCount(nstatus)) != 0))
      return err;
    if ((err = w_.claim.allocCount(nstatus)) != 0 ||
        (set.vectorMain && (err = w_.vectorClaim.allocCount(set.nxyz)) != 0) ||
        (err = w_.pathPosition.allocCount(nstatus)) != 0)
      return err;
    // the nodes put off on the main path; where every thread passes the synchronisation points
    // together, a node waits for its neighbours instead
    if (nth_ > 1 && !run_.globalPdfSyncFlag) {
      const int64_t nslot = (int64_t)nth_ * kMostPutOff;
      if ((err = w_.putOffPos.allocCount(nslot)) != 0 || (err = w_.putOffHeld.allocCount(nslot)) != 0) return err;
      for (int64_t k = 0; k < nslot; k++) {
        w_.putOffPos[k] = -1;
        w_.putOffHeld[k] = nullptr;
      }
      board_ = PutOffBoard{w_.putOffPos.get(), w_.putOffHeld.get(), nth_};
    }
    const int64_t npositions = set.mainLength > a_.pathLength ? set.mainLength : a_.pathLength;
    w_.rec.on = a_.report != nullptr;
    if (w_.rec.on && (err = w_.rec.alloc(npositions)) != 0) return err;
    if (int e = aborted(pm_)) return e;
    sh_.nth = nth_;
    sh_.claims.claim = w_.claim.get();
    sh_.claims.vectorClaim = w_.vectorClaim.get();
    sh_.claims.pathPosition = w_.pathPosition.get();
    sh_.claims.postValue = w_.postValue.get();
    return 0;
  }

  // Fills the shared context, gives every thread its copy and its parts, and sets up the
  // constraint terms of the threads and of the shares of a scan.
  int wireThreads() {
    KernelSetup &set = w_.set;
    int err;
    base_.sh = &sh_;
    if ((err = set.fill(a_, variableTransform_, base_)) != 0) return err;
    // the threads claim the entries of the frame's grid; the grids of other parts are only read
    base_.claims = &sh_.claims;
    for (int t = 0; t < nth_; t++) {
      ThreadWork &tw = w_.thread[t];
      tw.cx = base_;
      tw.cx.rc = &tw.rc;
      if (run_.threadParts != nullptr) {
        // the other parts draw from the node's stream
        tw.parts = &run_.threadParts[t];
        for (int j = 0; j < tw.parts->n; j++)
          if (j != tw.parts->simulated) tw.parts->cx[j].rc = &tw.rc;
      }
    }
    const int mainStart = set.mainStart, mainLength = set.mainLength;
    nodeBegin_ = !variableTransform_ && run_.scanParallelCount > mainStart ? run_.scanParallelCount : mainStart;
    scanEnd_ = nodeBegin_ < mainLength ? nodeBegin_ : mainLength;
    anyTerm_ = anyConstraintTerm(a_);
    if (anyTerm_) {
      // each thread's terms read through its own context and event; the shares of a scan read
      // the event of the node, which the calling thread (0) gathers
      w_.terms.reset(new (std::nothrow) ConstraintTerms[nth_]);
      if (!w_.terms) return -kErrMemoryAllocationMalloc;
      for (int t = 0; t < nth_; t++)
        if ((err = initConstraintTerms(w_.terms[t], a_, w_.thread[t].cx, w_.thread[t].ev)) != 0) return err;
      if (mainStart < scanEnd_ && nth_ > 1) {
        w_.scanTerms.reset(new (std::nothrow) ConstraintTerms[nth_]);
        if (!w_.scanTerms) return -kErrMemoryAllocationMalloc;
        for (int t = 1; t < nth_; t++)
          if ((err = initConstraintTerms(w_.scanTerms[t], a_, w_.thread[t].cx, w_.thread[0].ev)) != 0) return err;
        sh_.scanTerms = w_.scanTerms.get();
      }
    }
    return aborted(pm_);
  }

  // The main path: claims set up, the scan-parallel phase, the node-parallel phase with the
  // run's terms and transform, and the report of the pass.
  int mainPath() {
    KernelSetup &set = w_.set;
    int err;
    const clock_t mainClock = clock();
    pp_ = set.mainPass(a_);
    setUpClaims(base_.grid, base_.inequality, w_.claim.get(), w_.vectorClaim.get(), w_.pathPosition.get(),
                set.vectorMain, set.mainPath, set.mainLength, set.mainStart, nth_);
    if (run_.threadParts == nullptr && informed_.build(base_, set.mainPath, set.mainLength, set.vectorMain, run_.seams.informedEverywhere))
      for (int t = 0; t < nth_; t++) w_.thread[t].cx.informed = &informed_;
    {
      SharedScanTransform shared;
      if ((err = anyTerm_ ? scanPhase(w_.terms[0], shared) : scanPhase(noTerms_, shared)) != 0) return err;
    }
    if (nodeBegin_ < set.mainLength) {
      if (run_.threadParts != nullptr) {
        // each thread gathers and scores the other parts in its own slots
        auto noTermsOf = [&](int) -> NoTerms & { return noTerms_; };
        if (variableTransform_) nodePhaseOn(noTermsOf, PartDrawnProto{});
        else nodePhaseOn(noTermsOf, PartFixedProto{});
      } else if (variableTransform_) {
        nodePhaseWith(drawnTransform_);
      } else {
        nodePhaseWith(fixedTransform_);
      }
      if ((err = stopCode_.load()) != 0) return err;
      if (int e = aborted(pm_)) return e;
    }
    if (a_.report != nullptr)
      writePassStats(a_.report, set.stats, set.ti.get(), set.nti, set.nodeCount, flagged_,
                     (double)(clock() - mainClock) / CLOCKS_PER_SEC, -1, 0);
    return 0;
  }

  // The scan-parallel phase: the calling thread walks the positions on context 0, a team of
  // threads kept for the whole phase shares the scan of each node.
  template <class Terms, class Tr>
  int scanPhase(Terms &terms, Tr &tr) {
    const KernelSetup &set = w_.set;
    const int scanBegin = set.mainStart;
    if (scanBegin >= scanEnd_) return 0;
    ThreadWork &tw = w_.thread[0];
    const PathEntries entries{set.vectorMain};
    return runScanTeam(sh_, set.nvar, [&]() -> int {
      return runWalkAlone(&flagged_, [&](int t, const WalkShared &ws) {
        auto pass = [&](int i) {
          int e;
          progressStep(pm_, cb_, walkPercent(pm_, WalkProgress{}, i - set.mainStart, set.step), &e);
          if (e == 0) e = aborted(pm_);
          if (e != 0) setStop(ws.stop, e);
          return ws.stop.load(std::memory_order_relaxed) == 0;
        };
        Node nd;
        auto at = [&](int i) { return WalkEntry{&sh_.claims, &tw.cx.grid, set.mainPath[i], 0}; };
        auto simulate = [&](int i, const WalkEntry &e, int *fl, bool) {
          nd = Node();
          decodeNode(tw.cx.grid, set.vectorMain, i, e.entry, nd);
          const int r = simulateNode<Tr, PlainRead, DirectStats>(tw.cx, pp_, nd, tw.ev, tw.bounds, terms, w_.set.stats,
                                                                 set.maps, fl, tr);
          return WalkNode{r, &nd};
        };
        walkPath(t, scanBegin, scanEnd_, a_.seedReal, tw.cx.rc, ws, entries, nullptr, pass, at, simulate);
      });
    });
  }

  // The node-parallel phase with the terms termsOf(t) of thread t and the transform proto:
  // the synchronisation points need every thread from the start; otherwise a head on one
  // thread measures what the rest is worth.
  template <class TermsOf, class Proto>
  void nodePhaseOn(TermsOf termsOf, const Proto &proto) {
    const int mainLength = w_.set.mainLength;
    if (run_.globalPdfSyncFlag) {
      nodePhase(termsOf, proto, nodeBegin_, nth_, 0.0);
      return;
    }
    const double start = omp_get_wtime();
    const int at = nodePhase(termsOf, proto, nodeBegin_, 1, nth_ > 1 ? kHeadSeconds : 0.0);
    if (at >= mainLength || stopCode_.load() != 0) return;
    secondsPerPosition_ = (omp_get_wtime() - start) / (at - nodeBegin_);
    nodePhase(termsOf, proto, at, teamForSeconds(secondsPerPosition_ * (mainLength - at), nth_), 0.0);
  }

  // The node-parallel phase with the run's constraint terms, or none.
  template <class Proto>
  void nodePhaseWith(const Proto &proto) {
    if (!anyTerm_) {
      nodePhaseOn([&](int) -> NoTerms & { return noTerms_; }, proto);
      return;
    }
    nodePhaseOn([&](int t) -> ConstraintTerms & { return w_.terms[t]; }, proto);
    // the counts pasted after the last synchronisation point
    for (int t = 0; t < nth_; t++) {
      w_.terms[t].mergePending();
      w_.terms[t].setThreaded(false);
    }
  }

  // Every thread of a team of nodeTeam walks positions [from, mainLength) and claims what no
  // thread holds, putting off (on the board) a node that would wait; each thread works with its
  // own copy of the transform proto. Thread 0 counts the progress: it passes every position. A
  // head (one thread, headSeconds above 0) leaves at the first position it reaches after that
  // time and returns it.
  template <class TermsOf, class Proto>
  int nodePhase(TermsOf termsOf, const Proto &proto, int from, int nodeTeam, double headSeconds) {
    const KernelSetup &set = w_.set;
    const int mainLength = set.mainLength;
    int end = mainLength;
    const double start = omp_get_wtime();
    const PathEntries entries{set.vectorMain};
    const PutOffBoard *board = board_.pos != nullptr ? &board_ : nullptr;
    runWalkRegion(nodeTeam, from, mainLength, tally_, gridPart, stopCode_, &flagged_, run_.seams.claimedHook,
                  [&](int t, const WalkShared &ws) {
                    ThreadWork &tw = w_.thread[t];
                    tw.cx.warnInRegion = true;
                    auto &terms = termsOf(t);
                    terms.setThreaded(true);
                    auto tr = threadTransform(proto, tw);
                    int sync = 0;
                    auto pass = [&](int i) {
                      if (headSeconds > 0.0 && (i - from) % 8 == 7 && omp_get_wtime() - start > headSeconds) {
                        end = i;
                        return false;
                      }
                      return passNode(t, i, terms, &sync);
                    };
                    Node nd;
                    auto at = [&](int i) { return WalkEntry{&sh_.claims, &tw.cx.grid, set.mainPath[i], 0}; };
                    auto simulate = [&](int i, const WalkEntry &e, int *fl, bool mayPutOff) {
                      return nodeOf(tw, i, e, fl, mayPutOff, terms, tr, nd);
                    };
                    walkPath(t, from, mainLength, a_.seedReal, tw.cx.rc, ws, entries, board, pass, at, simulate);
                  });
    return end;
  }

  // Thread t at position i of the node-parallel phase: progress (thread 0), the stop test, and
  // the synchronisation points every thread passes; false leaves the walk.
  template <class Terms>
  bool passNode(int t, int i, Terms &terms, int *sync) {
    const WalkProgress &progress = progress_;
    if (t == 0) progressInRegion(pm_, cb_, walkPercent(pm_, progress, i - w_.set.mainStart, w_.set.step), stopCode_);
    if (!run_.globalPdfSyncFlag) {
      if (stopCode_.load(std::memory_order_relaxed) != 0) return false;
    } else if (i >= run_.globalPdfSyncNodePath[*sync]) {
      // every thread passes every point: merge the global pdf counts between the two
      // barriers, when every earlier position is done and no later one claimed; stop together
#pragma omp barrier
      const bool stop = stopCode_.load(std::memory_order_relaxed) != 0;
#pragma omp critical(UpdatePdf)
      terms.mergePending();
#pragma omp barrier
      if (stop) return false;
      ++*sync;
    }
    if (t == 0 && progress.counter != nullptr) ++*progress.counter;
    return true;
  }

  // Thread tw's node at position i of the node-parallel phase, simulated into nd, or put off
  // (mayPutOff) when an earlier neighbour is not done yet.
  template <class Terms, class Tr>
  WalkNode nodeOf(ThreadWork &tw, int i, const WalkEntry &e, int *fl, bool mayPutOff, Terms &terms, Tr &tr, Node &nd) {
    OmpCoreContext &cx = tw.cx;
    nd = Node();
    decodeNode(cx.grid, w_.set.vectorMain, i, e.entry, nd);
    if (!mayPutOff) {
      const int r = simulateNode<Tr, ClaimRead, DirectStats>(cx, pp_, nd, tw.ev, tw.bounds, terms, tw.stats.s,
                                                             w_.set.maps, fl, tr, threadParts(tr, tw));
      return WalkNode{r, &nd};
    }
    const int *heldBy = nullptr;
    cx.heldBy = &heldBy;
    const int r = simulateNode<Tr, AheadRead, DirectStats>(cx, pp_, nd, tw.ev, tw.bounds, terms, tw.stats.s,
                                                           w_.set.maps, fl, tr, threadParts(tr, tw));
    cx.heldBy = nullptr;
    return WalkNode{r, &nd, heldBy};
  }

  // The post-processing paths: one-by-one, informed neighbours only, distance terms only; a
  // training image that is the simulation grid is scanned by one thread, which alone writes it.
  int postPaths() {
    KernelSetup &set = w_.set;
    const int postThreads = a_.simGridAsTiAnyFlag ? 1 : nth_;
    const PassParams ppp = set.postPass(a_, pp_);
    // a path entry indexes the statuses; its value sits past the skipped variables
    const size_t valueShift = (size_t)ls_.nskipPath * set.nxyz;
    sh_.claims.post = true;
    // the claims of the entries a path re-simulates; the others are done
    int redoCount = 0;
    auto onEntry = [&](int k, int e, bool redo) {
      w_.pathPosition[e] = k;
      w_.claim[e] = redo ? kToRedo : kDone;
      redoCount += redo;
    };
    auto runPath = [&](int P0, const int *saved, int *pathFlagged) {
      memcpy(w_.postValue.get(), a_.simImage->var + valueShift, sizeof(real) * (size_t)set.nstatus);
      int flaggedCount = 0;
      const int T = secondsPerPosition_ >= 0.0 ? teamForSeconds(secondsPerPosition_ * redoCount, postThreads)
                                               : teamFor(redoCount, postThreads, kPositionsPerThread);
      redoCount = 0;
      if (variableTransform_) postPath(ppp, T, P0, saved, &flaggedCount, drawnTransform_);
      else postPath(ppp, T, P0, saved, &flaggedCount, fixedTransform_);
      if (int e = stopCode_.load()) return e;
      if (int e = aborted(pm_)) return e;
      *pathFlagged = flaggedCount;
      return 0;
    };
    return runPostPaths(a_, set, base_, &w_.thread[0].rc, w_.postStatus.get(), flagged_, onEntry, runPath);
  }

  // One post-processing path: the flagged entries redone by T threads.
  template <class Proto>
  void postPath(const PassParams &ppp, int T, int P0, const int *saved, int *pathFlagged, const Proto &proto) {
    runWalkRegion(T, a_.pathStart, a_.pathLength, tally_, gridPart, stopCode_, pathFlagged, nullptr,
                  [&](int t, const WalkShared &ws) {
                    ThreadWork &tw = w_.thread[t];
                    OmpCoreContext &cx = tw.cx;
                    cx.warnInRegion = true;
                    NoTerms noTerms;
                    OutputMaps noMaps;
                    auto tr = threadTransform(proto, tw);
                    using Tr = decltype(tr);
                    auto pass = [&](int) { return ws.stop.load(std::memory_order_relaxed) == 0; };
                    Node nd;
                    auto at = [&](int k) { return WalkEntry{&sh_.claims, &cx.grid, a_.path[k], 0}; };
                    auto redone = [&](const WalkEntry &e) {
                      return cx.grid.codec.resimulated(saved[e.entry], cx.inequality);
                    };
                    auto simulate = [&](int k, const WalkEntry &e, int *fl, bool) {
                      nd = Node();
                      decodeNode(cx.grid, false, k, e.entry, nd);
                      const int r = simulateNode<Tr, ClaimRead, DirectStats>(cx, ppp, nd, tw.ev, tw.bounds, noTerms,
                                                                             tw.stats.s, noMaps, fl, tr);
                      return WalkNode{r, &nd};
                    };
                    walkPath(t, a_.pathStart, a_.pathLength, P0, cx.rc, ws, redoEntries<true>(redone), nullptr, pass,
                             at, simulate);
                  });
  }

  static int gridPart(int) { return 0; }

  const KernelArgs &a_;
  const LevelSettings &ls_;
  const bool variableTransform_;
  const WalkProgress &progress_;
  const OmpRun &run_;
  const int nth_;
  ZARN_PROGRESSMONITOR *const pm_;
  const ProgressCallback cb_;
  KernelWork w_;
  ThreadTally<FrameStats> tally_;
  PutOffBoard board_;
  OmpShared sh_;
  OmpCoreContext base_;
  PassParams pp_;
  int nodeBegin_ = 0, scanEnd_ = 0;
  bool anyTerm_ = false;
  int flagged_ = 0;
  std::atomic<int> stopCode_{0};
  double secondsPerPosition_ = -1.0;  // measured by the head of the main path
  FixedTransform fixedTransform_;
  VariableTransform drawnTransform_{nullptr};  // each thread draws over its own source
  NoTerms noTerms_;
  InformedIndex informed_;  // the informed nodes by blocks, searched while they are few
};

}  // namespace

int runOmpKernel(const KernelArgs &a, const LevelSettings &ls, bool variableTransform, const WalkProgress &progress,
                 const OmpRun &run) {
  OmpKernel kernel(a, ls, variableTransform, progress, run);
  return kernel.run();
}

}  // namespace zarn::detail::sim
