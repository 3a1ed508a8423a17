// Global connectivity indicator and Euler number: hand-made label images, an explicit count
// of vertices, edges, faces and cubes on random fields and label images, and the OpenMP forms
// against the serial ones.
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "connectivity_reference.hpp"

namespace {

using testref::OutImage;
using testref::Shape;
using testref::TestImage;

const real M = ZARN_MISSING_VALUE;

// Outcome of one indicator call, copied into plain values so that the serial and OpenMP results
// can be compared. The initial -1 values let a test see that a refused call wrote no counts.
struct Gamma {
  int rc, ncell, ngeobody;
  std::vector<int> size;
  double gamma;
};

// Runs the serial form (nth 0) or the OpenMP form.
Gamma globalIndicator(TestImage &in, int iv, int nth) {
  Gamma g{0, -1, -1, {}, -1.0};
  int *size = nullptr;
  g.rc = nth == 0 ? ZARNImageConnectivityGlobalIndicator(&in.img, iv, &g.ncell, &g.ngeobody,
                                                         &size, &g.gamma)
                  : ZARNOMPImageConnectivityGlobalIndicator(&in.img, iv, &g.ncell, &g.ngeobody,
                                                            &size, &g.gamma, nth);
  // Entry k is the size of label k + 1, so ngeobody gives the length. The copy has to come before
  // the array is freed.
  if (size != nullptr) g.size.assign(size, size + g.ngeobody);
  ZARNFree(size);
  return g;
}

TEST(GlobalIndicator, HandMadeLabelImages) {
  struct Case {
    const char *what;
    std::vector<real> labels;
    int ncell, ngeobody;
    std::vector<int> size;
    double gamma;
  };
  // ncell counts the nodes whose truncated label is not zero, and gamma is the sum of squared
  // sizes over ncell squared. Sizes 3 and 1 give (9 + 1) / 16 = 0.625. An unused label keeps a
  // zero entry: sizes 1, 0, 2 give 5/9. Negative labels enlarge only the denominator: 2 * 2 / (4 *
  // 4) = 0.25. With no labelled node gamma is 1.
  const std::vector<Case> cases = {
      {"sizes 3 and 1", {1, 1, 0, 2, 1, 0}, 4, 2, {3, 1}, 0.625},
      {"zeros only", {0, 0, 0, 0, 0, 0}, 0, 0, {}, 1.0},
      {"labels 1 and 3 only", {1, 3, 3, 0, 0, 0}, 3, 3, {1, 0, 2}, 5.0 / 9.0},
      {"negative labels count in ncell only", {1, 1, M, -2, 0, 0}, 4, 1, {2}, 0.25},
      {"values truncated toward zero", {1.9, 2.2, -0.7, 0.3, 0, 0}, 2, 2, {1, 1}, 0.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TestImage in(3, 2, 1, 2);
    // The labels go into the second variable, which starts after the 3 * 2 * 1 = 6 nodes of the
    // first, so a form that ignored iv would read the wrong values.
    for (int i = 0; i < 6; i++) in.img.var[6 + i] = c.labels[i];
    // Eight threads on six nodes also covers threads that have no node to work on.
    for (int nth : {0, 1, 2, 3, 8}) {
      Gamma g = globalIndicator(in, 1, nth);
      ASSERT_EQ(g.rc, 0);
      EXPECT_EQ(g.ncell, c.ncell);
      EXPECT_EQ(g.ngeobody, c.ngeobody);
      EXPECT_EQ(g.size, c.size);
      EXPECT_EQ(g.gamma, c.gamma);
    }
  }
}

TEST(GlobalIndicator, RefusalsAndArguments) {
  TestImage in(2, 2, 1);
  int ncell = -1, ng = -1, *size = nullptr;
  double gamma = -1;
  // The image has one variable, so index 1 is just past the end and -1 is below the range. A
  // thread count of 0 is refused with its own code.
  EXPECT_EQ(ZARNImageConnectivityGlobalIndicator(&in.img, 1, &ncell, &ng, &size, &gamma), -1100);
  EXPECT_EQ(ZARNOMPImageConnectivityGlobalIndicator(&in.img, -1, &ncell, &ng, &size, &gamma, 2),
            -1100);
  EXPECT_EQ(ZARNOMPImageConnectivityGlobalIndicator(&in.img, 0, &ncell, &ng, &size, &gamma, 0),
            -3);
  // Labels that do not fit an int, or more geobodies than nodes, never size an allocation.
  for (real bad : {5.0, 3e9, -3e9, (real)NAN, (real)INFINITY}) {
    // With four nodes, 5 is one label too many, while 3e9 and -3e9 lie outside the range of a
    // 32-bit int.
    in.set({1, 0, bad, 0});
    for (int nth : {0, 1, 3}) {
      Gamma g = globalIndicator(in, 0, nth);
      EXPECT_EQ(g.rc, -1) << bad;
      EXPECT_EQ(g.ncell, -1);
      EXPECT_EQ(g.ngeobody, -1);
    }
  }
  // A label equal to the node count is the largest one accepted, even though labels 2 and 3 are
  // then unused.
  in.set({1, 0, 4, 0});
  EXPECT_EQ(globalIndicator(in, 0, 0).rc, 0);
}

TEST(GlobalIndicator, OpenMPEqualsSerialOnLabellings) {
  std::mt19937 rng(31);
  Shape s{17, 13, 11};
  TestImage in(s.nx, s.ny, s.nz);
  in.set(testref::randomField(s, 0.35, 1, rng));
  OutImage lab;
  int ng;
  real inf = 1, sup = 1;
  ASSERT_EQ(ZARNImageGeobody6(&in.img, &lab.img, 0, FALSE, 1, &inf, &sup, FALSE, FALSE, &ng), 0);
  TestImage view(s.nx, s.ny, s.nz);
  for (int i = 0; i < s.n(); i++) view.img.var[i] = lab.img.var[i];
  Gamma ref = globalIndicator(view, 0, 0);
  ASSERT_EQ(ref.rc, 0);
  // The highest label must equal the number of geobodies found, so the labelling leaves no gap at
  // the top.
  EXPECT_EQ(ref.ngeobody, ng);
  for (int nth : {1, 2, 3, 8}) {
    Gamma g = globalIndicator(view, 0, nth);
    EXPECT_EQ(g.rc, 0);
    EXPECT_EQ(g.ncell, ref.ncell);
    EXPECT_EQ(g.size, ref.size);
    // Comparing bytes demands the same rounding for every thread count, not merely a close value.
    EXPECT_EQ(memcmp(&g.gamma, &ref.gamma, sizeof(double)), 0);
  }
}

// Returns the Euler number from the serial form (nth 0) or the OpenMP form. The odd start value
// exposes a call that reports success without writing a result. EXPECT is used because ASSERT
// cannot appear in a function that returns a value.
int euler(TestImage &in, int nth = 0, int iv = 0) {
  int e = -12345;
  int rc = nth == 0 ? ZARNImageConnectivityEulerNumber(&in.img, iv, &e)
                    : ZARNOMPImageConnectivityEulerNumber(&in.img, iv, &e, nth);
  EXPECT_EQ(rc, 0);
  return e;
}

TEST(EulerNumber, HandMadeObjects) {
  struct Case {
    const char *what;
    Shape s;
    std::vector<real> v;
    int expected;
  };
  // Node 13 = 1 + 3 * (1 + 3 * 1) is the centre of the block, and node 4 is the centre of the 3x3
  // layer.
  std::vector<real> holed(27, 1.0);
  holed[13] = 0.0;
  std::vector<real> ring(9, 1.0);
  ring[4] = 0.0;
  // Each node is a unit cube and the number is vertices - edges + faces - cubes. One node gives 8
  // - 12 + 6 - 1 = 1, and the ring gives 32 - 64 + 40 - 8 = 0. Two equal cubes sharing an edge
  // give 14 - 23 + 12 - 2 = 1, but cubes with different values share nothing and add up to 2.
  const std::vector<Case> cases = {
      {"single node", {1, 1, 1}, {4}, 1},
      {"3x3x3 block with a cavity", {3, 3, 3}, holed, 2},
      {"ring around a centre", {3, 3, 1}, ring, 0},
      {"edge contact, one value", {2, 2, 1}, {1, 0, 0, 1}, 1},
      {"corner contact, two values", {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 2}, 2},
      {"edge contact at (0,+1,-1)", {1, 2, 2}, {0, 1, 1, 0}, 1},
      {"edge contact at (+1,-1,0)", {2, 2, 1}, {0, 1, 1, 0}, 1},
      {"edge contact at (+1,0,-1)", {2, 1, 2}, {0, 1, 1, 0}, 1},
      {"no zero, one value everywhere", {3, 2, 2}, std::vector<real>(12, -7.5), 1},
      {"missing value is an object value", {3, 1, 1}, {M, 0, M}, 2},
      {"NaN equals nothing", {2, 1, 1}, {NAN, NAN}, 2},
      {"all zero", {2, 2, 2}, std::vector<real>(8, 0.0), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TestImage in(c.s.nx, c.s.ny, c.s.nz);
    in.set(c.v);
    EXPECT_EQ(euler(in), c.expected);
    // The reference count is held to the same hand-worked numbers, because the random test below
    // relies on it alone.
    EXPECT_EQ(testref::explicitEuler(c.s, c.v), c.expected);
    for (int nth : {1, 2, 8}) EXPECT_EQ(euler(in, nth), c.expected);
  }
}

TEST(EulerNumber, EqualsExplicitCountOnRandomFieldsAndLabelImages) {
  std::mt19937 rng(77);
  // Three of the shapes are one node thick, each along a different axis, so neighbours are missing
  // on both sides there.
  const Shape shapes[] = {{9, 8, 7}, {1, 10, 9}, {12, 1, 6}, {10, 9, 1}, {2, 2, 2}};
  for (const Shape &s : shapes)
    for (double density : {0.2, 0.5, 0.8}) {
      SCOPED_TRACE(::testing::Message() << s.nx << "x" << s.ny << "x" << s.nz << " density "
                                        << density);
      // Values joined by any contact (faces, edges, corners), several values at once.
      TestImage in(s.nx, s.ny, s.nz, 2);
      std::vector<real> v = testref::randomField(s, density, 3, rng);
      for (int i = 0; i < s.n(); i++) in.img.var[s.n() + i] = v[i];
      const int ref = testref::explicitEuler(s, v);
      EXPECT_EQ(euler(in, 0, 1), ref);
      for (int nth : {1, 2, 3, 8}) EXPECT_EQ(euler(in, nth, 1), ref);

      // 6-connected geobodies of value 1: geobodies touching along an edge or at a corner
      // carry different labels and stay apart.
      OutImage lab;
      int ng;
      real inf = 1, sup = 1;
      ASSERT_EQ(ZARNImageGeobody6(&in.img, &lab.img, 1, FALSE, 1, &inf, &sup, FALSE, FALSE, &ng),
                0);
      // The label image becomes input in its turn, and its reference is counted again because
      // separating the geobodies can change the number.
      std::vector<real> labels(lab.img.var, lab.img.var + s.n());
      TestImage view(s.nx, s.ny, s.nz);
      view.set(labels);
      const int refLab = testref::explicitEuler(s, labels);
      EXPECT_EQ(euler(view), refLab);
      for (int nth : {1, 2, 8}) EXPECT_EQ(euler(view, nth), refLab);
    }
}

TEST(EulerNumber, Arguments) {
  TestImage in(2, 1, 1);
  int e = 99;
  EXPECT_EQ(ZARNImageConnectivityEulerNumber(&in.img, 1, &e), -1100);
  EXPECT_EQ(ZARNOMPImageConnectivityEulerNumber(&in.img, -1, &e, 2), -1100);
  EXPECT_EQ(ZARNOMPImageConnectivityEulerNumber(&in.img, 0, &e, 0), -3);
  // Refused calls must leave the caller's result as it was.
  EXPECT_EQ(e, 99);
}

}  // namespace
