// Simulation paths: random, unilateral and distance-guided orders, and the OpenMP twins.
#include <gtest/gtest.h>

#include <math.h>
#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "neighbourhood/zarn_neighbourhood.h"

namespace {

typedef std::vector<int> Ints;

struct Ctx {
  ZARN_RANDCONTEXT c;
  explicit Ctx(int seed) {
    ZARNInitRandContext(&c);
    ZARNDoubleRand(seed, &c);
  }
  real next() { return ZARNDoubleRand(0, &c); }
};

Ints iota(int n, int first = 0) {
  Ints v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

bool isPermutationOf(Ints a, Ints b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

TEST(PathRandom, ShufflesAndDrawsNothingWhenEmpty) {
  Ctx a(11), b(11);
  Ints path = iota(10), ref = iota(10);
  EXPECT_EQ(ZARNPathRandom(10, path.data(), &a.c), 0);
  ZARNRandomizeListOfInt(10, ref.data(), &b.c);
  EXPECT_EQ(path, ref);
  Ctx c(5), d(5);
  EXPECT_EQ(ZARNPathRandom(0, path.data(), &c.c), 0);
  EXPECT_EQ(ZARNPathRandom(0, NULL, &c.c), 0);
  EXPECT_EQ(c.next(), d.next());
  EXPECT_EQ(ZARNPathRandom(3, NULL, &c.c), -20);
}

TEST(PathUnilateral, RasterOrders) {
  struct Case {
    Ints order;
    Ints expected;
  } cases[] = {
      {{1, 2, 3}, {0, 1, 2, 3, 4, 5}},
      {{-1, 2, 3}, {2, 1, 0, 5, 4, 3}},
      {{2, 1, 3}, {0, 3, 1, 4, 2, 5}},
      {{-2, -1, 3}, {5, 2, 4, 1, 3, 0}},
      {{1, -2, 3}, {3, 4, 5, 0, 1, 2}},
  };
  for (const Case &c : cases)
    for (int seed : {1, 2, 3}) {
      Ctx ctx(seed);
      Ints path = {4, 0, 5, 2, 1, 3};
      std::shuffle(path.begin(), path.end(), std::mt19937(seed));
      EXPECT_EQ(ZARNPathUnilateral3D(6, path.data(), 3, 2, 1, (int *)c.order.data(), &ctx.c), 0);
      EXPECT_EQ(path, c.expected);
    }
}

TEST(PathUnilateral, ZeroComponentsAreRandom) {
  // u = (0, 2, 1) on 4x3x2: y slowest, then z, and the x positions of each line in random order.
  const int nx = 4, ny = 3, nz = 2;
  Ints order = {0, 2, 1};
  Ctx ctx(3);
  Ints path = iota(nx * ny * nz);
  ASSERT_EQ(ZARNPathUnilateral3D((int)path.size(), path.data(), nx, ny, nz, order.data(), &ctx.c), 0);
  for (size_t p = 0; p < path.size(); p++) {
    int line = (int)p / nx;  // position in the (y, z) raster
    int node = path[p];
    EXPECT_EQ(node / (nx * ny), line % nz);
    EXPECT_EQ(node / nx % ny, line / nz);
  }
  // Every key 0.5 U with u = 0: a random order that follows the draws.
  Ints zero = {0, 0, 0};
  Ctx a(9), b(9);
  path = iota(12);
  ASSERT_EQ(ZARNPathUnilateral3D(12, path.data(), 3, 2, 2, zero.data(), &a.c), 0);
  std::vector<std::pair<real, int>> keys;
  for (int i = 0; i < 12; i++) keys.push_back({b.next(), i});
  std::stable_sort(keys.begin(), keys.end(), [](auto x, auto y) { return x.first < y.first; });
  for (int p = 0; p < 12; p++) EXPECT_EQ(path[p], keys[p].second);
}

TEST(PathUnilateral, FourDimensionalOrders) {
  const int nx = 3, ny = 2, nz = 2, nvar = 2, nxyz = nx * ny * nz;
  Ints variableSlowest = {1, 2, 3, 4}, variableFastest = {2, 3, 4, 1};
  Ctx ctx(4);
  Ints path = iota(nxyz * nvar);
  std::shuffle(path.begin(), path.end(), std::mt19937(4));
  ASSERT_EQ(ZARNPathUnilateral4D((int)path.size(), path.data(), nx, ny, nz, nvar, variableSlowest.data(), &ctx.c), 0);
  EXPECT_EQ(path, iota(nxyz * nvar));
  ASSERT_EQ(ZARNPathUnilateral4D((int)path.size(), path.data(), nx, ny, nz, nvar, variableFastest.data(), &ctx.c), 0);
  for (int k = 0; k < nxyz; k++) {
    EXPECT_EQ(path[2 * k], k);
    EXPECT_EQ(path[2 * k + 1], nxyz + k);
  }
  Ints reversed = {1, 2, 3, -4};
  ASSERT_EQ(ZARNPathUnilateral4D((int)path.size(), path.data(), nx, ny, nz, nvar, reversed.data(), &ctx.c), 0);
  EXPECT_EQ(path[0], nxyz);
  EXPECT_EQ(path[nxyz], 0);
}

TEST(PathUnilateral, EmptyPathAndBadArguments) {
  Ints order = {1, 2, 3, 4};
  Ctx a(2), b(2);
  Ints path = {0};
  EXPECT_EQ(ZARNPathUnilateral3D(0, path.data(), 2, 2, 2, order.data(), &a.c), 0);
  EXPECT_EQ(ZARNPathUnilateral4D(-1, path.data(), 2, 2, 2, 1, order.data(), &a.c), 0);
  EXPECT_EQ(a.next(), b.next());
  EXPECT_EQ(ZARNPathUnilateral3D(1, path.data(), 0, 2, 2, order.data(), &a.c), -601);
  EXPECT_EQ(ZARNPathUnilateral4D(1, path.data(), 2, 2, 2, 0, order.data(), &a.c), -51);
  EXPECT_EQ(ZARNPathUnilateral3D(1, path.data(), 2, 2, 2, NULL, &a.c), -20);
}

// ---------------------------------------------------------------------------------------------
// Distance-guided paths.

enum Kind { PDF, SORT, SUM_PDF, SUM_SORT };

struct Input {
  int nx, ny, nz, nvar;
  real sx, sy, sz;
  Ints status;  // nvar * nxyz
  Ints path;
  int nxyz() const { return nx * ny * nz; }
};

// Runs one builder: vector form or not, serial (nth = 0) or OpenMP.
int build(Kind kind, bool vector, const Input &in, Ints &path, real strength, real pw, int seed, int nth = 0) {
  Ctx ctx(seed);
  Ints status = in.status;
  const int n = (int)path.size();
  int *p = path.data(), *s = status.data();
  int rc = 0;
  const int nx = in.nx, ny = in.ny, nz = in.nz, nv = in.nvar;
  const real sx = in.sx, sy = in.sy, sz = in.sz;
  ZARN_RANDCONTEXT *c = &ctx.c;
  if (nth == 0) {
    if (!vector) {
      switch (kind) {
        case PDF: rc = ZARNPathDistancePdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c); break;
        case SORT: rc = ZARNPathDistanceSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c); break;
        case SUM_PDF: rc = ZARNPathDistanceSumPdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c); break;
        case SUM_SORT: rc = ZARNPathDistanceSumSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c); break;
      }
    } else {
      switch (kind) {
        case PDF: rc = ZARNVectorPathDistancePdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c); break;
        case SORT: rc = ZARNVectorPathDistanceSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c); break;
        case SUM_PDF:
          rc = ZARNVectorPathDistanceSumPdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c);
          break;
        case SUM_SORT:
          rc = ZARNVectorPathDistanceSumSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c);
          break;
      }
    }
  } else {
    if (!vector) {
      switch (kind) {
        case PDF: rc = ZARNOMPPathDistancePdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c, nth); break;
        case SORT: rc = ZARNOMPPathDistanceSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c, nth); break;
        case SUM_PDF:
          rc = ZARNOMPPathDistanceSumPdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c, nth);
          break;
        case SUM_SORT:
          rc = ZARNOMPPathDistanceSumSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c, nth);
          break;
      }
    } else {
      switch (kind) {
        case PDF: rc = ZARNOMPVectorPathDistancePdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c, nth); break;
        case SORT:
          rc = ZARNOMPVectorPathDistanceSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, strength, c, nth);
          break;
        case SUM_PDF:
          rc = ZARNOMPVectorPathDistanceSumPdfRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c, nth);
          break;
        case SUM_SORT:
          rc = ZARNOMPVectorPathDistanceSumSortRandom(n, p, s, nx, ny, nz, nv, sx, sy, sz, pw, strength, c, nth);
          break;
      }
    }
  }
  EXPECT_EQ(status, in.status) << "the status array must come back unchanged";
  return rc;
}

