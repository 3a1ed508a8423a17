// The serial pyramid driver up to its realizations: entry checks, private work copies, the
// rescaling of the data, the check of the names of the data given in the pyramid, and the
// pyramid report of every mode and simulation type.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/zarn_pyramid.h"
#include "sim/driver_fixture.hpp"
#include "sim/sim_run_base.hpp"
#include "sim/sim_work_input.hpp"
#include "siminput/sim_input_validate.h"

using ztest::filledArray;
using ztest::GridShape;
using ztest::moveImage;
using ztest::newImage;

namespace {

// Every warning issued through the callback, in order.
std::vector<int> gWarnings;
int recordWarning(ZARN_PROGRESSMONITOR *pm) {
  if (pm->warningNumber != 0) gWarnings.push_back(pm->warningNumber);
  return ZARNUpdateProgressMonitor0(pm);
}
int abortAtOnce(ZARN_PROGRESSMONITOR *pm) {
  pm->abortedJobFlag = TRUE;
  return 0;
}

// A pyramid run of the categorical channel image: simulation grid 12 x 12, training image
// 24 x 24, variable "facies" (3 classes, so two pyramid variables per level), n levels of
// factors 2 x 2 x 0, three hard data, one realization.
struct PyramidDriverRun {
  ztest::DriverRun d{12, 12, 24, 24};
  int n;

  PyramidDriverRun(int nlevel, ZARN_PYRAMIDSIMULATIONMODE mode, int simType = SIM_ONE_BY_ONE) : n(nlevel) {
    ZARN_SIMINPUT &in = d.in();
    in.simAndPathParameters->simType = simType;
    in.searchNeighborhoodParameters[0].rx = 4.0;
    in.searchNeighborhoodParameters[0].ry = 4.0;
    in.nneighboringNode[0] = 12;
    ZARN_PYRAMIDGENERALPARAMETERS *gp = in.pyramidGeneralParameters;
    gp->npyramidLevel = n;
    gp->pyramidSimulationMode = mode;
    gp->kx = filledArray(n, 2);
    gp->ky = filledArray(n, 2);
    gp->kz = filledArray(n, 0);
    gp->factorNneighboringNode = filledArray(4 * n + 1, 1.0);
    gp->factorDistanceThreshold = filledArray(4 * n + 1, (real)1.0);
    gp->factorMaxScanFraction = filledArray(n + 1, 1.0);
    in.pyramidParameters[0].nlevel = n;
    in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
    in.pyramidParameters[0].outputLevelFlag = filledArray<BOOLEAN>(n, TRUE);
    d.dataImage({{0, 1.0}, {17, 2.0}, {100, 0.0}});
  }
  ZARN_SIMINPUT &in() { return d.in(); }

