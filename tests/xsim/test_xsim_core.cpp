// Cross-section core and entry points: the nodes a step simulates, a 3-D run from an x-z and a
// y-z training image with two wells (coverage, wells, section maps and their files, serial
// against OpenMP, a second run of the same input), sections run on the pyramid driver, the step
// input's ownership, the special input, a slot the section mode ignores, and the codes and
// warnings of the entries.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/refusal_site.hpp"
#include "sim/constraint_fixture.hpp"
#include "siminput/refusal_names.hpp"
#include "xsim/xsim_fixture.hpp"

namespace {

using ztest::sectionFacies;
using ztest::sectionSub;
using ztest::XSimInputFixture;

// Two vertical wells, at nodes (10, 7) and (30, 22) unless others are given, through the whole grid.
struct Wells {
  std::vector<int> node;
  std::vector<real> value;
};

Wells addWells(ZARN_XSIMINPUT &in, int x0 = 10, int y0 = 7, int x1 = 30, int y1 = 22) {
  const ZARN_GRID *g = in.simImage->grid;
  const int cells[2][2] = {{x0, y0}, {x1, y1}};
  Wells w;
  in.dataPointSet = ztest::filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(&in.dataPointSet[0]);
  in.ndataPointSet = 1;
  ZARN_POINTSET &ps = in.dataPointSet[0];
  EXPECT_EQ(ztest::allocPointSet(&ps, 2 * g->nz, {"v0"}), 0);
  for (int k = 0, p = 0; k < 2; k++)
    for (int iz = 0; iz < g->nz; iz++, p++) {
      ps.x[p] = cells[k][0] + 0.5;
      ps.y[p] = cells[k][1] + 0.5;
      ps.z[p] = iz + 0.5;
      ps.var[p] = sectionFacies(cells[k][0] + 3 * k, iz, 2);
      w.node.push_back(cells[k][0] + g->nx * cells[k][1] + g->nxy * iz);
      w.value.push_back(ps.var[p]);
    }
  return w;
}

// The 40 x 30 x 20 run: xz and yz planes, three facies, two wells.
struct SectionRun : XSimInputFixture {
  Wells wells;
  explicit SectionRun(int pathMode, int nreal = 1) : XSimInputFixture({40, 30, 20}) {
    setSlot(0, nullptr);
    setSlot(3, nullptr);
    setSlot(1, sectionSub(1, 60, 20, 0));
    setSlot(2, sectionSub(2, 50, 20, 1));
    in.XSectionParameters->XSectionMode = SECTION_XZ_YZ;
    in.XSectionParameters->XSectionPathMode = (ZARN_XSECTIONPATHMODE)pathMode;
    in.nrealization = nreal;
    wells = addWells(in);
  }
};

// The realizations, the section maps and their counts of a finished run.
struct Result {
  int code = 0;
  std::vector<real> sim, typeMap, stepMap;
  int nreal = 0, nvarType = 0, nvarStep = 0;
  ZARN_PROGRESSMONITOR pm;
};

std::vector<real> valuesOf(const ZARN_IMAGE *img) {
  return img == nullptr ? std::vector<real>() : std::vector<real>(img->var, img->var + img->nxyzv);
}

// Runs the serial entry (nth 0) or the OpenMP one and collects the result. The run and the
// release of its output are one call of the test's, so that the run's refusal is still read after
// the release, a call of its own.
Result runX(ZARN_XSIMINPUT *in, int nth, int (*cb)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0) {
  zarn::detail::RefusalCall call;
  Result res;
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARNInitProgressMonitor(&res.pm);
  res.code = nth > 0 ? ZARNOMPXSim(in, &out, &res.pm, cb, nth) : ZARNXSim(in, &out, &res.pm, cb);
  res.sim = valuesOf(out.outputSimImage);
  res.typeMap = valuesOf(out.outputSectionTypeImage);
  res.stepMap = valuesOf(out.outputSectionStepImage);
  res.nreal = out.nreal;
  res.nvarType = out.nvarSectionType;
  res.nvarStep = out.nvarSectionStep;
  ZARNFreeXSimOutput(&out);
  return res;
}

// Runs the serial core (nth 0) or the OpenMP one on a validated input and collects the result,
// one call of the test's as runX.
Result runCore(ZARN_XSIMINPUT *in, int nth) {
  zarn::detail::RefusalCall call;
  Result res;
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARNInitProgressMonitor(&res.pm);
  res.code = nth > 0 ? ZARNOMPXSimCore(in, &out, nullptr, &res.pm, ZARNUpdateProgressMonitor0, nth)
                     : ZARNXSimCore(in, &out, nullptr, &res.pm, ZARNUpdateProgressMonitor0);
  res.sim = valuesOf(out.outputSimImage);
  res.typeMap = valuesOf(out.outputSectionTypeImage);
  res.stepMap = valuesOf(out.outputSectionStepImage);
  ZARNFreeXSimOutput(&out);
  return res;
}

bool fileExists(const std::string &name) { return access(name.c_str(), F_OK) == 0; }

// A fresh folder for the files of one test.
std::string tempFolder() {
  char tmpl[] = "/tmp/zarn_xsim_XXXXXX";
  const char *d = mkdtemp(tmpl);
  return d != nullptr ? std::string(d) : std::string("/tmp");
}

TEST(XSimCore, StepSimulatesTheNodesOfItsSections) {
  struct Case {
    const char *what;
    std::vector<int> type, loc;
    std::function<bool(int, int, int)> onSection;
    int count;
  };
  const std::vector<Case> cases = {
      {"two xy planes iz 0 and 3", {0, 0}, {0, 3}, [](int, int, int iz) { return iz == 0 || iz == 3; }, 24},
      {"a z line at location 5", {3}, {5}, [](int ix, int iy, int) { return ix == 1 && iy == 1; }, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    XSimInputFixture f({4, 3, 5});
    ZARN_XSECTIONPARAMETERS *p = f.in.XSectionParameters;
    p->XSectionPathMode = SECTION_PATH_MANUAL;
    p->nsection = (int)c.type.size();
    p->sectionType = ztest::filledArray(p->nsection, 0);
    p->sectionLoc = ztest::filledArray(p->nsection, 0);
    for (int k = 0; k < p->nsection; k++) {
      p->sectionType[k] = c.type[k];
      p->sectionLoc[k] = c.loc[k];
    }
    f.in.outputSectionStepFlag = TRUE;
    const Result r = runX(&f.in, 0);
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.stepMap.size(), 60u);
    int marked = 0;
    for (int iz = 0, l = 0; iz < 5; iz++)
      for (int iy = 0; iy < 3; iy++)
        for (int ix = 0; ix < 4; ix++, l++) {
          const bool on = c.onSection(ix, iy, iz);
          EXPECT_EQ(r.stepMap[l], on ? 0.0 : ZARN_MISSING_VALUE) << l;
          EXPECT_EQ(r.sim[l] != ZARN_MISSING_VALUE, on) << l;
          marked += on;
        }
    EXPECT_EQ(marked, c.count);
    // a manual path stays in the input
    EXPECT_EQ(p->nsection, (int)c.type.size());
  }
}

TEST(XSimCore, SectionsFillTheGridAndHonourTheWells) {
  const std::string dir = tempFolder();
  SectionRun run(SECTION_PATH_POW_2, 2);
  run.in.outputSectionTypeFlag = TRUE;
  run.in.outputSectionTypeFileName = ztest::textOf(dir + "/type");
  run.in.outputSectionStepFlag = TRUE;
  run.in.outputSectionStepFileName = ztest::textOf(dir + "/step");
  const Result r = runX(&run.in, 0);
  ASSERT_EQ(r.code, 0);
  const int nxyz = 40 * 30 * 20;
  ASSERT_EQ(r.nreal, 2);
  ASSERT_EQ(r.sim.size(), (size_t)2 * nxyz);
  std::set<real> facies;
  for (real v : r.sim) {
    ASSERT_NE(v, ZARN_MISSING_VALUE);
    facies.insert(v);
  }
  EXPECT_EQ(facies, (std::set<real>{0.0, 1.0, 2.0}));
  for (int real_ = 0; real_ < 2; real_++)
    for (size_t k = 0; k < run.wells.node.size(); k++)
      EXPECT_EQ(r.sim[(size_t)real_ * nxyz + run.wells.node[k]], run.wells.value[k]);
  EXPECT_NE(std::vector<real>(r.sim.begin(), r.sim.begin() + nxyz),
            std::vector<real>(r.sim.begin() + nxyz, r.sim.end()));
  // a fixed path: one map of each kind, written once, every node on a section of xz or yz
  EXPECT_EQ(r.nvarType, 1);
  EXPECT_EQ(r.nvarStep, 1);
  for (int l = 0; l < nxyz; l++) {
    EXPECT_TRUE(r.typeMap[l] == 1.0 || r.typeMap[l] == 2.0) << l;
    EXPECT_NE(r.stepMap[l], ZARN_MISSING_VALUE) << l;
  }
  EXPECT_TRUE(fileExists(dir + "/type.gslib"));
  EXPECT_TRUE(fileExists(dir + "/step.gslib"));
  EXPECT_FALSE(fileExists(dir + "/type_real00000.gslib"));
  // the computed path is cleared at the end, so the same input runs again to the same result
  EXPECT_EQ(run.in.XSectionParameters->nsection, 0);
  EXPECT_EQ(run.in.XSectionParameters->sectionType, nullptr);
  const Result again = runX(&run.in, 0);
  ASSERT_EQ(again.code, 0);
  EXPECT_EQ(again.sim, r.sim);
  EXPECT_EQ(again.stepMap, r.stepMap);
}

TEST(XSimCore, RandomPathWritesMapsPerRealization) {
  const std::string dir = tempFolder();
  SectionRun run(SECTION_PATH_RANDOM, 2);
  run.in.outputSectionTypeFlag = TRUE;
  run.in.outputSectionTypeFileName = ztest::textOf(dir + "/type");
  run.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
  run.in.outputSimImageFileName = ztest::nameTable({dir + "/sim"}, ZARN_FILENAME_LENGTH);
  const Result r = runX(&run.in, 0);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.nvarType, 2);
  EXPECT_TRUE(r.stepMap.empty());
  for (const char *name : {"/type_real00000.gslib", "/type_real00001.gslib", "/sim_real00000.gslib",
                           "/sim_real00001.gslib"})
    EXPECT_TRUE(fileExists(dir + name)) << name;
  EXPECT_FALSE(fileExists(dir + "/type.gslib"));
  const int nxyz = 40 * 30 * 20;
  EXPECT_NE(std::vector<real>(r.typeMap.begin(), r.typeMap.begin() + nxyz),
            std::vector<real>(r.typeMap.begin() + nxyz, r.typeMap.end()));
}

