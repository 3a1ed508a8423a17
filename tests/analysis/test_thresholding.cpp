// Thresholding: the annealing Otsu form (degenerate cases, quantile start, missing values,
// reproducibility, progress lines), the exhaustive Otsu form against a brute-force search, and
// thresholds matching target proportions.
#include <gtest/gtest.h>

#include <math.h>
#include <algorithm>
#include <functional>
#include <random>
#include <string.h>
#include <string>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace {

// Checks three thresholding routines through small wrappers that gather the return code,
// thresholds and classes of one call. Literal tables cover the edge cases; the annealing search is
// then checked by properties it must keep, and the binned search against a full enumeration of
// cuts. Two threshold layouts are in play: annealing fills k + 1 bounds running from the smallest
// to the largest value, while the other two routines fill k - 1 cuts between classes. Outputs
// start at -5, a value that shows up in an expectation wherever the routine must leave its output
// alone.
const real M = ZARN_MISSING_VALUE;
const real BIG = ZARN_INFINITY;
typedef std::vector<real> Vec;

using ztest::sameState;
using ztest::seeded;

// Classes are stored as reals so that a missing sample can carry M in the same array as the class
// numbers.
struct Otsu {
  int rc;
  Vec threshold, cls;
};

// The threshold array has k + 1 entries but at least one, so k = -1 still gives a valid pointer
// and an untouched -5 to compare. The generator belongs to the caller and advances in place, which
// lets tests inspect its state after the call.
Otsu annealing(Vec x, int k, int nit, ZARN_RANDCONTEXT *rc, int cooling = 0, real T0 = 1.0, bool verbose = false) {
  Otsu o{0, Vec(k + 1 > 0 ? k + 1 : 1, -5.0), Vec(x.size(), -5.0)};
  o.rc = ZARNOtsuThresholding((int)x.size(), x.data(), k, o.threshold.data(), o.cls.data(), nit, T0, cooling, rc,
                              verbose);
  return o;
}

// With k = 1 or k = 0 there is no cut to return; the single spare entry is there to prove that
// nothing was written.
Otsu exhaustive(Vec x, int m, int k, bool verbose = false) {
  Otsu o{0, Vec(k - 1 > 0 ? k - 1 : 1, -5.0), Vec(x.size(), -5.0)};
  o.rc = ZARNOtsuThresholdingPreCateg((int)x.size(), x.data(), m, k, o.threshold.data(), o.cls.data(), verbose);
  return o;
}

Otsu byPdf(Vec x, int k, Vec pdf) {
  Otsu o{0, Vec(k - 1 > 0 ? k - 1 : 1, -5.0), Vec(x.size(), -5.0)};
  o.rc = ZARNPdfThresholding((int)x.size(), x.data(), k, pdf.data(), o.threshold.data(), o.cls.data());
  return o;
}

TEST(OtsuAnnealing, DegenerateCasesDrawNothing) {
  struct Case {
    const char *what;
    Vec x;
    int k;
    Vec threshold, cls;
  } cases[] = {
      {"one value, three classes", {4.5}, 3, {4.5, 4.5, 4.5, 4.5}, {2}},
      {"as many distinct values as classes", {5, 1, 3, 1, 5}, 3, {1, 3, 5, 5}, {2, 0, 1, 0, 2}},
      {"fewer distinct values than classes", {2, 7, 2}, 4, {2, 7, 7, 7, 7}, {0, 3, 0}},
      {"one class", {3, -1, 8}, 1, {-1, 8}, {0, 0, 0}},
      {"missing values are skipped", {M, 6, 2, M}, 2, {2, 6, 6}, {M, 1, 0, M}},
      {"no informed value", {M, M}, 2, {M, M, M}, {M, M}},
      {"no class", {1, 2}, 0, {M}, {M, M}},
      {"negative class count", {1, 2}, -1, {-5}, {M, M}},
  };
  for (const Case &c : cases) {
    // The state is copied before the call, so equality afterwards shows that these cases are
    // settled without a random draw.
    ZARN_RANDCONTEXT rc = seeded(4), before = rc;
    Otsu o = annealing(c.x, c.k, 50, &rc);
    ASSERT_EQ(o.rc, 0) << c.what;
    EXPECT_EQ(o.threshold, c.threshold) << c.what;
    EXPECT_EQ(o.cls, c.cls) << c.what;
    EXPECT_TRUE(sameState(rc, before)) << c.what;
  }
  ZARN_RANDCONTEXT rc = seeded(4);
  // With no sample at all, k = 2 still gets its three bounds, each set to missing.
  Otsu empty{0, Vec(3, -5.0), Vec(1, -5.0)};
  EXPECT_EQ(ZARNOtsuThresholding(0, nullptr, 2, empty.threshold.data(), empty.cls.data(), 5, 1.0, 0, &rc, 0), 0);
  EXPECT_EQ(empty.threshold, Vec(3, M));
  // The search test below uses cooling modes 0, 1 and 2. Values on either side of that range must
  // be refused with both outputs left as they were.
  for (int cooling : {3, -1}) {
    Otsu bad = annealing({1, 2, 3, 4}, 2, 10, &rc, cooling);
    EXPECT_EQ(bad.rc, -4260);
    EXPECT_EQ(bad.threshold, Vec(3, -5.0));
    EXPECT_EQ(bad.cls, Vec(4, -5.0));
  }
}

