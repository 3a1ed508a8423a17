// Policies of the node core for the OpenMP kernels: the state the threads of one kernel call
// share, the neighbour reads of a node-parallel region (earlier path positions only, waiting
// for those still being simulated), statistics under a lock, and the scan of one node shared
// by the threads.
#ifndef ZARN_SIM_OMP_NODE_POLICIES_HPP
#define ZARN_SIM_OMP_NODE_POLICIES_HPP

#include <omp.h>

#include <atomic>
#include <thread>

#include "sim/node_core.hpp"

namespace zarn::detail::sim {

// Claim codes of a path entry.
inline constexpr int kToSimulate = -2;  // initial path: not claimed yet; post-processing: redone
inline constexpr int kDone = -1;        // simulated (or hard data); post-processing: not to redo
inline constexpr int kToRedo = -3;      // post-processing: flagged when the path began

// State the threads of one kernel call share.
struct OmpShared {
  int nth = 1;
  int *claim = nullptr;         // per entry: a code above, or the number of the thread on it
  int *vectorClaim = nullptr;   // per node, vector path
  int *pathPosition = nullptr;  // per entry: its path position, -1 off the path
  const real *postValue = nullptr;  // values when the post-processing path began
  bool post = false;
  // scan sharing: per thread its best node, error, candidate index and exact-match flag
  int *bestNode = nullptr;
  real *bestError = nullptr;
  std::atomic<int> *bestIndex = nullptr;
  std::atomic<bool> *found = nullptr;
  std::atomic<bool> stop{false};
  real *bestMean = nullptr;  // nth x nvar pattern means of the thread's best
  real *candMean = nullptr;  // nth x nvar
  int *mismatchLimit = nullptr;  // nth x nvar
  // per thread, the constraint terms its share of a scan works with (an array of the Terms
  // type of the scan, allocated at set-up; entry 0 unused); NULL without terms
  void *scanTerms = nullptr;
};

// The context of one thread: the node core's plus the shared state of the call.
struct OmpCoreContext : CoreContext {
  OmpShared *sh = nullptr;
};

inline OmpShared &sharedOf(const CoreContext &cx) { return *static_cast<const OmpCoreContext &>(cx).sh; }

// Spins until the claim word satisfies done; a pause per turn, a yield now and then so that
// the thread it waits for gets the core on a crowded machine.
template <class Done>
void waitFor(const int *word, Done done) {
  for (unsigned turn = 1;; turn++) {
    if (done(__atomic_load_n(word, __ATOMIC_ACQUIRE))) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (turn % 64 == 0) std::this_thread::yield();
  }
}

// The neighbours a node of a node-parallel region sees: those the serial kernel sees at the
// node's position. Initial path: hard data and earlier positions, waiting for an earlier one
// still being simulated; later positions never count, even when already pasted.
// Post-processing: earlier entries after their re-simulation (waiting for them), later ones
// as they were when the path began.
struct ClaimRead : AtomicRead {
  static real value(const CoreContext &cx, const Node &nd, int v, int k) {
    const OmpShared &s = sharedOf(cx);
    const size_t f = (size_t)v * cx.grid.nxyz + k;
    const int at = s.pathPosition[f];
    if (!s.post) {
      if (at >= nd.pos) return ZARN_MISSING_VALUE;
      if (at >= 0) waitFor(s.claim + f, [](int c) { return c == kDone; });
    } else {
      if (at > nd.pos) return s.postValue[f];
      if (at >= 0 && at < nd.pos) waitFor(s.claim + f, [](int c) { return c == kDone || c == kToSimulate; });
    }
    return cx.grid.val[f];
  }
};

// Statistics of nodes that finish on several threads: one shared set under its lock.
struct LockedStats {
  static void record(PassStats &s, const Node &nd, bool countMarginal) {
    if (!s.enabled) return;
#pragma omp critical(UpdateReport)
    DirectStats::record(s, nd, countMarginal);
  }
};

// Window and cursor of a node whose scan the threads share: thread t takes the serial
// candidates t, t + nth, ... and stops once an exact match lies before all it still holds.
struct SharedScanTransform : FixedTransform {
  static constexpr bool kSharedScan = true;
  int first = 0, stride = 0;  // start position and stride of the serial scan
  // set on the copy each thread scans with
  const OmpShared *sh = nullptr;
  int tid = 0;
  int bestIndex = -1;

