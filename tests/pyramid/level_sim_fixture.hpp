// A single-level simulator call built on a kernel fixture: output maps, bounds and the
// settings the level simulators take as arguments, run by the serial simulators or their
// OpenMP twins; a mixed two-variable case and a level with skipped variables.
#ifndef ZARN_TESTS_PYRAMID_LEVEL_SIM_FIXTURE_HPP
#define ZARN_TESTS_PYRAMID_LEVEL_SIM_FIXTURE_HPP

#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pyramid/pyramid_level_sim.h"
#include "tests/sim/sim_kernel_fixture.hpp"

namespace ztest {

// What a run leaves behind: values, statuses, the three maps, the report without CPU lines.
struct Outcome {
  int code = 0;
  std::vector<real> values, errorMap, nodeMap, indexMap;
  std::vector<int> status;
  std::string report;
};

inline std::string withoutCpuLines(FILE *f) {
  const std::string text = contentOf(f);
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find("CPU time") == std::string::npos) out += line + "\n";
    at = end + 1;
  }
  return out;
}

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
    for (OwnedImage &m : maps) allocImage(&m.img, {g->nx, g->ny, g->nz}, f.nvar);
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
  // The level simulator on the same arguments, from the same state as KernelFixture::run: the
  // serial simulator (kSerial), or its OpenMP twin with nth threads.
  Outcome runLevel(int seed, int *done, int total, int nskipPath = 0, int nskipCheck = 0, int nth = kSerial) {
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
    // the 67 shared arguments, then the thread count of the OpenMP form
    auto call = [&](auto level, auto... threads) {
      return level(
        &f.in, f.ti.data(), &f.sim.img, f.errorImage, f.tiNodeImage, f.tiIndexImage, f.in.pdfTrainImage, nullptr,
        nullptr, nullptr, h[0], h[1], h[2], nullptr, nullptr, nullptr, a[0], a[1], a[2], f.in.npostProcessingPathMax,
        f.distanceType.data(), f.relative.data(), f.power.data(), f.powerInv.data(), f.maxScan.data(),
        f.ppMaxScan.data(), f.threshold.data(), f.ppThreshold.data(), f.nneigh.data(), f.ppNneigh.data(),
        f.density.data(), f.ppDensity.data(), f.cwf.data(), f.maxProp.data(), nskipPath, nskipCheck, f.status.data(),
        inequality, inequality ? loRow : nullptr, inequality ? hiRow : nullptr, (int)f.path.size(), f.path.data(),
        f.pathStart, vec ? (int)f.vectorPath.size() : 0, vec ? f.vectorPath.data() : nullptr,
        vec ? f.vectorPathStart : 0, 1, &f.sn, f.sn.size, f.offset.data(), f.offsetTiPtr.data(), f.start.data(),
        f.nbIndex.data(), f.unifFlagStorage, f.dataMean.data(), f.tiMean.data(), f.missingPtr.data(),
        f.nodeMissingCount.data(), f.nodeMissingPtr.data(), simGridAsTi, nullptr, seed, done, total, report, &f.pm,
        f.callback, threads...);
    };
    int code;
    if (nth == kSerial)
      code = f.drawnTransform ? call(ZARNSimPyramidSingleLevelWithVariableTransform) : call(ZARNSimPyramidSingleLevel);
    else
      code = f.drawnTransform ? call(ZARNOMPSimPyramidSingleLevelWithVariableTransform, nth)
                              : call(ZARNOMPSimPyramidSingleLevel, nth);
    Outcome o = outcome(code, report);
    fclose(report);
    return o;
  }
};

// Two variables (categorical, continuous with relative distance and weights), one or two
// training images, thinning 0.7, bounds on every eleventh node, two post-processing paths.
inline void buildMixed(LevelCase &c, bool vector, bool inequality, int nti, int transform) {
  KernelFixture &f = c.f;
  f.setGrid({24, 20, 1}, 2, 8, 0.2, 0.5);
  f.distanceType = {0, 2};
  f.relative = {FALSE, TRUE};
  f.density = {0.7, 0.7};
  f.unif[1] = FALSE;
  f.cwf = {2.0, 3.0};
  f.maxProp = {0.5, 0.5};
  std::vector<real> cat = noise(40 * 30, 3, 7), cont(40 * 30);
  for (int i = 0; i < 1200; i++) cont[i] = 0.1 * (i % 40) + cat[i];
  for (int t = 0; t < nti; t++) {
    std::vector<real> v = t == 0 ? cat : noise(40 * 30, 3, 9);
    v.insert(v.end(), cont.begin(), cont.end());
    f.addTrainingImage({40, 30, 1}, v);
  }
  if (nti > 1) {
    allocImage(&f.pdf.img, {24, 20, 1}, 2);
    for (int i = 0; i < 480; i++) {
      f.pdf.img.var[i] = 0.3 + 0.001 * i;
      f.pdf.img.var[480 + i] = 0.7 - 0.001 * i;
    }
  }
  for (int i = 0; i < 480; i += 37) f.sim.img.var[i] = (i / 37) % 3;
  f.spp.simType = vector ? SIM_VARIABLE_VECTOR : SIM_ONE_BY_ONE;
  f.finish(3, 5);
  f.dataMean = {1.0, 1.5};
  if (transform == 1) {
    f.in.homothetyUsage = 1;
    f.hValue[0] = 1.3;
    f.hValue[1] = 0.8;
  } else if (transform == 2) {
    f.in.rotationUsage = 2;
    f.angleRange[0][0] = 0.1;
    f.angleRange[0][1] = 0.5;
    f.drawnTransform = true;
  }
  c.inequality = inequality;
  c.lo.assign(960, 0.0);
  c.hi.assign(960, 0.0);
  for (int v = 0; v < 2; v++) {
    c.loRow[v] = c.lo.data() + 480 * v;
    c.hiRow[v] = c.hi.data() + 480 * v;
  }
  if (inequality)
    for (int i = 5; i < 480; i += 11)
      for (int v = 0; v < 2; v++) {
        f.status[480 * v + i] = -(1 + (i / 11) % 3);
        c.lo[480 * v + i] = v == 0 ? 1.0 : 0.5;
        c.hi[480 * v + i] = v == 0 ? 2.0 : 2.5;
      }
  f.in.npostProcessingPathMax = 2;
  f.in.tolerance = 0.05;
  f.in.postProcessingTolerance = 0.05;
  f.ppNneigh = {5, 6};
  f.ppDensity = {1.0, 0.9};
  c.addMaps();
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
