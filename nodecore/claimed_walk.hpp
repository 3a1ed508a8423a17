// The one walk of the node core, which every node walk runs, and its one set-up
// (runFrameWalk): the grid frame, serial or threaded (its scan-parallel phase, the threads of a
// node-parallel region), and the all-levels walk of a pyramid, on a main path or a
// post-processing path; one thread walks alone, with no claims, board or region. What differs
// is a policy: how a thread takes the entry of a position (alone it takes every one; threads
// claim the main-path positions no thread holds and may put off, on a board every thread takes
// them up from, the nodes that would wait; the redo of a post-processing path takes the entries
// flagged when the path began), the read rule, statistics and hook its caller simulates with.
// Beside it, the statistics of the threads, whose error sums are added after the region in path
// order.
#ifndef ZARN_NODECORE_CLAIMED_WALK_HPP
#define ZARN_NODECORE_CLAIMED_WALK_HPP

#include <omp.h>
#include <stdint.h>

#include <atomic>
#include <thread>
#include <type_traits>

#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "nodecore/core_views.hpp"
#include "nodecore/node_policies.hpp"
#include "nodecore/omp_node_policies.hpp"
#include "nodecore/sim_report.hpp"
#include "nodecore/walk_seams.hpp"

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
// the count of flags raised in the walk, the record of the positions and the hook of a
// claimed position (none outside tests).
struct WalkShared {
  std::atomic<int> &stop;
  std::atomic<int> &flagged;
  PositionRecord &rec;
  PositionHook hook = nullptr;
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

// How a walk takes the entry of a position and gives it back. A walk of one thread alone takes
// every entry and has nothing to give back.
struct OwnEntries {
  static constexpr bool kPutsOff = false;
  bool claim(const WalkEntry &, int) const { return true; }
  void prepare(const WalkEntry &) const {}
  void release(const WalkEntry &, int) const {}
};

// The entries of a main path the threads of a region claim: an entry (vector path: its node)
// no thread holds, or one put off to take up again.
struct PathEntries {
  static constexpr bool kPutsOff = true;
  bool vector = false;
  bool claim(const WalkEntry &e, int t) const { return claimEntry(*e.claims, *e.grid, vector, e.entry, t); }
  bool takeUp(const WalkEntry &e, int t) const { return claimEntry(*e.claims, *e.grid, vector, e.entry, t, kPutOff); }
  void prepare(const WalkEntry &) const {}
  void release(const WalkEntry &e, int t) const { releaseEntry(*e.claims, *e.grid, vector, e.entry, t); }
  void putOff(const WalkEntry &e, int t) const { releaseEntry(*e.claims, *e.grid, vector, e.entry, t, kPutOff); }
  const int *word(const WalkEntry &e) const {
    return vector ? e.claims->vectorClaim + e.entry : e.claims->claim + e.entry;
  }
};

// The entries of a post-processing path: those redone(entry) says were flagged as the path
// began; with Shared, claimed by the threads of a region so that one thread redoes each. An
// entry's value is made missing while its own data event is built.
template <class Redone, bool Shared>
struct RedoEntries {
  static constexpr bool kPutsOff = false;
  Redone redone;
  bool claim(const WalkEntry &e, int t) const {
    if (!redone(e)) return false;
    if constexpr (Shared) return claimRedo(e.claims->claim + e.entry, t);
    return true;
  }
  void prepare(const WalkEntry &e) const {
    const SimGridView &g = *e.grid;
    storeValue(g.val + (size_t)g.nskipPath * g.nxyz + e.entry, ZARN_MISSING_VALUE);
  }
  void release(const WalkEntry &e, int) const {
    if constexpr (Shared) releaseRedo(e.claims->claim + e.entry);
  }
};

// The entries of a post-processing path that redone picks, claimed by the threads when Shared.
template <bool Shared, class Redone>
RedoEntries<Redone, Shared> redoEntries(Redone redone) {
  return RedoEntries<Redone, Shared>{redone};
}

// Thread t's walk of the positions [from, end) of a path, the one walk of every node of the
// node core, serial or threaded. At position i, pass(i) comes first (progress and stop test;
// false leaves the walk); then the entry at(i) is claimed (entries.claim: false when another
// thread holds it, it is done or it is not to redo), rc is reseeded with seed + i,
// simulate(i, entry, &flags, mayPutOff) simulates it (a WalkNode) and the entry is released
// once pasted.
// With a board (entries that put off), a node whose earlier neighbour is not done yet is put
// off (mayPutOff) rather than waited for: its entry goes back to the put-off state with nothing
// of it written and into a slot of the board, and the thread goes on with later positions. Any
// thread takes a node put off up again, from its seed, once the neighbour it met is done: the
// owner between its positions, the others when their slots are full or their walk is over. So
// a thread the machine deschedules holds one node at most, and its nodes put off go on without
// it. Whatever the order, a node sees exactly the neighbours of the serial path, and its draws
// depend on its seed alone. The earliest node not done waits for nobody, so some thread always
// takes it up; a thread leaves only when no node put off is left on the board.
template <class Entries, class At, class Simulate>
class PathWalker {
 public:
  PathWalker(int t, int seed, ZARN_RANDCONTEXT *rc, const WalkShared &sh, const Entries &entries,
             const PutOffBoard *board, At &at, Simulate &simulate)
      : t_(t), seed_(seed), rc_(rc), sh_(sh), entries_(entries), board_(board), at_(at), simulate_(simulate) {
    for (PutOff &p : put_) p.pos = -1;
    if (board_ != nullptr) {
      rowPos_ = board_->pos + (size_t)t * kMostPutOff;
      rowHeld_ = board_->heldBy + (size_t)t * kMostPutOff;
    }
  }

