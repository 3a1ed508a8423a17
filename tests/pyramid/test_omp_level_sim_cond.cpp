// Tests of the OpenMP level simulators conditioned to a neighbouring level: with 1, 2 and 8
// threads each of the four leaves what its serial twin leaves (values, statuses, maps, flagged
// counts, report but for CPU lines) over reduction factors 1 to 3, with and without inequality
// data and on either path; the window of an even reduction factor stays inside a coarse
// training image of its exact size; bad arguments are refused as by the serial twins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pyramid/cond_level_fixture.hpp"

namespace {

using ztest::CondSide;
using ztest::GridShape;
using ztest::KernelFixture;
using ztest::LevelCase;
using ztest::Outcome;
using ztest::condImages;
using ztest::expectSameOutcome;
using ztest::runCondToCoarse;
using ztest::runCondToFine;

constexpr int kThreadCounts[] = {1, 2, 8};

// Scans of a tenth of every training image: the cases run many times over.
void shortScans(KernelFixture &f) {
  f.maxScan.assign(f.ti.size(), 0.1);
  f.ppMaxScan.assign(f.ti.size(), 0.1);
  f.in.maxScanFraction = f.maxScan.data();
  f.in.postProcessingMaxScanFraction = f.ppMaxScan.data();
}

// The mixed level of case c (transform 0 none, 1 a fixed homothety, 2 a drawn rotation: the
// transform twin) under a coarser level reduced by k along x and y: the coarser level simulated
// everywhere, a quarter of it data, and its training images the size of the reduced ones.
void buildUnderCoarse(LevelCase &c, CondSide &d, bool vector, bool inequality, int transform, int k) {
  const int nti = k == 2 ? 2 : 1;
  ztest::buildMixed(c, vector, inequality, nti, transform);
  shortScans(c.f);
  const int kk[3] = {k, k, 1};
  const int tx = (40 + k - 1) / k, ty = (30 + k - 1) / k;
  d.build(c.f, {(24 + k - 1) / k, (20 + k - 1) / k, 1}, 2, false, kk, k / 2,
          std::vector<GridShape>(nti, GridShape{tx, ty, 1}), condImages(nti, tx * ty));
  const int n = d.img.img.grid->nxyz;
  for (int i = 0; i < n; i++) {
    d.img.img.var[i] = (i * 7 / 3) % 3;
    d.img.img.var[n + i] = 0.1 * (i % 9) + d.img.img.var[i];
    d.status[i] = d.status[n + i] = i % 4 == 0 ? 0 : 1;
  }
}

// The mixed level of case c as step A leaves it to spread data to (every entry to simulate
// marked -1, but a third of the second variable left at 1 for the next step; the one-by-one path
// holds the marked entries, the vector path every node with one), over a finer level expanded by
// k holding data on two nodes of three and, with inequality, bounds on some others.
void buildOverFine(LevelCase &c, CondSide &d, bool vector, bool inequality, int transform, int k) {
  const int nti = k == 2 ? 2 : 1;
  ztest::buildMixed(c, vector, false, nti, transform);
  KernelFixture &f = c.f;
  shortScans(f);
  for (int e = 0; e < 960; e++)
    if (f.status[e] != 0) f.status[e] = e >= 480 && e % 3 == 0 ? 1 : -1;
  std::vector<int> marked(f.pathOrder.begin(), f.pathOrder.begin() + f.pathStart);
  for (size_t p = f.pathStart; p < f.pathOrder.size(); p++)
    if (f.status[f.pathOrder[p]] < 0) marked.push_back(f.pathOrder[p]);
  f.path = f.pathOrder = marked;
  const int kk[3] = {k, k, 1}, shift = k / 2;
  const int tx = 40 * k + shift, ty = 30 * k;
  d.build(f, {24 * k, 20 * k, 1}, 2, true, kk, shift, std::vector<GridShape>(nti, GridShape{tx, ty, 1}),
          condImages(nti, tx * ty));
  const int n = d.img.img.grid->nxyz;
  for (int i = 0; i < n; i++) {
    if (i % 3 != 2) {
      d.img.img.var[i] = (i / 5) % 3;
      d.img.img.var[n + i] = 0.2 * (i % 7) + d.img.img.var[i];
      d.status[i] = d.status[n + i] = 0;
    } else if (inequality && i % 7 == 0) {
      d.status[i] = -3;
      d.lo[i] = 0.5;
      d.hi[i] = 1.5;
    }
  }
  d.inequality = inequality;
  d.maxProp.assign(2, 0.5);
}

TEST(OmpCondLevel, EqualsTheSerialTwinForEveryThreadCount) {
  int withPost = 0;  // cases whose main path flagged entries for post-processing
  for (int toFine = 0; toFine < 2; toFine++)
    for (int transform = 0; transform < 3; transform++)
      for (int k = 1; k <= 3; k++)
        for (int vector = 0; vector < 2; vector++)
          for (int inequality = 0; inequality < 2; inequality++) {
            SCOPED_TRACE(testing::Message() << (toFine ? "to the finer level" : "to the coarser level")
                                            << " transform " << transform << " factor " << k << " vector "
                                            << vector << " inequality " << inequality);
            LevelCase c;
            CondSide d;
            if (toFine) buildOverFine(c, d, vector, inequality, transform, k);
            else buildUnderCoarse(c, d, vector, inequality, transform, k);
            auto run = [&](int *done, int nth) {
              return toFine ? runCondToFine(c, d, 23, done, 2000, 0, 0, nth)
                            : runCondToCoarse(c, d, 23, done, 2000, 0, 0, nth);
            };
            int serialDone = 7;
            const Outcome serial = run(&serialDone, LevelCase::kSerial);
            ASSERT_EQ(serial.code, 0);
            withPost += serial.report.find("Post-processing path   1") != std::string::npos;
            const std::vector<real> condValues = d.values();
            for (int nth : kThreadCounts) {
              SCOPED_TRACE(testing::Message() << nth << " threads");
              int done = 7;
              expectSameOutcome(serial, run(&done, nth));
              EXPECT_EQ(done, serialDone);
              EXPECT_EQ(d.values(), condValues);  // the conditioning level is only read
            }
          }
  EXPECT_GT(withPost, 60);
}

// A fine level of one row under a coarse level of one row reduced by 2, the coarse training
// image allocated to its exact size: the coarse event reaches two nodes to either side, so a
// window one position too wide would read before the image at its first node.
TEST(OmpCondLevel, EvenFactorWindowStaysInsideAnExactCoarseImage) {
  for (int shift = 0; shift < 2; shift++) {
    SCOPED_TRACE(testing::Message() << "shift " << shift);
    LevelCase c;
    KernelFixture &f = c.f;
    f.setGrid({24, 1, 1}, 1, 4, 0.01, 1.0);
    f.addTrainingImage({40, 1, 1}, ztest::noise(40, 3, 5));
    f.finish(2, 5);
    CondSide d;
    const int k[3] = {2, 1, 1};
    d.build(f, {12, 1, 1}, 1, false, k, shift, {GridShape{20, 1, 1}}, {ztest::noise(20, 3, 6)});
    for (int i = 0; i < 12; i++) {
      d.img.img.var[i] = i % 3;
      d.status[i] = 0;
    }
    d.nneigh.assign(1, 5);
    d.threshold.assign(1, 0.01);
    int serialDone = 0;
    const Outcome serial = runCondToCoarse(c, d, 7, &serialDone, 24);
    ASSERT_EQ(serial.code, 0);
    for (int nth : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << nth << " threads");
      int done = 0;
      expectSameOutcome(serial, runCondToCoarse(c, d, 7, &done, 24, 0, 0, nth));
    }
  }
}

