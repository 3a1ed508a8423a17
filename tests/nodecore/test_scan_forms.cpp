// The kernels, the pyramid level simulators and the pyramid driver leave the same realization,
// maps and report whichever form of the scan runs (rows of byte codes, blocks of values in
// AVX-512 or AVX2 lanes, the serial loop; long scans counted over the whole window in the form
// of the counting the cap leaves, the portable one under the scalar cap): the suite reruns
// itself with ZARN_SCAN_LANES=scalar and =avx2 and compares the digests of a table of serial and
// OpenMP runs with its own.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim/driver_fixture.hpp"
#include "sim/omp_kernel_fixture.hpp"
#include "test_folders.hpp"

using namespace omptest;

namespace {

// A 60 x 50 grid of 30 neighbours from a striped 80 x 80 image.
void stripes(Case &c) {
  c.f.setGrid({60, 50, 1}, 1, 30, 0.1, 0.5);
  c.f.addTrainingImage({80, 80, 1}, ztest::stripes(80, 80, 3));
  c.f.finish(8);
  c.maps();
}

// Lags scaled by 0.4: several neighbours round onto one lag.
void shrunk(Case &c) {
  stripes(c);
  c.f.in.homothetyUsage = 1;
  for (real &h : c.f.hValue) h = 0.4;
}

// Lags scaled by 1.7 and turned by 0.5 rad: rows of the event far apart.
void stretchedAndTurned(Case &c) {
  stripes(c);
  c.f.in.homothetyUsage = 1;
  c.f.in.rotationUsage = 1;
  for (real &h : c.f.hValue) h = 1.7;
  c.f.angleValue[0] = 0.5;
}

// A 20 x 18 x 8 grid from a 3-D image of four categories.
void threeD(Case &c) {
  c.f.setGrid({20, 18, 8}, 1, 24, 0.15, 0.6);
  std::mt19937 gen(5);
  std::vector<real> v(30 * 26 * 12);
  for (real &x : v) x = (real)(gen() % 4);
  c.f.addTrainingImage({30, 26, 12}, v);
  c.f.finish(3);
  c.maps();
}

// Adds the smooth 80 x 80 training image of two categories of the long scans.
void addSmoothImage(Case &c) {
  std::vector<real> v(80 * 80);
  for (int i = 0; i < 80 * 80; i++) v[i] = sin((i % 80) / 5.0) + cos((i / 80) / 7.0 + (i % 80) / 13.0) > 0.3 ? 1.0 : 0.0;
  c.f.addTrainingImage({80, 80, 1}, v);
}

// A 60 x 50 grid of 30 neighbours from a smooth 80 x 80 image of two categories, a threshold
// only an exact match meets: most scans run long, their best a few mismatches.
void longScans(Case &c) {
  c.f.setGrid({60, 50, 1}, 1, 30, 0.001, 0.5);
  addSmoothImage(c);
  c.f.finish(8);
  c.maps();
}

// Long scans around hard data of twice the weight of the simulated neighbours.
void longScansWeightedData(Case &c) {
  c.f.setGrid({60, 50, 1}, 1, 30, 0.001, 0.5);
  for (int i = 0; i < 60 * 50; i += 37) c.f.sim.img.var[i] = (real)((i / 37) % 2);
  c.f.cwf.assign(1, 2.0);
  addSmoothImage(c);
  c.f.finish(8);
  c.maps();
}

// Long scans with bounds on every third node.
void longScansBounded(Case &c) {
  longScans(c);
  boundsEveryThird(c);
  c.f.finish(8);
}

// Long scans with lags scaled by 0.4: slots sharing a lag, counted in blocks of values.
void longScansShrunk(Case &c) {
  longScans(c);
  c.f.in.homothetyUsage = 1;
  for (real &h : c.f.hValue) h = 0.4;
}

const CaseBuild kCases[] = {{"stripes", stripes},
                            {"homothety 0.4", shrunk},
                            {"homothety 1.7, rotation", stretchedAndTurned},
                            {"3-D", threeD},
                            {"long scans", longScans},
                            {"long scans, weighted hard data", longScansWeightedData},
                            {"long scans, bounds", longScansBounded},
                            {"long scans, homothety 0.4", longScansShrunk}};

// A 64-bit FNV-1a hash of the bytes added.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void operator()(const void *p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ ((const unsigned char *)p)[i]) * 1099511628211ull;
  }
};

