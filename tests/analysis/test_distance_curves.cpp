// Distance-based connectivity curves: the worked examples, a flood-fill reference on random
// images, the order of the connectivities, the OpenMP forms against the serial ones, progress
// lines and failures.
#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/distance_curves.h"
#include "analysis/distance_map.h"
#include "core/memory.h"
#include "distance_fixture.hpp"

namespace {

using namespace distance_fixture;

typedef int (*CurveFn)(ZARN_IMAGE *, real, int *, real **, real **, real **, BOOLEAN);
// Same arguments as the serial form, followed by the number of threads.
typedef int (*OmpCurveFn)(ZARN_IMAGE *, real, int *, real **, real **, real **, BOOLEAN, int);

struct CurveForm {
  bool l2;
  int connectivity;
  CurveFn serial;
  OmpCurveFn omp;
};

// The order matters: within each distance the connectivities rise from 6 to 26, and the reference
// test compares each form with the one before it. The progress test uses the first entry.
const CurveForm kForms[] = {
    {true, 6, ZARNImageDistanceEuclideanConnectivity6GlobalIndicatorCurve,
     ZARNOMPImageDistanceEuclideanConnectivity6GlobalIndicatorCurve},
    {true, 18, ZARNImageDistanceEuclideanConnectivity18GlobalIndicatorCurve,
     ZARNOMPImageDistanceEuclideanConnectivity18GlobalIndicatorCurve},
    {true, 26, ZARNImageDistanceEuclideanConnectivity26GlobalIndicatorCurve,
     ZARNOMPImageDistanceEuclideanConnectivity26GlobalIndicatorCurve},
    {false, 6, ZARNImageDistanceL1Connectivity6GlobalIndicatorCurve,
     ZARNOMPImageDistanceL1Connectivity6GlobalIndicatorCurve},
    {false, 18, ZARNImageDistanceL1Connectivity18GlobalIndicatorCurve,
     ZARNOMPImageDistanceL1Connectivity18GlobalIndicatorCurve},
    {false, 26, ZARNImageDistanceL1Connectivity26GlobalIndicatorCurve,
     ZARNOMPImageDistanceL1Connectivity26GlobalIndicatorCurve},
};

// The start value -7 shows whether a call wrote the number of thresholds. The vectors stay empty
// when the call fails.
struct Curves {
  int code = 0, n = -7;
  std::vector<real> threshold, gamma, gammaComplement;
};

// Runs the serial form (nth = 0) or the OpenMP form and takes over the arrays.
Curves run(const CurveForm &f, Image &in, real step, int nth = 0, BOOLEAN verbose = FALSE) {
  Curves c;
  real *t = nullptr, *g = nullptr, *gc = nullptr;
  c.code = nth == 0 ? f.serial(in.get(), step, &c.n, &t, &g, &gc, verbose)
                    : f.omp(in.get(), step, &c.n, &t, &g, &gc, verbose, nth);
  // A failed call can leave n at zero or below, as in NoInformedNode, so the arrays are read only
  // on success. The pointers are released either way.
  if (c.code == 0) {
    c.threshold.assign(t, t + c.n);
    c.gamma.assign(g, g + c.n);
    c.gammaComplement.assign(gc, gc + c.n);
  }
  ZARNFree(t);
  ZARNFree(g);
  ZARNFree(gc);
  return c;
}

// Gamma of a node set by flood fill: geobodies numbered in the order of their first node.
real floodGamma(const GridSpec &g, const std::vector<bool> &in, int connectivity) {
  // A neighbour may differ along at most this many axes: one for faces, two when edges count,
  // three when corners count as well.
  const int n = g.nx * g.ny * g.nz, maxAxes = connectivity == 6 ? 1 : connectivity == 18 ? 2 : 3;
  std::vector<int> label(n, 0), sizes;
  for (int s = 0; s < n; s++) {
    if (!in[s] || label[s]) continue;
    sizes.push_back(0);
    std::vector<int> stack{s};
    // Labels start at 1 because 0 marks an unvisited node. Nodes are labelled when pushed, not
    // when popped, so none enters the stack twice and the sizes stay right.
    label[s] = (int)sizes.size();
    while (!stack.empty()) {
      int c = stack.back();
      stack.pop_back();
      sizes.back()++;
      int x = c % g.nx, y = (c / g.nx) % g.ny, z = c / (g.nx * g.ny);
      for (int dz = -1; dz <= 1; dz++)
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            int axes = (dx != 0) + (dy != 0) + (dz != 0);
            if (axes == 0 || axes > maxAxes) continue;
            int a = x + dx, b = y + dy, e = z + dz;
            // This has to precede the index computation: a step past the end of a row would
            // otherwise land on a valid index in the next row.
            if (a < 0 || b < 0 || e < 0 || a >= g.nx || b >= g.ny || e >= g.nz) continue;
            int k = a + g.nx * (b + g.ny * e);
            if (in[k] && !label[k]) {
              label[k] = label[s];
              stack.push_back(k);
            }
          }
    }
  }
  // An empty set counts as fully connected, which also avoids dividing zero by zero.
  if (sizes.empty()) return 1.0;
  real sum = 0.0, total = 0.0;
  // Sizes are whole numbers and their sums stay exact here, so only the final division rounds.
  // That is what allows the tests to compare with EXPECT_EQ.
  for (int m : sizes) sum += (real)m * (real)m, total += m;
  return sum / (total * total);
}

