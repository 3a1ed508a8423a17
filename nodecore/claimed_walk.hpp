// The walks of the threads of a node-parallel region, for every kernel that claims path
// entries (the OpenMP frame of one grid and the all-levels walk of a pyramid): the claimed
// walk of a main path, where each thread takes the positions no thread holds, the redo of a
// post-processing path, where the threads share the entries flagged when the path began, and
// the statistics of the threads, whose error sums are added after the region in path order.
#ifndef ZARN_NODECORE_CLAIMED_WALK_HPP
#define ZARN_NODECORE_CLAIMED_WALK_HPP

#include <omp.h>
#include <stdint.h>

#include <atomic>

#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "nodecore/core_views.hpp"
#include "nodecore/node_policies.hpp"
#include "nodecore/omp_node_policies.hpp"
#include "nodecore/sim_report.hpp"

namespace zarn::detail::sim {

// Adds the statistics `from` of one thread to `into`, but for the error sums: those are added
// in path order after the region (a sum in another order could differ in its last bits).
void mergePassStats(PassStats &into, const PassStats &from, int nti);

// Records code as the stop code of a parallel region; a later one is dropped.
void setStop(std::atomic<int> &word, int code);

// Thread 0 of a parallel region at q percent of the walk: when the percentage grew, sets it in
// pm and calls cb under the lock the warnings take, a non-zero value of cb recorded in stop.
void progressInRegion(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int q, std::atomic<int> &stop);

// A path entry of a claimed walk: the claims and the view of its grid, the entry (indexed like
// the statuses, or a node on a vector path) and its part of the event (its level; 0 for one
// grid).
struct WalkEntry {
  const GridClaims *claims = nullptr;
  const SimGridView *grid = nullptr;
  int entry = 0;
  int part = 0;
};

// The outcome of one node of a walk: the node core's code and the node simulated, or, for a
// node put off instead of waiting, the claim word of the earlier neighbour it would have
// waited for (nothing of the node written).
struct WalkNode {
  int code = 0;
  const Node *node = nullptr;
  const int *heldBy = nullptr;
};

// With a report, the training image (-1 for none) and the error of the node simulated at each
// position of a threaded walk.
struct PositionRecord {
  WorkArray<int> ti;
  WorkArray<real> error;
  bool on = false;  // a report is written

  // Allocates the record of n positions: 0 or an allocation code.
  int alloc(int64_t n) {
    int err;
    if ((err = ti.allocCount(n)) != 0 || (err = error.allocCount(n)) != 0) return err;
    return 0;
  }
  void record(int i, const Node &nd) {
    if (!on) return;
    ti[i] = nd.t;
    error[i] = nd.error;
  }
};

// The statistics of the threads of a region over the parts of the event: each thread counts in
// its own, the frame merges them after the region. Access gives access.threadStats(t, p) (thread
// t, part p), access.stats(p) and access.ti(p) (those of part p); nparts parts.
template <class Access>
struct ThreadTally {
  Access access;
  PositionRecord &rec;
  int nparts;
  int nti;

