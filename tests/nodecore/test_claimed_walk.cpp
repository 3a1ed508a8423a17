// The one walk of the node core. On one thread alone: every position in path order, each
// reseeded by its position, the redo of the flagged entries with their values missing, and a
// code that ends the walk at the next position. In a node-parallel region: each open entry of a main path claimed
// and simulated once whatever the team, seeded by its position and released, the nodes put
// off while a thread is held taken up with the serial result; the redo of the
// entries a post-processing path flagged; the stop code; and the statistics of the threads,
// merged per part with the error sums in path order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nodecore/claimed_walk.hpp"

using namespace zarn::detail::sim;

namespace {

// A one-variable grid (or a vector grid of nvar variables) whose entries the walks claim, with
// a shuffled path over its entries (or nodes).
struct WalkGrid {
  int nvar, n;
  std::vector<real> val;
  std::vector<int> status, claim, vectorClaim, position, path;
  SimGridView g;
  GridClaims claims;

  WalkGrid(int nvar_, int nnode) : nvar(nvar_), n(nnode) {
    val.assign((size_t)nvar * n, 1.5);
    status.assign((size_t)nvar * n, 1);
    claim.assign((size_t)nvar * n, kToSimulate);
    vectorClaim.assign((size_t)n, kToSimulate);
    position.assign((size_t)nvar * n, -1);
    for (int k = 0; k < n; k++) path.push_back((k * 37) % n);
    g.val = val.data();
    g.status = status.data();
    g.nx = n;
    g.ny = g.nz = 1;
    g.nxy = g.nxyz = n;
    g.nvar = nvar;
    claims.claim = claim.data();
    claims.vectorClaim = vectorClaim.data();
    claims.pathPosition = position.data();
  }
};

// Per-thread statistics of nparts parts and the parts' own, for a tally of nti = 1 image.
struct TallyStats {
  int nparts, nthreads;
  TiView ti;
  std::unique_ptr<PassStatsStore[]> store;
  std::unique_ptr<PassStats[]> s;  // [part]: the part's; then [(1 + t) nparts + part]

  TallyStats(int parts, int threads) : nparts(parts), nthreads(threads) {
    ti.nxyz = 50;
    const int n = (1 + threads) * parts;
    store.reset(new PassStatsStore[n]);
    s.reset(new PassStats[n]);
    for (int k = 0; k < n; k++) {
      EXPECT_EQ(store[k].alloc(1, s[k]), 0);
      resetPassStats(s[k], &ti, 1);
    }
  }
  struct Access {
    TallyStats *ts;
    PassStats &threadStats(int t, int p) const { return ts->s[(1 + t) * ts->nparts + p]; }
    PassStats &stats(int p) const { return ts->s[p]; }
    const TiView *ti(int) const { return &ts->ti; }
  };
};

// The teams every walk is run with.
const int kTeams[] = {1, 2, 3, 8};

// How often each entry of a grid of n was simulated, counted by every thread at once.
struct Times {
  std::unique_ptr<std::atomic<int>[]> c;
  explicit Times(int n) : c(new std::atomic<int>[(size_t)n]) {
    for (int k = 0; k < n; k++) c[k] = 0;
  }
  std::atomic<int> &operator[](int k) const { return c[k]; }
};

// Draw that follows a reseed with seed on a fresh context.
real drawAfter(int seed) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(seed, &rc);
  return ZARNDoubleRand(0, &rc);
}

