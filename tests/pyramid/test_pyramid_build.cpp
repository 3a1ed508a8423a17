// Tests of the pyramid variables, the level geometry, the construction and the initial content
// of the levels, serial and OpenMP.
#include <math.h>

#include "pyramid_fixture.hpp"

namespace {

using namespace ztest;

// Fills every value of variable iv of img from a small linear congruential stream.
void fillValues(ZARN_IMAGE *img, int iv, unsigned seed, int ncat) {
  unsigned s = seed;
  const int n = img->grid->nxyz;
  for (int i = 0; i < n; i++) {
    s = s * 1103515245u + 12345u;
    const unsigned r = (s >> 8) % 1000;
    img->var[(size_t)iv * n + i] = ncat > 0 ? (real)(r % ncat) : r / 1000.0;
  }
}

// A one-variable continuous pyramid of one step along x on an nx-node line with a full
// training image.
struct LineCase {
  int nx, k;
  int code, nxc, shift;
  std::vector<int> c2f;
  std::vector<std::pair<int, int>> f2c;
};

TEST(PyramidGeometry, AxesShiftsAndNodeMaps) {
  const std::vector<LineCase> cases = {
      {10, 2, 0, 5, 0, {0, 2, 4, 6, 8}, {{9, 4}, {1, 0}, {3, 1}, {5, 2}}},
      {14, 5, 0, 3, 1, {1, 6, 11}, {{0, 0}, {8, 1}, {9, 2}, {13, 2}}},
      {6, 5, 0, 2, 0, {0, 5}, {{2, 0}, {3, 1}}},
      {5, 5, -3505, 0, 0, {}, {}},
      {7, 1, 0, 7, 0, {0, 1, 2, 3, 4, 5, 6}, {{6, 6}}},
      {7, 0, 0, 7, 0, {0, 1, 2, 3, 4, 5, 6}, {{3, 3}}},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " nodes, factor " + std::to_string(c.k));
    PyramidInput p({c.nx, 1, 1}, {"v"});
    p.levels(1, {c.k}, {0}, {0});
    p.variable(0, 1, PYRAMID_CONTINUOUS);
    fillValues(p.ti(0), 0, 7, 0);
    PyramidRun r(&p.in, {0});
    ASSERT_EQ(r.build(), c.code);
    if (c.code) continue;
    EXPECT_EQ(r.simLevel[1]->grid->nx, c.nxc);
    EXPECT_EQ(r.simShift[0][0], c.shift);
    EXPECT_EQ(r.tiShift[0][0][0], c.shift);
    EXPECT_DOUBLE_EQ(r.simLevel[1]->grid->sx, (double)c.nx / c.nxc);
    EXPECT_EQ(std::vector<int>(r.simC2F[0], r.simC2F[0] + c.nxc), c.c2f);
    for (auto fc : c.f2c) EXPECT_EQ(r.simF2C[0][fc.first], fc.second) << "fine node " << fc.first;
  }
}

TEST(PyramidGeometry, FlatAxisNeedsFactorZeroAndCellSizeKeepsExtent) {
  {
    PyramidInput p({4, 1, 1}, {"v"});
    p.levels(1, {0}, {1}, {0});
    p.variable(0, 1, PYRAMID_CONTINUOUS);
    fillValues(p.ti(0), 0, 3, 0);
    PyramidRun r(&p.in, {0});
    EXPECT_EQ(r.build(), -3505);
  }
  PyramidInput p({11, 1, 1}, {"v"});
  p.levels(1, {2}, {0}, {0});
  p.variable(0, 1, PYRAMID_CONTINUOUS);
  fillValues(p.ti(0), 0, 3, 0);
  PyramidRun r(&p.in, {0});
  ASSERT_EQ(r.build(), 0);
  EXPECT_EQ(r.simLevel[1]->grid->nx, 6);
  EXPECT_DOUBLE_EQ(r.simLevel[1]->grid->sx, 11.0 / 6.0);
  EXPECT_EQ(r.simLevel[1]->grid->ny, 1);
}

