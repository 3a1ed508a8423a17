// Tests of the threaded all-levels simulators: with 1, 2 and 8 threads they give the serial
// simulators' levels, statuses, maps, reshuffled paths and report (but for its CPU lines) over
// both paths, fixed and drawn transforms, one and two levels, with and without
// post-processing and with budgets that differ between the levels; windows that no drawn
// mapping leaves open end in the fallback at the draw the scan's length calls for; a bad level
// sequence, thread count or training-image count is refused; a stop of the job ends the run
// with its code; a thread held at every position it claims leaves the serial run.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/error_codes.hpp"
#include "nodecore/node_core.hpp"
#include "tests/pyramid/all_levels_fixture.hpp"

namespace {

using ztest::AllLevels;
using ztest::KernelFixture;
using ztest::OwnedImage;
using ztest::TwoLevels;

const int kThreadCounts[] = {1, 2, 8};

// What a run leaves: its code, every level's values, statuses and one-by-one path, the maps,
// the level sequence and the report without its CPU lines.
struct Outcome {
  int code = 0;
  std::vector<std::vector<real>> values;
  std::vector<std::vector<int>> status, path;
  std::vector<std::vector<real>> maps;
  std::vector<int> seq;
  std::string report;
};

// Runs al with nth threads (0: the serial simulator) and collects what the run leaves; the
// maps are cleared first.
Outcome runAll(AllLevels &al, int nth, int seed, bool drawn, OwnedImage *maps = nullptr) {
  if (maps != nullptr) ztest::clear(maps);
  al.nth = nth;
  FILE *report = tmpfile();
  Outcome o;
  o.code = al.run(seed, report, drawn);
  o.report = ztest::withoutCpuLines(ztest::contentOf(report));
  fclose(report);
  for (KernelFixture *f : al.lv) {
    o.values.push_back(f->values());
    o.status.push_back(f->status);
    o.path.push_back(f->path);
  }
  if (maps != nullptr)
    for (int k = 0; k < 3; k++) o.maps.push_back(ztest::contentOf(maps[k]));
  o.seq = al.lastSeq;
  return o;
}

// Expects the threaded outcome o to equal the serial outcome s, values byte for byte.
void expectSame(const Outcome &s, const Outcome &o) {
  EXPECT_EQ(o.code, s.code);
  ASSERT_EQ(o.values.size(), s.values.size());
  for (size_t l = 0; l < s.values.size(); l++) {
    ASSERT_EQ(o.values[l].size(), s.values[l].size());
    EXPECT_EQ(memcmp(o.values[l].data(), s.values[l].data(), s.values[l].size() * sizeof(real)), 0) << "level " << l;
    EXPECT_EQ(o.status[l], s.status[l]) << "level " << l;
    EXPECT_EQ(o.path[l], s.path[l]) << "level " << l;
  }
  EXPECT_EQ(o.maps, s.maps);
  EXPECT_EQ(o.seq, s.seq);
  EXPECT_EQ(o.report, s.report);
}

// Runs the serial simulator, then the threaded one with every thread count, restoring the
// statuses before each run (restore), and compares.
template <class Restore>
void expectThreadsGiveTheSerialRun(AllLevels &al, int seed, bool drawn, OwnedImage *maps, Restore restore) {
  restore();
  const Outcome serial = runAll(al, 0, seed, drawn, maps);
  ASSERT_EQ(serial.code, 0);
  for (int nth : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << nth << " threads");
    restore();
    expectSame(serial, runAll(al, nth, seed, drawn, maps));
  }
}