// Sum over the classes of the mean squared value, for thresholds in the lower-bound
// convention.
real criterion(const Vec &x, const Vec &t, int k) {
  Vec sum(k, 0.0);
  std::vector<int> count(k, 0);
  for (real v : x) {
    if (v == M) continue;
    int c = 0;
    // The last bound not above v wins, so a value equal to a bound goes to the upper class: with
    // bounds 1, 2.5, 4 the value 2.5 is in class 1. t[0] is not consulted; anything below t[1]
    // stays in class 0.
    for (int j = 1; j < k; j++)
      if (t[j] <= v) c = j;
    sum[c] += v * v;
    count[c]++;
  }
  real J = 0.0;
  // An empty class adds nothing, which also avoids dividing by zero.
  for (int c = 0; c < k; c++) J += count[c] ? sum[c] / count[c] : 0.0;
  return J;
}

TEST(OtsuAnnealing, QuantileStartAndSearch) {
  ZARN_RANDCONTEXT rc = seeded(8), before = rc;
  // Zero iterations expose the starting point: the ends are the extremes 1 and 4, and the inner
  // bound is the median, halfway between 2 and 3.
  Otsu start = annealing({4, 1, 3, 2}, 2, 0, &rc);
  ASSERT_EQ(start.rc, 0);
  EXPECT_TRUE(sameState(rc, before));
  EXPECT_EQ(start.threshold[0], 1.0);
  EXPECT_NEAR(start.threshold[1], 2.5, 1e-14);
  EXPECT_EQ(start.threshold[2], 4.0);
  EXPECT_EQ(start.cls, (Vec{1, 0, 1, 0}));

  std::mt19937 gen(2);
  std::normal_distribution<real> g(0.0, 1.0);
  Vec x(400);
  // Three groups centred on 0, 6 and 12 with unit spread, interleaved by index.
  for (size_t i = 0; i < x.size(); i++) x[i] = (i % 3) * 6.0 + g(gen);
  Vec withMissing = x;
  withMissing.insert(withMissing.begin() + 17, M);
  withMissing.push_back(M);
  for (int k : {2, 3, 4}) {
    for (int cooling : {0, 1, 2}) {
      // Equal seeds make the runs comparable: any difference in thresholds must come from the
      // arguments, not from the draws.
      ZARN_RANDCONTEXT a = seeded(21), b = seeded(21), c = seeded(21), q = seeded(21);
      Otsu init = annealing(x, k, 0, &q);
      Otsu o = annealing(x, k, 300, &a, cooling, 5.0);
      Otsu again = annealing(x, k, 300, &b, cooling, 5.0);
      Otsu skip = annealing(withMissing, k, 300, &c, cooling, 5.0);
      ASSERT_EQ(o.rc, 0);
      EXPECT_EQ(o.threshold, again.threshold);
      EXPECT_EQ(o.threshold, skip.threshold) << "missing values take no part";
      EXPECT_EQ(skip.cls[17], M);
      EXPECT_EQ(skip.cls.back(), M);
      // Three draws per iteration.
      ZARN_RANDCONTEXT d = seeded(21);
      // 300 iterations at three draws each must leave the generator exactly 900 draws further on.
      for (int i = 0; i < 900; i++) ZARNDoubleRand(0, &d);
      EXPECT_TRUE(sameState(a, d));
      EXPECT_EQ(o.threshold[0], init.threshold[0]);
      EXPECT_EQ(o.threshold[k], init.threshold[k]);
      for (int j = 1; j <= k; j++) EXPECT_LE(o.threshold[j - 1], o.threshold[j]);
      // The search may not return something worse than its start; the small margin only absorbs
      // rounding.
      EXPECT_GE(criterion(x, o.threshold, k), criterion(x, init.threshold, k) - 1e-9);
      for (size_t i = 0; i < x.size(); i++) {
        int c = (int)o.cls[i];
        EXPECT_TRUE(c == 0 || o.threshold[c] <= x[i]);
        // The last class is exempt because the largest sample equals the final bound, and a strict
        // comparison would reject it.
        EXPECT_TRUE(c == k - 1 || x[i] < o.threshold[c + 1]);
      }
    }
  }
}

