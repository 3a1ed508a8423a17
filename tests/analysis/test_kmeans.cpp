// k-means: argument checks, a table of small hand-made cases (fixed centres, ties, empty
// clusters, no seeding), a naive Lloyd reference, restarts against single runs on the same
// stream, robustness on extreme data, and the OpenMP form against the serial one.
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string.h>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace {

typedef std::vector<real> Vec;

// Points and centres stored feature-major, with the pointer rows the function takes.
struct Data {
  int npoint, nfeature, k;
  // Indexed by feature first: x[f][i] is feature f of point i, and c[f][j] is feature f of centre
  // j.
  std::vector<Vec> x, c;
  // Pointers into x and c. They go stale when those vectors are resized or reassigned, and in a
  // copied Data they still point at the original, so they are to be obtained through X() and C().
  std::vector<real *> xp, cp;
  Data(int npoint_, int nfeature_, int k_) : npoint(npoint_), nfeature(nfeature_), k(k_) {
    x.assign(nfeature, Vec(npoint, 0.0));
    c.assign(nfeature, Vec(k, 0.0));
  }
  // Rebuilds the row pointers at each call, which keeps them right after a copy or a change of the
  // vectors. The result holds until the next call or the next resize.
  real **X() {
    xp.clear();
    for (Vec &v : x) xp.push_back(v.data());
    return xp.data();
  }
  real **C() {
    cp.clear();
    for (Vec &v : c) cp.push_back(v.data());
    return cp.data();
  }
};

struct Out {
  std::vector<Vec> centre;
  std::vector<int> label, size;
  Vec clusterWeight;
  // An inertia is a sum of squares, so -1.0 marks a value the function has not written.
  real inertia = -1.0;
  int rc = 0;
};

struct Options {
  // The first kFixed centres are inputs and keep their place; the ones after them are free to
  // move.
  int kFixed = 0;
  // One entry per point, nonzero for points that take part; null means that all do.
  const std::vector<char> *active = nullptr;
  const Vec *weight = nullptr;
  real tol = 1e-10;
  int itMax = 100;
  // Number of seeded runs. With 0 there is no seeding, and the iteration starts from the centres
  // given in Data.
  int nInit = 1;
  // 0 seeds from points drawn at random, 1 uses the seeding by squared distance.
  int initMode = 1;
  int nth = 0;  // 0: serial form
};

// Runs the serial or the OpenMP form on a copy of the data and gathers the outputs. The outputs
// start at -7, so untouched entries can be recognised. The random state is the caller's and moves
// on with the draws.
Out run(Data &d, const Options &o, ZARN_RANDCONTEXT *rc) {
  Out r;
  r.label.assign(d.npoint, -7);
  r.size.assign(d.k, -7);
  r.clusterWeight.assign(d.k, -7.0);
  // The mask is handed over by a cast, which relies on BOOLEAN having the size of a char.
  BOOLEAN *act = o.active ? (BOOLEAN *)o.active->data() : nullptr;
  real *w = o.weight ? (real *)o.weight->data() : nullptr;
  // The function overwrites the centres. Working on a copy leaves d as it was, so a test can run
  // the same start again with other options.
  Data copy = d;
  if (o.nth == 0)
    r.rc = ZARNKMeans(d.npoint, d.nfeature, d.k, o.kFixed, copy.X(), act, w, copy.C(), r.clusterWeight.data(),
                      r.label.data(), r.size.data(), &r.inertia, o.tol, o.itMax, o.nInit, o.initMode, rc);
  else
    r.rc = ZARNOMPKMeans(d.npoint, d.nfeature, d.k, o.kFixed, copy.X(), act, w, copy.C(), r.clusterWeight.data(),
                         r.label.data(), r.size.data(), &r.inertia, o.tol, o.itMax, o.nInit, o.initMode, rc, o.nth);
  r.centre = copy.c;
  return r;
}

using ztest::sameState;
using ztest::seeded;

// Blobs of points around `ncentre` well-separated centres.
Data blobs(int npoint, int nfeature, int k, int ncentre, unsigned seed, real spread = 0.5) {
  std::mt19937 gen(seed);
  std::normal_distribution<real> noise(0.0, spread);
  std::uniform_real_distribution<real> where(-20.0, 20.0);
  std::vector<Vec> centre(ncentre, Vec(nfeature));
  for (Vec &c : centre)
    for (real &v : c) v = where(gen);
  Data d(npoint, nfeature, k);
  // Point i belongs to blob i % ncentre, so the blobs are interleaved and their sizes differ by at
  // most one. The number of blobs need not equal k, and the centres in d.c stay at zero until the
  // caller sets them.
  for (int i = 0; i < npoint; i++)
    for (int f = 0; f < nfeature; f++) d.x[f][i] = centre[i % ncentre][f] + noise(gen);
  return d;
}

TEST(KMeans, ArgumentChecksComeFirstAndWriteNothing) {
  Data d(3, 1, 2);
  // With three points, k = 4 is too many even without a mask. With a mask it is the active points
  // that limit the seeding.
  std::vector<char> fewActive = {1, 0, 0}, noneActive = {0, 0, 0};
  struct Case {
    int nfeature, k, kFixed, itMax, nInit, initMode;
    const std::vector<char> *active;
    // The first case has several bad arguments and expects the code for the features, which pins
    // the order of the checks. One active point is too few for two free centres, but it is enough
    // in the last case, where one centre is fixed and one is left to draw.
    int rc;
  } cases[] = {
      {0, 0, 0, 0, 1, 1, nullptr, -5200},     {1, 4, 0, 10, 1, 1, nullptr, -5201},
      {1, 0, 0, 10, 1, 1, nullptr, -5201},    {1, 2, 3, 10, 1, 1, nullptr, -5202},
      {1, 2, -1, 10, 1, 1, nullptr, -5202},   {1, 2, 0, 0, 1, 1, nullptr, -5203},
      {1, 2, 0, 10, 1, 0, &fewActive, -5201},  // random seeding needs two active points
      {1, 2, 0, 10, 1, 1, &noneActive, -5201}, {1, 2, 1, 10, 1, 1, &noneActive, -5201},
      {1, 2, 0, 10, 0, 0, &noneActive, 0},     // no seeding: nothing to draw from
      {1, 2, 1, 10, 1, 0, &fewActive, 0},
  };
  for (const Case &c : cases) {
    // Sizes are raised to at least 1 so that dd.x[0] exists even for the cases with zero features
    // or clusters.
    Data dd(3, c.nfeature > 0 ? c.nfeature : 1, c.k > 0 ? c.k : 1);
    dd.x[0] = {0.0, 1.0, 5.0};
    Options o;
    o.kFixed = c.kFixed;
    o.itMax = c.itMax;
    o.nInit = c.nInit;
    o.initMode = c.initMode;
    o.active = c.active;
    // The copy of the state is taken before the call; comparing the two afterwards shows whether a
    // refused call drew any numbers.
    ZARN_RANDCONTEXT rc = seeded(3), before = rc;
    Out r;
    r.label.assign(3, -7);
    r.size.assign(dd.k, -7);
    Data copy = dd;
    // Called directly and not through run(), because the invalid nfeature and k must reach the
    // function while the buffers keep valid sizes.
    int code = ZARNKMeans(3, c.nfeature, c.k, c.kFixed, copy.X(), c.active ? (BOOLEAN *)c.active->data() : nullptr,
                          nullptr, copy.C(), nullptr, r.label.data(), r.size.data(), &r.inertia, 1e-8, c.itMax,
                          c.nInit, c.initMode, &rc);
    EXPECT_EQ(code, c.rc) << c.nfeature << " " << c.k << " " << c.kFixed << " " << c.itMax;
    if (code != 0) {
      EXPECT_EQ(r.label, std::vector<int>(3, -7));
      EXPECT_EQ(r.inertia, -1.0);
      EXPECT_TRUE(sameState(rc, before));
    }
  }
  int lab[3], sz[2];
  real inertia;
  ZARN_RANDCONTEXT rc = seeded(1);
  // The thread count of 0 is the one bad argument here; the next call is bad in its null point
  // rows instead.
  EXPECT_EQ(ZARNOMPKMeans(3, 1, 2, 0, d.X(), nullptr, nullptr, d.C(), nullptr, lab, sz, &inertia, 1e-8, 10, 1, 1,
                          &rc, 0),
            -3);
  EXPECT_EQ(ZARNKMeans(3, 1, 2, 0, nullptr, nullptr, nullptr, d.C(), nullptr, lab, sz, &inertia, 1e-8, 10, 1, 1, &rc),
            -20);
}

// Small fixtures with known answers, run without seeding from given centres.
TEST(KMeans, HandMadeCasesWithoutSeeding) {
  struct Case {
    const char *what;
    Vec x;            // one feature
    Vec start;        // starting centres
    int kFixed, itMax;
    // In the first case, point 1.0 is at distance 1 from both centres 0.0 and 2.0 and takes label
    // 0, the lower index.
    std::vector<int> label, size;
    Vec centre;
  } cases[] = {
      {"equidistant point goes to the lower cluster", {1.0, 3.0}, {0.0, 2.0}, 2, 5, {0, 1}, {1, 1}, {0.0, 2.0}},
      {"all centres fixed: nearest fixed centre", {-3, 0.9, 1.1, 8}, {0.0, 2.0, 9.0}, 3, 7, {0, 0, 1, 2}, {2, 1, 1},
       {0.0, 2.0, 9.0}},
      {"empty non-fixed cluster goes to the origin", {1, 2, 3}, {2.0, 50.0}, 0, 1, {0, 0, 0}, {3, 0}, {2.0, 0.0}},
      {"free centres converge to the means", {0, 1, 2, 10, 11, 12}, {0.0, 1.0}, 0, 20, {0, 0, 0, 1, 1, 1}, {3, 3},
       {1.0, 11.0}},
      {"fixed centre keeps its place, free one moves", {0, 1, 2, 10, 11, 12}, {5.0, 12.0}, 1, 20,
       {0, 0, 0, 1, 1, 1}, {3, 3}, {5.0, 11.0}},
  };
  // In the convergence case the start {0, 1} gives cluster 1 the points 1, 2, 10, 11 and 12, with
  // mean 36 / 5 = 7.2. The border then lies at 3.6, so the next step splits the points three and
  // three, with means 1 and 11.
  for (const Case &c : cases) {
    const int k = (int)c.start.size();
    Data d((int)c.x.size(), 1, k);
    d.x[0] = c.x;
    d.c[0] = c.start;
    Options o;
    o.kFixed = c.kFixed;
    o.itMax = c.itMax;
    o.nInit = 0;
    ZARN_RANDCONTEXT rc = seeded(9), before = rc;
    Out r = run(d, o, &rc);
    ASSERT_EQ(r.rc, 0) << c.what;
    EXPECT_EQ(r.label, c.label) << c.what;
    EXPECT_EQ(r.size, c.size) << c.what;
    // Compared exactly: the means in these cases are whole numbers, which floating point
    // represents without error once rounded.
    EXPECT_EQ(r.centre[0], c.centre) << c.what;
    EXPECT_TRUE(sameState(rc, before)) << c.what << ": no draw without seeding";
    EXPECT_EQ(r.clusterWeight, Vec(k, -7.0)) << c.what << ": no weights, no cluster weights";
  }
}

// Straightforward Lloyd steps from given centres, for comparison.
Out naiveLloyd(const Data &d, std::vector<Vec> c, int kFixed, real tol, int itMax) {
  // Each step assigns the points, moves the free centres to the means and measures the inertia.
  // Operations and their order matter here, since the caller compares centres and inertia exactly.
  Out r;
  r.label.assign(d.npoint, 0);
  real prev = 0.0, I = 0.0;
  for (int s = 0;; s++) {
    r.size.assign(d.k, 0);
    for (int i = 0; i < d.npoint; i++) {
      real best = INFINITY;
      int lab = 0;
      for (int j = 0; j < d.k; j++) {
        real dist = 0.0;
        for (int f = 0; f < d.nfeature; f++) dist += (d.x[f][i] - c[f][j]) * (d.x[f][i] - c[f][j]);
        // The strict comparison gives a tie to the lowest index. A point whose distances are all
        // infinite or NaN keeps label 0.
        if (dist < best) {
          best = dist;
          lab = j;
        }
      }
      r.label[i] = lab;
      r.size[lab]++;
    }
    for (int f = 0; f < d.nfeature; f++) {
      // The sums restart from zero for the free centres alone; the first kFixed columns must
      // survive untouched.
      for (int j = kFixed; j < d.k; j++) c[f][j] = 0.0;
      for (int i = 0; i < d.npoint; i++)
        if (r.label[i] >= kFixed) c[f][r.label[i]] += d.x[f][i];
      // An empty cluster is skipped, which avoids a division by zero and leaves its centre at the
      // origin. Multiplying by the reciprocal can round differently from dividing, so the form of
      // this line is part of the exact match.
      for (int j = kFixed; j < d.k; j++)
        if (r.size[j] > 0) c[f][j] *= 1.0 / r.size[j];
    }
    I = 0.0;
    for (int i = 0; i < d.npoint; i++)
      for (int f = 0; f < d.nfeature; f++) {
        // The distance is taken to the updated centre, while the label still comes from the
        // assignment before the update.
        real diff = d.x[f][i] - c[f][r.label[i]];
        I += diff * diff;
      }
    // The test on the relative change needs a previous inertia, so it starts with the second step.
    // From 100 to 99.99995 the change is 5e-7, which stops at a tolerance of 1e-6. If prev is 0
    // the quotient is not finite, the test fails and itMax ends the loop.
    if ((s >= 1 && tol > fabs((prev - I) / prev)) || s + 1 == itMax) break;
    prev = I;
  }
  r.centre = c;
  r.inertia = I;
  return r;
}

// Both assignment loops (complete sums for few features, abandoned partial sums for many)
// give the reference labels.
TEST(KMeans, MatchesNaiveLloydFromGivenCentres) {
  const int cases[][2] = {{0, 3}, {2, 3}, {0, 24}, {2, 24}};  // fixed centres, features
  for (const auto &c : cases) {
    const int kFixed = c[0];
    Data d = blobs(500, c[1], 6, 5, 21 + kFixed, 3.0);
    // Each starting centre mixes features of successive points. The largest index is 7 * 5 + 23 =
    // 58, well inside the 500 points.
    for (int j = 0; j < d.k; j++)
      for (int f = 0; f < d.nfeature; f++) d.c[f][j] = d.x[f][7 * j + f];
    Options o;
    o.nInit = 0;
    o.kFixed = kFixed;
    o.itMax = 12;
    o.tol = 1e-6;
    ZARN_RANDCONTEXT rc = seeded(1);
    Out r = run(d, o, &rc);
    ASSERT_EQ(r.rc, 0);
    Out ref = naiveLloyd(d, d.c, kFixed, o.tol, o.itMax);
    EXPECT_EQ(r.label, ref.label);
    EXPECT_EQ(r.size, ref.size);
    EXPECT_EQ(r.centre, ref.centre);
    EXPECT_EQ(r.inertia, ref.inertia);
    for (int nth : {2, 3}) {
      o.nth = nth;
      // The random state can be shared between these runs because nInit is 0 and nothing is drawn.
      // Inertia is not compared for the threaded form here; the last test does so with a
      // tolerance.
      Out p = run(d, o, &rc);
      EXPECT_EQ(p.label, ref.label);
      EXPECT_EQ(p.centre, ref.centre);
      o.nth = 0;
    }
  }
}

TEST(KMeans, UnitWeightsGiveTheUnweightedResultAndClusterWeights) {
  Data d = blobs(300, 2, 4, 4, 8);
  Vec ones(300, 1.0);
  for (int mode : {0, 1}) {
    Options o;
    o.initMode = mode;
    // Two streams with the same seed, so both runs start from the same draws and differ by the
    // weights alone.
    ZARN_RANDCONTEXT a = seeded(5), b = seeded(5);
    Out plain = run(d, o, &a);
    o.weight = &ones;
    Out weighted = run(d, o, &b);
    ASSERT_EQ(plain.rc, 0);
    ASSERT_EQ(weighted.rc, 0);
    EXPECT_EQ(plain.label, weighted.label);
    EXPECT_EQ(plain.size, weighted.size);
    EXPECT_EQ(plain.centre, weighted.centre);
    // Sums of ones are exact in floating point, so the weight of a cluster equals its number of
    // points without any tolerance.
    for (int j = 0; j < d.k; j++) EXPECT_EQ(weighted.clusterWeight[j], (real)weighted.size[j]);
  }
}

// With restarts, the result is the earliest run of lowest inertia among the runs that single
// calls make on the same stream; runs that tie keep the first one.
TEST(KMeans, RestartsKeepTheEarliestBestRun) {
  struct Case {
    int ncentre, k, mode;
    unsigned seed;
  } cases[] = {{2, 2, 1, 4}, {5, 5, 0, 6}, {6, 4, 1, 7}, {6, 4, 0, 8}};
  for (const Case &c : cases) {
    Data d = blobs(240, 2, c.k, c.ncentre, c.seed, 1.5);
    const int nInit = 6;
    Options o;
    o.initMode = c.mode;
    ZARN_RANDCONTEXT single = seeded(13);
    std::vector<Out> runs;
    // The calls share one stream, each starting where the one before stopped, just as the restarts
    // inside a single call do.
    for (int r = 0; r < nInit; r++) runs.push_back(run(d, o, &single));
    int best = 0;
    // The strict comparison keeps the earlier run when two have the same inertia, which is the
    // rule expected of the function.
    for (int r = 1; r < nInit; r++)
      if (runs[r].inertia < runs[best].inertia) best = r;
    o.nInit = nInit;
    ZARN_RANDCONTEXT multi = seeded(13);
    Out r = run(d, o, &multi);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.inertia, runs[best].inertia);
    EXPECT_EQ(r.label, runs[best].label);
    EXPECT_EQ(r.size, runs[best].size);
    EXPECT_EQ(r.centre, runs[best].centre);
    // Equal final states show that the restarts use exactly as many draws as the separate calls,
    // with none skipped or added.
    EXPECT_TRUE(sameState(single, multi));
    if (c.ncentre == 2) {
      // Two separated blobs: every run finds the same partition, in either numbering, with
      // the same inertia; the first numbering is kept.
      bool renumbered = false;
      for (const Out &x : runs) {
        EXPECT_EQ(x.inertia, runs[0].inertia);
        renumbered = renumbered || x.label != runs[0].label;
      }
      // Makes sure that at least one run numbered the two blobs the other way round. Without such
      // a run, the check on the kept labels would not show which of the tied runs wins.
      EXPECT_TRUE(renumbered);
      EXPECT_EQ(r.label, runs[0].label);
    }
  }
}