  // Validation completes the input; the driver runs on it directly.
  int validate() {
    int error = 0;
    const int err = ZARNValidateSimInput(&in(), &d.pm, recordWarning, &error);
    return err ? err : error;
  }
  int run(FILE *report = nullptr, int (*cb)(ZARN_PROGRESSMONITOR *) = recordWarning) {
    gWarnings.clear();
    ZARNFreeSimOutput(&d.out);
    ZARNInitSimOutput(&d.out);
    in().outputReportFlag = report != nullptr;
    return ZARNSimPyramid(&in(), &d.out, report, &d.pm, cb);
  }
};

TEST(PyramidDriverEntry, RefusalsLeaveTheInputAsItCame) {
  struct Case {
    const char *name;
    int nlevel, mode;
    bool abort;
    int code;
  };
  const Case cases[] = {{"no level", 0, PYRAMID_SIM_HIERARCHICAL, false, -3656},
                        {"negative level count", -1, PYRAMID_SIM_HIERARCHICAL, false, -3656},
                        {"mode none", 1, PYRAMID_SIM_NONE, false, -3623},
                        {"unknown mode", 2, 7, false, -3623},
                        {"aborted at entry", 1, PYRAMID_SIM_HIERARCHICAL, true, -1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
    p.in().pyramidGeneralParameters->npyramidLevel = c.nlevel;
    p.in().pyramidGeneralParameters->pyramidSimulationMode = (ZARN_PYRAMIDSIMULATIONMODE)c.mode;
    p.d.pm.abortedJobFlag = c.abort ? TRUE : FALSE;
    const std::string before = ztest::inputRecordBytes(p.in());
    EXPECT_EQ(p.run(), c.code);
    EXPECT_EQ(ztest::inputRecordBytes(p.in()), before);
    EXPECT_EQ(p.d.out.outputSimImage, nullptr);
  }
  PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
  EXPECT_EQ(ZARNSimPyramid(nullptr, &p.d.out, nullptr, &p.d.pm, recordWarning), -40);
}

// A prepared run of every mode stops where the realizations begin, the input as it came; an
// abort from the first warning ends it with -1000.
TEST(PyramidDriverEntry, PreparedRunLeavesTheInputAsItCame) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", simulation type " + std::to_string(simType));
      PyramidDriverRun p(2, (ZARN_PYRAMIDSIMULATIONMODE)mode, simType);
      p.in().simGridAsTiFlag[0] = FALSE;
      ASSERT_EQ(p.validate(), 0);
      const std::string before = ztest::inputRecordBytes(p.in());
      EXPECT_EQ(p.run(), -3623);
      EXPECT_EQ(ztest::inputRecordBytes(p.in()), before);
      // the output record was prepared for the caller
      EXPECT_NE(p.d.out.outputSimImage, nullptr);
      EXPECT_EQ(p.d.out.npyramidLevel, 2);
      EXPECT_EQ(p.d.pm.nrealization, 1);
    }
}

// A second training image that is the simulation grid shares the grid's level images and node
// maps: the run releases each of them once, and the input's record of that slot is as it came.
TEST(PyramidDriverEntry, SimulationGridAsSecondTrainingImage) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION}) {
    SCOPED_TRACE(mode);
    PyramidDriverRun p(2, (ZARN_PYRAMIDSIMULATIONMODE)mode, SIM_VARIABLE_VECTOR);
    ZARN_SIMINPUT &in = p.in();
    ZARN_IMAGE *tis = filledArray(2, ZARN_IMAGE());
    tis[0] = in.trainImage[0];
    ZARNInitImage(&tis[1]);
    ZARNFree(in.trainImage);
    in.trainImage = tis;
    in.ntrainImage = 2;
    ZARNFree(in.simGridAsTiFlag);
    in.simGridAsTiFlag = filledArray<BOOLEAN>(2, FALSE);
    in.simGridAsTiFlag[1] = TRUE;
    ZARNFree(in.maxScanFraction);
    in.maxScanFraction = filledArray(2, 0.3);
    in.pdfTrainImage = newImage(GridShape{12, 12, 1}, {"p0", "p1"}, 0.5);
    // most of the grid is informed, so that its coarse levels teach something
    const std::vector<real> pattern = ztest::channels(12, 12, 8, 3);
    std::vector<std::pair<int, real>> data;
    for (int i = 0; i < 144; i++)
      if (i % 7 != 0) data.push_back({i, pattern[i]});
    ZARNFreeImage(&in.dataImage[0]);
    ZARNFree(in.dataImage);
    p.d.dataImage(data);
    const std::string before = ztest::inputRecordBytes(in);
    EXPECT_EQ(p.run(), -3623);
    EXPECT_EQ(ztest::inputRecordBytes(in), before);
    EXPECT_EQ(in.trainImage[1].var, nullptr);
  }
}

