// Numerical helpers: quartiles, category values, confidence factors, rotation matrices,
// cumulative and quantile helpers, and the vector transforms with their threaded forms.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <vector>

#include "core/normal_table.hpp"
#include "core/zarn_core.h"

namespace {

// Marks a value as absent. It is an ordinary number compared with ==, so results that carry it are
// checked exactly, without a tolerance.
const real M = ZARN_MISSING_VALUE;

// Standard normal cdf in extended precision, for checks only.
long double phi(long double x) { return 0.5L * erfcl(-x / sqrtl(2.0L)); }

// Entry k holds the normal cdf at 0.005 * k, so the 1500 entries run from 0 to 7.495.
TEST(NormalTable, EndpointsAndValues) {
  using zarn::detail::kNormalTable;
  EXPECT_EQ(kNormalTable[0], 0.5);
  EXPECT_EQ(kNormalTable[1499], 0.999999999999967);
  // Strictly rising entries leave no interval of zero height, so a probability between the two
  // ends belongs to one interval.
  for (int k = 1; k < 1500; k++) ASSERT_LT(kNormalTable[k - 1], kNormalTable[k]) << k;
  for (int k = 0; k < 1500; k++) {
    // The reference is rounded to 15 decimals like the entries: k = 200 stands for 1.0 and gives
    // 0.841344746068543. The tolerance admits a difference of one double step near 1, far less
    // than one unit of the fifteenth decimal.
    long double ref = roundl(phi(0.005L * k) * 1e15L) / 1e15L;
    ASSERT_NEAR((double)ref, kNormalTable[k], 1.5e-16) << k;
  }
}

TEST(Numeric, ConfidenceFactors) {
  struct Case {
    real level, factor, tol;
  };
  // The factor f bounds the central probability: level 0.95 leaves 0.025 on each side, so f is
  // where the cdf reaches 0.975, about 1.959964. Level 1 gives the finite value 1e25; levels
  // outside [0, 1] and NaN give M.
  const std::vector<Case> cases = {
      {0.0, 0.0, 0.0},         {0.95, 1.959964, 5e-7}, {0.9, 1.644854, 5e-7},
      {0.5, 0.674490, 5e-6},   {1.0, 1e25, 0.0},       {-0.1, M, 0.0},
      {1.5, M, 0.0},           {NAN, M, 0.0},
  };
  std::vector<real> level, factor(cases.size());
  for (const Case &c : cases) level.push_back(c.level);
  // The return code is 0 even though three of the levels are refused; a refusal is visible only in
  // that entry's factor.
  ASSERT_EQ(ZARNConfidenceNormal((int)cases.size(), level.data(), factor.data()), 0);
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].level);
    if (cases[i].tol == 0.0) EXPECT_EQ(factor[i], cases[i].factor);
    else EXPECT_NEAR(factor[i], cases[i].factor, cases[i].tol);
  }
  // Just below the top of the table the factor is clamped to the last abscissa.
  real l = 2 * 0.999999999999967 - 1, f;
  // The level is chosen so that (1 + l) / 2 is the last table entry, number 1499, whose abscissa
  // is 0.005 * 1499 = 7.495.
  ZARNConfidenceNormal(1, &l, &f);
  EXPECT_NEAR(f, 7.495, 1e-9);
}

TEST(Numeric, InterquartileRange) {
  struct Case {
    std::vector<real> x;
    real iqr;
  };
  // Quartiles interpolate linearly at position (n - 1) * p of the sorted sample. For {1, 1, 1, 9}
  // the upper one sits at 2.25, which is 1 + 0.25 * 8 = 3, and the lower one is 1, so the range is
  // 2. One value or none gives 0, not an error.
  const std::vector<Case> cases = {
      {{5, 1, 4, 2, 3}, 2}, {{4, 1, 3, 2}, 1.5}, {{7}, 0}, {{}, 0}, {{1, 1, 1, 9}, 2},
  };
  for (const Case &c : cases) {
    real iqr = -1;
    std::vector<real> x = c.x;
    ASSERT_EQ(ZARNComputeIQRofReal((int)x.size(), x.data(), &iqr), 0);
    EXPECT_DOUBLE_EQ(iqr, c.iqr);
    EXPECT_EQ(x, c.x);  // the sample itself is not reordered
  }
}

// Inverse normal cdf by bisection, for checks only.
double inverseNormal(double p) {
  // The quantile stays between lo and hi throughout. Clamped probabilities lie within about 7.5 of
  // zero, so they fit the bracket of 9.
  long double lo = -9, hi = 9;
  for (int it = 0; it < 200; it++) {
    long double mid = (lo + hi) / 2;
    if (phi(mid) < p) lo = mid;
    else hi = mid;
  }
  return (double)lo;
}

