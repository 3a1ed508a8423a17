// The probability-constraint term on its own: penalties of each comparison method, the dynamic
// threshold, the likelihood-ratio fall-back, activation and the bookkeeping of the paste.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "sim/constraint_fixture.hpp"
#include "sim/term_probability.hpp"

using namespace zarn::detail::sim;

namespace {

// One variable with two classes on a 4-node grid (all uninformed), one training image whose
// node m has class m % 2, and the grid's class counts n0, n1.
struct TermCase {
  std::vector<real> val = std::vector<real>(4, ZARN_MISSING_VALUE);
  std::vector<int> status = std::vector<int>(4, 1);
  std::vector<int> tiMap = {0, 1, 0, 1};
  std::vector<real> tiPdf = {0.5, 0.5};
  int *tiMapRow[1] = {tiMap.data()};
  int **tiMapTable[1] = {tiMapRow};
  real *tiPdfRow[1] = {tiPdf.data()};
  real **tiPdfTable[1] = {tiPdfRow};
  std::vector<int> counts;
  int *countRow[1] = {nullptr};
  int total = 0;
  std::vector<real> L = {0.0, 0.0}, U = {0.0, 0.0};
  real *LRow[1] = {L.data()}, *URow[1] = {U.data()};
  real **LTable[1] = {LRow}, **UTable[1] = {URow};
  ZARN_SOFTPROBABILITY sp;
  CoreContext cx;
  ProbabilityTerm term;
  Node nd;

  TermCase(int n0, int n1, int method, real threshold) : counts{n0, n1} {
    ZARNInitSoftProbability(&sp);
    sp.probabilityConstraintUsage = 1;
    sp.classOfValues = ztest::classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}}});
    sp.globalPdf = ztest::arrayOf<real>({0.5, 0.5});
    sp.comparingPdfMethod = method;
    sp.constantThreshold = threshold;
    countRow[0] = counts.data();
    total = n0 + n1;
    cx.grid = SimGridView{val.data(), status.data(), 4, 1, 1, 4, 4, 1};
    cx.nti = 1;
  }
  ~TermCase() { ZARNFreeSoftProbability(&sp); }

  // The error of a candidate of class c entered with e = 1, so that e = max(1, penalty).
  real errorOf(int c) {
    real e = 1.0;
    EXPECT_TRUE(term.beforeMean(nd, 0, c, e, 1e25));
    return e;
  }
  void prepare() {
    ProbabilityArrays a;
    a.tiClassMap = tiMapTable;
    a.tiPdf = tiPdfTable;
    a.simClassCount = countRow;
    a.simCount = &total;
    a.lowerWidth = LTable;
    a.upperWidth = UTable;
    ASSERT_EQ(term.init(cx, &sp, a), 0);
    term.beginGather(nd, 0);
    term.endGather(nd, 0);
  }
};

// Counts (3, 1), target (0.5, 0.5): with the candidate the pdf is (0.8, 0.2) for class 0 and
// (0.6, 0.4) for class 1, on M = 5 nodes.
TEST(ProbabilityTerm, PenaltiesByMethod) {
  const double p0[2] = {0.8, 0.2}, p1[2] = {0.6, 0.4};
  auto expected = [&](int method, real thr, const double *p, int M) {
    const double r = 1.0 / thr;
    double s = 0.0;
    for (int k = 0; k < 2; k++) {
      const double d = p[k] - 0.5;
      switch (method) {
        case 0: s += fabs(d); break;
        case 1: s += d * d; break;
        case 2: s += 0.5 * log(0.5 / p[k]); break;
        case 3: s += (p[k] * log(2 * p[k] / (p[k] + 0.5)) + 0.5 * log(1.0 / (p[k] + 0.5))) / log(2.0); break;
        default: s += exp(M * (d * d - thr * thr) / 0.5);
      }
    }
    switch (method) {
      case 0: return r / 2 * s;
      case 1: return r * sqrt(s / 2);
      case 2: return r * s;
      case 3: return r / 2 * s;
      default: return s / 2;
    }
  };
  for (int method = 0; method <= 4; method++) {
    TermCase c(3, 1, method, 0.02);
    c.prepare();
    EXPECT_NEAR(c.errorOf(0), std::max(1.0, expected(method, 0.02, p0, 5)), 1e-9) << method;
    EXPECT_NEAR(c.errorOf(1), std::max(1.0, expected(method, 0.02, p1, 5)), 1e-9) << method;
  }
}

