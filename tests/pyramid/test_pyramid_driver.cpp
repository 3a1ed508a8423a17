// The serial pyramid driver up to its realizations: entry checks, private work copies, the
// rescaling of the data, the check of the names of the data given in the pyramid, and the
// pyramid report of every mode and simulation type.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/zarn_pyramid.h"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "sim/connectivity_fixture.hpp"
#include "sim/driver_fixture.hpp"
#include "test_folders.hpp"
#include "sim/sim_run_base.hpp"
#include "sim/sim_work_input.hpp"
#include "siminput/refusal_names.hpp"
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

// Realizations on recording stand-ins of the level simulators.

// One recorded level simulator call: its kind ('S' single level, 'F' conditioned to the finer
// level, 'C' conditioned to the coarser level, 'L' all levels), twin, level width, seed, skip
// counts, inequality flags and the part of the path it was given.
struct LevelCall {
  char kind;
  int twin, nx, seed, skipPath, skipCheck, condSkipPath, condSkipCheck;
  bool inequality, inequalityArrays, condInequality, maps;
  std::vector<int> part;
  int team;
};
std::vector<LevelCall> gCalls;

// The part [first, end) of the path of the simulation type.
std::vector<int> partOf(const ZARN_SIMINPUT *in, int *path, int first, int end, int *vpath, int vfirst, int vend) {
  if (in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR) return std::vector<int>(vpath + vfirst, vpath + vend);
  return std::vector<int>(path + first, path + end);
}

using zarn::detail::pyramid::AllLevelArgs;
using zarn::detail::pyramid::CondLevelArgs;
using zarn::detail::pyramid::SingleLevelArgs;

// The part of the path of the simulation type the level arguments p were given.
std::vector<int> partOf(const SingleLevelArgs &p) {
  return partOf(p.simInput, p.path, p.pathStart, p.pathLength, p.vectorPath, p.vectorPathStart, p.vectorPathLength);
}

// The team a level call was given (none for a serial run); the form names the twin of its entry.
int teamOf(zarn::detail::SimForm form, int twin) {
  EXPECT_EQ(form.transforms, twin != 0);
  return form.parallel ? form.nth : 0;
}

// The form of a driver run on nth threads, serial for 0.
zarn::detail::SimForm formOfCount(int nth) {
  return nth > 0 ? zarn::detail::SimForm::omp(false, nth) : zarn::detail::SimForm::serial(false);
}

// The pyramid driver on the given level simulators with the checks of the exported drivers.
int runDriver(ZARN_SIMINPUT *in, ZARN_SIMOUTPUT *out, FILE *report, ZARN_PROGRESSMONITOR *pm,
              int (*cb)(ZARN_PROGRESSMONITOR *), const zarn::detail::pyrdrv::LevelSimulators &sims,
              zarn::detail::SimForm form) {
  if (int e = zarn::detail::pyrdrv::pyramidInputCode(in, out, pm)) return e;
  return zarn::detail::pyrdrv::runPyramid(in, out, report, pm, cb, sims, form);
}

template <int Twin>
int recordSingle(const SingleLevelArgs &p, zarn::detail::SimForm form) {
  gCalls.push_back({'S', Twin, p.simImage->grid->nx, p.seedReal, p.nskipPath, p.nskipCheck, -1, -1,
                    p.inequalityDataFlag != 0, p.ineqMin != nullptr, false, p.errorImage != nullptr, partOf(p), teamOf(form, Twin)});
  return 0;
}
template <int Twin>
int recordCondToFine(const CondLevelArgs &p, zarn::detail::SimForm form) {
  const SingleLevelArgs &q = p.level;
  gCalls.push_back({'F', Twin, q.simImage->grid->nx, q.seedReal, q.nskipPath, q.nskipCheck, p.cond.nskipPath,
                    p.cond.nskipCheck, false, p.cond.ineqMin != nullptr, p.cond.inequalityDataFlag != 0, false,
                    partOf(q), teamOf(form, Twin)});
  return 0;
}
template <int Twin>
int recordCondToCoarse(const CondLevelArgs &p, zarn::detail::SimForm form) {
  const SingleLevelArgs &q = p.level;
  gCalls.push_back({'C', Twin, q.simImage->grid->nx, q.seedReal, q.nskipPath, q.nskipCheck, p.cond.nskipPath,
                    p.cond.nskipCheck, q.inequalityDataFlag != 0, q.ineqMin != nullptr, false, q.errorImage != nullptr,
                    partOf(q), teamOf(form, Twin)});
  return 0;
}
template <int Twin>
int recordAllLevel(const AllLevelArgs &p, zarn::detail::SimForm form) {
  std::vector<int> seq(p.levelSequence, p.levelSequence + p.nlevelSequence);
  gCalls.push_back({'L', Twin, p.simImage[0]->grid->nx, p.seedReal, -1, -1, -1, -1, p.inequalityDataFlag != 0,
                    p.ineqMin != nullptr, false, p.errorImage != nullptr, seq, teamOf(form, Twin)});
  return 0;
}

