// The OpenMP entry point and its per-realization driver against the serial ones: realizations,
// maps and files, the argument codes, the reproducibility warnings and the report block.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.hpp"
#include "constraint_fixture.hpp"
#include "driver_fixture.hpp"

using ztest::DriverRun;
using ztest::nameTable;
using ztest::ScratchDir;

namespace {

std::string readFile(const std::string &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing " + path + ">";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

// Bytes of an image of the output record (values and names), empty when it is absent.
std::string imageBytes(const ZARN_IMAGE *img) {
  if (img == nullptr) return "";
  std::string s((const char *)img->var, sizeof(real) * (size_t)img->nxyzv);
  for (int v = 0; v < img->nvar; v++) s += std::string(img->varName[v]) + ";";
  return s;
}

// Three realizations, seed 10, increment 5, two data, every map, one file per realization and
// the report, written into dir under tag; a continuous variable with linear normalisation when
// continuous is set.
void sameInput(DriverRun &d, ScratchDir &dir, const std::string &tag, bool continuous) {
  ZARN_SIMINPUT &in = d.in();
  in.nrealization = 3;
  in.seed = 10;
  in.seedIncrement = 5;
  in.outputPathIndexFlag = in.outputErrorFlag = in.outputTiGridNodeIndexFlag = in.outputTiIndexFlag = TRUE;
  in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
  in.formatStringVar = nameTable({"%.10g"}, 32);
  in.outputSimImageFileName = nameTable({dir.path + "/" + tag + ".gslib"}, ZARN_FILENAME_LENGTH);
  in.outputReportFlag = TRUE;
  in.outputReportFileName = ztest::textOf(dir.path + "/" + tag + ".txt");
  if (continuous) {
    // a continuous image: the channel classes spread to 10, 25 and 40 with a smooth drift
    const int n = in.trainImage[0].grid->nxyz, nx = in.trainImage[0].grid->nx;
    for (int i = 0; i < n; i++) in.trainImage[0].var[i] = 10.0 + 15.0 * d.tiValues[i] + 0.1 * (i % nx);
    in.distanceType[0] = 1;
    in.normalizingType = NORMALIZING_LINEAR;
    in.distanceThreshold[0] = 0.1;
    d.dataImage({{0, 12.5}, {37, 26.0}, {90, 41.2}});
  } else {
    d.dataImage({{0, 1.0}, {37, 2.0}, {90, 0.0}});
  }
}

// Everything a run leaves behind: the output record, the realization files, the report without
// its version line and processor time.
std::string runResult(const DriverRun &d, ScratchDir &dir, const std::string &tag) {
  std::string s = imageBytes(d.out.outputSimImage) + "|" + imageBytes(d.out.outputPathIndexImage) + "|" +
                  imageBytes(d.out.outputErrorImage) + "|" + imageBytes(d.out.outputTiGridNodeIndexImage) + "|" +
                  imageBytes(d.out.outputTiIndexImage);
  for (int r = 0; r < 3; r++) {
    char name[64];
    snprintf(name, sizeof name, ".gslib_real%05d.gslib", r);
    dir.files.push_back(dir.path + "/" + tag + name);
    s += "|" + readFile(dir.path + "/" + tag + name);
  }
  return s;
}

// The parameter-details block of a report.
std::string detailsBlock(const std::string &report) {
  const size_t a = report.find("---PARAMETERS DETAILS---");
  const size_t b = report.find("No use of pyramids", a);
  return a == std::string::npos || b == std::string::npos ? "<no block>" : report.substr(a, b - a);
}

TEST(OmpSimEntry, SameResultAsTheSerialEntryForAnyThreadCount) {
  for (bool continuous : {false, true}) {
    ScratchDir dir;
    DriverRun serial(24, 20, 60, 60);
    sameInput(serial, dir, "serial", continuous);
    ASSERT_EQ(ZARNSim(&serial.in(), &serial.out, &serial.pm, ztest::silent), 0);
    dir.files.push_back(dir.path + "/serial.txt");
    const std::string expected = runResult(serial, dir, "serial");
    const std::string serialReport = readFile(dir.path + "/serial.txt");
    for (int nth : {1, 2, 8}) {
      const std::string tag = "omp" + std::to_string(nth);
      DriverRun d(24, 20, 60, 60);
      sameInput(d, dir, tag, continuous);
      ASSERT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth), 0) << nth;
      dir.files.push_back(dir.path + "/" + tag + ".txt");
      EXPECT_TRUE(runResult(d, dir, tag) == expected) << "continuous " << continuous << ", threads " << nth;
      const std::string report = readFile(dir.path + "/" + tag + ".txt");
      EXPECT_EQ(detailsBlock(report), detailsBlock(serialReport)) << nth;
      EXPECT_NE(report.find("No warning encountered"), std::string::npos);
    }
  }
}

