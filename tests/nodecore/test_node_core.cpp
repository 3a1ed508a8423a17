// The node core: stride rule, scan cursor, lag rounding and the candidate error.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <set>
#include <vector>

#include "nodecore/node_core.hpp"
#include "sim/sim_kernel_fixture.hpp"

using namespace zarn::detail::sim;

namespace {

bool isPrime(int p) {
  if (p < 2) return false;
  for (int d = 2; (int64_t)d * d <= p; d++)
    if (p % d == 0) return false;
  return true;
}

TEST(Stride, CasesTable) {
  struct Case {
    int N, M, Wx, Wy, Wz;
    int minStride, maxStride;  // range the stride must lie in (prime candidates near the target)
    std::set<int> exact;       // when not empty, the only strides allowed
  };
  const Case cases[] = {
      // t = 1, target 1: candidates 2, 3, 5, of which only 3 does not divide 10
      {10, 10, 10, 1, 1, 3, 3, {3}},
      // t = 5, target 50505: two neighbouring primes already exceed 10^6 (and 2^31 when multiplied)
      {1000000, 200000, 100, 100, 100, 50400, 50600, {}},
      // the single position: every prime is reduced to 0
      {1, 1, 1, 1, 1, 0, 0, {0}},
      // a target beyond the table: the largest primes
      {50000000, 100, 500, 500, 200, 104723, 104729, {104723, 104729}},
  };
  for (const Case &c : cases) {
    for (int seed = 1; seed <= 40; seed++) {
      ZARN_RANDCONTEXT rc = ztest::seeded(seed);
      const int p = drawStride(c.N, c.M, c.Wx, c.Wy, c.Wz, &rc);
      SCOPED_TRACE(c.N);
      ASSERT_GE(p, c.minStride);
      ASSERT_LE(p, c.maxStride);
      if (!c.exact.empty()) {
        ASSERT_TRUE(c.exact.count(p));
      }
      if (c.N > 1) {
        ASSERT_TRUE(isPrime(p));
        ASSERT_NE(c.N % p, 0);
      }
    }
  }
}

TEST(Stride, VisitsEveryPositionOnce) {
  ZARN_RANDCONTEXT rc = ztest::seeded(5);
  const int p = drawStride(10, 10, 10, 1, 1, &rc);
  std::set<int> seen;
  int c = 7;
  for (int k = 0; k < 10; k++, c = (c + p) % 10) seen.insert(c);
  EXPECT_EQ(seen.size(), 10u);
}

// The cursor that steps without dividing lands where (c + p) mod N decodes to.
TEST(ScanCursor, MatchesModularStep) {
  struct Win { int tx, ty, tz, xmin, xmax, ymin, ymax, zmin, zmax; };
  const Win wins[] = {{10, 1, 1, 0, 0, 0, 0, 0, 0}, {7, 5, 3, -1, 2, 0, 1, -1, 0}, {13, 11, 1, -3, 3, -2, 0, 0, 0},
                      {1, 1, 1, 0, 0, 0, 0, 0, 0}};
  for (const Win &w : wins) {
    FixedTransform tr;
    tr.Wx = w.tx + w.xmin - w.xmax;
    tr.Wy = w.ty + w.ymin - w.ymax;
    tr.Wz = w.tz + w.zmin - w.zmax;
    tr.N = tr.Wx * tr.Wy * tr.Wz;
    tr.nx = w.tx;
    tr.nxy = w.tx * w.ty;
    tr.origin = -w.xmin - w.ymin * w.tx - w.zmin * tr.nxy;
    for (int seed = 1; seed <= 5; seed++) {
      ZARN_RANDCONTEXT rc = ztest::seeded(seed);
      const int M = tr.N > 3 ? tr.N / 3 : 1;
      const int p = drawStride(tr.N, M, tr.Wx, tr.Wy, tr.Wz, &rc);
      int c = ZARNIntRand(0, tr.N, &rc);
      tr.start(c, p);
      for (int k = 0; k < 2 * tr.N; k++) {
        const int wxy = tr.Wx * tr.Wy;
        const int expected = (c / wxy) * tr.nxy + tr.origin + (c % wxy) % tr.Wx + ((c % wxy) / tr.Wx) * tr.nx;
        ASSERT_EQ(tr.candidateNode(), expected);
        tr.advance();
        c = (c + p) % tr.N;
      }
    }
  }
}

TEST(LagRounding, HalvesTowardZero) {
  const struct { double x; int r; } cases[] = {{2.5, 2}, {2.51, 3}, {-2.5, -2}, {-2.7, -3}, {0.5, 0},
                                               {1.5, 1}, {6e-17, 0}, {-0.49, 0}};
  for (const auto &c : cases) EXPECT_EQ(roundHalfTowardZero(c.x), c.r) << c.x;
}

// One variable, one event, one candidate pattern: the error through the core's term.
struct DistanceCase {
  const char *name;
  int type;
  real threshold;
  bool uniform;
  bool relative;
  std::vector<real> event;
  std::vector<real> candidate;
  real expected;
};

real errorOf(const DistanceCase &c, real best = ZARN_INFINITY, bool *dropped = nullptr) {
  const int n = (int)c.event.size();
  EventBuffers buf;
  Event ev;
  EXPECT_EQ(buf.alloc(1, n, &ev), 0);
  ev.varStart[0] = 0;
  ev.varStart[1] = n;
  for (int k = 0; k < n; k++) {
    ev.value[k] = c.event[k];
    ev.weight[k] = 1.0;
    ev.entry[k] = k;
    ev.offset[k] = k;
    ev.kind[k] = 0;
  }
  ev.hasBound[0] = FALSE;
  VarSettings vs;
  vs.distanceType = c.type;
  vs.relative = c.relative;
  const real invThr = 1.0 / c.threshold;
  SimGridView g;
  g.nvar = 1;
  ZARN_SEARCHNEIGHBORHOOD sn{};
  BOOLEAN unif = c.uniform;
  int idx = 0;
  CoreContext cx;
  cx.grid = g;
  cx.var = &vs;
  cx.nb.sn = &sn;
  cx.nb.indexOfVar = &idx;
  cx.nb.weightUnifFlag = &unif;
  PassParams pp;
  pp.invThreshold = &invThr;
  normaliseEvent(cx, pp, ev);
  updateMismatchLimits(ev, 1, best);
  const real muC = c.relative ? candidateMean(ev, 0, n, c.candidate.data(), false) : 0.0;
  real e = 0.0;
  const bool kept = addVariableTerm(ev, vs, invThr, c.uniform, 0, c.candidate.data(), muC, e, best);
  if (dropped) *dropped = !kept;
  return e;
}

TEST(Distance, CasesTable) {
  const DistanceCase cases[] = {
      // four slots weigh (1/0.25)(1/4) = 1 each: one mismatch is within the threshold
      {"categorical one mismatch", 0, 0.25, true, false, {0, 1, 1, 0}, {0, 1, 1, 1}, 0.0},
      {"categorical two mismatches", 0, 0.25, true, false, {0, 1, 1, 0}, {1, 1, 1, 1}, 1.0},
      {"categorical slot weights", 0, 0.25, false, false, {0, 1, 1, 0}, {1, 1, 1, 1}, 1.0},
      // sqrt((0 + 4)/2)/2 = 0.707 is within; with threshold 0.5 the excess is 2 sqrt 2 - 1
      {"L-2 within", 2, 2.0, true, false, {1, 3}, {1, 1}, 0.0},
      {"L-2 above", 2, 0.5, true, false, {1, 3}, {1, 1}, sqrt(2.0) * 2.0 - 1.0},
      // max |d| / (n s) = 3/4, not 3
      {"L-infinity", 4, 1.0, true, false, {0, 0, 0, 3}, {0, 0, 0, 0}, 0.0},
      {"L-infinity above", 4, 0.5, true, false, {0, 0, 0, 3}, {0, 0, 0, 0}, 0.5},
      {"L-1", 1, 0.5, true, false, {0, 2}, {0, 0}, 1.0},
      // means 11 and 1: both centred differences are 0
      {"relative", 1, 0.1, true, true, {10, 12}, {0, 2}, 0.0},
      {"relative L-2", 2, 0.1, true, true, {10, 12}, {0, 4}, sqrt(1.0) / 0.1 - 1.0},
  };
  for (const DistanceCase &c : cases) EXPECT_DOUBLE_EQ(errorOf(c), c.expected) << c.name;
}

// The tabulated categorical term gives the bits of the slot-by-slot sum and drops alike.
TEST(Distance, MismatchTableMatchesSlotLoop) {
  for (int n = 1; n <= 13; n += 3) {
    for (int mism = 0; mism <= n; mism++) {
      DistanceCase c{"", 0, 0.07, true, false, std::vector<real>(n, 1.0), std::vector<real>(n, 1.0), 0.0};
      for (int k = 0; k < mism; k++) c.candidate[k] = 0.0;
      DistanceCase g = c;
      g.uniform = false;  // equal slot weights: the slot loop, with (w 1/s) (1/S) = 1/(n s) bits
      const real tab = errorOf(c);
      real r = 0.0 - 1.0;
      for (int k = 0; k < mism; k++) r += (1.0 / 0.07) * (1.0 / n) * 1.0;
      EXPECT_EQ(ztest::bitsOf(tab), ztest::bitsOf(r > 0.0 ? r : 0.0)) << n << " " << mism;
      for (real best : {0.0, 0.5, 2.0}) {
        bool d1, d2;
        errorOf(c, best, &d1);
        errorOf(g, best, &d2);
        EXPECT_EQ(d1, d2) << n << " " << mism << " " << best;
      }
    }
  }
}

}  // namespace

