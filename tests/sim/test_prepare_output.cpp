// Output preparation: output variables, file and map work images, output record.
#include <gtest/gtest.h>

#include <limits.h>

#include "prepare_fixture.hpp"

using namespace ztest;

namespace {

// Runs the output preparation and releases everything it allocated at the end of the test.
struct Output {
  ZARN_SIMOUTPUT out;
  int nOutVar = -1, nFileImage = -1;
  int *outVarIndex = nullptr;
  ZARN_IMAGE *fileImage = nullptr;
  ZARN_IMAGE *maps[4] = {nullptr, nullptr, nullptr, nullptr};
  Monitor m;
  Output() { ZARNInitSimOutput(&out); }
  ~Output() {
    ZARNFreeSimOutput(&out);
    ZARNFree(outVarIndex);
    if (fileImage != nullptr)
      for (int k = 0; k < nFileImage; k++) ZARNFreeImage(&fileImage[k]);
    ZARNFree(fileImage);
    for (ZARN_IMAGE *img : maps) {
      ZARNFreeImage(img);
      ZARNFree(img);
    }
  }
  int run(SimInput &s) {
    return ZARNSimPrepareOutput(&s.in, &out, &nOutVar, &outVarIndex, &nFileImage, &fileImage,
                                &maps[0], &maps[1], &maps[2], &maps[3], &m.pm, Monitor::cb);
  }
};

}  // namespace

// Two variables, the second flagged, three realizations, all in one file, with the error map.
TEST(PrepareOutput, AllInOneFile) {
  SimInput s({3, 2, 1}, {"a", "b"});
  s.in.outputVarFlag[0] = FALSE;
  s.in.nrealization = 3;
  s.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
  s.in.outputErrorFlag = TRUE;
  Output o;
  ASSERT_EQ(o.run(s), 0);
  EXPECT_EQ(o.nOutVar, 1);
  EXPECT_EQ(o.outVarIndex[0], 1);
  ASSERT_EQ(o.nFileImage, 1);
  EXPECT_EQ(o.fileImage[0].nvar, 3);
  EXPECT_EQ(o.fileImage[0].nxyzv, 18);
  EXPECT_EQ(ZARNCmpGrid(o.fileImage[0].grid, s.sim()->grid), 0);
  EXPECT_EQ(o.maps[0], nullptr);
  ASSERT_NE(o.maps[1], nullptr);
  EXPECT_EQ(o.maps[1]->nvar, 2);
  EXPECT_EQ(varOf(o.maps[1], 1), std::vector<real>(6, kMiss));
  EXPECT_EQ(o.out.nreal, 3);
  EXPECT_EQ(o.out.nvarSimPerReal, 1);
  EXPECT_EQ(o.out.originalVarIndex[0], 1);
  EXPECT_EQ(o.out.outputSimImage->nvar, 3);
  EXPECT_EQ(o.out.nvarErrorPerReal, 2);
  EXPECT_EQ(o.out.outputErrorImage->nvar, 6);
  EXPECT_EQ(o.out.outputPathIndexImage, nullptr);
}

// The other jobs, a variable-vector run, and a console run that leaves the record alone.
TEST(PrepareOutput, JobsAndRunKinds) {
  {
    SimInput s({2, 2, 1}, {"a", "b", "c"});
    s.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
    s.in.nrealization = 2;
    Output o;
    ASSERT_EQ(o.run(s), 0);
    ASSERT_EQ(o.nFileImage, 3);
    for (int k = 0; k < 3; k++) EXPECT_EQ(o.fileImage[k].nvar, 2);
  }
  {
    SimInput s({2, 2, 1}, {"a", "b"});
    s.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_VARIABLE;
    s.in.outputVarFlag[0] = s.in.outputVarFlag[1] = FALSE;
    Output o;
    ASSERT_EQ(o.run(s), 0);
    EXPECT_EQ(o.nOutVar, 0);
    EXPECT_EQ(o.nFileImage, 0);
    EXPECT_EQ(o.fileImage, nullptr);
    EXPECT_EQ(o.outVarIndex, nullptr);
  }
  {
    SimInput s({2, 2, 1}, {"a", "b", "c"});
    s.in.outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
    s.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
    s.in.nrealization = 4;
    s.in.outputErrorFlag = s.in.outputPathIndexFlag = TRUE;
    Output o;
    ASSERT_EQ(o.run(s), 0);
    ASSERT_EQ(o.nFileImage, 1);
    EXPECT_EQ(o.fileImage[0].nvar, 3);
    EXPECT_EQ(o.maps[1]->nvar, 1);
    EXPECT_EQ(o.out.nvarErrorPerReal, 1);
    EXPECT_EQ(o.out.outputErrorImage->nvar, 4);
    EXPECT_EQ(o.out.outputPathIndexImage->nvar, 4);
  }
  {
    SimInput s({2, 2, 1}, {"a"});
    s.in.consoleAppFlag = TRUE;
    s.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
    s.in.outputTiIndexFlag = TRUE;
    Output o;
    ASSERT_EQ(o.run(s), 0);
    EXPECT_EQ(o.nFileImage, 1);
    ASSERT_NE(o.maps[3], nullptr);
    EXPECT_EQ(o.out.nreal, 0);
    EXPECT_EQ(o.out.outputSimImage, nullptr);
    EXPECT_EQ(o.out.outputTiIndexImage, nullptr);
    EXPECT_EQ(o.out.originalVarIndex, nullptr);
  }
}

// An abort ends the preparation after its first allocation; what was allocated stays with its
// owner (released here).
TEST(PrepareOutput, Abort) {
  SimInput s({2, 2, 1}, {"a"});
  s.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
  s.in.outputErrorFlag = TRUE;
  Output o;
  o.m.pm.abortedJobFlag = TRUE;
  EXPECT_EQ(o.run(s), -1000);
  EXPECT_NE(o.outVarIndex, nullptr);
  EXPECT_EQ(o.fileImage, nullptr);
}

// A negative realization count is refused before any size is formed from it, for every job.
TEST(PrepareOutput, NegativeRealizationCountIsRefused) {
  for (int job : {OUTPUT_SIM_NO_FILE, OUTPUT_SIM_ALL_IN_ONE_FILE, OUTPUT_SIM_ONE_FILE_PER_VARIABLE,
                  OUTPUT_SIM_ONE_FILE_PER_REALIZATION})
    for (int n : {-1, INT_MIN}) {
      SimInput s({3, 2, 1}, {"a"});
      s.in.nrealization = n;
      s.in.outputSimJob = (ZARN_OUTPUTSIMJOB)job;
      Output o;
      EXPECT_EQ(o.run(s), -679) << job << " " << n;
      EXPECT_EQ(o.out.outputSimImage, nullptr);
    }
}