TEST(XSimCore, OutputJobsWriteTheirFiles) {
  struct Case {
    ZARN_OUTPUTSIMJOB job;
    std::vector<std::string> files;  // each holding the variables named after it
    std::vector<std::vector<std::string>> names;
  };
  const std::vector<Case> cases = {
      {OUTPUT_SIM_ALL_IN_ONE_FILE, {"sim"}, {{"v0_real00000", "v0_real00001"}}},
      {OUTPUT_SIM_ONE_FILE_PER_VARIABLE, {"sim"}, {{"v0_real00000", "v0_real00001"}}},
      {OUTPUT_SIM_ONE_FILE_PER_REALIZATION, {"sim_real00000.gslib", "sim_real00001.gslib"},
       {{"v0_real00000"}, {"v0_real00001"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.job);
    const std::string dir = tempFolder();
    XSimInputFixture f;
    f.in.nrealization = 2;
    f.in.consoleAppFlag = TRUE;  // files only, the output record untouched
    f.in.outputSimJob = c.job;
    f.in.outputSimImageFileName = ztest::nameTable({dir + "/sim"}, ZARN_FILENAME_LENGTH);
    ZARN_XSIMOUTPUT out;
    ZARNInitXSimOutput(&out);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    ASSERT_EQ(ZARNXSim(&f.in, &out, &pm, ZARNUpdateProgressMonitor0), 0);
    EXPECT_EQ(out.outputSimImage, nullptr);
    EXPECT_EQ(out.nreal, 0);
    for (size_t k = 0; k < c.files.size(); k++) {
      FILE *file = fopen((dir + "/" + c.files[k]).c_str(), "r");
      ASSERT_NE(file, nullptr) << c.files[k];
      ztest::OwnedImage img;
      ASSERT_EQ(ZARNReadImage(&img.img, 0, file), 0);
      fclose(file);
      ASSERT_EQ(img.img.nvar, (int)c.names[k].size());
      for (int v = 0; v < img.img.nvar; v++) EXPECT_STREQ(img.img.varName[v], c.names[k][v].c_str());
      for (int i = 0; i < img.img.nxyzv; i++) ASSERT_NE(img.img.var[i], ZARN_MISSING_VALUE);
    }
  }
}

TEST(XSimCore, OpenMpEqualsSerial) {
  SectionRun serialRun(SECTION_PATH_RANDOM, 2);
  serialRun.in.outputSectionStepFlag = TRUE;
  const Result serial = runX(&serialRun.in, 0);
  ASSERT_EQ(serial.code, 0);
  for (int nth : {1, 2, 4}) {
    SCOPED_TRACE(nth);
    SectionRun run(SECTION_PATH_RANDOM, 2);
    run.in.outputSectionStepFlag = TRUE;
    const Result r = runX(&run.in, nth);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.sim, serial.sim);
    EXPECT_EQ(r.stepMap, serial.stepMap);
  }
}

// A slot the section mode ignores serves no step: an x-z sub-input in the x-y slot of an x-z and
// y-z run is validated and warned about (1010), and the realization is that of the run without it.
TEST(XSimEntry, AnIgnoredSlotServesNoStep) {
  SectionRun plain(SECTION_PATH_RANDOM);
  const Result a = runX(&plain.in, 0);
  ASSERT_EQ(a.code, 0);
  SectionRun extra(SECTION_PATH_RANDOM);
  extra.setSlot(0, sectionSub(1, 60, 20, 2));
  for (int nth : {0, 2}) {
    SCOPED_TRACE(nth);
    const Result b = runX(&extra.in, nth);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(b.sim, a.sim);
    const std::vector<int> warned(b.pm.warningNumberList, b.pm.warningNumberList + b.pm.nwarningNumber);
    EXPECT_NE(std::find(warned.begin(), warned.end(), 1010), warned.end());
  }
}

// A category that a section type's training images lack ends the run with -555 at the step of
// that type, named with its sub-input, the category and where it comes from: a datum of the run,
// or a crossing section that an earlier step simulated from another sub-input. Where the range of
// the training values may not extend (a negative extension), the engine warns of the category and
// the run goes on.
TEST(XSimEntry, ACategoryASectionTypesImagesLackIsNamed) {
  struct Case {
    const char *what;
    bool datum;
    const char *field;
    real extension = 0.0;
    int code = -555;
  };
  const Case cases[] = {
      {"a datum of facies 2 on the first y-z plane", true,
       "XSubSimInput_yz.trainImage holds no category 2 of variable \"v0\" of the conditioning data, at node (0, 0, 0)"},
      {"an x-z plane of facies 2 simulated before the y-z plane that crosses it", false,
       "XSubSimInput_yz.trainImage holds no category 2 of variable \"v0\" that a section simulated from "
       "XSubSimInput_xz.trainImage holds, at node (0, 0, 0)"},
      {"the datum, the range of the training values not extended", true, "<none>", -1.0, 0},
      {"the crossing plane, the range of the training values not extended", false, "<none>", -1.0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (int nth : {0, 2}) {
      XSimInputFixture f({6, 5, 4});
      f.setSlot(0, nullptr);
      f.setSlot(3, nullptr);
      f.setSlot(1, sectionSub(1, 12, 4, 0));
      f.setSlot(2, sectionSub(2, 10, 4, 1));
      f.in.XSectionParameters->XSectionMode = SECTION_XZ_YZ;
      f.in.trainValueRangeExtensionMax = c.extension;
      // the y-z image holds facies 0 and 1 only
      ZARN_IMAGE &yz = f.in.XSubSimInput_yz->trainImage[0];
      for (int i = 0; i < yz.nxyzv; i++)
        if (yz.var[i] == 2.0) yz.var[i] = 0.0;
      if (c.datum) {
        f.in.ndataPointSet = 1;
        f.in.dataPointSet = ztest::filledArray(1, ZARN_POINTSET());
        ZARNInitPointSet(f.in.dataPointSet);
        ASSERT_EQ(ztest::allocPointSet(f.in.dataPointSet, 1, {"v0"}), 0);
        ZARN_POINTSET &ps = f.in.dataPointSet[0];
        ps.x[0] = ps.y[0] = ps.z[0] = 0.5;
        ps.var[0] = 2.0;
        f.setManualPath({2, 1}, {0, 0});
      } else {
        ZARN_IMAGE &xz = f.in.XSubSimInput_xz->trainImage[0];
        for (int i = 0; i < xz.nxyzv; i++) xz.var[i] = 2.0;
        f.setManualPath({1, 2}, {0, 0});
      }
      const Result r = runX(&f.in, nth);
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(ztest::refusalField(-555), c.field);
      if (c.code == 0) {
        const std::vector<int> warned(r.pm.warningNumberList, r.pm.warningNumberList + r.pm.nwarningNumber);
        EXPECT_NE(std::find(warned.begin(), warned.end(), 1), warned.end()) << "warning 1 of the category";
      }
    }
  }
}

// A callback that records warnings silently and stops the run on warning 111.
int stopOn111(ZARN_PROGRESSMONITOR *pm) {
  if (pm->warningNumber == 111) return 7;
  return ZARNUpdateProgressMonitor0(pm);
}

TEST(XSimEntry, CodesAndWarnings) {
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  EXPECT_EQ(ZARNXSim(nullptr, &out, &pm, ZARNUpdateProgressMonitor0), -41);
  EXPECT_EQ(ZARNOMPXSim(nullptr, &out, &pm, ZARNUpdateProgressMonitor0, 2), -41);
  EXPECT_STREQ(pm.progressName, "");

  XSimInputFixture f;
  EXPECT_EQ(ZARNOMPXSim(&f.in, &out, &pm, ZARNUpdateProgressMonitor0, 0), -99);
  EXPECT_STREQ(pm.progressName, "X-Tovrik progress... ");
  f.in.outputReportFlag = TRUE;
  f.in.outputReportFileName = ztest::textOf("/nonexistent_folder_zarn/report.txt");
  EXPECT_EQ(ZARNXSim(&f.in, &out, &pm, ZARNUpdateProgressMonitor0), -110);
  EXPECT_EQ(ZARNOMPXSim(&f.in, &out, &pm, ZARNUpdateProgressMonitor0, 2), -110);
  EXPECT_EQ(ztest::refusalField(-110), "outputReportFileName is \"/nonexistent_folder_zarn/report.txt\", a file that "
                                       "cannot be opened for writing");
  f.in.outputReportFlag = FALSE;
  f.in.nrealization = 0;
  EXPECT_EQ(ZARNXSimCore(&f.in, &out, nullptr, &pm, ZARNUpdateProgressMonitor0), -679);
  f.in.nrealization = 1;

  // a global probability constraint: warning 111 in the OpenMP entry only
  ZARN_SOFTPROBABILITY &sp = f.in.XSubSimInput_xy->softProbability[0];
  ZARNFreeSoftProbability(&sp);
  ZARNInitSoftProbability(&sp);
  sp.probabilityConstraintUsage = 1;
  sp.classOfValues = ztest::classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}}, {{1.5, 2.5}}});
  sp.globalPdf = ztest::arrayOf<real>({0.4, 0.3, 0.3});
  sp.probabilityConstraintThresholdType = 0;
  sp.constantThreshold = 0.1;
  EXPECT_EQ(runX(&f.in, 2, stopOn111).code, 7);
  EXPECT_EQ(ZARNOMPXSim(&f.in, &out, &pm, stopOn111, 2), 7);
  const Result serial = runX(&f.in, 0, stopOn111);
  EXPECT_EQ(serial.code, 0);
  for (int i = 0; i < serial.pm.nwarningNumber; i++) EXPECT_NE(serial.pm.warningNumberList[i], 111);
  const Result parallel = runX(&f.in, 2);
  EXPECT_EQ(parallel.code, 0);
  bool listed = false;
  for (int i = 0; i < parallel.pm.nwarningNumber; i++) listed = listed || parallel.pm.warningNumberList[i] == 111;
  EXPECT_TRUE(listed);
  ZARNFreeXSimOutput(&out);
}