zarn::detail::pyrdrv::LevelSimulators recorders() {
  zarn::detail::pyrdrv::LevelSimulators s{};
  s.single[0] = recordSingle<0>;
  s.single[1] = recordSingle<1>;
  s.condToFine[0] = recordCondToFine<0>;
  s.condToFine[1] = recordCondToFine<1>;
  s.condToCoarse[0] = recordCondToCoarse<0>;
  s.condToCoarse[1] = recordCondToCoarse<1>;
  s.allLevel[0] = recordAllLevel<0>;
  s.allLevel[1] = recordAllLevel<1>;
  return s;
}

// A pyramid run of the categorical channel image: simulation grid 12 x 12, training image
// 24 x 24, variable "facies" (3 classes, so two pyramid variables per level), n levels of
// factors 2 x 2 x 0, three hard data, one realization.
struct PyramidDriverRun {
  ztest::DriverRun d;
  int n;

  PyramidDriverRun(int nlevel, ZARN_PYRAMIDSIMULATIONMODE mode, int simType = SIM_ONE_BY_ONE, int size = 12)
      : d(size, size, 24, 24), n(nlevel) {
    ZARN_SIMINPUT &in = d.in();
    in.simAndPathParameters->simType = simType;
    in.searchNeighborhoodParameters[0].rx = 4.0;
    in.searchNeighborhoodParameters[0].ry = 4.0;
    in.nneighboringNode[0] = 12;
    d.pyramid(mode, n, 4 * n + 1, PYRAMID_CATEGORICAL_AUTO, TRUE);
    d.dataImage({{0, 1.0}, {17, 2.0}, {100, 0.0}});
  }
  ZARN_SIMINPUT &in() { return d.in(); }

  // Validation completes the input; the driver runs on it directly.
  int validate() {
    int error = 0;
    const int err = ZARNValidateSimInput(&in(), &d.pm, recordWarning, &error);
    return err ? err : error;
  }
  // The driver run as its entry runs it, under the entry's guard of the refusal record: the
  // monitor it calls is an entry of its own.
  int run(FILE *report = nullptr, int (*cb)(ZARN_PROGRESSMONITOR *) = recordWarning) {
    zarn::detail::RefusalCall entry;
    gWarnings.clear();
    ZARNFreeSimOutput(&d.out);
    ZARNInitSimOutput(&d.out);
    gCalls.clear();
    in().outputReportFlag = report != nullptr;
    return runDriver(&in(), &d.out, report, &d.pm, cb, recorders(), zarn::detail::SimForm::serial(false));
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

// A run of every mode on the stand-ins leaves the input as it came and the output record
// prepared for the caller.
TEST(PyramidDriverEntry, PreparedRunLeavesTheInputAsItCame) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", simulation type " + std::to_string(simType));
      PyramidDriverRun p(2, (ZARN_PYRAMIDSIMULATIONMODE)mode, simType);
      p.in().simGridAsTiFlag[0] = FALSE;
      ASSERT_EQ(p.validate(), 0);
      const std::string before = ztest::inputRecordBytes(p.in());
      EXPECT_EQ(p.run(), 0);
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
    EXPECT_EQ(p.run(), 0);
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
    EXPECT_EQ(run.lev.tiNodeMissingCount[0], nullptr);
    EXPECT_EQ(run.lev.tiNodeMissingFlag[0], nullptr);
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
    EXPECT_EQ(p.run(), 0);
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
    EXPECT_EQ(p.run(), len == 227 ? 0 : -623) << len;
    if (len == 228) {
      EXPECT_EQ(ztest::refusalField(-623), "simImage.varName[0] is 228 characters long, above 227 for its level names");
    }
  }
}

// The joined formats of the output variables must fit their 256-byte row.
TEST(PyramidDriverSetUp, JoinedFormatsFitTheirRow) {
  for (size_t len : {(size_t)254, (size_t)255}) {
    PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL);
    ZARN_SIMINPUT &in = p.in();
    // the level files, written before the run fails, in a folder of their own
    ztest::TempFolder levels("zarn_pyramid");
    ZARNFree(in.simName);
    in.simName = ztest::textOf(levels.path + "/sim");
    in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
    // a file that cannot be opened: a run that passed the check ends where it writes
    in.outputSimImageFileName = ztest::nameTable({"/nonexistent_zarn_folder/unused.gslib"}, ZARN_FILENAME_LENGTH);
    const std::string fmt = "%" + std::string(len - 2, '1') + "d";
    in.formatStringVar = ztest::nameTable({fmt}, 512);
    EXPECT_EQ(p.run(), len == 254 ? -110 : -648) << len;
  }
}

