// Pyramid runs through the entry points, from a text input file with a pyramid block and from
// records: every pyramid mode runs on the library's own level simulators and writes the files of
// its levels, and the OpenMP entry point writes the serial files for every thread count.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sim/driver_fixture.hpp"
#include "test_folders.hpp"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_input_validate.h"

namespace {

// A folder of its own, emptied and removed at the end.
struct Folder : ztest::TempFolder {
  Folder() : TempFolder("zarn_pyramid_entry") {}
};

// The text input file of a 12 x 12 unconditional run of two realizations with two pyramid
// levels in the given mode, reading ti.gslib and writing into the folder (the level files go
// to the working folder, as a simulation name is a plain name).
std::string inputText(const std::string &dir, const char *mode, int seed) {
  return std::string("// a pyramid run\nsim\n") + "12 12 1\n1.0 1.0 1.0\n0.0 0.0 0.0\n1\nfacies 1 %d\n" +
         "OUTPUT_SIM_ONE_FILE_PER_REALIZATION " + dir + "/real\n0\n0\n0\n0\n0\n1\n" + dir +
         "/ti.gslib\n0\n0\n0\n0\n0\n" +
         "0.0\nNORMALIZING_LINEAR\nSEARCHNEIGHBORHOOD_RADIUS_MANUAL 4 4 0\nSEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE\n" +
         "SEARCHNEIGHBORHOOD_ROTATION_OFF\n0\n12\n0\n1.0\nRESCALING_NONE\n0\n0\n1.0\nSIM_ONE_BY_ONE "
         "PATH_RANDOM\n0.05\n" +
         "0\n0\n0\n0.25\n"
         "// pyramid: two levels of factors 2 2 0, the mode, default factors, then per variable\n"
         "2\n2 2 0\n2 2 0\n" +
         mode +
         "\nPYRAMID_NNEIGHBOR_ADAPTING_FACTOR_DEFAULT\nPYRAMID_THRESHOLD_ADAPTING_FACTOR_DEFAULT\n"
         "PYRAMID_MAX_SCAN_FRACTION_ADAPTING_FACTOR_DEFAULT\n"
         "2 PYRAMID_CATEGORICAL_AUTO 1 1\n0\n0\n"
         "0.0\n0\n" +
         std::to_string(seed) + " 1\n2\nEND\n";
}

// Reads and validates the input file, then runs it with the serial entry point (or the OpenMP
// one with nth threads) in the working folder; the realizations come back in reals.
int runFileHere(const std::string &fileName, std::vector<real> *reals, int nth) {
  ZARN_SIMINPUT *in = nullptr;
  int err = ZARNImportSimInput(fileName.c_str(), &in);
  if (err) return err;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  int inputError = 0;
  err = ZARNValidateSimInput(in, &pm, ztest::silent, &inputError);
  if (err == 0) err = inputError;
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  if (err == 0) {
    ZARNInitProgressMonitor(&pm);
    err = nth > 0 ? ZARNOMPSim(in, &out, &pm, ztest::silent, nth) : ZARNSim(in, &out, &pm, ztest::silent);
  }
  if (err == 0 && out.outputSimImage != nullptr)
    reals->assign(out.outputSimImage->var, out.outputSimImage->var + out.outputSimImage->nxyzv);
  ZARNFreeSimOutput(&out);
  ZARNFreeSimInput(in);
  ZARNFree(in);
  return err;
}

// The same in the folder of the input file, where the level files go.
int runFile(const std::string &fileName, std::vector<real> *reals, int nth = 0) {
  // the level files are written into the working folder: the input file's own
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return -1;
  const std::string dir = fileName.substr(0, fileName.rfind('/'));
  if (chdir(dir.c_str()) != 0) return -1;
  const int err = runFileHere(fileName, reals, nth);
  if (chdir(cwd) != 0) return -1;
  return err;
}
void writeTrainingImage(const std::string &dir) {
  ZARN_IMAGE *ti = ztest::newImage(ztest::GridShape{24, 24, 1}, {"facies"}, 0.0);
  const std::vector<real> v = ztest::channels(24, 24, 8, 3);
  for (int i = 0; i < 24 * 24; i++) ti->var[i] = v[i];
  FILE *f = fopen((dir + "/ti.gslib").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ZARNWriteImage(ti, (char *)"%d", 0, f), 0);
  fclose(f);
  ZARNFreeImage(ti);
  ZARNFree(ti);
}

void writeText(const std::string &name, const std::string &text) {
  FILE *f = fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text.c_str(), f);
  fclose(f);
}

// Writes the training image and the input file of a run in the given mode with the given seed
// into the folder; the input file's name.
std::string writeRun(const Folder &dir, const char *mode, int seed) {
  writeTrainingImage(dir.path);
  const std::string file = dir.path + "/run.in";
  writeText(file, inputText(dir.path, mode, seed));
  return file;
}

// A text input file runs as a console run: the realizations are read back from their files.
TEST(SimPyramidEntry, EveryModeFromATextInputFile) {
  for (const char *mode :
       {"PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION", "PYRAMID_SIM_HIERARCHICAL", "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE"}) {
    SCOPED_TRACE(mode);
    Folder dir;
    const std::string file = writeRun(dir, mode, 2024);
    std::vector<real> unused;
    auto realization = [&](int r) {
      return ztest::fileBytes(dir.path + (r ? "/real_real00001.gslib" : "/real_real00000.gslib"));
    };
    ASSERT_EQ(runFile(file, &unused), 0);
    const std::vector<std::string> files = dir.files();
    for (const char *f : {"real_real00001.gslib", "sim_pyr_lev001_real00000.gslib", "sim_pyr_lev002_real00001.gslib"})
      EXPECT_NE(std::find(files.begin(), files.end(), f), files.end()) << f;
    const std::string first[2] = {realization(0), realization(1)};
    EXPECT_FALSE(first[0].empty());
    EXPECT_NE(first[0], first[1]);
    ASSERT_EQ(runFile(file, &unused), 0);
    EXPECT_EQ(realization(0), first[0]);
    EXPECT_EQ(realization(1), first[1]);
    writeText(file, inputText(dir.path, mode, 2025));
    ASSERT_EQ(runFile(file, &unused), 0);
    EXPECT_NE(realization(0), first[0]);
  }
}