// A random input: conditioning data with the given density per variable; the path holds the
// entries still to simulate (node-by-node) or the nodes with something to simulate (vector).
Input randomInput(int nx, int ny, int nz, int nvar, double density, unsigned seed, bool vector) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Input in{nx, ny, nz, nvar, 1.0, 1.5, 0.5, {}, {}};
  const int nxyz = in.nxyz();
  in.status.resize((size_t)nvar * nxyz);
  for (auto &s : in.status) s = u(gen) < density ? 0 : (u(gen) < 0.9 ? 1 : -1);
  if (vector) {
    for (int k = 0; k < nxyz; k++)
      for (int v = 0; v < nvar; v++)
        if (in.status[v * nxyz + k] != 0) { in.path.push_back(k); break; }
  } else {
    for (int e = 0; e < nvar * nxyz; e++)
      if (in.status[e] != 0) in.path.push_back(e);
  }
  std::shuffle(in.path.begin(), in.path.end(), gen);
  return in;
}

// Brute-force nearest distance of every entry to the data of its variable (or, with none
// anywhere, to the given source entry), mixed over the variables.
std::vector<real> nearestMixed(const Input &in, int source = -1) {
  const int nxyz = in.nxyz();
  std::vector<real> d((size_t)in.nvar * nxyz, 0.0);
  for (int v = 0; v < in.nvar; v++) {
    std::vector<int> src;
    for (int k = 0; k < nxyz; k++)
      if (in.status[v * nxyz + k] == 0 || v * nxyz + k == source) src.push_back(k);
    if (src.empty()) continue;
    for (int k = 0; k < nxyz; k++) {
      real best = 1e300;
      for (int s : src) {
        real dx = (k % in.nx - s % in.nx) * in.sx, dy = (k / in.nx % in.ny - s / in.nx % in.ny) * in.sy,
             dz = (k / (in.nx * in.ny) - s / (in.nx * in.ny)) * in.sz;
        best = std::min(best, sqrt(dx * dx + dy * dy + dz * dz));
      }
      d[v * nxyz + k] = best;
    }
  }
  std::vector<real> mixed = d;
  for (int k = 0; k < nxyz; k++)
    for (int v = 0; v < in.nvar; v++) {
      real s = 0;
      for (int w = 0; w < in.nvar; w++)
        if (w != v) s += d[w * nxyz + k];
      mixed[v * nxyz + k] = d[v * nxyz + k] + s / in.nvar;
    }
  return mixed;
}