  template <class Pass>
  void walk(int from, int end, Pass &pass) {
    for (int i = from; i < end; i++) {
      if (!pass(i)) break;
      if constexpr (Entries::kPutsOff) {
        if (nput_ > 0) takeUpOwn();
        for (unsigned turn = 1; nput_ >= kPutOffBeforeClaim; turn++)
          if (!takeUpOwn() && !(nput_ < kMostPutOff && takeUpOther(nullptr))) idle(turn);
      }
      const WalkEntry e = at_(i);
      if (!entries_.claim(e, t_)) continue;
      if (sh_.hook != nullptr) sh_.hook(t_, i);
      if (const int *w = run(i, e)) keep(i, e, w);
    }
    if constexpr (Entries::kPutsOff) {
      if (board_ != nullptr) drain();
    }
  }

 private:
  struct PutOff {
    int pos;
    WalkEntry e;
    const int *heldBy;
  };

  // the claimed node at position i simulated and released, or put off: the word it met (one
  // copy of the node core per walk, whichever of its places calls it)
  __attribute__((noinline)) const int *run(int i, const WalkEntry &e) {
    ZARNDoubleRand(seedSum(seed_, i), rc_);
    entries_.prepare(e);
    int fl = 0;
    const WalkNode r = simulate_(i, e, &fl, Entries::kPutsOff && board_ != nullptr);
    if constexpr (Entries::kPutsOff) {
      if (r.heldBy != nullptr) {
        entries_.putOff(e, t_);
        return r.heldBy;
      }
    }
    if (r.code != 0) setStop(sh_.stop, r.code);
    sh_.rec.record(i, *r.node);
    sh_.flagged.fetch_add(fl, std::memory_order_relaxed);
    entries_.release(e, t_);
    return nullptr;
  }

  void publish(int j) {
    __atomic_store_n(rowHeld_ + j, put_[j].heldBy, __ATOMIC_RELAXED);
    __atomic_store_n(rowPos_ + j, put_[j].pos, __ATOMIC_RELEASE);
  }
  void keep(int i, const WalkEntry &e, const int *w) {
    int j = 0;
    while (put_[j].pos >= 0) j++;
    put_[j] = PutOff{i, e, w};
    publish(j);
    nput_++;
  }
  void drop(int j) {
    put_[j].pos = -1;
    put_[j].heldBy = nullptr;
    publish(j);
    nput_--;
  }
  static bool ready(const int *w) { return w != nullptr && __atomic_load_n(w, __ATOMIC_ACQUIRE) == kDone; }
  static void idle(unsigned turn) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (turn % 16 == 0) std::this_thread::yield();
  }

