// Merging data images and point sets into a simulation image, inequality bounds, and the
// conversion of an image into a point set.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "core/data_integration.h"
#include "test_images.hpp"

namespace {

// The tests compare whole vectors that contain M with ==, which works because the missing value
// equals itself, unlike a NaN.
const real M = ZARN_MISSING_VALUE;

// An owned image on an nx x ny x 1 grid of unit cells at origin 0.
struct Img : ztest::OwnedImage {
  // An empty vals fills every variable with M; otherwise there must be one vector of nx*ny values
  // per name. Values lie variable after variable: on a grid of 4 nodes, node 2 of variable 1 is at
  // 1*4 + 2 = 6.
  Img(int nx, int ny, const std::vector<std::string> &names, const std::vector<std::vector<real>> &vals) {
    const int nvar = (int)names.size(), n = nx * ny;
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, 1}, names), 0);
    for (int iv = 0; iv < nvar; iv++)
      for (int i = 0; i < n; i++) img.var[iv * n + i] = vals.empty() ? M : vals[iv][i];
  }
  // Returns a copy, so the values can be compared after a call has written to the image.
  std::vector<real> var(int iv) const {
    int n = img.grid->nxyz;
    return std::vector<real>(img.var + iv * n, img.var + (iv + 1) * n);
  }
};

struct Points {
  ZARN_POINTSET ps;
  // vals is indexed by variable first and then by point, as the record stores it: variable iv of
  // point ip goes to iv*np + ip.
  Points(const std::vector<std::string> &names, const std::vector<std::vector<real>> &xyz,
         const std::vector<std::vector<real>> &vals) {
    ZARNInitPointSet(&ps);
    const int np = (int)xyz.size(), nvar = (int)names.size();
    EXPECT_EQ(ztest::allocPointSet(&ps, np, names), 0);
    for (int ip = 0; ip < np; ip++) {
      ps.x[ip] = xyz[ip][0]; ps.y[ip] = xyz[ip][1]; ps.z[ip] = xyz[ip][2];
      for (int iv = 0; iv < nvar; iv++) ps.var[iv * np + ip] = vals[iv][ip];
    }
  }
  ~Points() { ZARNFreePointSet(&ps); }
};

// Caller-owned bound arrays, one entry per target variable.
struct Bounds {
  // A null entry means that the target variable has no bound array yet. ZARNImageToImage and
  // ZARNPointSetToImage put arrays into these slots, which then belong to the caller and are
  // released in the destructor with ZARNFree.
  std::vector<real *> lower, upper;
  explicit Bounds(int nvar) : lower(nvar, nullptr), upper(nvar, nullptr) {}
  ~Bounds() {
    for (real *p : lower) ZARNFree(p);
    for (real *p : upper) ZARNFree(p);
  }
};

// A NULL array gives an empty vector, so a bound that was not created is told apart from one that
// was created and holds M at every node.
std::vector<real> view(const real *p, int n) { return p ? std::vector<real>(p, p + n) : std::vector<real>(); }

// The four nodes cover the four situations: both sides have a value (5 and 1), the source alone
// (2), the target alone (7), neither. Without merging, the source replaces the variable, and 7 is
// lost to M. With merging, mode 1 keeps 5 and mode 2 takes 1, each counting one conflict; modes 3
// and -1 keep 5 uncounted. Mode 0 stops at node 0, so the 2 of node 1 is not written.
TEST(DataIntegration, ImageMergeByConflictModeAndMergeFlag) {
  struct Case {
    int conflictMode;
    BOOLEAN merge;
    int code;
    std::vector<real> result;
    int nconflict;
  };
  const std::vector<Case> cases = {
      {0, FALSE, 0, {1, 2, M, M}, 0},  {2, FALSE, 0, {1, 2, M, M}, 0},
      {0, TRUE, -152, {5, M, 7, M}, 0}, {1, TRUE, 0, {5, 2, 7, M}, 1},
      {2, TRUE, 0, {1, 2, 7, M}, 1},   {3, TRUE, 0, {5, 2, 7, M}, 0},
      {-1, TRUE, 0, {5, 2, 7, M}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.conflictMode << " merge " << (int)c.merge);
    // Built anew for each case because the merge writes into the target.
    Img target(4, 1, {"facies"}, {{5, M, 7, M}});
    Img source(4, 1, {"facies"}, {{1, 2, M, M}});
    // Starting at -1 shows that both counters are set even by the call that ends in -152.
    int nun = -1, ncf = -1;
    EXPECT_EQ(ZARNImageToImage(&source.img, &target.img, nullptr, nullptr, 0, c.conflictMode, &nun, &ncf, c.merge), c.code);
    EXPECT_EQ(target.var(0), c.result);
    EXPECT_EQ(nun, 0);
    EXPECT_EQ(ncf, c.nconflict);
  }
}

