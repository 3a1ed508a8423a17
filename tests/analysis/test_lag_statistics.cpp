// Lag-grid statistics and connectivity functions: argument codes, lag-grid geometry, fixed
// cases, a naive pair loop on random grids with missing values, and the OpenMP forms against
// the serial ones bit for bit.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/lag_statistics.h"
#include "core/zarn_core.h"
#include "test_images.hpp"

namespace {

// Missing nodes are found with ==, so the code behaves as an ordinary number; a NaN in the data
// never matches it and goes through as a value.
const real MISS = ZARN_MISSING_VALUE;

// After the two images comes the variable index, then minimum, maximum and step for x, y and z in
// turn.
typedef int (*SerialFn)(ZARN_IMAGE *, ZARN_IMAGE *, int, int, int, int, int, int, int, int,
                        int, int, BOOLEAN);
// Same arguments as the serial form, with the thread count added at the end.
typedef int (*OmpFn)(ZARN_IMAGE *, ZARN_IMAGE *, int, int, int, int, int, int, int, int, int,
                     int, BOOLEAN, int);

// The order matters twice: tests index kMembers by these values, and `kind < CF0` separates the
// statistics that drop pairs with a missing value from the connectivity functions, which do not.
enum Kind { VARIOGRAM, COVARIANCE, COV_NOT_CENTRED, CORRELOGRAM, TRANSIOGRAM, CF0, CF1, CF2 };

struct Member {
  Kind kind;
  const char *name;
  SerialFn serial;
  OmpFn omp;
  const char *suffix;
};

// Rows must stay in the order of Kind, since kMembers[CORRELOGRAM] and the like pick a row by its
// enum value. The three connectivity functions share one suffix.
const Member kMembers[] = {
    {VARIOGRAM, "variogram", ZARNImageVariogram, ZARNOMPImageVariogram, "_variogram"},
    {COVARIANCE, "covariance", ZARNImageCovariance, ZARNOMPImageCovariance, "_covariance"},
    {COV_NOT_CENTRED, "covNotCentred", ZARNImageCovarianceNotCentred,
     ZARNOMPImageCovarianceNotCentred, "_covariance_not_centred"},
    {CORRELOGRAM, "correlogram", ZARNImageCorrelogram, ZARNOMPImageCorrelogram, "_correlogram"},
    {TRANSIOGRAM, "transiogram", ZARNImageTransiogram, ZARNOMPImageTransiogram, "_transiogram"},
    {CF0, "cf0", ZARNImageConnectivityFunction0, ZARNOMPImageConnectivityFunction0,
     "_connectivityFunction"},
    {CF1, "cf1", ZARNImageConnectivityFunction1, ZARNOMPImageConnectivityFunction1,
     "_connectivityFunction"},
    {CF2, "cf2", ZARNImageConnectivityFunction2, ZARNOMPImageConnectivityFunction2,
     "_connectivityFunction"},
};

// An image owning its members, released on scope exit.
struct Image : ztest::OwnedImage {
  // Lets `&in` be passed where a ZARN_IMAGE pointer is expected; the address of the wrapper itself
  // can no longer be taken with a plain &.
  ZARN_IMAGE *operator&() { return &img; }
  ZARN_IMAGE *operator->() { return &img; }
};

// nvar variables on an nx*ny*nz grid of cell sizes (sx, sy, sz), origin 0.
void makeImage(ZARN_IMAGE *im, int nx, int ny, int nz, const std::vector<real> &values,
               int nvar = 1, real sx = 1.0, real sy = 1.0, real sz = 1.0) {
  ASSERT_EQ(ztest::allocImage(im, {nx, ny, nz, sx, sy, sz}, nvar), 0);
  // Checked before the copy, so a value list of the wrong length stops here instead of running
  // past either buffer.
  ASSERT_EQ(values.size(), (size_t)im->nxyzv);
  memcpy(im->var, values.data(), values.size() * sizeof(real));
}

// Bounds are inclusive and counted in cells. A step has a meaning when minimum and maximum differ;
// for a single lag it may be 0 or negative.
struct Lags {
  int xmin, xmax, xstep, ymin, ymax, ystep, zmin, zmax, zstep;
};

// nth = 0 selects the serial form, so an OpenMP call with zero threads cannot go through here and
// has to be written out directly.
int call(const Member &m, ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, const Lags &l, int nth = 0,
         BOOLEAN verbose = FALSE) {
  if (nth == 0)
    return m.serial(in, out, iv, l.xmin, l.xmax, l.xstep, l.ymin, l.ymax, l.ystep, l.zmin, l.zmax,
                    l.zstep, verbose);
  return m.omp(in, out, iv, l.xmin, l.xmax, l.xstep, l.ymin, l.ymax, l.ystep, l.zmin, l.zmax,
               l.zstep, verbose, nth);
}

std::vector<real> values(ZARN_IMAGE *im) { return std::vector<real>(im->var, im->var + im->nxyzv); }

// Compares bit patterns, which is stricter than ==: 0.0 and -0.0 differ, while two NaN with the
// same bits agree.
void expectSameBits(const std::vector<real> &a, const std::vector<real> &b, const char *what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_EQ(0, memcmp(&a[i], &b[i], sizeof(real))) << what << " at " << i << ": " << a[i] << " vs " << b[i];
}

// Direct pair loop over every tail node in index order, head tested inside the grid.
real naiveLag(Kind kind, const ZARN_IMAGE *im, int iv, int hx, int hy, int hz) {
  const ZARN_GRID *g = im->grid;
  // Variables lie one after another, nxyz values each; the cast makes the product 64-bit before it
  // is used as an offset.
  const real *v = im->var + (int64_t)iv * g->nxyz;
  // Stays false for the connectivity functions, so there a missing value is read as a plain number
  // and its pairs still count in n.
  bool missingMode = false;
  if (kind < CF0)
    for (int i = 0; i < g->nxyz; i++) missingMode |= v[i] == MISS;
  int64_t n = 0, tailPos = 0, bothPos = 0, same = 0;
  real sd = 0, sa = 0, sb = 0, sab = 0, saa = 0, sbb = 0;
  for (int iz = 0; iz < g->nz; iz++)
    for (int iy = 0; iy < g->ny; iy++)
      for (int ix = 0; ix < g->nx; ix++) {
        int jx = ix + hx, jy = iy + hy, jz = iz + hz;
        // Pairs whose head leaves the grid are dropped, so n shrinks as the lag grows: 11 nodes at
        // lag 10 along x leave one tail per row.
        if (jx < 0 || jx >= g->nx || jy < 0 || jy >= g->ny || jz < 0 || jz >= g->nz) continue;
        real a = v[ix + g->nx * (iy + g->ny * iz)], b = v[jx + g->nx * (jy + g->ny * jz)];
        if (missingMode && (a == MISS || b == MISS)) continue;
        n++;
        sd += (a - b) * (a - b);
        sa += a;
        sb += b;
        sab += a * b;
        saa += a * a;
        sbb += b * b;
        // A NaN fails this test and counts as not positive. The nesting keeps same <= bothPos <=
        // tailPos <= n, from which CF0 <= CF1 <= CF2 follows.
        if (a > 0) {
          tailPos++;
          if (b > 0) {
            bothPos++;
            if (a == b) same++;
          }
        }
      }
  // Tested before the division by n. A lag without any usable pair is reported as missing, not as
  // 0.
  if (n == 0) return MISS;
  real r = 1.0 / n;
  switch (kind) {
    case VARIOGRAM: return (0.5 / n) * sd;
    // The order of the factors is part of the expected result: the comparison is bit for bit, and
    // an algebraically equal form can round differently.
    case COVARIANCE: return (sab - sa * r * sb) * r;
    case COV_NOT_CENTRED: return r * sab;
    case CORRELOGRAM: return (sab - sa * r * sb) / sqrt((sbb - r * sb * sb) * (saa - sa * r * sa));
    // With informed pairs but no positive tail the answer is 0, not missing; CF1 and CF2 treat an
    // empty denominator the same way.
    case TRANSIOGRAM: return tailPos ? (real)bothPos / tailPos : 0.0;
    case CF0: return r * same;
    case CF1: return tailPos ? (real)same / tailPos : 0.0;
    case CF2: return bothPos ? (real)same / bothPos : 0.0;
  }
  return 0;
}

std::vector<real> naive(Kind kind, const ZARN_IMAGE *im, int iv, const Lags &l) {
  std::vector<real> r;
  // x runs fastest and z slowest, matching the node order of the output image. A single lag
  // advances by 1 whatever its step, because a step of 0 or -4 would never carry the loop past the
  // maximum. From -2 to 5 by 3 gives -2, 1, 4.
  for (int hz = l.zmin; hz <= l.zmax; hz += (l.zmin == l.zmax ? 1 : l.zstep))
    for (int hy = l.ymin; hy <= l.ymax; hy += (l.ymin == l.ymax ? 1 : l.ystep))
      for (int hx = l.xmin; hx <= l.xmax; hx += (l.xmin == l.xmax ? 1 : l.xstep))
        r.push_back(naiveLag(kind, im, iv, hx, hy, hz));
  return r;
}

// Random values with about 12 % missing (variable 1) and none (variable 0); labels 0..3 with
// some missing and negative values (variable 2).
std::vector<real> randomField(int n, unsigned seed) {
  std::mt19937 gen(seed);
  // A mean of 0.3 with unit deviation yields values of both signs, so the tests for positive
  // values take both branches.
  std::normal_distribution<real> nd(0.3, 1.0);
  std::uniform_real_distribution<real> u(0.0, 1.0);
  std::vector<real> v(3 * (size_t)n);
  for (int i = 0; i < n; i++) v[i] = nd(gen);
  for (int i = 0; i < n; i++) v[n + i] = u(gen) < 0.12 ? MISS : nd(gen);
  for (int i = 0; i < n; i++) {
    real x = u(gen);
    // x below 0.05 gives a missing value, from there to 0.1 gives -1, and the rest draws again:
    // 0.6 becomes floor(2.4) = 2.
    v[2 * n + i] = x < 0.05 ? MISS : (x < 0.1 ? -1.0 : floor(u(gen) * 4.0));
  }
  return v;
}

TEST(LagStatistics, EqualNaivePairLoopAndOpenMPFormsBitForBit) {
  const int nx = 11, ny = 8, nz = 6;
  Image in;
  makeImage(&in, nx, ny, nz, randomField(nx * ny * nz, 17), 3, 0.5, 2.0, 1.5);
  // The first set mixes negative lags with steps that miss the maximum. The second reaches the
  // largest lags the grid allows, where a corner such as (-10, -7, -5) has a single pair. The
  // third is one lag with steps 0, -4 and 9, which must not matter.
  const Lags lagSets[] = {{-4, 6, 2, -3, 3, 1, -2, 5, 3},
                          {-10, 10, 1, -7, 7, 7, -5, 5, 5},
                          {3, 3, 0, 0, 0, -4, -5, -5, 9}};
  for (const Member &m : kMembers) {
    for (int iv = 0; iv < 3; iv++) {
      for (const Lags &l : lagSets) {
        Image ref;
        ASSERT_EQ(call(m, &in, &ref, iv, l), 0) << m.name;
        std::string what = std::string(m.name) + " var " + std::to_string(iv);
        // Exact agreement depends on the naive loop adding its pairs in the same order as the
        // library, since floating-point sums change with order.
        expectSameBits(values(&ref), naive(m.kind, &in, iv, l), what.c_str());
        // In the third lag set there is one lag, so 2 and 7 threads also cover more threads than
        // work.
        for (int nth : {1, 2, 7}) {
          Image par;
          ASSERT_EQ(call(m, &in, &par, iv, l, nth), 0);
          expectSameBits(values(&par), values(&ref), (what + " nth " + std::to_string(nth)).c_str());
          EXPECT_EQ(ZARNCmpGrid(par->grid, ref->grid), 0);
          EXPECT_STREQ(par->varName[0], ref->varName[0]);
        }
      }
    }
  }
}

TEST(LagStatistics, ArgumentCodesInOrderAndOutputUntouched) {
  Image in;
  makeImage(&in, 5, 4, 3, std::vector<real>(60, 1.0));
  // Most rows break several rules at once, and the expected code shows which is tested first:
  // variable index, then minimum before maximum for x, y, z, then maximum below minimum, then
  // step. {-5, 9} on 5 columns breaks both x bounds and answers -2012, the code for the minimum;
  // lags -4 to 4 are accepted.
  struct Case {
    int iv;
    Lags l;
    int code;
  } cases[] = {
      {1, {9, 9, 1, 9, 9, 1, 9, 9, 1}, -1100},
      {-1, {0, 0, 1, 0, 0, 1, 0, 0, 1}, -1100},
      {0, {-5, 9, 1, 9, 9, 1, 9, 9, 1}, -2012},
      {0, {0, 5, 1, -4, 9, 1, 9, 9, 1}, -2015},
      {0, {0, 4, 1, -4, 9, 1, 9, 9, 1}, -2013},
      {0, {0, 4, 1, 0, 4, 1, -3, 9, 1}, -2016},
      {0, {0, 4, 1, 0, 3, 1, -3, 9, 1}, -2014},
      {0, {0, 4, 1, 0, 3, 1, 0, 3, 1}, -2017},
      {0, {2, 1, 0, 2, 1, 0, 2, 1, 0}, -2018},
      {0, {1, 2, 0, 2, 1, 0, 2, 1, 0}, -2019},
      {0, {1, 2, 0, 1, 2, 0, 2, 1, 0}, -2020},
      {0, {-2, 2, 0, 1, 2, 0, 1, 2, 0}, -2021},
      {0, {2, 2, 0, 1, 2, 0, 1, 2, 0}, -2022},
      {0, {2, 2, 0, 2, 2, 0, 1, 2, -1}, -2023},
      {0, {-2, 2, 1, 2, 2, 0, -1, 2, 3}, 0},
  };
  for (const Member &m : kMembers)
    for (const Case &c : cases)
      for (int nth : {0, 3}) {
        // A fresh output for each call, so a null grid afterwards shows that the refused call
        // built nothing.
        Image out;
        EXPECT_EQ(call(m, &in, &out, c.iv, c.l, nth), c.code) << m.name << " code " << c.code;
        if (c.code) {
          EXPECT_EQ(out->grid, nullptr);
        }
      }
  Image out;
  const Lags zero = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  // Called directly because call() takes nth = 0 as a request for the serial form.
  EXPECT_EQ(ZARNOMPImageVariogram(&in, &out, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, FALSE, 0), -99);
  // A null output, a null input and one image used for both share the code -20.
  EXPECT_EQ(call(kMembers[0], &in, nullptr, 0, zero), -20);
  EXPECT_EQ(call(kMembers[0], nullptr, &out, 0, zero), -20);
  EXPECT_EQ(call(kMembers[0], &in, &in, 0, zero), -20);
  EXPECT_EQ(out->grid, nullptr);
}

TEST(LagStatistics, LagGridGeometryAndName) {
  std::vector<real> v(8 * 3 * 2);
  for (size_t i = 0; i < v.size(); i++) v[i] = (real)(i % 5);
  Image in;
  makeImage(&in, 8, 3, 2, v, 1, 0.5, 2.0, 3.0);
  Image out;
  // x runs from 0 to 5 by 2, so the maximum itself is not a lag; z has one lag and its step of 7
  // is ignored.
  ASSERT_EQ(ZARNImageVariogram(&in, &out, 0, 0, 5, 2, -2, 2, 2, -1, -1, 7, FALSE), 0);
  const ZARN_GRID *g = out->grid;
  EXPECT_EQ(g->nx, 3);  // lags 0, 2, 4
  EXPECT_EQ(g->ny, 3);  // lags -2, 0, 2
  EXPECT_EQ(g->nz, 1);  // lag -1, step taken as 1
  // Spacing is the input cell size times the step: 0.5 * 2 = 1 for x, 2 * 2 = 4 for y, and 3 * 1 =
  // 3 for z.
  EXPECT_EQ(g->sx, 1.0);
  EXPECT_EQ(g->sy, 4.0);
  EXPECT_EQ(g->sz, 3.0);
  // The origin lies half an output cell before the first lag, so node centres fall on the lags: 0
  // - 0.5 for x, -2 * 2 - 2 = -6 for y, -1 * 3 - 1.5 = -4.5 for z.
  EXPECT_EQ(g->ox, -0.5);
  EXPECT_EQ(g->oy, -6.0);
  EXPECT_EQ(g->oz, -4.5);
  EXPECT_EQ(g->nxy, 9);
  EXPECT_EQ(g->nxyz, 9);
  EXPECT_EQ(out->nvar, 1);
  EXPECT_EQ(out->nxyzv, 9);
  EXPECT_STREQ(out->varName[0], "v0_variogram");
  // Node (i, j, k) holds lag (2i, -2 + 2j, -1).
  EXPECT_EQ(out->var[1 + 3 * 2], naiveLag(VARIOGRAM, &in, 0, 2, 2, -1));

  for (const Member &m : kMembers) {
    Image o;
    ASSERT_EQ(call(m, &in, &o, 0, {0, 0, 1, 0, 0, 1, 0, 0, 1}), 0);
    EXPECT_EQ(std::string(o->varName[0]), std::string("v0") + m.suffix);
  }

  // A name too long for the suffix is cut at 255 characters.
  memset(in->varName[0], 'a', ZARN_VARNAME_LENGTH - 1);
  // memset filled the row without a terminator, and both the library and strlen need one. The name
  // now takes up the whole row, leaving no room for any suffix character.
  in->varName[0][ZARN_VARNAME_LENGTH - 1] = '\0';
  Image o;
  ASSERT_EQ(ZARNImageCovarianceNotCentred(&in, &o, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, FALSE), 0);
  EXPECT_EQ(strlen(o->varName[0]), (size_t)ZARN_VARNAME_LENGTH - 1);
}

TEST(LagStatistics, ZeroLagAndSymmetry) {
  std::vector<real> v = {1, 4, -2, 0, 3, 7, 2, 2, -1, 5, 0.5, 6};
  Image in;
  makeImage(&in, 4, 3, 1, v, 1, 2.0, 1.0, 4.0);
  // Steps of 0 and -3 are accepted because each axis has a single lag; the spacing then stays that
  // of the input, as the checks on sx and ox show.
  const Lags zero = {0, 0, 0, 0, 0, -3, 0, 0, 0};
  Image vg, cov, cor, tr;
  ASSERT_EQ(call(kMembers[VARIOGRAM], &in, &vg, 0, zero), 0);
  ASSERT_EQ(call(kMembers[COVARIANCE], &in, &cov, 0, zero), 0);
  ASSERT_EQ(call(kMembers[CORRELOGRAM], &in, &cor, 0, zero), 0);
  ASSERT_EQ(call(kMembers[TRANSIOGRAM], &in, &tr, 0, zero), 0);
  EXPECT_EQ(vg->grid->nxyz, 1);
  EXPECT_EQ(vg->grid->sx, 2.0);
  EXPECT_EQ(vg->grid->ox, -1.0);
  EXPECT_EQ(vg->grid->oz, -2.0);
  // Each node is paired with itself, so every difference is exactly 0 and no tolerance is needed.
  EXPECT_EQ(vg->var[0], 0.0);
  real mean = 0, var = 0;
  for (real x : v) mean += x / 12;
  for (real x : v) var += (x - mean) * (x - mean) / 12;
  // The covariance at lag 0 is the population variance, divided by 12 and not 11; the two formulas
  // round differently, hence the tolerance.
  EXPECT_NEAR(cov->var[0], var, 1e-12);
  EXPECT_NEAR(cor->var[0], 1.0, 1e-12);
  EXPECT_EQ(tr->var[0], 1.0);

  // Constant variable: the correlogram is 0/0.
  Image flat, fc;
  // Twelve values of 2.5 give a product sum of 75 and 30 * 30 / 12 = 75 to subtract, so numerator
  // and denominator both vanish.
  makeImage(&flat, 4, 3, 1, std::vector<real>(12, 2.5));
  ASSERT_EQ(call(kMembers[CORRELOGRAM], &flat, &fc, 0, zero), 0);
  EXPECT_TRUE(std::isnan(fc->var[0]));

  // The variogram at -h equals the one at h exactly; covariances up to rounding.
  Image sym, csym;
  ASSERT_EQ(ZARNImageVariogram(&in, &sym, 0, -3, 3, 1, -2, 2, 1, 0, 0, 1, FALSE), 0);
  ASSERT_EQ(ZARNImageCovariance(&in, &csym, 0, -3, 3, 1, -2, 2, 1, 0, 0, 1, FALSE), 0);
  // The 7 x 5 lags are symmetric about node 17, the zero lag, so k and 34 - k hold opposite lags:
  // 0 is (-3, -2) and 34 is (3, 2).
  for (int k = 0; k < 35; k++) {
    // Swapping tail and head leaves each squared difference and the order of the pairs unchanged,
    // so the sums match exactly. In the covariance the two sums trade places in a product, which
    // may round differently.
    EXPECT_EQ(sym->var[k], sym->var[34 - k]) << k;
    EXPECT_NEAR(csym->var[k], csym->var[34 - k], 1e-12) << k;
  }
}

TEST(LagStatistics, MissingValuesAndTransiogramFixtures) {
  // The middle node is missing: every pair of lag 1 touches it, lag 2 has one informed pair.
  Image in;
  makeImage(&in, 3, 1, 1, {1.0, MISS, 4.0});
  for (const Member &m : kMembers) {
    // The connectivity functions keep pairs with a missing value, so lag 1 is not missing for
    // them.
    if (m.kind >= CF0) continue;
    Image out;
    ASSERT_EQ(call(m, &in, &out, 0, {0, 2, 1, 0, 0, 1, 0, 0, 1}), 0);
    EXPECT_EQ(out->var[1], MISS) << m.name;
    EXPECT_NE(out->var[0], MISS) << m.name;
  }
  Image vg;
  ASSERT_EQ(ZARNImageVariogram(&in, &vg, 0, 2, 2, 1, 0, 0, 1, 0, 0, 1, FALSE), 0);
  // One pair, 1 and 4: 0.5 * (1 - 4)^2 = 4.5.
  EXPECT_EQ(vg->var[0], 4.5);

  // No positive value: transiogram 0 wherever a pair is informed, missing elsewhere.
  Image neg, tr;
  makeImage(&neg, 4, 1, 1, {-1.0, MISS, MISS, -3.0});
  ASSERT_EQ(ZARNImageTransiogram(&neg, &tr, 0, -3, 3, 1, 0, 0, 1, 0, 0, 1, FALSE), 0);
  // Lags -3..3: only lags 0 and ±3 have a pair of informed nodes.
  const real expect[7] = {0.0, MISS, MISS, 0.0, MISS, MISS, 0.0};
  for (int k = 0; k < 7; k++) EXPECT_EQ(tr->var[k], expect[k]) << k;

  // P(head > 0 | tail > 0) with a NaN read as not positive.
  Image t2, tv;
  makeImage(&t2, 5, 1, 1, {1.0, 2.0, NAN, 3.0, -1.0});
  ASSERT_EQ(ZARNImageTransiogram(&t2, &tv, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, FALSE), 0);
  EXPECT_EQ(tv->var[0], 1.0 / 3.0);  // tails 1, 2, 3 positive; only 1 -> 2 positive
}

TEST(ConnectivityFunctions, HandLabelledFixtures) {
  struct Case {
    std::vector<real> labels;
    // The same count of equal labels over three denominators: all pairs, pairs with a positive
    // tail, pairs with both ends positive. For {1, 2} it is 0 of 1 each time; for {0, 0} the last
    // two denominators are empty and give 0.
    real f0, f1, f2;
  } cases[] = {
      {{1.0, 2.0}, 0.0, 0.0, 0.0},
      {{1.0, 1.0}, 1.0, 1.0, 1.0},
      {{0.0, 0.0}, 0.0, 0.0, 0.0},
      {{MISS, 1.0}, 0.0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    Image in;
    makeImage(&in, 2, 1, 1, c.labels);
    // On two nodes this lag has exactly one pair, node 0 as tail and node 1 as head.
    const Lags one = {1, 1, 1, 0, 0, 1, 0, 0, 1};
    Image o0, o1, o2;
    ASSERT_EQ(call(kMembers[CF0], &in, &o0, 0, one), 0);
    ASSERT_EQ(call(kMembers[CF1], &in, &o1, 0, one), 0);
    ASSERT_EQ(call(kMembers[CF2], &in, &o2, 0, one), 0);
    EXPECT_EQ(o0->var[0], c.f0);
    EXPECT_EQ(o1->var[0], c.f1);
    EXPECT_EQ(o2->var[0], c.f2);
  }

  // Two geobodies in a 4x3 image with a missing cell; at lag 0, function 0 is the labelled
  // share over all cells, the missing one included.
  Image in;
  makeImage(&in, 4, 3, 1, {1, 1, 0, 2, 0, 1, 0, 2, MISS, 0, 0, 2});
  Image z0, z1, all0, all1, all2;
  ASSERT_EQ(call(kMembers[CF0], &in, &z0, 0, {0, 0, 1, 0, 0, 1, 0, 0, 1}), 0);
  ASSERT_EQ(call(kMembers[CF1], &in, &z1, 0, {0, 0, 1, 0, 0, 1, 0, 0, 1}), 0);
  // Six of the twelve cells carry a positive label, so 6 / 12; function 1 divides the same 6 by
  // the 6 positive tails.
  EXPECT_DOUBLE_EQ(z0->var[0], 0.5);
  EXPECT_EQ(z1->var[0], 1.0);
  const Lags box = {-3, 3, 1, -2, 2, 1, 0, 0, 1};
  ASSERT_EQ(call(kMembers[CF0], &in, &all0, 0, box), 0);
  ASSERT_EQ(call(kMembers[CF1], &in, &all1, 0, box), 0);
  ASSERT_EQ(call(kMembers[CF2], &in, &all2, 0, box), 0);
  for (int k = 0; k < 35; k++) {
    EXPECT_LE(all0->var[k], all1->var[k]);
    EXPECT_LE(all1->var[k], all2->var[k]);
  }
  // Lag (0, 1): pairs (1,5) same body, (3,7) same, (7,11) same, (5,9) tail 1 head 0.
  EXPECT_EQ(all0->var[3 + 7 * 3], 3.0 / 8.0);
  EXPECT_EQ(all1->var[3 + 7 * 3], 3.0 / 5.0);
  EXPECT_EQ(all2->var[3 + 7 * 3], 1.0);
}

TEST(LagStatistics, ProgressLines) {
  Image in;
  makeImage(&in, 12, 1, 1, std::vector<real>(12, 1.0));
  Image out;
  testing::internal::CaptureStdout();
  // Ten lags, so each one finished is worth exactly 10 % and produces one line.
  ASSERT_EQ(ZARNImageVariogram(&in, &out, 0, 0, 9, 1, 0, 0, 1, 0, 0, 1, TRUE), 0);
  std::string text = testing::internal::GetCapturedStdout();
  std::string expect;
  // Percentages are padded to three characters, so values below 100 take one extra blank.
  for (int p = 10; p <= 100; p += 10) expect += "Progress: " + std::string(p < 100 ? " " : "") + std::to_string(p) + " %\n";
  EXPECT_EQ(text, expect);

  // Parallel: thread 0 alone reports, ending with 100.
  Image par;
  testing::internal::CaptureStdout();
  ASSERT_EQ(ZARNOMPImageVariogram(&in, &par, 0, 0, 9, 1, 0, 0, 1, 0, 0, 1, TRUE, 3), 0);
  text = testing::internal::GetCapturedStdout();
  // The whole text is compared, so a line from another thread or a repeated percentage would fail
  // here.
  EXPECT_EQ(text, "Progress:  30 %\nProgress:  60 %\nProgress:  90 %\nProgress: 100 %\n");
  Image quiet;
  testing::internal::CaptureStdout();
  ASSERT_EQ(ZARNOMPImageVariogram(&in, &quiet, 0, 0, 9, 1, 0, 0, 1, 0, 0, 1, FALSE, 3), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