// The signed distances along the row are -2 -1 0 1 2 1 0 -1 -2. At threshold -3 no node is below,
// which gives 1. At -2 the two end nodes are separate: (1 + 1) / 4 = 0.5. At 1 all but the middle
// node are in, as two groups of four: 32 / 64 = 0.5. At 2 the row is whole. The nodes above a
// threshold always form a single run or none.
TEST(DistanceCurves, NineNodeRow) {
  GridSpec g{9, 1, 1, 1.0, 1.0, 1.0};
  Image in(g, 1, {1, 1, 1, 0, 0, 0, 1, 1, 1});
  for (const CurveForm &f : kForms) {
    Curves c = run(f, in, 1.0);
    ASSERT_EQ(c.code, 0);
    ASSERT_EQ(c.n, 6);
    expectSameBits(c.threshold, {-3, -2, -1, 0, 1, 2}, "thresholds");
    expectSameBits(c.gamma, {1, 0.5, 0.5, 0.5, 0.5, 1}, "gamma");
    expectSameBits(c.gammaComplement, {1, 1, 1, 1, 1, 1}, "gamma complement");
  }
}

TEST(DistanceCurves, SingleForegroundNode) {
  GridSpec g{5, 4, 3, 1.0, 1.0, 1.0};
  std::vector<real> v(60, 0.0);
  // The node sits at (2, 1, 1) and has background on every side, so its signed distance is 0 and
  // the lowest threshold is one step below that.
  v[2 + 5 * (1 + 4 * 1)] = 1.0;
  Image in(g, 1, v);
  for (const CurveForm &f : kForms) {
    Curves c = run(f, in, 1.0);
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(c.threshold[0], -1.0);
    EXPECT_EQ(c.gamma[0], 1.0);  // empty class
    EXPECT_EQ(c.threshold[1], 0.0);
    EXPECT_EQ(c.gamma[1], 1.0);  // the node alone
    EXPECT_EQ(c.gammaComplement.back(), 1.0);
  }
}