TEST(ClaimedWalk, EveryOpenEntryOnceForEveryTeam) {
  const int seed = 900;
  for (int team : kTeams) {
    SCOPED_TRACE(team);
    WalkGrid w(1, 300);
    // hard data, and the first positions done before the walk
    for (int k = 0; k < w.n; k += 7) w.claim[(size_t)k] = kDone;
    for (int i = 0; i < 10; i++) w.claim[(size_t)w.path[(size_t)i]] = kDone;
    TallyStats ts(1, team);
    PositionRecord rec;
    rec.on = true;
    ASSERT_EQ(rec.alloc(w.n), 0);
    auto tally = threadTally(TallyStats::Access{&ts}, rec, 1, 1);
    Times times(w.n);
    std::atomic<int> stop{0}, wrongHolder{0}, wrongDraw{0};
    std::vector<Node> nodes((size_t)w.n);
    std::vector<ZARN_RANDCONTEXT> rc((size_t)team);
    int flagged = 4;
    runWalkRegion(team, 0, w.n, tally, [](int) { return 0; }, stop, &flagged, nullptr, [&](int t, const WalkShared &sh) {
      ZARNInitRandContext(&rc[(size_t)t]);
      auto at = [&](int i) { return WalkEntry{&w.claims, &w.g, w.path[(size_t)i], 0}; };
      auto simulate = [&](int i, const WalkEntry &e, int *fl, bool) {
        times[e.entry]++;
        if (__atomic_load_n(&w.claim[(size_t)e.entry], __ATOMIC_RELAXED) != t) wrongHolder++;
        if (ZARNDoubleRand(0, &rc[(size_t)t]) != drawAfter(seed + i)) wrongDraw++;
        Node &nd = nodes[(size_t)i];
        nd.t = 0;
        nd.error = 0.25;
        nd.scanCount = 3;
        DirectStats::record(tally.access.threadStats(t, 0), nd, true);
        *fl = 2;
        return WalkNode{0, &nd};
      };
      walkPath(t, 5, w.n, seed, &rc[(size_t)t], sh, PathEntries{false}, nullptr, [](int) { return true; }, at, simulate);
    });
    EXPECT_EQ(stop.load(), 0);
    EXPECT_EQ(wrongHolder.load(), 0);
    EXPECT_EQ(wrongDraw.load(), 0);
    int open = 0;
    for (int i = 0; i < w.n; i++) {
      const int e = w.path[(size_t)i];
      const bool wasOpen = i >= 10 && e % 7 != 0;
      open += wasOpen;
      EXPECT_EQ(times[e].load(), wasOpen ? 1 : 0) << "entry " << e;
      EXPECT_EQ(w.claim[(size_t)e], kDone);
      EXPECT_EQ(rec.ti[(size_t)i], wasOpen ? 0 : -1);
    }
    EXPECT_EQ(flagged, 4 + 2 * open);
    EXPECT_EQ(ts.s[0].nsim[0], open);
    EXPECT_EQ(ts.s[0].nabove[0], open);
    EXPECT_EQ(ts.s[0].errSum[0], 0.25 * open);
  }
}

// A vector path claims a node and its variables still to simulate; hard data stay done. The
// first code is kept, and a failed node is still released, so no reader waits for ever.
TEST(ClaimedWalk, VectorNodesAndTheStopCode) {
  WalkGrid w(2, 40);
  for (int k = 0; k < w.n; k += 3) w.claim[(size_t)w.n + k] = kDone;  // variable 1 informed
  TallyStats ts(1, 1);
  PositionRecord rec;
  auto tally = threadTally(TallyStats::Access{&ts}, rec, 1, 1);
  std::atomic<int> stop{0};
  int flagged = 0, bad = 0, simulated = 0;
  Node nd;
  runWalkRegion(1, 0, w.n, tally, [](int) { return 0; }, stop, &flagged, nullptr, [&](int t, const WalkShared &sh) {
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    auto at = [&](int i) { return WalkEntry{&w.claims, &w.g, w.path[(size_t)i], 0}; };
    auto simulate = [&](int i, const WalkEntry &e, int *, bool) {
      simulated++;
      const int node = e.entry;
      if (w.vectorClaim[(size_t)node] != t || w.claim[(size_t)node] != t) bad++;
      if (w.claim[(size_t)w.n + node] != (node % 3 == 0 ? kDone : t)) bad++;
      return WalkNode{i == 4 ? -5 : i == 9 ? -9 : 0, &nd};
    };
    walkPath(t, 0, w.n, 1, &rc, sh, PathEntries{true}, nullptr, [](int) { return true; }, at, simulate);
  });
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(simulated, w.n);
  EXPECT_EQ(stop.load(), -5);
  for (int node = 0; node < w.n; node++) {
    EXPECT_EQ(w.vectorClaim[(size_t)node], kDone);
    EXPECT_EQ(w.claim[(size_t)node], kDone);
    EXPECT_EQ(w.claim[(size_t)w.n + node], kDone);
  }
}