// Order of path positions by key, ties in path order.
Ints orderBy(const Ints &path, const std::vector<real> &keyOfPosition) {
  Ints idx = iota((int)path.size());
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return keyOfPosition[a] < keyOfPosition[b]; });
  Ints out;
  for (int i : idx) out.push_back(path[i]);
  return out;
}

TEST(PathDistance, EveryBuilderGivesAPermutationAndDrawsNothingWhenEmpty) {
  for (bool vector : {false, true})
    for (Kind kind : {PDF, SORT, SUM_PDF, SUM_SORT})
      for (double density : {0.0, 0.05, 0.5}) {
        Input in = randomInput(7, 5, 3, 2, density, 100 + kind, vector);
        Ints path = in.path;
        ASSERT_EQ(build(kind, vector, in, path, 0.7, 1.5, 3), 0);
        EXPECT_TRUE(isPermutationOf(path, in.path)) << kind << " " << vector;
        Ints empty;
        Ctx a(8), b(8);
        Ints status = in.status;
        EXPECT_EQ(ZARNPathDistancePdfRandom(0, empty.data(), status.data(), 7, 5, 3, 2, 1, 1, 1, 0.5, &a.c), 0);
        EXPECT_EQ(ZARNVectorPathDistanceSumSortRandom(0, NULL, NULL, 7, 5, 3, 2, 1, 1, 1, 2, 0.5, &a.c), 0);
        EXPECT_EQ(a.next(), b.next());
      }
}