TEST(DataIntegration, ImageGridsAndUnmatchedVariables) {
  Img target(10, 10, {"a", "b"}, {});
  Img other(10, 10, {"b"}, {std::vector<real>(100, 3.0)});
  other.img.grid->sx = 0.5;  // cell sizes and origins may differ: nodes match by index
  other.img.grid->oy = -7;
  int nun, ncf;
  ASSERT_EQ(ZARNImageToImage(&other.img, &target.img, nullptr, nullptr, 0, 2, &nun, &ncf, FALSE), 0);
  EXPECT_EQ(target.var(1), std::vector<real>(100, 3.0));
  // Variable a has no counterpart in the source and keeps its values, although the call replaces
  // instead of merging.
  EXPECT_EQ(target.var(0), std::vector<real>(100, M));

  Img taller(10, 11, {"b"}, {std::vector<real>(110, 3.0)});
  // Unmatched variables are allowed here and b has a match, so the refusal comes from the grids
  // alone: 10 x 11 against 10 x 10.
  EXPECT_EQ(ZARNImageToImage(&taller.img, &target.img, nullptr, nullptr, 1, 2, &nun, &ncf, FALSE), -150);

  // Unmatched variables: an error, or ignored and counted; nothing written before the error.
  Img mixed(10, 10, {"x", "a", "y"}, {std::vector<real>(100, 1.0), std::vector<real>(100, 2.0), std::vector<real>(100, 4.0)});
  EXPECT_EQ(ZARNImageToImage(&mixed.img, &target.img, nullptr, nullptr, 0, 2, &nun, &ncf, FALSE), -151);
  EXPECT_EQ(target.var(0), std::vector<real>(100, M));
  ASSERT_EQ(ZARNImageToImage(&mixed.img, &target.img, nullptr, nullptr, 1, 2, &nun, &ncf, FALSE), 0);
  // x and y are the two unmatched names; a, which stands between them, is still copied.
  EXPECT_EQ(nun, 2);
  EXPECT_EQ(target.var(0), std::vector<real>(100, 2.0));

  Img none(10, 10, {}, {});
  // A source without variables is refused even when unmatched ones are allowed.
  EXPECT_EQ(ZARNImageToImage(&none.img, &target.img, nullptr, nullptr, 1, 2, &nun, &ncf, FALSE), -3);
}

