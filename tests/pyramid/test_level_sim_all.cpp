// Tests of the all-levels simulators: one level reproduces the single-grid kernels, the window
// of a node admits no candidate that reads outside some level's image, and a two-level run is
// the same with or without a report, writes the maps for level-0 nodes only, reseeds its
// post-processing positions from the path seed, refuses a level sequence that does not match
// its paths, and writes its report as the levels' blocks.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/error_codes.hpp"
#include "pyramid/level_sim_all_internal.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "tests/pyramid/all_levels_fixture.hpp"

namespace {

using ztest::AllLevels;
using ztest::KernelFixture;
using ztest::OwnedImage;
using ztest::TwoLevels;
using ztest::clampTo;
using ztest::clear;
using ztest::coarseOf;
using ztest::contentOf;
using ztest::fineOf;
using ztest::nodeMaps;
using zarn::detail::LagRange;
using zarn::detail::TiWindow;
using zarn::detail::pyramid::LevelChain;
using zarn::detail::pyramid::LevelLagBox;

// ---------------------------------------------------------------------------------------
// One level reproduces the single-grid kernels.

// The mixed level without data (its path starts at 0) and its output maps.
void buildOneLevel(KernelFixture &f, OwnedImage *maps, bool vector, bool inequality, int nti, int transform,
                   std::vector<real> &lo, std::vector<real> &hi) {
  ztest::buildMixedLevel(f, vector, inequality, nti, transform, false, lo, hi);
  for (int k = 0; k < 3; k++) ztest::allocImage(&maps[k].img, {24, 20, 1}, 2);
  f.errorImage = &maps[0].img;
  f.tiNodeImage = &maps[1].img;
  f.tiIndexImage = &maps[2].img;
}

// The number of post-processing paths a report says were run, -1 when it does not say.
int postPathsDone(const std::string &text) {
  const std::string label = "#post-processing path(s) done:";
  const size_t at = text.find(label);
  return at == std::string::npos ? -1 : atoi(text.c_str() + at + label.size());
}

// Each mixed level twice: with the post-processing tolerance of the main path, where the first
// post-processing path flags no fewer values than the main path and ends the loop, and with a
// loose one, where the flags fall and a second path runs.
TEST(AllLevels, OneLevelReproducesTheGridKernels) {
  int twoPaths = 0;  // cases whose kernel ran both post-processing paths
  ztest::forEachMixedLevel([&](bool vector, bool inequality, int nti, int transform) {
    for (int loose = 0; loose < 2; loose++) {
      SCOPED_TRACE(loose ? "loose post-processing tolerance" : "tolerance of the main path");
      KernelFixture f;
      OwnedImage maps[3];
      std::vector<real> lo, hi;
      buildOneLevel(f, maps, vector, inequality, nti, transform, lo, hi);
      if (loose) f.in.postProcessingTolerance = 1.0;
      ASSERT_EQ(f.pathStart, 0);
      real *loRow[2] = {lo.data(), lo.data() + 480}, *hiRow[2] = {hi.data(), hi.data() + 480};
      clear(maps);
      const std::vector<int> status0 = f.status;
      FILE *gridReport = tmpfile();
      ASSERT_EQ(f.run(99, gridReport, inequality ? loRow : nullptr, inequality ? hiRow : nullptr), 0);
      const int gridPaths = postPathsDone(ztest::contentOf(gridReport));
      fclose(gridReport);
      twoPaths += gridPaths == 2;
      const std::vector<real> values = f.values(), err = contentOf(maps[0]), node = contentOf(maps[1]),
                              index = contentOf(maps[2]);
      std::vector<int> status = f.status;
      for (int &s : status) s = !inequality && s == 5 ? 2 : s;

      f.status = status0;
      clear(maps);
      AllLevels al;
      al.mixedLevel(f, inequality, lo, hi);
      // one level: every position of the sequence is level 0
      FILE *report = tmpfile();
      ASSERT_EQ(al.run(99, report, f.drawnTransform), 0);
      EXPECT_EQ(memcmp(values.data(), f.values().data(), values.size() * sizeof(real)), 0);
      EXPECT_EQ(err, contentOf(maps[0]));
      EXPECT_EQ(node, contentOf(maps[1]));
      EXPECT_EQ(index, contentOf(maps[2]));
      EXPECT_EQ(status, f.status);
      const std::string text = ztest::contentOf(report);
      fclose(report);
      EXPECT_EQ(postPathsDone(text), gridPaths);
    }
  });
  EXPECT_GT(twoPaths, 0);
}

// ---------------------------------------------------------------------------------------
// The window of a node: no admitted candidate reads outside some level's image.

// Chains of two to four levels, factors 1 to 5 per axis, random lag boxes: a training-image
// node of any level is admitted exactly when every level's box, at the node's counterpart
// through the node maps, lies inside that level's image.
TEST(AllLevels, WindowAdmitsOnlyCandidatesReadingInsideEveryLevel) {
  std::mt19937 gen(37);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  int admitted = 0, refused = 0;
  for (int trial = 0; trial < 300; trial++) {
    const int nlevel = uniform(2, 4);
    std::vector<std::array<int, 3>> size((size_t)nlevel);
    std::vector<int> k[3], sh[3];
    size[0] = {uniform(4, 24), uniform(4, 20), uniform(1, 6)};
    for (int j = 0; j + 1 < nlevel; j++)
      for (int a = 0; a < 3; a++) {
        int kk = uniform(1, 5), s = 0, m = size[j][a];
        if (kk >= size[j][a]) kk = 1;
        if (kk >= 2) ZARNPyramidReduceDimension(size[j][a], kk, &m, &s);
        k[a].push_back(kk);
        sh[a].push_back(s);
        size[j + 1][a] = m;
      }
    std::vector<LevelLagBox> box((size_t)nlevel);
    for (auto &b : box)
      for (int a = 0; a < 3; a++) {
        b.lo[a] = -uniform(0, 3);
        b.hi[a] = uniform(0, 3);
      }
    // the maps the simulator reads, built by the pyramid rule
    std::vector<std::vector<int>> toCoarse((size_t)nlevel), toFine((size_t)nlevel);
    for (int j = 0; j + 1 < nlevel; j++) {
      const int kk[3] = {k[0][j], k[1][j], k[2][j]}, ss[3] = {sh[0][j], sh[1][j], sh[2][j]};
      nodeMaps(size[j].data(), size[j + 1].data(), kk, ss, toCoarse[j], toFine[j]);
    }
    LevelChain chain;
    chain.nlevel = nlevel;
    chain.size = reinterpret_cast<const int(*)[3]>(size.data());
    for (int a = 0; a < 3; a++) {
      chain.factor[a] = k[a].data();
      chain.shift[a] = sh[a].data();
    }
    std::vector<int> scratch((size_t)nlevel);
    std::vector<LagRange> lags((size_t)nlevel);
    for (int level = 0; level < nlevel; level++) {
      TiWindow w[3];
      zarn::detail::pyramid::allLevelsWindow(chain, level, box.data(), scratch.data(), lags.data(), w);
      const std::array<int, 3> &n = size[level];
      for (int z = 0; z < n[2]; z++)
        for (int y = 0; y < n[1]; y++)
          for (int x = 0; x < n[0]; x++) {
            const bool in = w[0].first <= x && x <= w[0].last && w[1].first <= y && y <= w[1].last &&
                            w[2].first <= z && z <= w[2].last;
            // counterparts through the maps, and the box of every level read around them
            std::vector<int> c((size_t)nlevel);
            c[level] = x + n[0] * (y + n[1] * z);
            for (int j = level - 1; j >= 0; j--) c[j] = toFine[j][c[j + 1]];
            for (int j = level + 1; j < nlevel; j++) c[j] = toCoarse[j - 1][c[j - 1]];
            // along each axis the rule itself, which the clamped maps follow wherever it stays inside
            bool inside = true;
            for (int a = 0; a < 3 && inside; a++) {
              const int p = a == 0 ? x : a == 1 ? y : z;
              auto fits = [&](int j, int q) { return q + box[j].lo[a] >= 0 && q + box[j].hi[a] <= size[j][a] - 1; };
              inside = fits(level, p);
              for (int j = level - 1, q = p; j >= 0 && inside; j--) inside = fits(j, q = fineOf(q, k[a][j], sh[a][j]));
              for (int j = level + 1, q = p; j < nlevel && inside; j++)
                inside = fits(j, q = coarseOf(q, k[a][j - 1], sh[a][j - 1]));
            }
            ASSERT_EQ(in, inside) << "trial " << trial << " level " << level << " node " << x << "," << y << "," << z;
            if (!in) {
              refused++;
              continue;
            }
            admitted++;
            // an admitted candidate reads every lag of every level inside that level's image
            for (int j = 0; j < nlevel; j++) {
              const int nx = size[j][0], nxy = nx * size[j][1];
              const int cx = c[j] % nxy % nx, cy = c[j] % nxy / nx, cz = c[j] / nxy;
              for (int a = 0; a < 3; a++) {
                const int q = a == 0 ? cx : a == 1 ? cy : cz;
                ASSERT_GE(q + box[j].lo[a], 0);
                ASSERT_LE(q + box[j].hi[a], size[j][a] - 1);
              }
            }
          }
    }
  }
  EXPECT_GT(admitted, 0);
  EXPECT_GT(refused, 0);
}

// Random pyramids of two or three levels, factors 1 to 5 per axis, random neighbourhood radii
// and images of unrelated sizes: both simulators fill every level (run under the address
// checker, a read outside an image's values is caught).
TEST(AllLevels, RandomPyramidsAreFilledReadingOnlyTheirImages) {
  std::mt19937 gen(38);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int trial = 0; trial < 24; trial++) {
    const int nlevel = uniform(2, 3);
    const bool drawn = trial % 3 == 2, vector = trial % 4 == 1;
    std::array<int, 3> g = {uniform(6, 14), uniform(6, 12), uniform(1, 3)}, t = {uniform(6, 20), uniform(6, 16), g[2]};
    ztest::RandomPyramid p(trial, nlevel, g, t, drawn, vector, 1, 11, 50, uniform,
                           [&](std::array<int, 3> &gs, std::array<int, 3> &ts) {
                             std::array<int, 3> k;
                             for (int a = 0; a < 3; a++) {
                               k[a] = std::min(uniform(1, 5), std::min(gs[a], ts[a]) - 1);
                               if (k[a] < 2) k[a] = 1;
                               int s;
                               if (k[a] >= 2) {
                                 ZARNPyramidReduceDimension(gs[a], k[a], &gs[a], &s);
                                 ZARNPyramidReduceDimension(ts[a], k[a], &ts[a], &s);
                               }
                             }
                             return k;
                           });
    SCOPED_TRACE(testing::Message() << "trial " << trial << " levels " << nlevel);
    ASSERT_EQ(p.al.run(trial + 1, nullptr, drawn), 0);
    for (auto &f : p.lv)
      for (int k = 0; k < f->sim.img.nxyzv; k++) ASSERT_NE(f->sim.img.var[k], ZARN_MISSING_VALUE);
  }
}