// A walk with a board while a thread is held on a node: the others put off the nodes that
// need it (the node three positions earlier, a chain through the path), go on with the rest
// and take the nodes put off up again, each with its seed, once their neighbour is done. Each
// value is the one the serial walk gives; no claim or slot is left behind.
TEST(ClaimedWalk, WorksAheadOfAHeldThread) {
  const int seed = 300, kHeld = 30, kAfter = 40;
  struct Run {
    bool vector;
    int team;
  };
  for (const Run run : {Run{false, 3}, Run{false, 8}, Run{true, 3}, Run{true, 8}}) {
    SCOPED_TRACE(std::to_string(run.team) + (run.vector ? " threads, vector" : " threads"));
    WalkGrid w(run.vector ? 2 : 1, 400);
    for (real &x : w.val) x = ZARN_MISSING_VALUE;
    std::vector<int> slotPos((size_t)run.team * kMostPutOff, -1);
    std::vector<const int *> slotHeld((size_t)run.team * kMostPutOff, nullptr);
    const PutOffBoard board{slotPos.data(), slotHeld.data(), run.team};
    TallyStats ts(1, run.team);
    PositionRecord rec;
    auto tally = threadTally(TallyStats::Access{&ts}, rec, 1, 1);
    Times times(w.n);
    std::atomic<int> stop{0}, wrongDraw{0}, putOff{0}, doneAfterHeld{0};
    std::atomic<bool> heldDone{false};
    std::vector<Node> nodes((size_t)run.team);
    std::vector<ZARN_RANDCONTEXT> rc((size_t)run.team);
    int flagged = 0;
    runWalkRegion(run.team, 0, w.n, tally, [](int) { return 0; }, stop, &flagged, nullptr, [&](int t, const WalkShared &sh) {
      ZARNInitRandContext(&rc[(size_t)t]);
      auto at = [&](int i) { return WalkEntry{&w.claims, &w.g, w.path[(size_t)i], 0}; };
      auto simulate = [&](int i, const WalkEntry &e, int *, bool mayPutOff) {
        if (ZARNDoubleRand(0, &rc[(size_t)t]) != drawAfter(seed + i)) wrongDraw++;
        real x = 1.0;
        if (i >= 3) {
          const int *word = &w.claim[(size_t)w.path[(size_t)i - 3]];
          if (__atomic_load_n(word, __ATOMIC_ACQUIRE) != kDone) {
            if (!mayPutOff) ADD_FAILURE() << "a walk with a board waits";
            putOff++;
            return WalkNode{0, nullptr, word};
          }
          x = loadValue(&w.val[(size_t)w.path[(size_t)i - 3]]) + 1.0;
        }
        // the thread on position kHeld is held until the others have done kAfter later nodes,
        // or for 10 s; a later node counts whenever it is done before the held one, also before
        // the held thread reaches it (a loaded machine may let the others run far ahead)
        if (i == kHeld) {
          for (int ms = 0; ms < 10000 && doneAfterHeld.load() < kAfter; ms++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          heldDone = true;
        } else if (!heldDone.load() && i > kHeld) {
          doneAfterHeld++;
        }
        times[e.entry]++;
        storeValue(&w.val[(size_t)e.entry], x);
        if (run.vector) storeValue(&w.val[(size_t)w.n + e.entry], x);
        return WalkNode{0, &nodes[(size_t)t]};
      };
      walkPath(t, 0, w.n, seed, &rc[(size_t)t], sh, PathEntries{run.vector}, &board, [](int) { return true; }, at,
               simulate);
    });
    EXPECT_GE(doneAfterHeld.load(), kAfter);
    EXPECT_GT(putOff.load(), 0);
    EXPECT_EQ(wrongDraw.load(), 0);
    for (int i = 0; i < w.n; i++) {
      const int e = w.path[(size_t)i];
      EXPECT_EQ(times[e].load(), 1) << "position " << i;
      EXPECT_EQ(w.val[(size_t)e], (real)(i / 3 + 1)) << "position " << i;
      EXPECT_EQ(w.claim[(size_t)e], kDone);
      if (run.vector) {
        EXPECT_EQ(w.vectorClaim[(size_t)e], kDone);
        EXPECT_EQ(w.claim[(size_t)w.n + e], kDone);
      }
    }
    for (int k = 0; k < run.team * kMostPutOff; k++) EXPECT_EQ(slotPos[(size_t)k], -1);
  }
}

TEST(RedoWalk, FlaggedEntriesRedoneOnceForEveryTeam) {
  const int P0 = 1472;
  for (int team : kTeams) {
    SCOPED_TRACE(team);
    WalkGrid w(1, 250);
    // flagged as the path began: every third entry; the others are done
    std::vector<char> flaggedAtStart((size_t)w.n);
    for (int k = 0; k < w.n; k++) {
      flaggedAtStart[(size_t)k] = k % 3 == 1;
      w.claim[(size_t)k] = flaggedAtStart[(size_t)k] ? kToRedo : kDone;
    }
    TallyStats ts(1, team);
    PositionRecord rec;
    auto tally = threadTally(TallyStats::Access{&ts}, rec, 1, 1);
    Times times(w.n);
    std::atomic<int> stop{0}, bad{0};
    std::vector<ZARN_RANDCONTEXT> rc((size_t)team);
    std::vector<Node> nodes((size_t)team);
    int pathFlagged = 0;
    runWalkRegion(team, 0, w.n, tally, [](int) { return 0; }, stop, &pathFlagged, nullptr, [&](int t, const WalkShared &sh) {
      ZARNInitRandContext(&rc[(size_t)t]);
      auto at = [&](int k) { return WalkEntry{&w.claims, &w.g, w.path[(size_t)k], 0}; };
      auto redone = [&](const WalkEntry &e) { return flaggedAtStart[(size_t)e.entry] != 0; };
      auto simulate = [&](int k, const WalkEntry &e, int *fl, bool) {
        times[e.entry]++;
        // the entry's own value is missing while its data event is built
        if (loadValue(&w.val[(size_t)e.entry]) != ZARN_MISSING_VALUE) bad++;
        if (ZARNDoubleRand(0, &rc[(size_t)t]) != drawAfter(P0 + k)) bad++;
        storeValue(&w.val[(size_t)e.entry], 2.5);
        *fl = 1;
        return WalkNode{0, &nodes[(size_t)t]};
      };
      auto pass = [&](int) { return sh.stop.load() == 0; };
      walkPath(t, 3, w.n, P0, &rc[(size_t)t], sh, redoEntries<true>(redone), nullptr, pass, at, simulate);
    });
    EXPECT_EQ(bad.load(), 0);
    int redo = 0;
    for (int k = 0; k < w.n; k++) {
      const int e = w.path[(size_t)k];
      const bool expect = k >= 3 && flaggedAtStart[(size_t)e];
      redo += expect;
      EXPECT_EQ(times[e].load(), expect ? 1 : 0) << "entry " << e;
      EXPECT_EQ(w.val[(size_t)e], expect ? 2.5 : 1.5);
      EXPECT_EQ(w.claim[(size_t)e], expect ? kToSimulate : flaggedAtStart[(size_t)e] ? kToRedo : kDone);
    }
    EXPECT_EQ(pathFlagged, redo);
  }
}

// A code ends the redo at the next entry to redo; the failed entry is still marked redone.
TEST(RedoWalk, StopsAtTheNextEntryAfterACode) {
  WalkGrid w(1, 30);
  for (int k = 0; k < w.n; k++) w.claim[(size_t)k] = kToRedo;
  TallyStats ts(1, 1);
  PositionRecord rec;
  auto tally = threadTally(TallyStats::Access{&ts}, rec, 1, 1);
  std::atomic<int> stop{0};
  int pathFlagged = 0, simulated = 0;
  Node nd;
  runWalkRegion(1, 0, w.n, tally, [](int) { return 0; }, stop, &pathFlagged, nullptr, [&](int t, const WalkShared &sh) {
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    auto at = [&](int k) { return WalkEntry{&w.claims, &w.g, w.path[(size_t)k], 0}; };
    auto simulate = [&](int k, const WalkEntry &, int *, bool) {
      simulated++;
      return WalkNode{k == 6 ? 71 : 0, &nd};
    };
    auto pass = [&](int) { return sh.stop.load() == 0; };
    auto redone = [](const WalkEntry &) { return true; };
    walkPath(t, 0, w.n, 5, &rc, sh, redoEntries<true>(redone), nullptr, pass, at, simulate);
  });
  EXPECT_EQ(stop.load(), 71);
  EXPECT_EQ(simulated, 7);
  for (int k = 0; k < w.n; k++) EXPECT_EQ(w.claim[(size_t)w.path[(size_t)k]], k <= 6 ? kToSimulate : kToRedo);
}

// The walk on one thread alone, as the serial kernels run it: no claim is taken, every position
// of [from, end) comes in path order reseeded by its position (a post-processing path: every
// entry flagged, its value missing while it is simulated), the flags are added, and a code ends
// the walk at the next position.
TEST(AloneWalk, PathOrderSeedsAndTheStopCode) {
  struct Row {
    const char *name;
    bool redo;
    int codeAt;  // the position whose node gives code 13, -1 for none
  };
  const int seed = 4100, from = 4;
  for (const Row row : {Row{"main path", false, -1}, Row{"main path, code", false, 20},
                        Row{"redo", true, -1}, Row{"redo, code", true, 34}}) {
    SCOPED_TRACE(row.name);
    WalkGrid w(1, 60);
    std::vector<int> order;
    int flagged = 5, bad = 0;
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    Node nd;
    std::atomic<int> stop{0};
    runWalkAlone(stop, &flagged, [&](int t, const WalkShared &sh) {
      auto pass = [&](int) { return sh.stop.load() == 0; };
      auto at = [&](int i) { return WalkEntry{nullptr, &w.g, w.path[(size_t)i], 0}; };
      auto simulate = [&](int i, const WalkEntry &e, int *fl, bool mayPutOff) {
        order.push_back(i);
        if (mayPutOff || ZARNDoubleRand(0, &rc) != drawAfter(seed + i)) bad++;
        if (row.redo && w.val[(size_t)e.entry] != ZARN_MISSING_VALUE) bad++;
        *fl = e.entry % 2;
        return WalkNode{i == row.codeAt ? 13 : 0, &nd};
      };
      auto flaggedEntry = [](const WalkEntry &e) { return e.entry % 3 != 0; };
      if (row.redo)
        walkPath(t, from, w.n, seed, &rc, sh, redoEntries<false>(flaggedEntry), nullptr, pass, at, simulate);
      else
        walkPath(t, from, w.n, seed, &rc, sh, OwnEntries{}, nullptr, pass, at, simulate);
    });
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(stop.load(), row.codeAt >= 0 ? 13 : 0);
    std::vector<int> expect;
    int flags = 5;
    const int last = row.codeAt >= 0 ? row.codeAt : w.n - 1;
    for (int i = from; i <= last; i++) {
      const int e = w.path[(size_t)i];
      if (row.redo && e % 3 == 0) continue;
      expect.push_back(i);
      flags += e % 2;
    }
    EXPECT_EQ(order, expect);
    EXPECT_EQ(flagged, flags);
    for (int k = 0; k < w.n; k++) EXPECT_EQ(w.claim[(size_t)k], kToSimulate);
  }
}

// The counts of the threads go to their parts; the error sums are added position by position in
// path order: 1e16 + 1 + 1 stays 1e16 there, where a sum per thread first would give 1e16 + 2.
TEST(ThreadTally, MergedPerPartWithTheErrorSumsInPathOrder) {
  TallyStats ts(2, 2);
  PositionRecord rec;
  rec.on = true;
  ASSERT_EQ(rec.alloc(8), 0);
  auto tally = threadTally(TallyStats::Access{&ts}, rec, 2, 1);
  const int part[8] = {1, 0, 0, 1, 0, 1, 0, 1};
  tally.restart(2, 0, 8);
  for (int i = 0; i < 8; i++) EXPECT_EQ(rec.ti[(size_t)i], -1);
  // positions 1, 2, 4 and 6 of part 0: 1e16, then twice 1, then one without a node
  const real error[8] = {0.5, 1e16, 1.0, 0.25, 1.0, 0.0, 3.0, 0.125};
  for (int i = 0; i < 8; i++) {
    if (i == 6) continue;
    Node nd;
    nd.t = 0;
    nd.error = error[i];
    nd.scanCount = i;
    rec.record(i, nd);
    DirectStats::record(tally.access.threadStats(i % 2, part[i]), nd, true);
  }
  tally.merge(2, 0, 8, [&](int i) { return part[i]; });
  const PassStats &p0 = ts.s[0], &p1 = ts.s[1];
  EXPECT_EQ(p0.nsim[0], 3);
  EXPECT_EQ(p1.nsim[0], 4);
  EXPECT_EQ(p0.nabove[0], 3);
  EXPECT_EQ(p1.nabove[0], 3);
  real sum0 = 0.0;
  sum0 += 1e16;
  sum0 += 1.0;
  sum0 += 1.0;
  EXPECT_EQ(p0.errSum[0], sum0);
  EXPECT_EQ(p1.errSum[0], 0.5 + 0.25 + 0.125);
  EXPECT_EQ(p0.errMax[0], 1e16);
  EXPECT_EQ(p1.errMin[0], 0.125);
  EXPECT_EQ(p0.scanMin[0], 1);
  EXPECT_EQ(p1.scanMax[0], 7);
  // without a report nothing is merged
  rec.on = false;
  tally.merge(2, 0, 8, [&](int i) { return part[i]; });
  EXPECT_EQ(p0.nsim[0], 3);
}

}  // namespace
