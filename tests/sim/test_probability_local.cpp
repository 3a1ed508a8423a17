// Local probability constraints through the serial entry point: on a support and by
// rejection, the facies follows the local pdf map.
#include <gtest/gtest.h>

#include "sim/constraint_fixture.hpp"
#include "sim/driver_fixture.hpp"

namespace {

using namespace ztest;

// Channel proportions in the left and the right half of realization r.
std::pair<double, double> halves(DriverRun &d, int r) {
  const std::vector<real> v = d.realization(r);
  const ZARN_GRID *g = d.in().simImage->grid;
  double left = 0.0, right = 0.0;
  int nl = 0, nr = 0;
  for (int i = 0; i < g->nxyz; i++) {
    const bool l = i % g->nx < g->nx / 2;
    const double c = v[i] == 1.0;
    (l ? left : right) += c;
    (l ? nl : nr)++;
  }
  return {left / nl, right / nr};
}

// A map asking for 70 % channels on the left half of the grid and 5 % on the right.
void leftRightMap(DriverRun &d, int usage, int rejectionMode = 0) {
  const int nx = d.in().simImage->grid->nx;
  localConstraint(d.in(), 0, usage, channelClasses(), [nx](int i, int k) {
    const real p = i % nx < nx / 2 ? 0.7 : 0.05;
    return k == 0 ? p : 1.0 - p;
  });
  d.in().softProbability[0].rejectionMode = rejectionMode;
}

// The likelihood ratios on a support bring both halves close to the map; the distances on a
// support and the random rejections, which weigh the map against the patterns, shift them
// towards it.
TEST(SimProbabilityLocal, FaciesFollowsTheMap) {
  struct Case {
    const char *name;
    int usage, mode, method;
    bool close;
  };
  const Case cases[] = {{"support, likelihood ratio", 2, 0, 4, true},
                        {"support, optimal interval", 2, 0, 5, true},
                        {"support, absolute error", 2, 0, 0, false},
                        {"rejection first", 3, 0, 0, false},
                        {"rejection last", 3, 1, 0, false}};
  const int nreal = 2;
  auto contrast = [&](DriverRun &d) {
    double s = 0.0;
    for (int r = 0; r < nreal; r++) s += halves(d, r).first - halves(d, r).second;
    return s / nreal;
  };
  DriverRun free(40, 40, 80, 80, nreal);
  ASSERT_EQ(free.run(), 0);
  const double c0 = contrast(free);
  EXPECT_LT(fabs(c0), 0.15);
  for (const Case &c : cases) {
    DriverRun d(40, 40, 80, 80, nreal);
    leftRightMap(d, c.usage, c.mode);
    d.in().softProbability[0].comparingPdfMethod = c.method;
    if (c.method >= 4) d.in().softProbability[0].constantThreshold = 0.1;
    ASSERT_EQ(d.run(), 0) << c.name;
    EXPECT_GT(contrast(d), c0 + 0.07) << c.name;
    if (!c.close) continue;
    for (int r = 0; r < nreal; r++) {
      EXPECT_GT(halves(d, r).first, 0.55) << c.name << " " << r;
      EXPECT_LT(halves(d, r).second, 0.12) << c.name << " " << r;
    }
  }
}

// Nodes whose local pdf is missing are simulated without the constraint.
TEST(SimProbabilityLocal, MissingLocalPdfLeavesTheNodeFree) {
  DriverRun d(40, 40, 80, 80, 1);
  constexpr int nx = 40;
  localConstraint(d.in(), 0, 3, channelClasses(), [](int i, int k) -> real {
    if (i % nx >= nx / 2) return ZARN_MISSING_VALUE;
    return k == 0 ? 0.01 : 0.99;
  });
  d.in().softProbability[0].rejectionMode = 1;
  ASSERT_EQ(d.run(), 0);
  const auto h = halves(d, 0);
  EXPECT_LT(h.first, 0.12);
  EXPECT_GT(h.second, 0.15);
}

// Rejection first divides by the image's proportion of the candidate's class: a class that the
// image lacks stops the run; rejection last does not divide and runs.
TEST(SimProbabilityLocal, RejectionFirstNeedsEveryClassInTheImage) {
  for (int mode : {0, 1}) {
    DriverRun d(20, 20, 80, 80);
    localConstraint(d.in(), 0, 3, classesOf({{{-0.5, 2.5}}, {{2.5, 3.5}}}),
                    [](int, int k) { return k == 0 ? 0.9 : 0.1; });
    d.in().softProbability[0].rejectionMode = mode;
    EXPECT_EQ(d.run(), mode == 0 ? -2000 : 0) << mode;
  }
}

}  // namespace
