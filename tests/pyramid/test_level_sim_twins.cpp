// Tests of the level simulators that draw homothety or rotation within a range: every such
// twin, serial or OpenMP, of every level kind refuses with one code a run in which neither is
// given as a range, before it simulates anything, and runs when one is.
#include <gtest/gtest.h>

#include <vector>

#include "core/error_codes.hpp"
#include "tests/pyramid/all_levels_fixture.hpp"
#include "tests/pyramid/cond_level_fixture.hpp"

namespace {

using ztest::CondSide;
using ztest::GridShape;
using ztest::LevelCase;
using ztest::Outcome;

enum class Level { kSingle, kCondToCoarse, kCondToFine, kAllLevels };

// The usages of the input; usage 2 comes with a range of lag factors or angles.
void setUsages(ztest::KernelFixture &f, int homothetyUsage, int rotationUsage) {
  f.in.homothetyUsage = homothetyUsage;
  f.in.rotationUsage = rotationUsage;
  for (int a = 0; a < 3; a++) {
    f.hRange[a][0] = -0.2;
    f.hRange[a][1] = 0.4;
  }
  f.angleRange[0][0] = 0.1;
  f.angleRange[0][1] = 0.5;
  f.drawnTransform = true;
}

// Runs the drawing twin of the level kind with the usages (serial with nth 0); the code, and
// whether the simulated level and the progress count were left as they were.
int runTwin(Level level, int nth, int homothetyUsage, int rotationUsage, bool *untouched) {
  if (level == Level::kAllLevels) {
    ztest::TwoLevels c;
    setUsages(c.f0, homothetyUsage, rotationUsage);
    c.al.nth = nth;
    const int code = c.run(5, nullptr, true);
    *untouched = true;
    for (int k = 0; k < c.f0.sim.img.nxyzv; k++)
      if (c.status0[k] != 0 && c.f0.sim.img.var[k] != ZARN_MISSING_VALUE) *untouched = false;
    return code;
  }
  LevelCase c;
  ztest::buildMixed(c, false, false, 1, 0);
  c.f.in.npostProcessingPathMax = 0;
  setUsages(c.f, homothetyUsage, rotationUsage);
  const int threads = nth == 0 ? LevelCase::kSerial : nth;
  const std::vector<real> before = c.f.values();
  int done = 0;
  Outcome o;
  if (level == Level::kSingle) {
    o = c.runLevel(3, &done, 100, 0, 0, threads);
  } else {
    CondSide d;
    const int k[3] = {2, 2, 1};
    if (level == Level::kCondToFine) {
      d.build(c.f, {48, 40, 1}, 2, true, k, 0, {GridShape{80, 60, 1}}, ztest::condImages(1, 80 * 60));
      o = ztest::runCondToFine(c, d, 3, &done, 100, 0, 0, threads);
    } else {
      d.build(c.f, {12, 10, 1}, 2, false, k, 0, {GridShape{20, 15, 1}}, ztest::condImages(1, 300));
      o = ztest::runCondToCoarse(c, d, 3, &done, 100, 0, 0, threads);
    }
  }
  *untouched = done == 0 && o.values == before;
  return o.code;
}

TEST(TransformTwins, RefuseARunWithoutARangeWithOneCode) {
  const struct {
    const char *what;
    Level level;
    int nth;
  } twins[] = {
      {"single level", Level::kSingle, 0},
      {"single level, 4 threads", Level::kSingle, 4},
      {"conditioned to the coarser level", Level::kCondToCoarse, 0},
      {"conditioned to the coarser level, 4 threads", Level::kCondToCoarse, 4},
      {"conditioned to the finer level", Level::kCondToFine, 0},
      {"conditioned to the finer level, 4 threads", Level::kCondToFine, 4},
      {"all levels", Level::kAllLevels, 0},
      {"all levels, 4 threads", Level::kAllLevels, 4},
  };
  const struct {
    int homothetyUsage, rotationUsage, code;
  } usages[] = {
      {0, 0, -zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety},
      {1, 0, -zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety},
      {0, 1, -zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety},
      {1, 1, -zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety},
      {2, 0, 0},
      {0, 2, 0},
      {2, 1, 0},
      {1, 2, 0},
  };
  for (const auto &twin : twins)
    for (const auto &u : usages) {
      SCOPED_TRACE(testing::Message() << twin.what << ", homothety usage " << u.homothetyUsage
                                      << ", rotation usage " << u.rotationUsage);
      bool untouched = false;
      EXPECT_EQ(runTwin(twin.level, twin.nth, u.homothetyUsage, u.rotationUsage, &untouched), u.code);
      if (u.code != 0) {
        EXPECT_TRUE(untouched);
      } else {
        EXPECT_FALSE(untouched);
      }
    }
}

}  // namespace