TEST(Numeric, CategoryValues) {
  struct Case {
    std::vector<real> pdf;
    int normalCode;
    std::vector<real> normal, uniform;
  };
  // The normal variant returns -540 when the first and last quantiles coincide, as with a single
  // category or an all-zero pdf, because there is no spread to rescale by.
  const std::vector<Case> cases = {
      {{0.5, 0.5}, 0, {0, 1}, {0, 1}},
      {{0.25, 0.5, 0.25}, 0, {0, 0.5, 1}, {0, 0.5, 1}},
      {{0.2, 0.3, 0.5}, 0, {}, {0, 0.35, 1}},
      {{0, 1, 0}, 0, {0, 0.5, 1}, {0, 0.5, 1}},  // quantiles clamped at both ends
      {{1}, -540, {}, {0}},
      {{0, 0, 0}, -540, {}, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pdf.size());
    const int n = (int)c.pdf.size();
    std::vector<real> pdf = c.pdf, nv(n, -5), uv(n, -5);
    EXPECT_EQ(ZARNComputeNewVarValueNormal(n, nullptr, pdf.data(), nv.data()), c.normalCode);
    for (size_t i = 0; i < c.normal.size(); i++) EXPECT_NEAR(nv[i], c.normal[i], 1e-12) << i;
    if (c.normalCode == 0) {
      for (real v : nv) EXPECT_TRUE(std::isfinite(v));
      // Normal scores of the mid-cumulative probabilities, up to the table interpolation.
      std::vector<double> z;
      double S = 0;
      for (real p : c.pdf) {
        // The bound 3.3e-14 is one minus the last table entry, 0.999999999999967. Without it, a
        // pdf starting with 0 would ask for the quantile of probability 0.
        z.push_back(inverseNormal(std::min(std::max(S + p / 2, 3.3e-14), 1 - 3.3e-14)));
        S += p;
      }
      for (int i = 0; i < n; i++)
        EXPECT_NEAR(nv[i], (z[i] - z[0]) / (z[n - 1] - z[0]), 1e-4) << i;
    }
    // The uniform variant does not rescale: the first value is 0, the last is 1, and the inner
    // ones are the mid-cumulative probabilities themselves, here 0.2 + 0.3 / 2 = 0.35. A single
    // category gives 0.
    ASSERT_EQ(ZARNComputeNewVarValueUniform(n, nullptr, pdf.data(), uv.data()), 0);
    for (int i = 0; i < n; i++) EXPECT_DOUBLE_EQ(uv[i], c.uniform[i]) << i;
  }
  // Unscaled quantiles of (0.25, 0.5, 0.25) are about -1.15035 and +1.15035: check via the
  // single-category failure, which leaves the unscaled quantile in place.
  real p = 0.125 * 2, v;
  EXPECT_EQ(ZARNComputeNewVarValueNormal(1, nullptr, &p, &v), -540);
  EXPECT_NEAR(v, -1.15035, 1e-5);
}

TEST(Numeric, RotationMatrix) {
  real buf[3][3], *R[3] = {buf[0], buf[1], buf[2]};
  ASSERT_EQ(ZARNComputeRotationMatrix(R, 0, 0, 0), 0);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) EXPECT_EQ(R[i][j], i == j ? 1.0 : 0.0);
  ASSERT_EQ(ZARNComputeRotationMatrix(R, 90, 0, 0), 0);
  EXPECT_NEAR(R[0][1], 1, 1e-15);
  EXPECT_NEAR(R[1][0], -1, 1e-15);
  EXPECT_NEAR(R[2][2], 1, 1e-15);
  ASSERT_EQ(ZARNComputeRotationMatrix(R, 30, -20, 75), 0);
  // Rows of unit length at right angles hold for any rotation, so this finds broken terms but not
  // a swapped angle or sign. The check after the loop ties down the second angle, taken in
  // degrees.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double d = 0;
      for (int k = 0; k < 3; k++) d += R[i][k] * R[j][k];
      EXPECT_NEAR(d, i == j ? 1 : 0, 1e-14);
    }
  EXPECT_DOUBLE_EQ(R[2][1], -sin(-20 * M_PI / 180));
}