// The report with every processor time replaced by a fixed mark.
std::string withoutCpuTimes(const std::string &report) {
  std::istringstream in(report);
  std::string line, out;
  while (std::getline(in, line)) {
    const size_t colon = line.rfind(": ");
    if (line.find("CPU time") != std::string::npos && colon != std::string::npos)
      line = line.substr(0, colon + 2) + "<cpu>";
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
  for (int mode :
       {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR})
      for (int n : {1, 2}) {
        const std::string name = "pyramid_report_mode" + std::to_string(mode) + "_type" + std::to_string(simType) +
                                 "_lev" + std::to_string(n) + ".txt";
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
        EXPECT_EQ(p.run(f), 0);
        rewind(f);
        std::string text;
        char buf[4096];
        size_t got;
        while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
        fclose(f);
        // the pyramid report ends where the first realization begins
        text = withoutCpuTimes(text.substr(0, text.find("Realization     1 of")));
        if (getenv("ZARN_WRITE_REFERENCE") != nullptr) {
          std::ofstream(referencePath(name), std::ios::binary) << text;
          continue;
        }
        EXPECT_EQ(text, ztest::fileBytes(referencePath(name)));
      }
}

// Runs the driver of p on the given level simulators.
int runWith(PyramidDriverRun &p, const zarn::detail::pyrdrv::LevelSimulators &sims, FILE *report = nullptr) {
  gWarnings.clear();
  gCalls.clear();
  ZARNFreeSimOutput(&p.d.out);
  ZARNInitSimOutput(&p.d.out);
  ZARNInitProgressMonitor(&p.d.pm);
  p.in().outputReportFlag = report != nullptr;
  return runDriver(&p.in(), &p.d.out, report, &p.d.pm, recordWarning, sims, zarn::detail::SimForm::serial(false));
}

// One point of conditioning data given to level 1 of the pyramid.
void levelOnePoint(PyramidDriverRun &p) {
  ZARN_SIMINPUT &in = p.in();
  ZARNFreeImage(&in.dataImage[0]);
  ZARNFree(in.dataImage);
  in.dataImage = nullptr;
  in.ndataImage = 0;
  in.ndataPointSetInPyramid = 1;
  in.dataPointSetInPyramid = filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(&in.dataPointSetInPyramid[0]);
  ztest::allocPointSet(&in.dataPointSetInPyramid[0], 1, std::vector<std::string>{"facies_ind000_lev001"});
  in.dataPointSetInPyramid[0].x[0] = 6.0;
  in.dataPointSetInPyramid[0].y[0] = 6.0;
  in.dataPointSetInPyramid[0].z[0] = 0.5;
  in.dataPointSetInPyramid[0].var[0] = 0.5;
}

// (kind, level width, seed) of every recorded call.
std::vector<std::string> callSeeds() {
  std::vector<std::string> out;
  for (const LevelCall &c : gCalls)
    out.push_back(std::string(1, c.kind) + std::to_string(c.nx) + ":" + std::to_string(c.seed));
  return out;
}

// The seeds of the level simulations: step A one more per level simulated, step B counted from
// the end of step A; a level without step-A positions is skipped and moves no seed.
TEST(PyramidDriverRealizations, SeedsOfTheLevelSimulations) {
  struct Case {
    const char *name;
    int n, mode, seed, increment, nreal;
    bool levelOneData;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"mode 1, two levels",
       2,
       PYRAMID_SIM_HIERARCHICAL,
       100,
       1,
       1,
       false,
       {"F6:100", "F3:101", "S3:102", "C6:103", "C12:104"}},
      {"mode 1, no step A at level 1",
       2,
       PYRAMID_SIM_HIERARCHICAL,
       100,
       1,
       1,
       true,
       {"F3:100", "S3:101", "C6:102", "C12:103"}},
      {"mode 1, two realizations",
       1,
       PYRAMID_SIM_HIERARCHICAL,
       10,
       5,
       2,
       false,
       {"F6:10", "S6:11", "C12:12", "F6:15", "S6:16", "C12:17"}},
      {"mode 2, two levels",
       2,
       PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION,
       100,
       1,
       1,
       false,
       {"F6:100", "F3:101", "S3:102", "S6:103", "S12:104"}},
      {"mode 3", 2, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 100, 7, 2, false, {"L12:100", "L12:107"}},
      {"wrapping sums",
       1,
       PYRAMID_SIM_HIERARCHICAL,
       2147483647,
       1,
       1,
       false,
       {"F6:2147483647", "S6:-2147483648", "C12:-2147483647"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PyramidDriverRun p(c.n, (ZARN_PYRAMIDSIMULATIONMODE)c.mode);
    p.in().seed = c.seed;
    p.in().seedIncrement = c.increment;
    p.in().nrealization = c.nreal;
    if (c.levelOneData) levelOnePoint(p);
    EXPECT_EQ(runWith(p, recorders()), 0);
    EXPECT_EQ(callSeeds(), c.calls);
    EXPECT_EQ(p.d.pm.currentRealization, c.nreal);
  }
}

// The skip counts and the inequality data each call receives: the expansion variables are
// skipped for the path in mode 2, and only the calls that touch level 0 get inequality data.
TEST(PyramidDriverRealizations, SkipCountsAndInequalityData) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION}) {
    SCOPED_TRACE(mode);
    PyramidDriverRun p(2, (ZARN_PYRAMIDSIMULATIONMODE)mode);
    ZARN_SIMINPUT &in = p.in();
    // a lower bound at node 60 beside the hard data
    ZARN_IMAGE *img = newImage(GridShape{12, 12, 1}, {"facies", "facies_min"}, ZARN_MISSING_VALUE);
    img->var[0] = 1.0;
    img->var[17] = 2.0;
    img->var[100] = 0.0;
    img->var[144 + 60] = 1.0;
    ZARNFreeImage(&in.dataImage[0]);
    moveImage(&in.dataImage[0], img);
    ASSERT_EQ(runWith(p, recorders()), 0);
    const bool expansion = mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
    // (kind, width, skip path, skip check, conditioning skips, inequality, inequality arrays, maps)
    std::vector<std::string> got;
    for (const LevelCall &c : gCalls) {
      char buf[96];
      snprintf(buf, sizeof buf, "%c%d %d/%d %d/%d ineq %d/%d arrays %d maps %d", c.kind, c.nx, c.skipPath, c.skipCheck,
               c.condSkipPath, c.condSkipCheck, (int)c.inequality, (int)c.condInequality, (int)c.inequalityArrays,
               (int)c.maps);
      got.push_back(buf);
    }
    const std::vector<std::string> want =
        expansion
            ? std::vector<std::string>{"F6 2/2 2/2 ineq 0/1 arrays 1 maps 0", "F3 0/0 2/2 ineq 0/0 arrays 1 maps 0",
                                       "S3 0/0 -1/-1 ineq 0/0 arrays 1 maps 0", "S6 2/0 -1/-1 ineq 0/0 arrays 1 maps 0",
                                       "S12 2/0 -1/-1 ineq 1/0 arrays 1 maps 0"}
            : std::vector<std::string>{"F6 0/0 0/0 ineq 0/1 arrays 1 maps 0", "F3 0/0 0/0 ineq 0/0 arrays 1 maps 0",
                                       "S3 0/0 -1/-1 ineq 0/0 arrays 0 maps 0", "C6 0/0 0/0 ineq 0/0 arrays 1 maps 0",
                                       "C12 0/0 0/0 ineq 1/0 arrays 1 maps 0"};
    EXPECT_EQ(got, want);
  }
}

