// The serial entry point: missing arguments, the special input, the report file, dispatch, and
// the requests the library does not offer yet.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver_fixture.hpp"
#include "siminput/refusal_names.hpp"

using ztest::arrayOf;
using ztest::DriverRun;
using ztest::filledArray;
using ztest::GridShape;
using ztest::ScratchDir;
using ztest::SimInputFixture;
using ztest::textOf;

namespace {

std::string readFile(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing " + path + ">";
  std::string s = ztest::contentOf(f);
  fclose(f);
  return s;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The reference texts live beside this file.
std::string referencePath(const char *name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "data/" + name;
}

// The report with every processor time replaced by a fixed mark.
std::string withoutCpuTimes(const std::string &report) {
  std::istringstream in(report);
  std::string line, out;
  while (std::getline(in, line)) {
    const size_t colon = line.rfind(": ");
    if (line.find("CPU time") != std::string::npos && colon != std::string::npos) line = line.substr(0, colon + 2) + "<cpu>";
    out += line + "\n";
  }
  return out;
}

TEST(SimEntry, MissingInputOutputOrMonitor) {
  DriverRun d(6, 6, 10, 10);
  EXPECT_EQ(ZARNSim(nullptr, &d.out, &d.pm, ztest::silent), -40);
  EXPECT_EQ(ZARNSim(&d.in(), nullptr, &d.pm, ztest::silent), -40);
  EXPECT_EQ(ZARNSim(&d.in(), &d.out, nullptr, ztest::silent), -40);
  // nothing was touched
  EXPECT_EQ(d.pm.progressName[0], '\0');
  EXPECT_EQ(d.out.outputSimImage, nullptr);
  EXPECT_EQ(d.in().ndataImage, 0);
  // a run without a callback is silent
  EXPECT_EQ(ZARNSim(&d.in(), &d.out, &d.pm, nullptr), 0);
  EXPECT_EQ(d.pm.currentRealization, 1);
}

// An input on the special grid that would fail validation (no neighbour allowed).
struct SpecialInput {
  SimInputFixture fx{GridShape{365, 365, 1, 1.0, 1.0, 0.1}, 1, GridShape{8, 6, 1}};
  ZARN_SIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  SpecialInput() {
    fx.in.seed = 42;
    fx.in.nneighboringNode[0] = 0;
    ZARNInitSimOutput(&out);
    ZARNInitProgressMonitor(&pm);
  }
  ~SpecialInput() { ZARNFreeSimOutput(&out); }
  int run() { return ZARNSim(&fx.in, &out, &pm, ztest::silent); }
};

TEST(SimEntry, SpecialInputReturnsTheStoredPicture) {
  ScratchDir dir;
  SpecialInput s;
  const std::string reportName = dir.path + "/special.txt";
  s.fx.in.outputReportFlag = TRUE;
  s.fx.in.outputReportFileName = textOf(reportName);
  ASSERT_EQ(s.run(), 0);
  EXPECT_FALSE(exists(reportName));
  EXPECT_EQ(s.pm.progressName[0], '\0');
  EXPECT_EQ(s.out.nreal, 1);
  ASSERT_EQ(s.out.nvarSimPerReal, 1);
  EXPECT_EQ(s.out.originalVarIndex[0], 0);
  const ZARN_IMAGE *img = s.out.outputSimImage;
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->grid->nx, 365);
  EXPECT_EQ(img->grid->ny, 365);
  EXPECT_EQ(img->grid->nz, 1);
  ASSERT_EQ(img->nvar, 1);
  EXPECT_STREQ(img->varName[0], "surprise");
  int count[3] = {0, 0, 0};
  for (int i = 0; i < img->nxyzv; i++) count[(int)img->var[i]]++;
  EXPECT_EQ(count[0], 44700);
  EXPECT_EQ(count[1], 43148);
  EXPECT_EQ(count[2], 45377);
  EXPECT_EQ(s.out.outputPathIndexImage, nullptr);
}

TEST(SimEntry, NearlySpecialInputsAreValidated) {
  struct Case {
    const char *name;
    void (*change)(ZARN_SIMINPUT *);
  };
  const Case cases[] = {
      {"two realizations", [](ZARN_SIMINPUT *in) { in->nrealization = 2; }},
      {"console run", [](ZARN_SIMINPUT *in) { in->consoleAppFlag = TRUE; }},
      {"sz 0.2", [](ZARN_SIMINPUT *in) { in->simImage->grid->sz = 0.2; }},
      {"seed 43", [](ZARN_SIMINPUT *in) { in->seed = 43; }},
      {"origin x 1", [](ZARN_SIMINPUT *in) { in->simImage->grid->ox = 1.0; }},
  };
  for (const Case &c : cases) {
    SpecialInput s;
    c.change(&s.fx.in);
    EXPECT_LT(s.run(), 0) << c.name;
    EXPECT_EQ(s.out.outputSimImage, nullptr) << c.name;
    EXPECT_STREQ(s.pm.progressName, "Tovrik progress... ") << c.name;
  }
}

// A small run with a report: a conditioning datum, two realizations, a warning-free input.
void reportRun(DriverRun &d, const std::string &reportName) {
  d.in().searchNeighborhoodParameters[0].rx = 3.0;
  d.in().searchNeighborhoodParameters[0].ry = 3.0;
  d.in().nneighboringNode[0] = 12;
  d.in().outputReportFlag = TRUE;
  d.in().outputReportFileName = textOf(reportName);
  d.in().nrealization = 2;
  d.dataImage({{7, 1.0}});
}

TEST(SimEntryReport, EqualsTheReferenceExceptProcessorTimes) {
  // in a folder of its own, since every form of the test binary may run this case at once; the
  // report prints its name, which the reference gives without the folder
  ScratchDir dir;
  const std::string folder = dir.path + "/", name = folder + "sim_driver_report_reference.txt";
  dir.files.push_back(name);
  DriverRun d(8, 6, 16, 16);
  reportRun(d, name);
  ASSERT_EQ(d.run(), 0);
  std::string got = withoutCpuTimes(readFile(name));
  for (size_t at = got.find(folder); at != std::string::npos; at = got.find(folder, at)) got.erase(at, folder.size());
  const std::string want = readFile(referencePath("driver_report.txt"));
  EXPECT_EQ(got, want);
  if (got != want) {
    // kept in the working directory for a look at the difference
    FILE *f = fopen("driver_report.txt.actual", "w");
    if (f != nullptr) {
      fputs(got.c_str(), f);
      fclose(f);
    }
  }
}

TEST(SimEntryReport, WarningListCountsEveryIssue) {
  ScratchDir dir;
  DriverRun d(8, 6, 16, 16);
  const std::string name = dir.path + "/report.txt";
  reportRun(d, name);
  // the run adds no warning to what the monitor already holds
  d.pm.nwarning = 6;
  d.pm.nwarningNumber = 2;
  d.pm.warningNumberList[0] = 20;
  d.pm.warningNumberList[1] = 70;
  ASSERT_EQ(d.run(), 0);
  dir.files.push_back(name);
  const std::string text = readFile(name);
  const std::string tail = std::string("Warnings encountered (6 times in all):\n#  1: ") + ZARNGetWarningMessage(20) +
                           "#  2: " + ZARNGetWarningMessage(70) + ZARN_SEPARATION_LINE_EQUAL;
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(SimEntryReport, FailedValidationLeavesVersionAndInputOnly) {
  ScratchDir dir;
  DriverRun d(8, 6, 16, 16);
  const std::string name = dir.path + "/report.txt";
  reportRun(d, name);
  d.in().nneighboringNode[0] = 0;
  // the input as it is before the validation completes it
  FILE *f = tmpfile();
  ZARNPrintVersion((char *)"3.2", (char *)"20230914", FALSE, 0, f);
  fputs(ZARN_SEPARATION_LINE_EQUAL "simInput:\n", f);
  ZARNPrintSimInput(&d.in(), "   ", f);
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  const std::string want = ztest::contentOf(f);
  fclose(f);
  EXPECT_LT(d.run(), 0);
  dir.files.push_back(name);
  EXPECT_EQ(readFile(name), want);
  EXPECT_EQ(d.out.outputSimImage, nullptr);
}

TEST(SimEntryReport, FileErrors) {
  {
    DriverRun d(8, 6, 16, 16);
    reportRun(d, "/nonexistent-dir-zarn/report.txt");
    EXPECT_EQ(d.run(), -110);
    EXPECT_EQ(ztest::refusalField(-110),
              "outputReportFileName is \"/nonexistent-dir-zarn/report.txt\", a file that cannot be opened for writing");
    EXPECT_EQ(d.in().ndataImage, 1);  // nothing simulated, the data are still there
  }
  {
    // a report that cannot be written fails a run that succeeded otherwise
    DriverRun d(8, 6, 16, 16);
    reportRun(d, "/dev/full");
    EXPECT_EQ(d.run(), -1039);
  }
}

TEST(SimEntry, PyramidRunsGoToThePyramidDriver) {
  DriverRun d(16, 12, 24, 24);
  ZARN_PYRAMIDGENERALPARAMETERS *g = d.in().pyramidGeneralParameters;
  g->npyramidLevel = 1;
  g->kx = arrayOf<int>({2});
  g->ky = arrayOf<int>({2});
  g->kz = arrayOf<int>({0});
  g->pyramidSimulationMode = PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE;
  g->factorNneighboringNode = filledArray<double>(5, 1.0);
  g->factorDistanceThreshold = filledArray<real>(5, 1.0);
  g->factorMaxScanFraction = filledArray<double>(2, 1.0);
  d.in().pyramidParameters[0].nlevel = 1;
  d.in().pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
  d.in().pyramidParameters[0].outputLevelFlag = filledArray<BOOLEAN>(1, FALSE);
  EXPECT_EQ(d.run(), 0);
  EXPECT_NE(d.out.outputSimImage, nullptr);
}

TEST(SimStandard, ArgumentChecks) {
  DriverRun d(8, 6, 16, 16);
  EXPECT_EQ(ZARNSimStandard(nullptr, &d.out, nullptr, &d.pm, ztest::silent), -40);
  EXPECT_EQ(ZARNSimStandard(&d.in(), nullptr, nullptr, &d.pm, ztest::silent), -20);
  EXPECT_EQ(ZARNSimStandard(&d.in(), &d.out, nullptr, nullptr, ztest::silent), -20);
  d.in().outputReportFlag = TRUE;
  EXPECT_EQ(ZARNSimStandard(&d.in(), &d.out, nullptr, &d.pm, ztest::silent), -20);
  d.in().outputReportFlag = FALSE;
  // every job that writes realization files, given no file names (a record built by hand)
  for (ZARN_OUTPUTSIMJOB job :
       {OUTPUT_SIM_ALL_IN_ONE_FILE, OUTPUT_SIM_ONE_FILE_PER_VARIABLE, OUTPUT_SIM_ONE_FILE_PER_REALIZATION}) {
    d.in().outputSimJob = job;
    EXPECT_EQ(ZARNSimStandard(&d.in(), &d.out, nullptr, &d.pm, ztest::silent), -20) << job;
    EXPECT_EQ(ZARNOMPSimStandard(&d.in(), &d.out, nullptr, &d.pm, ztest::silent, 2), -20) << job;
  }
}

}  // namespace