// ---------------------------------------------------------------------------------------
// Two levels.

TEST(AllLevels, TwoLevelsAreTheSameWithOrWithoutAReport) {
  for (int drawn = 0; drawn < 2; drawn++) {
    SCOPED_TRACE(drawn ? "drawn rotation" : "fixed lags");
    TwoLevels c;
    c.setForm(false, drawn);
    ASSERT_EQ(c.run(41, nullptr, drawn), 0);
    const std::vector<real> v0 = c.f0.values(), v1 = c.f1.values(), err = contentOf(c.maps[0]),
                            node = contentOf(c.maps[1]);
    const std::vector<int> s0 = c.f0.status, s1 = c.f1.status;
    FILE *report = tmpfile();
    ASSERT_EQ(c.run(41, report, drawn), 0);
    EXPECT_EQ(v0, c.f0.values());
    EXPECT_EQ(v1, c.f1.values());
    EXPECT_EQ(err, contentOf(c.maps[0]));
    EXPECT_EQ(node, contentOf(c.maps[1]));
    EXPECT_EQ(s0, c.f0.status);
    EXPECT_EQ(s1, c.f1.status);
    const std::string text = ztest::contentOf(report);
    fclose(report);
    EXPECT_NE(text.find("--- level   1 ---"), std::string::npos);
    if (drawn) {
      // the drawn transform reads neither the images' offsets nor their shifts
      c.al.dropUnread = true;
      ASSERT_EQ(c.run(41, nullptr, drawn), 0);
      EXPECT_EQ(v0, c.f0.values());
      EXPECT_EQ(v1, c.f1.values());
      c.al.dropUnread = false;
    }
    // every simulated value of both levels is informed
    for (real x : v0) EXPECT_NE(x, ZARN_MISSING_VALUE);
    for (real x : v1) EXPECT_NE(x, ZARN_MISSING_VALUE);
    // another seed gives another realization
    ASSERT_EQ(c.run(42, nullptr, drawn), 0);
    EXPECT_NE(v0, c.f0.values());
  }
}

