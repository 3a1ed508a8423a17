// The frame of the grid kernels, serial or threaded: per-thread work space, the scan-parallel
// phase (one node at a time, the threads sharing its training-image scan), the node phase
// (threads claim path positions and wait for earlier neighbours, or put a node off and work
// ahead; one thread walks alone), post-processing and the statistics report, around the node
// core. A kernel that draws homothety and rotation per candidate runs the same body with the
// node phase only.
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

// The transform thread tw works with: its copy of a transform that maps the lags once per node
// (or of the window of a shared scan), or a drawn transform over the thread's own source.
template <class Proto>
Proto threadTransform(const Proto &proto, ThreadWork &) {
  return proto;
}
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

// Progress at the start of position `done` of a walk of one thread: calls the callback when
// the overall progress grew; its non-zero result, or an aborted job, ends the run.
int reportProgress(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, const WalkProgress &wp, int done, double step) {
  int r;
  const bool called = progressStep(pm, cb, walkPercent(pm, wp, done, step), &r);
  if (r != 0) return r;
  // a walk that counts its nodes over several calls looks at the job only after a callback
  if (!called && wp.counter != nullptr) return 0;
  return aborted(pm);
}

}  // namespace

void setUpMainPath(const SimGridView &g, bool inequality, int *claim, int *vectorClaim, int *pathPosition,
                   bool vector, const int *path, int length, int start, int nth) {
  int *status = g.status;
  const int64_t nstatus = g.statusCount();
  parallelBlocks(nstatus, teamFor(nstatus, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
    // three plain loops rather than one with two tests per entry: the compiler vectorises them
    for (int64_t k = lo; k < hi; k++) status[k] = g.codec.normalised(status[k], inequality);
    if (claim != nullptr)
      for (int64_t k = lo; k < hi; k++) claim[k] = status[k] != 0 ? kToSimulate : kDone;
    if (pathPosition != nullptr)
      for (int64_t k = lo; k < hi; k++) pathPosition[k] = -1;
  });
  if (pathPosition == nullptr) return;
  if (!vector) {
    // an entry before the first position to simulate is never simulated, whatever its status
    // says: a node that waited for it would wait forever
    parallelBlocks(length, teamFor(length, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) {
        pathPosition[path[i]] = (int)i;
        if (claim != nullptr && i < start) claim[path[i]] = kDone;
      }
    });
    return;
  }
  if (vectorClaim != nullptr)
    parallelBlocks(start, teamFor(start, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) vectorClaim[path[i]] = kDone;
    });
  const int64_t todo = length - start;
  parallelBlocks(todo, teamFor(todo, nth, kItemsPerThread), [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = start + lo; i < start + hi; i++) {
      const int n = path[i];
      if (vectorClaim != nullptr) vectorClaim[n] = kToSimulate;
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

// One call of the frame of a grid, serial or threaded, in the steps it runs: the work space of
// the threads, the claims and the board (threaded), the contexts and terms of the threads, the
// main path (scan-parallel phase, then node phase) and the post-processing paths. A run of one
// thread, serial or threaded, walks on the calling thread with no claims, board or region; what
// the threaded form keeps whatever its thread count (transforms that start every node from the
// identity, constraint counts merged at the synchronisation points, warnings whose result the
// walk ignores) follows the form.
class GridFrame {
 public:
  GridFrame(const KernelArgs &a, const LevelSettings *level, const SimForm &form, const WalkProgress &progress,
            const OmpRun &run)
      : a_(a), level_(level), form_(form), progress_(progress), run_(run), nth_(form.threads()), threaded_(nth_ > 1),
        pm_(a.progressMonitor), cb_(a.progressCallback), tally_(threadTally(FrameStats{&w_}, w_.rec, 1, 0)) {}

  int run() {
    int err;
    if (level_ != nullptr) w_.set.begin(a_, *level_);
    else w_.set.begin(a_);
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
      if (threaded_ && a_.report != nullptr && (err = tw.stats.store.alloc(set.nti, tw.stats.s)) != 0) return err;
      ZARNInitRandContext(&tw.rc);
      tw.source.homothetyUsage = set.ls.homothetyUsage;
      tw.source.rotationUsage = set.ls.rotationUsage;
      // in the threaded form every node starts from the identity: no transform passes from a
      // node to the next, whichever thread takes them
      tw.source.freshPerNode = form_.parallel;
    }
    if (int e = aborted(pm_)) return e;
    if (run_.globalPdfSyncFlag && run_.globalPdfSyncNodePath == nullptr)
      return -kErrVectorSynchronisingGlobalPdfRequired;
    return set.alloc(a_);
  }

  // Allocates the status snapshot of the post-processing paths; when threaded, the path
  // positions, the claims, the board of the nodes put off and the record of the positions.
  int allocClaims() {
    const KernelSetup &set = w_.set;
    const int64_t nstatus = set.nstatus;
    int err;
    if (set.post && ((err = w_.postStatus.allocCount(nstatus)) != 0 ||
                     (threaded_ && (err = w_.postValue.allocCount(nstatus)) != 0)))
      return err;
    if (threaded_) {
      if ((err = w_.pathPosition.allocCount(nstatus)) != 0 || (err = w_.claim.allocCount(nstatus)) != 0 ||
          (set.vectorMain && (err = w_.vectorClaim.allocCount(set.nxyz)) != 0))
        return err;
      // the nodes put off on the main path; where every thread passes the synchronisation
      // points together, a node waits for its neighbours instead
      if (!run_.globalPdfSyncFlag) {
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
    }
    if (int e = aborted(pm_)) return e;
    sh_.nth = nth_;
    sh_.claims.claim = w_.claim.get();
    sh_.claims.vectorClaim = w_.vectorClaim.get();
    sh_.claims.postValue = w_.postValue.get();
    return 0;
  }

  // Fills the shared context, lays the informed index out, gives every thread its copy and its
  // parts, and sets up the constraint terms of the threads and of the shares of a scan.
  int wireThreads() {
    KernelSetup &set = w_.set;
    int err;
    base_.sh = &sh_;
    if ((err = set.fill(a_, form_.transforms, base_)) != 0) return err;
    // the path positions serve the claims and the informed index
    indexed_ = run_.threadParts == nullptr && informed_.plan(base_, run_.seams.informedEverywhere);
    if (!threaded_ && indexed_ && (err = w_.pathPosition.allocCount(set.nstatus)) != 0) return err;
    sh_.claims.pathPosition = w_.pathPosition.get();
    // the threads claim the entries of the frame's grid; the grids of other parts are only read
    if (threaded_) base_.claims = &sh_.claims;
    for (int t = 0; t < nth_; t++) {
      ThreadWork &tw = w_.thread[t];
      tw.cx = base_;
      tw.cx.rc = &tw.rc;
      tw.cx.heldBy = &tw.heldBy;
      if (run_.threadParts != nullptr) {
        // the other parts draw from the node's stream
        tw.parts = &run_.threadParts[t];
        for (int j = 0; j < tw.parts->n; j++)
          if (j != tw.parts->simulated) tw.parts->cx[j].rc = &tw.rc;
      }
    }
    const int mainStart = set.mainStart, mainLength = set.mainLength;
    nodeBegin_ = !form_.transforms && run_.scanParallelCount > mainStart ? run_.scanParallelCount : mainStart;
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

  // The terms of thread t: its constraint terms, or none.
  auto termsOf() {
    return [this](int t) -> ConstraintTerms & { return w_.terms[t]; };
  }
  auto noTermsOf() {
    return [this](int) -> NoTerms & { return noTerms_; };
  }

  // The main path: statuses and positions (claims, threaded) set up, the informed index built
  // from the positions, the scan-parallel phase, the node phase with the run's terms and
  // transform, and the report of the pass.
  int mainPath() {
    KernelSetup &set = w_.set;
    int err;
    const clock_t mainClock = clock();
    set.mainPass(a_);
    setUpMainPath(base_.grid, base_.inequality, w_.claim.get(), w_.vectorClaim.get(), w_.pathPosition.get(),
                  set.vectorMain, set.mainPath, set.mainLength, set.mainStart, nth_);
    if (indexed_ && informed_.build(base_, set.mainPath, set.mainLength, set.vectorMain, w_.pathPosition.get()))
      for (int t = 0; t < nth_; t++) w_.thread[t].cx.informed = &informed_;
    if (set.mainStart < scanEnd_) {
      // the calling thread walks the positions, a team kept for the whole phase shares each scan
      SharedScanTransform shared;
      auto scanWalk = [&](auto termsOf) {
        return runScanTeam(sh_, set.nvar, [&]() -> int {
          walkMain(termsOf, shared, set.mainStart, scanEnd_, 1, threaded_, nullptr, 0.0);
          return stopCode_.load();
        });
      };
      if ((err = anyTerm_ ? scanWalk(termsOf()) : scanWalk(noTermsOf())) != 0) return err;
    }
    if (nodeBegin_ < set.mainLength) {
      if (run_.threadParts != nullptr) {
        // each thread gathers and scores the other parts in its own slots
        if (form_.transforms) nodePhase(noTermsOf(), PartDrawnProto{});
        else nodePhase(noTermsOf(), PartFixedProto{});
      } else if (form_.transforms) {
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

  // The node phase with the run's constraint terms, or none.
  template <class Proto>
  void nodePhaseWith(const Proto &proto) {
    if (!anyTerm_) {
      nodePhase(noTermsOf(), proto);
      return;
    }
    nodePhase(termsOf(), proto);
    // the counts pasted after the last synchronisation point
    for (int t = 0; t < nth_; t++) {
      w_.terms[t].mergePending();
      w_.terms[t].setThreaded(false);
    }
  }

  // The node phase with the terms termsOf(t) of thread t and the transform proto: one thread
  // walks alone; the synchronisation points need every thread from the start; otherwise a head
  // on one thread measures what the rest is worth.
  template <class TermsOf, class Proto>
  void nodePhase(TermsOf termsOf, const Proto &proto) {
    const int mainLength = w_.set.mainLength;
    if (!threaded_ || run_.globalPdfSyncFlag) {
      walkMain(termsOf, proto, nodeBegin_, mainLength, nth_, threaded_, nullptr, 0.0);
      return;
    }
    const double start = omp_get_wtime();
    const int at = walkMain(termsOf, proto, nodeBegin_, mainLength, 1, true, &board_, kHeadSeconds);
    if (at >= mainLength || stopCode_.load() != 0) return;
    secondsPerPosition_ = (omp_get_wtime() - start) / (at - nodeBegin_);
    walkMain(termsOf, proto, at, mainLength, teamForSeconds(secondsPerPosition_ * (mainLength - at), nth_), true,
             &board_, 0.0);
  }

  // One walk of positions [from, to) of the main path by a team of `team` (claimed: threaded,
  // claiming what no thread holds and putting off on the board a node that would wait), each
  // thread with its own copy of the transform proto. A head (headSeconds above 0) leaves at the
  // first position it reaches after that time and returns it; else returns `to`.
  template <class TermsOf, class Proto>
  int walkMain(TermsOf termsOf, const Proto &proto, int from, int to, int team, bool claimed, const PutOffBoard *board,
               double headSeconds) {
    const KernelSetup &set = w_.set;
    int end = to;
    GridWalk<TermsOf, Proto> walk{*this, termsOf, proto, set.pass, set.maps, set.mainPath, set.vectorMain,
                                  nullptr, from, headSeconds, omp_get_wtime(), &end};
    const FrameWalk fw{from, to, a_.seedReal, team, claimed, set.vectorMain, board, run_.seams.claimedHook};
    runFrameWalk<false>(fw, walk, stopCode_, &flagged_);
    return end;
  }

  // The post-processing paths: one-by-one, informed neighbours only, distance terms only; a
  // training image that is the simulation grid is scanned by one thread, which alone writes it.
  int postPaths() {
    KernelSetup &set = w_.set;
    const int postThreads = a_.simGridAsTiAnyFlag ? 1 : nth_;
    set.postPass();
    // a path entry indexes the statuses; its value sits past the skipped variables
    const size_t valueShift = (size_t)set.ls.nskipPath * set.nxyz;
    sh_.claims.post = true;
    // the claims of the entries a path re-simulates; the others are done
    int redoCount = 0;
    auto onEntry = [&](int k, int e, bool redo) {
      if (!threaded_) return;
      w_.pathPosition[e] = k;
      w_.claim[e] = redo ? kToRedo : kDone;
      redoCount += redo;
    };
    auto runPath = [&](int P0, const int *saved, int *pathFlagged) {
      int T = 1;
      if (threaded_) {
        memcpy(w_.postValue.get(), a_.simImage->var + valueShift, sizeof(real) * (size_t)set.nstatus);
        T = secondsPerPosition_ >= 0.0 ? teamForSeconds(secondsPerPosition_ * redoCount, postThreads)
                                       : teamFor(redoCount, postThreads, kPositionsPerThread);
        redoCount = 0;
      }
      int flaggedCount = 0;
      if (form_.transforms) walkPost(T, P0, saved, &flaggedCount, drawnTransform_);
      else walkPost(T, P0, saved, &flaggedCount, fixedTransform_);
      if (int e = stopCode_.load()) return e;
      if (int e = aborted(pm_)) return e;
      *pathFlagged = flaggedCount;
      return 0;
    };
    return runPostPaths(a_, set, base_, &w_.thread[0].rc, w_.postStatus.get(), flagged_, onEntry, runPath);
  }

  // One post-processing path: the flagged entries redone by T threads (claimed when several).
  template <class Proto>
  void walkPost(int T, int P0, const int *saved, int *pathFlagged, const Proto &proto) {
    GridWalk<decltype(noTermsOf()), Proto> walk{*this, noTermsOf(), proto, w_.set.pass, noMaps_, a_.path, false, saved};
    const FrameWalk fw{a_.pathStart, a_.pathLength, P0, T, T > 1, false, nullptr, nullptr};
    runFrameWalk<true>(fw, walk, stopCode_, pathFlagged);
  }

  // One walk of the grid as the one walk set-up takes it: the terms termsOf(t) of thread t, the
  // transform proto each thread copies, the pass parameters and maps, and the path walked (a
  // post-processing path with the statuses `saved` as it began; else the main path, with
  // the head's time and the position it left at).
  template <class TermsOf, class Proto>
  struct GridWalk {
    // the walk of a shared scan is the calling thread's, the team busy with its scans
    static constexpr bool kTeam = !std::is_same_v<Proto, SharedScanTransform>;
    GridFrame &f;
    TermsOf termsOf;
    const Proto &proto;
    const PassParams &pp;
    const OutputMaps &maps;
    const int *path;
    bool vector;
    const int *saved;  // post-processing path: the statuses as it began; NULL on the main path
    int from = 0;
    double headSeconds = 0.0, start = 0.0;
    int *end = nullptr;
    ThreadTally<FrameStats> &tally = f.tally_;

    static int partOf(int) { return 0; }
    bool redone(const WalkEntry &e) const {
      return f.base_.grid.codec.resimulated(saved[e.entry], f.base_.inequality);
    }
    template <bool kTeamed>
    auto thread(int t) {
      ThreadWork &tw = f.w_.thread[t];
      auto &terms = termsOf(t);
      if (f.form_.parallel && kTeam) {
        tw.cx.warnInRegion = true;
        if (saved == nullptr) terms.setThreaded(true);
      }
      return GridThread<GridWalk, std::decay_t<decltype(terms)>, decltype(threadTransform(proto, tw)), kTeamed>{
          *this, tw, terms, threadTransform(proto, tw), kTeamed ? tw.stats.s : f.w_.set.stats, t, 0, Node()};
    }
  };

  // Thread t's state for a walk of the grid (in a team: kTeamed): its work, terms, transform and
  // statistics, the synchronisation point it is at, and its node.
  template <class Walk, class Terms, class Tr, bool kInTeam>
  struct GridThread {
    static constexpr bool kTeamed = kInTeam;
    Walk &w;
    ThreadWork &tw;
    Terms &terms;
    Tr tr;
    PassStats &stats;
    const int t;
    int sync = 0;
    Node nd;

    ZARN_RANDCONTEXT *rc() { return &tw.rc; }
    const int *&heldBy() { return tw.heldBy; }
    WalkEntry at(int i) const { return WalkEntry{&w.f.sh_.claims, &tw.cx.grid, w.path[i], 0}; }
    bool pass(int i, const WalkShared &ws) { return w.f.passAt(*this, i, ws); }
    template <class Read>
    WalkNode node(int i, const WalkEntry &e, int *fl) {
      nd = Node();
      decodeNode(tw.cx.grid, w.vector, i, e.entry, nd);
      const int r = simulateNode<Tr, Read, DirectStats>(tw.cx, w.pp, nd, tw.ev, tw.bounds, terms, stats, w.maps, fl,
                                                        tr, threadParts(tr, tw));
      return WalkNode{r, &nd};
    }
  };

  // Thread th at position i of a walk: on a post-processing path the stop test; on the main
  // path progress, the stop test and the synchronisation points (every thread of a team passes
  // them together), and a head's time. False leaves the walk.
  template <class Th>
  bool passAt(Th &th, int i, const WalkShared &ws) {
    auto &w = th.w;
    if (w.saved != nullptr) return ws.stop.load(std::memory_order_relaxed) == 0;
    if constexpr (Th::kTeamed) {
      if (w.headSeconds > 0.0 && (i - w.from) % 8 == 7 && omp_get_wtime() - w.start > w.headSeconds) {
        *w.end = i;
        return false;
      }
      return passNode(th.t, i, th.terms, &th.sync);
    } else {
      if (ws.stop.load(std::memory_order_relaxed) != 0) return false;
      if (int e = reportProgress(pm_, cb_, progress_, i - w_.set.mainStart, w_.set.step)) {
        setStop(ws.stop, e);
        return false;
      }
      if constexpr (std::decay_t<decltype(w)>::kTeam) {
        // alone, the counts pasted since the last point join the shared ones there
        if (run_.globalPdfSyncFlag && i >= run_.globalPdfSyncNodePath[th.sync]) {
          th.terms.mergePending();
          ++th.sync;
        }
      }
      if (progress_.counter != nullptr) ++*progress_.counter;
      return true;
    }
  }

  // Thread t of a team at position i of the node phase: progress (thread 0), the stop test,
  // and the synchronisation points every thread passes; false leaves the walk.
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

  const KernelArgs &a_;
  const LevelSettings *const level_;  // NULL: the settings of the simulation input
  const SimForm form_;
  const WalkProgress &progress_;
  const OmpRun &run_;
  const int nth_;
  const bool threaded_;  // more than one thread: claims, a board and regions
  ZARN_PROGRESSMONITOR *const pm_;
  const ProgressCallback cb_;
  KernelWork w_;
  ThreadTally<FrameStats> tally_;
  PutOffBoard board_;
  OmpShared sh_;
  OmpCoreContext base_;
  int nodeBegin_ = 0, scanEnd_ = 0;
  bool anyTerm_ = false;
  int flagged_ = 0;
  std::atomic<int> stopCode_{0};
  double secondsPerPosition_ = -1.0;  // measured by the head of the main path
  FixedTransform fixedTransform_;
  VariableTransform drawnTransform_{nullptr};  // each thread draws over its own source
  NoTerms noTerms_;
  const OutputMaps noMaps_;
  InformedIndex informed_;  // the informed nodes by blocks, searched while they are few
  bool indexed_ = false;    // the index laid out
};

}  // namespace

int runGridFrame(const SimForm &form, const KernelArgs &a, const LevelSettings *level, const WalkProgress &progress,
                 const OmpRun &run) {
  GridFrame frame(a, level, form, progress, run);
  return frame.run();
}

}  // namespace zarn::detail::sim