  // takes up the own nodes put off whose neighbour is done; a node another thread took leaves
  // its slot. True when one was simulated. (The board's work stays out of line: inlined into
  // every walk it would take the inlining room the scans of the node core need.)
  __attribute__((noinline)) bool takeUpOwn() {
    bool any = false;
    for (int j = 0; j < kMostPutOff && nput_ > 0; j++) {
      if (put_[j].pos < 0 || !ready(put_[j].heldBy)) continue;
      if (!entries_.takeUp(put_[j].e, t_)) {
        drop(j);
        continue;
      }
      any = true;
      if (const int *w = run(put_[j].pos, put_[j].e)) {
        put_[j].heldBy = w;
        publish(j);
      } else {
        drop(j);
      }
    }
    return any;
  }

  // takes up one node another thread put off whose neighbour is done; with none, tells
  // through *open (when given) whether the board still holds a node put off
  __attribute__((noinline)) bool takeUpOther(bool *open) {
    if (open != nullptr) *open = false;
    for (int u = 0; u < board_->threads; u++) {
      if (u == t_) continue;
      for (int j = 0; j < kMostPutOff; j++) {
        const int i = __atomic_load_n(board_->pos + (size_t)u * kMostPutOff + j, __ATOMIC_ACQUIRE);
        if (i < 0) continue;
        const WalkEntry e = at_(i);
        if (__atomic_load_n(entries_.word(e), __ATOMIC_RELAXED) != kPutOff) continue;
        if (open != nullptr) *open = true;
        if (!ready(__atomic_load_n(board_->heldBy + (size_t)u * kMostPutOff + j, __ATOMIC_ACQUIRE))) continue;
        if (!entries_.takeUp(e, t_)) continue;
        if (const int *w = run(i, e)) keep(i, e, w);
        return true;
      }
    }
    return false;
  }

  // no node put off is left behind, even after a stop code: another thread may wait for it
  __attribute__((noinline)) void drain() {
    for (unsigned turn = 1;; turn++) {
      bool open = false;
      if (takeUpOwn() || (nput_ < kMostPutOff && takeUpOther(&open))) continue;
      if (nput_ == 0 && !open) return;
      idle(turn);
    }
  }

  const int t_, seed_;
  ZARN_RANDCONTEXT *const rc_;
  const WalkShared &sh_;
  const Entries &entries_;
  const PutOffBoard *const board_;
  At &at_;
  Simulate &simulate_;
  PutOff put_[kMostPutOff];
  int nput_ = 0;
  int *rowPos_ = nullptr;
  const int **rowHeld_ = nullptr;
};

// Thread t's walk of positions [from, end) (PathWalker): board, when given and when the
// entries put off, holds the nodes put off.
template <class Entries, class Pass, class At, class Simulate>
void walkPath(int t, int from, int end, int seed, ZARN_RANDCONTEXT *rc, const WalkShared &sh, const Entries &entries,
              const PutOffBoard *board, Pass pass, At at, Simulate simulate) {
  PathWalker<Entries, At, Simulate> walker(t, seed, rc, sh, entries, board, at, simulate);
  walker.walk(from, end, pass);
}

// One walk of `team` threads over positions [first, end): the statistics of the threads
// restarted before it and merged after it (partAt(i): the part of position i), walk(t, shared)
// run by each thread, the flags it raises added to *flagged. A team of one walks on the calling
// thread with no region (its walk passes no barrier).
template <class Tally, class PartAt, class Walk>
void runWalkRegion(int team, int first, int end, Tally &tally, PartAt partAt, std::atomic<int> &stop, int *flagged,
                   PositionHook hook, Walk walk) {
  std::atomic<int> flaggedShared{*flagged};
  const WalkShared sh{stop, flaggedShared, tally.rec, hook};
  tally.restart(team, first, end);
  if (team == 1) {
    walk(0, sh);
  } else {
    // the barriers of a walk bind to this region, never to a region the call may run in
#pragma omp parallel num_threads(team)
    walk(omp_get_thread_num(), sh);
  }
  *flagged = flaggedShared.load();
  tally.merge(team, first, end, partAt);
}

// One walk on the calling thread alone, with no record of the positions: walk(0, shared) with
// the stop word `stop`, the flags it raises added to *flagged.
template <class Walk>
void runWalkAlone(std::atomic<int> &stop, int *flagged, Walk walk) {
  std::atomic<int> flaggedShared{*flagged};
  PositionRecord none;
  walk(0, WalkShared{stop, flaggedShared, none});
  *flagged = flaggedShared.load();
}