TEST(XSimEntry, ReportOfARun) {
  const std::string dir = tempFolder();
  XSimInputFixture f;
  f.in.outputReportFlag = TRUE;
  f.in.outputReportFileName = ztest::textOf(dir + "/report.txt");
  ASSERT_EQ(runX(&f.in, 4).code, 0);
  FILE *rf = fopen((dir + "/report.txt").c_str(), "r");
  ASSERT_NE(rf, nullptr);
  const std::string text = ztest::contentOf(rf);
  fclose(rf);
  EXPECT_EQ(text.find(ZARN_SEPARATION_LINE_STAR "X-TOVRIK VERSION 1.0 / BUILD NUMBER 20230914 / OpenMP 4 thread(s)\n"),
            0u);
  for (const char *line : {"XSimInput:\n", "Realization     1 of     1:\n", "XSectionParameters:\n", "Step     0: ",
                           "CPU time (sec) for all realizations"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find("No warning encountered\n"), std::string::npos);
}

TEST(XSimEntry, WarningsOfTheSectionsAreListedAndCounted) {
  // a training image of the xy sections with an uninformed node: warning 10 in every xy step
  const std::string dir = tempFolder();
  XSimInputFixture f;
  f.in.XSubSimInput_xy->trainImage[0].var[0] = ZARN_MISSING_VALUE;
  f.in.outputReportFlag = TRUE;
  f.in.outputReportFileName = ztest::textOf(dir + "/report.txt");
  const Result r = runX(&f.in, 0);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.pm.nwarningNumber, 1);
  EXPECT_EQ(r.pm.warningNumberList[0], 10);
  EXPECT_GT(r.pm.nwarning, 1);  // once per xy step
  FILE *rf = fopen((dir + "/report.txt").c_str(), "r");
  ASSERT_NE(rf, nullptr);
  const std::string text = ztest::contentOf(rf);
  fclose(rf);
  EXPECT_NE(text.find("Warnings encountered (" + std::to_string(r.pm.nwarning) + " times in all):\n#  1: WARNING 00010: "),
            std::string::npos);
}