  // Restarts the statistics of threads [0, team) and clears positions [first, end).
  void restart(int team, int first, int end) {
    if (!rec.on) return;
    for (int t = 0; t < team; t++)
      for (int p = 0; p < nparts; p++) resetPassStats(access.threadStats(t, p), access.ti(p), nti);
    for (int i = first; i < end; i++) rec.ti[i] = -1;
  }
  // Merges the statistics of threads [0, team) into those of the parts, then adds the error of
  // each position of [first, end) to the part partAt(i), in path order as the serial walk does
  // (a sum in another order could differ in its last bits).
  template <class PartAt>
  void merge(int team, int first, int end, PartAt partAt) {
    if (!rec.on) return;
    for (int p = 0; p < nparts; p++)
      for (int t = 0; t < team; t++) mergePassStats(access.stats(p), access.threadStats(t, p), nti);
    for (int i = first; i < end; i++)
      if (rec.ti[i] >= 0 && rec.error[i] > 0.0) access.stats(partAt(i)).errSum[rec.ti[i]] += rec.error[i];
  }
};

template <class Access>
ThreadTally<Access> threadTally(Access access, PositionRecord &rec, int nparts, int nti) {
  return ThreadTally<Access>{access, rec, nparts, nti};
}

// What the threads of one walk share: the stop code of the call (a later code is dropped),
// the count of flags raised in the region and the record of the positions.
struct WalkShared {
  std::atomic<int> &stop;
  std::atomic<int> &flagged;
  PositionRecord &rec;
};

// Most nodes a thread of a claimed walk holds put off at a time.
inline constexpr int kMostPutOff = 64;

// Called, when set, by a thread of a claimed walk with each position it has just claimed,
// before the node is simulated: a test holds a thread there as a crowded machine would.
extern void (*claimedPositionHook)(int t, int pos);

// Thread t's claimed walk of the main path positions [from, end), vector: the path holds
// nodes. At position i, pass(i) comes first (progress and stop test; false leaves the walk);
// then the entry at(i) is claimed unless another thread holds it or it is done, rc is reseeded
// with seed + i, simulate(i, entry, &flags, mayPutOff) simulates it (a WalkNode) and the entry
// is released once pasted.
// With ahead above 0, a node whose earlier neighbour another thread still holds may be put
// off (mayPutOff) rather than waited for: the thread keeps its claim and goes on with later
// positions, and takes the node up again from its seed once that neighbour is done, so a
// thread the machine deschedules no longer stalls the others. Whatever the order, a node sees
// exactly the neighbours of the serial path, and its draws depend on its seed alone. The
// nodes put off are taken up in path order; with ahead of them, or a node that does not
// reseed (its draws continue the thread's stream), the first of them waits instead, and so
// do all of them before the walk ends. The earliest node in progress never waits, so every
// wait ends.
template <class Pass, class At, class Simulate>
void walkAheadPath(int t, int from, int end, int seed, bool vector, ZARN_RANDCONTEXT *rc, const WalkShared &sh,
                   int ahead, Pass pass, At at, Simulate simulate) {
  struct PutOff {
    int pos;
    WalkEntry e;
    const int *heldBy;
  };
  PutOff put[kMostPutOff];  // in path order
  int nput = 0;
  if (ahead > kMostPutOff) ahead = kMostPutOff;
  // the claimed node at position i simulated and released; its neighbour's word when put off
  auto run = [&](int i, const WalkEntry &e, bool mayPutOff) -> const int * {
    ZARNDoubleRand(seedSum(seed, i), rc);
    int fl = 0;
    const WalkNode r = simulate(i, e, &fl, mayPutOff);
    if (r.heldBy != nullptr) return r.heldBy;
    if (r.code != 0) setStop(sh.stop, r.code);
    sh.rec.record(i, *r.node);
    sh.flagged.fetch_add(fl, std::memory_order_relaxed);
    releaseEntry(*e.claims, *e.grid, vector, e.entry, t);
    return nullptr;
  };
  // takes up, in path order, the nodes put off whose neighbour is done; waitFirst: the first
  // waits for its neighbours
  auto takeUp = [&](bool waitFirst) {
    int k = 0;
    for (int j = 0; j < nput; j++) {
      PutOff p = put[j];
      const bool wait = waitFirst && j == 0;
      if (wait || __atomic_load_n(p.heldBy, __ATOMIC_ACQUIRE) == kDone) {
        p.heldBy = run(p.pos, p.e, !wait);
        if (p.heldBy == nullptr) continue;
      }
      put[k++] = p;
    }
    nput = k;
  };
  auto takeUpAll = [&]() {
    while (nput > 0) {
      const int before = nput;
      takeUp(false);
      if (nput == before) takeUp(true);
    }
  };
  void (*const hook)(int, int) = claimedPositionHook;
  for (int i = from; i < end; i++) {
    if (!pass(i)) break;
    if (nput > 0) {
      takeUp(false);
      if (nput == ahead) takeUp(true);
    }
    const WalkEntry e = at(i);
    if (!claimEntry(*e.claims, *e.grid, vector, e.entry, t)) continue;
    if (hook != nullptr) hook(t, i);
    bool mayPutOff = ahead > 0;
    if (seedSum(seed, i) == 0) {
      takeUpAll();
      mayPutOff = false;
    }
    if (const int *w = run(i, e, mayPutOff)) put[nput++] = PutOff{i, e, w};
  }
  // no claim is left behind, even after a stop code: another thread may wait for it
  takeUpAll();
}

// Thread t's claimed walk of the main path that waits for every held neighbour:
// simulate(i, entry, &flags) simulates the node at position i (walkAheadPath without ahead).
template <class Pass, class At, class Simulate>
void walkClaimedPath(int t, int from, int end, int seed, bool vector, ZARN_RANDCONTEXT *rc, const WalkShared &sh,
                     Pass pass, At at, Simulate simulate) {
  walkAheadPath(t, from, end, seed, vector, rc, sh, 0, pass, at,
                [&](int i, const WalkEntry &e, int *fl, bool) { return simulate(i, e, fl); });
}

// Thread t's redo of the post-processing path positions [first, end) seeded with P0: the
// entry at(k) at each position is redone when redone(entry) says it was flagged as the path
// began and no thread holds it or has redone it; rc is reseeded with P0 + k, its value made
// missing while its own data event is built, simulate(k, entry, &flags) re-simulates it (a
// WalkNode) and the entry is marked redone once pasted. A stop code ends the walk at the next
// entry to redo.
template <class At, class Redone, class Simulate>
void walkRedoPath(int t, int first, int end, int P0, ZARN_RANDCONTEXT *rc, const WalkShared &sh, At at, Redone redone,
                  Simulate simulate) {
  for (int k = first; k < end; k++) {
    const WalkEntry e = at(k);
    if (!redone(e)) continue;
    if (sh.stop.load(std::memory_order_relaxed) != 0) break;
    int *word = e.claims->claim + e.entry;
    if (!claimRedo(word, t)) continue;
    ZARNDoubleRand(seedSum(P0, k), rc);
    const SimGridView &g = *e.grid;
    storeValue(g.val + (size_t)g.nskipPath * g.nxyz + e.entry, ZARN_MISSING_VALUE);
    int fl = 0;
    const WalkNode r = simulate(k, e, &fl);
    if (r.code != 0) setStop(sh.stop, r.code);
    sh.rec.record(k, *r.node);
    releaseRedo(word);
    sh.flagged.fetch_add(fl, std::memory_order_relaxed);
  }
}

// One region of `team` threads over positions [first, end) of a walk: the statistics of the
// threads restarted before it and merged after it (partAt(i): the part of position i),
// walk(t, shared) run by each thread, the flags it raises added to *flagged.
template <class Tally, class PartAt, class Walk>
void runWalkRegion(int team, int first, int end, Tally &tally, PartAt partAt, std::atomic<int> &stop, int *flagged,
                   Walk walk) {
  std::atomic<int> flaggedShared{*flagged};
  const WalkShared sh{stop, flaggedShared, tally.rec};
  tally.restart(team, first, end);
  // a region also for one thread: the barriers of a walk bind to it, never to a region the
  // call may run in
#pragma omp parallel num_threads(team)
  walk(omp_get_thread_num(), sh);
  *flagged = flaggedShared.load();
  tally.merge(team, first, end, partAt);
}

}  // namespace zarn::detail::sim

#endif
