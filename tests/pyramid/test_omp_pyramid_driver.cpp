// The OpenMP pyramid driver against the serial one: the same files, output record, levels, maps
// and report for every thread count in every mode; its refusals; the teams of the level calls.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/zarn_pyramid.h"
#include "sim/driver_fixture.hpp"
#include "siminput/refusal_names.hpp"
#include "siminput/sim_input_fixture.hpp"
#include "siminput/sim_input_validate.h"
#include "test_folders.hpp"

using ztest::filledArray;

namespace {

struct Folder : ztest::TempFolder {
  Folder() : TempFolder("zarn_omp_pyramid") {}
};

// One pyramid run of the comparison: the mode, the simulation and path types, the pyramid type
// of the variable and the rotation usage (2 draws the angle per candidate).
struct Case {
  const char *name;
  ZARN_PYRAMIDSIMULATIONMODE mode;
  int simType, pathType;
  ZARN_PYRAMIDTYPE pyramidType;
  int rotationUsage;
};

// A 32 x 32 run of two realizations with two levels halving x and y, three hard data, the
// channel training image of 48 x 48, every map and level asked for, written into dir.
struct OmpPyramidRun {
  ztest::DriverRun d{32, 32, 48, 48, 2};
  std::string dir;

  OmpPyramidRun(const Case &c, const std::string &folder) : dir(folder) {
    ZARN_SIMINPUT &in = d.in();
    in.simAndPathParameters->simType = c.simType;
    in.simAndPathParameters->pathType = c.pathType;
    in.simAndPathParameters->strength = 0.5;
    in.simAndPathParameters->pow = 2.0;
    in.searchNeighborhoodParameters[0].rx = 5.0;
    in.searchNeighborhoodParameters[0].ry = 5.0;
    in.nneighboringNode[0] = 12;
    const int n = 2;
    d.pyramid(c.mode, n, 4 * n + 1, c.pyramidType, TRUE);
    if (c.rotationUsage != 0) {
      in.rotationUsage = c.rotationUsage;
      in.rotationAzimuthValue = c.rotationUsage == 2 ? ztest::arrayOf<real>({-30.0, 40.0})
                                                     : ztest::arrayOf<real>({25.0});
      in.rotationDipValue = c.rotationUsage == 2 ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
      in.rotationPlungeValue = c.rotationUsage == 2 ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
    }
    d.dataImage({{0, 1.0}, {17 + 32 * 9, 2.0}, {700, 0.0}});
    in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
    in.formatStringVar = ztest::nameTable({"%d"}, 32);
    in.outputSimImageFileName = ztest::nameTable({dir + "/real"}, ZARN_FILENAME_LENGTH);
    in.outputPathIndexFlag = in.outputErrorFlag = in.outputTiGridNodeIndexFlag = in.outputTiIndexFlag = TRUE;
    setName(&in.outputPathIndexFileName, dir + "/path");
    setName(&in.outputErrorFileName, dir + "/error");
    setName(&in.outputTiGridNodeIndexFileName, dir + "/tinode");
    setName(&in.outputTiIndexFileName, dir + "/tiindex");
  }
  static void setName(char **field, const std::string &name) {
    ZARNFree(*field);
    int err;
    *field = (char *)ZARNMalloc(ZARN_FILENAME_LENGTH, 1, &err);
    snprintf(*field, ZARN_FILENAME_LENGTH, "%s", name.c_str());
  }
  ZARN_SIMINPUT &in() { return d.in(); }
  // Validation completes the input; the simulation name then takes the folder (a name with a
  // folder is not a simulation name the validation accepts, but the drivers write beside it).
  int validate() {
    int error = 0;
    const int err = ZARNValidateSimInput(&in(), &d.pm, ztest::silent, &error);
    setName(&in().simName, dir + "/sim");
    return err ? err : error;
  }
};

// Everything a run hands out: its code, its files, the images of its output record and its
// report without the CPU times.
struct Outcome {
  int code = 0;
  std::map<std::string, std::string> files;
  std::vector<std::vector<real>> images;
  std::string report;
};

std::vector<real> valuesOf(const ZARN_IMAGE *img) {
  return img == nullptr ? std::vector<real>() : std::vector<real>(img->var, img->var + img->nxyzv);
}

std::string withoutCpuTimes(const std::string &text) {
  std::istringstream s(text);
  std::string line, out;
  while (std::getline(s, line))
    if (line.find("CPU time") == std::string::npos) out += line + "\n";
  return out;
}

// Runs p with the serial driver (nth 0) or the OpenMP one, then takes and removes its files.
Outcome runDriver(OmpPyramidRun &p, int nth) {
  Outcome o;
  ZARNFreeSimOutput(&p.d.out);
  ZARNInitSimOutput(&p.d.out);
  ZARNInitProgressMonitor(&p.d.pm);
  FILE *report = tmpfile();
  p.in().outputReportFlag = TRUE;
  o.code = nth > 0 ? ZARNOMPSimPyramid(&p.in(), &p.d.out, report, &p.d.pm, ztest::silent, nth)
                   : ZARNSimPyramid(&p.in(), &p.d.out, report, &p.d.pm, ztest::silent);
  p.in().outputReportFlag = FALSE;
  rewind(report);
  std::string text;
  char buf[4096];
  size_t k;
  while ((k = fread(buf, 1, sizeof buf, report)) > 0) text.append(buf, k);
  fclose(report);
  o.report = withoutCpuTimes(text);
  const ZARN_SIMOUTPUT &out = p.d.out;
  o.images = {valuesOf(out.outputSimImage), valuesOf(out.outputPathIndexImage), valuesOf(out.outputErrorImage),
              valuesOf(out.outputTiGridNodeIndexImage), valuesOf(out.outputTiIndexImage)};
  for (int l = 0; l < out.npyramidLevel && out.outputSimImagePyramidLevel != nullptr; l++)
    o.images.push_back(valuesOf(out.outputSimImagePyramidLevel[l]));
  return o;
}

// The files of the folder by name, removed after reading.
std::map<std::string, std::string> takeFiles(const Folder &dir) {
  std::map<std::string, std::string> out;
  for (const std::string &f : dir.files()) {
    const std::string path = dir.path + "/" + f;
    out[f] = ztest::fileBytes(path);
    unlink(path.c_str());
  }
  return out;
}

// Every mode, the drawn rotation, variable vectors, category ordering and a distance-based path:
// the OpenMP driver on 1, 2 and 8 threads gives the serial driver's files, record and report.
TEST(OmpPyramidDriver, SameRunForEveryThreadCount) {
  const Case cases[] = {
      {"mode 1", PYRAMID_SIM_HIERARCHICAL, SIM_ONE_BY_ONE, PATH_RANDOM, PYRAMID_CATEGORICAL_AUTO, 0},
      {"mode 2", PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, SIM_ONE_BY_ONE, PATH_RANDOM, PYRAMID_CATEGORICAL_AUTO, 0},
      {"mode 3", PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, SIM_ONE_BY_ONE, PATH_RANDOM, PYRAMID_CATEGORICAL_AUTO, 0},
      {"mode 3, rotation drawn", PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, SIM_ONE_BY_ONE, PATH_RANDOM,
       PYRAMID_CATEGORICAL_AUTO, 2},
      {"mode 1, rotation drawn", PYRAMID_SIM_HIERARCHICAL, SIM_ONE_BY_ONE, PATH_RANDOM, PYRAMID_CATEGORICAL_AUTO, 2},
      {"mode 1, variable vector", PYRAMID_SIM_HIERARCHICAL, SIM_VARIABLE_VECTOR, PATH_RANDOM,
       PYRAMID_CATEGORICAL_AUTO, 0},
      {"mode 2, category order, distance path", PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, SIM_ONE_BY_ONE,
       PATH_RANDOM_HD_DISTANCE_PDF, PYRAMID_CATEGORICAL_TO_CONTINUOUS, 0},
      {"mode 3, category order, distance-sum path", PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, SIM_ONE_BY_ONE,
       PATH_RANDOM_HD_DISTANCE_SUM_SORT, PYRAMID_CATEGORICAL_TO_CONTINUOUS, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Folder dir;
    OmpPyramidRun p(c, dir.path);
    ASSERT_EQ(p.validate(), 0);
    Outcome serial = runDriver(p, 0);
    ASSERT_EQ(serial.code, 0);
    serial.files = takeFiles(dir);
    ASSERT_FALSE(serial.images[0].empty());
    // the realizations, both levels of both realizations and the four maps of each
    EXPECT_EQ(serial.files.size(), 2u * (1 + 2 + 4));
    EXPECT_NE(serial.report.find("Realization     2 of     2"), std::string::npos);
    for (int nth : {1, 2, 8}) {
      SCOPED_TRACE(nth);
      Outcome omp = runDriver(p, nth);
      ASSERT_EQ(omp.code, 0);
      omp.files = takeFiles(dir);
      EXPECT_EQ(omp.files, serial.files);
      EXPECT_EQ(omp.images, serial.images);
      EXPECT_EQ(omp.report, serial.report);
      EXPECT_EQ(p.d.pm.nrealization, 2);
    }
  }
}

// Refusals of the OpenMP driver, each on a fresh input: the codes of the serial driver, the
// thread count, and the arrays a Python caller may leave out (the pyramid's and the per-variable
// settings the levels derive from).
TEST(OmpPyramidDriver, Refusals) {
  const Case mode1 = {"mode 1", PYRAMID_SIM_HIERARCHICAL, SIM_ONE_BY_ONE, PATH_RANDOM, PYRAMID_CATEGORICAL_AUTO, 0};
  struct Refusal {
    const char *name;
    int nth;
    std::function<void(OmpPyramidRun &)> spoil;
    int code;
    const char *field = nullptr;  // what the refusal names
  };
  auto dropArray = [](auto member) {
    return [member](OmpPyramidRun &p) {
      ZARN_PYRAMIDGENERALPARAMETERS *gp = p.in().pyramidGeneralParameters;
      ZARNFree(gp->*member);
      gp->*member = nullptr;
    };
  };
  auto dropSetting = [](auto member) {
    return [member](OmpPyramidRun &p) {
      ZARNFree(p.in().*member);
      p.in().*member = nullptr;
    };
  };
  const Refusal refusals[] = {
      {"no thread", 0, [](OmpPyramidRun &) {}, -99},
      {"too many threads", 1025, [](OmpPyramidRun &) {}, -98},
      {"no level", 2, [](OmpPyramidRun &p) { p.in().pyramidGeneralParameters->npyramidLevel = 0; }, -3656,
       "pyramidGeneralParameters.npyramidLevel is 0, below 1"},
      {"unknown mode", 2,
       [](OmpPyramidRun &p) { p.in().pyramidGeneralParameters->pyramidSimulationMode = (ZARN_PYRAMIDSIMULATIONMODE)9; },
       -3623},
      {"no x reductions", 2, dropArray(&ZARN_PYRAMIDGENERALPARAMETERS::kx), -20,
       "pyramidGeneralParameters.kx is not set (NULL)"},
      {"no z reductions", 2, dropArray(&ZARN_PYRAMIDGENERALPARAMETERS::kz), -20,
       "pyramidGeneralParameters.kz is not set (NULL)"},
      {"no neighbour factors", 2, dropArray(&ZARN_PYRAMIDGENERALPARAMETERS::factorNneighboringNode), -20,
       "pyramidGeneralParameters.factorNneighboringNode is not set (NULL)"},
      {"no threshold factors", 2, dropArray(&ZARN_PYRAMIDGENERALPARAMETERS::factorDistanceThreshold), -20,
       "pyramidGeneralParameters.factorDistanceThreshold is not set (NULL)"},
      {"no scan factors", 2, dropArray(&ZARN_PYRAMIDGENERALPARAMETERS::factorMaxScanFraction), -20,
       "pyramidGeneralParameters.factorMaxScanFraction is not set (NULL)"},
      {"no neighbour counts", 2, dropSetting(&ZARN_SIMINPUT::nneighboringNode), -20},
      {"no neighbour densities", 2, dropSetting(&ZARN_SIMINPUT::neighboringNodeDensity), -20},
      {"no distance thresholds", 2, dropSetting(&ZARN_SIMINPUT::distanceThreshold), -20},
      {"no Lp powers", 2, dropSetting(&ZARN_SIMINPUT::powerLpDistance), -20},
      {"no inverse Lp powers", 2, dropSetting(&ZARN_SIMINPUT::powerLpDistanceInv), -20},
      {"no scan fractions", 2, dropSetting(&ZARN_SIMINPUT::maxScanFraction), -20},
      {"post-processing without its neighbour counts", 2,
       [](OmpPyramidRun &p) {
         p.in().npostProcessingPathMax = 1;
         ZARNFree(p.in().postProcessingNneighboringNode);
         p.in().postProcessingNneighboringNode = nullptr;
       },
       -20},
      {"a file per realization without its name", 2,
       [](OmpPyramidRun &p) {
         ZARNFreeArray2D((void **)p.in().outputSimImageFileName);
         p.in().outputSimImageFileName = nullptr;
       },
       -20, "outputSimImageFileName lacks a file name that outputSimJob 3 needs"},
      {"no pyramid record", 2,
       [](OmpPyramidRun &p) {
         ZARNFreePyramidGeneralParameters(p.in().pyramidGeneralParameters);
         ZARNFree(p.in().pyramidGeneralParameters);
         p.in().pyramidGeneralParameters = nullptr;
       },
       -20, "pyramidGeneralParameters is not set (NULL)"},
      {"aborted", 2, [](OmpPyramidRun &p) { p.d.pm.abortedJobFlag = TRUE; }, -1000},
  };
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.name);
    Folder dir;
    OmpPyramidRun p(mode1, dir.path);
    ASSERT_EQ(p.validate(), 0);
    ZARNInitProgressMonitor(&p.d.pm);
    r.spoil(p);
    EXPECT_EQ(ZARNOMPSimPyramid(&p.in(), &p.d.out, nullptr, &p.d.pm, ztest::silent, r.nth), r.code);
    EXPECT_TRUE(ztest::namesField(r.code, r.field));
    if (r.nth >= 1 && r.nth <= 1024) {
      EXPECT_EQ(ZARNSimPyramid(&p.in(), &p.d.out, nullptr, &p.d.pm, ztest::silent), r.code);
      EXPECT_TRUE(ztest::namesField(r.code, r.field));
    }
    EXPECT_TRUE(dir.files().empty());
  }
  Folder dir;
  OmpPyramidRun p(mode1, dir.path);
  ASSERT_EQ(p.validate(), 0);
  EXPECT_EQ(ZARNOMPSimPyramid(nullptr, &p.d.out, nullptr, &p.d.pm, ztest::silent, 2), -40);
  EXPECT_EQ(ZARNOMPSimPyramid(nullptr, &p.d.out, nullptr, &p.d.pm, ztest::silent, 0), -40);
  EXPECT_EQ(ZARNOMPSimPyramid(&p.in(), &p.d.out, nullptr, nullptr, ztest::silent, 2), -20);
  EXPECT_EQ(ZARNOMPSimPyramid(&p.in(), nullptr, nullptr, &p.d.pm, ztest::silent, 2), -20);
  // a report asked for without a stream: the run goes on and writes none
  p.in().outputReportFlag = TRUE;
  EXPECT_EQ(ZARNOMPSimPyramid(&p.in(), &p.d.out, nullptr, &p.d.pm, ztest::silent, 2), 0);
  EXPECT_NE(p.d.out.outputSimImage, nullptr);
}

