// Tests of the candidate windows of the pyramid level simulators: exact against a brute force
// over every position, the windows worked by hand, and the node maps of a built pyramid.
#include <math.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pyramid/level_window.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid_fixture.hpp"

namespace {

using namespace ztest;
using zarn::detail::LagRange;
using zarn::detail::levelWindowAllLevels;
using zarn::detail::levelWindowCondToCoarse;
using zarn::detail::levelWindowCondToFine;
using zarn::detail::TiWindow;
using zarn::detail::tiWindowOfLags;

// Coarse counterpart of fine position i: the nearest coarse node, an exact half toward zero,
// rounded as the pyramid construction rounds it.
int coarseOf(int i, int k, int s) {
  return k < 2 ? i : zarn::detail::nearestTowardZero((double)(i - s) / k);
}
int fineOf(int c, int k, int s) { return k < 2 ? c : s + k * c; }

// Whether every lag of the range, read from position p, falls inside an axis of n nodes.
bool readsInside(int p, int n, LagRange r) { return p + r.lo >= 0 && p + r.hi <= n - 1; }
bool admits(TiWindow w, int p) { return w.first <= p && p <= w.last; }
bool sameWindow(TiWindow a, TiWindow b) {
  return (a.empty() && b.empty()) || (a.first == b.first && a.last == b.last);
}
std::string text(TiWindow w) {
  return w.empty() ? "empty" : std::to_string(w.first) + ".." + std::to_string(w.last);
}

int uniform(std::mt19937 &g, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); }
LagRange randomLags(std::mt19937 &g, int reach) { return {-uniform(g, 0, reach), uniform(g, 0, reach)}; }

// The window of the finer simulated level as the rounding formulas give it in real
// arithmetic, with or without raising a lower bound that falls on a half-way fine position.
TiWindow halfRuleInReals(int nF, LagRange sim, int nC, LagRange cond, int k, int s, bool raise) {
  if (nC - (cond.hi - cond.lo) < 1) return {0, -1};
  if (k < 2) return {std::max(-sim.lo, -cond.lo), std::min(nF - 1 - sim.hi, nC - 1 - cond.hi)};
  const double lo = (-cond.lo - 0.5) * k + s;
  const int first = (int)ceil(lo) + (raise && cond.lo < 0 && lo == floor(lo));
  const int last = (int)((nC - 1 - cond.hi + 0.5) * k + s);
  return {std::max(-sim.lo, first), std::min(nF - 1 - sim.hi, last)};
}

// The window of the coarser simulated level by real floor and ceiling.
TiWindow floorCeilInReals(int nC, LagRange sim, int nF, LagRange cond, int k, int s) {
  if (nF - (cond.hi - cond.lo) < 1) return {0, -1};
  if (k < 2) return {std::max(-sim.lo, -cond.lo), std::min(nC - 1 - sim.hi, nF - 1 - cond.hi)};
  return {std::max(-sim.lo, (int)ceil((double)(-cond.lo - s) / k)),
          std::min(nC - 1 - sim.hi, (int)floor((double)(nF - 1 - cond.hi - s) / k))};
}