// Levels with different post-processing budgets: a level without one keeps its main-path values
// while the other levels re-simulate theirs with events that span it.
TEST(AllLevels, ALevelWithoutPostProcessingKeepsItsValues) {
  TwoLevels c;
  c.al.postMax = {0, 0};
  ASSERT_EQ(c.run(11), 0);
  const std::vector<real> main0 = c.f0.values(), main1 = c.f1.values();
  for (int budgetless = 0; budgetless < 2; budgetless++) {
    SCOPED_TRACE(testing::Message() << "level without post-processing " << budgetless);
    c.al.postMax = {budgetless == 0 ? 0 : 2, budgetless == 1 ? 0 : 2};
    FILE *report = tmpfile();
    ASSERT_EQ(c.run(11, report), 0);
    const std::string text = ztest::contentOf(report);
    fclose(report);
    ASSERT_NE(text.find("Post-processing path   1 of   2:"), std::string::npos);
    EXPECT_EQ(budgetless == 0 ? main0 : main1, budgetless == 0 ? c.f0.values() : c.f1.values());
    EXPECT_NE(budgetless == 0 ? main1 : main0, budgetless == 0 ? c.f1.values() : c.f0.values());
  }
}

TEST(AllLevels, LevelZeroMapsAreWrittenForLevelZeroNodesOnly) {
  TwoLevels c;
  ASSERT_EQ(c.run(7), 0);
  const int n0 = 192;
  const std::vector<int> &status = c.status0;
  for (int k = 0; k < 3; k++) {
    const std::vector<real> m = contentOf(c.maps[k]);
    for (int i = 0; i < n0; i++) {
      // the data of level 0 lie at nodes that level-1 nodes share an index with
      if (status[i] == 0) {
        EXPECT_EQ(m[i], -1.0) << "map " << k << " node " << i;
      } else {
        EXPECT_NE(m[i], -1.0) << "map " << k << " node " << i;
      }
    }
  }
  // the level-0 data nodes include indices of level-1 nodes
  EXPECT_LT(0, c.f1.sim.img.grid->nxyz);
  EXPECT_EQ(status[13], 0);
}