TEST(XSimEntry, SpecialInputReturnsTheStoredPicture) {
  XSimInputFixture f({365, 365, 1});
  f.in.simImage->grid->sz = 0.1;
  f.in.seed = 42;
  // the rest of the input does not matter
  f.in.nvar = 7;
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  ASSERT_EQ(ZARNOMPXSim(&f.in, &out, &pm, ZARNUpdateProgressMonitor0, 2), 0);
  EXPECT_EQ(out.nreal, 1);
  EXPECT_EQ(out.nvarSimPerReal, 1);
  ASSERT_NE(out.originalVarIndex, nullptr);
  EXPECT_EQ(out.originalVarIndex[0], 0);
  ASSERT_NE(out.outputSimImage, nullptr);
  EXPECT_STREQ(out.outputSimImage->varName[0], "surprise");
  EXPECT_EQ(out.outputSimImage->nxyzv, 365 * 365);
  EXPECT_STREQ(pm.progressName, "");
  ZARNFreeXSimOutput(&out);
}

TEST(XSimStepInput, OwnsItsCopiesAndSharesTheRest) {
  XSimInputFixture f;
  ZARN_XSUBSIMINPUT *sub = f.in.XSubSimInput_xy;
  ZARN_SIMINPUT *step = nullptr;
  EXPECT_EQ(ZARNXSimPrepareSectionSimInput(&f.in, nullptr, &step), 0);
  EXPECT_EQ(step, nullptr);
  ASSERT_EQ(ZARNXSimPrepareSectionSimInput(&f.in, sub, &step), 0);
  ASSERT_NE(step, nullptr);
  EXPECT_NE(step->simImage, f.in.simImage);
  EXPECT_NE(step->trainImage, sub->trainImage);
  EXPECT_NE(step->trainImage[0].var, sub->trainImage[0].var);
  EXPECT_EQ(step->searchNeighborhoodParameters, sub->searchNeighborhoodParameters);
  EXPECT_EQ(step->softProbability, sub->softProbability);
  EXPECT_EQ(step->distanceType, f.in.distanceType);
  EXPECT_EQ(step->ndataImage, 1);
  EXPECT_EQ(step->maskImageFlag, TRUE);
  EXPECT_STREQ(step->maskImage->varName[0], "tmpMask");
  EXPECT_EQ(step->nrealization, 1);
  EXPECT_EQ(step->outputSimJob, OUTPUT_SIM_NO_FILE);
  ZARNXSimFreeSectionSimInput(step);
  ZARNFree(step);
  // the sub-input is whole after the step input is gone (the fixture releases it under ASan)
  EXPECT_EQ(sub->trainImage[0].var[5], 2.0);

  ZARN_SIMINPUT start;
  ZARNInitSimInput(&start);
  ASSERT_EQ(ZARNXSimPrepareStartSimInput(&f.in, &start), 0);
  EXPECT_EQ(start.simImage, f.in.simImage);
  EXPECT_EQ(start.seed, f.in.seed);
  EXPECT_EQ(ZARNXSimPrepareStartSimInput(nullptr, &start), -41);
}