  void start(int c, int p) {
    first = c;
    stride = p;
    FixedTransform::start(c, p);
  }
  // Local candidate i can stop the thread when an exact match is known at an earlier serial index.
  bool halt(int i) const {
    if (!sh->stop.load(std::memory_order_acquire)) return false;
    for (int m = 0; m < sh->nth; m++) {
      if (m == tid || !sh->found[m].load(std::memory_order_acquire)) continue;
      const int j = sh->bestIndex[m].load(std::memory_order_relaxed);
      if (m < tid ? j <= i : j < i) return true;
    }
    return false;
  }
  void onBest(int k) { bestIndex = k; }

  // Scans node nd with the threads: per-thread best of its own candidates, then the merge in
  // serial order (the first exact match, else the first of the smallest errors).
  template <class Terms>
  void scan(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, const NodeBounds &bounds, Terms &terms,
            int M, real &best, int &bestNode) {
    OmpShared &s = sharedOf(cx);
    const int nth = s.nth, nvar = cx.grid.nvar;
    s.stop.store(false, std::memory_order_relaxed);
    for (int t = 0; t < nth; t++) {
      s.found[t].store(false, std::memory_order_relaxed);
      for (int v = 0; v < nvar; v++) s.mismatchLimit[(size_t)t * nvar + v] = ev.mismatchLimit[v];
    }
    const int64_t step = ((int64_t)nth * stride) % N;
#pragma omp parallel num_threads(nth)
    {
      const int t = omp_get_thread_num();
      SharedScanTransform mine = *this;
      mine.sh = &s;
      mine.tid = t;
      mine.bestIndex = -1;
      const int count = M / nth + (t < M % nth ? 1 : 0);
      real b = ZARN_INFINITY;
      int bn = 0;
      if (count > 0) {
        mine.FixedTransform::start((int)((first + (int64_t)t * stride) % N), (int)step);
        Event mineEv = ev;
        mineEv.candMean = s.candMean + (size_t)t * nvar;
        mineEv.bestCandMean = s.bestMean + (size_t)t * nvar;
        mineEv.mismatchLimit = s.mismatchLimit + (size_t)t * nvar;
        Node mineNd = nd;
        if constexpr (Terms::kActive) {
          // the calling thread scans with the node's own terms, the others with theirs,
          // given the node's prepared state
          Terms &mineTerms = t == 0 ? terms : static_cast<Terms *>(s.scanTerms)[t];
          if (t != 0) mineTerms.copyNodeState(terms);
          scanNode(cx, pp, mineNd, mineEv, bounds, mine, mineTerms, count, b, bn);
        } else {
          Terms mineTerms = terms;
          scanNode(cx, pp, mineNd, mineEv, bounds, mine, mineTerms, count, b, bn);
        }
      }
      s.bestNode[t] = bn;
      s.bestError[t] = b;
      s.bestIndex[t].store(mine.bestIndex, std::memory_order_relaxed);
      if (b == 0.0) {
        s.found[t].store(true, std::memory_order_release);
        s.stop.store(true, std::memory_order_release);
      }
    }
    int w = 0, lim = M;
    if (s.stop.load(std::memory_order_relaxed)) {
      for (int t = 0; t < nth; t++) {
        const int j = s.bestIndex[t].load(std::memory_order_relaxed);
        if (s.found[t].load(std::memory_order_relaxed) && j < lim) {
          w = t;
          lim = j;
        }
      }
      nd.scanCount = w + nth * lim;
      best = 0.0;
    } else {
      best = ZARN_INFINITY;
      for (int t = 0; t < nth; t++) {
        const int j = s.bestIndex[t].load(std::memory_order_relaxed);
        if (best > s.bestError[t]) {
          w = t;
          lim = j;
          best = s.bestError[t];
        } else if (s.bestError[t] == best && j >= 0 && j < lim) {
          w = t;
          lim = j;
        }
      }
      nd.scanCount = M;
    }
    bestNode = s.bestNode[w];
    for (int v = 0; v < nvar; v++) ev.bestCandMean[v] = s.bestMean[(size_t)w * nvar + v];
    // the terms record the retained candidate as the serial scan leaves them
    if (pp.mainPath && best != ZARN_INFINITY) terms.onRetained(nd, bestNode);
  }
};

}  // namespace zarn::detail::sim

#endif