// Every value is flagged (a negative tolerance) and re-simulated once; the post-processing
// event of level 0 spans more than its 3 x 3 training image, so each level-0 value comes from
// the random node drawn first after the reseed of its position: with the image holding its node
// indices, value = IntRand after reseeding with s + 472 + pos.
TEST(AllLevels, PostProcessingReseedsEachPositionFromThePathSeed) {
  KernelFixture f0, f1;
  f0.setGrid({12, 12, 1}, 1, 1, 0.5, 1.0);
  std::vector<real> ti0(9);
  for (int i = 0; i < 9; i++) ti0[i] = i;
  f0.addTrainingImage({3, 3, 1}, ti0);
  f0.distanceType = {1};
  f1.setGrid({6, 6, 1}, 1, 1, 0.5, 1.0);
  f1.distanceType = {1};
  int t1, s1;
  ZARNPyramidReduceDimension(3, 2, &t1, &s1);
  std::vector<real> ti1((size_t)t1 * t1);
  for (int i = 0; i < t1 * t1; i++) ti1[i] = 100 + i;
  f1.addTrainingImage({t1, t1, 1}, ti1);
  f0.finish(3, 5);
  f1.finish(1, 6);
  f0.ppNneigh = {f0.sn.size};
  f1.ppNneigh = {1};
  f0.in.npostProcessingPathMax = 1;
  f0.in.tolerance = -1.0;
  f0.in.postProcessingTolerance = -1.0;
  AllLevels al;
  al.lv = {&f0, &f1};
  al.factor = {{2, 2, 1}};
  al.finish(3);
  const int seed = 1000;
  ASSERT_EQ(al.run(seed, nullptr, false), 0);
  // the order the path left: the sequence and each level's path as last shuffled
  std::vector<int> cursor = {f0.pathStart, f1.pathStart};
  int checked = 0;
  bool sawTen = false;
  for (int pos = 0; pos < (int)al.lastSeq.size(); pos++) {
    const int l = al.lastSeq[pos];
    const int e = (l == 0 ? f0.path : f1.path)[cursor[l]++];
    if (l != 0) continue;
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(seed + 472 + pos, &rc);
    EXPECT_EQ(f0.sim.img.var[e], (real)ZARNIntRand(0, 9, &rc)) << "position " << pos;
    sawTen = sawTen || pos == 10;
    checked++;
  }
  EXPECT_EQ(checked, 144);
  EXPECT_TRUE(sawTen);
}

TEST(AllLevels, ALevelSequenceNotMatchingThePathsIsRefused) {
  TwoLevels c;
  const std::vector<int> seq = c.al.seq;
  const std::vector<ztest::BadSequence> cases = ztest::badSequences(seq);
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    c.al.seq = cs.seq;
    EXPECT_EQ(c.run(5), -zarn::codes::kErrPyramidInvalidLevelSequenceSimulation);
    // nothing was simulated
    for (int k = 0; k < c.f0.sim.img.nxyzv; k++) {
      if (c.f0.status[k] != 0) {
        EXPECT_EQ(c.f0.sim.img.var[k], ZARN_MISSING_VALUE);
      }
    }
  }
  c.al.seq = seq;
  EXPECT_EQ(c.run(5), 0);
  // the node sequence of a variable-vector run
  c.f0.spp.simType = SIM_VARIABLE_VECTOR;
  c.al.seqVector.push_back(0);
  EXPECT_EQ(c.run(5), -zarn::codes::kErrPyramidInvalidLevelSequenceSimulation);
  c.al.seqVector.pop_back();
  EXPECT_EQ(c.run(5), 0);
}

