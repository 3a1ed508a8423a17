// Tests of the OpenMP single-level simulators: with 1, 2 and 8 threads they leave what their
// serial twins leave (values, statuses, maps, flagged counts, report but for CPU lines), and
// they refuse bad thread counts, missing arrays, skip counts, training images and transform
// settings before anything is simulated.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "pyramid/level_sim_fixture.hpp"

namespace {

using ztest::KernelFixture;
using ztest::LevelCase;
using ztest::Outcome;
using ztest::SkipLevel;
using ztest::buildMixed;
using ztest::expectSameOutcome;

// One thread is among the counts so that the OpenMP code path is compared with the serial one
// without any interleaving. The callback test relies on it as the single count whose whole outcome
// is compared.
constexpr int kThreadCounts[] = {1, 2, 8};

// The post-processing paths a report says were done.
int postPathsDone(const std::string &report) {
  const std::string key = "#post-processing path(s) done:";
  const size_t at = report.find(key);
  // The result is -1 when the report lacks the line, which keeps "no such line" apart from "0
  // paths done". atoi skips the blanks after the colon and stops at the first non-digit, so a line
  // ending in "done:  2" gives 2.
  return at == std::string::npos ? -1 : atoi(report.c_str() + at + key.size());
}

TEST(OmpSingleLevel, EqualsTheSerialSimulatorForEveryThreadCount) {
  const struct {
    const char *what;
    bool vector, inequality;
    int nti, transform, npost;
    real tolerance;
  } cases[] = {
      {"one-by-one", false, false, 1, 0, 2, 0.05},
      {"variable-vector", true, false, 1, 0, 2, 0.05},
      {"inequality data, density 0.7", false, true, 1, 0, 2, 0.05},
      {"inequality data on the vector path", true, true, 1, 0, 2, 0.05},
      {"two training images", false, false, 2, 0, 2, 0.05},
      {"two training images, vector path, inequality", true, true, 2, 0, 2, 0.05},
      {"fixed homothety", false, true, 2, 1, 2, 0.05},
      {"three post-processing paths", false, true, 1, 0, 3, 0.01},
      {"three post-processing paths, vector path", true, false, 2, 0, 3, 0.01},
      {"no post-processing", false, false, 1, 0, 0, 0.05},
  };
  // One LevelCase serves the serial run and then the three threaded runs, so the comparison holds
  // only while runLevel starts from the same content on each call.
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    LevelCase c;
    buildMixed(c, cs.vector, cs.inequality, cs.nti, cs.transform);
    c.f.in.npostProcessingPathMax = cs.npost;
    c.f.in.tolerance = c.f.in.postProcessingTolerance = cs.tolerance;
    // Both counters start at 3 rather than 0: if one simulator added to the count and the other
    // overwrote it, the two would end 3 apart.
    int serialDone = 3;
    const Outcome serial = c.runLevel(41, &serialDone, 2000);
    // A refusal must end the test here, since two runs refused alike would otherwise pass as
    // equal.
    ASSERT_EQ(serial.code, 0);
    // The line has to be in the report exactly when post-processing was asked for; with npost 0
    // the helper gives -1 and both sides are false.
    EXPECT_EQ(postPathsDone(serial.report) >= 0, cs.npost > 0);
    for (int nth : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      int done = 3;
      // The two zeros are the skip counts of the path and of the check. The last argument selects
      // the OpenMP simulator and its thread count; the serial call above leaves it out.
      const Outcome omp = c.runLevel(41, &done, 2000, 0, 0, nth);
      expectSameOutcome(serial, omp);
      EXPECT_EQ(done, serialDone);
    }
  }
}

TEST(OmpSingleLevel, TransformFormEqualsTheSerialTransformForm) {
  for (int vector = 0; vector < 2; vector++)
    for (int inequality = 0; inequality < 2; inequality++) {
      SCOPED_TRACE(testing::Message() << "vector " << vector << " inequality " << inequality);
      LevelCase c;
      // The last argument is 2 for the transform form; the table of the first test uses 0 and 1,
      // where 1 is the fixed homothety.
      buildMixed(c, vector, inequality, 2, 2);
      int serialDone = 0;
      const Outcome serial = c.runLevel(13, &serialDone, 1000);
      ASSERT_EQ(serial.code, 0);
      for (int nth : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << nth << " threads");
        int done = 0;
        expectSameOutcome(serial, c.runLevel(13, &done, 1000, 0, 0, nth));
        EXPECT_EQ(done, serialDone);
      }
    }
}