// Two levels: one-by-one or vector path, fixed lags or a drawn rotation, post-processing on
// both levels, on none, or on one level only; the flag of a training image that is the grid
// (only the thread count of post-processing changes: the images differ).
TEST(OmpAllLevels, TwoLevelsEqualTheSerialRunForEveryThreadCount) {
  struct Case {
    const char *name;
    bool vector, drawn;
    std::vector<int> budget;
    bool simGridAsTi = false;
  };
  const Case cases[] = {
      {"one-by-one, both levels post-processed", false, false, {2, 2}},
      {"one-by-one, no post-processing", false, false, {0, 0}},
      {"one-by-one, level 0 alone post-processed", false, false, {2, 0}},
      {"one-by-one, level 1 alone post-processed", false, false, {0, 2}},
      {"vector path, both levels post-processed", true, false, {2, 2}},
      {"vector path, level 1 alone post-processed", true, false, {0, 2}},
      {"drawn rotation, one-by-one", false, true, {2, 2}},
      {"drawn rotation, vector path, level 0 alone post-processed", true, true, {2, 0}},
      {"post-processing on one thread", false, false, {2, 2}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TwoLevels t;
    t.setForm(c.vector, c.drawn);
    t.al.postMax = c.budget;
    t.al.simGridAsTi = c.simGridAsTi ? TRUE : FALSE;
    expectThreadsGiveTheSerialRun(t.al, 41, c.drawn, t.maps, [&] {
      t.f0.status = t.status0;
      t.f1.status = t.status1;
    });
  }
}

// Thread 1 held at each position it claims, as a crowded machine would hold it: the other
// threads put off the nodes that need its node on either level and work ahead, and the run is
// still the serial one.
TEST(OmpAllLevels, HeldThreadKeepsTheSerialRun) {
  struct Case {
    const char *name;
    bool vector, drawn;
  };
  for (const Case &c : {Case{"one-by-one", false, false}, Case{"vector path", true, false},
                        Case{"drawn rotation", false, true}}) {
    SCOPED_TRACE(c.name);
    TwoLevels t;
    t.setForm(c.vector, c.drawn);
    t.al.postMax = {0, 0};
    auto restore = [&] {
      t.f0.status = t.status0;
      t.f1.status = t.status1;
    };
    restore();
    const Outcome serial = runAll(t.al, 0, 43, c.drawn, t.maps);
    ASSERT_EQ(serial.code, 0);
    t.al.claimedHook = [](int th, int) {
      if (th == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (int nth : {3, 8}) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      restore();
      expectSame(serial, runAll(t.al, nth, 43, c.drawn, t.maps));
    }
    t.al.claimedHook = nullptr;
  }
}

// Positions claimed by the walk, counted through its seam.
std::atomic<int> claimedPositions{0};

// One thread walks alone: the threaded form on one thread claims no position (the seam of a
// claimed position is never called) and gives the serial run; on two threads it claims them.
TEST(OmpAllLevels, OneThreadClaimsNothing) {
  TwoLevels t;
  t.setForm(false, false);
  t.al.postMax = {1, 1};
  auto restore = [&] {
    t.f0.status = t.status0;
    t.f1.status = t.status1;
  };
  restore();
  const Outcome serial = runAll(t.al, 0, 45, false, t.maps);
  ASSERT_EQ(serial.code, 0);
  t.al.claimedHook = [](int, int) { claimedPositions++; };
  for (int nth : {1, 2}) {
    SCOPED_TRACE(testing::Message() << nth << " threads");
    restore();
    claimedPositions = 0;
    expectSame(serial, runAll(t.al, nth, 45, false, t.maps));
    if (nth == 1) EXPECT_EQ(claimedPositions.load(), 0);
    else EXPECT_GT(claimedPositions.load(), 0);
  }
  t.al.claimedHook = nullptr;
}

// One level of every mixed kind: two variables (one with relative distance), one or two
// training images, bounds, either path, no, fixed or drawn transform.
TEST(OmpAllLevels, OneMixedLevelEqualsTheSerialRunForEveryThreadCount) {
  ztest::forEachMixedLevel([](bool vector, bool inequality, int nti, int transform) {
    KernelFixture f;
    OwnedImage maps[3];
    std::vector<real> lo, hi;
    ztest::buildMixedLevel(f, vector, inequality, nti, transform, true, lo, hi);
    for (int k = 0; k < 3; k++) ztest::allocImage(&maps[k].img, {24, 20, 1}, 2);
    f.errorImage = &maps[0].img;
    f.tiNodeImage = &maps[1].img;
    f.tiIndexImage = &maps[2].img;
    AllLevels al;
    al.mixedLevel(f, inequality, lo, hi);
    const std::vector<int> status0 = f.status;
    expectThreadsGiveTheSerialRun(al, 99, f.drawnTransform, maps, [&] { f.status = status0; });
  });
}

// Pyramids of two or three levels with factors 1 to 3 and neighbourhoods of random radii.
TEST(OmpAllLevels, RandomPyramidsEqualTheSerialRunForEveryThreadCount) {
  std::mt19937 gen(71);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  for (int trial = 0; trial < 6; trial++) {
    const int nlevel = uniform(2, 3);
    const bool drawn = trial % 3 == 2, vector = trial % 2 == 1;
    std::array<int, 3> g = {uniform(10, 16), uniform(8, 12), 1}, t = {uniform(14, 22), uniform(12, 18), 1};
    ztest::RandomPyramid p(trial, nlevel, g, t, drawn, vector, 2, 9, 90, uniform,
                           [&](std::array<int, 3> &gs, std::array<int, 3> &ts) {
                             std::array<int, 3> k = {uniform(1, 3), uniform(1, 3), 1};
                             for (int a = 0; a < 2; a++) {
                               int s;
                               if (k[a] < 2) continue;
                               ZARNPyramidReduceDimension(gs[a], k[a], &gs[a], &s);
                               ZARNPyramidReduceDimension(ts[a], k[a], &ts[a], &s);
                             }
                             return k;
                           });
    std::vector<std::vector<int>> status0;
    for (auto &f : p.lv) status0.push_back(f->status);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " levels " << nlevel);
    expectThreadsGiveTheSerialRun(p.al, trial + 3, drawn, nullptr, [&] {
      for (int l = 0; l < nlevel; l++) p.lv[l]->status = status0[l];
    });
  }
}

// Every value flagged (a negative tolerance), no post-processing: the flag codes depend on the
// level, level 0 flagging by its inequality rule and the coarser levels 1 to 2.
TEST(OmpAllLevels, FlagCodesDependOnTheLevel) {
  for (int inequality = 0; inequality < 2; inequality++) {
    SCOPED_TRACE(inequality ? "bounds on level 0" : "no bounds");
    TwoLevels t;
    t.al.postMax = {0, 0};
    t.f0.in.tolerance = -1.0;
    t.al.inequality = inequality != 0;
    t.al.lo.assign(192, 0.0);
    t.al.hi.assign(192, 2.0);
    t.al.loRow = {t.al.lo.data()};
    t.al.hiRow = {t.al.hi.data()};
    if (inequality)
      for (int i = 1; i < 192; i += 13) t.status0[i] = -(1 + (i / 13) % 3);
    Outcome o;
    for (int nth : {0, 1, 2, 8}) {
      t.f0.status = t.status0;
      t.f1.status = t.status1;
      Outcome r = runAll(t.al, nth, 17, false, t.maps);
      ASSERT_EQ(r.code, 0);
      if (nth == 0) {
        o = r;
        continue;
      }
      expectSame(o, r);
    }
    for (size_t i = 0; i < t.status0.size(); i++) {
      const int s = t.status0[i], f = o.status[0][i];
      if (s == 0) {
        EXPECT_EQ(f, 0);
      } else if (!inequality) {
        EXPECT_EQ(f, 2) << i;
      } else {
        EXPECT_EQ(f, s > 0 ? 5 : s - 4) << i;
      }
    }
    for (size_t i = 0; i < t.status1.size(); i++) EXPECT_EQ(o.status[1][i], t.status1[i] == 0 ? 0 : 2) << i;
  }
}

// The report of a run whose every node scores 0 and is flagged: the same text as the serial
// simulator's (whose own test pins it line by line), both level headers and the flagged count
// repeated in every level block included.
TEST(OmpAllLevels, ReportEqualsTheSerialReportButForCpuLines) {
  ztest::FlaggedTwoLevels t;
  const std::vector<int> s0 = t.f0.status, s1 = t.f1.status;
  expectThreadsGiveTheSerialRun(t.al, 3, false, nullptr, [&] {
    t.f0.status = s0;
    t.f1.status = s1;
  });
  t.f0.status = s0;
  t.f1.status = s1;
  const std::string text = runAll(t.al, 2, 3, false).report;
  EXPECT_NE(text.find("--- level   1 ---\n"), std::string::npos);
  EXPECT_NE(text.find("--- level   1---\n"), std::string::npos);
  size_t n = 0;
  for (size_t at = text.find("#flagged nodes (for resimul.) :        19\n"); at != std::string::npos;
       at = text.find("#flagged nodes (for resimul.) :        19\n", at + 1))
    n++;
  EXPECT_EQ(n, 4u);
}

// A level sequence that does not match the paths, or a thread count outside 1 to 1024, is
// refused before anything is simulated.
TEST(OmpAllLevels, BadSequencesAndThreadCountsAreRefused) {
  TwoLevels c;
  const std::vector<int> seq = c.al.seq;
  const std::vector<ztest::BadSequence> cases = ztest::badSequences(seq);
  for (int nth : {1, 4}) {
    c.al.nth = nth;
    for (const auto &cs : cases) {
      SCOPED_TRACE(testing::Message() << cs.what << ", " << nth << " threads");
      c.al.seq = cs.seq;
      EXPECT_EQ(c.run(5), -zarn::codes::kErrPyramidInvalidLevelSequenceSimulation);
      c.expectNothingSimulated();
    }
    c.al.seq = seq;
    // an entry of a level path outside its level
    const int last = c.f1.pathOrder.back();
    c.f1.pathOrder.back() = c.f1.sim.img.nxyzv;
    EXPECT_EQ(c.run(5), -zarn::codes::kErrPyramidInvalidLevelSequenceSimulation);
    c.f1.pathOrder.back() = last;
    // the node sequence of a variable-vector run
    c.f0.spp.simType = SIM_VARIABLE_VECTOR;
    c.al.seqVector.push_back(0);
    EXPECT_EQ(c.run(5), -zarn::codes::kErrPyramidInvalidLevelSequenceSimulation);
    c.al.seqVector.pop_back();
    c.f0.spp.simType = SIM_ONE_BY_ONE;
  }
  c.al.seq = seq;
  for (int nth : {-3, 1025}) {
    c.al.nth = nth;
    const int code = nth < 1 ? -zarn::codes::kErrInvalidNumberThreadsLessEqual
                             : -zarn::codes::kErrInvalidNumberThreadsGreater1024;
    EXPECT_EQ(c.run(5), code) << nth;
    // the thread count is refused before the transform form's missing range
    EXPECT_EQ(c.run(5, nullptr, true), code) << nth;
  }
  c.al.nth = 4;
  EXPECT_EQ(c.run(5, nullptr, true), -zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety);
  EXPECT_EQ(c.run(5), 0);
}

// A job found aborted at the start ends the run with -1000; a callback that asks to stop ends
// it with the callback's value, for every thread count.
TEST(OmpAllLevels, AStoppedJobEndsTheRunWithItsCode) {
  for (int nth : kThreadCounts) {
    SCOPED_TRACE(testing::Message() << nth << " threads");
    TwoLevels c;
    c.al.nth = nth;
    c.al.abortBefore = true;
    EXPECT_EQ(c.run(5), -zarn::codes::kErrAbortedJob);
    c.expectNothingSimulated();
    c.al.abortBefore = false;
    c.al.callback = [](ZARN_PROGRESSMONITOR *) { return -77; };
    EXPECT_EQ(c.run(5), -77);
    c.al.callback = ZARNUpdateProgressMonitor0;
    EXPECT_EQ(c.run(5), 0);
  }
}

}  // namespace