// Every part is sorted before it is ordered, so that with the same seed the next realization
// orders it as the first did; the all-levels sequence likewise.
TEST(PyramidDriverRealizations, PathPartOrderIndependentOfThePreviousRealization) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", simulation type " + std::to_string(simType));
      PyramidDriverRun p(1, (ZARN_PYRAMIDSIMULATIONMODE)mode, simType);
      p.in().nrealization = 2;
      p.in().seedIncrement = 0;
      ASSERT_EQ(runWith(p, recorders()), 0);
      ASSERT_EQ(gCalls.size() % 2, 0u);
      const size_t half = gCalls.size() / 2;
      bool moved = false;
      for (size_t k = 0; k < half; k++) {
        EXPECT_EQ(gCalls[k].part, gCalls[half + k].part) << k;
        moved = moved || !std::is_sorted(gCalls[k].part.begin(), gCalls[k].part.end());
      }
      EXPECT_TRUE(moved);  // the random path did reorder
    }
}

// Every mode runs on the library's simulators; a table without the simulators of a mode refuses
// it with -3623 before anything is prepared.
TEST(PyramidDriverRealizations, EveryModeRunsAndAMissingSimulatorRefusesItsMode) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE}) {
    PyramidDriverRun p(1, (ZARN_PYRAMIDSIMULATIONMODE)mode);
    EXPECT_EQ(ZARNSimPyramid(&p.in(), &p.d.out, nullptr, &p.d.pm, recordWarning), 0) << mode;
  }
  // a table without the all-levels simulators refuses that mode before anything is written
  PyramidDriverRun p(1, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE);
  zarn::detail::pyrdrv::LevelSimulators sims = zarn::detail::pyrdrv::levelSimulators();
  sims.allLevel[0] = sims.allLevel[1] = nullptr;
  EXPECT_EQ(runWith(p, sims), -3623);
  EXPECT_EQ(p.d.out.outputSimImage, nullptr);
}

