// Curves over thresholds: every family against per-threshold naive references, the OpenMP
// forms against the serial ones bit for bit (thresholds included), progress lines and
// argument errors.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "connectivity_reference.hpp"

namespace {

using testref::Shape;
using testref::TestImage;

// Runs seven curve families through one helper and checks them against labellings recomputed at
// each threshold. The class at threshold t is the informed nodes with value at most t, and the
// complement is the other informed nodes; missing nodes belong to neither. run stores results in a
// Curves whose unused arrays keep a sentinel, so one comparison serves the families alike. The
// reference tests use testref::floodFill, then naiveGamma, explicitEuler or naiveLargest on its
// labels.
const real M = ZARN_MISSING_VALUE;

// All outputs of one family's run.
struct Curves {
  int rc = 0;
  std::vector<real> threshold, gClass, gComp;
  std::vector<int> eClass, eComp, size, ex, ey, ez;
  // Arrays a family does not use stay at -77, so they compare equal between two runs of that
  // family, and a stray write to one of them shows up as a difference.
  explicit Curves(int n)
      : threshold(n, -77), gClass(n, -77), gComp(n, -77), eClass(n, -77), eComp(n, -77),
        size(n, -77), ex(n, -77), ey(n, -77), ez(n, -77) {}
  // memcmp makes the test stricter than ==: 0.0 and -0.0 differ, while NaNs with the same bits
  // match. Checking one size is enough because the constructor gives all arrays the same length.
  bool operator==(const Curves &o) const {
    return rc == o.rc && threshold.size() == o.threshold.size() &&
           memcmp(threshold.data(), o.threshold.data(), threshold.size() * sizeof(real)) == 0 &&
           memcmp(gClass.data(), o.gClass.data(), gClass.size() * sizeof(real)) == 0 &&
           memcmp(gComp.data(), o.gComp.data(), gComp.size() * sizeof(real)) == 0 &&
           eClass == o.eClass && eComp == o.eComp && size == o.size && ex == o.ex &&
           ey == o.ey && ez == o.ez;
  }
};

enum Kind { GAMMA6, GAMMA18, GAMMA26, EULER6, SIZE6, SIZE18, SIZE26 };
const Kind kKinds[] = {GAMMA6, GAMMA18, GAMMA26, EULER6, SIZE6, SIZE18, SIZE26};

int connectivityOf(Kind k) {
  return (k == GAMMA18 || k == SIZE18) ? 18 : (k == GAMMA26 || k == SIZE26) ? 26 : 6;
}

// Runs family k serially (nth 0) or with nth threads.
Curves run(Kind k, ZARN_IMAGE *in, int n, real t0, real step, int nth, bool verbose = false) {
  // For n of 0 or less, one sentinel slot is kept so that callers can still check element 0; the
  // tool itself receives the original n.
  Curves c(n > 0 ? n : 1);
  real *t = c.threshold.data();
  BOOLEAN vb = verbose;
  switch (k) {
    case GAMMA6:
      c.rc = nth ? ZARNOMPImageConnectivity6GlobalIndicatorCurve(in, n, t0, step, t, c.gClass.data(), c.gComp.data(), vb, nth)
                 : ZARNImageConnectivity6GlobalIndicatorCurve(in, n, t0, step, t, c.gClass.data(), c.gComp.data(), vb);
      break;
    case GAMMA18:
      c.rc = nth ? ZARNOMPImageConnectivity18GlobalIndicatorCurve(in, n, t0, step, t, c.gClass.data(), c.gComp.data(), vb, nth)
                 : ZARNImageConnectivity18GlobalIndicatorCurve(in, n, t0, step, t, c.gClass.data(), c.gComp.data(), vb);
      break;
    case GAMMA26:
      c.rc = nth ? ZARNOMPImageConnectivity26GlobalIndicatorCurve(in, n, t0, step, t, c.gClass.data(), c.gComp.data(), vb, nth)
                 : ZARNImageConnectivity26GlobalIndicatorCurve(in, n, t0, step, t, c.gClass.data(), c.gComp.data(), vb);
      break;
    case EULER6:
      c.rc = nth ? ZARNOMPImageConnectivity6EulerNumberCurve(in, n, t0, step, t, c.eClass.data(), c.eComp.data(), vb, nth)
                 : ZARNImageConnectivity6EulerNumberCurve(in, n, t0, step, t, c.eClass.data(), c.eComp.data(), vb);
      break;
    case SIZE6:
      c.rc = nth ? ZARNOMPImageMaxGeobody6SizeCurve(in, n, t0, step, t, c.size.data(), c.ex.data(), c.ey.data(), c.ez.data(), vb, nth)
                 : ZARNImageMaxGeobody6SizeCurve(in, n, t0, step, t, c.size.data(), c.ex.data(), c.ey.data(), c.ez.data(), vb);
      break;
    case SIZE18:
      c.rc = nth ? ZARNOMPImageMaxGeobody18SizeCurve(in, n, t0, step, t, c.size.data(), c.ex.data(), c.ey.data(), c.ez.data(), vb, nth)
                 : ZARNImageMaxGeobody18SizeCurve(in, n, t0, step, t, c.size.data(), c.ex.data(), c.ey.data(), c.ez.data(), vb);
      break;
    case SIZE26:
      c.rc = nth ? ZARNOMPImageMaxGeobody26SizeCurve(in, n, t0, step, t, c.size.data(), c.ex.data(), c.ey.data(), c.ez.data(), vb, nth)
                 : ZARNImageMaxGeobody26SizeCurve(in, n, t0, step, t, c.size.data(), c.ex.data(), c.ey.data(), c.ez.data(), vb);
      break;
  }
  return c;
}

// Gamma of a labelling.
real naiveGamma(const std::vector<int> &label, int ng) {
  if (ng == 0) return 1.0;
  std::vector<int> size(ng, 0);
  int ncell = 0;
  for (int l : label)
    if (l >= 1) size[l - 1]++, ncell++;
  real sum = 0;
  for (int s : size) sum += (real)s * (real)s;
  return sum / ((real)ncell * (real)ncell);
}

struct Largest {
  int size = 0, ext[3] = {0, 0, 0};
};

Largest naiveLargest(const Shape &s, const std::vector<int> &label, int ng) {
  Largest out;
  for (int g = 1; g <= ng; g++) {
    // The starting bounds lie outside any grid, so the first node of a geobody replaces them. Each
    // label from 1 to ng has at least one node, so hi - lo + 1 is never taken from the starting
    // values.
    int size = 0, lo[3] = {1 << 30, 1 << 30, 1 << 30}, hi[3] = {-1, -1, -1};
    for (int i = 0; i < s.n(); i++) {
      if (label[i] != g) continue;
      size++;
      int c[3] = {i % s.nx, (i / s.nx) % s.ny, i / (s.nx * s.ny)};
      for (int a = 0; a < 3; a++) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
    }
    out.size = std::max(out.size, size);
    // Each extent is maximised separately from the size and from the other extents, so the four
    // results may come from different geobodies.
    for (int a = 0; a < 3; a++) out.ext[a] = std::max(out.ext[a], hi[a] - lo[a] + 1);
  }
  return out;
}

TEST(ConnectivityCurves, SerialFormsMatchNaiveReferences) {
  std::mt19937 rng(4);
  Shape s{8, 7, 6};
  TestImage in(s.nx, s.ny, s.nz);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < s.n(); i++) in.img.var[i] = i % 17 == 3 ? M : u(rng);
  const int n = 13;
  // The 13 thresholds run from -0.1 to about 1.1 while the data lie in [0, 1), so the first class
  // and the last complement are certain to be empty.
  const real t0 = -0.1, step = 0.1;
  for (Kind k : kKinds) {
    SCOPED_TRACE(k);
    Curves c = run(k, &in.img, n, t0, step, 0);
    ASSERT_EQ(c.rc, 0);
    real t = t0;
    // t grows by repeated addition, as the tool's thresholds must, because the comparison below is
    // exact; t0 + j * step could differ in the last bit.
    for (int j = 0; j < n; j++, t += step) {
      ASSERT_EQ(c.threshold[j], t);
      std::vector<bool> cls(s.n()), comp(s.n());
      for (int i = 0; i < s.n(); i++) {
        real v = in.img.var[i];
        cls[i] = v != M && v <= t;
        comp[i] = v != M && !(v <= t);
      }
      const int conn = connectivityOf(k);
      int ngc, ngk;
      std::vector<int> lc = testref::floodFill(s, cls, conn, &ngc);
      std::vector<int> lk = testref::floodFill(s, comp, conn, &ngk);
      if (k == GAMMA6 || k == GAMMA18 || k == GAMMA26) {
        EXPECT_EQ(c.gClass[j], naiveGamma(lc, ngc)) << j;
        EXPECT_EQ(c.gComp[j], naiveGamma(lk, ngk)) << j;
      } else if (k == EULER6) {
        // Labels are passed as values, so geobodies that touch only at an edge or corner stay
        // separate complexes. Two cubes sharing one edge count 1 + 1 = 2 here, whereas as one
        // complex they would give 14 - 23 + 12 - 2 = 1.
        EXPECT_EQ(c.eClass[j], testref::explicitEuler(s, std::vector<real>(lc.begin(), lc.end())));
        EXPECT_EQ(c.eComp[j], testref::explicitEuler(s, std::vector<real>(lk.begin(), lk.end())));
      } else {
        Largest l = naiveLargest(s, lc, ngc);
        EXPECT_EQ(c.size[j], l.size) << j;
        EXPECT_EQ(c.ex[j], l.ext[0]) << j;
        EXPECT_EQ(c.ey[j], l.ext[1]) << j;
        EXPECT_EQ(c.ez[j], l.ext[2]) << j;
      }
    }
    // Below the smallest value the class is empty; above the largest, the complement is.
    if (k == GAMMA6) {
      EXPECT_EQ(c.gClass[0], 1.0);
      EXPECT_EQ(c.gComp[n - 1], 1.0);
    }
    if (k == EULER6) {
      EXPECT_EQ(c.eClass[0], 0);
      EXPECT_EQ(c.eComp[n - 1], 0);
    }
    if (k == SIZE6) {
      EXPECT_EQ(c.size[0], 0);
      EXPECT_EQ(c.ex[0], 0);
    }
  }
}