TEST(PathDistance, BadArguments) {
  Ints path = {0, 1}, status = {1, 1, 1, 1};
  Ctx c(1);
  EXPECT_EQ(ZARNPathDistanceSortRandom(2, path.data(), NULL, 2, 2, 1, 1, 1, 1, 1, 0.5, &c.c), -20);
  EXPECT_EQ(ZARNPathDistanceSortRandom(2, NULL, status.data(), 2, 2, 1, 1, 1, 1, 1, 0.5, &c.c), -20);
  EXPECT_EQ(ZARNPathDistancePdfRandom(2, path.data(), status.data(), 2, 0, 1, 1, 1, 1, 1, 0.5, &c.c), -602);
  EXPECT_EQ(ZARNVectorPathDistancePdfRandom(2, path.data(), status.data(), 2, 2, -1, 1, 1, 1, 1, 0.5, &c.c), -603);
  EXPECT_EQ(ZARNPathDistanceSumPdfRandom(2, path.data(), status.data(), 2, 2, 1, 0, 1, 1, 1, 2, 0.5, &c.c), -51);
  EXPECT_EQ(ZARNOMPPathDistanceSumPdfRandom(2, path.data(), status.data(), 2, 2, 1, -2, 1, 1, 1, 2, 0.5, &c.c, 2), -50);
}

// Strength 1: the sort key is the normalised mixed distance alone, so the path follows the
// brute-force distances, ties in the incoming order.
TEST(PathDistance, SortWithFullStrengthFollowsMixedDistance) {
  for (int nvar : {1, 2, 3}) {
    Input in = randomInput(9, 6, 4, nvar, 0.03, 40 + nvar, false);
    Ints path = in.path;
    ASSERT_EQ(build(SORT, false, in, path, 1.0, 0, 5), 0);
    std::vector<real> d = nearestMixed(in), key;
    for (int e : in.path) key.push_back(d[e]);
    Ints expected = orderBy(in.path, key);
    for (size_t p = 0; p < path.size(); p++) EXPECT_NEAR(d[path[p]], d[expected[p]], 1e-12) << p;
  }
}

// Two variables on a line, data of variable 0 only at node 0: variable 0 at node k is at k,
// variable 1 at k/2 (the factor is 1/nvar).
TEST(PathDistance, MixingUsesOneOverNvar) {
  const int nx = 9;
  Input in{nx, 1, 1, 2, 1.0, 1.0, 1.0, Ints(2 * nx, 1), {}};
  in.status[0] = 0;
  for (int e = 1; e < 2 * nx; e++) in.path.push_back(e);
  Ints path = in.path;
  ASSERT_EQ(build(SORT, false, in, path, 1.0, 0, 2), 0);
  std::vector<real> key;
  for (int e : in.path) key.push_back(e < nx ? e : 0.5 * (e - nx));
  EXPECT_EQ(path, orderBy(in.path, key));
}