namespace {

// A 6 x 6 level whose 200 x 200 training image holds one informed value, a scan of a single
// candidate (most often a missing one), so that nearly every node draws its value at random
// among tens of thousands of missing nodes.
struct SparseImage {
  KernelFixture f;
  AllLevels al;
  std::vector<int> status0;

  // with drawn, the azimuth is drawn in a range for the simulator that draws per candidate
  SparseImage(bool informed, bool drawn) {
    f.setGrid({6, 6, 1}, 1, 4, 0.2, 1e-6);
    std::vector<real> v(200 * 200, ZARN_MISSING_VALUE);
    if (informed) v[12345] = 1.0;
    f.addTrainingImage({200, 200, 1}, v);
    f.finish(1, 5);
    // after finish, which fills the input afresh
    if (drawn) {
      f.in.rotationUsage = 2;
      f.angleRange[0][1] = 0.5;
    }
    // without an informed value the image claims one all the same
    f.missingCount[0][0] = informed ? 200 * 200 - 1 : 1;
    al.lv = {&f};
    al.finish(4);
    status0 = f.status;
  }
};

}  // namespace

// A sparse image draws its one informed value, the same in every form; an image whose counts
// promise an informed value it does not hold is refused with the empty-image code instead of
// drawing for ever.
TEST(OmpAllLevels, FallbackDrawsFindSparseValuesAndRefuseEmptyImages) {
  for (bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "rotation drawn per candidate" : "fixed lags");
    {
      SparseImage s(true, drawn);
      expectThreadsGiveTheSerialRun(s.al, 6, drawn, nullptr, [&] { s.f.status = s.status0; });
      for (real x : s.f.values()) EXPECT_EQ(x, 1.0);
    }
    SparseImage s(false, drawn);
    for (int nth : {0, 1, 4}) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      s.f.status = s.status0;
      s.al.nth = nth;
      EXPECT_EQ(s.al.run(6, nullptr, drawn), -zarn::codes::kErrInvalidTrainingImageNoInformed);
    }
  }
}