// Method 5 takes the lower width of a class below its target and the upper width above it.
TEST(ProbabilityTerm, OptimalIntervalWidths) {
  TermCase c(3, 1, 5, 0.1);
  c.L = {0.05, 0.35};
  c.U = {0.35, 0.05};
  c.prepare();
  // class 0 candidate: deviations +0.3 (upper width 0.35) and -0.3 (lower width 0.35)
  const double t0 = 0.5 * (exp(5 * (0.09 - 0.1225) / 0.5) + exp(5 * (0.09 - 0.1225) / 0.5));
  // class 1 candidate: +0.1 against 0.35, -0.1 against 0.35
  const double t1 = 0.5 * (exp(5 * (0.01 - 0.1225) / 0.5) + exp(5 * (0.01 - 0.1225) / 0.5));
  EXPECT_NEAR(c.errorOf(0), std::max(1.0, t0), 1e-12);
  EXPECT_NEAR(c.errorOf(1), std::max(1.0, t1), 1e-12);
  TermCase d(3, 1, 5, 0.1);
  d.L = {0.35, 0.01};
  d.U = {0.01, 0.35};
  d.prepare();
  EXPECT_NEAR(d.errorOf(0), 0.5 * 2 * exp(5 * (0.09 - 0.0001) / 0.5), 1e-9);
}

// When every likelihood-ratio penalty saturates, the absolute error with the set-up threshold
// decides, so the class nearer the target still wins.
TEST(ProbabilityTerm, SaturatedLikelihoodFallsBackToAbsoluteError) {
  TermCase c(3000, 0, 4, 0.0);
  c.prepare();
  const double r = 1.0 / 1e-6;
  EXPECT_NEAR(c.errorOf(0), r / 2 * 1.0, 1e-3);
  EXPECT_NEAR(c.errorOf(1), r / 2 * 2 * (0.5 - 1.0 / 3001), 1e-3);
}

TEST(ProbabilityTerm, DynamicThreshold) {
  TermCase c(3, 1, 0, 0.5);
  c.sp.probabilityConstraintThresholdType = 1;
  c.sp.dynamicThresholdParameters = ztest::arrayOf<real>({2, 4, 10, 0.5, 0.1, 0.05, 1});
  c.prepare();
  const double t = (5.0 - 4.0) / (10.0 - 4.0) * (0.05 - 0.1) + 0.1;  // M = 5
  EXPECT_NEAR(c.errorOf(0), 1.0 / t / 2 * 0.6, 1e-12);
}

// A node already informed, or another variable's node in one-by-one simulation, is not
// constrained; a candidate without a class is dropped.
TEST(ProbabilityTerm, ActivationAndCandidatesWithoutClass) {
  TermCase c(3, 1, 0, 0.02);
  c.val[0] = 1.0;
  c.prepare();
  EXPECT_EQ(c.errorOf(0), 1.0);
  TermCase d(3, 1, 0, 0.02);
  d.tiMap[2] = ZARN_MISSING_VALUE;
  d.prepare();
  real e = 0.0;
  EXPECT_FALSE(d.term.beforeMean(d.nd, 0, 2, e, 1e25));
  // the paste records the retained class in the counts
  d.term.onRetained(d.nd, 1);
  d.term.onPaste(d.nd, 0, 1.0);
  EXPECT_EQ(d.counts[1], 2);
  EXPECT_EQ(d.total, 5);
}

}  // namespace