// Arguments the OpenMP simulators refuse before they write anything: the skip counts of both
// levels before the thread count, as the serial twins refuse them.
TEST(OmpCondLevel, RefusesBadArgumentsAsTheSerialTwin) {
  const struct {
    const char *what;
    bool toFine;
    int nth, nskipPath, condNskipCheck;
    double prop;
    int code;
  } cases[] = {
      {"no thread", false, 0, 0, 0, 1.0, -99},
      {"too many threads", true, 1025, 0, 0, 1.0, -98},
      {"negative thread count", false, -3, 0, 0, 1.0, -99},
      {"skip count of the path before the thread count", false, 0, 2, 0, 1.0, -3690},
      {"skip count of the conditioning level before the thread count", true, 0, 0, 1, 1.0, -3691},
      {"negative proportion of inequality nodes", false, 4, 0, 0, -0.5, -691},
  };
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    LevelCase c;
    CondSide d;
    if (cs.toFine) buildOverFine(c, d, false, false, 0, 2);
    else buildUnderCoarse(c, d, false, false, 0, 2);
    c.f.maxProp.assign(2, cs.prop);
    d.nskipCheck = cs.condNskipCheck;
    const std::vector<real> before = c.f.values();
    int done = 0;
    const Outcome o = cs.toFine ? runCondToFine(c, d, 3, &done, 100, cs.nskipPath, 0, cs.nth)
                                : runCondToCoarse(c, d, 3, &done, 100, cs.nskipPath, 0, cs.nth);
    EXPECT_EQ(o.code, cs.code);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(o.values, before);  // nothing pasted
    if (cs.code != -99 && cs.code != -98) {
      int serialDone = 0;
      const Outcome serial = cs.toFine ? runCondToFine(c, d, 3, &serialDone, 100, cs.nskipPath)
                                       : runCondToCoarse(c, d, 3, &serialDone, 100, cs.nskipPath);
      EXPECT_EQ(serial.code, cs.code);
    }
  }
}

}  // namespace
