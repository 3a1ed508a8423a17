// An exported input runs as the record it was written from: the hard data a record holds in its
// simulation image (no data image) come back from the files, so that the imported input gives
// the same realizations, byte for byte, serial and OpenMP, on a single grid, with pyramid levels
// and with the simulation grid as training image; the second export writes the same files.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/driver_fixture.hpp"
#include "siminput/input_file_util.hpp"
#include "test_folders.hpp"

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

}  // namespace