uint64_t digestOf(const Outcome &o) {
  Digest add;
  add(&o.code, sizeof o.code);
  add(o.bits.data(), o.bits.size() * sizeof(uint64_t));
  add(o.status.data(), o.status.size() * sizeof(int));
  for (const std::vector<real> *m : {&o.errorMap, &o.nodeMap, &o.indexMap}) add(m->data(), m->size() * sizeof(real));
  const std::string r = masked(o.report, true);
  add(r.data(), r.size());
  return add.h;
}

// The variable of a pyramid run: its training image, distance and pyramid type, and what the
// data event carries besides hard data.
struct PyramidVariable {
  const char *name;
  int distanceType;  // 0 the categorical channels, else a continuous field with this distance
  ZARN_PYRAMIDTYPE type;
  bool relative, weighted, inequality;
};

const PyramidVariable kVariables[] = {
    {"channels", 0, PYRAMID_CATEGORICAL_AUTO, false, false, false},
    {"channels ranked", 0, PYRAMID_CATEGORICAL_TO_CONTINUOUS, false, false, false},
    {"field L1", 1, PYRAMID_CONTINUOUS, false, false, false},
    {"field L2", 2, PYRAMID_CONTINUOUS, false, false, false},
    {"field Lp 3", 3, PYRAMID_CONTINUOUS, false, false, false},
    {"field L-inf", 4, PYRAMID_CONTINUOUS, false, false, false},
    {"field L1 weighted, bounds", 1, PYRAMID_CONTINUOUS, false, true, true},
    {"field L2 relative", 2, PYRAMID_CONTINUOUS, true, false, false},
};

// Homothety and rotation of a pyramid run: none, one value each, or drawn per candidate.
enum PyramidTransform { kNoTransform = 0, kFixedTransform = 1, kDrawnTransform = 2 };

// A 48 x 48 run (its first coarse level long enough for two threads) from a 48 x 48 training
// image, 16 neighbours within 6 cells, scan fraction 0.15, n levels halving x and y with the
// default per-level factors, four hard data, the maps and every level in the output record, the
// report in dir.
struct PyramidFormRun {
  ztest::DriverRun d{48, 48, 48, 48, 1};

  PyramidFormRun(const PyramidVariable &v, ZARN_PYRAMIDSIMULATIONMODE mode, int n, PyramidTransform t,
                 const std::string &dir) {
    ZARN_SIMINPUT &in = d.in();
    ZARN_IMAGE *ti = &in.trainImage[0];
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < ti->grid->nxyz; i++) {
      const int x = i % 48, y = i / 48;
      if (v.distanceType != 0)
        ti->var[i] = d.tiValues[i] + 0.4 * sin(2.0 * pi * x / 23.0) * cos(2.0 * pi * y / 17.0) + 0.01 * (i % 7);
    }
    in.searchNeighborhoodParameters[0].rx = 6.0;
    in.searchNeighborhoodParameters[0].ry = 6.0;
    if (v.weighted) in.searchNeighborhoodParameters[0].power = -1.0;
    in.nneighboringNode[0] = 16;
    in.distanceType[0] = v.distanceType;
    in.powerLpDistance[0] = v.distanceType == 3 ? 3.0 : 1.0;
    in.powerLpDistanceInv[0] = 1.0 / in.powerLpDistance[0];
    in.relativeDistanceFlag[0] = v.relative ? TRUE : FALSE;
    in.distanceThreshold[0] = v.distanceType == 0 ? 0.05 : 0.02;
    in.maxScanFraction[0] = 0.15;
    d.pyramid(mode, n, 1, v.type, TRUE);
    EXPECT_EQ(ztest::defaultLevelFactors(in), 0);
    if (t != kNoTransform) {
      const bool drawn = t == kDrawnTransform;
      in.homothetyUsage = in.rotationUsage = t;
      in.homothetyXRatioValue = drawn ? ztest::arrayOf<real>({0.8, 1.25}) : ztest::arrayOf<real>({1.3});
      in.homothetyYRatioValue = drawn ? ztest::arrayOf<real>({0.9, 1.1}) : ztest::arrayOf<real>({0.8});
      in.homothetyZRatioValue = drawn ? ztest::arrayOf<real>({1.0, 1.0}) : ztest::arrayOf<real>({1.0});
      in.rotationAzimuthValue = drawn ? ztest::arrayOf<real>({-30.0, 40.0}) : ztest::arrayOf<real>({25.0});
      in.rotationDipValue = drawn ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
      in.rotationPlungeValue = drawn ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
    }
    const std::vector<std::pair<int, real>> data = {
        {48 * 5 + 7, 1.0}, {48 * 20 + 30, 0.0}, {48 * 33 + 12, 2.0}, {48 * 41 + 44, 1.0}};
    if (!v.inequality) {
      d.dataImage(data);
    } else {
      // hard data, and bounds on every 29th node: above 0.5, below 1.2, or both in turn
      const ZARN_GRID *g = in.simImage->grid;
      in.ndataImage = 1;
      in.dataImage = ztest::filledArray(1, ZARN_IMAGE());
      ztest::moveImage(&in.dataImage[0], ztest::newImage({g->nx, g->ny, g->nz}, {"facies", "facies_min", "facies_max"},
                                                         ZARN_MISSING_VALUE));
      real *val = in.dataImage[0].var, *lo = val + g->nxyz, *hi = lo + g->nxyz;
      for (const auto &e : data) val[e.first] = e.second;
      for (int i = 3, k = 0; i < g->nxyz; i += 29, k++) {
        if (val[i] != ZARN_MISSING_VALUE) continue;
        if (k % 3 != 1) lo[i] = 0.5;
        if (k % 3 != 0) hi[i] = 1.2;
      }
    }
    in.outputPathIndexFlag = in.outputErrorFlag = in.outputTiGridNodeIndexFlag = in.outputTiIndexFlag = TRUE;
    in.outputReportFlag = TRUE;
    in.outputReportFileName = ztest::textOf(dir + "/report.txt");
  }
};

