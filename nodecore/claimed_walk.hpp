// The walks of the threads of a node-parallel region, for every kernel that claims path
// entries (the OpenMP frame of one grid and the all-levels walk of a pyramid): the claimed
// walk of a main path, where each thread takes the positions no thread holds (and may put off,
// on a board every thread takes them up from, the nodes that would wait), the redo of a
// post-processing path, where the threads share the entries flagged when the path began, and
// the statistics of the threads, whose error sums are added after the region in path order.
#ifndef ZARN_NODECORE_CLAIMED_WALK_HPP
#define ZARN_NODECORE_CLAIMED_WALK_HPP

#include <omp.h>
#include <stdint.h>

#include <atomic>
#include <thread>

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

// Slots of a thread of a claimed walk for the nodes it has put off, and how many of them it
// may fill before it stops claiming new positions (the rest for nodes it takes up from others).
inline constexpr int kMostPutOff = 64;
inline constexpr int kPutOffBeforeClaim = 16;

// The nodes the threads of a claimed walk have put off, open to every thread: per thread
// (rows of kMostPutOff slots, `threads` rows) the position of each node put off, -1 for none,
// and the claim word of the neighbour it waits for. Every slot is -1 between regions.
struct PutOffBoard {
  int *pos = nullptr;
  const int **heldBy = nullptr;
  int threads = 0;
};

// Called, when set, by a thread of a claimed walk with each position it has just claimed,
// before the node is simulated: a test holds a thread there as a crowded machine would.
extern void (*claimedPositionHook)(int t, int pos);

