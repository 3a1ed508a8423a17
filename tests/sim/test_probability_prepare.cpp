// Preparation of the probability constraints: class maps and proportions, the checks of the
// classes against the data and the training images, and the optimal target intervals.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/constraint_fixture.hpp"
#include "sim/zarn_sim.h"
#include "siminput/sim_input_fixture.hpp"

namespace {

using namespace ztest;

// The caller's tables of one preparation, released with their entries (a training image that
// is the simulation grid shares the grid's class map).
struct ProbTables {
  int nti, nvar;
  std::vector<std::vector<int *>> tiMap;
  std::vector<std::vector<real *>> tiPdf, lo, up, loMap, upMap;
  std::vector<int **> tiMapRows;
  std::vector<real **> tiPdfRows, loRows, upRows, loMapRows, upMapRows;
  std::vector<int *> simMap, simCount;
  std::vector<int> total;
  ProbTables(int nti_, int nvar_)
      : nti(nti_), nvar(nvar_), tiMap(nti_, std::vector<int *>(nvar_, nullptr)),
        tiPdf(nti_, std::vector<real *>(nvar_, nullptr)), lo(tiPdf), up(tiPdf), loMap(tiPdf), upMap(tiPdf),
        simMap(nvar_, nullptr), simCount(nvar_, nullptr), total(nvar_, 0) {
    for (int t = 0; t < nti; t++) {
      tiMapRows.push_back(tiMap[t].data());
      tiPdfRows.push_back(tiPdf[t].data());
      loRows.push_back(lo[t].data());
      upRows.push_back(up[t].data());
      loMapRows.push_back(loMap[t].data());
      upMapRows.push_back(upMap[t].data());
    }
  }
  ~ProbTables() {
    for (int t = 0; t < nti; t++)
      for (int v = 0; v < nvar; v++) {
        if (tiMap[t][v] != simMap[v]) ZARNFree(tiMap[t][v]);
        ZARNFree(tiPdf[t][v]);
        ZARNFree(lo[t][v]);
        ZARNFree(up[t][v]);
        ZARNFree(loMap[t][v]);
        ZARNFree(upMap[t][v]);
      }
    for (int v = 0; v < nvar; v++) {
      ZARNFree(simMap[v]);
      ZARNFree(simCount[v]);
    }
  }
  int prepare(ZARN_SIMINPUT &in, ZARN_PROGRESSMONITOR *pm) {
    return ZARNSimPrepareSoftProbability(&in, in.trainImage, in.simImage, tiMapRows.data(), tiPdfRows.data(),
                                         simMap.data(), simCount.data(), total.data(), loRows.data(), upRows.data(),
                                         loMapRows.data(), upMapRows.data(), pm, nullptr);
  }
  int initialSim(ZARN_SIMINPUT &in) {
    return ZARNSimPrepareSoftProbabilityInitialSim(&in, in.simImage, simMap.data(), simCount.data(), total.data(),
                                                   nullptr, nullptr);
  }
};

// A 5 x 4 grid and an 8 x 6 training image of values i % 3 (classes 0, 1, 2 = values 0, 1, 2).
struct Prep {
  SimInputFixture fx;
  ZARN_PROGRESSMONITOR pm;
  Prep() { ZARNInitProgressMonitor(&pm); }
  ZARN_SIMINPUT &in() { return fx.in; }
  ZARN_CLASSOFVALUES *threeClasses() { return classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}}, {{1.5, 2.5}}}); }
};

