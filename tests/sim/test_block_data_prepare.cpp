// Preparation of the block data: node lists and sums of the conditioning data, targets and
// tolerances in working units, the spread of training-image blocks and the split of the
// tolerance, with its fall-backs.
#include <gtest/gtest.h>
#include <math.h>

#include "sim/constraint_fixture.hpp"
#include "sim/zarn_sim.h"
#include "siminput/sim_input_fixture.hpp"

namespace {

using namespace ztest;

// Counts the warnings the preparation issues.
int warnings = 0;
int countWarnings(ZARN_PROGRESSMONITOR *pm) {
  if (pm->warningNumber != 0) warnings++;
  return 0;
}

// One variable, one training image: the caller's tables of a preparation and the measures it
// reads, with the training image's values in [0, 1] (so the linear normalisation keeps them).
struct BlockPrep {
  SimInputFixture fx;
  ZARN_PROGRESSMONITOR pm;
  std::vector<int> status;
  real range = 2.0, tiValues[2] = {0.0, 1.0}, sdValue = 0.4;
  real *tiValue[1] = {tiValues};
  int nTiValue = 2;
  real *sdRow = &sdValue;
  real *tiSD[1] = {sdRow};
  real *target[1] = {nullptr}, *sum[1] = {nullptr};
  int *count[1] = {nullptr}, *start[1] = {nullptr}, *list[1] = {nullptr};
  real *low[1] = {nullptr}, *high[1] = {nullptr}, *sd[1] = {nullptr};
  real **lowRows[1] = {low}, **highRows[1] = {high}, **sdRows[1] = {sd};