// A grid large enough that the copies of every realization and map into the output record are
// split among up to eight threads: the record equals the serial one for any thread count.
TEST(OmpSimEntry, OutputRecordOfALargeGridEqualsTheSerialOne) {
  auto prepare = [](DriverRun &d) {
    ZARN_SIMINPUT &in = d.in();
    in.nrealization = 2;
    in.nneighboringNode[0] = 6;
    in.searchNeighborhoodParameters[0].rx = in.searchNeighborhoodParameters[0].ry = 6.0;
    in.outputPathIndexFlag = in.outputErrorFlag = TRUE;
  };
  auto record = [](const DriverRun &d) {
    return imageBytes(d.out.outputSimImage) + "|" + imageBytes(d.out.outputPathIndexImage) + "|" +
           imageBytes(d.out.outputErrorImage);
  };
  DriverRun serial(200, 170, 60, 60, 2);
  prepare(serial);
  ASSERT_EQ(ZARNSim(&serial.in(), &serial.out, &serial.pm, ztest::silent), 0);
  const std::string expected = record(serial);
  ASSERT_GT(expected.size(), 3 * sizeof(real) * 200 * 170);
  for (int nth : {1, 2, 3, 8}) {
    DriverRun d(200, 170, 60, 60, 2);
    prepare(d);
    ASSERT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth), 0) << nth;
    EXPECT_TRUE(record(d) == expected) << "threads " << nth;
  }
}

TEST(OmpSimEntry, ArgumentCodes) {
  DriverRun d(8, 6, 16, 16);
  EXPECT_EQ(ZARNOMPSim(nullptr, &d.out, &d.pm, ztest::silent, 2), -40);
  EXPECT_EQ(ZARNOMPSim(&d.in(), nullptr, &d.pm, ztest::silent, 2), -40);
  EXPECT_EQ(ZARNOMPSim(&d.in(), &d.out, nullptr, ztest::silent, 2), -40);
  for (int nth : {0, -3}) {
    EXPECT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth), -99);
    EXPECT_STREQ(d.pm.progressName, "Tovrik progress... ");
    EXPECT_EQ(d.out.outputSimImage, nullptr);
  }
  d.in().outputReportFlag = TRUE;
  d.in().outputReportFileName = ztest::textOf("/nonexistent-dir/report.txt");
  EXPECT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, 2), -110);
  EXPECT_EQ(ZARNOMPSimStandard(&d.in(), &d.out, nullptr, &d.pm, ztest::silent, 0), -99);
}

// Homothety, rotation and both drawn within ranges: the OpenMP entry point gives the serial
// entry point's realizations and maps for every thread count.
TEST(OmpSimEntry, TransformsDrawnInARangeGiveTheSerialResult) {
  auto ranges = [](DriverRun &d, int mode) {
    ZARN_SIMINPUT &in = d.in();
    if (mode & 1) {
      in.homothetyUsage = 2;
      in.homothetyXRatioValue = ztest::arrayOf<real>({0.8, 1.25});
      in.homothetyYRatioValue = ztest::arrayOf<real>({0.7, 1.4});
      in.homothetyZRatioValue = ztest::arrayOf<real>({1.0, 1.0});
    }
    if (mode & 2) {
      in.rotationUsage = 2;
      in.rotationAzimuthValue = ztest::arrayOf<real>({-30.0, 40.0});
      in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
      in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
    }
    in.nrealization = 2;
    in.outputErrorFlag = in.outputTiGridNodeIndexFlag = TRUE;
    d.dataImage({{3, 1.0}, {400, 2.0}});
  };
  for (int mode = 1; mode <= 3; mode++) {
    DriverRun serial(30, 30, 60, 60);
    ranges(serial, mode);
    ASSERT_EQ(serial.run(), 0) << mode;
    const std::string expected = imageBytes(serial.out.outputSimImage) + "|" +
                                 imageBytes(serial.out.outputErrorImage) + "|" +
                                 imageBytes(serial.out.outputTiGridNodeIndexImage);
    for (int nth : {1, 2, 8}) {
      DriverRun d(30, 30, 60, 60);
      ranges(d, mode);
      ASSERT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth), 0) << mode << " " << nth;
      const std::string got = imageBytes(d.out.outputSimImage) + "|" + imageBytes(d.out.outputErrorImage) + "|" +
                              imageBytes(d.out.outputTiGridNodeIndexImage);
      EXPECT_TRUE(got == expected) << "mode " << mode << ", threads " << nth;
      EXPECT_EQ(d.pm.nwarning, serial.pm.nwarning) << mode << " " << nth;
    }
  }
}

