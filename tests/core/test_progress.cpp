// Progress monitor callbacks: abort, warning list, progress lines.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "core/zarn_core.h"

namespace {

// Drives the nine progress monitor callbacks with hand-set monitors and checks their return code,
// counters and printed text. A test gets a cleared monitor from fresh(), sets the fields that a
// run would set, and passes it with a callback to printed(), which captures standard output around
// the call. The callbacks keep their warning counts and list in the monitor itself, so consecutive
// calls on one monitor build on each other.
typedef int (*Callback)(ZARN_PROGRESSMONITOR *);
// The order matters: WarningsListedOncePerNumberAndCounted walks this table by index and expects
// silence from index 0 only. Its loop bound of 9 has to follow the length of the table.
const Callback kAll[] = {ZARNUpdateProgressMonitor0,   ZARNUpdateProgressMonitor1,
                         ZARNUpdateProgressMonitor2,   ZARNUpdateProgressMonitor3,
                         ZARNUpdateProgressMonitor4,   ZARNUpdateProgressMonitor1GI,
                         ZARNUpdateProgressMonitor2GI, ZARNUpdateProgressMonitor3GI,
                         ZARNUpdateProgressMonitor4GI};

// The memory is filled with 0x5a first, so a field that the initialisation leaves alone shows up
// as garbage instead of passing as a lucky zero.
ZARN_PROGRESSMONITOR fresh() {
  ZARN_PROGRESSMONITOR pm;
  memset(&pm, 0x5a, sizeof pm);
  ZARNInitProgressMonitor(&pm);
  return pm;
}

// Runs cb on pm and returns what it printed on standard output.
std::string printed(Callback cb, ZARN_PROGRESSMONITOR *pm, int *result = nullptr) {
  // The capture must start before the callback and be collected after it, and Google Test allows
  // one capture of standard output at a time.
  testing::internal::CaptureStdout();
  int r = cb(pm);
  if (result) *result = r;
  return testing::internal::GetCapturedStdout();
}

TEST(Progress, InitClearsCounters) {
  ZARN_PROGRESSMONITOR pm = fresh();
  EXPECT_EQ(pm.progressName[0], '\0');
  EXPECT_EQ(pm.nwarning + pm.nwarningNumber + pm.warningNumber + pm.nrealization, 0);
  EXPECT_EQ(pm.abortedJobFlag, FALSE);
}

TEST(Progress, AbortStopsEveryCallbackWithoutCounting) {
  for (Callback cb : kAll) {
    for (int warning : {0, 20}) {
      ZARN_PROGRESSMONITOR pm = fresh();
      pm.abortedJobFlag = TRUE;
      pm.warningNumber = warning;
      // With two realizations set, a callback could have a progress line to print, and warning 20
      // gives it a message too, so the empty output comes from the abort flag taking precedence
      // over both.
      pm.nrealization = 2;
      int r = 0;
      EXPECT_EQ(printed(cb, &pm, &r), "");
      EXPECT_EQ(r, -1000);
      EXPECT_EQ(pm.nwarning, 0);
      EXPECT_EQ(pm.nwarningNumber, 0);
    }
  }
}

TEST(Progress, WarningsListedOncePerNumberAndCounted) {
  for (int k = 0; k < 9; k++) {
    ZARN_PROGRESSMONITOR pm = fresh();
    pm.nrealization = 3;  // a pending warning suppresses the progress line
    std::string out;
    for (int code : {20, 38, 20, 20}) {
      // Set before each call, so the test does not depend on whether a callback leaves the number
      // in place.
      pm.warningNumber = code;
      out += printed(kAll[k], &pm);
    }
    EXPECT_EQ(pm.nwarning, 4);
    // Four calls with 20, 38, 20, 20 give a total of 4 but two distinct numbers, listed in order
    // of first appearance. The message is still printed for the repeats.
    EXPECT_EQ(pm.nwarningNumber, 2);
    EXPECT_EQ(pm.warningNumberList[0], 20);
    EXPECT_EQ(pm.warningNumberList[1], 38);
    std::string w20 = ZARNGetWarningMessage(20), w38 = ZARNGetWarningMessage(38);
    EXPECT_EQ(out, k == 0 ? "" : w20 + w38 + w20 + w20) << k;
  }
}

TEST(Progress, FullWarningListKeepsCounting) {
  ZARN_PROGRESSMONITOR pm = fresh();
  // All the codes differ, so the first ZARN_MAX_NWARNING fill the list and the last 10 can only
  // raise the total. The silent callback keeps the loop from printing.
  for (int code = 1; code <= ZARN_MAX_NWARNING + 10; code++) {
    pm.warningNumber = code;
    ZARNUpdateProgressMonitor0(&pm);
  }
  EXPECT_EQ(pm.nwarning, ZARN_MAX_NWARNING + 10);
  EXPECT_EQ(pm.nwarningNumber, ZARN_MAX_NWARNING);
}

TEST(Progress, ProgressLines) {
  ZARN_PROGRESSMONITOR pm = fresh();
  strcpy(pm.progressName, "abc");
  // nrealization 0: nothing printed.
  for (Callback cb : kAll) EXPECT_EQ(printed(cb, &pm), "");

  pm.nrealization = 4;
  // Counted from 0 in the monitor but from 1 on the line: 1 prints as realization 2. The overall
  // figure is (1 + 50/100) / 4 = 37.5 %, not the 75 stored below, which callbacks 3 and 4 print.
  pm.currentRealization = 1;
  pm.currentRealizationProgress = 50;
  pm.allRealizationProgress = 75;
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor0, &pm), "");
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor1, &pm), "");
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor2, &pm),
            "abcrealization     2 of     4:  50 %, over all:  37.500 %\n");
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor2GI, &pm),
            "abcrealization     2 of     4:  50 %, over all:  37.500 %\n");
  pm.currentRealization = 3;
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor3, &pm),
            "abc 75 %     /     Realization(s) done:     3 of     4\n");
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor4, &pm), "abc 75 %\n");
}

}  // namespace