TEST(DistanceCurves, NoInformedNode) {
  GridSpec g{3, 1, 1, 1.0, 1.0, 1.0};  // D = sqrt(11) in L2, 5 in L1
  Image in(g, 1, {kMissing, kMissing, kMissing});
  struct Case { real step; int n2, code2, n1, code1; };
  // The expected counts follow trunc(-D / step) + ceil(-D / step) + 2. For step 4, L2 gives 0 + 0
  // + 2 = 2 and L1 gives -1 - 1 + 2 = 0. For step 1 they are -3 - 3 + 2 = -4 and -5 - 5 + 2 = -8.
  // A count of zero yields code -3 and a negative one -1, and n is written in both cases.
  const Case cases[] = {{6.0, 2, 0, 2, 0}, {4.0, 2, 0, 0, -3}, {2.0, 0, -3, -2, -1},
                        {1.0, -4, -1, -8, -1}};
  for (const Case &k : cases)
    for (const CurveForm &f : kForms) {
      for (int nth : {0, 3}) {
        Curves c = run(f, in, k.step, nth);
        EXPECT_EQ(c.n, f.l2 ? k.n2 : k.n1) << k.step;
        EXPECT_EQ(c.code, f.l2 ? k.code2 : k.code1) << k.step;
        if (c.code == 0) {
          expectSameBits(c.threshold, {-k.step, 0.0}, "thresholds");
          expectSameBits(c.gamma, {1, 1}, "gamma");
          expectSameBits(c.gammaComplement, {1, 1}, "gamma complement");
        }
      }
    }
}

// Random images: each threshold's indicators equal a flood-fill count over the signed map, the
// 26 form never lies below the 18 form nor the 18 form below the 6 form, and the OpenMP forms
// give the serial arrays.
TEST(DistanceCurves, MatchReferenceAndOpenMP) {
  std::mt19937 rng(11);
  const GridSpec grids[] = {{7, 6, 5, 1.0, 1.5, 2.0}, {12, 9, 1, 0.7, 1.0, 1.0},
                            {4, 5, 6, 1.0, 1.0, 1.0}};
  for (const GridSpec &g : grids) {
    const int n = g.nx * g.ny * g.nz;
    std::vector<real> v = randomValues(rng, n, 0.35, 0.1);
    Image in(g, 1, v);
    const real step = 0.6;
    // Curves of the preceding connectivity, one slot for each distance, since L2 and L1 curves
    // have different thresholds.
    Curves prev[2];
    for (const CurveForm &f : kForms) {
      Curves c = run(f, in, step);
      ASSERT_EQ(c.code, 0);
      Image sign;
      ASSERT_EQ((f.l2 ? ZARNImageDistanceEuclideanSign : ZARNImageDistanceL1Sign)(in.get(), sign.get()), 0);
      real lo = 1e300, hi = -1e300;
      for (int i = 0; i < n; i++)
        if (sign.img.var[i] != kMissing) lo = fmin(lo, sign.img.var[i]), hi = fmax(hi, sign.img.var[i]);
      // The thresholds are multiples of the step that reach below the lowest and up to at least
      // the highest signed distance. For distances from -2 to 2 and step 1 that is 2 + 2 + 2 = 6.
      ASSERT_EQ(c.n, (int)trunc(-lo / step) + (int)ceil(hi / step) + 2);
      for (int i = 0; i < c.n; i++) {
        const real t = c.threshold[i];
        // Exact equality requires each threshold to be a whole number times the step; adding 0.6
        // repeatedly would accumulate rounding errors.
        EXPECT_EQ(t, (i - (int)trunc(-lo / step) - 1) * step);
        std::vector<bool> below(n), above(n);
        for (int k = 0; k < n; k++) {
          real s = sign.img.var[k];
          // Missing nodes belong to neither set, so the two sets together cover only the informed
          // nodes.
          below[k] = s != kMissing && s <= t;
          above[k] = s != kMissing && s > t;
        }
        EXPECT_EQ(c.gamma[i], floodGamma(g, below, f.connectivity)) << i;
        EXPECT_EQ(c.gammaComplement[i], floodGamma(g, above, f.connectivity)) << i;
      }
      EXPECT_EQ(c.gamma.front(), 1.0);
      EXPECT_EQ(c.gammaComplement.back(), 1.0);
      Curves &p = prev[f.l2 ? 0 : 1];
      if (f.connectivity != 6)
        for (int i = 0; i < c.n; i++) {
          // A wider neighbourhood can only merge geobodies, and (a + b)^2 is never less than a^2 +
          // b^2, so the indicator cannot drop.
          EXPECT_GE(c.gamma[i], p.gamma[i]);
          EXPECT_GE(c.gammaComplement[i], p.gammaComplement[i]);
        }
      p = c;
      // The last count exceeds the number of thresholds, leaving some threads without work.
      for (int nth : {1, 2, 3, c.n + 4}) {
        Curves o = run(f, in, step, nth);
        ASSERT_EQ(o.code, 0);
        ASSERT_EQ(o.n, c.n);
        std::string what = "OpenMP " + std::to_string(nth);
        expectSameBits(o.threshold, c.threshold, what);
        expectSameBits(o.gamma, c.gamma, what);
        expectSameBits(o.gammaComplement, c.gammaComplement, what);
      }
    }
  }
}