// Strength 0 in the sort forms: the key is the draw alone, one per entry in path order.
TEST(PathDistance, SortWithoutStrengthFollowsTheDraws) {
  for (Kind kind : {SORT, SUM_SORT})
    for (bool vector : {false, true}) {
      Input in = randomInput(6, 6, 2, 2, 0.1, 7, vector);
      Ints path = in.path;
      ASSERT_EQ(build(kind, vector, in, path, 0.0, 2.0, 13), 0);
      Ctx ref(13);
      std::vector<real> key;
      for (size_t i = 0; i < in.path.size(); i++) key.push_back(ref.next());
      EXPECT_EQ(path, orderBy(in.path, key)) << kind << " " << vector;
    }
}

// Entries all at the same distance: a plain shuffle with the same draws.
TEST(PathDistance, FlatDistancesGivePlainShuffle) {
  // Every entry of a 2x2 grid touches the datum at node 0 except the diagonal; keep the three
  // nodes at distance 1 from data at nodes 0 and 3.
  Input in{3, 1, 1, 1, 1.0, 1.0, 1.0, {0, 1, 0}, {1}};
  for (bool vector : {false, true})
    for (Kind kind : {PDF, SORT, SUM_PDF, SUM_SORT}) {
      Input flat{5, 1, 1, 1, 1.0, 1.0, 1.0, {0, 1, 0, 1, 0}, {3, 1}};
      Ints path = flat.path, ref = flat.path;
      ASSERT_EQ(build(kind, vector, flat, path, 0.8, 2.0, 21), 0);
      Ctx c(21);
      ZARNRandomizeListOfInt((int)ref.size(), ref.data(), &c.c);
      EXPECT_EQ(path, ref) << kind << " " << vector;
    }
}

// No conditioning entry at all: the nearest forms grow the path around one random entry (one
// extra draw), the summed forms shuffle.
TEST(PathDistance, NoConditioningData) {
  Input in = randomInput(8, 4, 3, 2, 0.0, 77, false);
  const int n = (int)in.path.size();
  for (bool vector : {false, true}) {
    Input use = vector ? randomInput(8, 4, 3, 2, 0.0, 77, true) : in;
    Ints path = use.path;
    ASSERT_EQ(build(SORT, vector, use, path, 1.0, 0, 31), 0);
    Ctx c(31);
    int source = use.path[ZARNIntRand(0, (int)use.path.size(), &c.c)];
    EXPECT_EQ(path[0], source);
    if (!vector) {
      std::vector<real> d = nearestMixed(use, source), key;
      for (int e : use.path) key.push_back(d[e]);
      Ints expected = orderBy(use.path, key);
      for (int p = 0; p < n; p++) EXPECT_NEAR(d[path[p]], d[expected[p]], 1e-12);
    }
    Ints sum = use.path, ref = use.path;
    ASSERT_EQ(build(SUM_SORT, vector, use, sum, 1.0, 2.0, 31), 0);
    Ctx r(31);
    ZARNRandomizeListOfInt((int)ref.size(), ref.data(), &r.c);
    EXPECT_EQ(sum, ref);
  }
}

// With one variable the vector forms give the node-by-node paths.
TEST(PathDistance, VectorFormMatchesNodeByNodeForOneVariable) {
  for (Kind kind : {PDF, SORT, SUM_PDF, SUM_SORT})
    for (double density : {0.0, 0.02, 0.2}) {
      Input in = randomInput(10, 7, 3, 1, density, 5 + kind, false);
      Ints a = in.path, b = in.path;
      ASSERT_EQ(build(kind, false, in, a, 0.6, 1.7, 17), 0);
      ASSERT_EQ(build(kind, true, in, b, 0.6, 1.7, 17), 0);
      EXPECT_EQ(a, b) << kind << " " << density;
    }
}