TEST(OmpSingleLevel, SkippedVariablesAsInTheSerialSimulator) {
  const struct {
    int nskipPath, nskipCheck;
    bool vector, bounded;
  } cases[] = {
      {2, 0, false, false}, {2, 1, false, false}, {2, 1, true, false}, {2, 1, false, true}, {2, 1, true, true},
      {1, 0, false, false},
  };
  for (const auto &cs : cases) {
    SCOPED_TRACE(testing::Message() << "skip path " << cs.nskipPath << " check " << cs.nskipCheck << " vector "
                                    << cs.vector << " bounded " << cs.bounded);
    SkipLevel serialLevel;
    serialLevel.c.f.in.npostProcessingPathMax = 2;
    const Outcome serial = serialLevel.run(cs.nskipPath, cs.nskipCheck, cs.vector, cs.bounded);
    ASSERT_EQ(serial.code, 0);
    for (int nth : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      // Each run gets a fresh SkipLevel, so the post-processing setting made on the serial one has
      // to be repeated here or the outcomes would differ.
      SkipLevel s;
      s.c.f.in.npostProcessingPathMax = 2;
      expectSameOutcome(serial, s.run(cs.nskipPath, cs.nskipCheck, cs.vector, cs.bounded, nth));
    }
  }
}

// A callback that stops the run once the progress reaches a third.
int stopAtAThird(ZARN_PROGRESSMONITOR *pm) { return pm->warningNumber == 0 && pm->allRealizationProgress >= 33 ? 9 : 0; }

TEST(OmpSingleLevel, StopsWithTheCallbacksValue) {
  for (int vector = 0; vector < 2; vector++) {
    SCOPED_TRACE(testing::Message() << "vector " << vector);
    LevelCase c;
    buildMixed(c, vector, false, 1, 0);
    c.f.callback = stopAtAThird;
    int serialDone = 0;
    const Outcome serial = c.runLevel(5, &serialDone, 480);
    // The callback's 9 must come back as the code of the run, which also proves that the run was
    // cut short rather than finished.
    ASSERT_EQ(serial.code, 9);
    for (int nth : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      int done = 0;
      const Outcome omp = c.runLevel(5, &done, 480, 0, 0, nth);
      EXPECT_EQ(omp.code, 9);
      // thread 0 stops at the position where the serial walk stops
      EXPECT_EQ(done, serialDone);
      // With more threads the others can be at different positions when thread 0 stops, so the
      // values left behind are compared for one thread only.
      if (nth == 1) expectSameOutcome(serial, omp);
    }
  }
}

TEST(OmpSingleLevel, LevelAsTrainingImageRunsPostProcessingOnOneThread) {
  LevelCase c;
  buildMixed(c, false, false, 1, 0);
  c.simGridAsTi = TRUE;  // only the thread count of post-processing changes: the images differ
  int serialDone = 0;
  const Outcome serial = c.runLevel(8, &serialDone, 1000);
  ASSERT_EQ(serial.code, 0);
  int done = 0;
  expectSameOutcome(serial, c.runLevel(8, &done, 1000, 0, 0, 8));
}

TEST(OmpSingleLevel, RefusesBadArgumentsBeforeSimulating) {
  const struct {
    const char *what;
    int code;
  } cases[] = {
      {"no thread", -99},
      {"too many threads", -98},
      {"negative thread count", -99},
      {"skip count of the path", -3690},
      {"skip count of the check", -3691},
      {"no node status", -20},
      {"no neighbourhood offsets", -20},
      {"training image without an informed value", -547},
      {"transform form without a range", -1701},
      {"skip count of the check before no thread", -3691},
      {"no thread before the transform form's range", -99},
  };
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    LevelCase c;
    buildMixed(c, false, false, 1, 0);
    const std::string what = cs.what;
    int nth = 4, nskipPath = 0, nskipCheck = 0;
    // Faults are chosen by the text of the case name, so renaming a case can drop its fault.
    // Matching a part lets one name set two faults and so pin the order of the checks: "skip count
    // of the check before no thread" sets nskipCheck 1 and nth 0 and expects -3691, while nth 0
    // with the transform form expects -99.
    const auto has = [&](const char *part) { return what.find(part) != std::string::npos; };
    if (has("no thread")) nth = 0;
    // One above 1024, the highest count that the pyramid driver's refusal test treats as valid.
    if (what == "too many threads") nth = 1025;
    if (what == "negative thread count") nth = -3;
    if (what == "skip count of the path") nskipPath = 2;
    if (has("skip count of the check")) nskipCheck = 1;
    // Swapping with an empty temporary gives up the storage, whereas clear() would keep the buffer
    // and a non-null data pointer.
    if (what == "no node status") std::vector<int>().swap(c.f.status);
    if (what == "no neighbourhood offsets") std::vector<int>().swap(c.f.offset);
    if (what == "training image without an informed value")
    {
      // Each variable has 1200 nodes, so indices 1200 to 2399 are the whole of variable 1, and
      // variable 0 stays informed. The missing count is set by hand to agree with the blanked
      // values.
      for (int i = 1200; i < 2400; i++) c.f.ti[0].var[i] = ZARN_MISSING_VALUE;
      c.f.missingCount[0][1] = 1200;
    }
    if (has("transform form")) c.f.drawnTransform = true;
    // Copied after the fault is set, so that a later difference can come only from the run.
    const std::vector<real> before = c.f.values();
    int done = 0;
    const Outcome o = c.runLevel(3, &done, 100, nskipPath, nskipCheck, nth);
    EXPECT_EQ(o.code, cs.code);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(o.values, before);  // nothing pasted
  }
}

}  // namespace
