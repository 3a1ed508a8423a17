// An exported input runs as the record it was written from: the hard data a record holds in its
// simulation image (no data image) come back from the files, so that the imported input gives
// the same realizations, byte for byte, serial and OpenMP, on a single grid, with pyramid levels
// and with the simulation grid as training image; the second export writes the same files. The
// fields a validation or an import completes (the rotation flag from the angles, radii and
// ratios left to their modes, default pyramid factors and post-processing values) come back as
// the run reads them, in a simulation input and in a sub-input of a cross-section input.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/driver_fixture.hpp"
#include "siminput/input_file_util.hpp"
#include "test_folders.hpp"
#include "xsim/xsim_fixture.hpp"

namespace {

using ztest::DriverRun;

// The realizations of one run of in, serial (nth 0) or OpenMP, in the working folder; the run
// returns 0.
std::vector<real> realizations(ZARN_SIMINPUT *in, int nth) {
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  const int err = nth == 0 ? ZARNSim(in, &out, &pm, ztest::silent) : ZARNOMPSim(in, &out, &pm, ztest::silent, nth);
  EXPECT_EQ(err, 0) << ZARNGetErrorMessage(-err);
  EXPECT_NE(out.outputSimImage, nullptr);
  std::vector<real> v;
  if (err == 0 && out.outputSimImage != nullptr)
    v.assign(out.outputSimImage->var, out.outputSimImage->var + out.outputSimImage->nxyzv);
  ZARNFreeSimOutput(&out);
  return v;
}

// The files an export of in writes into a new folder, name and bytes, joined.
std::string exportedFiles(ZARN_SIMINPUT *in, ztest::TempFolder &dir) {
  EXPECT_EQ(ZARNExportSimInput(in, dir.path.c_str(), "run", "\n", 1), 0);
  std::string all;
  for (const std::string &f : dir.files()) all += f + "\n" + ztest::fileBytes(dir.path + "/" + f);
  return all;
}

struct Case {
  const char *what;
  bool pyramid;  // one hierarchical level, its factors left to the default rule
  bool simGridAsTi;
};

TEST(SimInputExportRun, DataOfTheSimulationImageComeBackAndTheRunIsTheSame) {
  const Case cases[] = {{"single grid", false, false}, {"pyramid", true, false}, {"simulation grid as TI", false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DriverRun d(24, 24, 60, 60, 2);
    ZARN_SIMINPUT &in = d.in();
    ZARN_IMAGE *sim = in.simImage;
    // 36 informed nodes; with the grid as training image, its left half from the channels
    int informed = 0;
    for (int i = 0; i < d.nxyz(); i++) {
      const int x = i % 24, y = i / 24;
      if (c.simGridAsTi ? x < 12 : (x % 4 == 1 && y % 4 == 2)) {
        sim->var[i] = d.tiValues[x + 60 * y];
        informed++;
      }
    }
    if (c.simGridAsTi) {
      d.fx.setTrainImages({nullptr});
    } else {
      ASSERT_EQ(informed, 36);
    }
    if (c.pyramid) {
      d.pyramid(PYRAMID_SIM_HIERARCHICAL, 1, 5, PYRAMID_CATEGORICAL_AUTO, FALSE);
      ZARN_PYRAMIDGENERALPARAMETERS *g = in.pyramidGeneralParameters;
      for (real **a : {&g->factorNneighboringNode, &g->factorDistanceThreshold, &g->factorMaxScanFraction}) {
        ZARNFree(*a);
        *a = nullptr;
      }
    }
    ztest::TempFolder first("export_run");
    const std::string written = exportedFiles(&in, first);
    EXPECT_NE(written.find("run_dataImage0.gslib"), std::string::npos);
    ZARN_SIMINPUT *back = nullptr;
    {
      ztest::WorkingDir here(first.path);
      ASSERT_EQ(ZARNImportSimInput("run.in", &back), 0);
    }
    ASSERT_EQ(back->ndataImage, 1);
    int returned = 0;
    for (int i = 0; i < d.nxyz(); i++) returned += back->dataImage[0].var[i] == sim->var[i];
    EXPECT_EQ(returned, d.nxyz());
    // the second export of the imported input writes the same files
    ztest::TempFolder second("export_run");
    const std::string again = exportedFiles(back, second);
    EXPECT_TRUE(again == written) << "first difference at byte "
                                  << std::mismatch(again.begin(), again.end(), written.begin(), written.end()).first -
                                         again.begin();
    // the realizations are compared in the output records, which a console run (as an import
    // sets it) does not fill, and which the exporter's own output job does not need
    back->outputSimJob = in.outputSimJob;
    back->consoleAppFlag = in.consoleAppFlag;
    // a record runs with its factors given: those of the rule, which the import holds
    if (c.pyramid) {
      ASSERT_EQ(ztest::defaultLevelFactors(in), 0);
    }
    // With the simulation grid as training image, threads share the image they fill (warning
    // 100): a run of several threads is not reproducible, so the OpenMP form runs on one.
    for (int nth : {0, c.simGridAsTi ? 1 : 3}) {
      SCOPED_TRACE(nth);
      const std::vector<real> original = realizations(&in, nth);
      std::vector<real> imported;
      {
        ztest::WorkingDir here(first.path);
        imported = realizations(back, nth);
      }
      ASSERT_EQ(original.size(), (size_t)2 * d.nxyz());
      ASSERT_EQ(imported.size(), original.size());
      EXPECT_EQ(memcmp(imported.data(), original.data(), original.size() * sizeof(real)), 0);
      // the data are kept by the realizations
      for (int i = 0; i < d.nxyz(); i++)
        if (sim->var[i] != ZARN_MISSING_VALUE) {
          ASSERT_EQ(original[i], sim->var[i]) << i;
        }
    }
    ZARNFreeSimInput(back);
    ZARNFree(back);
  }
}

// The search-neighbourhood parameters of variable 0 of in.
ZARN_SEARCHNEIGHBORHOODPARAMETERS &neighbourhood(ZARN_SIMINPUT &in) { return in.searchNeighborhoodParameters[0]; }

// Angles given while the rotation flag stays 0, as a caller who sets only the angles leaves it.
void anglesOnly(ZARN_SEARCHNEIGHBORHOODPARAMETERS &p, real a1, real a2, real a3) {
  p.rotationFlag = FALSE;
  p.angle1 = a1;
  p.angle2 = a2;
  p.angle3 = a3;
}

// Post-processing of two paths on the values of variable 0 (those of the default rule of a 2-D
// grid), tolerance 0.05 so that nodes are post-processed, or (ruled) with no values, which the
// file leaves to the rule.
void postProcessing(ZARN_SIMINPUT &in, bool ruled) {
  in.tolerance = 0.05;
  in.npostProcessingPathMax = 2;
  if (ruled) return;
  in.postProcessingNneighboringNode = ztest::filledArray(1, 6);
  in.postProcessingNeighboringNodeDensity = ztest::filledArray(1, 1.0);
  in.postProcessingDistanceThreshold = ztest::filledArray(1, (real)0.02);
  in.postProcessingMaxScanFraction = ztest::filledArray(1, 0.2);
  in.postProcessingTolerance = 0.0;
}

struct CompletedCase {
  const char *what;
  void (*set)(ztest::DriverRun &d);
  // The record leaves a setting to a rule its run does not take (it refuses the record): the
  // record compared is the one imported from its export, which holds the rule's values.
  bool ruled;
  // The record is validated before its export, which completes it in place.
  bool validated;
};

// The realizations of in and of the input imported from its export, serial, and the two exports
// of the imported input (the second from the input imported from the first), which are the same.
struct RoundTrip {
  std::vector<real> original, imported;
  std::string firstExport, secondExport;
};

ZARN_SIMINPUT *importedFrom(const ztest::TempFolder &dir) {
  ZARN_SIMINPUT *back = nullptr;
  ztest::WorkingDir here(dir.path);
  EXPECT_EQ(ZARNImportSimInput("run.in", &back), 0);
  return back;
}

void releaseInput(ZARN_SIMINPUT *in) {
  if (in == nullptr) return;
  ZARNFreeSimInput(in);
  ZARNFree(in);
}

TEST(SimInputExportRun, FieldsTheRunCompletesComeBackAsTheRunReadsThem) {
  const CompletedCase cases[] = {
      {"azimuth, rotation flag 0", [](ztest::DriverRun &d) { anglesOnly(neighbourhood(d.in()), 30.0, 0.0, 0.0); },
       false, false},
      {"three angles, rotation flag 0, ratios from the radii",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), -50.0, 20.0, 10.0);
         neighbourhood(d.in()).anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS;
       },
       false, false},
      {"rotation flag 1, angles 0", [](ztest::DriverRun &d) { neighbourhood(d.in()).rotationFlag = TRUE; }, false,
       false},
      {"azimuth, rotation flag 0, validated first",
       [](ztest::DriverRun &d) { anglesOnly(neighbourhood(d.in()), 30.0, 0.0, 0.0); }, false, true},
      {"azimuth, rotation flag 0, large default radii",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), 40.0, 0.0, 0.0);
         neighbourhood(d.in()).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
       },
       false, false},
      {"radii from the training-image ranges, ratios from the radii",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), 25.0, 0.0, 0.0);
         neighbourhood(d.in()).radiusMode = SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT;
         neighbourhood(d.in()).anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY;
       },
       false, false},
      {"manual radii beyond the grid, rotation flag 0",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), 60.0, 0.0, 0.0);
         neighbourhood(d.in()).rx = neighbourhood(d.in()).ry = 80.0;
       },
       false, false},
      {"azimuth, rotation flag 0, in a hierarchical pyramid",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), 30.0, 0.0, 0.0);
         d.pyramid(PYRAMID_SIM_HIERARCHICAL, 1, 5, PYRAMID_CATEGORICAL_AUTO, FALSE);
       },
       false, false},
      {"azimuth, rotation flag 0, all levels one by one",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), 30.0, 0.0, 0.0);
         d.pyramid(PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 1, 2, PYRAMID_CATEGORICAL_AUTO, FALSE);
       },
       false, false},
      {"default pyramid factors",
       [](ztest::DriverRun &d) {
         d.pyramid(PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 2, 9, PYRAMID_CATEGORICAL_AUTO, FALSE);
         ASSERT_EQ(ztest::defaultLevelFactors(d.in()), 0);
       },
       false, false},
      {"pyramid factors left to their rule",
       [](ztest::DriverRun &d) {
         d.pyramid(PYRAMID_SIM_HIERARCHICAL, 1, 5, PYRAMID_CATEGORICAL_AUTO, FALSE);
         ZARN_PYRAMIDGENERALPARAMETERS *g = d.in().pyramidGeneralParameters;
         for (real **a : {&g->factorNneighboringNode, &g->factorDistanceThreshold, &g->factorMaxScanFraction}) {
           ZARNFree(*a);
           *a = nullptr;
         }
       },
       true, false},
      {"default post-processing values", [](ztest::DriverRun &d) { postProcessing(d.in(), false); }, false, false},
      {"post-processing left to its rule, rotation flag 0",
       [](ztest::DriverRun &d) {
         anglesOnly(neighbourhood(d.in()), 30.0, 0.0, 0.0);
         postProcessing(d.in(), true);
       },
       true, false},
  };
  for (const CompletedCase &c : cases) {
    SCOPED_TRACE(c.what);
    ztest::DriverRun d(20, 20, 60, 60, 2);
    c.set(d);
    if (c.validated) {
      int error = -1;
      ZARN_PROGRESSMONITOR pm;
      ZARNInitProgressMonitor(&pm);
      ASSERT_EQ(ZARNValidateSimInput(&d.in(), &pm, ztest::silent, &error), 0);
      ASSERT_EQ(error, 0);
    }
    ZARN_SIMINPUT *reference = &d.in();
    ztest::TempFolder ruledFolder("export_completed");
    ZARN_SIMINPUT *ruled = nullptr;
    if (c.ruled) {
      exportedFiles(&d.in(), ruledFolder);
      ruled = reference = importedFrom(ruledFolder);
      ASSERT_NE(ruled, nullptr);
      reference->outputSimJob = d.in().outputSimJob;
      reference->consoleAppFlag = d.in().consoleAppFlag;
    }
    ztest::TempFolder first("export_completed"), second("export_completed");
    const std::string written = exportedFiles(reference, first);
    ZARN_SIMINPUT *back = importedFrom(first);
    ASSERT_NE(back, nullptr);
    back->outputSimJob = reference->outputSimJob;
    back->consoleAppFlag = reference->consoleAppFlag;
    // the imported input exports to the same files
    EXPECT_TRUE(exportedFiles(back, second) == written);
    std::vector<real> original, imported;
    {
      ztest::WorkingDir here(c.ruled ? ruledFolder.path : first.path);
      original = realizations(reference, 0);
    }
    {
      ztest::WorkingDir here(first.path);
      imported = realizations(back, 0);
    }
    ASSERT_EQ(original.size(), (size_t)2 * d.nxyz());
    ASSERT_EQ(imported.size(), original.size());
    int differ = 0;
    for (size_t i = 0; i < original.size(); i++) differ += memcmp(&original[i], &imported[i], sizeof(real)) != 0;
    EXPECT_EQ(differ, 0) << "of " << original.size() << " values";
    releaseInput(back);
    releaseInput(ruled);
  }
}