TEST(KMeans, D2SeedingOnCoincidentPointsMakesOneRun) {
  // Every point is at 4: the first centre is drawn, the total distance vanishes, the others
  // repeat a point and no further run follows (a single draw from the stream).
  Data d(5, 1, 3);
  d.x[0] = Vec(5, 4.0);
  Options o;
  o.nInit = 5;
  ZARN_RANDCONTEXT rc = seeded(2), expected = seeded(2);
  // Advances the comparison stream by the single draw that picks the first centre among the five
  // points.
  ZARNIntRand(0, 5, &expected);
  Out r = run(d, o, &rc);
  ASSERT_EQ(r.rc, 0);
  EXPECT_TRUE(sameState(rc, expected));
  EXPECT_EQ(r.label, std::vector<int>(5, 0));
  // All points tie and go to cluster 0, whose mean is 4. Clusters 1 and 2 stay empty, so their
  // centres end at the origin.
  EXPECT_EQ(r.centre[0], (Vec{4.0, 0.0, 0.0}));
  EXPECT_EQ(r.inertia, 0.0);

  // Active points on the fixed centres, an inactive point 0 far away: nothing is drawn.
  Data e(4, 1, 3);
  // The active points 1, 3 and 1 lie exactly on the fixed centres 1 and 3, so their total distance
  // is 0. Had the masked point at 100 been counted, the total would be positive and a draw would
  // follow.
  e.x[0] = {100.0, 1.0, 3.0, 1.0};
  e.c[0] = {1.0, 3.0, -1.0};
  std::vector<char> act = {0, 1, 1, 1};
  o.kFixed = 2;
  o.active = &act;
  ZARN_RANDCONTEXT rc2 = seeded(2), before = rc2;
  Out r2 = run(e, o, &rc2);
  ASSERT_EQ(r2.rc, 0);
  EXPECT_TRUE(sameState(rc2, before));
  // Label 0 of the masked point is not checked; the sizes count the three active points alone.
  EXPECT_EQ(r2.size, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(r2.label[1], 0);
  EXPECT_EQ(r2.label[2], 1);
  EXPECT_EQ(r2.label[3], 0);
  EXPECT_EQ(r2.inertia, 0.0);
}

TEST(KMeans, MaskedPointsTakeNoPart) {
  Data d = blobs(200, 2, 3, 3, 12);
  std::vector<char> act(200, 1);
  for (int i = 0; i < 200; i += 3) act[i] = 0;
  // The same clustering as on the active points alone, with the same draws apart from the
  // redraws of inactive points: compare with nInit = 0 from common centres.
  Data sub(0, 2, 3);
  // Drops the rows made by the constructor; the loop below then appends the active points in their
  // original order, which the label comparison relies on.
  sub.x.assign(2, Vec());
  for (int i = 0; i < 200; i++)
    if (act[i])
      for (int f = 0; f < 2; f++) sub.x[f].push_back(d.x[f][i]);
  // run() and the k-means call take their sizes from npoint, so it has to follow the new row
  // length.
  sub.npoint = (int)sub.x[0].size();
  // Both data sets start from the same three active points, numbers 0, 10 and 20 of the reduced
  // set.
  for (int j = 0; j < 3; j++)
    for (int f = 0; f < 2; f++) d.c[f][j] = sub.c[f][j] = sub.x[f][10 * j];
  Options o;
  o.nInit = 0;
  o.active = &act;
  ZARN_RANDCONTEXT rc = seeded(1);
  Out masked = run(d, o, &rc);
  o.active = nullptr;
  Out alone = run(sub, o, &rc);
  ASSERT_EQ(masked.rc, 0);
  EXPECT_EQ(masked.size, alone.size);
  EXPECT_EQ(masked.centre, alone.centre);
  EXPECT_EQ(masked.inertia, alone.inertia);
  // i walks over all points and s over the active ones, so s must move forward for active points
  // alone.
  for (int i = 0, s = 0; i < 200; i++) {
    if (!act[i]) continue;
    EXPECT_EQ(masked.label[i], alone.label[s++]);
  }
  // Random seeding only ever picks active points: with k equal to the number of active
  // points, every cluster holds exactly one of them.
  Data few(6, 1, 2);
  few.x[0] = {0.0, 5.0, 1.0, 9.0, 2.0, 3.0};
  std::vector<char> two = {0, 1, 0, 1, 0, 0};
  o.active = &two;
  o.nInit = 3;
  o.initMode = 0;
  // One step leaves no chance to hide a poor seed. The active values 5 and 9 must each be drawn
  // once to give sizes of 1 and 1 and an inertia of 0.
  o.itMax = 1;
  ZARN_RANDCONTEXT rc2 = seeded(4);
  Out r = run(few, o, &rc2);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.size, (std::vector<int>{1, 1}));
  EXPECT_EQ(r.inertia, 0.0);
}

