// Output files and maps of the per-realization driver: names, contents by output job, maps in
// files and in the output record, console runs, and failures to open or write a file.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver_fixture.hpp"

using ztest::DriverRun;
using ztest::nameTable;
using ztest::ScratchDir;
using ztest::textOf;

namespace {

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Reads an image file written by the driver; the image is released by the caller.
int readImageFile(const std::string &path, ZARN_IMAGE *img) {
  FILE *f = fopen(path.c_str(), "r");
  if (f == nullptr) return -1;
  const int err = ZARNReadImage(img, 0, f);
  fclose(f);
  return err;
}

// A run of three realizations with an output job writing into dir.
void filesRun(DriverRun &d, ScratchDir &dir, ZARN_OUTPUTSIMJOB job) {
  ZARN_SIMINPUT &in = d.in();
  in.nrealization = 3;
  in.outputSimJob = job;
  in.formatStringVar = nameTable({"%d"}, 32);
  in.outputSimImageFileName = nameTable({dir.path + "/out.gslib"}, ZARN_FILENAME_LENGTH);
  d.dataImage({{0, 1.0}, {17, 2.0}});
}

TEST(SimDriverFiles, OneFilePerRealization) {
  ScratchDir dir;
  DriverRun d(10, 8, 20, 20);
  filesRun(d, dir, OUTPUT_SIM_ONE_FILE_PER_REALIZATION);
  ASSERT_EQ(d.run(), 0);
  EXPECT_FALSE(exists(dir.path + "/out.gslib"));
  for (int r = 0; r < 3; r++) {
    char name[64];
    snprintf(name, sizeof name, "/out.gslib_real%05d.gslib", r);
    const std::string path = dir.path + name;
    dir.files.push_back(path);
    ztest::OwnedImage img;
    ASSERT_EQ(readImageFile(path, &img.img), 0) << path;
    ASSERT_EQ(img.img.nvar, 1);
    EXPECT_EQ(std::string(img.img.varName[0]), "facies_real0000" + std::to_string(r));
    EXPECT_EQ(std::vector<real>(img.img.var, img.img.var + 80), d.realization(r));
  }
}

TEST(SimDriverFiles, AllInOneFileAndOneFilePerVariable) {
  for (ZARN_OUTPUTSIMJOB job : {OUTPUT_SIM_ALL_IN_ONE_FILE, OUTPUT_SIM_ONE_FILE_PER_VARIABLE}) {
    ScratchDir dir;
    DriverRun d(10, 8, 20, 20);
    filesRun(d, dir, job);
    ASSERT_EQ(d.run(), 0);
    const std::string path = dir.path + "/out.gslib";
    dir.files.push_back(path);
    ztest::OwnedImage img;
    ASSERT_EQ(readImageFile(path, &img.img), 0) << job;
    ASSERT_EQ(img.img.nvar, 3);
    for (int r = 0; r < 3; r++) {
      EXPECT_EQ(std::string(img.img.varName[r]), "facies_real0000" + std::to_string(r));
      EXPECT_EQ(std::vector<real>(img.img.var + 80 * r, img.img.var + 80 * (r + 1)), d.realization(r));
    }
  }
}

// The maps of a node-by-node run: the path index holds the order of visit from 0 and the
// missing value at the data; the other maps are filled at every simulated entry.
TEST(SimDriverFiles, MapsInFilesAndInTheOutputRecord) {
  ScratchDir dir;
  DriverRun d(10, 8, 20, 20);
  ZARN_SIMINPUT &in = d.in();
  in.nrealization = 2;
  d.dataImage({{0, 1.0}, {17, 2.0}});
  in.outputPathIndexFlag = TRUE;
  in.outputPathIndexFileName = textOf(dir.path + "/path");
  in.outputErrorFlag = TRUE;
  in.outputErrorFileName = textOf(dir.path + "/error");
  in.outputTiGridNodeIndexFlag = TRUE;  // filled, but no file
  in.outputTiIndexFlag = TRUE;
  in.outputTiIndexFileName = textOf(dir.path + "/tiIndex");
  ASSERT_EQ(d.run(), 0);
  ASSERT_EQ(d.out.nvarPathIndexPerReal, 1);
  for (int r = 0; r < 2; r++) {
    const real *p = d.out.outputPathIndexImage->var + 80 * r;
    EXPECT_EQ(p[0], ZARN_MISSING_VALUE);
    EXPECT_EQ(p[17], ZARN_MISSING_VALUE);
    std::vector<real> ranks;
    for (int i = 0; i < 80; i++)
      if (i != 0 && i != 17) ranks.push_back(p[i]);
    std::sort(ranks.begin(), ranks.end());
    for (int k = 0; k < 78; k++) ASSERT_EQ(ranks[k], k);
    const real *node = d.out.outputTiGridNodeIndexImage->var + 80 * r;
    const real *tiIndex = d.out.outputTiIndexImage->var + 80 * r;
    for (int i = 1; i < 80; i++) {
      if (i == 17) continue;
      EXPECT_GE(node[i], 0.0);
      EXPECT_LT(node[i], 400.0);
      EXPECT_EQ(tiIndex[i], 0.0);
    }
    EXPECT_EQ(std::string(d.out.outputErrorImage->varName[r]), "error_var000_real0000" + std::to_string(r));
    for (const char *base : {"/path", "/error", "/tiIndex"}) {
      const std::string path = dir.path + base + "_real0000" + std::to_string(r) + ".gslib";
      dir.files.push_back(path);
      ztest::OwnedImage img;
      ASSERT_EQ(readImageFile(path, &img.img), 0) << path;
    }
    EXPECT_FALSE(exists(dir.path + "/(null)_real00000.gslib"));
  }
  // the path order differs between the realizations
  EXPECT_FALSE(std::equal(d.out.outputPathIndexImage->var, d.out.outputPathIndexImage->var + 80,
                          d.out.outputPathIndexImage->var + 80));
}

TEST(SimDriverFiles, ConsoleRunWritesFilesButNotTheOutputRecord) {
  ScratchDir dir;
  DriverRun d(10, 8, 20, 20);
  filesRun(d, dir, OUTPUT_SIM_ALL_IN_ONE_FILE);
  d.in().consoleAppFlag = TRUE;
  ASSERT_EQ(d.run(), 0);
  dir.files.push_back(dir.path + "/out.gslib");
  EXPECT_TRUE(exists(dir.path + "/out.gslib"));
  EXPECT_EQ(d.out.outputSimImage, nullptr);
  EXPECT_EQ(d.out.nreal, 0);
  // the run worked on its own copy: the input's image keeps its name
  EXPECT_STREQ(d.in().simImage->varName[0], "facies");
}

TEST(SimDriverFiles, OpenAndWriteFailures) {
  struct Case {
    const char *name;
    ZARN_OUTPUTSIMJOB job;
    const char *file;
    int code;
  };
  const Case cases[] = {
      {"cannot open", OUTPUT_SIM_ALL_IN_ONE_FILE, "/nonexistent-dir-zarn/out.gslib", -110},
      {"cannot open per realization", OUTPUT_SIM_ONE_FILE_PER_REALIZATION, "/nonexistent-dir-zarn/out", -110},
      {"disk full", OUTPUT_SIM_ALL_IN_ONE_FILE, "/dev/full", -1039},
  };
  for (const Case &c : cases) {
    DriverRun d(10, 8, 20, 20, 2);
    d.in().outputSimJob = c.job;
    d.in().outputSimImageFileName = nameTable({c.file}, ZARN_FILENAME_LENGTH);
    EXPECT_EQ(d.run(), c.code) << c.name;
  }
  // a map file that cannot be opened stops the run before the realization is copied
  DriverRun d(10, 8, 20, 20, 2);
  d.in().outputErrorFlag = TRUE;
  d.in().outputErrorFileName = textOf("/nonexistent-dir-zarn/error");
  EXPECT_EQ(d.run(), -110);
  EXPECT_EQ(d.pm.currentRealization, 0);
}

TEST(SimDriverFiles, FormatListOfManyVariablesIsNotCut) {
  // four output variables with long formats: the joined list passes 256 characters
  ScratchDir dir;
  ztest::SimInputFixture fx(ztest::GridShape{6, 5, 1}, 4, ztest::GridShape{12, 12, 1});
  ZARN_SIMINPUT &in = fx.in;
  const std::string longFormat = "%" + std::string(70, '0') + "1.3f";
  in.formatStringVar = nameTable({longFormat, longFormat, longFormat, "%d"}, 128);
  in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
  in.outputSimImageFileName = nameTable({dir.path + "/many"}, ZARN_FILENAME_LENGTH);
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  const int err = ZARNSim(&in, &out, &pm, ztest::silent);
  ZARNFreeSimOutput(&out);
  ASSERT_EQ(err, 0);
  const std::string path = dir.path + "/many_real00000.gslib";
  dir.files.push_back(path);
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  const std::string text = ztest::contentOf(f);
  fclose(f);
  // the fourth variable is written as an integer, so its format was not lost
  const size_t lastLine = text.rfind('\n', text.size() - 2);
  const std::string row = text.substr(lastLine + 1);
  EXPECT_EQ(row.find('.', row.rfind(' ')), std::string::npos) << row;
}

}  // namespace