TEST(PyramidGeometry, FilterWeightsOfFactorsTwoAndThree) {
  PyramidInput p({10, 10, 1}, {"v"});
  p.levels(1, {2}, {3}, {0});
  p.variable(0, 1, PYRAMID_CONTINUOUS);
  fillValues(p.ti(0), 0, 3, 0);
  PyramidRun r(&p.in, {0});
  ASSERT_EQ(r.build(), 0);
  const std::vector<real> w2 = {3.0 / 8, 1.0 / 4, 1.0 / 16}, w3 = {10.0 / 33, 5.0 / 21, 2.0 / 21, 1.0 / 66};
  for (int d = 0; d <= 2; d++) EXPECT_NEAR(r.w[0][0][d], w2[d], 1e-15);
  for (int d = 0; d <= 3; d++) EXPECT_NEAR(r.w[1][0][d], w3[d], 1e-15);
  EXPECT_EQ(r.w[2][0], nullptr);
}

TEST(PyramidVariables, CountsPerTypeAndLevel) {
  struct Case {
    std::vector<int> nlevel;
    std::vector<ZARN_PYRAMIDTYPE> type;
    std::vector<int> ncat;
    int n, code;
    std::vector<int> nvarPyr, nvarLevel;
    std::vector<std::vector<int>> orig;
  };
  const std::vector<Case> cases = {
      {{1}, {PYRAMID_CATEGORICAL_AUTO}, {1}, 1, 0, {1}, {1, 1}, {{0}, {0}}},
      {{1}, {PYRAMID_CATEGORICAL_AUTO}, {2}, 1, 0, {1}, {1, 1}, {{0}, {0}}},
      {{1}, {PYRAMID_CATEGORICAL_AUTO}, {5}, 1, 0, {4}, {1, 4}, {{0}, {0, 0, 0, 0}}},
      {{1, 3}, {PYRAMID_CATEGORICAL_AUTO, PYRAMID_CONTINUOUS}, {3, 0}, 3, 0, {2, 1}, {2, 3, 1, 1},
       {{0, 1}, {0, 0, 1}, {1}, {1}}},
      {{2, 2}, {PYRAMID_NONE, PYRAMID_CATEGORICAL_TO_CONTINUOUS}, {0, 4}, 2, 0, {0, 1}, {2, 1, 1},
       {{0, 1}, {1}, {1}}},
      {{1, 1}, {PYRAMID_CONTINUOUS, PYRAMID_CONTINUOUS}, {0, 0}, 2, -3670, {1, 1}, {}, {}},
      {{0, 2}, {PYRAMID_CONTINUOUS, PYRAMID_NONE}, {0, 0}, 1, -3670, {0, 0}, {}, {}},
  };
  for (size_t ci = 0; ci < cases.size(); ci++) {
    const Case &c = cases[ci];
    SCOPED_TRACE(ci);
    std::vector<std::string> names;
    for (size_t iv = 0; iv < c.nlevel.size(); iv++) names.push_back("v" + std::to_string(iv));
    PyramidInput p({4, 1, 1}, names);
    p.levels(c.n, std::vector<int>((size_t)c.n, 1), std::vector<int>((size_t)c.n, 0), std::vector<int>((size_t)c.n, 0));
    for (size_t iv = 0; iv < names.size(); iv++) p.variable((int)iv, c.nlevel[iv], c.type[iv]);
    PyramidRun r(&p.in, c.ncat);
    EXPECT_EQ(r.nvarCode, c.code);
    EXPECT_EQ(r.nvarPyr, c.nvarPyr);
    if (c.code) continue;
    EXPECT_EQ(r.nvarLevel, c.nvarLevel);
    for (int l = 0; l <= c.n; l++)
      EXPECT_EQ(std::vector<int>(r.orig[l], r.orig[l] + r.nvarLevel[l]), c.orig[l]) << "level " << l;
  }
  // Without levels nothing is touched.
  PyramidInput p({4, 1, 1}, {"v"});
  p.levels(0, {}, {}, {});
  int nvarPyr = -7, nvarLevel = -7, *orig = nullptr, ncat = 2;
  EXPECT_EQ(ZARNSimComputePyramidNvar(&p.in, &ncat, &nvarPyr, &nvarLevel, &orig), 0);
  EXPECT_EQ(nvarPyr, -7);
  EXPECT_EQ(nvarLevel, -7);
  EXPECT_EQ(orig, nullptr);
}