// A step input whose count was raised above its array is released to the end of the array's
// block, never past it.
TEST(XSimStepInput, FreeWithACountAboveItsArray) {
  const struct {
    const char *name;
    std::function<void(ZARN_SIMINPUT &)> raise;
  } cases[] = {
      {"ntrainImage", [](ZARN_SIMINPUT &s) { s.ntrainImage = 4; }},
      {"ndataImage", [](ZARN_SIMINPUT &s) { s.ndataImage = 3; }},
      {"nvar", [](ZARN_SIMINPUT &s) { s.nvar = 5; }},
  };
  ZARNKeepBlockSizes();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    XSimInputFixture f;
    ZARN_SIMINPUT *step = nullptr;
    ASSERT_EQ(ZARNXSimPrepareSectionSimInput(&f.in, f.in.XSubSimInput_xy, &step), 0);
    ASSERT_NE(step, nullptr);
    c.raise(*step);
    ZARNXSimFreeSectionSimInput(step);
    ZARNFree(step);
  }
}

TEST(XSimCore, RescaledClassesStayInTargetUnits) {
  // two xy planes in two steps, a continuous variable rescaled from the training image's 0 to 2
  // onto 10 to 20, and a probability constraint whose classes are given in those units
  XSimInputFixture f({6, 5, 4});
  ZARN_XSECTIONPARAMETERS *p = f.in.XSectionParameters;
  p->XSectionPathMode = SECTION_PATH_MANUAL;
  p->nsection = 3;
  p->sectionType = ztest::arrayOf<int>({0, 3, 0});
  p->sectionLoc = ztest::arrayOf<int>({0, 7, 3});
  f.in.distanceType[0] = 1;
  f.in.rescalingMode[0] = RESCALING_MIN_MAX;
  f.in.rescalingTargetMin[0] = 10.0;
  f.in.rescalingTargetMax[0] = 20.0;
  for (int k : {0, 3}) {
    ZARN_SOFTPROBABILITY &sp = f.slot(k)->softProbability[0];
    sp.probabilityConstraintUsage = 1;
    sp.classOfValues = ztest::classesOf({{{9.0, 15.0}}, {{15.0, 21.0}}});
    sp.globalPdf = ztest::arrayOf<real>({0.5, 0.5});
    sp.probabilityConstraintThresholdType = 0;
    sp.constantThreshold = 0.5;
  }
  const Result r = runX(&f.in, 0);
  ASSERT_EQ(r.code, 0);
  for (int l = 0; l < 6 * 5 * 4; l++)
    EXPECT_TRUE(r.sim[l] == ZARN_MISSING_VALUE || (r.sim[l] >= 10.0 && r.sim[l] <= 20.0)) << r.sim[l];
  for (int k : {0, 3}) {
    const ZARN_CLASSOFVALUES *c = f.slot(k)->softProbability[0].classOfValues;
    EXPECT_EQ(c->intervalInf[0][0], 9.0);
    EXPECT_EQ(c->intervalSup[1][0], 21.0);
  }
}

