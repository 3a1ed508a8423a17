// The probability-constraint term on its own: penalties of each comparison method, the dynamic
// threshold, the likelihood-ratio fall-back, activation and the bookkeeping of the paste.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "sim/constraint_fixture.hpp"
#include "nodecore/term_probability.hpp"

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

// A local constraint on a support: 6 nodes in a row, node 0 simulated, neighbours 1 to 5 at
// distances 1, 1.5, 2, 3, 4 with classes 0, 1, 0, 0, 1; local target (0.5, 0.5).
struct SupportCase {
  std::vector<real> val = std::vector<real>(6, ZARN_MISSING_VALUE);
  std::vector<int> status = std::vector<int>(6, 1);
  std::vector<int> simMap = {ZARN_MISSING_VALUE, 0, 1, 0, 0, 1};
  int *simMapRow[1] = {simMap.data()};
  std::vector<int> tiMap = {0, 1};
  std::vector<real> tiPdf = {0.5, 0.5};
  int *tiMapRow[1] = {tiMap.data()};
  int **tiMapTable[1] = {tiMapRow};
  real *tiPdfRow[1] = {tiPdf.data()};
  real **tiPdfTable[1] = {tiPdfRow};
  std::vector<int> ix = {0, 1, 2, 3, 4, 5}, zero = std::vector<int>(6, 0);
  std::vector<real> dist = {0.0, 1.0, 1.5, 2.0, 3.0, 4.0};
  ZARN_SEARCHNEIGHBORHOOD sn;
  int start = 0, idx = 0;
  ZARN_SOFTPROBABILITY sp;
  CoreContext cx;
  ProbabilityTerm term;
  Node nd;

  SupportCase(int mode, real deactivation) {
    ZARNInitSoftProbability(&sp);
    sp.probabilityConstraintUsage = 2;
    sp.classOfValues = ztest::classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}}});
    sp.localPdfImage = ztest::newImage({6, 1, 1}, {"p0", "p1"}, 0.5);
    sp.localPdfSupportRadius = ztest::arrayOf<real>({2.0});
    sp.localCurrentPdfComputation = mode;
    sp.comparingPdfMethod = 0;
    sp.constantThreshold = 0.01;
    sp.deactivationDistance = deactivation;
    sn.size = 6;
    sn.ix = ix.data();
    sn.iy = sn.iz = zero.data();
    sn.distance = dist.data();
    cx.grid = SimGridView{val.data(), status.data(), 6, 1, 1, 6, 6, 1};
    cx.nti = 1;
    cx.nb.sn = &sn;
    cx.nb.indexOfVar = &idx;
    cx.nb.start = &start;
    ProbabilityArrays a;
    a.tiClassMap = tiMapTable;
    a.tiPdf = tiPdfTable;
    a.simClassMap = simMapRow;
    EXPECT_EQ(term.init(cx, &sp, a), 0);
    term.beginGather(nd, 0);
  }
  ~SupportCase() { ZARNFreeSoftProbability(&sp); }
  // The error of a candidate of class c entered with e = 1: max(1, its absolute-error penalty).
  real errorOf(int c) {
    term.endGather(nd, 0);
    real e = 1.0;
    EXPECT_TRUE(term.beforeMean(nd, 0, c, e, 1e25));
    return e;
  }
};

// The event holds neighbours 1 and 2 (complete at entry 2). The complete mode goes on counting
// neighbour 3 (distance 2, within the radius) and stops at neighbour 4; the approximate mode
// counts the event only.
TEST(ProbabilityTerm, SupportCounting) {
  auto mae = [](double n0, double n1, double M) { return 100.0 / 2 * (fabs(n0 / M - 0.5) + fabs(n1 / M - 0.5)); };
  SupportCase complete(0, 0.0);
  complete.term.onInformed(complete.nd, 0, 1, 1);
  complete.term.onInformed(complete.nd, 0, 2, 2);
  EXPECT_TRUE(complete.term.onComplete(complete.nd, 0, 2));
  EXPECT_TRUE(complete.term.countOnly(complete.nd, 0, 3, 3));
  EXPECT_FALSE(complete.term.countOnly(complete.nd, 0, 4, 4));
  EXPECT_NEAR(complete.errorOf(0), mae(3, 1, 4), 1e-9);  // classes 0, 1, 0 and the candidate's 0

  SupportCase approximate(1, 0.0);
  approximate.term.onInformed(approximate.nd, 0, 1, 1);
  approximate.term.onInformed(approximate.nd, 0, 2, 2);
  EXPECT_FALSE(approximate.term.onComplete(approximate.nd, 0, 2));
  EXPECT_NEAR(approximate.errorOf(1), mae(1, 2, 3), 1e-9);

  // a neighbour beyond the radius ends the counting of the event
  SupportCase beyond(1, 0.0);
  beyond.term.onInformed(beyond.nd, 0, 1, 1);
  beyond.term.onInformed(beyond.nd, 0, 4, 4);
  beyond.term.onInformed(beyond.nd, 0, 5, 5);
  EXPECT_NEAR(beyond.errorOf(0), mae(2, 0, 2), 1e-9);
}

// An event completed by a neighbour closer than the deactivation distance leaves the node
// free; one completed farther away keeps the constraint.
TEST(ProbabilityTerm, DeactivationAtCompletion) {
  SupportCase off(0, 1.6);
  off.term.onInformed(off.nd, 0, 1, 1);
  off.term.onInformed(off.nd, 0, 2, 2);
  EXPECT_FALSE(off.term.onComplete(off.nd, 0, 2));
  EXPECT_EQ(off.errorOf(1), 1.0);
  SupportCase on(1, 1.5);
  on.term.onInformed(on.nd, 0, 1, 1);
  on.term.onInformed(on.nd, 0, 2, 2);
  on.term.onComplete(on.nd, 0, 2);
  EXPECT_GT(on.errorOf(1), 1.0);
}

}  // namespace