// Two levels on a 10-node line: a categorical variable of 3 categories and a continuous one,
// hard data at level 0, a data image and a point set for the continuous variable at level 1.
struct TwoLevelCase {
  PyramidInput p{{10, 1, 1}, {"facies", "poro"}};
  TwoLevelCase() {
    p.levels(2, {2, 2}, {0, 0}, {0, 0});
    p.variable(0, 2, PYRAMID_CATEGORICAL_AUTO);
    p.variable(1, 2, PYRAMID_CONTINUOUS);
    fillValues(p.ti(0), 0, 11, 3);
    fillValues(p.ti(0), 1, 12, 0);
    ZARN_IMAGE *sim = p.sim();
    sim->var[0] = 1.0;        // facies at node 0
    sim->var[10 + 8] = 0.2;   // poro at nodes 8 and 9
    sim->var[10 + 9] = 0.4;
    p.pyramidImages({5, 1, 1, 2.0}, {{"poro_ind000_lev001"}});
    p.in.dataImageInPyramid[0].var[2] = 0.5;
    p.in.dataImageInPyramid[0].var[4] = 0.7;
    p.pyramidPoints({{"poro_ind000_lev001"}}, {{{5.0, 0.5, 0.5, 0.8}, {4.5, 0.5, 0.5, 0.9}, {11.0, 0.5, 0.5, 0.1}}});
  }
};