namespace {

// Two levels whose data lie on a checkerboard (12 x 10 and its reduction by 2), so that every
// node to simulate has a datum of its own level at a unit lag; training images holding their
// node index; the homothety ratio drawn in [0.01, 0.01] on every axis, which stretches a unit
// lag past every training image: no candidate fits any drawn mapping, and every node scans its
// maxScan candidates, then takes a random node. No post-processing.
struct CheckerLevels {
  KernelFixture f0, f1;
  OwnedImage maps[3];
  AllLevels al;
  std::vector<int> status0, status1;

  CheckerLevels(int maxScan, bool vector) {
    int gx, gy, tx, ty, s;
    ZARNPyramidReduceDimension(12, 2, &gx, &s);
    ZARNPyramidReduceDimension(10, 2, &gy, &s);
    ZARNPyramidReduceDimension(30, 2, &tx, &s);
    ZARNPyramidReduceDimension(24, 2, &ty, &s);
    const int grid[2][2] = {{12, 10}, {gx, gy}}, image[2][2] = {{30, 24}, {tx, ty}};
    KernelFixture *lv[2] = {&f0, &f1};
    for (int l = 0; l < 2; l++) {
      KernelFixture &f = *lv[l];
      const int nx = grid[l][0], ny = grid[l][1], n = image[l][0] * image[l][1];
      // a fraction whose product with the image's node count truncates to maxScan
      f.setGrid({nx, ny, 1}, 1, 4, 0.3, (maxScan + 0.5) / n);
      std::vector<real> v(n);
      for (int q = 0; q < n; q++) v[q] = q;
      f.addTrainingImage({image[l][0], image[l][1], 1}, v);
      for (int y = 0; y < ny; y++)
        for (int x = 0; x < nx; x++)
          if ((x + y) % 2 == 0) f.sim.img.var[x + nx * y] = 0.0;
      f.spp.simType = vector ? SIM_VARIABLE_VECTOR : SIM_ONE_BY_ONE;
      f.finish(1, 5 + l);
    }
    f0.in.npostProcessingPathMax = 0;
    f0.in.homothetyUsage = 2;
    for (int a = 0; a < 3; a++) {
      f0.hRange[a][0] = log(0.01);
      f0.hRange[a][1] = 0.0;
    }
    status0 = f0.status;
    status1 = f1.status;
    for (int k = 0; k < 3; k++) ztest::allocImage(&maps[k].img, {12, 10, 1}, 1);
    f0.errorImage = &maps[0].img;
    f0.tiNodeImage = &maps[1].img;
    f0.tiIndexImage = &maps[2].img;
    al.lv = {&f0, &f1};
    al.factor = {{2, 2, 1}};
    al.finish(7);
  }
  void restore() {
    f0.status = status0;
    f1.status = status1;
  }
};

}  // namespace