TEST(ConnectivityCurves, OpenMPEqualsSerialBitForBit) {
  std::mt19937 rng(8);
  Shape s{9, 8, 7};
  TestImage in(s.nx, s.ny, s.nz);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < s.n(); i++) in.img.var[i] = i % 23 == 5 ? M : u(rng);
  // Thresholds on a step that accumulates rounding, several landing on data values.
  for (int i = 0; i < 40; i++) in.img.var[i * 11] = 0.1 * (i % 10);
  for (Kind k : kKinds) {
    Curves ref = run(k, &in.img, 11, 0.0, 0.1, 0);
    ASSERT_EQ(ref.rc, 0);
    // Twenty threads exceed the 11 thresholds. A thread starting partway along must still arrive
    // at the accumulated threshold, or nodes whose values lie on a threshold would change sides.
    for (int nth : {1, 2, 3, 8, 20}) {
      SCOPED_TRACE(::testing::Message() << "family " << k << " threads " << nth);
      EXPECT_TRUE(run(k, &in.img, 11, 0.0, 0.1, nth) == ref);
    }
  }
}

TEST(ConnectivityCurves, ThresholdsAccumulateTheStep) {
  TestImage in(2, 1, 1);
  for (int nth : {0, 1, 3}) {
    Curves c = run(GAMMA6, &in.img, 7, 0.0, 0.1, nth);
    ASSERT_EQ(c.rc, 0);
    EXPECT_EQ(c.threshold[6], 0.6);
    EXPECT_EQ(c.threshold[3], 0.1 + 0.1 + 0.1);
    // Six additions of 0.1 give 0.6, but 6 * 0.1 rounds to the next larger double. A node holding
    // that product is therefore outside the class at this threshold, which is why the way
    // thresholds are formed matters.
    EXPECT_NE(c.threshold[6], 6 * 0.1);
  }
}