TEST(OtsuThresholding, ProgressLines) {
  const std::string lines = "Computing Otsu thresholding:   0 %\nComputing Otsu thresholding:  25 %\n"
                            "Computing Otsu thresholding:  50 %\nComputing Otsu thresholding:  75 %\n"
                            "Computing Otsu thresholding: 100 %\n";
  ZARN_RANDCONTEXT rc = seeded(1);
  testing::internal::CaptureStdout();
  annealing({1, 2, 3, 4, 5, 6}, 2, 4, &rc, 0, 1.0, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);
  testing::internal::CaptureStdout();
  exhaustive({0, 1, 2, 3, 4, 5, 6, 7}, 4, 2, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), lines);
}

TEST(OtsuExhaustive, FixedCases) {
  struct Case {
    const char *what;
    Vec x;
    int m, k;
    Vec threshold, cls;
  } cases[] = {
      {"all informed values equal", {3, M, 3, 3}, 5, 3, {BIG, BIG}, {0, M, 0, 0}},
      {"more classes than bins: the bin edges", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, 6,
       {2.5, 5, 7.5, BIG, BIG}, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3}},
      {"one bin: one class", {1, 5, M}, 1, 3, {BIG, BIG}, {0, 0, M}},
      {"one class", {1, 5, M}, 4, 1, {-5}, {0, 0, M}},
      {"no class", {1, 5}, 4, 0, {-5}, {M, M}},
      {"no bin", {1, 5}, 0, 2, {-5}, {M, M}},
      {"no informed value", {M, M}, 4, 2, {-5}, {M, M}},
  };
  // Surplus classes get an infinite cut, so no value reaches them. For 0 to 10 in 4 bins the width
  // is 2.5, giving edges 2.5, 5 and 7.5 and then two infinite entries; the value 5 lies on an edge
  // and belongs to the class above it.
  for (const Case &c : cases) {
    Otsu o = exhaustive(c.x, c.m, c.k);
    ASSERT_EQ(o.rc, 0) << c.what;
    EXPECT_EQ(o.threshold, c.threshold) << c.what;
    EXPECT_EQ(o.cls, c.cls) << c.what;
  }
}

// Brute force over every cut vector, criterion evaluated directly: the first maximum in
// lexicographic order. The samples fill every bin, so that different cuts never tie exactly.
Vec bruteForce(const Vec &x, int m, int k) {
  real vmin = INFINITY, vmax = -INFINITY;
  int n = 0;
  for (real v : x)
    if (v != M) {
      vmin = std::min(vmin, v);
      vmax = std::max(vmax, v);
      n++;
    }
  const real w = (vmax - vmin) / m;
  Vec e(m - 1);
  real edge = vmin;
  // Edges are built by repeated addition, not as vmin + b * w, since the result is compared
  // exactly and the two can round differently.
  for (int b = 0; b < m - 1; b++) e[b] = edge += w;
  Vec p(m, 0.0), q(m);
  for (real v : x) {
    if (v == M) continue;
    int b = 0;
    while (b < m - 1 && !(v < e[b])) b++;
    p[b] += 1.0;
  }
  for (int b = 0; b < m; b++) {
    EXPECT_GT(p[b], 0.0) << "empty bin " << b;
    p[b] /= n;
    // The bin index stands in for the bin's value. Shifting or scaling the values evenly changes
    // the criterion only by a constant and a positive factor, so the best cuts stay the same.
    q[b] = b * p[b];
  }
  std::vector<int> cut(k - 1), best;
  real Jbest = -INFINITY;
  std::function<void(int, int)> walk = [&](int a, int from) {
    if (a == k - 1) {
      real J = 0.0;
      for (int c = 0, lo = 0; c < k; c++) {
        // cut[c] is the last bin of class c, and the final class runs to the last bin.
        int hi = c < k - 1 ? cut[c] : m - 1;
        real W = 0.0, Mq = 0.0;
        for (int b = lo; b <= hi; b++) {
          W += p[b];
          Mq += q[b];
        }
        J += W < 1e-10 ? 0.0 : Mq * Mq / W;
        lo = hi + 1;
      }
      // The margin keeps the earlier cut vector when two criteria differ only by rounding.
      if (J > Jbest + 1e-12) {
        Jbest = J;
        best = cut;
      }
      return;
    }
    // The upper limit leaves at least one bin for each later class: with m = 5 and k = 3 the first
    // cut stops at bin 2 and the second at bin 3, leaving bin 4.
    for (int c = from; c <= m - k + a; c++) {
      cut[a] = c;
      walk(a + 1, c + 1);
    }
  };
  walk(0, 0);
  Vec t(k - 1);
  for (int a = 0; a < k - 1; a++) t[a] = e[best[a]];
  return t;
}