TEST(Numeric, PdfToCdf) {
  struct Case {
    std::vector<real> pdf, cdf;
  };
  // Each entry is the mass before it divided by the mass outside it: in (0.25, 0.25, 0.5) the
  // second gives 0.25 / 0.75 = 1/3 and the last 0.5 / 0.5 = 1.
  const std::vector<Case> cases = {
      {{0.2, 0.6, 0.2}, {0, 0.5, 1}},
      {{0.25, 0.25, 0.5}, {0, 1.0 / 3, 1}},
      {{0, 1, 0}, {0, 0, 1}},  // the entry with all the mass has nothing outside it
      {{1}, {0}},
  };
  for (const Case &c : cases) {
    std::vector<real> out(c.pdf.size()), inplace = c.pdf;
    ASSERT_EQ(ZARNPdfToCdf((int)c.pdf.size(), const_cast<real *>(c.pdf.data()), out.data()), 0);
    // Input and output are the same array here, so each probability has to be read before its
    // result is stored over it.
    ASSERT_EQ(ZARNPdfToCdf((int)inplace.size(), inplace.data(), inplace.data()), 0);
    for (size_t i = 0; i < out.size(); i++) {
      EXPECT_DOUBLE_EQ(out[i], c.cdf[i]) << i;
      EXPECT_EQ(inplace[i], out[i]) << i;
    }
  }
}

TEST(Numeric, QuantileFromCdf) {
  real value[3] = {10, 20, 30}, cdf[3] = {0, 0.5, 1};
  real prob[5] = {0, 0.25, 0.5, 0.9, 1}, q[5];
  ASSERT_EQ(ZARNQuantileFromCdf(3, value, cdf, 5, prob, q), 0);
  // Linear between table points: 0.9 lies 0.4 / 0.5 of the way from 20 to 30, which gives 28.
  const real expect[5] = {10, 15, 20, 28, 30};
  for (int i = 0; i < 5; i++) EXPECT_DOUBLE_EQ(q[i], expect[i]) << i;

  // Probabilities out of order meet a flat step: the result stays a value of the table.
  real value2[4] = {1, 2, 3, 4}, cdf2[4] = {0, 0.4, 0.4, 1}, prob2[2] = {0.5, 0.1}, q2[2];
  ASSERT_EQ(ZARNQuantileFromCdf(4, value2, cdf2, 2, prob2, q2), 0);
  EXPECT_TRUE(std::isfinite(q2[0]) && std::isfinite(q2[1]));

  real q3[2] = {0, 0};
  // An empty table is not an error; every requested quantile becomes M.
  ASSERT_EQ(ZARNQuantileFromCdf(0, value, cdf, 2, prob, q3), 0);
  EXPECT_EQ(q3[0], M);
  EXPECT_EQ(q3[1], M);
}

TEST(Numeric, VectorTransforms) {
  real from[2] = {0, 10}, to[2] = {0, 1};
  std::vector<real> x = {5, -3, 12, 10, M, 0, 2.5};
  ASSERT_EQ(ZARNTransformExplicitVector(x.data(), (int)x.size(), 2, from, to), 0);
  // Values beyond the nodes take the end value (-3 gives 0, 12 gives 1), and M passes through
  // unchanged.
  const std::vector<real> expect = {0.5, 0, 1, 1, M, 0, 0.25};
  EXPECT_EQ(x, expect);

  std::vector<real> y = {1, M, -2};
  ASSERT_EQ(ZARNTransformLinearVector(y.data(), 3, 2, 1), 0);
  EXPECT_EQ(y, (std::vector<real>{3, M, -3}));

  std::vector<real> z = {1, 2};
  ASSERT_EQ(ZARNTransformExplicitVector(z.data(), 2, 0, from, to), 0);
  EXPECT_EQ(z, (std::vector<real>{1, 2}));

  // The threaded forms give the serial vector for any thread count.
  std::mt19937 gen(3);
  // 10007 is prime, so for each thread count above 1 the vector cannot be split into equal blocks.
  std::vector<real> base(10007);
  // Values run from -20 to about 80.3, past both end nodes of f, so the clamping is exercised too.
  for (real &v : base) v = (gen() % 11 == 0) ? M : (real)(gen() % 100000) / 997.0 - 20;
  real f[5] = {-10, 0, 3, 50, 80}, t[5] = {1, -2, 7, 7.5, 100};
  std::vector<real> lin = base, expl = base;
  ZARNTransformLinearVector(lin.data(), (int)lin.size(), 1.7, -0.3);
  ZARNTransformExplicitVector(expl.data(), (int)expl.size(), 5, f, t);
  for (int nth : {1, 2, 3, 7, 8}) {
    std::vector<real> a = base, b = base;
    ASSERT_EQ(ZARNOMPTransformLinearVector(a.data(), (int)a.size(), 1.7, -0.3, nth), 0);
    ASSERT_EQ(ZARNOMPTransformExplicitVector(b.data(), (int)b.size(), 5, f, t, nth), 0);
    // Exact equality is possible because each result depends on its own element only, not on the
    // order of the work.
    EXPECT_EQ(a, lin) << nth;
    EXPECT_EQ(b, expl) << nth;
  }
}

}  // namespace