// Thread t's claimed walk of the main path positions [from, end), vector: the path holds
// nodes. At position i, pass(i) comes first (progress and stop test; false leaves the walk);
// then the entry at(i) is claimed unless another thread holds it or it is done, rc is reseeded
// with seed + i, simulate(i, entry, &flags, mayPutOff) simulates it (a WalkNode) and the entry
// is released once pasted.
// With a board, a node whose earlier neighbour is not done yet is put off (mayPutOff) rather
// than waited for: its entry goes back to the put-off state with nothing of it written and
// into a slot of the board, and the thread goes on with later positions. Any thread takes a
// node put off up again, from its seed, once the neighbour it met is done: the owner between
// its positions, the others when their slots are full or their walk is over. So a thread the
// machine deschedules holds one node at most, and its nodes put off go on without it. Whatever
// the order, a node sees exactly the neighbours of the serial path, and its draws depend on
// its seed alone. The earliest node not done waits for nobody, so some thread always takes it
// up; a thread leaves only when no node put off is left on the board.
template <class Pass, class At, class Simulate>
void walkAheadPath(int t, int from, int end, int seed, bool vector, ZARN_RANDCONTEXT *rc, const WalkShared &sh,
                   const PutOffBoard *board, Pass pass, At at, Simulate simulate) {
  struct PutOff {
    int pos;
    WalkEntry e;
    const int *heldBy;
  };
  PutOff put[kMostPutOff];
  int nput = 0;
  for (PutOff &p : put) p.pos = -1;
  int *const rowPos = board != nullptr ? board->pos + (size_t)t * kMostPutOff : nullptr;
  const int **const rowHeld = board != nullptr ? board->heldBy + (size_t)t * kMostPutOff : nullptr;
  auto publish = [&](int j) {
    __atomic_store_n(rowHeld + j, put[j].heldBy, __ATOMIC_RELAXED);
    __atomic_store_n(rowPos + j, put[j].pos, __ATOMIC_RELEASE);
  };
  auto keep = [&](int i, const WalkEntry &e, const int *w) {
    int j = 0;
    while (put[j].pos >= 0) j++;
    put[j] = PutOff{i, e, w};
    publish(j);
    nput++;
  };
  auto drop = [&](int j) {
    put[j].pos = -1;
    put[j].heldBy = nullptr;
    publish(j);
    nput--;
  };
  // the claimed node at position i simulated and released, or put off: the word it met
  auto run = [&](int i, const WalkEntry &e) -> const int * {
    ZARNDoubleRand(seedSum(seed, i), rc);
    int fl = 0;
    const WalkNode r = simulate(i, e, &fl, board != nullptr);
    if (r.heldBy != nullptr) {
      releaseEntry(*e.claims, *e.grid, vector, e.entry, t, kPutOff);
      return r.heldBy;
    }
    if (r.code != 0) setStop(sh.stop, r.code);
    sh.rec.record(i, *r.node);
    sh.flagged.fetch_add(fl, std::memory_order_relaxed);
    releaseEntry(*e.claims, *e.grid, vector, e.entry, t);
    return nullptr;
  };
  auto ready = [](const int *w) { return w != nullptr && __atomic_load_n(w, __ATOMIC_ACQUIRE) == kDone; };
  // takes up the own nodes put off whose neighbour is done; a node another thread took leaves
  // its slot. True when one was simulated.
  auto takeUpOwn = [&]() {
    bool any = false;
    for (int j = 0; j < kMostPutOff && nput > 0; j++) {
      if (put[j].pos < 0 || !ready(put[j].heldBy)) continue;
      if (!claimEntry(*put[j].e.claims, *put[j].e.grid, vector, put[j].e.entry, t, kPutOff)) {
        drop(j);
        continue;
      }
      any = true;
      if (const int *w = run(put[j].pos, put[j].e)) {
        put[j].heldBy = w;
        publish(j);
      } else {
        drop(j);
      }
    }
    return any;
  };
  // takes up one node another thread put off whose neighbour is done; with none, tells
  // through *open whether the board still holds a node put off
  auto takeUpOther = [&](bool *open) {
    *open = false;
    for (int u = 0; u < board->threads; u++) {
      if (u == t) continue;
      for (int j = 0; j < kMostPutOff; j++) {
        const int i = __atomic_load_n(board->pos + (size_t)u * kMostPutOff + j, __ATOMIC_ACQUIRE);
        if (i < 0) continue;
        const WalkEntry e = at(i);
        const int *word = vector ? e.claims->vectorClaim + e.entry : e.claims->claim + e.entry;
        if (__atomic_load_n(word, __ATOMIC_RELAXED) != kPutOff) continue;
        *open = true;
        if (!ready(__atomic_load_n(board->heldBy + (size_t)u * kMostPutOff + j, __ATOMIC_ACQUIRE))) continue;
        if (!claimEntry(*e.claims, *e.grid, vector, e.entry, t, kPutOff)) continue;
        if (const int *w = run(i, e)) keep(i, e, w);
        return true;
      }
    }
    return false;
  };
  auto idle = [](unsigned turn) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (turn % 16 == 0) std::this_thread::yield();
  };
  void (*const hook)(int, int) = claimedPositionHook;
  for (int i = from; i < end; i++) {
    if (!pass(i)) break;
    if (nput > 0) takeUpOwn();
    for (unsigned turn = 1; nput >= kPutOffBeforeClaim; turn++) {
      bool open;
      if (!takeUpOwn() && !(nput < kMostPutOff && takeUpOther(&open))) idle(turn);
    }
    const WalkEntry e = at(i);
    if (!claimEntry(*e.claims, *e.grid, vector, e.entry, t)) continue;
    if (hook != nullptr) hook(t, i);
    if (const int *w = run(i, e)) keep(i, e, w);
  }
  if (board == nullptr) return;
  // no node put off is left behind, even after a stop code: another thread may wait for it
  for (unsigned turn = 1;; turn++) {
    bool open = false;
    if (takeUpOwn() || (nput < kMostPutOff && takeUpOther(&open))) continue;
    if (nput == 0 && !open) return;
    idle(turn);
  }
}

// Thread t's claimed walk of the main path that waits for every held neighbour:
// simulate(i, entry, &flags) simulates the node at position i (walkAheadPath without a board).
template <class Pass, class At, class Simulate>
void walkClaimedPath(int t, int from, int end, int seed, bool vector, ZARN_RANDCONTEXT *rc, const WalkShared &sh,
                     Pass pass, At at, Simulate simulate) {
  walkAheadPath(t, from, end, seed, vector, rc, sh, nullptr, pass, at,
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