namespace {

// The scan keeps the first candidate of the smallest error in scan order and stops at an
// exact match, as a plain walk over the same positions does.
TEST(Scan, FirstSmallestErrorInScanOrder) {
  const int tnx = 17, tny = 13, nxyz = tnx * tny;
  const std::vector<real> tiVal = ztest::noise(nxyz, 3, 21);
  const int lx[3] = {1, 0, -2}, ly[3] = {0, 2, -1};
  const real evVal[3] = {1, 2, 0};
  std::vector<float> tiFloat(tiVal.begin(), tiVal.end());
  const float *tiFloatVar[1] = {tiFloat.data()};
  for (int form = 0; form <= 2; form++) {  // slot weights; uniform weights; single precision
    const int uniform = form >= 1;
    for (int seed = 1; seed <= 30; seed++) {
      EventBuffers buf;
      Event ev;
      ASSERT_EQ(buf.alloc(1, 3, &ev), 0);
      ev.varStart[0] = 0;
      ev.varStart[1] = 3;
      for (int k = 0; k < 3; k++) {
        ev.value[k] = evVal[k];
        ev.weight[k] = 1.0;
        ev.offset[k] = lx[k] + tnx * ly[k];
      }
      ev.hasBound[0] = FALSE;
      int missing = 0, idx = 0;
      TiView T;
      T.val = tiVal.data();
      T.nx = tnx; T.ny = tny; T.nz = 1; T.nxy = nxyz; T.nxyz = nxyz;
      T.missingCount = &missing;
      T.valFloat = form == 2 ? tiFloatVar : nullptr;
      VarSettings vs;
      BOOLEAN unif = (BOOLEAN)uniform;
      ZARN_SEARCHNEIGHBORHOOD sn{};
      CoreContext cx;
      cx.grid.nvar = 1;
      cx.ti = &T;
      cx.nti = 1;
      cx.var = &vs;
      cx.nb.sn = &sn;
      cx.nb.indexOfVar = &idx;
      cx.nb.weightUnifFlag = &unif;
      const real invThr = 1.0 / 0.2;
      PassParams pp;
      pp.invThreshold = &invThr;
      normaliseEvent(cx, pp, ev);
      ASSERT_EQ(ev.useTable[0] != 0, uniform == 1);
      FixedTransform tr;
      tr.Wx = tnx - 3; tr.Wy = tny - 3; tr.Wz = 1;
      tr.N = tr.Wx * tr.Wy;
      tr.nx = tnx; tr.nxy = nxyz;
      tr.origin = 2 + 1 * tnx;
      ZARN_RANDCONTEXT rc = ztest::seeded(seed);
      const int M = 40 + seed;
      const int p = drawStride(tr.N, M, tr.Wx, tr.Wy, 1, &rc);
      const int c0 = ZARNIntRand(0, tr.N, &rc);
      tr.start(c0, p);
      Node nd;
      NodeBounds b;
      NoTerms terms;
      real best;
      int bestNode;
      scanNode(cx, pp, nd, ev, b, tr, terms, M, best, bestNode);
      // the plain walk
      const real w = (1.0 / 0.2) * (1.0 / 3);
      real rBest = ZARN_INFINITY;
      int rNode = 0, rCount = M;
      for (int k = 0, c = c0; k < M; k++, c = (c + p) % tr.N) {
        const int m = tr.origin + c % tr.Wx + (c / tr.Wx) * tnx;
        real r = 0.0 - 1.0;
        for (int s = 0; s < 3; s++) r += w * (tiVal[m + ev.offset[s]] != evVal[s] ? 1.0 : 0.0);
        const real e = r > 0.0 ? r : 0.0;
        if (e < rBest) {
          rBest = e;
          rNode = m;
          if (e == 0.0) { rCount = k; break; }
        }
      }
      ASSERT_EQ(bestNode, rNode) << seed;
      ASSERT_EQ(ztest::bitsOf(best), ztest::bitsOf(rBest)) << seed;
      ASSERT_EQ(nd.scanCount, rCount) << seed;
    }
  }
}

}  // namespace