TEST(XSimCore, RefusesWhatItCannotRun) {
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  XSimInputFixture f;
  int inputError = 0;
  ASSERT_EQ(ZARNValidateXSimInput(&f.in, &pm, ZARNUpdateProgressMonitor0, &inputError), 0);
  ASSERT_EQ(inputError, 0);
  EXPECT_EQ(ZARNXSimCore(nullptr, &out, nullptr, &pm, nullptr), -41);
  EXPECT_EQ(ZARNXSimCore(&f.in, &out, nullptr, nullptr, nullptr), -20);
  EXPECT_EQ(ZARNXSimCore(&f.in, nullptr, nullptr, &pm, nullptr), -20);
  EXPECT_EQ(ZARNOMPXSimCore(&f.in, &out, nullptr, &pm, nullptr, 0), -99);
  // the z lines of the path have no sub-input
  ZARN_XSUBSIMINPUT *z = f.in.XSubSimInput_z;
  f.in.XSubSimInput_z = nullptr;
  EXPECT_EQ(ZARNOMPXSimCore(&f.in, &out, nullptr, &pm, nullptr, 2), -15043);
  EXPECT_EQ(ztest::refusalField(-15043), "XSubSimInput_z is not set (NULL)");
  f.in.XSubSimInput_z = z;
  // no realization asked for
  f.in.nrealization = 0;
  EXPECT_EQ(ZARNXSimCore(&f.in, &out, nullptr, &pm, nullptr), -679);
  EXPECT_EQ(ztest::refusalField(-679), "nrealization is 0, below 1");
  f.in.nrealization = 1;
  ZARNFreeXSimOutput(&out);
  ZARNInitXSimOutput(&out);
  // pyramid levels without their reduction steps and factors
  f.in.XSubSimInput_xy->pyramidGeneralParameters->npyramidLevel = 1;
  f.in.XSubSimInput_z->pyramidGeneralParameters->npyramidLevel = 1;
  EXPECT_EQ(ZARNXSimCore(&f.in, &out, nullptr, &pm, nullptr), -20);
  ZARNFreeXSimOutput(&out);
}