TEST(PyramidConstruction, StatusesMergesAndWarningsOfTwoLevels) {
  TwoLevelCase c;
  PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
  ASSERT_EQ(r.nvarCode, 0);
  ASSERT_EQ(r.build(), 0);
  EXPECT_EQ(issuedWarnings(), (std::vector<int>{75, 76, 77}));
  ASSERT_EQ(r.simLevel[1]->nvar, 3);
  EXPECT_STREQ(r.simLevel[1]->varName[0], "facies_ind000_lev001");
  EXPECT_STREQ(r.simLevel[1]->varName[1], "facies_ind001_lev001");
  EXPECT_STREQ(r.simLevel[1]->varName[2], "poro_ind000_lev001");
  EXPECT_STREQ(r.simLevel[2]->varName[2], "poro_ind000_lev002");
  EXPECT_STREQ(r.tiLevel[2][0].varName[1], "facies_ind001_lev002");
  // Category 0 and 1 indicators at the datum's coarse node.
  EXPECT_EQ(r.simVar(1, 0)[0], 0.0);
  EXPECT_EQ(r.simVar(1, 1)[0], 1.0);
  EXPECT_EQ(r.statusOf(1, 0), (std::vector<int>{0, -1, 1, 1, 1}));
  // The later of two points in one node stays; the data image replaces a reduced value.
  const std::vector<real> poro = r.simVar(1, 2);
  EXPECT_EQ(poro[2], 0.9);
  EXPECT_EQ(poro[4], 0.7);
  EXPECT_EQ(poro[0], kMiss);
  EXPECT_EQ(r.statusOf(1, 2), (std::vector<int>{1, 1, 0, -1, 0}));
  EXPECT_EQ(r.statusOf(2, 2), (std::vector<int>{-1, -1, 0}));
  EXPECT_EQ(r.ninformed[1], 2 + 2);
  // Value ranges: 1, 0, 1 for the original variables at level 0.
  EXPECT_EQ(r.range[0][1], 1.0);
  EXPECT_EQ(r.vmin[0][1], 0.0);
  EXPECT_LE(r.vmin[1][0], r.vmax[1][0]);

  std::string first = r.bytes();
  TwoLevelCase c2;
  PyramidRun r2(&c2.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
  ASSERT_EQ(r2.build(), 0);
  EXPECT_TRUE(r2.bytes() == first);
}

TEST(PyramidConstruction, DataInTheMaskedPartAreDropped) {
  TwoLevelCase c;
  c.p.mask({1, 1, 0, 0, 0, 0, 0, 1, 1, 1});
  PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
  ASSERT_EQ(r.build(), 0);
  EXPECT_EQ(varOf(r.maskLevel[1], 0), (std::vector<real>{1, 1, 0, 1, 1}));
  EXPECT_STREQ(r.maskLevel[1]->varName[0], "mask_lev001");
  EXPECT_EQ(issuedWarnings(), (std::vector<int>{75, 76, 78}));
  EXPECT_EQ(r.simVar(1, 2)[2], kMiss);
  EXPECT_EQ(r.simVar(1, 2)[4], 0.7);
  for (int nth : {1, 3}) {
    TwoLevelCase c2;
    c2.p.mask({1, 1, 0, 0, 0, 0, 0, 1, 1, 1});
    PyramidRun r2(&c2.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    ASSERT_EQ(r2.build(nth), 0);
    EXPECT_EQ(issuedWarnings(), (std::vector<int>{75, 76, 78}));
  }
}

TEST(PyramidConstruction, RefusalsAndBounds) {
  {  // A data image of another nx for a matching name.
    TwoLevelCase c;
    ZARNFreeImage(&c.p.in.dataImageInPyramid[0]);
    allocImage(&c.p.in.dataImageInPyramid[0], {6, 1, 1}, {"poro_ind000_lev001"});
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    EXPECT_EQ(r.build(), -155);
  }
  {  // The same refusal per realization.
    TwoLevelCase c;
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    ASSERT_EQ(r.build(), 0);
    c.p.in.dataImageInPyramid[0].grid->nx = 6;
    EXPECT_EQ(r.initial(), -155);
    EXPECT_EQ(r.initial(3), -155);
  }
  {  // Another spacing only: merged.
    TwoLevelCase c;
    c.p.in.dataImageInPyramid[0].grid->sx = 7.0;
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    EXPECT_EQ(r.build(), 0);
  }
  {  // A training-image variable missing at every coarse node.
    TwoLevelCase c;
    for (int i = 0; i < 10; i++) c.p.ti(0)->var[10 + i] = i == 5 ? 0.5 : kMiss;
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    EXPECT_EQ(r.build(), -3682);
  }
  for (int nth : {0, 2}) {  // A variable name that leaves no room for the level suffix.
    PyramidInput p({4, 1, 1}, {std::string(250, 'a')});
    p.levels(1, {1}, {0}, {0});
    p.variable(0, 1, PYRAMID_CONTINUOUS);
    fillValues(p.ti(0), 0, 1, 0);
    PyramidRun r(&p.in, {0});
    EXPECT_EQ(r.build(nth), -623);
  }
  {  // A non-zero callback return ends the construction with that value; an abort gives -1000.
    TwoLevelCase c;
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    EXPECT_EQ(r.build(0, [](ZARN_PROGRESSMONITOR *) { return 5; }), 5);
    TwoLevelCase c2;
    PyramidRun r2(&c2.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    r2.pm.abortedJobFlag = TRUE;
    EXPECT_EQ(r2.build(3), -1000);
  }
  {  // Thread count below 1.
    TwoLevelCase c;
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    EXPECT_EQ(r.build(-1), -99);
    EXPECT_EQ(r.simLevel[1], nullptr);
  }
}

TEST(PyramidConstruction, CustomClassesAndPointOnTheUpperBound) {
  PyramidInput p({6, 1, 1}, {"c"});
  p.levels(1, {1}, {0}, {0});
  p.variable(0, 1, PYRAMID_CATEGORICAL_CUSTOM);
  p.classes(0, {{{0.0, 1.0}}, {{1.0, 3.0}}});
  for (int i = 0; i < 6; i++) p.ti(0)->var[i] = i % 3 == 0 ? 0.5 : (i % 3 == 1 ? 1.0 : 3.0);
  // A point at x = ox + nx sx falls in the last node.
  p.pyramidPoints({{"c_ind001_lev001"}}, {{{6.0, 0.5, 0.5, 0.25}}});
  PyramidRun r(&p.in, {0});
  ASSERT_EQ(r.build(), 0);
  // Classes [0, 1[ and [1, 3[ at the middle of the line: 1 is in the second, 3 in none.
  const std::vector<real> c0 = varOf(&r.tiLevel[1][0], 0), c1 = varOf(&r.tiLevel[1][0], 1);
  EXPECT_DOUBLE_EQ(c0[2], 0.25);
  EXPECT_DOUBLE_EQ(c1[2], 0.25);
  EXPECT_EQ(r.simVar(1, 1)[5], 0.25);
  EXPECT_TRUE(issuedWarnings().empty());
}

TEST(PyramidConstruction, CategoryRanksScaledToTheUnitInterval) {
  struct Case {
    std::vector<int> rank;
    std::vector<real> expected;
  };
  for (const Case &k : std::vector<Case>{{{2, 0, 3, 1}, {2.0 / 3, 0.0, 1.0, 1.0 / 3}}, {{1, 0}, {1.0, 0.0}}}) {
    const int ncat = (int)k.rank.size();
    PyramidInput p({ncat, 1, 1}, {"c"});
    p.levels(1, {0}, {0}, {0});
    p.variable(0, 1, PYRAMID_CATEGORICAL_TO_CONTINUOUS);
    for (int i = 0; i < ncat; i++) p.ti(0)->var[i] = i;
    PyramidRun r(&p.in, {ncat});
    std::vector<int> tiIdx(ncat), simIdx((size_t)ncat, -1), rank = k.rank;
    for (int i = 0; i < ncat; i++) tiIdx[i] = i;
    std::vector<int *> tiRow = {tiIdx.data()};
    r.tiCategoryIndex = {tiRow.data()};
    r.simCategoryIndex = {simIdx.data()};
    r.categoryRank = {rank.data()};
    ASSERT_EQ(r.build(), 0);
    EXPECT_EQ(varOf(&r.tiLevel[1][0], 0), k.expected);
    EXPECT_EQ(r.statusOf(1, 0), std::vector<int>((size_t)ncat, 1));
    // Per realization the simulation grid's indices are read: index 0 gives the first rank.
    simIdx[1] = 0;
    ASSERT_EQ(r.initial(), 0);
    EXPECT_EQ(r.simVar(1, 0)[1], k.expected[0]);
    EXPECT_EQ(r.statusOf(1, 0)[1], 0);
  }
}

TEST(PyramidConstruction, InequalityDataReachTheCoarseStatusThroughTheReference) {
  for (bool inequality : {false, true}) {
    PyramidInput p({10, 1, 1}, {"v"});
    p.levels(1, {2}, {0}, {0});
    p.variable(0, 1, PYRAMID_CONTINUOUS);
    fillValues(p.ti(0), 0, 4, 0);
    p.sim()->var[0] = 0.5;
    PyramidRun r(&p.in, {0});
    if (inequality) r.status[0][5] = -1;  // an inequality datum: uninformed, status -1
    ASSERT_EQ(r.build(), 0);
    // Coarse node 2 sits on fine node 4; fine node 5 is under its filter with weight 1/4.
    EXPECT_EQ(r.statusOf(1, 0)[2], inequality ? -1 : 1);
    EXPECT_EQ(r.statusOf(1, 0)[0], 0);
  }
}

// A line of 6 nodes with two training images, the pdf and rotation azimuths given per node.
struct AuxLine {
  PyramidInput p{{6, 1, 1}, {"v"}, 2};
  explicit AuxLine(real pdfSum) {
    p.levels(1, {1}, {0}, {0});
    p.variable(0, 1, PYRAMID_CONTINUOUS);
    fillValues(p.ti(0), 0, 2, 0);
    fillValues(p.ti(1), 0, 3, 0);
    p.in.pdfTrainImage = newImage(p.grid, {"p0", "p1"});
    for (int i = 0; i < 6; i++) {
      p.in.pdfTrainImage->var[i] = 0.25;
      p.in.pdfTrainImage->var[6 + i] = pdfSum - 0.25;
    }
    p.in.rotationAzimuthImage = newImage(p.grid, {"az"});
    for (int i = 0; i < 6; i++) p.in.rotationAzimuthImage->var[i] = i % 2 ? 10.0 : 350.0;
  }
};

TEST(PyramidConstruction, PdfToleranceAndAnglesAveragedAsUnitVectors) {
  {
    AuxLine c(1.0 + 2e-5);
    PyramidRun r(&c.p.in, {0});
    EXPECT_EQ(r.build(), -3687);
  }
  AuxLine c(1.0 + 5e-6);
  PyramidRun r(&c.p.in, {0});
  ASSERT_EQ(r.build(), 0);
  EXPECT_STREQ(r.pdfLevel[1]->varName[1], "p1_lev001");
  EXPECT_STREQ(r.rot[0][1]->varName[0], "az_lev001");
  // Node 2 sees 10, 350, 10 with weights 1/4, 1/2, 1/4; node 1 sees 350, 10, 350.
  EXPECT_NEAR(r.rot[0][1]->var[1], 0.0, 1e-12);
  EXPECT_NEAR(r.rot[0][1]->var[2], 0.0, 1e-12);
}

// A line of 12 nodes in three stretches of pdf values: a sound one, then two unsound ones that
// the check refuses with different codes. The threads check blocks of nodes; the code is the
// one of the first unsound node, as the serial check finds it, whatever the block that finds it.
TEST(PyramidConstructionOMP, PdfRefusalOfTheFirstUnsoundNode) {
  const real sound[2] = {0.25, 0.75}, sumOff[2] = {0.25, 0.85}, outOfRange[2] = {1.5, -0.5};
  const real(*layouts[][2])[2] = {{&sumOff, &outOfRange}, {&outOfRange, &sumOff}};
  for (auto &layout : layouts) {
    int serial = 0;
    for (int nth : {0, 2, 3, 8}) {
      SCOPED_TRACE(nth);
      PyramidInput p{{12, 1, 1}, {"v"}, 2};
      p.levels(1, {1}, {0}, {0});
      p.variable(0, 1, PYRAMID_CONTINUOUS);
      fillValues(p.ti(0), 0, 2, 0);
      fillValues(p.ti(1), 0, 3, 0);
      p.in.pdfTrainImage = newImage(p.grid, {"p0", "p1"});
      for (int i = 0; i < 12; i++) {
        const real *v = i < 4 ? sound : *layout[i < 8 ? 0 : 1];
        p.in.pdfTrainImage->var[i] = v[0];
        p.in.pdfTrainImage->var[12 + i] = v[1];
      }
      PyramidRun r(&p.in, {0});
      const int code = r.build(nth);
      if (nth == 0) serial = code;
      EXPECT_EQ(code, serial);
    }
    EXPECT_EQ(serial, layout[0] == &sumOff ? -3687 : -3686);
  }
}

// A richer 2-D case: two training images with a pdf, a mask, homothety and rotation images,
// hard data, pyramid data and point sets with two points in one node.
struct RichCase {
  PyramidInput p{{9, 7, 1}, {"facies", "poro"}, 2, {11, 9, 1}};
  RichCase(ZARN_PYRAMIDSIMULATIONMODE mode, bool vector, bool withAux) {
    p.levels(2, {2, 1}, {2, 2}, {0, 0}, mode);
    p.variable(0, 2, PYRAMID_CATEGORICAL_AUTO);
    p.variable(1, 2, PYRAMID_CONTINUOUS);
    if (vector) p.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
    for (int t = 0; t < 2; t++) {
      fillValues(p.ti(t), 0, 5 + t, 3);
      fillValues(p.ti(t), 1, 9 + t, 0);
    }
    p.ti(1)->var[99 + 3] = kMiss;
    ZARN_IMAGE *sim = p.sim();
    for (int i = 0; i < 63; i += 5) sim->var[i] = (i / 5) % 3;
    for (int i = 2; i < 63; i += 7) sim->var[63 + i] = i / 63.0;
    if (withAux) {
      std::vector<real> m(63, 1.0);
      for (int i = 0; i < 9; i++) m[i] = 0.0;
      p.mask(m);
      p.in.pdfTrainImage = newImage(p.grid, {"p0", "p1"});
      for (int i = 0; i < 63; i++) {
        p.in.pdfTrainImage->var[i] = (i % 4) * 0.25;
        p.in.pdfTrainImage->var[63 + i] = 1.0 - (i % 4) * 0.25;
      }
      p.in.homothetyXRatioImage = newImage(p.grid, {"hx"});
      p.in.rotationAzimuthImage = newImage(p.grid, {"az"});
      for (int i = 0; i < 63; i++) {
        p.in.homothetyXRatioImage->var[i] = 1.0 + (i % 5) * 0.1;
        p.in.rotationAzimuthImage->var[i] = i % 2 ? 350.0 : 10.0 + i;
      }
    } else {
      p.in.ntrainImage = 2;
      p.in.pdfTrainImage = newImage(p.grid, {"p0", "p1"});
      for (int i = 0; i < 126; i++) p.in.pdfTrainImage->var[i] = 0.5;
    }
    p.pyramidImages({5, 4, 1, 1.8, 1.75}, {{"poro_ind000_lev001", "facies_ind001_lev001"}});
    for (int i = 0; i < 20; i += 3) p.in.dataImageInPyramid[0].var[i] = 0.3;
    p.in.dataImageInPyramid[0].var[20 + 11] = 1.0;
    std::vector<std::vector<real>> pts;
    for (int k = 0; k < 40; k++) pts.push_back({0.2 * k, 0.15 * k, 0.5, 0.01 * k});
    pts.push_back({0.1, 0.1, 0.5, 0.77});
    pts.push_back({0.2, 0.2, 0.5, 0.88});
    p.pyramidPoints({{"poro_ind000_lev001"}, {"poro_ind000_lev002"}}, {pts, pts});
  }
};

void expectThreadsMatchSerial(ZARN_PYRAMIDSIMULATIONMODE mode, bool vector, bool withAux) {
  std::string serial, serialInit;
  {
    RichCase c(mode, vector, withAux);
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    ASSERT_EQ(r.nvarCode, 0);
    ASSERT_EQ(r.build(), 0);
    serial = r.bytes();
    EXPECT_FALSE(issuedWarnings().empty());
    for (int i = 0; i < r.nxyz(0); i += 4) r.simLevel[0]->var[(size_t)(r.simLevel[0]->nvar - 1) * r.nxyz(0) + i] = i * 0.01;
    ASSERT_EQ(r.initial(), 0);
    serialInit = r.bytes();
  }
  for (int nth : {1, 2, 3, 8, 64}) {
    SCOPED_TRACE(nth);
    RichCase c(mode, vector, withAux);
    PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
    ASSERT_EQ(r.build(nth), 0);
    EXPECT_TRUE(r.bytes() == serial);
    for (int i = 0; i < r.nxyz(0); i += 4) r.simLevel[0]->var[(size_t)(r.simLevel[0]->nvar - 1) * r.nxyz(0) + i] = i * 0.01;
    ASSERT_EQ(r.initial(nth), 0);
    EXPECT_TRUE(r.bytes() == serialInit);
  }
}

TEST(PyramidConstructionOMP, MatchesSerialWithMaskPdfAndTransforms) {
  expectThreadsMatchSerial(PYRAMID_SIM_HIERARCHICAL, false, true);
}

TEST(PyramidConstructionOMP, MatchesSerialInExpansionModeWithVectorSimulation) {
  expectThreadsMatchSerial(PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, true, false);
}

TEST(PyramidConstruction, ExpansionVariablesNamesAndCounts) {
  RichCase c(PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, false, false);
  PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
  ASSERT_EQ(r.build(), 0);
  // nvarLevel = (2, 3, 3): level 0 holds 3 expansion variables, level 1 holds 3 + 3, level 2 holds 3.
  ASSERT_EQ(r.simLevel[0]->nvar, 5);
  EXPECT_STREQ(r.simLevel[0]->varName[0], "facies_ind000_exp_lev000");
  EXPECT_STREQ(r.simLevel[0]->varName[1], "facies_ind001_exp_lev000");
  EXPECT_STREQ(r.simLevel[0]->varName[2], "poro_ind000_exp_lev000");
  EXPECT_STREQ(r.simLevel[0]->varName[3], "facies");
  EXPECT_EQ(r.simLevel[1]->nvar, 6);
  EXPECT_STREQ(r.simLevel[1]->varName[2], "poro_ind000_exp_lev001");
  EXPECT_EQ(r.simLevel[2]->nvar, 3);
  EXPECT_STREQ(r.tiLevel[0][1].varName[1], "facies_ind001_exp_lev000");
  EXPECT_EQ(r.simMean[0][0], kMiss);
  // Training-image expansion variables count their uninformed border nodes: on 11 nodes with
  // factor 2 the block covers them all, along y (9 nodes, factor 2) as well.
  const int nxyz = r.tiLevel[0][0].grid->nxyz;
  int missing = 0;
  for (int i = 0; i < nxyz; i++) missing += r.tiLevel[0][0].var[i] == kMiss;
  EXPECT_EQ(r.tiMissing[0][0][0], missing);
  EXPECT_EQ(r.tiMissing[0][0][3], 0);
}

TEST(PyramidConstruction, ExpansionLeavesUnreachedBorderNodesMissingAndCounted) {
  // 12 nodes reduced by 2 give 6 coarse nodes on fine nodes 0 .. 10; node 11 stays missing.
  PyramidInput p({12, 1, 1}, {"v"});
  p.levels(1, {2}, {0}, {0}, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION);
  p.variable(0, 1, PYRAMID_CONTINUOUS);
  fillValues(p.ti(0), 0, 8, 0);
  PyramidRun r(&p.in, {0});
  ASSERT_EQ(r.build(), 0);
  const std::vector<real> ex = varOf(&r.tiLevel[0][0], 0);
  EXPECT_EQ(ex[11], kMiss);
  for (int i = 0; i < 11; i++) EXPECT_NE(ex[i], kMiss) << i;
  EXPECT_EQ(r.tiMissing[0][0][0], 1);
  EXPECT_EQ(r.tiMissing[0][0][1], 0);
  real mean;
  ZARNGetImageOneVarValueMean(&r.tiLevel[0][0], 0, &mean);
  EXPECT_EQ(r.tiMean[0][0][0], mean);
  EXPECT_STREQ(r.tiLevel[0][0].varName[0], "v_ind000_exp_lev000");
}

TEST(PyramidInitialContent, PointsStatusesAndWarnings) {
  TwoLevelCase c;
  PyramidRun r(&c.p.in, {3, 0}, {{0.0, 1.0, 2.0}, {}});
  ASSERT_EQ(r.build(), 0);
  issuedWarnings().clear();
  // A new realization: poro informed at node 5 only.
  for (int i = 0; i < 10; i++) r.simLevel[0]->var[10 + i] = i == 5 ? 0.6 : kMiss;
  ASSERT_EQ(r.initial(), 0);
  EXPECT_EQ(issuedWarnings(), (std::vector<int>{76, 77}));
  const std::vector<real> poro = r.simVar(1, 2);
  EXPECT_EQ(poro[2], 0.9);
  EXPECT_EQ(poro[4], 0.7);
  // Level 1 node 3 sits on fine node 6 next to the datum: weight 1/4 below 0.6, so -1.
  EXPECT_EQ(r.statusOf(1, 2), (std::vector<int>{1, 1, 0, -1, 0}));
  // Without levels nothing happens.
  PyramidInput p({4, 1, 1}, {"v"});
  p.levels(0, {}, {}, {});
  PyramidRun r0(&p.in, {0});
  EXPECT_EQ(r0.initial(), 0);
  EXPECT_EQ(r0.initial(3), 0);
  EXPECT_EQ(r.initial(0) == 0 && r.initial(-2) == -99, true);
}

}  // namespace