// The all-levels window narrowed upward by truncating division and downward by real ceiling
// and truncation, without the raise of a half-way lower bound.
TiWindow chainInReals(int level, int nlevel, const int *n, const LagRange *lags, const int *k,
                      const int *sh) {
  std::vector<int> st((size_t)nlevel), wd((size_t)nlevel);
  for (int j = 0; j < nlevel; j++) {
    st[j] = -lags[j].lo;
    wd[j] = n[j] - (lags[j].hi - lags[j].lo);
  }
  auto overlap = [&](int j, int o) {
    const int s = std::max(st[o], st[j]);
    wd[j] = std::min(st[j] + wd[j], st[o] + wd[o]) - s;
    st[j] = s;
  };
  for (int j = 1; j <= level; j++) {
    const int kk = k[j - 1];
    if (kk < 2) { overlap(j, j - 1); continue; }
    const int a = st[j - 1] - sh[j - 1];
    const int s = std::max(a / kk + (a % kk > 0), st[j]);
    const int e = (a + wd[j - 1] - 1) / kk;
    wd[j] = std::min(e, st[j] + wd[j] - 1) - s + 1;
    st[j] = s;
  }
  for (int j = nlevel - 2; j >= level; j--) {
    const int kk = k[j];
    if (kk < 2) { overlap(j, j + 1); continue; }
    const int s = std::max((int)ceil(sh[j] + (st[j + 1] - 0.5) * kk), st[j]);
    const int e = (int)trunc(sh[j] + (st[j + 1] + wd[j + 1] - 0.5) * kk);
    wd[j] = std::min(e, st[j] + wd[j] - 1) - s + 1;
    st[j] = s;
  }
  return {st[level], st[level] + wd[level] - 1};
}

// Every factor 0 to 5 and every shift below it, on training images of unrelated sizes: a
// position is admitted exactly when both parts read inside both images. The windows equal the
// real-arithmetic forms, except that the form without the raise admits, at even factors only,
// a half-way fine position whose coarse node lies one node outside the coarse window.
TEST(LevelWindow, TwoLevelWindowsAreExact) {
  std::mt19937 gen(35);
  int halfWayAdmitted = 0;
  for (int k = 0; k <= 5; k++)
    for (int s = 0; s < std::max(k, 1); s++)
      for (int trial = 0; trial < 400; trial++) {
        const int nF = uniform(gen, 1, 40), nC = uniform(gen, 1, 20);
        const LagRange sim = randomLags(gen, 6), cond = randomLags(gen, 6);
        SCOPED_TRACE("k " + std::to_string(k) + " shift " + std::to_string(s) + " nF " +
                     std::to_string(nF) + " nC " + std::to_string(nC) + " lags " +
                     std::to_string(sim.lo) + ".." + std::to_string(sim.hi) + " / " +
                     std::to_string(cond.lo) + ".." + std::to_string(cond.hi));

        const TiWindow toCoarse = levelWindowCondToCoarse(nF, sim, nC, cond, k, s);
        for (int p = -4; p < nF + 4; p++)
          ASSERT_EQ(admits(toCoarse, p),
                    readsInside(p, nF, sim) && readsInside(coarseOf(p, k, s), nC, cond))
              << "fine position " << p << " in window " << text(toCoarse);
        EXPECT_TRUE(sameWindow(toCoarse, halfRuleInReals(nF, sim, nC, cond, k, s, true)));
        const TiWindow unraised = halfRuleInReals(nF, sim, nC, cond, k, s, false);
        if (!sameWindow(toCoarse, unraised)) {
          EXPECT_EQ(k % 2, 0);
          EXPECT_EQ(unraised.first + 1, toCoarse.first);
          EXPECT_EQ(unraised.last, toCoarse.last);
          halfWayAdmitted++;
        }

        const TiWindow toFine = levelWindowCondToFine(nC, sim, nF, cond, k, s);
        for (int p = -4; p < nC + 4; p++)
          ASSERT_EQ(admits(toFine, p),
                    readsInside(p, nC, sim) && readsInside(fineOf(p, k, s), nF, cond))
              << "coarse position " << p << " in window " << text(toFine);
        EXPECT_TRUE(sameWindow(toFine, floorCeilInReals(nC, sim, nF, cond, k, s)));
      }
  EXPECT_GT(halfWayAdmitted, 0);
}