// The rescaling means are read by the mean-length rescaling only: an input without them under
// another mode passes the validation and runs, serial and OpenMP, to the realization of the same
// input with them; under the mean-length rescaling the core still refuses it.
TEST(XSimCore, RunsWithoutTheMeansItDoesNotRead) {
  XSimInputFixture given;
  const Result withMeans = runX(&given.in, 0);
  ASSERT_EQ(withMeans.code, 0);
  XSimInputFixture f;
  ZARNFree(f.in.rescalingTargetMean);
  f.in.rescalingTargetMean = nullptr;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int inputError = -1;
  ASSERT_EQ(ZARNValidateXSimInput(&f.in, &pm, ZARNUpdateProgressMonitor0, &inputError), 0);
  EXPECT_EQ(inputError, 0);
  for (int nth : {0, 1, 3}) {
    SCOPED_TRACE(nth);
    const Result r = runX(&f.in, nth);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.sim, withMeans.sim);
    EXPECT_EQ(runCore(&f.in, nth).sim, withMeans.sim);
  }
  f.in.rescalingMode[0] = RESCALING_MEAN_LENGTH;
  EXPECT_EQ(runCore(&f.in, 0).code, -20);
}

// Section settings that validation refuses, given to the entries (which validate) and to the
// cores (which do not): unknown modes stored in the enumerations, and subdivision spacings that
// give no count of cells. Entries and cores answer with the same code; the cores never reach
// the path.
TEST(XSimCore, SectionSettingsOnlyValidationWouldRefuse) {
  auto store = [](ZARN_XSECTIONMODE *field, int v) { memcpy(field, &v, sizeof v); };
  auto subdivision = [](real sx, real sy, real sz) {
    return [=](ZARN_XSECTIONPARAMETERS *p) {
      p->XSectionPathMode = SECTION_PATH_SUBDIV;
      p->minSpaceX = sx;
      p->minSpaceY = sy;
      p->minSpaceZ = sz;
    };
  };
  const struct {
    const char *name;
    std::function<void(ZARN_XSECTIONPARAMETERS *)> spoil;
    int code;
    const char *field;  // what the refusal names, the same from both
  } cases[] = {
      {"section mode 99", [&](ZARN_XSECTIONPARAMETERS *p) { store(&p->XSectionMode, 99); }, -15010,
       "XSectionParameters.XSectionMode is 99"},
      {"section mode -1", [&](ZARN_XSECTIONPARAMETERS *p) { store(&p->XSectionMode, -1); }, -15010,
       "XSectionParameters.XSectionMode is -1"},
      {"path mode 99",
       [](ZARN_XSECTIONPARAMETERS *p) {
         const int v = 99;
         memcpy(&p->XSectionPathMode, &v, sizeof v);
       },
       -15011, "XSectionParameters.XSectionPathMode is 99"},
      {"NaN spacing along x", subdivision(NAN, 2.0, 2.0), -15016, "XSectionParameters.minSpaceX is nan"},
      {"spacing of 1e308 along z", subdivision(2.0, 2.0, 1e308), -15016, "XSectionParameters.minSpaceZ is 1e+308"},
      {"infinite spacing along y", subdivision(2.0, INFINITY, 2.0), -15016, "XSectionParameters.minSpaceY is inf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    XSimInputFixture f;
    c.spoil(f.in.XSectionParameters);
    for (int nth : {0, 2}) {
      EXPECT_EQ(runX(&f.in, nth).code, c.code);
      EXPECT_EQ(ztest::refusalField(c.code), c.field);
      EXPECT_EQ(runCore(&f.in, nth).code, c.code);
      EXPECT_EQ(ztest::refusalField(c.code), c.field);
    }
    EXPECT_EQ(f.in.XSectionParameters->nsection, 0);
  }
  // a large but usable spacing, and a negative one asking for the ranges, still run
  for (real sx : {1e9, -1e308}) {
    XSimInputFixture f;
    subdivision(sx, 2.0, 2.0)(f.in.XSectionParameters);
    EXPECT_EQ(runCore(&f.in, 0).code, 0) << sx;
  }
}

// The entries of a manual path that the validation would refuse, given to the cores: the step
// that meets one names its entry.
TEST(XSimCore, APathEntryTheStepCannotRunIsNamed) {
  const struct {
    const char *name;
    std::vector<int> types, locs;
    int code;
    const char *field;
  } cases[] = {
      {"a section type outside the six", {0, 9}, {0, 0}, -15014, "XSectionParameters.sectionType[1] is 9"},
      {"an xy plane past the grid", {3, 0}, {0, 6}, -15020,
       "XSectionParameters.sectionLoc[1] is 6, outside the 6 xy sections of the grid"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    XSimInputFixture f;
    f.setManualPath(c.types, c.locs);
    for (int nth : {0, 2}) {
      EXPECT_EQ(runCore(&f.in, nth).code, c.code);
      EXPECT_EQ(ztest::refusalField(c.code), c.field);
    }
  }
}

// The small run of the pyramid sections: 20 x 16 x 10, x-z and y-z planes, two wells; the x-z
// sub-input asks for one pyramid level (x and z halved) in the given mode.
struct PyramidSectionRun : XSimInputFixture {
  Wells wells;
  explicit PyramidSectionRun(ZARN_PYRAMIDSIMULATIONMODE mode) : XSimInputFixture({20, 16, 10}) {
    setSlot(0, nullptr);
    setSlot(3, nullptr);
    setSlot(1, sectionSub(1, 30, 10, 0));
    setSlot(2, sectionSub(2, 24, 10, 1));
    in.XSectionParameters->XSectionMode = SECTION_XZ_YZ;
    in.XSectionParameters->XSectionPathMode = SECTION_PATH_POW_2;
    ZARN_XSUBSIMINPUT *xz = slot(1);
    ZARN_PYRAMIDGENERALPARAMETERS *gp = xz->pyramidGeneralParameters;
    gp->npyramidLevel = 1;
    gp->pyramidSimulationMode = mode;
    gp->kx = ztest::filledArray(1, 2);
    gp->ky = ztest::filledArray(1, 0);
    gp->kz = ztest::filledArray(1, 2);
    gp->factorNneighboringNode = ztest::filledArray(5, 1.0);
    gp->factorDistanceThreshold = ztest::filledArray(5, (real)1.0);
    gp->factorMaxScanFraction = ztest::filledArray(2, 1.0);
    xz->pyramidParameters[0].nlevel = 1;
    xz->pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
    wells = addWells(in, 5, 4, 14, 11);
  }
};

TEST(XSimCore, PyramidSectionsRunOnThePyramidDriver) {
  const ZARN_PYRAMIDSIMULATIONMODE modes[] = {PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, PYRAMID_SIM_HIERARCHICAL};
  for (ZARN_PYRAMIDSIMULATIONMODE mode : modes) {
    SCOPED_TRACE("pyramid mode " + std::to_string((int)mode));
    PyramidSectionRun run(mode);
    run.in.outputSectionTypeFlag = TRUE;
    run.in.outputSectionStepFlag = TRUE;
    const Result r = runX(&run.in, 0);
    ASSERT_EQ(r.code, 0);
    const size_t nxyz = 20 * 16 * 10;
    ASSERT_EQ(r.sim.size(), nxyz);
    ASSERT_EQ(r.typeMap.size(), nxyz);
    ASSERT_EQ(r.stepMap.size(), nxyz);
    for (size_t l = 0; l < nxyz; l++) {
      ASSERT_TRUE(r.sim[l] == 0.0 || r.sim[l] == 1.0 || r.sim[l] == 2.0) << l << ": " << r.sim[l];
      ASSERT_NE(r.stepMap[l], ZARN_MISSING_VALUE) << l;
    }
    for (size_t k = 0; k < run.wells.node.size(); k++) EXPECT_EQ(r.sim[run.wells.node[k]], run.wells.value[k]);
    // the x-z steps, which the pyramid driver runs, filled nodes of the grid
    EXPECT_NE(std::count(r.typeMap.begin(), r.typeMap.end(), 1.0), 0);
    // the sub-input's pyramid settings are shared, not consumed: the same input runs again alike
    const Result again = runX(&run.in, 0);
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(again.sim, r.sim);
    EXPECT_EQ(again.stepMap, r.stepMap);
    // the OpenMP core runs the x-z steps on the OpenMP pyramid driver, with the serial result,
    // through the entry points and called directly on the input they validated
    const Result core = runCore(&run.in, 0);
    ASSERT_EQ(core.code, 0);
    for (int nth : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(nth) + " threads");
      const Result omp = runX(&run.in, nth);
      ASSERT_EQ(omp.code, 0);
      EXPECT_EQ(omp.sim, r.sim);
      EXPECT_EQ(omp.typeMap, r.typeMap);
      EXPECT_EQ(omp.stepMap, r.stepMap);
      const Result ompCore = runCore(&run.in, nth);
      ASSERT_EQ(ompCore.code, 0);
      EXPECT_EQ(ompCore.sim, core.sim);
      EXPECT_EQ(ompCore.typeMap, core.typeMap);
      EXPECT_EQ(ompCore.stepMap, core.stepMap);
    }
    // without the level the x-z steps go to the single-grid engine, with another result
    run.slot(1)->pyramidGeneralParameters->npyramidLevel = 0;
    run.slot(1)->pyramidParameters[0].nlevel = 0;
    const Result single = runX(&run.in, 0);
    ASSERT_EQ(single.code, 0);
    EXPECT_NE(single.sim, r.sim);
  }
}

TEST(XSimEntry, VersionLines) {
  for (int nth : {0, 4}) {
    FILE *f = tmpfile();
    ASSERT_EQ(ZARNPrintVersionX((char *)"1.0", (char *)"20230914", nth > 0, nth, f), 0);
    const std::string text = ztest::contentOf(f);
    fclose(f);
    EXPECT_EQ(text, std::string(ZARN_SEPARATION_LINE_STAR) +
                        (nth > 0 ? "X-TOVRIK VERSION 1.0 / BUILD NUMBER 20230914 / OpenMP 4 thread(s)\n"
                                 : "X-TOVRIK VERSION 1.0 / BUILD NUMBER 20230914 / Serial\n") +
                        ZARN_SEPARATION_LINE_STAR);
  }
  FILE *f = tmpfile();
  ASSERT_EQ(ZARNPrintPreambleTovrikX(f), 0);
  const std::string banner = ztest::contentOf(f);
  fclose(f);
  size_t start = 1;
  while (start < banner.size() - 1) {
    const size_t end = banner.find('\n', start);
    EXPECT_EQ(end - start, 80u) << banner.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