// Rescaling of the data to training-image units, on the steps the drivers share.
TEST(PyramidDriverPreparation, MinMaxRescalingOfTheData) {
  ztest::DriverRun d(8, 8, 12, 10);
  ZARN_SIMINPUT &in = d.in();
  ZARN_IMAGE *ti = &in.trainImage[0];
  for (int i = 0; i < ti->grid->nxyz; i++) ti->var[i] = 10.0 + 20.0 * ((i % 12) / 11.0);
  in.distanceType[0] = 1;
  in.rescalingMode[0] = RESCALING_MIN_MAX;
  in.rescalingTargetMin[0] = 0.0;
  in.rescalingTargetMax[0] = 1.0;
  d.dataImage({{5, 0.5}});
  zarn::detail::simdrv::RunBase run;
  run.in = &in;
  run.pm = &d.pm;
  run.cb = recordWarning;
  ASSERT_EQ(zarn::detail::simdrv::startRun(run), 0);
  zarn::detail::simdrv::takeLevelZero(run);
  ASSERT_EQ(zarn::detail::simdrv::integrateConditioning(run), 0);
  ASSERT_EQ(zarn::detail::simdrv::measureTrainImages(run), 0);
  ASSERT_EQ(zarn::detail::simdrv::rescaleAndLabel(run), 0);
  EXPECT_DOUBLE_EQ(run.rescaleA[0], 20.0);
  EXPECT_DOUBLE_EQ(run.rescaleB[0], 10.0);
  EXPECT_DOUBLE_EQ(in.simImage->var[5], 20.0);
}

// A training image of one value cannot be rescaled: -552, the input as it came.
TEST(PyramidDriverPreparation, SingleValuedTrainingImageRefusesRescaling) {
  PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
  ZARN_SIMINPUT &in = p.in();
  ZARN_IMAGE *ti = &in.trainImage[0];
  for (int i = 0; i < ti->grid->nxyz; i++) ti->var[i] = 3.0;
  in.distanceType[0] = 1;
  in.pyramidParameters[0].pyramidType = PYRAMID_CONTINUOUS;
  in.rescalingMode[0] = RESCALING_MIN_MAX;
  in.rescalingTargetMin[0] = 0.0;
  in.rescalingTargetMax[0] = 1.0;
  const std::string before = ztest::inputRecordBytes(in);
  EXPECT_EQ(p.run(), -552);
  EXPECT_EQ(ztest::inputRecordBytes(in), before);
}

// A categorical-to-continuous pyramid: the categories of the grid and of the training image are
// indexed and ranked before the construction, and the indexes are released after it.
TEST(PyramidDriverPreparation, CategoryOrderOfACategoricalToContinuousPyramid) {
  for (bool continuousType : {false, true}) {
    SCOPED_TRACE(continuousType);
    PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
    if (continuousType) p.in().pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_TO_CONTINUOUS;
    zarn::detail::WorkInput work;
    ASSERT_EQ(work.make(&p.in(), false), 0);
    zarn::detail::pyrdrv::PyramidRun run;
    run.in = work.get();
    run.pm = &p.d.pm;
    run.cb = recordWarning;
    run.n = 1;
    run.mode = PYRAMID_SIM_HIERARCHICAL;
    run.nvar = 1;
    run.nti = 1;
    ASSERT_EQ(zarn::detail::simdrv::startRun(run), 0);
    ASSERT_EQ(zarn::detail::pyrdrv::allocateContext(run), 0);
    ASSERT_EQ(zarn::detail::pyrdrv::prepareLevelZero(run), 0);
    EXPECT_EQ(run.categoryOrder, continuousType);
    // node by node, the training images' counts of incomplete nodes are not needed
    EXPECT_EQ(run.levTiNnodeMissing[0], nullptr);
    EXPECT_EQ(run.levTiMissingFlag[0], nullptr);
    if (!continuousType) {
      EXPECT_EQ(run.categoryNewIndex.get(), nullptr);
      EXPECT_EQ(run.tiCategoryIndex.get(), nullptr);
      continue;
    }
    std::vector<int> rank(run.categoryNewIndex[0], run.categoryNewIndex[0] + 3);
    std::sort(rank.begin(), rank.end());
    EXPECT_EQ(rank, (std::vector<int>{0, 1, 2}));
    const int *simIndex = run.simCategoryIndex[0];
    EXPECT_EQ(simIndex[0], 1);
    EXPECT_EQ(simIndex[17], 2);
    EXPECT_EQ(simIndex[100], 0);
    EXPECT_EQ(simIndex[1], -1);
    const ZARN_IMAGE &ti = run.in->trainImage[0];
    for (int i = 0; i < ti.grid->nxyz; i++) ASSERT_EQ(run.tiCategoryIndex[0][0][i], (int)ti.var[i]) << i;
    ASSERT_EQ(zarn::detail::pyrdrv::setUpPyramid(run), 0);
    EXPECT_EQ(run.tiCategoryIndex.get(), nullptr);
    EXPECT_EQ(run.categoryNewIndex.get(), nullptr);
    EXPECT_EQ(run.simCategoryIndex.get(), nullptr);
  }
}