TEST(SimPrepareSoftProbability, ClassMapsCountsAndProportions) {
  Prep p;
  p.in().simImage->var[3] = 2.0;
  p.in().simImage->var[7] = 0.0;
  p.in().simImage->var[8] = 2.0;
  p.in().trainImage[0].var[5] = ZARN_MISSING_VALUE;  // value 2 (5 % 3) left out
  globalConstraint(p.in(), 0, p.threeClasses(), {0.2, 0.3, 0.5}, 0, 0.1);
  ProbTables t(1, 1);
  ASSERT_EQ(t.prepare(p.in(), &p.pm), 0);
  // usage 1 without the grid as training image: counts only
  EXPECT_EQ(t.simMap[0], nullptr);
  ASSERT_NE(t.simCount[0], nullptr);
  EXPECT_EQ(t.simCount[0][0], 1);
  EXPECT_EQ(t.simCount[0][2], 2);
  EXPECT_EQ(t.total[0], 3);
  EXPECT_EQ(t.tiMap[0][0][4], 1);
  EXPECT_EQ(t.tiMap[0][0][5], ZARN_MISSING_VALUE);
  // 48 nodes, 47 informed: 16 of class 0, 16 of class 1, 15 of class 2
  EXPECT_DOUBLE_EQ(t.tiPdf[0][0][0], 16.0 / 47.0);
  EXPECT_DOUBLE_EQ(t.tiPdf[0][0][2], 15.0 / 47.0);

  // a new realization: the counts of the data alone
  p.in().simImage->var[10] = 1.0;
  t.simCount[0][1] = 9;
  ASSERT_EQ(t.initialSim(p.in()), 0);
  EXPECT_EQ(t.simCount[0][1], 1);
  EXPECT_EQ(t.total[0], 4);
  p.in().simImage->var[11] = 7.0;
  EXPECT_EQ(t.initialSim(p.in()), -1930);
}

TEST(SimPrepareSoftProbability, SimulationGridAsTrainingImage) {
  Prep p;
  p.fx.setTrainImages({newImage({8, 6, 1}, {"v0"}, 1.0), nullptr});
  p.in().trainImage[1] = *p.in().simImage;
  p.in().simImage->var[0] = 0.0;
  p.in().simImage->var[1] = 0.0;
  p.in().simImage->var[2] = 1.0;
  p.in().simImage->var[3] = 2.0;
  p.in().maskImageFlag = TRUE;
  p.in().maskImage = newImage({5, 4, 1}, {"mask"}, 1.0);
  p.in().maskImage->var[3] = 0.0;  // a masked-out datum is not counted
  globalConstraint(p.in(), 0, p.threeClasses(), {0.2, 0.3, 0.5}, 0, 0.1);
  ProbTables t(2, 1);
  ASSERT_EQ(t.prepare(p.in(), &p.pm), 0);
  ASSERT_NE(t.simMap[0], nullptr);
  EXPECT_EQ(t.tiMap[1][0], t.simMap[0]);
  EXPECT_EQ(t.simMap[0][2], 1);
  EXPECT_EQ(t.simMap[0][3], ZARN_MISSING_VALUE);
  EXPECT_EQ(t.total[0], 3);
  EXPECT_DOUBLE_EQ(t.tiPdf[1][0][0], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(t.tiPdf[1][0][2], 0.0);
  EXPECT_DOUBLE_EQ(t.tiPdf[0][0][1], 1.0);
  p.in().trainImage[1] = ZARN_IMAGE();  // the shallow copy is not the input's to free
  ZARNInitImage(&p.in().trainImage[1]);
}

TEST(SimPrepareSoftProbability, ClassesInconsistentWithTheData) {
  {
    Prep p;  // a datum equal to the upper bound of the last class lies outside it
    p.in().simImage->var[0] = 2.5;
    globalConstraint(p.in(), 0, p.threeClasses(), {0.2, 0.3, 0.5}, 0, 0.1);
    ProbTables t(1, 1);
    EXPECT_EQ(t.prepare(p.in(), &p.pm), -1929);
  }
  {
    Prep p;  // masked out: not looked at
    p.in().simImage->var[0] = 2.5;
    p.in().maskImageFlag = TRUE;
    p.in().maskImage = newImage({5, 4, 1}, {"mask"}, 1.0);
    p.in().maskImage->var[0] = 0.0;
    globalConstraint(p.in(), 0, p.threeClasses(), {0.2, 0.3, 0.5}, 0, 0.1);
    ProbTables t(1, 1);
    EXPECT_EQ(t.prepare(p.in(), &p.pm), 0);
  }
  {
    Prep p;  // training-image value 2 in no class
    globalConstraint(p.in(), 0, classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}}}), {0.5, 0.5}, 0, 0.1);
    ProbTables t(1, 1);
    EXPECT_EQ(t.prepare(p.in(), &p.pm), -1928);
  }
  {
    Prep p;  // an image without an informed node: proportions all 0
    for (int i = 0; i < 48; i++) p.in().trainImage[0].var[i] = ZARN_MISSING_VALUE;
    globalConstraint(p.in(), 0, p.threeClasses(), {0.2, 0.3, 0.5}, 0, 0.1);
    ProbTables t(1, 1);
    ASSERT_EQ(t.prepare(p.in(), &p.pm), 0);
    for (int k = 0; k < 3; k++) EXPECT_EQ(t.tiPdf[0][0][k], 0.0);
  }
}