namespace {

// A one-variable 9 x 1 x 1 grid with node 4 to simulate and the lags 0, 1, -1, 2, -2, ...
struct LineEvent {
  std::vector<real> val = std::vector<real>(9, 3.0);
  std::vector<int> status = std::vector<int>(9, 0);
  std::vector<real> lo = std::vector<real>(9, 0.0), hi = std::vector<real>(9, 0.0);
  std::vector<int> lx{0, 1, -1, 2, -2, 3, -3, 4, -4}, zero = std::vector<int>(9, 0);
  std::vector<real> w = std::vector<real>(9, 1.0);
  int idx = 0, start = 0, nmax = 2;
  double density = 1.0;
  VarSettings vs;
  BOOLEAN unif = TRUE;
  ZARN_SEARCHNEIGHBORHOOD sn{};
  real *loRow, *hiRow;
  CoreContext cx;
  PassParams pp;
  EventBuffers buf;
  Event ev;
  ZARN_RANDCONTEXT rc = ztest::seeded(3);

  LineEvent() {
    val[4] = ZARN_MISSING_VALUE;
    status[4] = 1;
    sn.size = 9;
    sn.ix = lx.data(); sn.iy = zero.data(); sn.iz = zero.data(); sn.weight = w.data();
    loRow = lo.data();
    hiRow = hi.data();
  }
  void gather(bool inequality) {
    EXPECT_EQ(buf.alloc(1, 9, &ev), 0);
    cx.grid = SimGridView{val.data(), status.data(), 9, 1, 1, 9, 9, 1};
    cx.nb = NeighbourhoodView{&sn, lx.data(), nullptr, &start, &idx, &unif};
    cx.var = &vs;
    cx.inequality = inequality;
    cx.ineqMin = &loRow;
    cx.ineqMax = &hiRow;
    cx.rc = &rc;
    pp.nneighboringNode = &nmax;
    pp.neighboringNodeDensity = &density;
    Node nd;
    decodeNode(cx.grid, false, 0, 4, nd);
    NoTerms terms;
    gatherEvent<PlainRead>(cx, pp, nd, ev, terms);
  }
  std::vector<int> entries() const { return std::vector<int>(ev.entry, ev.entry + ev.varStart[1]); }
  std::vector<int> kinds() const { return std::vector<int>(ev.kind, ev.kind + ev.varStart[1]); }
};

// The slots of an event are counted in ints and a mismatch-table row holds one more: a capacity
// beyond that (neighbour counts summed over the variables of a level, or one count at the int
// limit) is refused with the allocation code before anything is asked for.
TEST(DataEvent, CapacityBeyondTheIntRangeIsRefused) {
  const struct {
    int nvar;
    int64_t capacity;
    int code;
  } cases[] = {{1, 7, 0}, {2, 0, 0}, {1, INT_MAX, -1}, {1, (int64_t)INT_MAX + 1, -1},
               {3, 3 * (int64_t)INT_MAX, -1}};
  for (const auto &c : cases) {
    EventBuffers buf;
    Event ev;
    ev.capacity = -5;
    EXPECT_EQ(buf.alloc(c.nvar, c.capacity, &ev), c.code) << c.capacity;
    EXPECT_EQ(ev.capacity, c.code ? -5 : (c.capacity > 0 ? (int)c.capacity : 1)) << c.capacity;
    if (c.code) {
      EXPECT_EQ(buf.kind.get(), nullptr);
    }
  }
}

// Bound slots fill a full event; informed neighbours farther out replace them, the farthest
// first, while their proportion is above the maximum.
TEST(DataEvent, BoundSlotsAndTheirReplacement) {
  struct Case {
    double pmax;
    std::vector<int> entries, kinds;
  };
  const Case cases[] = {
      {1.0, {1, 2}, {1, 2}},    // never replaced
      {0.5, {1, 3}, {1, 0}},    // one replaced: half is not above one half
      {0.0, {4, 3}, {0, 0}},    // every bound slot replaced, the last filled first
  };
  for (const Case &c : cases) {
    LineEvent le;
    le.val[5] = le.val[3] = ZARN_MISSING_VALUE;
    le.status[5] = -1;
    le.lo[5] = 2.0;
    le.status[3] = -6;  // a flagged upper bound keeps its kind
    le.hi[3] = 5.0;
    le.val[6] = 1.0;
    le.val[2] = 2.0;
    le.vs.maxPropIneq = c.pmax;
    le.gather(true);
    EXPECT_EQ(le.entries(), c.entries) << c.pmax;
    EXPECT_EQ(le.kinds(), c.kinds) << c.pmax;
  }
  // without inequality data the bounded nodes are plain uninformed neighbours
  LineEvent le;
  le.val[5] = ZARN_MISSING_VALUE;
  le.status[5] = -1;
  le.gather(false);
  EXPECT_EQ(le.entries(), (std::vector<int>{2, 3}));
}

// Density 1 draws nothing; density 0.5 keeps entry 1 always and entry 2 when u < 0.5.
TEST(DataEvent, ThinningDraws) {
  LineEvent full;
  const ZARN_RANDCONTEXT before = full.rc;
  full.gather(false);
  EXPECT_TRUE(ztest::sameState(before, full.rc));
  EXPECT_EQ(full.entries(), (std::vector<int>{1, 2}));
  for (int seed = 1; seed <= 20; seed++) {
    LineEvent half;
    half.density = 0.5;
    half.rc = ztest::seeded(seed);
    ZARN_RANDCONTEXT copy = half.rc;
    ZARNDoubleRand(0, &copy);  // entry 1: (1 + 1) 0.5 - 0 = 1 > u always
    const real u2 = ZARNDoubleRand(0, &copy);
    half.gather(false);
    ASSERT_GE(half.ev.varStart[1], 1);
    EXPECT_EQ(half.ev.entry[0], 1);
    if (u2 < 0.5) {
      EXPECT_EQ(half.ev.entry[1], 2) << seed;
    } else {
      EXPECT_NE(half.ev.entry[1], 2) << seed;
    }
  }
}

}  // namespace