// Summed forms: the mean of powered distances to every conditioning entry, the variable acting
// as a fourth axis whose unit is the largest cell size; p = 2 skips the power.
TEST(PathDistance, SummedDistanceOrder) {
  Input in = randomInput(6, 5, 3, 2, 0.05, 91, false);
  const int nxyz = in.nxyz();
  for (real p : {1.0, 2.0, 3.5}) {
    Ints path = in.path;
    ASSERT_EQ(build(SUM_SORT, false, in, path, 1.0, p, 4), 0);
    std::vector<real> S;
    for (int e : in.path) {
      real s = 0;
      int j = 0;
      for (int c = 0; c < 2 * nxyz; c++) {
        if (in.status[c] != 0) continue;
        j++;
        real dx = (e % nxyz % 6 - c % nxyz % 6) * in.sx, dy = (e % nxyz / 6 % 5 - c % nxyz / 6 % 5) * in.sy,
             dz = (e % nxyz / 30 - c % nxyz / 30) * in.sz, dv = (e / nxyz - c / nxyz) * 1.5;
        s += pow(dx * dx + dy * dy + dz * dz + dv * dv, p / 2);
      }
      S.push_back(s / j);
    }
    Ints expected = orderBy(in.path, S);
    std::vector<real> Sof(2 * nxyz);
    for (size_t i = 0; i < in.path.size(); i++) Sof[in.path[i]] = S[i];
    for (size_t q = 0; q < path.size(); q++) EXPECT_NEAR(Sof[path[q]], Sof[expected[q]], 1e-9) << p;
  }
  Ints a = in.path, b = in.path;
  ASSERT_EQ(build(SUM_PDF, false, in, a, 0.9, 2.0, 6), 0);
  ASSERT_EQ(build(SUM_PDF, false, in, b, 0.9, 2.0 + 1e-11, 6), 0);
  EXPECT_EQ(a, b);
}

// A variable informed at every path node is not marked, so its data do not attract the path.
TEST(PathDistance, UnmarkedVariableDoesNotAttract) {
  const int nx = 12;
  Input in{nx, 1, 1, 2, 1.0, 1.0, 1.0, Ints(2 * nx, 0), {}};
  for (int k = 0; k < nx; k++) in.status[k] = (k == 0) ? 0 : 1;  // variable 0: datum at node 0
  // variable 1 is informed everywhere: the path holds only variable 0's entries
  for (int k = 1; k < nx; k++) in.path.push_back(k);
  Ints path = in.path;
  ASSERT_EQ(build(SUM_SORT, false, in, path, 1.0, 2.0, 3), 0);
  EXPECT_EQ(path, iota(nx - 1, 1));
  Input vec = in;
  vec.path = iota(nx - 1, 1);
  std::reverse(vec.path.begin(), vec.path.end());
  for (Kind kind : {SORT, SUM_SORT}) {
    path = vec.path;
    ASSERT_EQ(build(kind, true, vec, path, 1.0, 2.0, 3), 0);
    EXPECT_EQ(path, iota(nx - 1, 1)) << kind;
  }
  // Variable 0 without data, variable 1 informed at every path node: no conditioning node.
  Input none{nx, 1, 1, 2, 1.0, 1.0, 1.0, Ints(2 * nx, 0), iota(nx)};
  for (int k = 0; k < nx; k++) none.status[k] = 1;
  path = none.path;
  ASSERT_EQ(build(SORT, true, none, path, 1.0, 0, 44), 0);
  Ctx c(44);
  EXPECT_EQ(path[0], none.path[ZARNIntRand(0, nx, &c.c)]);
}

// Pdf forms: with full strength the early positions are mostly near the data.
TEST(PathDistance, PdfFavoursNearEntries) {
  Input in = randomInput(30, 30, 1, 1, 0.01, 3, false);
  for (Kind kind : {PDF, SUM_PDF}) {
    Ints path = in.path;
    ASSERT_EQ(build(kind, false, in, path, 1.0, 1.0, 8), 0);
    std::vector<real> d = nearestMixed(in);
    real first = 0, last = 0;
    const size_t q = path.size() / 4;
    for (size_t i = 0; i < q; i++) {
      first += d[path[i]];
      last += d[path[path.size() - 1 - i]];
    }
    if (kind == PDF) {
      EXPECT_LT(first, 0.5 * last);
    }
    Ints weak = in.path;
    ASSERT_EQ(build(kind, false, in, weak, 0.0, 1.0, 8), 0);
    EXPECT_NE(weak, path);
  }
}