// A job found aborted at the start, or stopped by the callback's progress call, ends the run
// with its code before or at the first position.
TEST(AllLevels, AnAbortedJobStopsTheRun) {
  TwoLevels c;
  c.al.abortBefore = true;
  EXPECT_EQ(c.run(5), -zarn::codes::kErrAbortedJob);
  c.expectNothingSimulated();
  c.al.abortBefore = false;
  c.al.callback = [](ZARN_PROGRESSMONITOR *) { return -77; };
  EXPECT_EQ(c.run(5), -77);
}

// Settings that would write past an event or draw for ever are refused before the run.
TEST(AllLevels, SettingsThatWouldOverrunOrNeverEndAreRefused) {
  using namespace zarn::codes;
  {
    TwoLevels c;
    c.f1.nneigh = {0};
    EXPECT_EQ(c.run(5), -kErrInvalidMaximalNumberNeighboringNodesSmall);
  }
  {
    TwoLevels c;
    c.f1.ppNneigh = {0};
    EXPECT_EQ(c.run(5), -kErrPostProcessingInvalidMaximalNumberSmall);
  }
  {
    TwoLevels c;
    c.f1.missingCount[0][0] = c.f1.ti[0].grid->nxyz;
    EXPECT_EQ(c.run(5), -kErrPyramidInvalidTrainingImageNoInformed);
  }
}

// The report of a run whose every node scores 0 at its first candidate (one-category training
// images) and is flagged (a negative tolerance): written out by hand from the report's texts.
TEST(AllLevels, ReportOfATwoLevelRunEqualsItsReferenceText) {
  ztest::FlaggedTwoLevels t;
  FILE *report = tmpfile();
  ASSERT_EQ(t.al.run(3, report, false), 0);
  const std::string text = ztest::withoutCpuLines(ztest::contentOf(report));
  fclose(report);

  const std::string minus(80, '-'), plus(80, '+');
  auto level = [&](bool mainPath, int l, int nsim, const char *pct, int flagged) {
    char buf[4096];
    int n = snprintf(buf, sizeof buf, mainPath ? "--- level %3d ---\n" : "--- level %3d---\n", l);
    snprintf(buf + n, sizeof buf - n,
             "%s\nStatistics on nodes simulated using training image   0:\n"
             "#sim. nodes                                 : %9d\n"
             "incl.: #nodes from marginal                 :         0\n"
             "#sim. nodes above threshold                 :         0              (    0.0000%% of sim. nodes)\n"
             "                                                                     (    0.0000%% of sim. nodes "
             "excluding nodes from marginal)\n"
             "with error (relative excess from threshold):\n"
             "error Min                                   : --\n"
             "error Max                                   : --\n"
             "error Mean                                  : --\n"
             "#scan it. Min                               :         1              (%s%% of TI)\n"
             "#scan it. Max                               :         1              (%s%% of TI)\n"
             "#scan it. Mean                              :         1.00000000E+00 (%s%% of TI)\n"
             "%s\nStatistics on all simulated nodes:\n"
             "#sim. nodes (tot.)            : %9d\n"
             "incl.:#nodes (tot.) from marg.:         0              (    0.0000%% of sim. nodes (tot.))\n"
             "#sim. nodes (tot.) ab. thresh.:         0              (    0.0000%% of sim. nodes (tot.))\n"
             "#flagged nodes (for resimul.) : %9d\n",
             minus.c_str(), nsim, pct, pct, pct, minus.c_str(), nsim, flagged);
    return std::string(buf);
  };
  // level 0: 15 values to simulate in a 36-node image; level 1: 4 in a 9-node image; each
  // value flags itself
  const std::string mainBlocks = level(true, 0, 15, "    2.7778", 19) + level(true, 1, 4, "   11.1111", 19);
  const std::string postBlocks = level(false, 0, 15, "    2.7778", 19) + level(false, 1, 4, "   11.1111", 19);
  const std::string expected = mainBlocks + "Post-processing path   1 of   2:\n" + postBlocks + plus +
                               "\n#post-processing path(s) done:   1\n";
  EXPECT_EQ(text, expected);
}

}  // namespace