namespace {

// Around a random node the mapped event may leave the image: each slot says whether it fits.
TEST(RandomNode, SlotsOutsideTheImageAreTold) {
  EventBuffers buf;
  Event ev;
  ASSERT_EQ(buf.alloc(1, 4, &ev), 0);
  const int lag[4][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, 0, -1}};
  for (int k = 0; k < 4; k++) {
    ev.lagX[k] = lag[k][0];
    ev.lagY[k] = lag[k][1];
    ev.lagZ[k] = lag[k][2];
  }
  TiView T;
  T.nx = 4; T.ny = 3; T.nz = 2; T.nxy = 12; T.nxyz = 24;
  const struct { int m; bool inside[4]; } cases[] = {
      {0, {true, false, true, false}},        // (0, 0, 0)
      {3 + 4 * 2 + 12, {false, true, false, true}},  // (3, 2, 1)
      {1 + 4 * 1 + 12, {true, true, false, true}},   // (1, 1, 1)
  };
  for (const auto &c : cases)
    for (int k = 0; k < 4; k++) EXPECT_EQ(slotInsideImage(T, ev, k, c.m), c.inside[k]) << c.m << " " << k;
}

}  // namespace

namespace {

// Lags (1, 0, 0), (3, 0, 0), (5, 0, 0) mapped at node 0 of a 1-variable 6 x 6 grid into a
// 10 x 10 image under the transform of mode m.
struct MappedLags {
  std::vector<int> lx{0, 1, 3, 5}, zero = std::vector<int>(4, 0), off{0, 1, 3, 5};
  ZARN_SEARCHNEIGHBORHOOD sn{};
  int idx = 0, start = 0;
  real h[3] = {0.5, 0.5, 0.5};
  real ang[3] = {0.0, 0.0, 0.0};
  TiView T;
  CoreContext cx;
  EventBuffers buf;
  Event ev;
  FixedTransform tr;
  bool fits = false;

