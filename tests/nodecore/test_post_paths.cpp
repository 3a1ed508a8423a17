// The loop of the post-processing paths: when it stops, the seed of each path, the codes that
// end it, and the closing lines of the report.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <climits>
#include <string>
#include <vector>

#include "nodecore/post_paths.hpp"

using namespace zarn::detail::sim;

namespace {

struct LoopCase {
  const char *what;
  int npostMax;
  long long prev;
  int flagged;                 // left by the main path
  std::vector<int> pathFlags;  // the flags each path raises, in turn
  int shuffleCode, runCode;    // returned by the shuffle or the run of the first path
  int paths;                   // paths run
  int result;
};

const LoopCase kLoopCases[] = {
    {"no path allowed", 0, 100, 5, {}, 0, 0, 0, 0},
    {"nothing flagged", 4, 100, 0, {}, 0, 0, 0, 0},
    {"the first path compared with prev", 4, 5, 5, {}, 0, 0, 0, 0},
    {"falling counts until the maximum", 3, 100, 10, {5, 3, 2}, 0, 0, 3, 0},
    {"a path that flags as many as the pass before is the last", 5, 100, 10, {6, 6, 1}, 0, 0, 2, 0},
    {"a path that flags more is the last", 5, 100, 10, {12, 1}, 0, 0, 1, 0},
    {"a path that flags nothing is the last", 5, 100, 10, {0, 1}, 0, 0, 1, 0},
    {"the shuffle's code", 3, 100, 10, {5}, -7, 0, 0, -7},
    {"an aborted job found after the shuffle", 3, 100, 10, {5}, -1000, 0, 0, -1000},
    {"the run's code", 3, 100, 10, {5}, 0, 42, 0, 42},
};

// What the loop wrote into the report.
std::string reportText(FILE *f) {
  fflush(f);
  rewind(f);
  std::string s;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

TEST(PostPathLoop, StopRuleCodesAndReport) {
  for (const LoopCase &c : kLoopCases) {
    SCOPED_TRACE(c.what);
    FILE *report = tmpfile();
    ASSERT_NE(report, nullptr);
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    int shuffles = 0, begins = 0, runs = 0, writes = 0;
    std::vector<int> written;
    auto shuffle = [&](ZARN_RANDCONTEXT *r) {
      EXPECT_EQ(r, &rc);
      shuffles++;
      return c.shuffleCode;
    };
    auto begin = [&](int p) {
      EXPECT_EQ(p, begins);
      begins++;
    };
    auto run = [&](int p, int, int *pathFlagged) {
      EXPECT_EQ(p, runs);
      EXPECT_EQ(*pathFlagged, 0);
      *pathFlagged = c.pathFlags[(size_t)runs++];
      return p == 0 ? c.runCode : 0;
    };
    auto writePath = [&](int p, int pathFlagged, double) {
      EXPECT_EQ(p, writes++);
      written.push_back(pathFlagged);
    };
    const int r = runPostPaths(c.npostMax, c.prev, c.flagged, 11, &rc, report, shuffle, begin, run, writePath);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(runs, c.paths + (c.runCode != 0 ? 1 : 0));
    EXPECT_EQ(writes, c.paths);
    EXPECT_EQ(written, std::vector<int>(c.pathFlags.begin(), c.pathFlags.begin() + c.paths));
    // a path begins only after its shuffle succeeded
    EXPECT_EQ(begins, c.shuffleCode != 0 ? 0 : shuffles);
    const std::string text = reportText(report);
    if (c.result == 0) {
      char last[64];
      snprintf(last, sizeof last, "#post-processing path(s) done: %3d\n", c.paths);
      EXPECT_EQ(text, std::string(ZARN_SEPARATION_LINE_PLUS) + last);
    } else {
      EXPECT_EQ(text, "");
    }
    fclose(report);
  }
}

// Path p is seeded with the realization seed plus 472 (p + 1), the sum wrapping as a 32-bit
// integer; the loop reseeds the random context with it before the shuffle.
TEST(PostPathLoop, SeedOfEveryPath) {
  const int seeds[] = {0, 11, -500, INT_MAX - 600, INT_MIN + 3};
  for (int seed : seeds) {
    SCOPED_TRACE(seed);
    ZARN_RANDCONTEXT rc, expected;
    ZARNInitRandContext(&rc);
    std::vector<int> P0s;
    std::vector<real> draws;
    auto shuffle = [&](ZARN_RANDCONTEXT *r) {
      draws.push_back(ZARNDoubleRand(0, r));
      return 0;
    };
    auto run = [&](int, int P0, int *pathFlagged) {
      P0s.push_back(P0);
      *pathFlagged = 3 - (int)P0s.size();
      return 0;
    };
    ASSERT_EQ(runPostPaths(2, 100, 3, seed, &rc, nullptr, shuffle, [](int) {}, run, [](int, int, double) {}), 0);
    ASSERT_EQ(P0s.size(), 2u);
    for (int p = 0; p < 2; p++) {
      const int P0 = (int)((unsigned)seed + 472u * (unsigned)(p + 1));
      EXPECT_EQ(P0s[(size_t)p], P0);
      ZARNInitRandContext(&expected);
      ZARNDoubleRand(P0, &expected);
      EXPECT_EQ(draws[(size_t)p], ZARNDoubleRand(0, &expected));
    }
  }
}

}  // namespace
