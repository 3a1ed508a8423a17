// The entry points run on a private copy of what a run changes: a second run of the same input
// record writes the same realization files byte for byte, and the record is left as it came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/driver_fixture.hpp"

using ztest::DriverRun;
using ztest::nameTable;
using ztest::ScratchDir;

namespace {

struct Case {
  const char *name;
  bool continuous;  // a rescaled continuous variable, whose training image is normalised in place
  bool transforms;  // homothety and rotation drawn in ranges, whose values are transformed in place
};

// The input of a case: data from an image and a point set, one realization file per realization.
void prepare(DriverRun &d, const Case &c, const std::string &prefix) {
  ZARN_SIMINPUT &in = d.in();
  in.nrealization = 3;
  in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
  in.formatStringVar = nameTable({c.continuous ? "%.17g" : "%d"}, 32);
  in.outputSimImageFileName = nameTable({prefix}, ZARN_FILENAME_LENGTH);
  if (c.continuous) {
    const int n = in.trainImage[0].grid->nxyz, nx = in.trainImage[0].grid->nx;
    for (int i = 0; i < n; i++) in.trainImage[0].var[i] = 10.0 + 20.0 * ((i % nx) / (nx - 1.0)) + (i / nx % 3);
    in.distanceType[0] = 1;
    in.distanceThreshold[0] = 0.1;
    in.normalizingType = NORMALIZING_UNIFORM;
    in.rescalingMode[0] = RESCALING_MIN_MAX;
    in.rescalingTargetMin[0] = 0.0;
    in.rescalingTargetMax[0] = 1.0;
    d.dataImage({{3, 0.25}, {40, 0.75}});
  } else {
    d.dataImage({{3, 1.0}, {40, 2.0}});
  }
  in.ndataPointSet = 1;
  in.dataPointSet = ztest::filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(&in.dataPointSet[0]);
  ztest::allocPointSet(&in.dataPointSet[0], 1, std::vector<std::string>{"facies"});
  in.dataPointSet[0].x[0] = 5.5;
  in.dataPointSet[0].y[0] = 6.5;
  in.dataPointSet[0].z[0] = 0.5;
  in.dataPointSet[0].var[0] = c.continuous ? 0.5 : 2.0;
  if (c.transforms) {
    in.homothetyUsage = 2;
    in.homothetyXRatioValue = ztest::arrayOf<real>({0.8, 1.25});
    in.homothetyYRatioValue = ztest::arrayOf<real>({0.7, 1.4});
    in.homothetyZRatioValue = ztest::arrayOf<real>({1.0, 1.0});
    in.rotationUsage = 2;
    in.rotationAzimuthValue = ztest::arrayOf<real>({-30.0, 40.0});
    in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
    in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
  }
}

TEST(SimRerun, SameRecordTwiceGivesTheSameFiles) {
  const Case cases[] = {{"categorical", false, false},
                        {"rescaled continuous", true, false},
                        {"transforms in ranges", false, true}};
  for (const Case &c : cases) {
    for (int nth : {0, 2}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(nth));
      ScratchDir dir;
      DriverRun d(16, 12, 30, 30);
      prepare(d, c, dir.path + "/out");
      ZARN_SIMINPUT &in = d.in();
      std::string before, files[2];
      std::vector<std::vector<real>> reals[2];
      for (int run = 0; run < 2; run++) {
        ZARNFreeSimOutput(&d.out);
        ZARNInitSimOutput(&d.out);
        ZARNInitProgressMonitor(&d.pm);
        const int err = nth == 0 ? ZARNSim(&in, &d.out, &d.pm, ztest::silent)
                                 : ZARNOMPSim(&in, &d.out, &d.pm, ztest::silent, nth);
        ASSERT_EQ(err, 0);
        // validation completes the record on the first run; the run itself leaves it as it came
        if (run == 0) before = ztest::inputRecordBytes(in);
        else EXPECT_EQ(ztest::inputRecordBytes(in), before);
        for (int r = 0; r < 3; r++) {
          char name[64];
          snprintf(name, sizeof name, "/out_real%05d.gslib", r);
          dir.files.push_back(dir.path + name);
          files[run] += ztest::fileBytes(dir.path + name);
          reals[run].push_back(d.realization(r));
        }
      }
      EXPECT_FALSE(files[0].empty());
      EXPECT_EQ(files[0], files[1]);
      EXPECT_EQ(reals[0], reals[1]);
      // the realizations differ from each other, so equal files are not an accident
      EXPECT_NE(reals[0][0], reals[0][1]);
    }
  }
}

// The record as it came after a run: the data sets, the simulation image and the training image
// that is the simulation grid.
TEST(SimRerun, RecordKeepsItsDataAndImages) {
  DriverRun d(16, 12, 30, 30);
  ZARN_SIMINPUT &in = d.in();
  d.dataImage({{3, 1.0}});
  ASSERT_EQ(d.run(), 0);
  const std::string before = ztest::inputRecordBytes(in);
  ZARNFreeSimOutput(&d.out);
  ZARNInitSimOutput(&d.out);
  ASSERT_EQ(d.run(), 0);
  EXPECT_EQ(ztest::inputRecordBytes(in), before);
  EXPECT_EQ(in.ndataImage, 1);
  for (int i = 0; i < d.nxyz(); i++) ASSERT_EQ(in.simImage->var[i], ZARN_MISSING_VALUE) << i;
}

}  // namespace
