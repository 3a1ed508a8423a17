// Tests of the single-level simulators: a level without skipped variables reproduces the
// single-grid kernels bit for bit, skipped variables condition without being simulated, and
// invalid skip counts and settings are refused before anything is allocated.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pyramid/pyramid_level_sim.h"
#include "tests/pyramid/level_fixture.hpp"

namespace {

using ztest::KernelFixture;
using ztest::OwnedImage;

// What a run leaves behind: values, statuses, the three maps, the report without CPU lines.
struct Outcome {
  int code = 0;
  std::vector<real> values, errorMap, nodeMap, indexMap;
  std::vector<int> status;
  std::string report;
};

std::string withoutCpuLines(FILE *f) { return ztest::withoutCpuLines(ztest::contentOf(f)); }

// A kernel fixture with output maps, bounds and the settings the level simulator takes as
// arguments.
struct LevelCase {
  KernelFixture f;
  OwnedImage maps[3];
  std::vector<real> lo, hi;
  real *loRow[4] = {}, *hiRow[4] = {};
  bool inequality = false;

  void addMaps() {
    const ZARN_GRID *g = f.sim.img.grid;
    for (OwnedImage &m : maps) ztest::allocImage(&m.img, {g->nx, g->ny, g->nz}, f.nvar);
    f.errorImage = &maps[0].img;
    f.tiNodeImage = &maps[1].img;
    f.tiIndexImage = &maps[2].img;
  }
  void clearMaps() {
    for (OwnedImage &m : maps) std::fill(m.img.var, m.img.var + m.img.nxyzv, -1.0);
  }
  Outcome outcome(int code, FILE *report) const {
    Outcome o;
    o.code = code;
    o.values = f.values();
    o.status = f.status;
    for (int k = 0; k < 3; k++) {
      std::vector<real> &dst = k == 0 ? o.errorMap : k == 1 ? o.nodeMap : o.indexMap;
      dst.assign(maps[k].img.var, maps[k].img.var + maps[k].img.nxyzv);
    }
    if (report != nullptr) o.report = withoutCpuLines(report);
    return o;
  }
  // The single-grid kernel of the fixture.
  Outcome runGrid(int seed) {
    clearMaps();
    FILE *report = tmpfile();
    const int code = f.run(seed, report, inequality ? loRow : nullptr, inequality ? hiRow : nullptr);
    Outcome o = outcome(code, report);
    fclose(report);
    return o;
  }
  // The level simulator on the same arguments, from the same state as KernelFixture::run.
  Outcome runLevel(int seed, int *done, int total, int nskipPath = 0, int nskipCheck = 0) {
    clearMaps();
    f.path = f.pathOrder;
    // the statuses cover the simulated variables, which follow the skipped ones
    const size_t shift = (size_t)nskipPath * f.sim.img.grid->nxyz;
    for (size_t k = 0; k < f.status.size(); k++)
      if (f.status[k] != 0) f.sim.img.var[shift + k] = ZARN_MISSING_VALUE;
    ZARNInitProgressMonitor(&f.pm);
    f.pm.nrealization = 1;
    real *h[3], *a[3];
    for (int k = 0; k < 3; k++) {
      h[k] = f.in.homothetyUsage == 2 ? f.hRange[k] : &f.hValue[k];
      a[k] = f.in.rotationUsage == 2 ? f.angleRange[k] : &f.angleValue[k];
    }
    const bool vec = f.spp.simType == SIM_VARIABLE_VECTOR;
    auto *level = f.drawnTransform ? ZARNSimPyramidSingleLevelWithVariableTransform : ZARNSimPyramidSingleLevel;
    FILE *report = tmpfile();
    const int code = level(
        &f.in, f.ti.data(), &f.sim.img, f.errorImage, f.tiNodeImage, f.tiIndexImage, f.in.pdfTrainImage, nullptr,
        nullptr, nullptr, h[0], h[1], h[2], nullptr, nullptr, nullptr, a[0], a[1], a[2], f.in.npostProcessingPathMax,
        f.distanceType.data(), f.relative.data(), f.power.data(), f.powerInv.data(), f.maxScan.data(),
        f.ppMaxScan.data(), f.threshold.data(), f.ppThreshold.data(), f.nneigh.data(), f.ppNneigh.data(),
        f.density.data(), f.ppDensity.data(), f.cwf.data(), f.maxProp.data(), nskipPath, nskipCheck, f.status.data(),
        inequality, inequality ? loRow : nullptr, inequality ? hiRow : nullptr, (int)f.path.size(), f.path.data(),
        f.pathStart, vec ? (int)f.vectorPath.size() : 0, vec ? f.vectorPath.data() : nullptr,
        vec ? f.vectorPathStart : 0, 1, &f.sn, f.sn.size, f.offset.data(), f.offsetTiPtr.data(), f.start.data(),
        f.nbIndex.data(), f.unifFlagStorage, f.dataMean.data(), f.tiMean.data(), f.missingPtr.data(),
        f.nodeMissingCount.data(), f.nodeMissingPtr.data(), FALSE, nullptr, seed, done, total, report, &f.pm,
        f.callback);
    Outcome o = outcome(code, report);
    fclose(report);
    return o;
  }
};

// The mixed level with data, its bounds and output maps.
void buildMixed(LevelCase &c, bool vector, bool inequality, int nti, int transform) {
  ztest::buildMixedLevel(c.f, vector, inequality, nti, transform, true, c.lo, c.hi);
  c.inequality = inequality;
  for (int v = 0; v < 2; v++) {
    c.loRow[v] = c.lo.data() + 480 * v;
    c.hiRow[v] = c.hi.data() + 480 * v;
  }
  c.addMaps();
}

// The level's flagged code of a grid status: without inequality data a flag is 2, not 5.
int levelCodeOf(int s, bool inequality) { return !inequality && s == 5 ? 2 : s; }

TEST(SingleLevel, ReproducesTheGridKernelsWithoutSkippedVariables) {
  ztest::forEachMixedLevel([](bool vector, bool inequality, int nti, int transform) {
    LevelCase c;
    buildMixed(c, vector, inequality, nti, transform);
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

// A level of three variables: variable 0 ignored, variable 1 an expansion of a coarser level
// (stripes), variable 2 simulated from a training image where it equals variable 1.
struct SkipLevel {
  LevelCase c;
  std::vector<int> levelStatus, levelPath;

  SkipLevel() {
    KernelFixture &f = c.f;
    f.setGrid({16, 12, 1}, 3, 6, 0.01, 1.0);
    const std::vector<real> stripes = ztest::stripes(30, 20, 3);
    std::vector<real> v = ztest::noise(600, 2, 3);
    v.insert(v.end(), stripes.begin(), stripes.end());
    v.insert(v.end(), stripes.begin(), stripes.end());
    f.addTrainingImage({30, 20, 1}, v);
    const std::vector<real> simStripes = ztest::stripes(16, 12, 3);
    for (int i = 0; i < 192; i++) {
      f.sim.img.var[i] = 7.0;
      f.sim.img.var[192 + i] = simStripes[i];
    }
    f.finish(2, 3);
    f.in.tolerance = -1.0;  // every simulated node and its simulated neighbours are flagged
  }
  // Runs the level with the given skip counts on statuses and a path of the simulated
  // variables only, on the one-by-one or the variable-vector path; bounded: every tenth node
  // of variable 2 bounded on both sides to the value the stripes do not have.
  Outcome run(int nskipPath, int nskipCheck, bool vector, bool bounded) {
    KernelFixture &f = c.f;
    const int nxyz = 192;
    f.status.assign((size_t)(3 - nskipPath) * nxyz, 1);
    std::vector<int> path;
    for (int k = 0; k < (3 - nskipPath) * nxyz; k++) path.push_back(k);
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(17, &rc);
    ZARNPathRandom((int)path.size(), path.data(), &rc);
    f.path = f.pathOrder = path;
    f.pathStart = 0;
    f.spp.simType = vector ? SIM_VARIABLE_VECTOR : SIM_ONE_BY_ONE;
    f.vectorPath.assign(path.end() - nxyz, path.end());
    for (int &k : f.vectorPath) k %= nxyz;
    f.vectorPathStart = 0;
    if (bounded) {
      const std::vector<real> simStripes = ztest::stripes(16, 12, 3);
      c.inequality = true;
      c.lo.assign((size_t)(3 - nskipPath) * nxyz, 0.0);
      c.hi = c.lo;
      const int last = (2 - nskipPath) * nxyz;  // variable 2, counted from the first simulated one
      for (int i = 0; i < nxyz; i += 10) {
        f.status[last + i] = -3;
        c.lo[last + i] = c.hi[last + i] = 1.0 - simStripes[i];
      }
      for (int v = 0; v < 3 - nskipPath; v++) {
        c.loRow[v] = c.lo.data() + (size_t)v * nxyz;
        c.hiRow[v] = c.hi.data() + (size_t)v * nxyz;
      }
    }
    int done = 0;
    const Outcome o = c.runLevel(5, &done, (int)path.size(), nskipPath, nskipCheck);
    EXPECT_EQ(done, vector ? nxyz : (int)path.size());
    return o;
  }
};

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