// Points at infinite or undefined distance still get a label within range.
TEST(KMeans, ExtremeValuesKeepLabelsInRange) {
  Data d(6, 2, 3);
  // The square of 1e300 overflows to infinity, and NaN makes each distance of its point undefined,
  // so no centre compares as nearest for such points.
  d.x[0] = {0.0, 1.0, 1e300, NAN, -1e300, 2.0};
  d.x[1] = {0.0, 1.0, 1e300, 0.0, INFINITY, 2.0};
  for (int mode : {0, 1}) {
    for (int nInit : {0, 1, 3}) {
      Options o;
      o.nInit = nInit;
      o.initMode = mode;
      o.itMax = 5;
      for (int nth : {0, 2}) {
        o.nth = nth;
        ZARN_RANDCONTEXT rc = seeded(6);
        Out r = run(d, o, &rc);
        ASSERT_EQ(r.rc, 0);
        int total = 0;
        for (int l : r.label) EXPECT_TRUE(l >= 0 && l < 3) << l;
        for (int s : r.size) total += s;
        // Each of the six points must be counted in exactly one cluster, including those without a
        // finite distance.
        EXPECT_EQ(total, 6);
      }
    }
  }
}

TEST(KMeans, OpenMPFormGivesTheSerialClustering) {
  // 1501 points cannot be shared out evenly among 2, 3 or 8 threads, so the blocks differ in size.
  Data d = blobs(1501, 4, 7, 7, 31, 2.0);
  std::vector<char> act(1501, 1);
  for (int i = 5; i < 1501; i += 11) act[i] = 0;
  Vec w(1501);
  // The weights run from 0.5 to 2.0 in steps of 0.25. Such sums are exact in floating point in
  // whatever order they are added, so the cluster weights can be compared exactly below.
  for (int i = 0; i < 1501; i++) w[i] = 0.5 + (i % 7) * 0.25;
  // Variants 0 and 1 use plain data with each seeding mode. Variants 2 and 3 repeat the modes with
  // mask and weights, and variant 3 also fixes the first two centres, both at the origin.
  for (int variant = 0; variant < 4; variant++) {
    Options o;
    o.initMode = variant % 2;
    o.nInit = 2;
    o.itMax = 30;
    o.kFixed = variant == 3 ? 2 : 0;
    if (variant >= 2) {
      o.active = &act;
      o.weight = &w;
    }
    ZARN_RANDCONTEXT rs = seeded(17);
    Out s = run(d, o, &rs);
    ASSERT_EQ(s.rc, 0);
    for (int nth : {1, 2, 3, 8}) {
      o.nth = nth;
      ZARN_RANDCONTEXT rp = seeded(17);
      Out p = run(d, o, &rp);
      ASSERT_EQ(p.rc, 0);
      for (int i = 0; i < d.npoint; i++)
        if (!o.active || act[i]) {
          ASSERT_EQ(p.label[i], s.label[i]) << "variant " << variant << " threads " << nth;
        }
      EXPECT_EQ(p.size, s.size);
      EXPECT_EQ(p.centre, s.centre);
      // Adding the terms in another grouping changes the rounding, so several threads get a
      // relative tolerance, while a single thread has to match exactly.
      EXPECT_NEAR(p.inertia, s.inertia, 1e-10 * s.inertia);
      if (nth == 1) {
        EXPECT_EQ(p.inertia, s.inertia);
      }
      if (o.weight) {
        EXPECT_EQ(p.clusterWeight, s.clusterWeight);
      }
      // The draws must not depend on the number of threads, or later use of the same stream would
      // give other results.
      EXPECT_TRUE(sameState(rp, rs));
    }
  }
}

}  // namespace