// Windows that no drawn mapping leaves open: every node issues warning 20, scans its maxScan
// candidates (all admissible), draws the transform at the 1st, 21st, 41st of them and then
// takes the training-image node of its next draw, with error 0 and a scan count of
// maxScan + 1; the same for every thread count and the serial simulator, on either path.
TEST(OmpAllLevels, WindowsThatNoDrawLeavesOpenEndInTheFallback) {
  using zarn::detail::sim::drawStride;
  const int seed = 29;
  for (bool vector : {false, true})
    for (int maxScan : {20, 21, 40, 41}) {
      SCOPED_TRACE(testing::Message() << (vector ? "vector path, " : "one-by-one, ") << maxScan << " candidates");
      CheckerLevels c(maxScan, vector);
      KernelFixture *lv[2] = {&c.f0, &c.f1};
      const std::vector<int> &seq = vector ? c.al.seqVector : c.al.seq;
      // three ratios at each draw
      const int transformDraws = 3 * ((maxScan + 19) / 20);
      Outcome serial;
      for (int nth : {0, 1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << nth << " threads");
        c.restore();
        const Outcome o = runAll(c.al, nth, seed, true, c.maps);
        ASSERT_EQ(o.code, 0);
        // the node's stream: reseed, stride, start, the transform draws, the random node
        int cursor[2] = {vector ? c.f0.vectorPathStart : c.f0.pathStart, vector ? c.f1.vectorPathStart : c.f1.pathStart};
        for (size_t pos = 0; pos < seq.size(); pos++) {
          const int l = seq[pos];
          const int e = vector ? lv[l]->vectorPath[cursor[l]++] : lv[l]->pathOrder[cursor[l]++];
          const ZARN_GRID *T = lv[l]->ti[0].grid;
          ZARN_RANDCONTEXT rc;
          ZARNInitRandContext(&rc);
          ZARNDoubleRand(seed + (int)pos, &rc);
          drawStride(T->nxyz, maxScan, T->nx, T->ny, T->nz, &rc);
          ZARNIntRand(0, T->nxyz, &rc);
          for (int k = 0; k < transformDraws; k++) ZARNDoubleRand(0, &rc);
          ASSERT_EQ(lv[l]->sim.img.var[e], (real)ZARNIntRand(0, T->nxyz, &rc)) << "position " << pos;
        }
        EXPECT_EQ(c.al.pm.nwarning, (int)seq.size());
        ASSERT_EQ(c.al.pm.nwarningNumber, 1);
        EXPECT_EQ(c.al.pm.warningNumberList[0], 20);
        for (int k = 0; k < c.f0.sim.img.nxyzv; k++) EXPECT_EQ(o.maps[0][k], c.status0[k] != 0 ? 0.0 : -1.0) << k;
        // per level: every node from the marginal, each with maxScan + 1 scanned, none flagged
        for (int l = 0; l < 2; l++) {
          const int n = (int)std::count(seq.begin(), seq.end(), l);
          char lines[512];
          snprintf(lines, sizeof lines,
                   "#sim. nodes                                 : %9d\n"
                   "incl.: #nodes from marginal                 : %9d\n",
                   n, n);
          EXPECT_NE(o.report.find(lines), std::string::npos) << "level " << l << "\n" << o.report;
          snprintf(lines, sizeof lines, "#scan it. Min                               : %9d ", maxScan + 1);
          EXPECT_NE(o.report.find(lines), std::string::npos) << o.report;
          snprintf(lines, sizeof lines, "#scan it. Max                               : %9d ", maxScan + 1);
          EXPECT_NE(o.report.find(lines), std::string::npos) << o.report;
        }
        EXPECT_NE(o.report.find("#flagged nodes (for resimul.) :         0\n"), std::string::npos);
        if (nth == 0) serial = o;
        else expectSame(serial, o);
      }
    }
}