  BlockPrep(GridShape sim, GridShape ti) : fx(sim, 1, ti) {
    ZARNInitProgressMonitor(&pm);
    status.assign((size_t)fx.in.simImage->grid->nxyz, 1);
    fx.in.distanceType[0] = 2;
    warnings = 0;
  }
  ~BlockPrep() {
    for (void *p : {(void *)target[0], (void *)sum[0], (void *)count[0], (void *)start[0], (void *)list[0],
                    (void *)low[0], (void *)high[0], (void *)sd[0]})
      ZARNFree(p);
  }
  ZARN_SIMINPUT &in() { return fx.in; }
  real *ti() { return fx.in.trainImage[0].var; }
  int prepare(int nsampleMax = -1) {
    return ZARNSimPrepareBlockData(&fx.in, fx.in.trainImage, fx.in.simImage, status.data(), &range, &nTiValue,
                                   tiValue, tiSD, target, lowRows, highRows, sum, count, start, list, sdRows, nsampleMax,
                                   &pm, countWarnings, 0);
  }
};

TEST(SimPrepareBlockData, NodeListsAndConditioningSums) {
  BlockPrep p({5, 4, 1}, {8, 6, 1});
  // block 0 holds nodes 1 and 0, block 1 nodes 0 and 2, block 2 node 7
  blockData(p.in(), 0, {{{{1, 0, 0}, {0, 0, 0}}, 0.5, 0.1}, {{{0, 0, 0}, {2, 0, 0}}, 0.5, 0.1}, {{{2, 1, 0}}, 0.5, 0.1}});
  p.in().simImage->var[0] = 0.25;
  p.status[0] = 0;
  p.in().simImage->var[7] = 1.0;
  p.status[7] = 0;
  ASSERT_EQ(p.prepare(), 0);
  const std::vector<int> start(p.start[0], p.start[0] + 21);
  EXPECT_EQ(start, (std::vector<int>{0, 2, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
  const std::vector<int> list(p.list[0], p.list[0] + 5);
  EXPECT_EQ(list, (std::vector<int>{0, 1, 0, 1, 2}));
  EXPECT_DOUBLE_EQ(p.sum[0][0], 0.25);
  EXPECT_DOUBLE_EQ(p.sum[0][1], 0.25);
  EXPECT_DOUBLE_EQ(p.sum[0][2], 1.0);
  EXPECT_EQ(p.count[0][0], 1);
  EXPECT_EQ(p.count[0][2], 1);
  // a new realization starts from the data again
  p.sum[0][0] = 9.0;
  p.count[0][1] = 2;
  EXPECT_EQ(ZARNSimPrepareBlockDataInitialSim(&p.in(), p.in().simImage, p.status.data(), p.start, p.list, p.sum,
                                              p.count, nullptr, nullptr),
            0);
  EXPECT_DOUBLE_EQ(p.sum[0][0], 0.25);
  EXPECT_EQ(p.count[0][1], 1);
}

// The interval of width 2 tol around the target is split so that its mean under the law of the
// training-image block means is the target.
TEST(SimPrepareBlockData, SplitOfTheTolerance) {
  BlockPrep p({5, 4, 1}, {40, 30, 1});
  for (int i = 0; i < 1200; i++) p.ti()[i] = 0.5 + 0.4 * sin(i % 40 / 3.0) * cos(i / 40 / 4.0);
  blockData(p.in(), 0, {{box(0, 2, 0, 2), 0.7, 0.05}, {box(0, 2, 0, 2), 0.5, 0.05}});
  ASSERT_EQ(p.prepare(), 0);
  EXPECT_EQ(warnings, 0);
  for (int b = 0; b < 2; b++) {
    EXPECT_NEAR(p.low[0][b] + p.high[0][b], 0.1, 1e-12) << b;
    EXPECT_GT(p.sd[0][b], 0.0);
    EXPECT_LT(p.sd[0][b], 0.4);
  }
  // a target above the mean of the block means lies in the lower part of its interval, which
  // reaches further up where the law has less weight
  EXPECT_LT(p.low[0][0], p.high[0][0]);
  EXPECT_NEAR(p.target[0][0], 0.7, 1e-15);
}

// A sample of the positions (as the parallel driver asks) gives a spread near that of all
// positions, and the same sample every time.
TEST(SimPrepareBlockData, SampledPositions) {
  real sdAll = 0.0, sdSample[2] = {0.0, 0.0};
  for (int k = 0; k < 3; k++) {
    BlockPrep p({5, 4, 1}, {40, 30, 1});
    for (int i = 0; i < 1200; i++) p.ti()[i] = 0.5 + 0.4 * sin(i % 40 / 3.0) * cos(i / 40 / 4.0);
    blockData(p.in(), 0, {{box(0, 2, 0, 2), 0.6, 0.05}});
    ASSERT_EQ(p.prepare(k == 0 ? -1 : 300), 0);
    EXPECT_NEAR(p.low[0][0] + p.high[0][0], 0.1, 1e-12);
    (k == 0 ? sdAll : sdSample[k - 1]) = p.sd[0][0];
  }
  EXPECT_EQ(sdSample[0], sdSample[1]);
  EXPECT_NEAR(sdSample[0], sdAll, 0.3 * sdAll);
}

// Fall-backs to the image's deviation with an even split: a block larger than the image, a
// window where every node is missing, and a target far from every block mean (warning 160,
// once for the variable), never a NaN.
TEST(SimPrepareBlockData, FallBacks) {
  BlockPrep p({12, 4, 1}, {8, 6, 1});
  for (int i = 0; i < 48; i++) p.ti()[i] = i == 47 ? 1.0 : 0.0;
  blockData(p.in(), 0, {{box(0, 10, 0, 1), 0.5, 0.1}, {box(0, 2, 0, 1), 0.25, 0.1}, {box(3, 5, 0, 1), 0.75, 0.2}});
  ASSERT_EQ(p.prepare(), 0);
  EXPECT_EQ(warnings, 1);  // the pair means are 0 and, once, 0.5
  const real half[] = {0.1, 0.1, 0.2};
  for (int b = 0; b < 3; b++) {
    EXPECT_EQ(p.sd[0][b], 0.4) << b;
    EXPECT_DOUBLE_EQ(p.low[0][b], half[b]) << b;
    EXPECT_DOUBLE_EQ(p.high[0][b], half[b]) << b;
  }
  BlockPrep q({5, 4, 1}, {8, 6, 1});
  for (int i = 0; i < 48; i++) q.ti()[i] = ZARN_MISSING_VALUE;
  blockData(q.in(), 0, {{box(0, 2, 0, 2), 0.5, 0.1}});
  ASSERT_EQ(q.prepare(), 0);
  EXPECT_EQ(q.sd[0][0], 0.4);
  EXPECT_DOUBLE_EQ(q.low[0][0], 0.1);
}

// Every block of the image with the same mean: no spread of the means to centre the interval
// on, so the same fall-back as for a target far from the means.
TEST(SimPrepareBlockData, EqualBlockMeans) {
  BlockPrep p({5, 4, 1}, {8, 6, 1});
  for (int i = 0; i < 48; i++) p.ti()[i] = i % 2;
  blockData(p.in(), 0, {{box(0, 2, 0, 1), 0.5, 0.1}});
  ASSERT_EQ(p.prepare(), 0);
  EXPECT_EQ(warnings, 1);
  EXPECT_DOUBLE_EQ(p.low[0][0], 0.1);
  EXPECT_DOUBLE_EQ(p.high[0][0], 0.1);
  EXPECT_EQ(p.sd[0][0], 0.4);
}

// With a relative distance the target and tolerance are scaled by 2 / range, no spread is
// computed and both parts of the interval are the scaled tolerance.
TEST(SimPrepareBlockData, RelativeDistance) {
  BlockPrep p({5, 4, 1}, {8, 6, 1});
  p.in().relativeDistanceFlag[0] = TRUE;
  p.range = 4.0;
  blockData(p.in(), 0, {{box(0, 2, 0, 2), 3.0, 0.2}});
  ASSERT_EQ(p.prepare(), 0);
  EXPECT_DOUBLE_EQ(p.target[0][0], 1.5);
  EXPECT_DOUBLE_EQ(p.low[0][0], 0.1);
  EXPECT_DOUBLE_EQ(p.high[0][0], 0.1);
  EXPECT_EQ(p.sd[0], nullptr);
}

TEST(SimPrepareBlockData, Refusals) {
  {
    BlockPrep p({5, 4, 1}, {8, 6, 1});
    blockData(p.in(), 0, {{box(0, 2, 0, 2), 1.00002, 0.1}});
    EXPECT_EQ(p.prepare(), -3073);
  }
  {
    BlockPrep p({5, 4, 1}, {8, 6, 1});
    blockData(p.in(), 0, {{box(0, 2, 0, 2), 1.000009, 0.1}});
    EXPECT_EQ(p.prepare(), 0);
  }
  {
    BlockPrep p({5, 4, 1}, {8, 6, 1});
    p.in().normalizingType = NORMALIZING_UNIFORM;
    blockData(p.in(), 0, {{box(0, 2, 0, 2), 0.5, 0.1}});
    EXPECT_EQ(p.prepare(), -3055);
  }
  {
    BlockPrep p({5, 4, 1}, {8, 6, 1});
    blockData(p.in(), 0, {{box(0, 2, 0, 2), 0.5, 0.1}, {{{1, 1, 0}, {2, 1, 0}, {1, 1, 0}}, 0.5, 0.1}});
    EXPECT_EQ(p.prepare(), -3068);
  }
}

}  // namespace