namespace {

// The lines a run prints as the drivers and kernels advance the monitor: the kernels raise only
// the whole-run percentage, the drivers count the realizations done, past the last at the end.
TEST(Progress, RunLinesNeverPassTheCountAndTheirPercentagesMove) {
  struct Step {
    int currentRealization, allRealizationProgress;
    const char *line2, *line3;
  };
  // The realization percentage follows from the whole-run one: 20 * 3 - 0 * 100 = 60. At 33 with
  // one realization done, 33 * 3 - 100 = -1 shows as 0, and the overall figure becomes 1/3 =
  // 33.333 %.
  const Step steps[] = {
      {0, 10, "realization     1 of     3:  30 %, over all:  10.000 %\n", " 10 %     /     Realization(s) done:     0 of     3\n"},
      {0, 20, "realization     1 of     3:  60 %, over all:  20.000 %\n", " 20 %     /     Realization(s) done:     0 of     3\n"},
      {1, 33, "realization     2 of     3:   0 %, over all:  33.333 %\n", " 33 %     /     Realization(s) done:     1 of     3\n"},
      {1, 50, "realization     2 of     3:  50 %, over all:  50.000 %\n", " 50 %     /     Realization(s) done:     1 of     3\n"},
      {3, 100, "realization     3 of     3: 100 %, over all: 100.000 %\n", "100 %     /     Realization(s) done:     3 of     3\n"},
      // a monitor used again without being cleared counts on
      {5, 166, "realization     3 of     3: 100 %, over all: 100.000 %\n", "100 %     /     Realization(s) done:     3 of     3\n"},
  };
  // One monitor serves all the steps, as in a run. Its name is empty, so the lines start without a
  // prefix.
  ZARN_PROGRESSMONITOR pm = fresh();
  pm.nrealization = 3;
  for (const Step &s : steps) {
    pm.currentRealization = s.currentRealization;
    pm.allRealizationProgress = s.allRealizationProgress;
    EXPECT_EQ(printed(ZARNUpdateProgressMonitor2, &pm), s.line2) << s.currentRealization << " " << s.allRealizationProgress;
    EXPECT_EQ(printed(ZARNUpdateProgressMonitor3, &pm), s.line3) << s.currentRealization << " " << s.allRealizationProgress;
  }
  // A negative count prints nothing.
  pm.nrealization = -1;
  EXPECT_EQ(printed(ZARNUpdateProgressMonitor2, &pm), "");
}

}  // namespace