// Mean of x over [a, b] under the normal law of mean mu and deviation s.
double intervalMean(double a, double b, double mu, double s) {
  const double za = (a - mu) / s, zb = (b - mu) / s;
  const double mass = 0.5 * (erf(zb / sqrt(2.0)) - erf(za / sqrt(2.0)));
  const double first = s / sqrt(2.0 * M_PI) * (exp(-0.5 * za * za) - exp(-0.5 * zb * zb));
  return mu + first / mass;
}

// Method 5: intervals of length 2 thr around each target whose mean under the law of the
// training image's proportion is the target.
TEST(SimPrepareSoftProbability, OptimalIntervals) {
  Prep p;  // image proportions 1/3 each
  const std::vector<real> target = {0.1, 1.0 / 3.0, 0.5666666666666667};
  globalConstraint(p.in(), 0, p.threeClasses(), target, 5, 0.05);
  ProbTables t(1, 1);
  ASSERT_EQ(t.prepare(p.in(), &p.pm), 0);
  const double q = 1.0 / 3.0, s = sqrt(q * (1.0 - q));
  for (int k = 0; k < 3; k++) {
    const double L = t.lo[0][0][k], U = t.up[0][0][k];
    EXPECT_NEAR(L + U, 0.1, 1e-15) << k;
    EXPECT_NEAR(intervalMean(target[k] - L, target[k] + U, q, s), target[k], 1e-8) << k;
  }
  // the target equal to the image's proportion: the symmetric interval
  EXPECT_NEAR(t.lo[0][0][1], 0.05, 1e-9);
  // a target below the proportion lies in the upper part of its interval
  EXPECT_GT(t.lo[0][0][0], 0.05);
}

TEST(SimPrepareSoftProbability, OptimalIntervalsZeroThreshold) {
  Prep p;
  globalConstraint(p.in(), 0, p.threeClasses(), {0.2, 0.3, 0.5}, 5, 0.0);
  ProbTables t(1, 1);
  ASSERT_EQ(t.prepare(p.in(), &p.pm), 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(t.lo[0][0][k], 0.0);
    EXPECT_EQ(t.up[0][0][k], 0.0);
  }
}

// The local form interpolates a table on targets 0.001 j: a local probability on the table
// gives the global form's interval, and 1.0 the last entry.
TEST(SimPrepareSoftProbability, OptimalIntervalsOfALocalPdf) {
  Prep gl, lo;
  const real qs[] = {0.0, 0.25, 0.5, 1.0};
  localConstraint(lo.in(), 0, 2, lo.threeClasses(), [&](int i, int k) -> real {
    return k == 0 ? qs[i % 4] : 0.5 * (1.0 - qs[i % 4]);
  });
  lo.in().softProbability[0].comparingPdfMethod = 5;
  ProbTables tl(1, 1);
  ASSERT_EQ(tl.prepare(lo.in(), &lo.pm), 0);
  ASSERT_NE(tl.simMap[0], nullptr);
  EXPECT_EQ(tl.simCount[0], nullptr);
  for (int j = 0; j < 4; j++) {
    globalConstraint(gl.in(), 0, gl.threeClasses(), {qs[j], 0.5 * (1.0 - qs[j]), 0.5 * (1.0 - qs[j])}, 5, 0.05);
    ProbTables tg(1, 1);
    ASSERT_EQ(tg.prepare(gl.in(), &gl.pm), 0);
    EXPECT_NEAR(tl.loMap[0][0][j], tg.lo[0][0][0], 1e-12) << qs[j];
    EXPECT_NEAR(tl.upMap[0][0][j], tg.up[0][0][0], 1e-12) << qs[j];
  }
}

}  // namespace
