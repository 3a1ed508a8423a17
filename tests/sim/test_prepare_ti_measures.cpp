// Training-image measures: uninformed counts and flags with their warnings and errors, pooled
// distributions, means and ranges.
#include <gtest/gtest.h>

#include "prepare_fixture.hpp"

using namespace ztest;

namespace {

// Runs the measures; the arrays allocated by the call are released at the end of the test.
struct Measures {
  SimInput &s;
  int nti, nvar;
  std::vector<int> missing;
  std::vector<int *> missingRows;
  std::vector<int> nodeMissingCount;
  PtrArray<BOOLEAN> nodeMissingFlag;
  std::vector<real> range, mean;
  std::vector<int> nvalue;
  PtrArray<real> value, prop;
  Monitor m;
  explicit Measures(SimInput &si)
      : s(si), nti(si.in.ntrainImage), nvar(si.in.nvar), missing((size_t)nti * nvar, -1),
        nodeMissingCount((size_t)nti, -1), nodeMissingFlag(nti), range((size_t)nvar, -1.0),
        mean((size_t)nvar, 0.0), nvalue((size_t)nvar, -1), value(nvar), prop(nvar) {
    for (int t = 0; t < nti; t++) missingRows.push_back(&missing[(size_t)t * nvar]);
  }
  int run() {
    const bool vector = s.in.simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
    return ZARNSimGetTIMeasures(&s.in, s.in.trainImage, missingRows.data(),
                                vector ? nodeMissingCount.data() : NULL,
                                vector ? nodeMissingFlag.get() : NULL, range.data(), mean.data(),
                                nvalue.data(), value.get(), prop.get(), &m.pm, Monitor::cb);
  }
};

}  // namespace

// Two images of the same size, the first holding 0 and 1 on halves, the second 1 and 2: the
// pooled values 0, 1, 2 with proportions 1/4, 1/2, 1/4 and mean 1.
TEST(PrepareTIMeasures, PooledDistribution) {
  SimInput s({4, 1, 1}, {"V"}, 2);
  setVar(s.ti(0), 0, {0, 1, 0, 1});
  setVar(s.ti(1), 0, {2, 1, 1, 2});
  s.in.rescalingMode[0] = RESCALING_MEAN_LENGTH;
  s.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
  Measures me(s);
  ASSERT_EQ(me.run(), 0);
  ASSERT_EQ(me.nvalue[0], 3);
  EXPECT_EQ(std::vector<real>(me.value[0], me.value[0] + 3), (std::vector<real>{0, 1, 2}));
  EXPECT_EQ(std::vector<real>(me.prop[0], me.prop[0] + 3), (std::vector<real>{0.25, 0.5, 0.25}));
  EXPECT_EQ(me.mean[0], 1.0);
  EXPECT_EQ(me.missing, (std::vector<int>{0, 0}));
  EXPECT_EQ(me.nodeMissingCount, (std::vector<int>{0, 0}));
  EXPECT_EQ(me.nodeMissingFlag[0], nullptr);
  EXPECT_EQ(me.nodeMissingFlag[1], nullptr);
  EXPECT_EQ(me.m.warnings(), std::vector<int>{});
}

// Uninformed proportions: above 0.9 warns 12 besides 10; exactly 0.9 does not.
TEST(PrepareTIMeasures, UninformedWarnings) {
  struct Case {
    int n, nmissing;
    std::vector<int> warnings;
  };
  for (const Case &c : {Case{100, 95, {10, 12}}, Case{10, 9, {10}}}) {
    SimInput s({c.n, 1, 1}, {"V"});
    for (int i = c.nmissing; i < c.n; i++) s.ti(0)->var[i] = 1.0;
    Measures me(s);
    ASSERT_EQ(me.run(), 0);
    EXPECT_EQ(me.missing[0], c.nmissing);
    EXPECT_EQ(me.m.warnings(), c.warnings);
  }
}

// A wholly uninformed variable in any image, and in a vector run no fully informed node.
TEST(PrepareTIMeasures, UnusableImages) {
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    SimInput s({2, 1, 1}, {"V"}, 3);
    setVar(s.ti(0), 0, {1, 2});
    setVar(s.ti(2), 0, {1, 2});
    s.in.simAndPathParameters->simType = simType;
    Measures me(s);
    EXPECT_EQ(me.run(), -547);
  }
  SimInput s({4, 1, 1}, {"A", "B"});
  setVar(s.ti(0), 0, {1, 1, kMiss, kMiss});
  setVar(s.ti(0), 1, {kMiss, kMiss, 2, 2});
  s.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
  Measures me(s);
  EXPECT_EQ(me.run(), -548);
}

// Vector run: per-node flags of the images with uninformed values, and warning 14.
TEST(PrepareTIMeasures, NodeFlags) {
  SimInput s({20, 1, 1}, {"A", "B"}, 2);
  for (int t = 0; t < 2; t++)
    for (int i = 0; i < 40; i++) s.ti(t)->var[i] = 1.0 + i / 20;
  // Image 1: A informed at node 1 only, B everywhere but node 1: no node with both.
  for (int i = 0; i < 20; i++) s.ti(1)->var[i] = i == 1 ? 1.0 : kMiss;
  s.ti(1)->var[20 + 1] = kMiss;
  s.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
  Measures me(s);
  ASSERT_EQ(me.run(), -548);

  s.ti(1)->var[20 + 1] = 2.0;
  Measures ok(s);
  ASSERT_EQ(ok.run(), 0);
  EXPECT_EQ(ok.nodeMissingCount, (std::vector<int>{0, 19}));
  EXPECT_EQ(ok.nodeMissingFlag[0], nullptr);
  ASSERT_NE(ok.nodeMissingFlag[1], nullptr);
  EXPECT_EQ(ok.nodeMissingFlag[1][1], FALSE);
  EXPECT_EQ(ok.nodeMissingFlag[1][0], TRUE);
  EXPECT_EQ(ok.missing, (std::vector<int>{0, 0, 19, 0}));
  EXPECT_EQ(ok.m.warnings(), (std::vector<int>{10, 12, 14}));
}

// Relative distance: the largest range over the images, and no pooled distribution.
TEST(PrepareTIMeasures, RelativeRange) {
  SimInput s({3, 1, 1}, {"V"}, 2);
  s.in.relativeDistanceFlag[0] = TRUE;
  setVar(s.ti(0), 0, {1, 3, 2});
  setVar(s.ti(1), 0, {-1, 4, kMiss});
  Measures me(s);
  ASSERT_EQ(me.run(), 0);
  EXPECT_EQ(me.range[0], 5.0);
  EXPECT_EQ(me.value[0], nullptr);
  EXPECT_EQ(me.nvalue[0], -1);
}