// The realizations of a cross-section run of in, serial; the run returns 0.
std::vector<real> xRealizations(ZARN_XSIMINPUT *in) {
  ZARN_XSIMOUTPUT out;
  ZARNInitXSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  const int err = ZARNXSim(in, &out, &pm, ztest::silent);
  EXPECT_EQ(err, 0) << ZARNGetErrorMessage(-err);
  std::vector<real> v;
  if (err == 0 && out.outputSimImage != nullptr)
    v.assign(out.outputSimImage->var, out.outputSimImage->var + out.outputSimImage->nxyzv);
  ZARNFreeXSimOutput(&out);
  return v;
}

TEST(SimInputExportRun, AnglesOfACrossSectionSubInputComeBackAsTheRunReadsThem) {
  // the angles of the x-y sections, with the rotation flag 0, and those of the z lines too
  const struct {
    const char *what;
    bool lines;
  } cases[] = {{"x-y sections", false}, {"x-y sections and z lines", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ztest::XSimInputFixture f({20, 20, 3});
    f.in.nrealization = 2;
    ZARN_SEARCHNEIGHBORHOODPARAMETERS &xy = f.in.XSubSimInput_xy->searchNeighborhoodParameters[0];
    xy.rx = xy.ry = 4.0;
    anglesOnly(xy, 35.0, 0.0, 0.0);
    if (c.lines) anglesOnly(f.in.XSubSimInput_z->searchNeighborhoodParameters[0], 0.0, 20.0, 0.0);
    ztest::TempFolder first("export_completed");
    ASSERT_EQ(ZARNExportXSimInput(&f.in, first.path.c_str(), "run", "\n", 1), 0);
    ZARN_XSIMINPUT *back = nullptr;
    {
      ztest::WorkingDir here(first.path);
      ASSERT_EQ(ZARNImportXSimInput("run.in", &back), 0);
    }
    back->outputSimJob = f.in.outputSimJob;
    back->consoleAppFlag = f.in.consoleAppFlag;
    const std::vector<real> original = xRealizations(&f.in);
    std::vector<real> imported;
    {
      ztest::WorkingDir here(first.path);
      imported = xRealizations(back);
    }
    ASSERT_EQ(original.size(), (size_t)2 * 20 * 20 * 3);
    ASSERT_EQ(imported.size(), original.size());
    EXPECT_EQ(memcmp(imported.data(), original.data(), original.size() * sizeof(real)), 0);
    ZARNFreeXSimInput(back);
    ZARNFree(back);
  }
}

}  // namespace