TEST(ConnectivityCurves, LargestGeobodyTakesEachMaximumOnItsOwn) {
  // An L of three nodes in layer 0 (extents 2 x 2 x 1) and a column of three along z.
  TestImage in(4, 3, 3);
  in.at(0, 0, 0) = in.at(1, 0, 0) = in.at(0, 1, 0) = 1.0;
  in.at(3, 2, 0) = in.at(3, 2, 1) = in.at(3, 2, 2) = 1.0;
  // The background moves above the threshold of 1; left at 0 it would belong to the class and
  // merge the two shapes.
  for (int i = 0; i < in.nxyz(); i++)
    if (in.img.var[i] == 0.0) in.img.var[i] = 5.0;
  for (Kind k : {SIZE6, SIZE18, SIZE26})
    for (int nth : {0, 2}) {
      Curves c = run(k, &in.img, 1, 1.0, 1.0, nth);
      ASSERT_EQ(c.rc, 0);
      // Both shapes have 3 nodes. The L supplies the x and y extents of 2 and the column the z
      // extent of 3, although no single geobody measures 2 x 2 x 3.
      EXPECT_EQ(c.size[0], 3);
      EXPECT_EQ(c.ex[0], 2);
      EXPECT_EQ(c.ey[0], 2);
      EXPECT_EQ(c.ez[0], 3);
    }
}