// The team of each level call: one thread per 256 positions it simulates, at most the run's
// count, so the coarse levels run on one thread; a serial run gives no team.
TEST(PyramidDriverRealizations, TeamsOfTheLevelCalls) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int nth : {0, 3, 8}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(nth) + " threads");
      PyramidDriverRun p(2, (ZARN_PYRAMIDSIMULATIONMODE)mode, SIM_ONE_BY_ONE, 64);
      gCalls.clear();
      ZARNInitProgressMonitor(&p.d.pm);
      ASSERT_EQ(runDriver(&p.in(), &p.d.out, nullptr, &p.d.pm, recordWarning, recorders(), formOfCount(nth)),
                0);
      ASSERT_FALSE(gCalls.empty());
      std::vector<int> teams;
      for (const LevelCall &c : gCalls) {
        EXPECT_EQ(c.team, nth > 0 ? zarn::detail::pyrdrv::levelTeamSize(nth, (int64_t)c.part.size()) : 0) << c.kind << c.nx;
        teams.push_back(c.team);
      }
      if (nth == 0) {
        EXPECT_EQ(std::count(teams.begin(), teams.end(), 0), (long)teams.size());
      } else if (mode != PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE) {
        // level 0 (64 x 64) fills the team, the step-A calls with a few data run on one thread
        EXPECT_EQ(teams.back(), nth);
        EXPECT_EQ(teams.front(), 1);
      } else {
        EXPECT_EQ(teams, std::vector<int>{nth});
      }
    }
}

