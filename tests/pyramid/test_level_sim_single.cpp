// Tests of the single-level simulators: a level without skipped variables reproduces the
// single-grid kernels bit for bit, skipped variables condition without being simulated, and
// invalid skip counts and settings are refused before anything is allocated.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pyramid/pyramid_level_sim.h"
#include "tests/pyramid/level_sim_fixture.hpp"

namespace {

using ztest::KernelFixture;

using ztest::LevelCase;
using ztest::Outcome;
using ztest::SkipLevel;
using ztest::levelCodeOf;

TEST(SingleLevel, ReproducesTheGridKernelsWithoutSkippedVariables) {
  ztest::forEachMixedCase(true, [](LevelCase &c, bool vector, bool inequality) {
    const Outcome grid = c.runGrid(99);
    ASSERT_EQ(grid.code, 0);
    int done = 0;
    const Outcome level = c.runLevel(99, &done, 1000);
    ASSERT_EQ(level.code, 0);
    EXPECT_EQ(memcmp(grid.values.data(), level.values.data(), grid.values.size() * sizeof(real)), 0);
    EXPECT_EQ(grid.errorMap, level.errorMap);
    EXPECT_EQ(grid.nodeMap, level.nodeMap);
    EXPECT_EQ(grid.indexMap, level.indexMap);
    std::vector<int> mapped(grid.status);
    for (int &s : mapped) s = levelCodeOf(s, inequality);
    EXPECT_EQ(mapped, level.status);
    EXPECT_EQ(grid.report, level.report);
    EXPECT_NE(grid.report.find("#post-processing path(s) done"), std::string::npos);
    // the counter goes up once per position of the main path
    const int positions = vector ? (int)c.f.vectorPath.size() - c.f.vectorPathStart
                                 : (int)c.f.path.size() - c.f.pathStart;
    EXPECT_EQ(done, positions);
  });
}


TEST(SingleLevel, SkippedVariablesConditionButAreNeitherSimulatedNorFlagged) {
  const std::vector<real> simStripes = ztest::stripes(16, 12, 3);
  const struct {
    int nskipPath, nskipCheck;
    bool vector, bounded;
    bool followsStripes;  // variable 2 copies the expansion variable (unbounded cases)
  } cases[] = {
      {2, 0, false, false, true},   // the expansion and the ignored variable both condition
      {2, 1, false, false, true},   // the expansion conditions
      {2, 2, false, false, false},  // nothing conditions: variable 2 is simulated alone
      {2, 1, true, false, true},    // the same on the variable-vector path
      {2, 1, false, true, false},   // bounds of the simulated variable, counted past the skipped ones
      {2, 1, true, true, false},
  };
  for (const auto &cs : cases) {
    SCOPED_TRACE(testing::Message() << "skip path " << cs.nskipPath << " check " << cs.nskipCheck << " vector "
                                    << cs.vector << " bounded " << cs.bounded);
    SkipLevel s;
    const Outcome o = s.run(cs.nskipPath, cs.nskipCheck, cs.vector, cs.bounded);
    ASSERT_EQ(o.code, 0);
    int same = 0;
    for (int i = 0; i < 192; i++) {
      EXPECT_EQ(o.values[i], 7.0);                  // never pasted
      EXPECT_EQ(o.values[192 + i], simStripes[i]);  // never pasted
      ASSERT_NE(o.values[384 + i], ZARN_MISSING_VALUE);
      same += o.values[384 + i] == simStripes[i];
      if (cs.bounded && i % 10 == 0) {
        EXPECT_EQ(o.values[384 + i], 1.0 - simStripes[i]) << i;
      }
    }
    if (cs.followsStripes) {
      EXPECT_EQ(same, 192);
    } else {
      EXPECT_LT(same, 192);
    }
    // the status array covers variable 2 only, every entry flagged once (tolerance below 0)
    ASSERT_EQ(o.status.size(), 192u);
    for (int i = 0; i < 192; i++) EXPECT_EQ(o.status[i], !cs.bounded ? 2 : i % 10 == 0 ? -7 : 5) << i;
  }
}

TEST(SingleLevel, InvalidSkipCountsAreRefusedBeforeAnythingElse) {
  const struct {
    int nskipPath, nskipCheck, code;
  } cases[] = {
      {3, 0, -3690}, {-1, -1, -3691}, {-1, 0, -3691}, {1, 2, -3691}, {3, 4, -3691}, {0, -1, -3691},
  };
  KernelFixture f;
  f.setGrid({4, 3, 1}, 3);
  f.addTrainingImage({5, 5, 1}, std::vector<real>(75, 1.0));
  f.finish(1);
  const std::vector<real> before = f.values();
  for (const auto &cs : cases) {
    // an aborted job and no arrays at all: a check that allocated or read first would say so
    ZARNInitProgressMonitor(&f.pm);
    f.pm.abortedJobFlag = TRUE;
    int done = 0;
    const int code = ZARNSimPyramidSingleLevel(
        &f.in, nullptr, &f.sim.img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cs.nskipPath, cs.nskipCheck,
        nullptr, FALSE, nullptr, nullptr, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, nullptr, nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, 1, &done, 1, nullptr, &f.pm,
        f.callback);
    EXPECT_EQ(code, cs.code) << cs.nskipPath << " " << cs.nskipCheck;
    EXPECT_EQ(f.values(), before);
    EXPECT_EQ(done, 0);
  }
}

TEST(SingleLevel, SettingsThatWouldOverrunOrNeverEndAreRefused) {
  const struct {
    const char *what;
    int code;
  } cases[] = {
      {"no neighbour", -663},
      {"no neighbour in post-processing", -1663},
      {"image without an informed value", -547},
      {"image without a fully informed node", -548},
  };
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    LevelCase c;
    KernelFixture &f = c.f;
    f.setGrid({6, 5, 1}, 2);
    std::vector<real> v = ztest::noise(100, 2, 1);
    v.insert(v.end(), v.begin(), v.end());
    if (cs.code == -547)
      for (int i = 100; i < 200; i++) v[i] = ZARN_MISSING_VALUE;
    if (cs.code == -548)
      for (int i = 0; i < 100; i++) v[i % 2 == 0 ? i : 100 + i] = ZARN_MISSING_VALUE;
    f.addTrainingImage({10, 10, 1}, v);
    if (cs.code == -548) f.spp.simType = SIM_VARIABLE_VECTOR;
    f.finish(1);
    if (cs.code == -663) f.nneigh[1] = 0;
    if (cs.code == -1663) {
      f.in.npostProcessingPathMax = 1;
      f.ppNneigh[0] = 0;
    }
    c.addMaps();
    int done = 0;
    const Outcome o = c.runLevel(3, &done, 30);
    EXPECT_EQ(o.code, cs.code);
    EXPECT_EQ(done, 0);
  }
}

}  // namespace