// A 64 x 64 run in mode 2 on two levels from a 96 x 96 image of channels, 30 neighbours within
// 8 cells, a threshold only an exact match meets, scan fraction 0.6: the finest level's long
// scans drop the candidates the counts of the categorical term rule out, beside the coarser
// level's term. The maps and every level in the output record, the report in dir.
struct LongPyramidRun {
  ztest::DriverRun d{64, 64, 96, 96, 1};

  explicit LongPyramidRun(const std::string &dir) {
    ZARN_SIMINPUT &in = d.in();
    in.searchNeighborhoodParameters[0].rx = 8.0;
    in.searchNeighborhoodParameters[0].ry = 8.0;
    in.nneighboringNode[0] = 30;
    in.distanceThreshold[0] = 0.001;
    in.maxScanFraction[0] = 0.6;
    d.pyramid(PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 2, 1, PYRAMID_CATEGORICAL_AUTO, TRUE);
    EXPECT_EQ(ztest::defaultLevelFactors(in), 0);
    in.outputPathIndexFlag = in.outputErrorFlag = in.outputTiGridNodeIndexFlag = in.outputTiIndexFlag = TRUE;
    in.outputReportFlag = TRUE;
    in.outputReportFileName = ztest::textOf(dir + "/report.txt");
  }
};

// Digest of the run with ZARNSim (nth 0) or ZARNOMPSim on nth threads: its code, the images of
// its output record and its report without the processor times and the error means.
uint64_t pyramidDigest(ztest::DriverRun &d, int nth, const std::string &dir) {
  const int code = nth > 0 ? ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth) : d.run();
  EXPECT_EQ(0, code);
  const ZARN_SIMOUTPUT &out = d.out;
  std::vector<const ZARN_IMAGE *> images = {out.outputSimImage, out.outputPathIndexImage, out.outputErrorImage,
                                            out.outputTiGridNodeIndexImage, out.outputTiIndexImage};
  for (int l = 0; l < out.npyramidLevel && out.outputSimImagePyramidLevel != nullptr; l++)
    images.push_back(out.outputSimImagePyramidLevel[l]);
  Digest add;
  add(&code, sizeof code);
  for (const ZARN_IMAGE *img : images) {
    const int n = img == nullptr ? -1 : img->nxyzv;
    add(&n, sizeof n);
    if (img != nullptr) add(img->var, sizeof(real) * (size_t)n);
  }
  // the report names its own file, whose folder differs from run to run
  std::string r = masked(ztest::fileBytes(dir + "/report.txt"), true);
  for (size_t at = r.find(dir); at != std::string::npos; at = r.find(dir, at)) r.replace(at, dir.size(), "<dir>");
  EXPECT_NE(r.find("#scan it. Mean"), std::string::npos);
  add(r.data(), r.size());
  return add.h;
}