// Without a training image a level's scan limits are an empty array: the run is refused with
// that array's code before anything is simulated, by both simulators on every thread count.
TEST(OmpAllLevels, NoTrainingImageGivesTheEmptyArrayCode) {
  for (bool drawn : {false, true})
    for (int nth : {0, 1, 4}) {
      SCOPED_TRACE(testing::Message() << (drawn ? "drawn rotation, " : "fixed lags, ") << nth << " threads");
      TwoLevels t;
      t.setForm(false, drawn);
      t.al.nth = nth;
      t.f0.in.ntrainImage = 0;
      EXPECT_EQ(t.run(5, nullptr, drawn), -zarn::codes::kErrTryAllocateMemory2DSize);
      t.expectNothingSimulated();
      t.al.abortBefore = true;
      EXPECT_EQ(t.run(5, nullptr, drawn), -zarn::codes::kErrAbortedJob);
    }
}

// Every node flagged (a negative tolerance) and taken from the marginal, on the initial path
// and again on the one post-processing path: each pass's block counts its own nodes from the
// marginal, as the serial simulators' blocks do, whether the lags are stretched once per node
// (no window: warning 38) or at every draw (warning 20).
TEST(OmpAllLevels, EachPassCountsItsOwnNodesFromTheMarginal) {
  for (bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "ratio drawn per candidate" : "fixed ratio");
    CheckerLevels c(20, false);
    if (!drawn) {
      c.f0.in.homothetyUsage = 1;
      for (int a = 0; a < 3; a++) c.f0.hValue[a] = 100.0;
    }
    c.f0.in.tolerance = -1.0;
    c.f0.in.postProcessingTolerance = -1.0;
    c.al.postMax = {1, 1};
    Outcome serial;
    for (int nth : {0, 1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      c.restore();
      const Outcome o = runAll(c.al, nth, 31, drawn, c.maps);
      ASSERT_EQ(o.code, 0);
      const size_t post = o.report.find("Post-processing path   1 of   1:\n");
      ASSERT_NE(post, std::string::npos) << o.report;
      // the warning of every node of the initial path, then of the post-processing path
      ASSERT_EQ(c.al.pm.nwarningNumber, 2);
      EXPECT_EQ(c.al.pm.warningNumberList[0], drawn ? 20 : 38);
      EXPECT_EQ(c.al.pm.warningNumberList[1], drawn ? 21 : 39);
      EXPECT_EQ(c.al.pm.nwarning, 2 * (int)c.al.seq.size());
      for (int l = 0; l < 2; l++) {
        const int n = (int)std::count(c.al.seq.begin(), c.al.seq.end(), l);
        char lines[512];
        snprintf(lines, sizeof lines,
                 "#sim. nodes                                 : %9d\n"
                 "incl.: #nodes from marginal                 : %9d\n",
                 n, n);
        const size_t first = o.report.find(lines);
        EXPECT_LT(first, post) << "level " << l;
        EXPECT_NE(o.report.find(lines, post), std::string::npos) << "level " << l << "\n" << o.report;
      }
      if (nth == 0) serial = o;
      else expectSame(serial, o);
    }
  }
}
