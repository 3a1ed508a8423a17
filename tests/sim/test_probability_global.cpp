// Global probability constraints through the serial entry point: the proportion of a facies
// moves to its target, and every realization starts from the counts of the conditioning data.
#include <gtest/gtest.h>

#include "sim/constraint_fixture.hpp"
#include "sim/driver_fixture.hpp"

namespace {

using namespace ztest;

// Proportion of the channel facies in realization r of a run.
double channelProportion(DriverRun &d, int r) { return proportions(d.realization(r).data(), d.nxyz(), 3)[1]; }

double meanChannelProportion(DriverRun &d, int nreal) {
  double s = 0.0;
  for (int r = 0; r < nreal; r++) s += channelProportion(d, r);
  return s / nreal;
}

// The channels cover about 28 % of the image; a target of 50 % is reached by the likelihood
// ratios (symmetric and optimal interval), whose term stays above 1 until the class
// proportion lies in its interval.
TEST(SimProbabilityGlobal, LikelihoodRatiosReachTheTarget) {
  const int nreal = 3;
  DriverRun free(40, 40, 80, 80, nreal);
  ASSERT_EQ(free.run(), 0);
  const double p0 = meanChannelProportion(free, nreal);
  EXPECT_NEAR(p0, 0.28, 0.05);
  for (int method : {4, 5}) {
    DriverRun d(40, 40, 80, 80, nreal);
    globalConstraint(d.in(), 0, channelClasses(), {0.5, 0.5}, method, 0.02);
    ASSERT_EQ(d.run(), 0) << method;
    for (int r = 0; r < nreal; r++) EXPECT_NEAR(channelProportion(d, r), 0.5, 0.05) << method << " " << r;
  }
}

// The distances between pdfs weigh one node against the whole grid, so they only pull the
// proportion towards the target, without reaching it.
TEST(SimProbabilityGlobal, PdfDistancesPullTowardsTheTarget) {
  DriverRun free(40, 40, 80, 80, 2);
  ASSERT_EQ(free.run(), 0);
  const double p0 = meanChannelProportion(free, 2);
  for (int method : {0, 1, 2, 3}) {
    DriverRun d(40, 40, 80, 80, 2);
    globalConstraint(d.in(), 0, channelClasses(), {0.5, 0.5}, method, 0.01);
    ASSERT_EQ(d.run(), 0) << method;
    const double p = meanChannelProportion(d, 2);
    EXPECT_GT(p, p0 + 0.015) << method;
    EXPECT_LT(p, 0.5 + 0.05) << method;
  }
  // a target below the image's proportion pulls the other way
  DriverRun d(40, 40, 80, 80, 2);
  globalConstraint(d.in(), 0, channelClasses(), {0.1, 0.9}, 5, 0.02);
  ASSERT_EQ(d.run(), 0);
  EXPECT_NEAR(meanChannelProportion(d, 2), 0.1, 0.05);
}

// With a zero seed increment every realization repeats the first: the class counts are back to
// those of the conditioning data before each one.
TEST(SimProbabilityGlobal, RealizationsStartFromTheConditioningCounts) {
  DriverRun d(30, 30, 80, 80, 2);
  d.in().seedIncrement = 0;
  d.dataImage({{0, 1.0}, {45, 0.0}, {460, 1.0}, {899, 2.0}});
  globalConstraint(d.in(), 0, channelClasses(), {0.5, 0.5}, 4, 0.02);
  ASSERT_EQ(d.run(), 0);
  const std::vector<real> a = d.realization(0), b = d.realization(1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a[460], 1.0);
  EXPECT_EQ(a[899], 2.0);
}

// A conditioning datum outside every class stops the run before any realization.
TEST(SimProbabilityGlobal, DatumOutsideTheClasses) {
  DriverRun d(20, 20, 80, 80);
  d.dataImage({{5, 2.0}});
  globalConstraint(d.in(), 0, classesOf({{{0.5, 1.5}}, {{-0.5, 0.5}}}), {0.5, 0.5}, 4, 0.02);
  EXPECT_EQ(d.run(), -1929);
}

// Simulating the variable vector constrains the variable at every node as well.
TEST(SimProbabilityGlobal, VariableVectorPath) {
  DriverRun d(40, 40, 80, 80, 2);
  d.in().simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
  globalConstraint(d.in(), 0, channelClasses(), {0.5, 0.5}, 5, 0.02);
  ASSERT_EQ(d.run(), 0);
  for (int r = 0; r < 2; r++) EXPECT_NEAR(channelProportion(d, r), 0.5, 0.05) << r;
}

// A node whose event is completed by a neighbour closer than the deactivation distance is
// simulated freely: with a distance beyond the search radius, only the first nodes of the
// path, whose events run out of neighbours, feel the constraint.
TEST(SimProbabilityGlobal, DeactivationDistance) {
  DriverRun free(40, 40, 80, 80, 1);
  ASSERT_EQ(free.run(), 0);
  DriverRun d(40, 40, 80, 80, 1);
  globalConstraint(d.in(), 0, channelClasses(), {0.5, 0.5}, 4, 0.02);
  d.in().softProbability[0].deactivationDistance = 100.0;
  ASSERT_EQ(d.run(), 0);
  EXPECT_NEAR(channelProportion(d, 0), channelProportion(free, 0), 0.06);
}

// The simulation grid as its own training image shares the grid's class map: the classes of
// the pasted values are the classes later candidates carry.
TEST(SimProbabilityGlobal, SimulationGridAsTrainingImage) {
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    DriverRun d(30, 20, 8, 6, 2);
    d.fx.setTrainImages({nullptr});
    d.in().maxScanFraction[0] = 0.5;
    d.in().simAndPathParameters->simType = simType;
    d.in().searchNeighborhoodParameters[0].rx = 4.0;
    d.in().searchNeighborhoodParameters[0].ry = 4.0;
    d.in().nneighboringNode[0] = 12;
    const std::vector<real> pattern = channels(30, 20, 8, 3);
    std::vector<std::pair<int, real>> data;
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 15; x++) data.push_back({x + 30 * y, pattern[x + 30 * y]});
    d.dataImage(data);
    globalConstraint(d.in(), 0, channelClasses(), {0.5, 0.5}, 4, 0.05);
    ASSERT_EQ(d.run(), 0) << simType;
    for (int r = 0; r < 2; r++) {
      const std::vector<real> v = d.realization(r);
      for (real x : v) ASSERT_NE(x, ZARN_MISSING_VALUE) << simType;
      EXPECT_GT(proportions(v.data(), 600, 3)[1], proportions(pattern.data(), 600, 3)[1]) << simType;
    }
  }
}

}  // namespace
