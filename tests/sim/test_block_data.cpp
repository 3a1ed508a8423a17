// Block data through the serial entry point: the simulated block means honour their targets,
// and the preparation refuses blocks that list a node twice or targets beyond the image.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/constraint_fixture.hpp"
#include "sim/driver_fixture.hpp"

namespace {

using namespace ztest;

// A continuous run: a smooth field in about [-2, 2] as training image, L-2 distance.
struct ContinuousRun : DriverRun {
  explicit ContinuousRun(int nreal) : DriverRun(40, 40, 80, 80, nreal) {
    ZARN_IMAGE &T = in().trainImage[0];
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 80; x++)
        T.var[x + 80 * y] = sin(x / 4.0 + 0.7 * sin(y / 9.0)) + cos(y / 5.0 + 0.5 * sin(x / 7.0)) + 0.3 * sin(x * y / 37.0);
    in().distanceType[0] = 2;
    in().distanceThreshold[0] = 0.1;
    in().nneighboringNode[0] = 16;
  }
};

double blockMean(const std::vector<real> &v, int nx, const BlockSpec &b) {
  double s = 0.0;
  for (const auto &n : b.nodes) s += v[n[0] + nx * n[1]];
  return s / b.nodes.size();
}

const std::vector<BlockSpec> kBlocks = {{box(2, 12, 2, 12), 0.8, 0.1},
                                        {box(25, 35, 5, 15), -0.8, 0.1},
                                        {box(5, 15, 25, 35), 0.3, 0.05},
                                        {box(22, 38, 22, 38), -0.4, 0.1}};

// Without blocks the block means wander over the field's range; with them, most lie within
// their tolerance.
TEST(SimBlockData, BlockMeansWithinTolerance) {
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    const int nreal = 4;
    double freeDeviation = 0.0, deviation = 0.0;
    int within = 0;
    for (int withBlocks = 0; withBlocks < 2; withBlocks++) {
      ContinuousRun d(nreal);
      d.in().simAndPathParameters->simType = simType;
      if (withBlocks) blockData(d.in(), 0, kBlocks);
      ASSERT_EQ(d.run(), 0);
      for (int r = 0; r < nreal; r++) {
        const std::vector<real> v = d.realization(r);
        for (const BlockSpec &b : kBlocks) {
          const double dev = fabs(blockMean(v, 40, b) - b.value);
          (withBlocks ? deviation : freeDeviation) += dev;
          if (withBlocks && dev <= b.tolerance + 1e-9) within++;
        }
      }
    }
    EXPECT_GE(within, 13) << simType;  // of 16
    EXPECT_LT(deviation, 0.25 * freeDeviation) << simType;
  }
}

// Blocks felt only by their last node (both activation bounds 1): pairs of neighbours whose
// mean must stay near 0, which the last node of each pair can always reach.
TEST(SimBlockData, OnlyTheLastNodeOfABlock) {
  std::vector<BlockSpec> pairs;
  for (int k = 0; k < 12; k++) pairs.push_back({box(3 * k, 3 * k + 2, 3 + 3 * k, 4 + 3 * k), 0.0, 0.3});
  int outside[2] = {0, 0};
  for (int withBlocks = 0; withBlocks < 2; withBlocks++) {
    ContinuousRun d(2);
    if (withBlocks) blockData(d.in(), 0, pairs, 1.0, 1.0);
    ASSERT_EQ(d.run(), 0);
    for (int r = 0; r < 2; r++) {
      const std::vector<real> v = d.realization(r);
      // the kernel lets a mean reach the edge of its interval: a little slack for the rounding
      for (const BlockSpec &b : pairs) outside[withBlocks] += fabs(blockMean(v, 40, b)) > 0.3 + 0.01;
    }
  }
  EXPECT_GT(outside[0], 6);
  EXPECT_EQ(outside[1], 0);
}

TEST(SimBlockData, PreparationRefusals) {
  {
    ContinuousRun d(1);
    std::vector<std::array<int, 3>> nodes = box(2, 5, 2, 4);
    nodes.push_back({3, 3, 0});
    blockData(d.in(), 0, {{box(20, 22, 20, 22), 0.0, 0.1}, {nodes, 0.2, 0.1}});
    EXPECT_EQ(d.run(), -3068);
  }
  for (real value : {-2.6, 2.6}) {
    ContinuousRun d(1);
    blockData(d.in(), 0, {{box(2, 5, 2, 4), value, 0.1}});
    EXPECT_EQ(d.run(), -3073) << value;
  }
}

}  // namespace