// The names of the data given in the pyramid: only the whole name of a level variable of the
// run is taken; the first other name of the data images gives warning 146 once, of the point
// sets 145 once.
TEST(PyramidDriverSetUp, NamesOfTheDataInThePyramid) {
  struct Case {
    const char *name;
    std::vector<std::vector<std::string>> images, points;
    std::vector<int> warnings;
  };
  const Case cases[] = {
      {"level 1, index 0", {{"facies_ind000_lev001"}}, {}, {}},
      {"index 1, and level 2 for a point set", {{"facies_ind001_lev001"}}, {{"facies_ind000_lev002"}}, {}},
      {"level 0", {{"facies_ind000_lev000"}}, {}, {146}},
      {"index equal to the pyramid count", {{"facies_ind002_lev001"}}, {}, {146}},
      {"level above the variable's", {{"facies_ind000_lev003"}}, {}, {146}},
      {"two bad images, once", {{"facies_ind000_lev000"}, {"facies_ind009_lev001"}}, {}, {146}},
      {"shorter base name", {{"faci_ind000_lev001"}}, {}, {146}},
      {"longer base name", {{"faciesX_ind000_lev001"}}, {}, {146}},
      {"suffix only", {{"_ind000_lev001"}}, {}, {146}},
      {"shorter than a suffix", {{"lev001"}}, {}, {146}},
      {"bad point set", {}, {{"facies_ind000_lev000"}}, {145}},
      {"both", {{"f"}}, {{"g"}}, {146, 145}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PyramidDriverRun p(2, PYRAMID_SIM_HIERARCHICAL);
    ZARN_SIMINPUT &in = p.in();
    in.ndataImageInPyramid = (int)c.images.size();
    in.dataImageInPyramid = c.images.empty() ? nullptr : filledArray((int)c.images.size(), ZARN_IMAGE());
    for (size_t k = 0; k < c.images.size(); k++)
      moveImage(&in.dataImageInPyramid[k], newImage(GridShape{6, 6, 1}, c.images[k], ZARN_MISSING_VALUE));
    in.ndataPointSetInPyramid = (int)c.points.size();
    in.dataPointSetInPyramid = c.points.empty() ? nullptr : filledArray((int)c.points.size(), ZARN_POINTSET());
    for (size_t k = 0; k < c.points.size(); k++) {
      ZARNInitPointSet(&in.dataPointSetInPyramid[k]);
      ztest::allocPointSet(&in.dataPointSetInPyramid[k], 1, c.points[k]);
      in.dataPointSetInPyramid[k].x[0] = in.dataPointSetInPyramid[k].y[0] = in.dataPointSetInPyramid[k].z[0] = 0.5;
      in.dataPointSetInPyramid[k].var[0] = ZARN_MISSING_VALUE;
    }
    EXPECT_EQ(p.run(), -3623);
    std::vector<int> pyramidWarnings;
    for (int w : gWarnings)
      if (w == 145 || w == 146) pyramidWarnings.push_back(w);
    EXPECT_EQ(pyramidWarnings, c.warnings);
  }
  // a callback that stops the job at the warning ends the run with -1000, the input as it came
  PyramidDriverRun p(2, PYRAMID_SIM_HIERARCHICAL);
  ZARN_SIMINPUT &in = p.in();
  in.ndataImageInPyramid = 1;
  in.dataImageInPyramid = filledArray(1, ZARN_IMAGE());
  moveImage(&in.dataImageInPyramid[0], newImage(GridShape{6, 6, 1}, {"facies_ind000_lev000"}, ZARN_MISSING_VALUE));
  const std::string before = ztest::inputRecordBytes(in);
  EXPECT_EQ(p.run(nullptr, abortAtOnce), -1000);
  EXPECT_EQ(ztest::inputRecordBytes(in), before);
}

// An original name whose derived level names would not fit their rows is refused.
TEST(PyramidDriverSetUp, BaseNameTooLongForTheLevelNames) {
  for (size_t len : {(size_t)227, (size_t)228}) {
    PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
    const std::string name(len, 'f');
    snprintf(p.in().simImage->varName[0], ZARN_VARNAME_LENGTH, "%s", name.c_str());
    snprintf(p.in().trainImage[0].varName[0], ZARN_VARNAME_LENGTH, "%s", name.c_str());
    snprintf(p.in().dataImage[0].varName[0], ZARN_VARNAME_LENGTH, "%s", name.c_str());
    EXPECT_EQ(p.run(), len == 227 ? -3623 : -623) << len;
  }
}

// The joined formats of the output variables must fit their 256-byte row.
TEST(PyramidDriverSetUp, JoinedFormatsFitTheirRow) {
  for (size_t len : {(size_t)254, (size_t)255}) {
    PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
    ZARN_SIMINPUT &in = p.in();
    in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
    in.outputSimImageFileName = ztest::nameTable({"/tmp/zarn_pyramid_unused.gslib"}, ZARN_FILENAME_LENGTH);
    const std::string fmt = "%" + std::string(len - 2, '1') + "d";
    in.formatStringVar = ztest::nameTable({fmt}, 512);
    EXPECT_EQ(p.run(), len == 254 ? -3623 : -648) << len;
  }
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

std::string referencePath(const std::string &name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "data/" + name;
}

// The pyramid report of each mode and simulation type at one and two levels (post-processing
// and a mask at two levels), against its reference text.
TEST(PyramidDriverReport, ReferenceTexts) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR})
      for (int n : {1, 2}) {
        const std::string name =
            "pyramid_report_mode" + std::to_string(mode) + "_type" + std::to_string(simType) + "_lev" + std::to_string(n) + ".txt";
        SCOPED_TRACE(name);
        PyramidDriverRun p(n, (ZARN_PYRAMIDSIMULATIONMODE)mode, simType);
        p.in().npostProcessingPathMax = n == 2 ? 1 : 0;
        p.in().postProcessingNneighboringNode = filledArray(1, 8);
        p.in().postProcessingNeighboringNodeDensity = filledArray(1, 1.0);
        p.in().postProcessingDistanceThreshold = filledArray(1, (real)0.02);
        p.in().postProcessingMaxScanFraction = filledArray(1, 0.25);
        if (n == 2) {
          // the four last columns are not simulated
          p.in().maskImageFlag = TRUE;
          p.in().maskImage = newImage(GridShape{12, 12, 1}, {"mask"}, 1.0);
          for (int i = 0; i < 144; i++)
            if (i % 12 >= 8) p.in().maskImage->var[i] = 0.0;
        }
        ASSERT_EQ(p.validate(), 0);
        FILE *f = tmpfile();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(p.run(f), -3623);
        rewind(f);
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
        fclose(f);
        text = withoutCpuTimes(text);
        if (getenv("ZARN_WRITE_REFERENCE") != nullptr) {
          std::ofstream(referencePath(name), std::ios::binary) << text;
          continue;
        }
        EXPECT_EQ(text, ztest::fileBytes(referencePath(name)));
      }
}

}  // namespace