// Values that validation refuses, given straight to both drivers, each on a fresh input: a
// reduction factor at the int limit, neighbour factors whose count leaves the int range, a
// pyramid type outside 1 .. 4 (the variable then has no pyramid, so the levels have no variable)
// and a missing simulation name. Each gives its code and writes no file.
TEST(OmpPyramidDriver, ValuesOnlyValidationWouldRefuse) {
  const Case mode1 = {"mode 1", PYRAMID_SIM_HIERARCHICAL, SIM_ONE_BY_ONE, PATH_RANDOM, PYRAMID_CATEGORICAL_AUTO, 0};
  auto neighbourFactors = [](real f) {
    return [f](OmpPyramidRun &p) {
      for (int i = 0; i < 4 * 2 + 1; i++) p.in().pyramidGeneralParameters->factorNneighboringNode[i] = f;
    };
  };
  const struct {
    const char *name;
    std::function<void(OmpPyramidRun &)> spoil;
    int code;
  } cases[] = {
      {"x reduction factor 2^31 - 1", [](OmpPyramidRun &p) { p.in().pyramidGeneralParameters->kx[0] = INT_MAX; },
       -3505},
      {"y reduction factor 2^31 - 1 at the second level",
       [](OmpPyramidRun &p) { p.in().pyramidGeneralParameters->ky[1] = INT_MAX; }, -3505},
      {"infinite neighbour factors", neighbourFactors(INFINITY), -3618},
      {"neighbour factors of 1e308", neighbourFactors(1e308), -3618},
      {"neighbour factor giving 2^31 neighbours",
       [](OmpPyramidRun &p) { p.in().pyramidGeneralParameters->factorNneighboringNode[3] = 2147483648.0 / 12; },
       -3618},
      {"pyramid type 9",
       [](OmpPyramidRun &p) {
         const int type = 9;
         memcpy(&p.in().pyramidParameters[0].pyramidType, &type, sizeof type);
       },
       -3670},
      {"no simulation name",
       [](OmpPyramidRun &p) {
         ZARNFree(p.in().simName);
         p.in().simName = nullptr;
       },
       -1839},
  };
  for (const auto &c : cases)
    for (int nth : {0, 2}) {
      SCOPED_TRACE(std::string(c.name) + (nth ? ", 2 threads" : ", serial"));
      Folder dir;
      OmpPyramidRun p(mode1, dir.path);
      ASSERT_EQ(p.validate(), 0);
      ZARNInitProgressMonitor(&p.d.pm);
      c.spoil(p);
      const int code = nth ? ZARNOMPSimPyramid(&p.in(), &p.d.out, nullptr, &p.d.pm, ztest::silent, nth)
                           : ZARNSimPyramid(&p.in(), &p.d.out, nullptr, &p.d.pm, ztest::silent);
      EXPECT_EQ(code, c.code);
      EXPECT_TRUE(dir.files().empty());
    }
}

// One thread per 256 positions of a call's path, at least one and at most the run's count.
TEST(OmpPyramidDriver, TeamOfALevelCall) {
  struct Team {
    int nth;
    int64_t entries;
    int team;
  };
  const Team teams[] = {{1, 100000, 1}, {8, 0, 1},    {8, 144, 1},  {8, 255, 1},
                        {8, 511, 1},    {8, 512, 2},    {8, 1024, 4}, {8, 4096, 8}, {3, 160000, 3}};
  for (const Team &t : teams)
    EXPECT_EQ(zarn::detail::pyrdrv::levelTeamSize(t.nth, t.entries), t.team) << t.nth << " " << t.entries;
}

}  // namespace