namespace {

// Node by node with two variables the path-index map has two variables per realization: a node
// whose first variable is a datum has the missing value there and a rank in the second.
TEST(SimDriverFiles, PathIndexOfTwoVariablesNodeByNode) {
  ztest::SimInputFixture fx(ztest::GridShape{6, 5, 1}, 2, ztest::GridShape{12, 12, 1});
  ZARN_SIMINPUT &in = fx.in;
  in.simImage->var[4] = 1.0;
  in.outputPathIndexFlag = TRUE;
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  ASSERT_EQ(ZARNSim(&in, &out, &pm, ztest::silent), 0);
  EXPECT_EQ(out.nvarPathIndexPerReal, 2);
  const real *p = out.outputPathIndexImage->var;
  EXPECT_EQ(p[4], ZARN_MISSING_VALUE);
  EXPECT_NE(p[30 + 4], ZARN_MISSING_VALUE);
  std::vector<real> ranks(p, p + 60);
  ranks.erase(ranks.begin() + 4);
  std::sort(ranks.begin(), ranks.end());
  for (int k = 0; k < 59; k++) EXPECT_EQ(ranks[k], k);
  EXPECT_STREQ(out.outputPathIndexImage->varName[1], "pathIndex_var001_real00000");
  ZARNFreeSimOutput(&out);
}

}  // namespace