// A source name is first looked for as it stands, then as a target name followed by _min or _max.
// In the last case v_min is itself a target, so its values go there and v gets no lower bound. The
// part before the suffix must equal the target name in full: poro_min does not reach porosity, nor
// porosity_min poro.
TEST(DataIntegration, InequalityVariableMatching) {
  struct Case {
    const char *what;
    std::vector<std::string> targetNames, sourceNames;
    bool withBounds;
    int allowUnmatched, code, nunmatched;
    int lowerOf, upperOf;  // target variable receiving a bound array, or -1
  };
  const std::vector<Case> cases = {
      {"value and lower bound", {"facies"}, {"facies", "facies_min"}, true, 0, 0, 0, 0, -1},
      {"upper bound of the second variable", {"poro", "porosity"}, {"porosity_max"}, true, 0, 0, 0, -1, 1},
      {"no bound arrays: an unknown name", {"facies"}, {"facies", "facies_min"}, false, 0, -151, 0, -1, -1},
      {"no bound arrays: counted", {"facies"}, {"facies", "facies_min"}, false, 1, 0, 1, -1, -1},
      {"a prefix is not the base name", {"porosity"}, {"poro_min"}, true, 1, 0, 1, -1, -1},
      {"longer than the base name", {"poro"}, {"porosity_min"}, true, 1, 0, 1, -1, -1},
      {"suffix alone", {"x", "_min"}, {"_max"}, true, 1, 0, 1, -1, -1},
      {"exact name first", {"v_min", "v"}, {"v_min"}, true, 0, 0, 0, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Img target(3, 1, c.targetNames, {});
    std::vector<std::vector<real>> vals(c.sourceNames.size(), std::vector<real>{1, M, 3});
    Img source(3, 1, c.sourceNames, vals);
    Bounds b((int)c.targetNames.size());
    int nun = -1, ncf = -1;
    // Passing null for both tables turns the suffix matching off, and facies_min becomes an
    // ordinary unmatched name: -151, or one count when that is allowed.
    EXPECT_EQ(ZARNImageToImage(&source.img, &target.img, c.withBounds ? b.lower.data() : nullptr,
                               c.withBounds ? b.upper.data() : nullptr, c.allowUnmatched, 2, &nun, &ncf, FALSE),
              c.code);
    if (c.code) continue;
    EXPECT_EQ(nun, c.nunmatched);
    for (int j = 0; j < (int)c.targetNames.size(); j++) {
      const std::vector<real> bound = {1, M, 3}, none;
      // Each slot of both tables is checked, so a bound attached to the wrong variable or the
      // wrong side fails. For porosity_max with targets poro and porosity, upper[1] alone must
      // hold the source's 1, M, 3.
      EXPECT_EQ(view(b.lower[j], 3), j == c.lowerOf ? bound : none) << j;
      EXPECT_EQ(view(b.upper[j], 3), j == c.upperOf ? bound : none) << j;
    }
  }
}

TEST(DataIntegration, InequalityBoundsKeepTheTighterOne) {
  Img target(3, 1, {"k"}, {});
  Img first(3, 1, {"k_min", "k_max"}, {{2, M, 1}, {5, 6, M}});
  Img second(3, 1, {"k_min", "k_max"}, {{3, 4, 0}, {4, M, 9}});
  Bounds b(1);
  int nun, ncf;
  ASSERT_EQ(ZARNImageToImage(&first.img, &target.img, b.lower.data(), b.upper.data(), 0, 2, &nun, &ncf, FALSE), 0);
  // Meets the bounds left by the first call. The lower bound keeps the larger value, {2, M, 1}
  // with {3, 4, 0} giving {3, 4, 1}; the upper keeps the smaller, {5, 6, M} with {4, M, 9} giving
  // {4, 6, 9}. A missing bound gives way to a value.
  ASSERT_EQ(ZARNImageToImage(&second.img, &target.img, b.lower.data(), b.upper.data(), 0, 2, &nun, &ncf, TRUE), 0);
  EXPECT_EQ(view(b.lower[0], 3), (std::vector<real>{3, 4, 1}));
  EXPECT_EQ(view(b.upper[0], 3), (std::vector<real>{4, 6, 9}));
  EXPECT_EQ(ncf, 0);  // bound conflicts are resolved, not counted
  // Bounds go to their own arrays and leave the values of k untouched.
  EXPECT_EQ(target.var(0), std::vector<real>(3, M));
  // With conflict mode 0 two bounds at one node are an error.
  EXPECT_EQ(ZARNImageToImage(&second.img, &target.img, b.lower.data(), b.upper.data(), 0, 0, &nun, &ncf, TRUE), -152);
}

TEST(DataIntegration, PointSetByLocationAndConflictMode) {
  // Cells [0,1] .. [3,4] along x; points at a centre (conflicts with 5), 0.01 off a centre,
  // outside, and on the outer face (last cell, 0.5 off its centre).
  const std::vector<std::vector<real>> xyz = {{0.5, 0.5, 0.5}, {1.51, 0.5, 0.5}, {9, 0.5, 0.5}, {4, 0.5, 0.5}};
  struct Case {
    int locationMode, conflictMode, code;
    std::vector<real> result;
    int nskipped, nconflict;
  };
  const std::vector<Case> cases = {
      {0, 2, -161, {1, 2, M, M}, 0, 1},   // earlier points stay written
      {1, 2, 0, {1, 2, M, 4}, 1, 1},      {1, 1, 0, {5, 2, M, 4}, 1, 1},
      {1, 0, -162, {5, M, M, M}, 0, 0},   {1, 7, 0, {5, 2, M, 4}, 1, 0},
      {2, 2, 0, {1, M, M, M}, 3, 1},      {5, 2, 0, {1, 2, M, 4}, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "location " << c.locationMode << " conflict " << c.conflictMode);
    Img target(4, 1, {"facies"}, {{5, M, M, M}});
    Points pts({"facies"}, xyz, {{1, 2, 3, 4}});
    // Set to -1 so that a counter the call leaves alone shows up, also in the cases that end in an
    // error.
    int nun = -1, nsk = -1, ncf = -1;
    EXPECT_EQ(ZARNPointSetToImage(&pts.ps, &target.img, nullptr, nullptr, 0, c.locationMode, c.conflictMode, &nun,
                                  &nsk, &ncf),
              c.code);
    EXPECT_EQ(target.var(0), c.result);
    EXPECT_EQ(nun, 0);
    EXPECT_EQ(nsk, c.nskipped);
    EXPECT_EQ(ncf, c.nconflict);
  }
}

TEST(DataIntegration, PointSetBoundsAndUnmatched) {
  Img target(4, 1, {"facies"}, {});
  // Two points in one cell: the later value wins with conflict mode 2.
  Points pts({"facies", "facies_max", "other"}, {{2.5, 0.5, 0.5}, {2.2, 0.5, 0.5}, {0.5, 0.5, 0.5}},
             {{8, 9, M}, {M, M, 6}, {1, 1, 1}});
  Bounds b(1);
  int nun, nsk, ncf;
  // The name other matches nothing, which is an error until the next call allows it and counts it.
  EXPECT_EQ(ZARNPointSetToImage(&pts.ps, &target.img, b.lower.data(), b.upper.data(), 0, 1, 2, &nun, &nsk, &ncf), -160);
  ASSERT_EQ(ZARNPointSetToImage(&pts.ps, &target.img, b.lower.data(), b.upper.data(), 1, 1, 2, &nun, &nsk, &ncf), 0);
  EXPECT_EQ(nun, 1);
  EXPECT_EQ(ncf, 1);
  // The points at x = 2.5 and 2.2 fall in cell 2, where 9 replaces 8 and counts as the one
  // conflict. The third point has no facies value, so cell 0 stays missing.
  EXPECT_EQ(target.var(0), (std::vector<real>{M, M, 9, M}));
  // No source variable is named facies_min, so no lower array is created. The 6 of facies_max, at
  // x = 0.5, lands in cell 0 of the new upper array.
  EXPECT_EQ(b.lower[0], nullptr);
  EXPECT_EQ(view(b.upper[0], 4), (std::vector<real>{6, M, M, M}));  // created filled with missing

  // Every variable unmatched: nothing more is done, even for points outside.
  Points far({"zzz"}, {{100, 0, 0}}, {{1}});
  // Location mode 0 refuses a point outside the grid, as the test above shows. The result 0 with
  // no point skipped means that the locations were not looked at.
  EXPECT_EQ(ZARNPointSetToImage(&far.ps, &target.img, nullptr, nullptr, 1, 0, 2, &nun, &nsk, &ncf), 0);
  EXPECT_EQ(nun, 1);
  EXPECT_EQ(nsk, 0);
}

TEST(DataIntegration, ImageToPointSet) {
  Img all(3, 2, {"a"}, {});
  ZARN_POINTSET ps;
  ZARNInitPointSet(&ps);
  // An image with no value at any node has no point to give, which is an error and not an empty
  // set.
  EXPECT_EQ(ZARNImageToPointSet(&all.img, &ps), -165);
  ZARNFreePointSet(&ps);

  // A node becomes a point when at least one variable has a value there, and a variable is kept
  // when it has a value somewhere. Nodes 1 and 4 qualify and b drops out, leaving 2 points with a
  // and c.
  Img one(3, 2, {"a", "b", "c"}, {{M, M, M, M, 4, M}, {M, M, M, M, M, M}, {M, 7, M, M, 5, M}});
  one.img.grid->sx = 2;
  one.img.grid->ox = 10;
  one.img.grid->oz = -1;
  ZARNInitPointSet(&ps);
  ASSERT_EQ(ZARNImageToPointSet(&one.img, &ps), 0);
  ASSERT_EQ(ps.npoint, 2);
  ASSERT_EQ(ps.nvar, 2);
  EXPECT_STREQ(ps.varName[0], "a");
  EXPECT_STREQ(ps.varName[1], "c");
  // Nodes 1 = (1, 0) and 4 = (1, 1), at their centres.
  EXPECT_EQ(ps.x[0], 13); EXPECT_EQ(ps.y[0], 0.5); EXPECT_EQ(ps.z[0], -0.5);
  EXPECT_EQ(ps.x[1], 13); EXPECT_EQ(ps.y[1], 1.5); EXPECT_EQ(ps.z[1], -0.5);
  // Variable after variable: a at both points (M, 4), then c (7, 5). The first point keeps M for a
  // because c has a value there.
  EXPECT_EQ(view(ps.var, 4), (std::vector<real>{M, 4, 7, 5}));
  ZARNFreePointSet(&ps);
}

}  // namespace