// The files of the folder by name.
std::map<std::string, std::string> folderFiles(const Folder &dir) {
  std::map<std::string, std::string> out;
  for (const std::string &f : dir.files()) out[f] = ztest::fileBytes(dir.path + "/" + f);
  return out;
}

// ZARNOMPSim hands pyramid runs to the OpenMP pyramid driver: the realizations and level files of
// every mode are those of ZARNSim for 1, 2 and 8 threads.
TEST(OmpPyramidDriver, EntryPointsWriteTheSameFiles) {
  for (const char *mode :
       {"PYRAMID_SIM_HIERARCHICAL", "PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION", "PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE"}) {
    SCOPED_TRACE(mode);
    Folder dir;
    const std::string file = writeRun(dir, mode, 77);
    std::vector<real> serialReals;
    ASSERT_EQ(runFile(file, &serialReals), 0);
    const std::map<std::string, std::string> serial = folderFiles(dir);
    EXPECT_EQ(serial.size(), 2u + 2u + 4u);  // input, training image, realizations, levels
    for (int nth : {1, 2, 8}) {
      SCOPED_TRACE(nth);
      for (const auto &f : serial)
        if (f.first != "run.in" && f.first != "ti.gslib") unlink((dir.path + "/" + f.first).c_str());
      std::vector<real> reals;
      ASSERT_EQ(runFile(file, &reals, nth), 0);
      EXPECT_EQ(folderFiles(dir), serial);
      EXPECT_EQ(reals, serialReals);
    }
  }
}

// One 64 x 64 pyramid run of two levels (x and y halved) through ZARNSim (nth 0) or ZARNOMPSim,
// with three hard data, a realization file and the level files written into dir; the output
// record's realization and levels come back in images.
int runRecord(ZARN_PYRAMIDSIMULATIONMODE mode, int rotationUsage, const Folder &dir, int nth,
              std::vector<std::vector<real>> *images) {
  ztest::DriverRun d(64, 64, 64, 64, 1);
  ZARN_SIMINPUT &in = d.in();
  in.searchNeighborhoodParameters[0].rx = 6.0;
  in.searchNeighborhoodParameters[0].ry = 6.0;
  in.nneighboringNode[0] = 12;
  d.pyramid(mode, 2, 4 * 2 + 1, PYRAMID_CATEGORICAL_AUTO, TRUE);
  if (rotationUsage == 2) {
    in.rotationUsage = 2;
    in.rotationAzimuthValue = ztest::arrayOf<real>({-30.0, 40.0});
    in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
    in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
  }
  d.dataImage({{0, 1.0}, {64 * 20 + 33, 2.0}, {3000, 0.0}});
  in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
  in.outputSimImageFileName = ztest::nameTable({dir.path + "/real"}, ZARN_FILENAME_LENGTH);
  // the level files go to the working folder, as a simulation name is a plain name
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr || chdir(dir.path.c_str()) != 0) return -1;
  const int err = nth > 0 ? ZARNOMPSim(&in, &d.out, &d.pm, ztest::silent, nth) : d.run();
  if (chdir(cwd) != 0) return -1;
  images->clear();
  if (d.out.outputSimImage != nullptr)
    images->emplace_back(d.out.outputSimImage->var, d.out.outputSimImage->var + d.out.outputSimImage->nxyzv);
  for (int l = 0; l < d.out.npyramidLevel && d.out.outputSimImagePyramidLevel != nullptr; l++) {
    const ZARN_IMAGE *img = d.out.outputSimImagePyramidLevel[l];
    if (img != nullptr) images->emplace_back(img->var, img->var + img->nxyzv);
  }
  return err;
}

// ZARNOMPSim on records whose level 0 gives the level calls of 8 threads a team of 8 (4093
// positions to simulate) and level 1 a team of 4: the realization, the level files and the
// output record of ZARNSim in every mode and with the rotation drawn per candidate in the
// all-levels mode, for 1, 2 and 8 threads.
TEST(OmpPyramidDriver, EntryPointsOnRecordsWithFullTeams) {
  const struct {
    const char *name;
    ZARN_PYRAMIDSIMULATIONMODE mode;
    int rotationUsage;
  } cases[] = {{"mode 1", PYRAMID_SIM_HIERARCHICAL, 0},
               {"mode 2", PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 0},
               {"mode 3", PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 0},
               {"mode 3, rotation drawn", PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Folder dir;
    std::vector<std::vector<real>> serialImages;
    ASSERT_EQ(runRecord(c.mode, c.rotationUsage, dir, 0, &serialImages), 0);
    const std::map<std::string, std::string> serial = folderFiles(dir);
    EXPECT_EQ(serial.size(), 3u);  // the realization and both levels
    ASSERT_EQ(serialImages.size(), 3u);
    for (int nth : {1, 2, 8}) {
      SCOPED_TRACE(nth);
      for (const auto &f : serial) unlink((dir.path + "/" + f.first).c_str());
      std::vector<std::vector<real>> images;
      ASSERT_EQ(runRecord(c.mode, c.rotationUsage, dir, nth, &images), 0);
      EXPECT_EQ(folderFiles(dir), serial);
      EXPECT_EQ(images, serialImages);
    }
  }
}

}  // namespace