// Rotation drawn within a range sends every level call to the twin that draws it per candidate.
TEST(PyramidDriverRealizations, TransformTwinsWhenDrawnInARange) {
  for (int mode :
       {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
    for (int usage : {1, 2}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", rotation usage " + std::to_string(usage));
      PyramidDriverRun p(1, (ZARN_PYRAMIDSIMULATIONMODE)mode);
      ZARN_SIMINPUT &in = p.in();
      in.rotationUsage = usage;
      in.rotationAzimuthValue = usage == 2 ? ztest::arrayOf<real>({-30.0, 40.0}) : ztest::arrayOf<real>({20.0});
      in.rotationDipValue = usage == 2 ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
      in.rotationPlungeValue = usage == 2 ? ztest::arrayOf<real>({0.0, 0.0}) : ztest::arrayOf<real>({0.0});
      ASSERT_EQ(runWith(p, recorders()), 0);
      ASSERT_FALSE(gCalls.empty());
      for (const LevelCall &c : gCalls) EXPECT_EQ(c.twin, usage == 2 ? 1 : 0) << c.kind;
    }
}

// The back-transform of level 0 acts on the own variables only (variable 1 here, after one
// expansion variable) and only on continuous output variables.
TEST(PyramidDriverBackTransform, UnitsOfTheInput) {
  struct Case {
    const char *name;
    int distanceType;
    bool output, relative;
    int normalizing, rescaling;
    std::vector<real> tiValue, normalized;
    real range, a, b, in, out;
  };
  const Case cases[] = {
      {"relative distance, range 6",
       1,
       true,
       true,
       NORMALIZING_UNIFORM,
       RESCALING_MIN_MAX,
       {0.0, 6.0},
       {0.2, 0.8},
       6.0,
       2.0,
       1.0,
       0.5,
       1.5},
      {"linear, values 2 to 10",
       1,
       true,
       false,
       NORMALIZING_LINEAR,
       RESCALING_NONE,
       {2.0, 10.0},
       {0.0, 1.0},
       8.0,
       1.0,
       0.0,
       0.25,
       4.0},
      {"min-max rescaling a 2, b 1",
       1,
       true,
       false,
       NORMALIZING_LINEAR,
       RESCALING_MIN_MAX,
       {0.0, 1.0},
       {0.0, 1.0},
       1.0,
       2.0,
       1.0,
       7.0,
       3.0},
      {"uniform scores",
       1,
       true,
       false,
       NORMALIZING_UNIFORM,
       RESCALING_NONE,
       {2.0, 4.0, 10.0},
       {0.25, 0.5, 0.75},
       8.0,
       1.0,
       0.0,
       0.625,
       7.0},
      {"categorical",
       0,
       true,
       false,
       NORMALIZING_LINEAR,
       RESCALING_MIN_MAX,
       {2.0, 10.0},
       {0.0, 1.0},
       8.0,
       2.0,
       1.0,
       0.25,
       0.25},
      {"not an output variable",
       1,
       false,
       false,
       NORMALIZING_LINEAR,
       RESCALING_NONE,
       {2.0, 10.0},
       {0.0, 1.0},
       8.0,
       1.0,
       0.0,
       0.25,
       0.25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZARN_SIMINPUT in;
    ZARNInitSimInput(&in);
    in.nvar = 1;
    in.distanceType = filledArray(1, c.distanceType);
    in.outputVarFlag = filledArray<BOOLEAN>(1, c.output ? TRUE : FALSE);
    in.relativeDistanceFlag = filledArray<BOOLEAN>(1, c.relative ? TRUE : FALSE);
    in.rescalingMode = filledArray(1, (ZARN_RESCALINGMODE)c.rescaling);
    in.normalizingType = (ZARN_NORMALIZINGTYPE)c.normalizing;
    zarn::detail::simdrv::RunBase run;
    run.in = &in;
    run.nvar = 1;
    const int nv = (int)c.tiValue.size();
    ASSERT_EQ(run.tiValueRange.allocCount(1), 0);
    ASSERT_EQ(run.nTiValue.allocCount(1), 0);
    ASSERT_EQ(run.rescaleA.allocCount(1), 0);
    ASSERT_EQ(run.rescaleB.allocCount(1), 0);
    ASSERT_EQ(run.tiValue.alloc(1), 0);
    ASSERT_EQ(run.tiNormalizedValue.alloc(1), 0);
    run.tiValueRange[0] = c.range;
    run.nTiValue[0] = nv;
    run.rescaleA[0] = c.a;
    run.rescaleB[0] = c.b;
    run.tiValue[0] = filledArray(nv, (real)0.0);
    run.tiNormalizedValue[0] = filledArray(nv, (real)0.0);
    for (int k = 0; k < nv; k++) {
      run.tiValue[0][k] = c.tiValue[k];
      run.tiNormalizedValue[0][k] = c.normalized[k];
    }
    ZARN_IMAGE *img = newImage(GridShape{2, 1, 1}, {"facies_ind000_exp_lev001", "facies"}, 0.25);
    img->var[2] = c.in;
    img->var[3] = ZARN_MISSING_VALUE;
    EXPECT_EQ(zarn::detail::simdrv::backTransform(run, img, 1), 0);
    EXPECT_DOUBLE_EQ(img->var[2], c.out);
    EXPECT_EQ(img->var[3], ZARN_MISSING_VALUE);
    EXPECT_EQ(img->var[0], 0.25);
    EXPECT_EQ(img->var[1], 0.25);
    ZARNFreeImage(img);
    ZARNFree(img);
    ZARNFreeSimInput(&in);
  }
}

// A folder of its own, emptied and removed at the end.
struct OutputDir : ztest::TempFolder {
  OutputDir() : TempFolder("zarn_pyramid") {}
};

// A hierarchical run (mode 2 unless told otherwise) of five realizations writing one file per
// realization and the files of both levels into dir, on the library's level simulators.
struct ExpansionRun {
  PyramidDriverRun p;
  zarn::detail::pyrdrv::LevelSimulators sims = zarn::detail::pyrdrv::levelSimulators();

  explicit ExpansionRun(const std::string &dir, int job = OUTPUT_SIM_ONE_FILE_PER_REALIZATION,
                        ZARN_PYRAMIDSIMULATIONMODE mode = PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION)
      : p(2, mode) {
    ZARN_SIMINPUT &in = p.in();
    in.nrealization = 5;
    in.seed = 444;
    in.outputSimJob = (ZARN_OUTPUTSIMJOB)job;
    in.formatStringVar = ztest::nameTable({"%d"}, 32);
    in.outputSimImageFileName = ztest::nameTable({dir + "/real"}, ZARN_FILENAME_LENGTH);
    ZARNFree(in.simName);
    int err;
    in.simName = (char *)ZARNMalloc(ZARN_FILENAME_LENGTH, 1, &err);
    snprintf(in.simName, ZARN_FILENAME_LENGTH, "%s/sim", dir.c_str());
  }
  int run() { return runWith(p, sims); }
  std::vector<real> level(int i, int r) const {
    const ZARN_IMAGE *img = p.d.out.outputSimImagePyramidLevel[i];
    const int per = p.d.out.nvarSimPerRealPyramidLevel[i], n = img->grid->nxyz;
    return std::vector<real>(img->var + (size_t)r * per * n, img->var + (size_t)(r + 1) * per * n);
  }
};

// Every mode end to end on the level simulators: the data are honoured, the realizations and
// files come back bit for bit from the same record, another seed changes them.
class PyramidDriverHierarchical : public ::testing::TestWithParam<ZARN_PYRAMIDSIMULATIONMODE> {};

TEST_P(PyramidDriverHierarchical, EndToEndOnTheLevelSimulators) {
  OutputDir dir;
  ExpansionRun e(dir.path, OUTPUT_SIM_ONE_FILE_PER_REALIZATION, GetParam());
  ASSERT_EQ(e.run(), 0);
  const ZARN_SIMOUTPUT &out = e.p.d.out;
  ASSERT_NE(out.outputSimImage, nullptr);
  ASSERT_EQ(out.outputSimImage->nvar, 5);
  std::vector<std::vector<real>> first;
  for (int r = 0; r < 5; r++) {
    const std::vector<real> v = e.p.d.realization(r);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[17], 2.0);
    EXPECT_EQ(v[100], 0.0);
    for (real x : v) ASSERT_TRUE(x == 0.0 || x == 1.0 || x == 2.0) << x;
    char name[64];
    snprintf(name, sizeof name, "facies_real%05d", r);
    EXPECT_STREQ(out.outputSimImage->varName[r], name);
    first.push_back(v);
  }
  EXPECT_NE(first[0], first[1]);
  // the files of every realization and of both levels
  const std::vector<std::string> files = dir.files();
  for (const char *f : {"real_real00000.gslib", "real_real00004.gslib", "sim_pyr_lev001_real00000.gslib",
                        "sim_pyr_lev002_real00004.gslib"})
    EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
  EXPECT_EQ(files.size(), 15u);
  ASSERT_EQ(out.npyramidLevel, 2);
  ASSERT_NE(out.outputSimImagePyramidLevel[1], nullptr);
  EXPECT_EQ(out.outputSimImagePyramidLevel[1]->grid->nx, 3);
  std::string fileBytes;
  for (const std::string &f : files) fileBytes += ztest::fileBytes(dir.path + "/" + f);
  const std::vector<real> level2 = e.level(1, 4);

  // the same record again: the same realizations and files, the record as it came
  const std::string before = ztest::inputRecordBytes(e.p.in());
  ASSERT_EQ(e.run(), 0);
  EXPECT_EQ(ztest::inputRecordBytes(e.p.in()), before);
  for (int r = 0; r < 5; r++) EXPECT_EQ(e.p.d.realization(r), first[r]) << r;
  EXPECT_EQ(e.level(1, 4), level2);
  std::string again;
  for (const std::string &f : dir.files()) again += ztest::fileBytes(dir.path + "/" + f);
  EXPECT_EQ(again, fileBytes);

  // another seed
  e.p.in().seed = 445;
  ASSERT_EQ(e.run(), 0);
  EXPECT_NE(e.p.d.realization(0), first[0]);
}

INSTANTIATE_TEST_SUITE_P(Modes, PyramidDriverHierarchical,
                         ::testing::Values(PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION,
                                           PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE));

// Without output files nothing is written, but the record holds the realizations and levels.
TEST(PyramidDriverExpansion, NoFileFillsTheRecordOnly) {
  OutputDir dir;
  ExpansionRun e(dir.path, OUTPUT_SIM_NO_FILE);
  ASSERT_EQ(e.run(), 0);
  EXPECT_TRUE(dir.files().empty());
  const ZARN_SIMOUTPUT &out = e.p.d.out;
  ASSERT_NE(out.outputSimImage, nullptr);
  EXPECT_EQ(e.p.d.realization(4)[17], 2.0);
  ASSERT_NE(out.outputSimImagePyramidLevel[0], nullptr);
  const std::vector<real> lev1 = e.level(0, 4);
  EXPECT_EQ(lev1.size(), (size_t)2 * 36);
  EXPECT_NE(std::count(lev1.begin(), lev1.end(), (real)ZARN_MISSING_VALUE), (long)lev1.size());
}

// A file that cannot be opened ends the run with -110.
TEST(PyramidDriverExpansion, UnopenableFileEndsTheRun) {
  OutputDir dir;
  ExpansionRun e(dir.path + "/missing_folder");
  EXPECT_EQ(e.run(), -110);
}

// The realization lines of the report: the levels spread in step A (none without step-A
// positions), every level simulated in step B, then the CPU-time block.
TEST(PyramidDriverRealizations, ReportLinesOfARealization) {
  struct Case {
    const char *name;
    bool levelOneData;
    std::string lines;
  };
  char cpu[96];
  snprintf(cpu, sizeof cpu, "%-68s: <cpu>\n", "CPU time (sec) for realization     1 of     1");
  const std::string tail =
      "- simulating pyramid level 2 of 2\n- simulating pyramid level 1 of 2\n- simulating pyramid level 0 of 2\n" +
      std::string(80, '*') + "\n" + cpu + std::string(80, '*') + "\n";
  const Case cases[] = {
      {"data at level 0", false,
       "- spreading conditioning data at pyramid level 1 of 2\n- spreading conditioning data at pyramid level 2 of "
       "2\n" +
           tail},
      {"data at level 1 only", true, "- spreading conditioning data at pyramid level 2 of 2\n" + tail},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PyramidDriverRun p(2, PYRAMID_SIM_HIERARCHICAL);
    if (c.levelOneData) levelOnePoint(p);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(p.run(f), 0);
    rewind(f);
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    fclose(f);
    const size_t at = text.find("Realization     1 of     1:\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(withoutCpuTimes(text.substr(at)), "Realization     1 of     1:\n" + c.lines);
  }
}

// A continuous variable in every mode, node by node and by variable vectors: the realizations
// come back in the units of the input and honour the data there.
TEST(PyramidDriverModes, ContinuousVariableInInputUnits) {
  for (int mode : {PYRAMID_SIM_HIERARCHICAL, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE})
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode << " simType " << simType);
    PyramidDriverRun p(1, (ZARN_PYRAMIDSIMULATIONMODE)mode, simType);
    ZARN_SIMINPUT &in = p.in();
    ZARN_IMAGE *ti = &in.trainImage[0];
    const std::vector<real> pattern = ztest::channels(24, 24, 8, 3);
    for (int i = 0; i < ti->grid->nxyz; i++) ti->var[i] = 10.0 + 10.0 * pattern[i] + 0.25 * (i % 5);
    in.distanceType[0] = 1;
    in.distanceThreshold[0] = 0.1;
    in.normalizingType = NORMALIZING_LINEAR;
    in.pyramidParameters[0].pyramidType = PYRAMID_CONTINUOUS;
    ZARNFreeImage(&in.dataImage[0]);
    ZARNFree(in.dataImage);
    p.d.dataImage({{0, 12.0}, {17, 20.5}, {100, 31.0}});
    in.nrealization = 2;
    ASSERT_EQ(runWith(p, zarn::detail::pyrdrv::levelSimulators()), 0);
    for (int r = 0; r < 2; r++) {
      const std::vector<real> v = p.d.realization(r);
      EXPECT_NEAR(v[0], 12.0, 1e-9);
      EXPECT_NEAR(v[17], 20.5, 1e-9);
      EXPECT_NEAR(v[100], 31.0, 1e-9);
      for (real x : v) ASSERT_TRUE(x >= 10.0 - 1e-9 && x <= 31.0 + 1e-9) << x;
    }
    EXPECT_NE(p.d.realization(0), p.d.realization(1));
  }
}

