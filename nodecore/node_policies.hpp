// The policies of the node core and their defaults: the scan hooks of a transform, plain and
// atomic reads of neighbours and statuses, statistics added at once, constraint terms that
// compile away and the data event of a single grid.
#ifndef ZARN_NODECORE_NODE_POLICIES_HPP
#define ZARN_NODECORE_NODE_POLICIES_HPP

#include "core/warn.hpp"
#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// Policies.

// Defaults of the scan hooks: the node core scans, never stops a scan early.
struct TransformHooks {
  static constexpr bool kSharedScan = false;
  static constexpr bool halt(int) { return false; }
  static void onBest(int) {}
};

// Reads neighbours and statuses as plain memory.
struct PlainRead {
  // value of variable v at node k, as node nd sees it
  static real value(const CoreContext &cx, const Node &, int v, int k) {
    return cx.grid.val[(size_t)v * cx.grid.nxyz + k];
  }
  // status of variable v (a path variable) at node k
  static int status(const EventPart &p, int v, int k) { return p.grid.status[p.grid.statusIndex(v, k)]; }
  // flags variable v at node k by the part's rule (self: the node itself on the main
  // one-by-one path); 1 when its status changed
  static int flag(const EventPart &p, int v, int k, bool self) {
    int *st = p.grid.status + p.grid.statusIndex(v, k);
    const int to = p.grid.codec.flagged(*st, p.inequality, self);
    if (to == *st) return 0;
    *st = to;
    return 1;
  }
  // whether the node's gathering met a neighbour it must not wait for (never here)
  static constexpr bool putOff(const CoreContext &) { return false; }
};

// Reads statuses another thread may flag at the same time; a flag is a tested change made
// once, so an entry flagged by two threads counts once.
struct AtomicRead {
  static real value(const CoreContext &cx, const Node &, int v, int k) {
    return cx.grid.val[(size_t)v * cx.grid.nxyz + k];
  }
  static int status(const EventPart &p, int v, int k) {
    return __atomic_load_n(p.grid.status + p.grid.statusIndex(v, k), __ATOMIC_RELAXED);
  }
  static int flag(const EventPart &p, int v, int k, bool self) {
    int *st = p.grid.status + p.grid.statusIndex(v, k);
    int s = __atomic_load_n(st, __ATOMIC_RELAXED);
    for (;;) {
      const int to = p.grid.codec.flagged(s, p.inequality, self);
      if (to == s) return 0;
      if (__atomic_compare_exchange_n(st, &s, to, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) return 1;
    }
  }
  static constexpr bool putOff(const CoreContext &) { return false; }
};

// Issues warning `code` of a node: its stop code, or 0 inside a parallel region, where the
// callback's result is ignored.
inline int nodeWarning(const CoreContext &cx, int code) {
  if (!cx.warnInRegion) return issueWarning(cx.pm, cx.cb, code);
  issueWarningInParallel(cx.pm, cx.cb, code);
  return 0;
}

// Per-training-image statistics of one pass.
struct PassStats {
  int *nsim = nullptr, *nmarg = nullptr, *nabove = nullptr, *scanMin = nullptr, *scanMax = nullptr;
  real *errMin = nullptr, *errMax = nullptr, *errSum = nullptr, *scanSum = nullptr;
  bool enabled = false;
};

// Adds a node's statistics at once.
struct DirectStats {
  static void record(PassStats &s, const Node &nd, bool countMarginal) {
    if (!s.enabled) return;
    const int t = nd.t;
    s.nsim[t]++;
    if (countMarginal && nd.fallback) s.nmarg[t]++;
    int n = nd.scanCount;
    if (nd.error > 0.0) {
      s.nabove[t]++;
      if (nd.error < s.errMin[t]) s.errMin[t] = nd.error;
      if (nd.error > s.errMax[t]) s.errMax[t] = nd.error;
      s.errSum[t] += nd.error;
    } else {
      n++;
    }
    if (n < s.scanMin[t]) s.scanMin[t] = n;
    if (n > s.scanMax[t]) s.scanMax[t] = n;
    s.scanSum[t] += n;
  }
};

// Constraint terms that are not used: every hook is a no-op the compiler removes.
struct NoTerms {
  static constexpr bool kActive = false;
  // Gathering of variable v: its start; every informed neighbour met (entry j, value index
  // k) before it is used; every slot filled or overwritten; the completion of the event at
  // entry j (true goes on walking for counting only, each further informed neighbour going
  // to countOnly until it returns false); the end, where a term prepares v for the node.
  void beginGather(const Node &, int) {}
  void onInformed(const Node &, int, int, int) {}
  void onSlot(const Node &, int, int, int, int) {}
  bool onComplete(const Node &, int, int) { return false; }
  bool countOnly(const Node &, int, int, int) { return false; }
  void endGather(const Node &, int) {}
  // after the event and the training-image choice, before the stride
  void prepareNode(const Node &) {}
  // random test before the pattern of a candidate; true rejects it
  bool rejectFirst(const Node &, int) { return false; }
  // Terms of variable v for candidate m, in the order the error adds them: one before the
  // pattern mean (probability), one after it (block data, which reads the candidate mean
  // muC), then the distance, then one after the distance (connectivity). The first two
  // return false to drop the candidate against best.
  bool beforeMean(const Node &, int, int, real &, real) { return true; }
  bool beforeDistance(const Node &, int, int, real, real &, real) { return true; }
  void afterDistance(const Node &, int, int, real &) {}
  // random test of a candidate about to become the best; true rejects it
  bool rejectLast(const Node &, int) { return false; }
  // the candidate became the best, or the node took a random training-image node
  void onRetained(const Node &, int) {}
  // bookkeeping after the value of variable v was pasted
  void onPaste(const Node &, int, real) {}
  // Threaded kernels: other threads paste at the same time (shared updates under locks,
  // global counts kept pending until merged); the state the scan of a node reads, taken
  // from the terms object that prepared the node.
  void setThreaded(bool) {}
  void mergePending() {}
  void copyNodeState(const NoTerms &) {}
};

// The data event of a single grid: one part, the node's own. Every hook compiles away, and the
// scan keeps its tabulated single-variable path. EventParts (nodecore/event_parts.hpp) is the
// form with several parts.
struct OnePart {
  static constexpr bool kSingle = true;
  // after the training-image choice: the node's counterparts in the other parts
  static void beginNode(const Node &) {}
  // the event of every part, in the gathering order
  template <class Read, class Terms>
  static void gather(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms);
  // the events of the other parts centred and weighted
  static void normalise() {}
  // the counterparts of candidate m of training image t in every other part
  static void locate(int, int) {}
  // error of candidate m over every part, in the error order; false when dropped
  template <class P, class Terms>
  static bool candidateError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms,
                             int m, real best, real &e, P val);
  // the mismatch limits of the other parts for a new best
  static void updateLimits(real) {}
  // f(context, pass parameters, event, counterpart map) for every part in the error order, the
  // map NULL for the node's own part; false as soon as f returns false
  template <class F>
  static bool eachScoredPart(const CoreContext &cx, const PassParams &pp, const Event &ev, int, F f) {
    return f(cx, pp, ev, (const int *)nullptr);
  }
};

}  // namespace zarn::detail::sim

#endif