  MappedLags(int mode, real azimuth) {
    ang[0] = azimuth;
    sn.size = 4;
    sn.ix = lx.data(); sn.iy = zero.data(); sn.iz = zero.data();
    T.nx = 10; T.ny = 10; T.nz = 1; T.nxy = 100; T.nxyz = 100;
    cx.grid.nvar = 1;
    cx.ti = &T;
    cx.nb.sn = &sn;
    cx.nb.offset = off.data();
    cx.nb.start = &start;
    cx.nb.indexOfVar = &idx;
    cx.transformMode = mode;
    for (int a = 0; a < 3; a++) {
      cx.hValue[a] = &h[a];
      cx.angleValue[a] = &ang[a];
    }
    EXPECT_EQ(buf.alloc(1, 3, &ev), 0);
    ev.varStart[0] = 0;
    ev.varStart[1] = 3;
    for (int k = 0; k < 3; k++) ev.entry[k] = k + 1;
    Node nd;
    fits = tr.mapNode(cx, nd, ev);
  }
};

TEST(LagMapping, HomothetyAndRotation) {
  MappedLags half(1, 0.0);  // factor 0.5: 0.5, 1.5, 2.5 round to 0, 1, 2
  ASSERT_TRUE(half.fits);
  EXPECT_EQ(std::vector<int>(half.ev.offset, half.ev.offset + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(half.tr.Wx, 10 - 2);
  MappedLags quarter(2, M_PI / 2);  // azimuth pi/2 turns x into y (cos a ~ 6e-17 rounds to 0)
  ASSERT_TRUE(quarter.fits);
  EXPECT_EQ(std::vector<int>(quarter.ev.lagY, quarter.ev.lagY + 3), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(std::vector<int>(quarter.ev.lagX, quarter.ev.lagX + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(std::vector<int>(quarter.ev.offset, quarter.ev.offset + 3), (std::vector<int>{10, 30, 50}));
  EXPECT_EQ(quarter.tr.Wx, 10);
  EXPECT_EQ(quarter.tr.Wy, 5);
}

// A one-variable 5 x 1 x 1 grid whose node 2 was matched with error e, with its event made
// of the neighbours at lags -2, -1, 1 and 2 of the given statuses.
struct PastedNode {
  std::vector<real> val{1, 1, ZARN_MISSING_VALUE, 1, 1}, tiVal{7, 8, 9};
  std::vector<int> status;
  std::vector<int> lx{0, -2, -1, 1, 2}, zero = std::vector<int>(5, 0);
  int idx = 0, start = 0, missing = 0;
  TiView T;
  VarSettings vs;
  CoreContext cx;
  EventBuffers buf;
  Event ev;
  Node nd;
  int flagged = 0;

  PastedNode(std::vector<int> st, real e, real tolerance, bool inequality) : status(st) {
    T.val = tiVal.data();
    T.nx = 3; T.ny = 1; T.nz = 1; T.nxy = 3; T.nxyz = 3;
    T.missingCount = &missing;
    cx.grid = SimGridView{val.data(), status.data(), 5, 1, 1, 5, 5, 1};
    cx.ti = &T;
    cx.nb.offset = lx.data();
    cx.nb.start = &start;
    cx.nb.indexOfVar = &idx;
    cx.var = &vs;
    cx.inequality = inequality;
    EXPECT_EQ(buf.alloc(1, 4, &ev), 0);
    ev.varStart[0] = 0;
    ev.varStart[1] = 4;
    for (int k = 0; k < 4; k++) ev.entry[k] = k + 1;
    decodeNode(cx.grid, false, 0, 2, nd);
    nd.m = 1;
    nd.error = e;
    PassParams pp;
    pp.tolerance = tolerance;
    NoTerms terms;
    flagged = pasteNode(cx, pp, nd, ev, terms, OutputMaps{});
  }
};

TEST(Paste, FlagsTheNodeAndItsSimulatedOrBoundedNeighbours) {
  const struct {
    real error, tolerance;
    bool inequality;
    std::vector<int> before, after;
    int flagged;
  } cases[] = {
      {0.5, 0.4, true, {1, 0, 1, -2, 5}, {5, 0, 5, -6, 5}, 3},   // datum and flagged entry stay
      {0.4, 0.4, true, {1, 0, 1, -2, 5}, {1, 0, 1, -2, 5}, 0},   // equal to the tolerance
      {0.0, -1.0, true, {-3, 1, -1, 0, 1}, {-7, 5, -5, 0, 5}, 4},  // negative tolerance flags all
      {0.5, 0.0, false, {1, 1, 1, 1, 0}, {5, 5, 5, 5, 0}, 4},
  };
  for (const auto &c : cases) {
    PastedNode p(c.before, c.error, c.tolerance, c.inequality);
    EXPECT_EQ(p.val[2], 8.0);
    EXPECT_EQ(p.status, c.after) << c.error << " " << c.tolerance;
    EXPECT_EQ(p.flagged, c.flagged);
  }
}

TEST(Paste, RelativeDistanceShiftsTheValue) {
  PastedNode p({1, 1, 1, 1, 1}, 0.0, 1.0, false);
  p.vs.relative = true;
  real tiMeanRow[1] = {5.0};
  real *tiMean[1] = {tiMeanRow};
  real dataMean = ZARN_MISSING_VALUE;
  p.cx.tiMean = tiMean;
  p.cx.dataMean = &dataMean;
  p.ev.mean[0] = 100.0;
  p.ev.bestCandMean[0] = 2.0;
  // a matched candidate: value - its pattern mean + the event mean
  EXPECT_EQ(pasteValue(p.cx, p.nd, p.ev, 0), 8.0 - 2.0 + 100.0);
  // a random node: the image mean stands for the pattern mean
  p.nd.fallback = true;
  EXPECT_EQ(pasteValue(p.cx, p.nd, p.ev, 0), 8.0 - 5.0 + 100.0);
  // an empty event, no data mean: the value minus the image mean
  p.ev.varStart[1] = 0;
  EXPECT_EQ(pasteValue(p.cx, p.nd, p.ev, 0), 8.0 - 5.0);
  dataMean = 3.0;
  EXPECT_EQ(pasteValue(p.cx, p.nd, p.ev, 0), 8.0 - 5.0 + 3.0);
}

}  // namespace