// With missing values throughout, class and complement are both empty at each threshold, which
// gives Gamma 1 and Euler number 0 rather than an error or a division by zero.
TEST(ConnectivityCurves, NoInformedNode) {
  TestImage in(3, 2, 1);
  for (int i = 0; i < 6; i++) in.img.var[i] = M;
  for (int nth : {0, 2}) {
    Curves g = run(GAMMA26, &in.img, 3, 0.0, 1.0, nth);
    Curves e = run(EULER6, &in.img, 3, 0.0, 1.0, nth);
    ASSERT_EQ(g.rc, 0);
    ASSERT_EQ(e.rc, 0);
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(g.gClass[j], 1.0);
      EXPECT_EQ(g.gComp[j], 1.0);
      EXPECT_EQ(e.eClass[j], 0);
      EXPECT_EQ(e.eComp[j], 0);
    }
  }
}

TEST(ConnectivityCurves, ArgumentsAndProgressLines) {
  TestImage two(2, 1, 1, 2);
  TestImage one(2, 2, 1);
  one.set({0.0, 1.0, 2.0, 3.0});
  for (Kind k : kKinds)
    for (int nth : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << "family " << k << " threads " << nth);
      Curves c = run(k, &two.img, 3, 0.0, 1.0, nth);
      // An image with two variables is refused before the first threshold is written, as the
      // surviving sentinel shows.
      EXPECT_EQ(c.rc, -52);
      EXPECT_EQ(c.threshold[0], -77);
      // No threshold: nothing written, the output arrays untouched.
      for (int n : {0, -2}) {
        Curves z = run(k, &one.img, n, 0.0, 1.0, nth);
        EXPECT_EQ(z.rc, 0);
        EXPECT_EQ(z.threshold[0], -77);
        EXPECT_EQ(z.size[0], -77);
      }
    }
  // A thread count of 0 and a grid without nodes are memory codes.
  real t[2], g[2], h[2];
  EXPECT_EQ(ZARNOMPImageConnectivity6GlobalIndicatorCurve(&one.img, 2, 0, 1, t, g, h, FALSE, 0),
            -3);
  TestImage empty(1, 1, 1);
  // The image is allocated with one node and its counts are then zeroed by hand, which leaves a
  // record with a grid and a value array but no nodes.
  empty.img.grid->nx = 0;
  empty.img.grid->nxy = empty.img.grid->nxyz = empty.img.nxyzv = 0;
  for (Kind k : kKinds) EXPECT_EQ(run(k, &empty.img, 2, 0.0, 1.0, 0).rc, -3) << k;

  struct Lines {
    Kind k;
    int nth, n;
    const char *expected;
  };
  // The percentage is printed before a threshold is computed, as 100 * j / n, and 100 % follows at
  // the end. Four thresholds give 0, 25, 50 and 75 first; with none, the 0 % and 100 % lines still
  // appear.
  const std::vector<Lines> lines = {
      {GAMMA6, 0, 4,
       "Computing Gamma curves:   0 %\nComputing Gamma curves:  25 %\n"
       "Computing Gamma curves:  50 %\nComputing Gamma curves:  75 %\n"
       "Computing Gamma curves: 100 %\n"},
      {EULER6, 0, 0, "Computing Euler-number curves:   0 %\nComputing Euler-number curves: 100 %\n"},
      {SIZE26, 0, 1,
       "Computing max geobody size curves:   0 %\nComputing max geobody size curves: 100 %\n"},
      // Thread 0 of two prints at its thresholds 0 and 2 only.
      {GAMMA18, 2, 4,
       "Computing Gamma curves:   0 %\nComputing Gamma curves:  50 %\n"
       "Computing Gamma curves: 100 %\n"},
  };
  for (const Lines &l : lines) {
    ::testing::internal::CaptureStdout();
    Curves c = run(l.k, &one.img, l.n, 0.0, 1.0, l.nth, true);
    fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.rc, 0);
    // The whole captured text is compared, so any additional output from the tool to stdout fails
    // as well.
    EXPECT_EQ(out, l.expected);
  }
}

}  // namespace
