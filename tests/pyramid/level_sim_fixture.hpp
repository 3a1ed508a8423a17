// Test fixture of the pyramid level simulators: a kernel fixture with output maps, bounds and
// the settings a level simulator takes as arguments, what a run leaves behind, and a mixed
// two-variable case.
#ifndef ZARN_TESTS_PYRAMID_LEVEL_SIM_FIXTURE_HPP
#define ZARN_TESTS_PYRAMID_LEVEL_SIM_FIXTURE_HPP

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "pyramid/pyramid_level_sim.h"
#include "tests/pyramid/level_fixture.hpp"
#include "tests/sim/sim_kernel_fixture.hpp"

// Positions 1 to 59 of a single-level simulator for the case c of a LevelCase method (h, a,
// vec as runWith gives them).
#define ZTEST_LEVEL_HEAD_ARGS(nskipPath, nskipCheck)                                                                 \
  &f.in, f.ti.data(), &f.sim.img, f.errorImage, f.tiNodeImage, f.tiIndexImage, f.in.pdfTrainImage, nullptr, nullptr, \
      nullptr, h[0], h[1], h[2], nullptr, nullptr, nullptr, a[0], a[1], a[2], f.in.npostProcessingPathMax,            \
      f.distanceType.data(), f.relative.data(), f.power.data(), f.powerInv.data(), f.maxScan.data(),                  \
      f.ppMaxScan.data(), f.threshold.data(), f.ppThreshold.data(), f.nneigh.data(), f.ppNneigh.data(),               \
      f.density.data(), f.ppDensity.data(), f.cwf.data(), f.maxProp.data(), nskipPath, nskipCheck, f.status.data(),  \
      inequality, inequality ? loRow : nullptr, inequality ? hiRow : nullptr, (int)f.path.size(), f.path.data(),     \
      f.pathStart, vec ? (int)f.vectorPath.size() : 0, vec ? f.vectorPath.data() : nullptr,                          \
      vec ? f.vectorPathStart : 0, 1, &f.sn, f.sn.size, f.offset.data(), f.offsetTiPtr.data(), f.start.data(),       \
      f.nbIndex.data(), f.unifFlagStorage, f.dataMean.data(), f.tiMean.data(), f.missingPtr.data(),                  \
      f.nodeMissingCount.data(), f.nodeMissingPtr.data()

namespace ztest {

// What a run leaves behind: values, statuses, the three maps, the report without CPU lines.
struct Outcome {
  int code = 0;
  std::vector<real> values, errorMap, nodeMap, indexMap;
  std::vector<int> status;
  std::string report;
};

// Two runs leave the same code, the same values to the bit, statuses, maps and report.
inline void expectSameOutcome(const Outcome &a, const Outcome &b) {
  ASSERT_EQ(a.code, b.code);
  ASSERT_EQ(a.values.size(), b.values.size());
  EXPECT_EQ(memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(real)), 0);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.errorMap, b.errorMap);
  EXPECT_EQ(a.nodeMap, b.nodeMap);
  EXPECT_EQ(a.indexMap, b.indexMap);
  EXPECT_EQ(a.report, b.report);
}

inline std::string withoutCpuLines(FILE *f) { return withoutCpuLines(contentOf(f)); }