// Chains of two to five levels with factors 0 to 5, on the sizes and shifts the pyramid
// construction gives and on unrelated ones: a position of any level is admitted exactly when
// every level's part reads inside its image at the position's counterpart. Wherever the
// real-arithmetic narrowing admits only such positions, the window is the same.
TEST(LevelWindow, AllLevelsWindowIsExact) {
  std::mt19937 gen(36);
  int narrowed = 0;
  for (int trial = 0; trial < 4000; trial++) {
    const int nlevel = uniform(gen, 2, 5);
    const bool built = trial % 2 == 0;
    std::vector<int> n((size_t)nlevel), k((size_t)nlevel - 1), sh((size_t)nlevel - 1);
    std::vector<LagRange> lags((size_t)nlevel);
    n[0] = uniform(gen, 1, built ? 80 : 30);
    for (int j = 0; j + 1 < nlevel; j++) {
      k[j] = uniform(gen, 0, 5);
      if (built) {
        if (k[j] >= n[j]) k[j] = 0;
        ASSERT_EQ(ZARNPyramidReduceDimension(n[j], k[j], &n[j + 1], &sh[j]), 0);
      } else {
        sh[j] = uniform(gen, 0, std::max(k[j] - 1, 0));
        n[j + 1] = uniform(gen, 1, 30);
      }
    }
    for (int j = 0; j < nlevel; j++)
      lags[j] = uniform(gen, 0, 3) == 0 ? LagRange{0, 0} : randomLags(gen, 4);

    for (int level = 0; level < nlevel; level++) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " level " + std::to_string(level));
      const TiWindow w =
          levelWindowAllLevels(level, nlevel, n.data(), lags.data(), k.data(), sh.data());
      for (int p = -3; p < n[level] + 3; p++) {
        bool inside = readsInside(p, n[level], lags[level]);
        for (int j = level - 1, q = p; j >= 0; j--) {
          q = fineOf(q, k[j], sh[j]);
          inside = inside && readsInside(q, n[j], lags[j]);
        }
        for (int j = level + 1, q = p; j < nlevel; j++) {
          q = coarseOf(q, k[j - 1], sh[j - 1]);
          if (built && inside) {
            ASSERT_TRUE(q >= 0 && q < n[j]) << "the built map leaves the image";
          }
          inside = inside && readsInside(q, n[j], lags[j]);
        }
        ASSERT_EQ(admits(w, p), inside) << "position " << p << " in window " << text(w);
      }
      const TiWindow inReals =
          chainInReals(level, nlevel, n.data(), lags.data(), k.data(), sh.data());
      if (!w.empty()) {
        ASSERT_TRUE(admits(inReals, w.first) && admits(inReals, w.last));
      }
      narrowed += !sameWindow(w, inReals);
    }
  }
  EXPECT_GT(narrowed, 0);
}