// One walk of a frame as the frame describes it: positions [from, end) of its main path or of
// a post-processing path, reseeded from seed. A run of one thread claims nothing (claimed
// false): the walk runs on the calling thread, reading the grid as it is. In a threaded run the
// entries are claimed and `team` threads walk (one: on the calling thread, no region), a node
// that would wait put off on the board when one is given; hook is the test's seam of a claimed
// position. The entries of a vector main path are nodes.
struct FrameWalk {
  int from = 0, end = 0, seed = 0;
  int team = 1;
  bool claimed = false;
  bool vector = false;
  const PutOffBoard *board = nullptr;
  PositionHook hook = nullptr;
};

// Thread t's walk of fw with the thread state th of the site, its neighbours read through Read
// (through AheadRead for a node it may put off).
template <class Read, class Thread, class Entries>
void walkFrameThread(const FrameWalk &fw, Thread &th, int t, const WalkShared &ws, const Entries &entries,
                     const PutOffBoard *board) {
  auto pass = [&](int i) { return th.pass(i, ws); };
  auto at = [&](int i) { return th.at(i); };
  auto simulate = [&](int i, const WalkEntry &e, int *fl, bool mayPutOff) {
    if constexpr (Entries::kPutsOff && !std::is_same_v<Read, PlainRead>) {
      if (mayPutOff) {
        const int *&held = th.heldBy();
        held = nullptr;
        WalkNode r = th.template node<AheadRead>(i, e, fl);
        r.heldBy = held;
        return r;
      }
    }
    return th.template node<Read>(i, e, fl);
  };
  walkPath(t, fw.from, fw.end, fw.seed, th.rc(), ws, entries, board, pass, at, simulate);
}

// The one set-up of every node walk of the frames (the grid frame, serial or threaded, and the
// all-levels walk), on the main path (kPost false) or a post-processing path, the stop code in
// stop, the flags raised added to *flagged. The site describes what the walk simulates:
//   Site::kTeam           whether its walks may run on a team (a walk whose scans the team
//                         shares is one thread's, the claims kept for the walks after it)
//   site.thread<kTeam>(t) thread t's state for the walk (kTeam: it walks with claims among
//                         the threads of a team, its statistics its own): rc(), heldBy() (the
//                         slot of the claim word a node put off met, which its contexts
//                         point at), pass(i, ws) (progress and stop test; false leaves),
//                         at(i) (the entry of position i) and node<Read>(i, entry, &flags)
//   site.redone(entry)    whether a post-processing path redoes the entry
//   site.tally, site.partOf(i)  the statistics of a team's threads, the part of position i
template <bool kPost, class Site>
void runFrameWalk(const FrameWalk &fw, Site &site, std::atomic<int> &stop, int *flagged) {
  auto redone = [&](const WalkEntry &e) { return site.redone(e); };
  if (!fw.claimed || !Site::kTeam) {
    runWalkAlone(stop, flagged, [&](int t, const WalkShared &ws) {
      auto th = site.template thread<false>(t);
      if constexpr (kPost) {
        walkFrameThread<PlainRead>(fw, th, t, ws, redoEntries<false>(redone), nullptr);
      } else if constexpr (Site::kTeam) {
        walkFrameThread<PlainRead>(fw, th, t, ws, OwnEntries{}, nullptr);
      } else if (fw.claimed) {
        // a walk whose scans a team shares claims its entries for the walks after it
        walkFrameThread<PlainRead>(fw, th, t, ws, PathEntries{fw.vector}, nullptr);
      } else {
        walkFrameThread<PlainRead>(fw, th, t, ws, OwnEntries{}, nullptr);
      }
    });
    return;
  }
  if constexpr (Site::kTeam) {
    runWalkRegion(fw.team, fw.from, fw.end, site.tally, [&](int i) { return site.partOf(i); }, stop, flagged,
                  fw.hook, [&](int t, const WalkShared &ws) {
                    auto th = site.template thread<true>(t);
                    if constexpr (kPost) walkFrameThread<ClaimRead>(fw, th, t, ws, redoEntries<true>(redone), nullptr);
                    else walkFrameThread<ClaimRead>(fw, th, t, ws, PathEntries{fw.vector}, fw.board);
                  });
  }
}

}  // namespace zarn::detail::sim

#endif