// A kernel fixture with output maps, bounds and the settings the level simulator takes as
// arguments.
struct LevelCase {
  KernelFixture f;
  OwnedImage maps[3];
  std::vector<real> lo, hi;
  real *loRow[4] = {}, *hiRow[4] = {};
  bool inequality = false;
  BOOLEAN simGridAsTi = FALSE;  // a training image is the level itself
  static constexpr int kSerial = INT_MIN;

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
  // Runs call(h, a, vector, report) from the same state as KernelFixture::run, the statuses
  // covering the variables from nskipPath on; h and a are the homothety and rotation
  // arguments of the usages of the input.
  template <class Call>
  Outcome runWith(int nskipPath, Call call) {
    clearMaps();
    f.path = f.pathOrder;
    // the statuses cover the simulated variables, which follow the skipped ones
    const size_t shift = (size_t)nskipPath * f.sim.img.grid->nxyz;
    for (size_t k = 0; k < f.status.size(); k++)
      if (f.status[k] != 0 && shift + k < (size_t)f.sim.img.nxyzv) f.sim.img.var[shift + k] = ZARN_MISSING_VALUE;
    ZARNInitProgressMonitor(&f.pm);
    f.pm.nrealization = 1;
    real *h[3], *a[3];
    for (int k = 0; k < 3; k++) {
      h[k] = f.in.homothetyUsage == 2 ? f.hRange[k] : &f.hValue[k];
      a[k] = f.in.rotationUsage == 2 ? f.angleRange[k] : &f.angleValue[k];
    }
    const bool vec = f.spp.simType == SIM_VARIABLE_VECTOR;
    FILE *report = tmpfile();
    const int code = call(h, a, vec, report);
    Outcome o = outcome(code, report);
    fclose(report);
    return o;
  }
  // The level simulator on the same arguments, from the same state as KernelFixture::run: the
  // serial simulator (kSerial), or its OpenMP twin with nth threads.
  Outcome runLevel(int seed, int *done, int total, int nskipPath = 0, int nskipCheck = 0, int nth = kSerial) {
    return runWith(nskipPath, [&](real **h, real **a, bool vec, FILE *report) {
      if (nth == kSerial) {
        auto *level = f.drawnTransform ? ZARNSimPyramidSingleLevelWithVariableTransform : ZARNSimPyramidSingleLevel;
        return level(ZTEST_LEVEL_HEAD_ARGS(nskipPath, nskipCheck), simGridAsTi, nullptr, seed, done, total, report,
                     &f.pm, f.callback);
      }
      auto *level = f.drawnTransform ? ZARNOMPSimPyramidSingleLevelWithVariableTransform : ZARNOMPSimPyramidSingleLevel;
      return level(ZTEST_LEVEL_HEAD_ARGS(nskipPath, nskipCheck), simGridAsTi, nullptr, seed, done, total, report,
                   &f.pm, f.callback, nth);
    });
  }
};

// The mixed level with data, its bounds and output maps.
inline void buildMixed(LevelCase &c, bool vector, bool inequality, int nti, int transform) {
  buildMixedLevel(c.f, vector, inequality, nti, transform, true, c.lo, c.hi);
  c.inequality = inequality;
  for (int v = 0; v < 2; v++) {
    c.loRow[v] = c.lo.data() + 480 * v;
    c.hiRow[v] = c.hi.data() + 480 * v;
  }
  c.addMaps();
}

// Runs body(c, vector, inequality) on the mixed case of every path, inequality flag, count of
// training images and transform (none, homothety fixed, rotation drawn) the table selects.
template <class Body>
void forEachMixedCase(bool withInequality, Body body) {
  for (int vector = 0; vector < 2; vector++)
    for (int inequality = 0; inequality < (withInequality ? 2 : 1); inequality++)
      for (int nti = 1; nti <= 2; nti++)
        for (int transform = 0; transform < 3; transform++) {
          SCOPED_TRACE(testing::Message() << "vector " << vector << " inequality " << inequality << " images " << nti
                                          << " transform " << transform);
          LevelCase c;
          buildMixed(c, vector, inequality, nti, transform);
          body(c, vector != 0, inequality != 0);
        }
}

// The level's flagged code of a grid status: without inequality data a flag is 2, not 5.
inline int levelCodeOf(int s, bool inequality) { return !inequality && s == 5 ? 2 : s; }

// A level of three variables: variable 0 ignored, variable 1 an expansion of a coarser level
// (stripes), variable 2 simulated from a training image where it equals variable 1.
struct SkipLevel {
  LevelCase c;
  std::vector<int> levelStatus, levelPath;

  SkipLevel() {
    KernelFixture &f = c.f;
    f.setGrid({16, 12, 1}, 3, 6, 0.01, 1.0);
    const std::vector<real> stripes = ztest::stripes(30, 20, 3);
    std::vector<real> v = noise(600, 2, 3);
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
  Outcome run(int nskipPath, int nskipCheck, bool vector, bool bounded, int nth = LevelCase::kSerial) {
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
      const std::vector<real> simStripes = stripes(16, 12, 3);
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
    const Outcome o = c.runLevel(5, &done, (int)path.size(), nskipPath, nskipCheck, nth);
    EXPECT_EQ(done, vector ? nxyz : (int)path.size());
    return o;
  }
};

}  // namespace ztest

#endif