// Connecting paths join two labelled data in every realization: level 0 gets its statuses back
// and the new data, and the coarser levels and paths are rebuilt from it each time.
TEST(PyramidDriverExpansion, ConnectingPathsInEveryRealization) {
  for (int usage : {1, 2}) {
    SCOPED_TRACE(usage);
    PyramidDriverRun p(1, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION);
    ZARN_SIMINPUT &in = p.in();
    ztest::setConnectivity(in, 0, usage, CONNECT_FACE, ztest::classes({{{-0.5, 0.5}}, {{0.5, 2.5}}}));
    ZARN_IMAGE *img = newImage(GridShape{12, 12, 1}, {"facies", "label"}, ZARN_MISSING_VALUE);
    const int a = 1 + 12 * 5, b = 10 + 12 * 5;
    img->var[a] = img->var[b] = 1.0;
    img->var[144 + a] = img->var[144 + b] = 1.0;
    img->var[100] = 0.0;
    ZARNFreeImage(&in.dataImage[0]);
    moveImage(&in.dataImage[0], img);
    in.nrealization = 3;
    zarn::detail::pyrdrv::LevelSimulators sims = zarn::detail::pyrdrv::levelSimulators();
    sims.condToFine[0] = recordCondToFine<0>;
    ASSERT_EQ(runWith(p, sims), 0);
    bool joinFailed = false;
    for (int w : gWarnings) joinFailed = joinFailed || w == 50 || w == 51;
    for (int r = 0; r < 3; r++) {
      const std::vector<real> v = p.d.realization(r);
      EXPECT_EQ(v[a], 1.0);
      EXPECT_EQ(v[b], 1.0);
      EXPECT_EQ(v[100], 0.0);
      if (!joinFailed) {
        EXPECT_TRUE(ztest::connectedBy(v.data(), 12, 12, 1, a, b, 0.5, 2.5, 0)) << r;
      }
    }
    EXPECT_FALSE(joinFailed);
  }
}

// A file whose data cannot reach the disk fails at its close, and the run says so.
TEST(PyramidDriverExpansion, FailedCloseIsAWritingError) {
  FILE *probe = fopen("/dev/full", "w");
  if (probe == nullptr) GTEST_SKIP() << "no /dev/full";
  fclose(probe);
  OutputDir dir;
  ExpansionRun e(dir.path, OUTPUT_SIM_ALL_IN_ONE_FILE);
  ZARNFreeArray2D((void **)e.p.in().outputSimImageFileName);
  e.p.in().outputSimImageFileName = ztest::nameTable({"/dev/full"}, ZARN_FILENAME_LENGTH);
  EXPECT_EQ(e.run(), zarn::detail::kTextStreamWriteError);
}

}  // namespace
