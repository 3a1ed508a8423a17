// Geobody labelling in 6, 18 and 26 connectivity against a naive flood fill, the small
// configurations where the connectivities differ, and the sizes and extents of label images.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "connectivity_reference.hpp"

namespace {

using testref::OutImage;
using testref::Shape;
using testref::TestImage;

const real M = ZARN_MISSING_VALUE;

// Signature shared by the three vector forms, so one loop can run them all. A FALSE bound flag
// keeps the bound in the class: inf = sup = 1 with FALSE, FALSE selects the value 1. TRUE leaves
// it out.
typedef int (*VectorLabelling)(ZARN_IMAGE *, int *, int, BOOLEAN, int, real *, real *, BOOLEAN,
                               BOOLEAN, int *);
typedef int (*ImageLabelling)(ZARN_IMAGE *, ZARN_IMAGE *, int, BOOLEAN, int, real *, real *,
                              BOOLEAN, BOOLEAN, int *);

// One row per connectivity, pairing the form that fills an int array with the form that creates a
// label image.
struct Connectivity {
  int n;
  VectorLabelling vec;
  ImageLabelling img;
};
// The order 6, 18, 26 matters: SmallCase::ng is indexed in parallel, and index 0 must stay
// connectivity 6 for the label6 comparison.
const Connectivity kConnectivities[3] = {
    {6, ZARNImageGeobody6Vector, ZARNImageGeobody6},
    {18, ZARNImageGeobody18Vector, ZARNImageGeobody18},
    {26, ZARNImageGeobody26Vector, ZARNImageGeobody26},
};

// Labels of the class [1, 2) (the value 1) of variable 0, by the vector form.
std::vector<int> labelOnes(const Connectivity &c, TestImage &in, int *ng) {
  // -5 is neither a label nor the background 0, so a node the labelling leaves unwritten shows up
  // in the comparison.
  std::vector<int> label(in.nxyz(), -5);
  real inf = 1.0, sup = 2.0;
  EXPECT_EQ(c.vec(&in.img, label.data(), 0, FALSE, 1, &inf, &sup, FALSE, TRUE, ng), 0);
  return label;
}

TEST(Geobody, EqualsFloodFillOnRandomFields) {
  std::mt19937 rng(2024);
  // Shapes one or two nodes wide put many or all nodes on a border, where a neighbour offset could
  // step outside the grid.
  const Shape shapes[] = {{12, 11, 10}, {1, 9, 8}, {9, 1, 7}, {20, 17, 1}, {2, 2, 2}, {31, 1, 1}};
  for (const Shape &s : shapes)
    for (double density : {0.05, 0.2, 0.31, 0.5, 0.7, 0.95}) {
      // Values 0, 1 (the class), 2 and missing nodes.
      TestImage in(s.nx, s.ny, s.nz, 2);
      std::uniform_real_distribution<double> u(0.0, 1.0);
      std::vector<bool> inClass(s.n());
      for (int i = 0; i < s.n(); i++) {
        double r = u(rng);
        // With density 0.2, r below 0.2 gives 1, below 0.3 missing, below 0.4 the value 2, and the
        // rest 0. With density 0.95 only 1 and missing nodes occur, since r stays below 1.
        real v = r < density ? 1.0 : (r < density + 0.1 ? M : (r < density + 0.2 ? 2.0 : 0.0));
        in.img.var[s.n() + i] = v;  // variable 1 is the one labelled
        inClass[i] = v == 1.0;
      }
      for (const Connectivity &c : kConnectivities) {
        SCOPED_TRACE(::testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << " density "
                                          << density << " connectivity " << c.n);
        int refNg;
        std::vector<int> ref = testref::floodFill(s, inClass, c.n, &refNg);
        std::vector<int> label(s.n(), -5);
        int ng = -1;
        // Closed class [0.5, 1.5], which holds 1 but neither 0 nor 2.
        real inf = 0.5, sup = 1.5;
        ASSERT_EQ(c.vec(&in.img, label.data(), 1, FALSE, 1, &inf, &sup, FALSE, FALSE, &ng), 0);
        EXPECT_EQ(ng, refNg);
        // Compares the label numbers themselves, not just the partition, so the library and the
        // flood fill must number the geobodies in the same order.
        EXPECT_EQ(label, ref);

        OutImage out;
        int ngImage = -1;
        ASSERT_EQ(c.img(&in.img, &out.img, 1, FALSE, 1, &inf, &sup, FALSE, FALSE, &ngImage), 0);
        EXPECT_EQ(ngImage, refNg);
        EXPECT_STREQ(out.img.varName[0], "v1_geobody");
        EXPECT_EQ(out.img.nvar, 1);
        EXPECT_EQ(ZARNCmpGrid(out.img.grid, in.img.grid), 0);
        for (int i = 0; i < s.n(); i++) ASSERT_EQ(out.img.var[i], (real)ref[i]) << i;
      }
    }
}

// The expected counts in ng follow the order of kConnectivities.
struct SmallCase {
  const char *what;
  Shape s;
  std::vector<real> v;
  int ng[3];                    // for 6, 18, 26
  std::vector<int> label6;      // labels with 6-connectivity (empty: not checked)
};

TEST(Geobody, SmallConfigurations) {
  // The diagonal pair shares an edge, so 18 and 26 join it; opposite cube corners share only a
  // vertex, so 26 alone does. The arms of the U look separate in the first row and must merge into
  // label 1 once the second row links them. In the wrap-around cases nodes 1 and 2 are consecutive
  // in memory but only diagonal in space, so 6 must keep them apart.
  const std::vector<SmallCase> cases = {
      {"every node in the class", {3, 2, 2}, std::vector<real>(12, 1.0), {1, 1, 1},
       std::vector<int>(12, 1)},
      {"no node in the class", {2, 2, 1}, {0, M, 0, 2}, {0, 0, 0}, {0, 0, 0, 0}},
      {"one class node among missing ones", {3, 1, 1}, {M, 1, M}, {1, 1, 1}, {0, 1, 0}},
      {"diagonal pair in a layer", {2, 2, 1}, {1, 0, 0, 1}, {2, 1, 1}, {1, 0, 0, 2}},
      {"opposite corners of a cube", {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 1}, {2, 2, 1},
       {1, 0, 0, 0, 0, 0, 0, 2}},
      {"U whose arms meet in the second row", {3, 2, 1}, {1, 0, 1, 1, 1, 1}, {1, 1, 1},
       {1, 0, 1, 1, 1, 1}},
      {"numbering follows the first node", {4, 1, 1}, {1, 0, 1, 0}, {2, 2, 2}, {1, 0, 2, 0}},
      {"no wrap-around between rows", {2, 2, 1}, {0, 1, 1, 0}, {2, 1, 1}, {0, 1, 2, 0}},
      {"no wrap-around between layers", {1, 2, 2}, {0, 1, 1, 0}, {2, 1, 1}, {0, 1, 2, 0}},
  };
  for (const SmallCase &c : cases) {
    TestImage in(c.s.nx, c.s.ny, c.s.nz);
    in.set(c.v);
    for (int k = 0; k < 3; k++) {
      SCOPED_TRACE(::testing::Message() << c.what << ", connectivity " << kConnectivities[k].n);
      int ng = -1;
      std::vector<int> label = labelOnes(kConnectivities[k], in, &ng);
      EXPECT_EQ(ng, c.ng[k]);
      // Labels are listed for connectivity 6 only; for 18 and 26 the count alone is compared.
      if (k == 0) {
        EXPECT_EQ(label, c.label6);
      }
    }
  }
}

TEST(Geobody, ComplementAndVariableIndex) {
  TestImage in(5, 1, 1);
  in.set({3, 1, 3, M, 3});
  real inf = 1.0, sup = 1.0;
  std::vector<int> label(5, -5);
  int ng = -1;
  // TRUE selects the complement of the class, here the three isolated 3s. The missing node still
  // gets 0: it belongs neither to the class nor to its complement.
  ASSERT_EQ(ZARNImageGeobody6Vector(&in.img, label.data(), 0, TRUE, 1, &inf, &sup, FALSE, FALSE,
                                    &ng), 0);
  EXPECT_EQ(ng, 3);
  EXPECT_EQ(label, std::vector<int>({1, 0, 2, 0, 3}));
  for (const Connectivity &c : kConnectivities) {
    OutImage out;
    ng = -1;
    // The image has one variable, so index 1 is just past the end and -1 just before the start;
    // both are refused with ng left as it was.
    EXPECT_EQ(c.vec(&in.img, label.data(), 1, FALSE, 1, &inf, &sup, FALSE, FALSE, &ng), -1100);
    EXPECT_EQ(c.img(&in.img, &out.img, -1, FALSE, 1, &inf, &sup, FALSE, FALSE, &ng), -1100);
    EXPECT_EQ(ng, -1);
  }
}

TEST(Geobody, FindLinkFollowsLinksWithoutWriting) {
  // A node that links to itself is a root: 5 leads to 3, 2 and then 1, while 4 is its own root.
  // The entries checked afterwards show that the chain is not shortened on the way.
  int link[6] = {0, 1, 1, 2, 4, 3};
  EXPECT_EQ(ZARNFindLink(5, link), 1);
  EXPECT_EQ(ZARNFindLink(4, link), 4);
  EXPECT_EQ(link[5], 3);
  EXPECT_EQ(link[3], 2);
}

// Sizes and extents by direct counting over the label image.
void referenceSizes(TestImage &lab, int ng, std::vector<int> *size, std::vector<int> ext[3]) {
  const ZARN_GRID *g = lab.img.grid;
  std::vector<int> lo[3], hi[3];
  const int n3[3] = {g->nx, g->ny, g->nz};
  size->assign(ng, 0);
  for (int a = 0; a < 3; a++) {
    // Starting from lo = n and hi = -1, a label that no node carries ends with extent -1 - n + 1 =
    // -n, the value GapsSkippedValuesAndRefusals expects for an unused label.
    lo[a].assign(ng, n3[a]);
    hi[a].assign(ng, -1);
  }
  for (int i = 0; i < g->nxyz; i++) {
    real v = lab.img.var[i];
    // Written as a negation so that NaN, which fails every comparison, is skipped along with
    // values below 1.
    if (!(v >= 1.0)) continue;
    int k = (int)v - 1;
    int c[3] = {i % g->nx, (i / g->nx) % g->ny, i / g->nxy};
    (*size)[k]++;
    for (int a = 0; a < 3; a++) {
      lo[a][k] = std::min(lo[a][k], c[a]);
      hi[a][k] = std::max(hi[a][k], c[a]);
    }
  }
  for (int a = 0; a < 3; a++) {
    ext[a].resize(ng);
    for (int k = 0; k < ng; k++) ext[a][k] = hi[a][k] - lo[a][k] + 1;
  }
}

// Owns the four arrays that ZARNImageGeobodySize allocates and releases them at scope exit,
// including when a failed ASSERT returns early from the test.
struct SizeArrays {
  int *size = nullptr, *ex = nullptr, *ey = nullptr, *ez = nullptr;
  ~SizeArrays() {
    ZARNFree(size);
    ZARNFree(ex);
    ZARNFree(ey);
    ZARNFree(ez);
  }
};

TEST(GeobodySize, MatchesDirectCountOnLabellings) {
  std::mt19937 rng(7);
  Shape s{10, 9, 8};
  TestImage in(s.nx, s.ny, s.nz);
  in.set(testref::randomField(s, 0.4, 1, rng));
  for (const Connectivity &c : kConnectivities) {
    OutImage lab;
    int ng, ncell = 0;
    real inf = 1.0, sup = 1.0;
    ASSERT_EQ(c.img(&in.img, &lab.img, 0, FALSE, 1, &inf, &sup, FALSE, FALSE, &ng), 0);
    for (int i = 0; i < s.n(); i++) ncell += in.img.var[i] == 1.0;
    SizeArrays a;
    int ng2 = -1;
    ASSERT_EQ(ZARNImageGeobodySize(&lab.img, &ng2, &a.size, &a.ex, &a.ey, &a.ez), 0);
    ASSERT_EQ(ng2, ng);
    // referenceSizes takes a TestImage, so the labels are copied out of the OutImage first.
    TestImage view(s.nx, s.ny, s.nz);
    for (int i = 0; i < s.n(); i++) view.img.var[i] = lab.img.var[i];
    std::vector<int> size, ext[3];
    referenceSizes(view, ng, &size, ext);
    int sum = 0;
    for (int k = 0; k < ng; k++) {
      EXPECT_EQ(a.size[k], size[k]);
      EXPECT_EQ(a.ex[k], ext[0][k]);
      EXPECT_EQ(a.ey[k], ext[1][k]);
      EXPECT_EQ(a.ez[k], ext[2][k]);
      // A labelling leaves no gaps in its numbers, so each geobody has at least one node and the
      // negative extent of an unused label must not occur.
      EXPECT_GE(a.ex[k], 1);
      EXPECT_LE(a.ex[k], s.nx);
      sum += a.size[k];
    }
    // Every class node belongs to exactly one geobody, so the sizes add up to the number of class
    // nodes.
    EXPECT_EQ(sum, ncell);
  }
}

TEST(GeobodySize, GapsSkippedValuesAndRefusals) {
  {
    // Positive values 1 and 3 only (3.7 truncates to 3); negatives, NaN, missing and 0.5 skipped.
    TestImage in(3, 2, 1);
    in.set({1, 3.7, 0.5, NAN, M, -2});
    SizeArrays a;
    int ng = -1;
    ASSERT_EQ(ZARNImageGeobodySize(&in.img, &ng, &a.size, &a.ex, &a.ey, &a.ez), 0);
    // The count is the greatest label, not the number of distinct ones: labels 1 and 3 give 3, and
    // label 2 keeps a slot of size 0.
    ASSERT_EQ(ng, 3);
    EXPECT_EQ(a.size[0], 1);
    EXPECT_EQ(a.size[1], 0);
    EXPECT_EQ(a.size[2], 1);
    EXPECT_EQ(a.ex[1], -3);
    EXPECT_EQ(a.ey[1], -2);
    EXPECT_EQ(a.ez[1], -1);
  }
  {
    TestImage in(2, 2, 1);
    in.set({0, 0.5, -1, M});
    int *size = (int *)&in;  // must be set to NULL
    // Non-null markers that are compared but never dereferenced; ex must still hold its marker
    // after the refusal.
    int *ex = (int *)&in, *ey = ex, *ez = ex;
    int ng = -1;
    // No value reaches 1, so there is no label to size arrays for: the call returns -3 with ng set
    // to 0.
    EXPECT_EQ(ZARNImageGeobodySize(&in.img, &ng, &size, &ex, &ey, &ez), -3);
    EXPECT_EQ(ng, 0);
    EXPECT_EQ(size, nullptr);
    EXPECT_EQ(ex, (int *)&in);
  }
  {
    TestImage in(2, 1, 1, 2);
    int *size = nullptr, *ex = nullptr, *ey = nullptr, *ez = nullptr;
    int ng = -1;
    // A label image must have exactly one variable; with two the call is refused before ng is
    // written.
    EXPECT_EQ(ZARNImageGeobodySize(&in.img, &ng, &size, &ex, &ey, &ez), -52);
    EXPECT_EQ(ng, -1);
  }
  // A label beyond the number of nodes (or beyond any int) is refused before it could size an
  // allocation; a label equal to the number of nodes is accepted.
  for (real big : {5.0, 1e12, (real)INFINITY}) {
    TestImage in(2, 2, 1);
    in.set({1, 0, big, 0});
    int *size = nullptr, *ex = nullptr, *ey = nullptr, *ez = nullptr;
    int ng = -1;
    EXPECT_EQ(ZARNImageGeobodySize(&in.img, &ng, &size, &ex, &ey, &ez), -1) << big;
    EXPECT_EQ(size, nullptr);
  }
  TestImage in(2, 2, 1);
  // 4.5 truncates to 4, which equals the number of nodes and is therefore still accepted, whereas
  // 5.0 above is not.
  in.set({1, 0, 4.5, 0});
  SizeArrays a;
  int ng = -1;
  EXPECT_EQ(ZARNImageGeobodySize(&in.img, &ng, &a.size, &a.ex, &a.ey, &a.ez), 0);
  EXPECT_EQ(ng, 4);
}

}  // namespace