// Digests of the pyramid runs: the channels in modes 1, 2 and 3 on two and three levels, without
// transform, with one homothety and rotation and with both drawn per candidate; every other
// variable in the three modes on two levels, without transform and with drawn ones; the long
// scans of mode 2; each serially and on 3 threads.
void pyramidDigests(std::map<std::string, uint64_t> &d) {
  const ZARN_PYRAMIDSIMULATIONMODE modes[] = {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION,
                                              PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE};
  const char *transformName[] = {"", ", fixed transform", ", drawn transform"};
  for (const PyramidVariable &v : kVariables)
    for (ZARN_PYRAMIDSIMULATIONMODE mode : modes)
      for (int n : {2, 3})
        for (PyramidTransform t : {kNoTransform, kFixedTransform, kDrawnTransform}) {
          if (&v != &kVariables[0] && (n == 3 || t == kFixedTransform)) continue;
          const std::string name = std::string(v.name) + ", mode " + std::to_string((int)mode) + ", " +
                                   std::to_string(n) + " levels" + transformName[t];
          SCOPED_TRACE(name);
          for (int nth : {0, 3}) {
            ztest::TempFolder dir("zarn_scan_forms");
            PyramidFormRun p(v, mode, n, t, dir.path);
            d[name + (nth == 0 ? ", serial" : ", 3 threads")] = pyramidDigest(p.d, nth, dir.path);
          }
        }
  for (int nth : {0, 3}) {
    ztest::TempFolder dir("zarn_scan_forms");
    LongPyramidRun p(dir.path);
    d[std::string("channels, mode 2, long scans") + (nth == 0 ? ", serial" : ", 3 threads")] =
        pyramidDigest(p.d, nth, dir.path);
  }
}

// Digests of every kernel case run serially, node-parallel on 3 threads and scan-parallel on 4,
// then of the pyramid runs.
std::map<std::string, uint64_t> digests() {
  std::map<std::string, uint64_t> d;
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 21);
    EXPECT_EQ(0, serial.code) << s.name;
    d[std::string(s.name) + ", serial"] = digestOf(serial);
    d[std::string(s.name) + ", 3 threads"] = digestOf(runOmp(c, 21, 3));
    c.unilateral();
    d[std::string(s.name) + ", scan-parallel"] = digestOf(runOmp(c, 21, 4, c.f.sim.img.nxyzv));
  }
  pyramidDigests(d);
  return d;
}

const char *const kLine = "scan form digest|";

TEST(ScanForms, KernelsLeaveTheSameRunsInEveryForm) {
  const std::map<std::string, uint64_t> mine = digests();
  for (const auto &e : mine) printf("%s%s|%llx\n", kLine, e.first.c_str(), (unsigned long long)e.second);
  fflush(stdout);
  // a rerun in a form the environment sets only prints its digests
  if (getenv("ZARN_SCAN_LANES") != nullptr) return;
  // this executable's path: /proc/self/exe in the command would name the shell
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(len, 0);
  self[len] = '\0';
  for (const char *form : {"scalar", "avx2"}) {
    SCOPED_TRACE(form);
    const std::string cmd = std::string("ZARN_SCAN_LANES=") + form + " '" + std::string(self) +
                            "' --gtest_filter=ScanForms.KernelsLeaveTheSameRunsInEveryForm";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::map<std::string, uint64_t> theirs;
    char line[512];
    while (fgets(line, sizeof line, p) != nullptr) {
      const std::string s(line);
      if (s.compare(0, strlen(kLine), kLine) != 0) continue;
      const size_t bar = s.rfind('|');
      theirs[s.substr(strlen(kLine), bar - strlen(kLine))] = strtoull(s.c_str() + bar + 1, nullptr, 16);
    }
    EXPECT_EQ(0, pclose(p));
    EXPECT_EQ(mine.size(), theirs.size());
    for (const auto &e : mine) {
      EXPECT_EQ(e.second, theirs[e.first]) << e.first;
    }
  }
}

}  // namespace