TEST(OmpSimEntry, SpecialInputNeedsNoThreadCount) {
  ztest::SimInputFixture fx(ztest::GridShape{365, 365, 1}, 1, ztest::GridShape{4, 4, 1});
  fx.in.simImage->grid->sz = 0.1;
  fx.in.seed = 42;
  fx.in.nrealization = 1;
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  EXPECT_EQ(ZARNOMPSim(&fx.in, &out, &pm, ztest::silent, 0), 0);
  ASSERT_NE(out.outputSimImage, nullptr);
  EXPECT_STREQ(out.outputSimImage->varName[0], "surprise");
  EXPECT_EQ(pm.progressName[0], '\0');
  ZARNFreeSimOutput(&out);
}

// A pyramid input is taken, not refused for being one: ZARNOMPSim gives it the code ZARNSim
// gives, here the refusal of the reduction factors this input does not give.
TEST(OmpSimEntry, PyramidRunsAreOfferedAndDispatchedAsBySim) {
  DriverRun d(8, 6, 16, 16);
  ZARN_SIMINPUT &in = d.in();
  ASSERT_NE(in.pyramidGeneralParameters, nullptr);
  in.pyramidGeneralParameters->npyramidLevel = 1;
  const int serial = [&] {
    DriverRun s(8, 6, 16, 16);
    s.in().pyramidGeneralParameters->npyramidLevel = 1;
    return s.run();
  }();
  EXPECT_EQ(ZARNOMPSim(&in, &d.out, &d.pm, ztest::silent, 2), serial);
  EXPECT_EQ(serial, -zarn::codes::kErrPyramidGeneralParametersInvalidReductionXLessZero);
}

// Records the warnings the callback sees; stops the run on the one given.
struct WarningLog {
  static std::vector<int> seen;
  static int stopAt;
  static int callback(ZARN_PROGRESSMONITOR *pm) {
    if (pm->warningNumber != 0) seen.push_back(pm->warningNumber);
    if (pm->warningNumber != 0 && pm->warningNumber == stopAt) return 7;
    return ZARNUpdateProgressMonitor0(pm);
  }
};
std::vector<int> WarningLog::seen;
int WarningLog::stopAt = 0;

// A run that meets the three conditions: a training image that is the simulation grid, a global
// probability constraint and block data.
void warnedInput(DriverRun &d) {
  ZARN_SIMINPUT &in = d.in();
  // the training image becomes the simulation grid: its own members are released first
  ZARNFreeImage(&in.trainImage[0]);
  ZARNInitImage(&in.trainImage[0]);
  in.simGridAsTiFlag[0] = TRUE;
  ztest::globalConstraint(in, 0, ztest::channelClasses(), {0.5, 0.5}, 4, 0.02);
  ztest::blockData(in, 0, {{ztest::box(0, 4, 0, 4), 0.5, 0.5}});
}

TEST(OmpSimEntry, ReproducibilityWarningsOnceEachInOrder) {
  {
    DriverRun d(12, 10, 12, 10);
    warnedInput(d);
    WarningLog::seen.clear();
    WarningLog::stopAt = 0;
    ZARNOMPSim(&d.in(), &d.out, &d.pm, WarningLog::callback, 2);
    std::vector<int> first;
    for (int w : WarningLog::seen)
      if (w == 100 || w == 111 || w == 115) first.push_back(w);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 3), (std::vector<int>{100, 111, 115}));
  }
  {
    DriverRun d(12, 10, 12, 10);
    warnedInput(d);
    WarningLog::seen.clear();
    WarningLog::stopAt = 111;
    EXPECT_EQ(ZARNOMPSim(&d.in(), &d.out, &d.pm, WarningLog::callback, 2), 7);
    EXPECT_EQ(d.pm.warningNumber, 111);
    EXPECT_EQ(WarningLog::seen.back(), 111);
    EXPECT_EQ(std::count(WarningLog::seen.begin(), WarningLog::seen.end(), 115), 0);
    EXPECT_EQ(d.out.outputSimImage, nullptr);
  }
  {
    // the serial entry warns about none of them
    DriverRun d(12, 10, 12, 10);
    warnedInput(d);
    WarningLog::seen.clear();
    WarningLog::stopAt = 0;
    ZARNSim(&d.in(), &d.out, &d.pm, WarningLog::callback);
    for (int w : WarningLog::seen) EXPECT_TRUE(w != 100 && w != 111 && w != 115) << w;
  }
}

}  // namespace
