// The progress lines of whole runs through both entry points: the realization a line names never
// passes the count, the last line closes the last realization at 100 %, and within a
// realization the percentage of callback 2 moves.
#include <gtest/gtest.h>
#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver_fixture.hpp"

namespace {

struct Line {
  int realization, count, percent;
  double overall;
};

// The callback-2 lines of a run printed on standard output.
std::vector<Line> realizationLines(const std::string &out) {
  std::vector<Line> lines;
  std::istringstream in(out);
  std::string s;
  while (std::getline(in, s)) {
    const size_t at = s.find("realization ");
    if (at == std::string::npos) continue;
    Line l;
    if (sscanf(s.c_str() + at, "realization %d of %d: %d %%, over all: %lf %%", &l.realization, &l.count, &l.percent,
               &l.overall) == 4)
      lines.push_back(l);
  }
  return lines;
}

TEST(ProgressLines, ThreeRealizationsThroughBothEntryPoints) {
  for (int nth : {0, 1, 3}) {
    ztest::DriverRun d(30, 30, 60, 60, 3);
    testing::internal::CaptureStdout();
    const int code = nth == 0 ? ZARNSim(&d.in(), &d.out, &d.pm, ZARNUpdateProgressMonitor2)
                              : ZARNOMPSim(&d.in(), &d.out, &d.pm, ZARNUpdateProgressMonitor2, nth);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << nth;
    const std::vector<Line> lines = realizationLines(out);
    ASSERT_GE(lines.size(), 6u) << nth;
    int moving[3] = {0, 0, 0};
    for (size_t k = 0; k < lines.size(); k++) {
      const Line &l = lines[k];
      EXPECT_EQ(l.count, 3);
      EXPECT_GE(l.realization, 1) << nth;
      EXPECT_LE(l.realization, 3) << nth << " line " << k;
      EXPECT_LE(l.percent, 100);
      EXPECT_LE(l.overall, 100.0);
      if (k > 0 && lines[k - 1].realization == l.realization) {
        EXPECT_GE(l.percent, lines[k - 1].percent) << nth << " line " << k;
        EXPECT_GE(l.overall, lines[k - 1].overall) << nth << " line " << k;
        if (l.percent > lines[k - 1].percent) moving[l.realization - 1]++;
      }
    }
    for (int r = 0; r < 3; r++) EXPECT_GT(moving[r], 0) << "realization " << r + 1 << ", nth " << nth;
    EXPECT_EQ(lines.back().realization, 3);
    EXPECT_EQ(lines.back().percent, 100);
    EXPECT_DOUBLE_EQ(lines.back().overall, 100.0);
  }
}

}  // namespace