TEST(DistanceCurves, ProgressLines) {
  GridSpec g{9, 1, 1, 1.0, 1.0, 1.0};
  Image in(g, 1, {1, 1, 1, 0, 0, 0, 1, 1, 1});
  const std::string head = "Computing Gamma curves: ";
  // Six thresholds give one line each, starting at 0, and a closing line at 100.
  std::string want = head + "  0 %\n";
  for (int p : {16, 33, 49, 66, 83, 100}) {  // (100 * (1 / 6)) * 3 truncates to 49
    char buf[16];
    snprintf(buf, sizeof buf, "%3d %%\n", p);
    want += head + buf;
  }
  for (int nth : {0, 1}) {
    testing::internal::CaptureStdout();
    Curves c = run(kForms[0], in, 1.0, nth, TRUE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
    EXPECT_EQ(c.code, 0);
  }
  // With two threads, thread 0 reports its own thresholds 0, 2 and 4 only.
  testing::internal::CaptureStdout();
  Curves c = run(kForms[0], in, 1.0, 2, TRUE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            head + "  0 %\n" + head + " 33 %\n" + head + " 66 %\n" + head + "100 %\n");
}

TEST(DistanceCurves, Failures) {
  GridSpec g{3, 1, 1, 1.0, 1.0, 1.0};
  // An image with two variables is refused with -52. Steps that are zero, negative or NaN, and a
  // thread count of 0, give -3.
  Image two(g, 2, {1, 0, 0, 0, 1, 0}), one(g, 1, {1, 0, 0});
  for (const CurveForm &f : kForms) {
    int n = -7;
    real *t = (real *)&n, *ga = t, *gc = t;  // sentinels: nothing may be written
    EXPECT_EQ(f.serial(two.get(), 1.0, &n, &t, &ga, &gc, FALSE), -52);
    EXPECT_EQ(f.omp(two.get(), 1.0, &n, &t, &ga, &gc, FALSE, 2), -52);
    EXPECT_EQ(f.serial(one.get(), 0.0, &n, &t, &ga, &gc, FALSE), -3);
    EXPECT_EQ(f.omp(one.get(), -1.0, &n, &t, &ga, &gc, FALSE, 2), -3);
    EXPECT_EQ(f.omp(one.get(), NAN, &n, &t, &ga, &gc, FALSE, 2), -3);
    EXPECT_EQ(f.omp(one.get(), 1.0, &n, &t, &ga, &gc, FALSE, 0), -3);
    // One check after all six calls is enough, since nothing resets the values in between. The
    // pointers are only compared, never followed or freed.
    EXPECT_EQ(n, -7);
    EXPECT_EQ(t, (real *)&n);
    EXPECT_EQ(gc, (real *)&n);
  }
}

}  // namespace