TEST(OtsuExhaustive, EqualsBruteForceSearch) {
  std::mt19937 gen(7);
  std::normal_distribution<real> g(0.0, 1.0);
  std::uniform_real_distribution<real> u(0.0, 1.0);
  for (int trial = 0; trial < 12; trial++) {
    Vec x(1500);
    const real gap = 2.0 + trial, spread = 1.0 + trial % 3;
    // The groups are clipped at 2.5 spreads, so this wider uniform background covers their whole
    // extent and puts samples in the gaps, as the brute force needs every bin filled.
    std::uniform_real_distribution<real> background(-3.0 * spread, 2.0 * gap + 3.0 * spread);
    for (size_t i = 0; i < x.size(); i++) {
      real r = u(gen);
      const real lump = std::max(-2.5, std::min(2.5, g(gen)));
      // About 5 % of samples are missing, 30 % background and the rest belong to the three groups.
      x[i] = r < 0.05 ? M : r < 0.35 ? background(gen) : (i % 3) * gap + lump * spread;
    }
    for (int m : {2, 5, 16, 40}) {
      for (int k : {2, 3, 4}) {
        if (k >= m) continue;
        Otsu o = exhaustive(x, m, k);
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.threshold, bruteForce(x, m, k)) << "trial " << trial << " m " << m << " k " << k;
        for (size_t i = 0; i < x.size(); i++) {
          if (x[i] == M) {
            EXPECT_EQ(o.cls[i], M);
            continue;
          }
          // Classes are recomputed from the returned cuts; a value equal to a cut moves up.
          int c = 0;
          while (c < k - 1 && !(x[i] < o.threshold[c])) c++;
          EXPECT_EQ(o.cls[i], (real)c);
        }
      }
    }
  }
}

TEST(PdfThresholding, TargetProportions) {
  struct Case {
    const char *what;
    Vec x;
    int k;
    Vec pdf, threshold, cls;
  } cases[] = {
      {"halves: the third value is given back", {1, 2, 3, 4}, 2, {0.5, 0.5}, {3}, {0, 0, 1, 1}},
      {"empty first class", {3, 1, 2}, 3, {0.0, 0.4, 0.6}, {1, 2}, {2, 1, 2}},
      {"values run out", {1, 2}, 3, {0.9, 0.9, 0.0}, {2, 2}, {0, 2}},
      {"missing values copied", {M, 4, 1, M, 4}, 2, {0.3, 0.7}, {4}, {M, 1, 0, M, 1}},
      {"one class", {5, M, 2}, 1, {1.0}, {-5}, {0, M, 0}},
      {"no class", {5, 2}, 0, {1.0}, {-5}, {M, M}},
      {"no informed value", {M}, 2, {0.5, 0.5}, {-5}, {M}},
  };
  // A cut is the smallest value of the class above it. In the second case the zero proportion puts
  // the first cut at 1, the minimum, so class 0 is empty; 0.4 of three values then allows one
  // value in class 1, and the next cut is 2. When both cuts are 2, the value 2 skips class 1 and
  // lands in class 2.
  for (const Case &c : cases) {
    Otsu o = byPdf(c.x, c.k, c.pdf);
    ASSERT_EQ(o.rc, 0) << c.what;
    EXPECT_EQ(o.threshold, c.threshold) << c.what;
    EXPECT_EQ(o.cls, c.cls) << c.what;
  }
  real t = -5.0, cls = -5.0, pdf = 1.0;
  // Unlike the annealing form, an empty sample leaves the threshold untouched here.
  EXPECT_EQ(ZARNPdfThresholding(0, nullptr, 2, &pdf, &t, &cls), 0);
  EXPECT_EQ(t, -5.0);
}

}  // namespace