TEST(PathDistance, ParallelTwinsGiveTheSerialPath) {
  // Small jobs: the OpenMP forms run them on one thread.
  struct Shape {
    int nx, ny, nz, nvar;
    double density;
  } shapes[] = {{5, 4, 2, 1, 0.05}, {4, 3, 2, 3, 0.1}, {4, 3, 3, 2, 0.6}, {3, 1, 1, 2, 0.3}, {6, 5, 1, 1, 0.0}};
  for (const Shape &s : shapes)
    for (bool vector : {false, true}) {
      Input in = randomInput(s.nx, s.ny, s.nz, s.nvar, s.density, 1000 + s.nvar, vector);
      for (Kind kind : {PDF, SORT, SUM_PDF, SUM_SORT})
        for (real strength : {0.0, 0.5, 1.0}) {
          if ((kind == PDF || kind == SUM_PDF) && strength != 0.5) continue;
          Ints serial = in.path;
          ASSERT_EQ(build(kind, vector, in, serial, strength, 2.5, 19), 0);
          for (int nth : {1, 2, 3, 8}) {
            Ints par = in.path;
            ASSERT_EQ(build(kind, vector, in, par, strength, 2.5, 19, nth), 0);
            EXPECT_EQ(par, serial) << "kind " << kind << " vector " << vector << " nvar " << s.nvar << " density "
                                   << s.density << " strength " << strength << " nth " << nth;
          }
        }
    }
  // Larger grids for the sort and summed forms; among them more conditioning entries than
  // path entries.
  for (double density : {0.02, 0.9})
    for (bool vector : {false, true}) {
      Input in = randomInput(17, 13, 6, 2, density, 555, vector);
      for (Kind kind : {SORT, SUM_SORT}) {
        Ints serial = in.path;
        ASSERT_EQ(build(kind, vector, in, serial, 0.7, 1.3, 23), 0);
        for (int nth : {2, 8}) {
          Ints par = in.path;
          ASSERT_EQ(build(kind, vector, in, par, 0.7, 1.3, 23, nth), 0);
          EXPECT_EQ(par, serial) << kind << " " << vector << " " << density << " " << nth;
        }
      }
    }
}

TEST(PathDistance, ParallelTwinsShareLargeJobsAndGiveTheSerialPath) {
  // 2^21 grid entries for the nearest-distance form, and 16000 x 16000 terms for the summed
  // forms: both large enough for the threads.
  struct Job {
    int nx, ny, nz;
    double density;
    Kind kind;
  } jobs[] = {{128, 128, 128, 0.001, SORT}, {160, 200, 1, 0.5, SUM_SORT}};
  for (const Job &j : jobs)
    for (bool vector : {false, true}) {
      if (j.kind == SORT && vector) continue;
      Input in = randomInput(j.nx, j.ny, j.nz, 1, j.density, 77, vector);
      Ints serial = in.path;
      ASSERT_EQ(build(j.kind, vector, in, serial, 0.6, 2.0, 5), 0);
      Ints par = in.path;
      ASSERT_EQ(build(j.kind, vector, in, par, 0.6, 2.0, 5, 4), 0);
      EXPECT_EQ(par, serial) << j.kind << " " << vector;
    }
}

TEST(PathDistance, ThreadCountsOutsideOneTo1024AreRefused) {
  Input in = randomInput(4, 3, 2, 1, 0.2, 3, false);
  for (Kind kind : {PDF, SORT, SUM_PDF, SUM_SORT})
    for (bool vector : {false, true})
      for (int nth : {-1, 1025, 1 << 20}) {
        Ints path = in.path;
        EXPECT_EQ(build(kind, vector, in, path, 0.5, 2.0, 1, nth), nth < 1 ? -99 : -98)
            << kind << " " << vector << " " << nth;
        EXPECT_EQ(path, in.path);
      }
}

}  // namespace