// Windows worked by hand; last < first stands for an empty window.
TEST(LevelWindow, WindowsWorkedByHand) {
  struct Row {
    const char *what;
    bool toCoarse;
    int nSim;
    LagRange sim;
    int nCond;
    LagRange cond;
    int k, s, first, last;
  };
  const std::vector<Row> rows = {
      {"factor 2, shift 0: half-way fine 3 goes to coarse 1", true, 19, {0, 0}, 10, {-2, 2}, 2, 0, 4, 15},
      {"factor 3, shift 1, six coarse nodes", true, 18, {0, 0}, 6, {-1, 1}, 3, 1, 3, 14},
      {"further limited by the simulated part", true, 19, {-5, 4}, 10, {-2, 2}, 2, 0, 5, 14},
      {"coarse lags 0..0, factor 4, shift 1", true, 16, {0, 2}, 3, {0, 0}, 4, 1, 0, 11},
      {"empty conditioning part: the simulated box", true, 18, {-2, 1}, 6, {0, 0}, 3, 1, 2, 16},
      {"conditioning pattern wider than the coarse image", true, 19, {0, 0}, 4, {-2, 2}, 2, 0, 0, -1},
      {"factor 0: overlap of the two boxes", true, 12, {-1, 3}, 12, {-4, 0}, 0, 0, 4, 8},
      {"factor 1: overlap of the two boxes", false, 12, {-1, 3}, 12, {-4, 0}, 1, 0, 4, 8},
      {"factor 2, shift 1, fine lags -2..3 on 20 nodes", false, 10, {0, 0}, 20, {-2, 3}, 2, 1, 1, 7},
      {"further limited by the coarse extents", false, 10, {0, 4}, 20, {-2, 3}, 2, 1, 1, 5},
      {"both parts empty: every coarse node of the fine image", false, 6, {0, 0}, 18, {0, 0}, 3, 1, 0, 5},
      {"a coarse node whose fine node is beyond the fine image", false, 6, {0, 0}, 15, {0, 0}, 3, 1, 0, 4},
      {"fine pattern wider than the fine image", false, 10, {0, 0}, 5, {-3, 2}, 2, 0, 0, -1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const TiWindow w = r.toCoarse ? levelWindowCondToCoarse(r.nSim, r.sim, r.nCond, r.cond, r.k, r.s)
                                  : levelWindowCondToFine(r.nSim, r.sim, r.nCond, r.cond, r.k, r.s);
    EXPECT_EQ(text(w), text({r.first, r.last}));
  }

  struct ChainRow {
    const char *what;
    int level;
    std::vector<int> n;
    std::vector<LagRange> lags;
    std::vector<int> k, s;
    int first, last;
  };
  const std::vector<ChainRow> chains = {
      {"two levels, node of the finer", 0, {19, 10}, {{0, 0}, {-2, 2}}, {2}, {0}, 4, 15},
      {"two levels, node of the coarser", 1, {20, 10}, {{-2, 3}, {0, 0}}, {2}, {1}, 1, 7},
      {"a fine window that ends before the shift refuses coarse node 0", 1, {6, 2}, {{0, 5}, {0, 0}},
       {3}, {1}, 0, -1},
      {"an empty coarse window empties the finer level", 0, {10, 2}, {{0, 0}, {0, 2}}, {5}, {2}, 0, -1},
      {"three levels, the finest: fine 5 is half-way and goes to coarse 2", 0, {24, 12, 4},
       {{-3, 2}, {-1, 1}, {-1, 0}}, {2, 3}, {0, 1}, 6, 21},
      {"three levels, the middle one narrowed from both sides", 1, {24, 12, 4},
       {{-3, 2}, {-1, 1}, {-1, 0}}, {2, 3}, {0, 1}, 3, 10},
      {"three levels, the coarsest", 2, {24, 12, 4}, {{-3, 2}, {-1, 1}, {-1, 0}}, {2, 3}, {0, 1}, 1, 3},
      {"one level", 0, {7}, {{-2, 1}}, {}, {}, 2, 5},
  };
  for (const ChainRow &r : chains) {
    SCOPED_TRACE(r.what);
    const TiWindow w = levelWindowAllLevels(r.level, (int)r.n.size(), r.n.data(), r.lags.data(),
                                            r.k.data(), r.s.data());
    EXPECT_EQ(text(w), text({r.first, r.last}));
  }

  EXPECT_EQ(text(tiWindowOfLags(10, {-2, 3})), "2..6");
  EXPECT_EQ(text(tiWindowOfLags(5, {-2, 3})), "empty");
  EXPECT_EQ(text(tiWindowOfLags(1, {0, 0})), "0..0");
}

// The windows of each axis, taken together, hold for the training-image node maps of a built
// three-level pyramid (factors 2, 3 along x; 4, 1 along y; 0, 5 along z; shifts 0 and 1): a
// node is in all three windows exactly when every part reads inside its image at the node's
// counterpart found through the maps.
TEST(LevelWindow, WindowsHoldForTheNodeMapsOfABuiltPyramid) {
  PyramidInput p({20, 15, 7}, {"v"}, 1, {24, 19, 9});
  p.levels(2, {2, 3}, {4, 1}, {0, 5});
  p.variable(0, 2, PYRAMID_CONTINUOUS);
  ZARN_IMAGE *ti = p.ti(0);
  for (int i = 0; i < ti->grid->nxyz; i++) ti->var[i] = (i % 7) / 7.0;
  PyramidRun r(&p.in, {0});
  ASSERT_EQ(r.build(), 0);
  const int nlevel = r.n + 1;
  std::vector<const ZARN_GRID *> g((size_t)nlevel);
  for (int j = 0; j < nlevel; j++) g[j] = r.tiLevel[j][0].grid;
  ASSERT_EQ(r.tiShift[0][1][0], 1);
  ASSERT_EQ(r.tiShift[1][0][0], 1);
  ASSERT_EQ(r.tiShift[2][1][0], 1);

  auto axisSize = [&](int j, int a) {
    return a == 0 ? g[j]->nx : (a == 1 ? g[j]->ny : g[j]->nz);
  };
  auto coord = [&](int j, int node, int a) {
    return a == 0 ? node % g[j]->nx : (a == 1 ? (node % g[j]->nxy) / g[j]->nx : node / g[j]->nxy);
  };
  const int *factor[3] = {p.in.pyramidGeneralParameters->kx, p.in.pyramidGeneralParameters->ky,
                          p.in.pyramidGeneralParameters->kz};

  std::mt19937 gen(37);
  for (int trial = 0; trial < 60; trial++) {
    std::vector<std::vector<LagRange>> lags(3, std::vector<LagRange>((size_t)nlevel));
    for (int a = 0; a < 3; a++)
      for (int j = 0; j < nlevel; j++) lags[a][j] = randomLags(gen, a == 2 ? 2 : 4);
    auto insideAt = [&](int j, int node) {
      for (int a = 0; a < 3; a++)
        if (!readsInside(coord(j, node, a), axisSize(j, a), lags[a][j])) return false;
      return true;
    };
    for (int level = 0; level < nlevel; level++) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " level " + std::to_string(level));
      TiWindow all[3] = {}, toCoarse[3] = {}, toFine[3] = {};
      for (int a = 0; a < 3; a++) {
        int n[3], sh[2];
        for (int j = 0; j < nlevel; j++) n[j] = axisSize(j, a);
        for (int j = 0; j + 1 < nlevel; j++) sh[j] = r.tiShift[a][j][0];
        all[a] = levelWindowAllLevels(level, nlevel, n, lags[a].data(), factor[a], sh);
        if (level + 1 < nlevel)
          toCoarse[a] = levelWindowCondToCoarse(n[level], lags[a][level], n[level + 1], lags[a][level + 1],
                                                factor[a][level], sh[level]);
        if (level > 0)
          toFine[a] = levelWindowCondToFine(n[level], lags[a][level], n[level - 1], lags[a][level - 1],
                                            factor[a][level - 1], sh[level - 1]);
      }
      auto inWindows = [&](const TiWindow *w, int node) {
        for (int a = 0; a < 3; a++)
          if (!admits(w[a], coord(level, node, a))) return false;
        return true;
      };
      for (int c = 0; c < g[level]->nxyz; c++) {
        bool inside = insideAt(level, c);
        bool chain = inside;
        for (int j = level - 1, q = c; j >= 0; j--) {
          q = r.tiC2F[j][0][q];
          if (j == level - 1) {
            ASSERT_EQ(inWindows(toFine, c), inside && insideAt(j, q)) << "node " << c;
          }
          chain = chain && insideAt(j, q);
        }
        for (int j = level + 1, q = c; j < nlevel; j++) {
          q = r.tiF2C[j - 1][0][q];
          if (j == level + 1) {
            ASSERT_EQ(inWindows(toCoarse, c), inside && insideAt(j, q)) << "node " << c;
          }
          chain = chain && insideAt(j, q);
        }
        ASSERT_EQ(inWindows(all, c), chain) << "node " << c;
      }
    }
  }
}

}  // namespace
