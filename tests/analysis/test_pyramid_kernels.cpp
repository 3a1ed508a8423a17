// Gaussian-pyramid kernels: dimensions, half-kernels, the one-line worked examples along each
// axis, a direct 3-D reference with missing data, refused layouts, and the OpenMP forms
// against the serial ones bit for bit.
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string.h>
#include <vector>

#include "analysis/pyramid_pass_buffers.hpp"
#include "analysis/zarn_analysis.h"

namespace {

// Missing nodes are found with ==, so a NAN node is not missing: it counts as informed and passes
// through as data.
const real M = ZARN_MISSING_VALUE;
typedef std::vector<real> Vec;

// Within `ulps` units in the last place.
bool nearUlps(real a, real b, int ulps) {
  // Equal values pass first, which also lets +0.0 match -0.0. A NAN on either side fails this test
  // and the range test below.
  if (a == b) return true;
  real lo = a, hi = a;
  // Each pass moves both ends to the neighbouring double, so after the loop [lo, hi] spans `ulps`
  // representable values on either side of a, however large or small a is.
  for (int i = 0; i < ulps; i++) {
    lo = nextafter(lo, -INFINITY);
    hi = nextafter(hi, INFINITY);
  }
  return b >= lo && b <= hi;
}

// Bytes are compared instead of values: 0.0 against -0.0 fails, while a NAN matches a NAN of the
// same bits, which == would refuse. A failed ASSERT leaves only this helper; the calling test
// carries on.
void expectSameBits(const Vec &a, const Vec &b, const char *what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_EQ(memcmp(&a[i], &b[i], sizeof(real)), 0) << what << " node " << i << ": " << a[i] << " vs " << b[i];
}

// Holds the centre weight and one side, w[0] to w[k]. A negative a selects the default centre
// weight. For k = 0 the kernel function writes nothing, so the single element stays 0 and only
// provides a valid pointer.
Vec halfKernel(int k, real a = -1.0) {
  Vec w(k + 1 > 0 ? k + 1 : 1);
  EXPECT_EQ(ZARNPyramidWeight(k, w.data(), a), 0);
  return w;
}

// One kernel call on an nx*ny*nz array with the lengths and offsets of the dimension
// functions; nth = 0 runs the serial form. With keep, the internal form whose pass temporaries
// stay in keep between calls.
zarn::detail::SimForm formOfCount(int nth) {
  // The count alone chooses the form, so nth = 1 still takes the OpenMP path with one thread.
  return nth > 0 ? zarn::detail::SimForm::omp(false, nth) : zarn::detail::SimForm::serial(false);
}

// The axes of a kernel call; no offsets for an expansion.
struct Axes {
  zarn::detail::PyramidAxis a[3];
};
// The result points into the vectors of w, so w must outlive every use of it. A null off stands
// for offset 0 on all three axes.
Axes axesOf(const int (&n)[3], const int (&k)[3], const Vec (&w)[3], const int *off, const int (&nOut)[3]) {
  Axes r;
  for (int d = 0; d < 3; d++) r.a[d] = {n[d], k[d], w[d].data(), off != nullptr ? off[d] : 0, nOut[d]};
  return r;
}

// Outcome of one kernel call: its return code, the output lengths, the output values, and for each
// output node the share of kernel weight that fell on informed nodes.
struct Result {
  int rc;
  int n[3];
  Vec out, weight;
};

// Takes lengths and factors that the dimension function accepts, because r.n sizes both output
// arrays. Refused layouts are therefore tested by calling the kernel directly, further down.
Result runReduce(const Vec &in, const int (&n)[3], const int (&k)[3], real minWeight, int nth = 0,
                 real a = -1.0, zarn::detail::PyramidPassBuffers *keep = nullptr) {
  Result r;
  int off[3];
  for (int d = 0; d < 3; d++) EXPECT_EQ(ZARNPyramidReduceDimension(n[d], k[d], &r.n[d], &off[d]), 0);
  Vec w[3] = {halfKernel(k[0], a), halfKernel(k[1], a), halfKernel(k[2], a)};
  const size_t no = (size_t)r.n[0] * r.n[1] * r.n[2];
  // The fill of -1.0 differs from the weights the tests expect, so a node the kernel skipped shows
  // up in the comparison.
  r.out.assign(no, -1.0);
  r.weight.assign(no, -1.0);
  // The kernel works on a copy, so the caller's array is the unchanged reference for the check
  // after the call.
  Vec copy = in;
  // keep takes precedence over the public entry points, and nth still picks serial or threaded
  // inside the internal form. The temporary from axesOf lives until the call returns, which keeps
  // the axis pointer valid.
  if (keep != nullptr)
    r.rc = zarn::detail::pyramidReduce(keep, formOfCount(nth), copy.data(), axesOf(n, k, w, off, r.n).a, r.out.data(),
                                       r.weight.data(), minWeight);
  else if (nth == 0)
    r.rc = ZARNPyramidReduce(copy.data(), n[0], n[1], n[2], k[0], k[1], k[2], w[0].data(), w[1].data(),
                             w[2].data(), off[0], off[1], off[2], r.n[0], r.n[1], r.n[2], r.out.data(),
                             r.weight.data(), minWeight);
  else
    r.rc = ZARNOMPPyramidReduce(copy.data(), n[0], n[1], n[2], k[0], k[1], k[2], w[0].data(), w[1].data(),
                                w[2].data(), off[0], off[1], off[2], r.n[0], r.n[1], r.n[2], r.out.data(),
                                r.weight.data(), minWeight, nth);
  expectSameBits(copy, in, "input left unchanged");
  return r;
}

// Same scheme as runReduce, but an expansion has no offsets: the first and last output nodes lie
// on the first and last input nodes.
Result runExpand(const Vec &in, const int (&n)[3], const int (&k)[3], real minWeight, int nth = 0,
                 real a = -1.0, zarn::detail::PyramidPassBuffers *keep = nullptr) {
  Result r;
  for (int d = 0; d < 3; d++) EXPECT_EQ(ZARNPyramidExpandDimension(n[d], k[d], &r.n[d]), 0);
  Vec w[3] = {halfKernel(k[0], a), halfKernel(k[1], a), halfKernel(k[2], a)};
  const size_t no = (size_t)r.n[0] * r.n[1] * r.n[2];
  r.out.assign(no, -1.0);
  r.weight.assign(no, -1.0);
  Vec copy = in;
  if (keep != nullptr)
    r.rc = zarn::detail::pyramidExpand(keep, formOfCount(nth), copy.data(), axesOf(n, k, w, nullptr, r.n).a,
                                       r.out.data(), r.weight.data(), minWeight);
  else if (nth == 0)
    r.rc = ZARNPyramidExpand(copy.data(), n[0], n[1], n[2], k[0], k[1], k[2], w[0].data(), w[1].data(),
                             w[2].data(), r.n[0], r.n[1], r.n[2], r.out.data(), r.weight.data(), minWeight);
  else
    r.rc = ZARNOMPPyramidExpand(copy.data(), n[0], n[1], n[2], k[0], k[1], k[2], w[0].data(), w[1].data(),
                                w[2].data(), r.n[0], r.n[1], r.n[2], r.out.data(), r.weight.data(),
                                minWeight, nth);
  expectSameBits(copy, in, "input left unchanged");
  return r;
}

// A reduced axis has (n - 1) / k + 1 nodes in integer division, and the remainder is split between
// the margins: n = 11, k = 4 gives 3 nodes, remainder 2, offset 1. With k > 0 a result below 2
// nodes is refused, as for n = 2, k = 2. A negative factor is reported ahead of a bad length.
TEST(PyramidDimension, ReduceAndExpandTable) {
  struct Case {
    int n, k, rc, nOut, off;
  } reduce[] = {{5, 2, 0, 3, 0},   {6, 2, 0, 3, 0},  {11, 4, 0, 3, 1}, {2, 1, 0, 2, 0},  {17, 1, 0, 17, 0},
                {9, 0, 0, 9, 0},   {1, 0, 0, 1, 0},  {2, 2, -3505, 0, 0},    {1, 1, -3505, 0, 0},    {3, 5, -3505, 0, 0},
                {5, -1, -3501, 0, 0},    {0, -1, -3501, 0, 0}};
  for (const Case &c : reduce) {
    // -77 marks the outputs, so a refused call can be shown to leave them alone.
    int nOut = -77, off = -77;
    EXPECT_EQ(ZARNPyramidReduceDimension(c.n, c.k, &nOut, &off), c.rc) << c.n << " " << c.k;
    if (c.rc == 0) {
      EXPECT_EQ(nOut, c.nOut) << c.n << " " << c.k;
      EXPECT_EQ(off, c.off) << c.n << " " << c.k;
      // The kept nodes are centred: the right margin is the offset or one more, below k.
      if (c.k > 0) {
        // Nodes left over after the last kept one. For n = 6, k = 2: 6 - 1 - 0 - 2 * 2 = 1, one
        // more than the offset 0, because an odd remainder puts its extra node on the right.
        int r = c.n - 1 - off - (nOut - 1) * c.k;
        EXPECT_TRUE(r == off || r == off + 1);
        EXPECT_LT(r, c.k);
      }
    } else {
      EXPECT_EQ(nOut, -77);
      EXPECT_EQ(off, -77);
    }
  }
  // An expanded axis has k * (n - 1) + 1 nodes, so n = 4, k = 3 gives 10. With k > 0 at least two
  // input nodes are needed; with k = 0 a single node is accepted and kept.
  struct ECase {
    int n, k, rc, nOut;
  } expand[] = {{3, 2, 0, 5}, {1, 0, 0, 1}, {4, 3, 0, 10}, {2, 1, 0, 2}, {1, 2, -3515, 0}, {0, 1, -3515, 0}, {3, -1, -3511, 0}};
  for (const ECase &c : expand) {
    int nOut = -77;
    EXPECT_EQ(ZARNPyramidExpandDimension(c.n, c.k, &nOut), c.rc) << c.n << " " << c.k;
    EXPECT_EQ(nOut, c.rc == 0 ? c.nOut : -77);
  }
}

TEST(PyramidWeight, DefaultHalfKernelsAndCentreWeight) {
  // Row k - 1 holds the weights for offsets 0 to k. The rest of each row is zero filled and not
  // read.
  const real expected[5][6] = {{1.0 / 2, 1.0 / 4},
                               {3.0 / 8, 1.0 / 4, 1.0 / 16},
                               {10.0 / 33, 5.0 / 21, 2.0 / 21, 1.0 / 66},
                               {35.0 / 144, 7.0 / 32, 1.0 / 8, 1.0 / 32, 1.0 / 288},
                               {126.0 / 635, 21.0 / 110, 8.0 / 55, 3.0 / 55, 1.0 / 110, 1.0 / 1270}};
  for (int k = 1; k <= 5; k++) {
    Vec w = halfKernel(k);
    real taps = w[0];
    for (int j = 0; j <= k; j++) {
      EXPECT_TRUE(nearUlps(w[j], expected[k - 1][j], 2)) << "k " << k << " j " << j << ": " << w[j];
      // Every weight but the centre occurs on both sides, so it counts twice. For k = 2: 3/8 + 2 *
      // (1/4 + 1/16) = 1.
      if (j > 0) taps += 2.0 * w[j];
    }
    EXPECT_NEAR(taps, 1.0, 1e-15);
  }
  Vec w = halfKernel(2, 0.4);
  EXPECT_EQ(w[0], 0.4);
  EXPECT_EQ(w[1], 0.25);
  // The outer weight is compared with the same expression, rounding included; 0.5 - 0.4 is not
  // exactly 0.1 in binary, so the decimal 0.05 gets a tolerance.
  EXPECT_EQ(w[2], (0.5 - 0.4) * 0.5);
  EXPECT_NEAR(w[2], 0.05, 1e-16);
  // Factor 0 has no kernel, so the call succeeds without touching the array, even with a centre
  // weight given.
  real untouched[2] = {7.0, 8.0};
  EXPECT_EQ(ZARNPyramidWeight(0, untouched, 0.3), 0);
  EXPECT_EQ(untouched[0], 7.0);
  EXPECT_EQ(untouched[1], 8.0);
}

// The worked examples, laid along x, y and z in turn (other factors 0), are exact.
TEST(PyramidKernel, WorkedExamplesAlongEachAxis) {
  struct Case {
    bool reduce;
    // With k = 2 the taps are 1/16, 1/4, 3/8, 1/4, 1/16. At the first node of 1..5 the repeated
    // end node collects 11/16, giving 11/16 + 2/4 + 3/16 = 1.375. With node 2 missing, the middle
    // output keeps weight 5/8, above the 0.6 limit, and becomes (30/16) / (10/16) = 3. With node 1
    // missing too, only 3/8 is left and the output is missing.
    Vec in, out, weight;
  } cases[] = {
      {true, {1, 2, 3, 4, 5}, {1.375, 3, 4.625}, {1, 1, 1}},
      {true, {1, 2, M, 4, 5}, {19.0 / 15, 3, 71.0 / 15}, {15.0 / 16, 5.0 / 8, 15.0 / 16}},
      {true, {1, M, M, 4, 5}, {1, M, 71.0 / 15}, {11.0 / 16, 3.0 / 8, 15.0 / 16}},
      {false, {1, 2, 3}, {1.125, 1.5, 2, 2.5, 2.875}, {1, 1, 1, 1, 1}},
      {false, {1, M, 3}, {1, M, M, M, 3}, {7.0 / 8, 1.0 / 2, 1.0 / 4, 1.0 / 2, 7.0 / 8}},
  };
  for (const Case &c : cases) {
    for (int axis = 0; axis < 3; axis++) {
      // Factor 0 on a length of 1 leaves the other two axes out of the result, so the same
      // expected values hold in each direction.
      int n[3] = {1, 1, 1}, k[3] = {0, 0, 0};
      n[axis] = (int)c.in.size();
      k[axis] = 2;
      Result r = c.reduce ? runReduce(c.in, n, k, 0.6) : runExpand(c.in, n, k, 0.6);
      ASSERT_EQ(r.rc, 0);
      expectSameBits(r.out, c.out, "values");
      expectSameBits(r.weight, c.weight, "weights");
    }
  }
}

// With no axis to filter, a minimal weight of 0 is accepted, unlike in the next test. The copy is
// bitwise, NAN included, and the reduce weights are 1 for informed and 0 for missing nodes.
TEST(PyramidKernel, AllFactorsZeroCopiesAndMarksInformedNodes) {
  Vec in = {1.5, M, -2.0, 0.0, M, NAN};
  int n[3] = {3, 2, 1}, k[3] = {0, 0, 0};
  for (int nth : {0, 3}) {
    Result r = runReduce(in, n, k, 0.0, nth);
    ASSERT_EQ(r.rc, 0);
    expectSameBits(r.out, in, "copy");
    expectSameBits(r.weight, Vec{1, 0, 1, 1, 0, 1}, "weights");
    Result e = runExpand(in, n, k, 0.0, nth);
    ASSERT_EQ(e.rc, 0);
    expectSameBits(e.out, in, "copy");
  }
}

// The limit is 1e-10 inclusive: 9e-11 is refused and 1e-10 passes. Reduction and expansion report
// it with different codes.
TEST(PyramidKernel, MinimalWeightTooSmall) {
  Vec in = {1, 2, 3, 4, 5};
  int n[3] = {5, 1, 1}, k[3] = {2, 0, 0};
  EXPECT_EQ(runReduce(in, n, k, 0.0).rc, -3509);
  EXPECT_EQ(runReduce(in, n, k, 9e-11, 2).rc, -3509);
  EXPECT_EQ(runExpand(in, n, k, 0.0).rc, -3519);
  EXPECT_EQ(runReduce(in, n, k, 1e-10).rc, 0);
}

TEST(PyramidKernel, ConstantStaysConstantAndEmptyStaysEmpty) {
  for (int kk = 1; kk <= 5; kk++) {
    // kk + 1 is the shortest length that can be reduced, to two nodes. The other lengths leave
    // remainders for larger factors, so nonzero margins are covered: kk = 3 with length 9 has
    // offset 1.
    for (int len : {kk + 1, 2 * kk + 3, 4 * kk + 2}) {
      int n[3] = {len, 3, 1}, k[3] = {kk, 1, 0};
      Vec in((size_t)len * 3, 2.7), none((size_t)len * 3, M);
      // The default centre weight and an explicit one, which falls from 0.3 at kk = 1 to 0.06 at
      // kk = 5.
      for (real a : {-1.0, 0.3 / kk}) {
        Result r = runReduce(in, n, k, 0.6, 0, a);
        ASSERT_EQ(r.rc, 0);
        for (real v : r.out) EXPECT_NEAR(v, 2.7, 1e-14);
        for (real v : r.weight) EXPECT_NEAR(v, 1.0, 1e-14);
        Result e = runExpand(in, n, k, 0.6, 0, a);
        ASSERT_EQ(e.rc, 0);
        for (real v : e.out) EXPECT_NEAR(v, 2.7, 1e-14);
        // Input without one informed node is no error: the call returns 0, with missing values and
        // zero weights everywhere.
        Result rn = runReduce(none, n, k, 0.6, 0, a), en = runExpand(none, n, k, 0.6, 0, a);
        for (const Result *x : {&rn, &en}) {
          ASSERT_EQ(x->rc, 0);
          for (real v : x->out) EXPECT_EQ(v, M);
          for (real v : x->weight) EXPECT_EQ(v, 0.0);
        }
      }
    }
  }
}

// Direct reference: the weighted mean of the informed input nodes under the product of the
// axis taps (end nodes repeated), missing below minWeight.
struct Taps {
  std::vector<std::vector<std::pair<int, real>>> of;  // per output index: (input index, weight)
};

// Output i is centred on input off + i * k and reaches k nodes to each side. Positions beyond the
// grid are clamped and listed again, so their weights add up on the end node: n = 5, k = 2, i = 0
// visits nodes 0, 0, 0, 1, 2.
Taps reduceTaps(int n, int k, const Vec &w) {
  Taps t;
  int nOut, off;
  ZARNPyramidReduceDimension(n, k, &nOut, &off);
  t.of.resize(nOut);
  for (int i = 0; i < nOut; i++) {
    if (k == 0) {
      t.of[i].push_back({i, 1.0});
      continue;
    }
    for (int j = -k; j <= k; j++) {
      int p = off + i * k + j;
      p = p < 0 ? 0 : p > n - 1 ? n - 1 : p;
      t.of[i].push_back({p, w[abs(j)]});
    }
  }
  return t;
}

// Output o lies q steps past input i = o / k. Input nodes sit k steps apart, so only every k-th
// tap meets one, and the factor k brings the weights back to a sum of 1: for k = 2 an output on a
// node gets 3/4 + 1/8 + 1/8, one halfway 1/2 + 1/2.
Taps expandTaps(int n, int k, const Vec &w) {
  Taps t;
  if (k == 0) {
    t.of.resize(n);
    for (int i = 0; i < n; i++) t.of[i].push_back({i, 1.0});
    return t;
  }
  t.of.resize((size_t)k * (n - 1) + 1);
  for (int o = 0; o < (int)t.of.size(); o++) {
    int i = o / k, q = o % k;
    auto clamp = [&](int p) { return p < 0 ? 0 : p > n - 1 ? n - 1 : p; };
    if (q == 0) {
      t.of[o] = {{i, k * w[0]}, {clamp(i - 1), k * w[k]}, {clamp(i + 1), k * w[k]}};
    } else {
      // i + 1 needs no clamp: the last output, k * (n - 1), has q = 0 and takes the branch above.
      t.of[o] = {{i, k * w[q]}, {i + 1, k * w[k - q]}};
    }
  }
  return t;
}

void referenceCompare(bool reduce, const Vec &in, const int (&n)[3], const int (&k)[3], real a,
                      real minWeight) {
  Taps t[3];
  for (int d = 0; d < 3; d++) {
    Vec w = halfKernel(k[d], a);
    t[d] = reduce ? reduceTaps(n[d], k[d], w) : expandTaps(n[d], k[d], w);
  }
  Result r = reduce ? runReduce(in, n, k, minWeight, 0, a) : runExpand(in, n, k, minWeight, 0, a);
  ASSERT_EQ(r.rc, 0);
  // o runs through the output with x fastest, the same layout as the kernel's arrays, so the loop
  // nesting must stay z, y, x.
  size_t o = 0;
  for (size_t iz = 0; iz < t[2].of.size(); iz++)
    for (size_t iy = 0; iy < t[1].of.size(); iy++)
      for (size_t ix = 0; ix < t[0].of.size(); ix++, o++) {
        real s = 0.0, tw = 0.0;
        // Applies the full product of taps in one step, with no intermediate passes. That rounds
        // differently from the kernel, hence tolerances here and not bit equality.
        for (auto &z : t[2].of[iz])
          for (auto &y : t[1].of[iy])
            for (auto &x : t[0].of[ix]) {
              real v = in[x.first + (size_t)n[0] * (y.first + (size_t)n[1] * z.first)];
              if (v == M) continue;
              s += x.second * y.second * z.second * v;
              tw += x.second * y.second * z.second;
            }
        ASSERT_NEAR(r.weight[o], tw, 1e-12) << "node " << o;
        // The kernel's own weight decides at the threshold, where rounding may tip it.
        if (r.weight[o] < minWeight)
          ASSERT_EQ(r.out[o], M) << "node " << o;
        else
          ASSERT_NEAR(r.out[o], s / tw, 1e-9) << "node " << o;
      }
}

TEST(PyramidKernel, ThreeDimensionalAgainstDirectReference) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<real> val(-50.0, 50.0), u(0.0, 1.0);
  struct Case {
    int n[3], k[3];
    real a;
  } cases[] = {{{13, 9, 7}, {2, 3, 1}, -1.0}, {{12, 6, 11}, {4, 0, 5}, -1.0}, {{9, 8, 5}, {1, 2, 2}, 0.3},
               {{7, 1, 6}, {3, 0, 2}, 0.2}};
  for (const Case &c : cases) {
    size_t n = (size_t)c.n[0] * c.n[1] * c.n[2];
    Vec in(n);
    for (real &v : in) v = u(gen) < 0.3 ? M : val(gen);
    // The same grid is reduced with a strict and a loose limit: at 0.2, nodes that 0.6 turns into
    // missing ones can keep a value and have it compared.
    referenceCompare(true, in, c.n, c.k, c.a, 0.6);
    referenceCompare(true, in, c.n, c.k, c.a, 0.2);
    // Factors are capped at 3 along x and z to bound the expanded grid: 12 x 6 x 11 with factors
    // 4, 0, 5 becomes 34 x 6 x 31 instead of 45 x 6 x 51.
    int ke[3] = {c.k[0] > 3 ? 3 : c.k[0], c.k[1], c.k[2] > 3 ? 3 : c.k[2]};
    referenceCompare(false, in, c.n, ke, c.a, 0.6);
  }
}

TEST(PyramidKernel, OpenMPFormsEqualSerialBitForBit) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<real> val(-1.0, 1.0), u(0.0, 1.0);
  struct Case {
    int n[3], k[3];
  } cases[] = {{{23, 17, 9}, {2, 3, 1}}, {{5, 1, 1}, {2, 0, 0}}, {{3, 2, 1}, {1, 0, 0}}, {{1, 1, 14}, {0, 0, 4}},
               {{10, 11, 12}, {0, 2, 0}}, {{16, 13, 12}, {3, 2, 0}}};
  for (const Case &c : cases) {
    size_t n = (size_t)c.n[0] * c.n[1] * c.n[2];
    Vec in(n);
    for (real &v : in) v = u(gen) < 0.25 ? M : val(gen);
    Result rs = runReduce(in, c.n, c.k, 0.6), es = runExpand(in, c.n, c.k, 0.5);
    ASSERT_EQ(rs.rc, 0);
    ASSERT_EQ(es.rc, 0);
    // Counts up to 64 far exceed the work in the small cases, such as 5 x 1 x 1 reduced to 3
    // nodes, so threads without a share are covered as well.
    for (int nth : {1, 2, 3, 7, 8, 64}) {
      Result rp = runReduce(in, c.n, c.k, 0.6, nth), ep = runExpand(in, c.n, c.k, 0.5, nth);
      ASSERT_EQ(rp.rc, 0);
      ASSERT_EQ(ep.rc, 0);
      expectSameBits(rp.out, rs.out, "reduce values");
      expectSameBits(rp.weight, rs.weight, "reduce weights");
      expectSameBits(ep.out, es.out, "expand values");
      expectSameBits(ep.weight, es.weight, "expand weights");
    }
  }
}

// Pass temporaries kept from call to call, through grids that grow and shrink and factors on
// other axes, give every call the values of a call of its own, serial and with threads.
TEST(PyramidKernel, KeptPassTemporariesGiveTheSameValues) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<real> val(-1.0, 1.0), u(0.0, 1.0);
  struct Case {
    int n[3], k[3];
  } cases[] = {{{21, 18, 9}, {2, 2, 2}}, {{7, 5, 3}, {2, 1, 1}}, {{30, 4, 11}, {3, 0, 2}},
               {{6, 25, 8}, {0, 3, 2}}, {{19, 17, 10}, {2, 3, 0}}};
  for (int nth : {0, 3}) {
    // One set of buffers per thread count serves all cases, with reduce and expand taking turns on
    // it. Anything left over from a larger grid or from the other direction would show as a
    // difference from the calls without keep.
    zarn::detail::PyramidPassBuffers keep;
    for (const Case &c : cases) {
      Vec in((size_t)c.n[0] * c.n[1] * c.n[2]);
      for (real &v : in) v = u(gen) < 0.3 ? M : val(gen);
      const Result rs = runReduce(in, c.n, c.k, 0.6, nth), es = runExpand(in, c.n, c.k, 0.5, nth);
      const Result rk = runReduce(in, c.n, c.k, 0.6, nth, -1.0, &keep);
      const Result ek = runExpand(in, c.n, c.k, 0.5, nth, -1.0, &keep);
      ASSERT_EQ(rs.rc, 0);
      ASSERT_EQ(rk.rc, 0);
      ASSERT_EQ(ek.rc, 0);
      expectSameBits(rk.out, rs.out, "kept reduce values");
      expectSameBits(rk.weight, rs.weight, "kept reduce weights");
      expectSameBits(ek.out, es.out, "kept expand values");
      expectSameBits(ek.weight, es.weight, "kept expand weights");
    }
  }
}

// Lengths, offsets and half-kernels that do not match the grid are refused before anything
// is written.
TEST(PyramidKernel, MismatchedLayoutsAreRefused) {
  // 200 elements hold the largest accepted output here, 7 * 4 * 3 = 84, and -5.0 marks elements
  // that were not written.
  Vec in(11 * 4 * 3, 1.0), out(200, -5.0), weight(200, -5.0);
  Vec w2 = halfKernel(2), w1 = halfKernel(1);
  real *p2 = w2.data(), *p1 = w1.data();
  struct Case {
    int nx, kx, offx, nxo, ky, nyo;
    real *wx;
    int rc;
  } reduce[] = {
      {11, 2, 0, 6, 0, 4, p2, 0},       // reference layout
      {11, 2, 1, 6, 0, 4, p2, -3505},   // offset beyond the centred one
      {11, 2, 0, 7, 0, 4, p2, -3505},   // one output too many
      {11, 2, 0, 6, 0, 5, p2, -3505},   // factor 0 with a changed length
      {11, 2, 0, 6, 1, 4, p2, -20},     // missing half-kernel along y
      {11, 2, 0, 6, 0, 4, nullptr, -20},
      {11, -1, 0, 6, 0, 4, p2, -3501},
      {1, 1, 0, 1, 0, 4, p1, -3505},    // a reduced length of 1
  };
  for (const Case &c : reduce) {
    // Fresh copies for each case, so writes of the accepted layout cannot hide or imitate those of
    // a refused one.
    Vec o = out, wt = weight;
    // The half-kernels along y and z are null throughout, which is accepted while their factor is
    // 0; ky = 1 turns the same null into -20.
    int rc = ZARNPyramidReduce(in.data(), c.nx, 4, 3, c.kx, c.ky, 0, c.wx, nullptr, nullptr, c.offx, 0, 0,
                               c.nxo, c.nyo, 3, o.data(), wt.data(), 0.6);
    EXPECT_EQ(rc, c.rc) << c.nx << " " << c.kx << " " << c.offx << " " << c.nxo << " " << c.nyo;
    if (rc != 0) {
      expectSameBits(o, out, "untouched");
      EXPECT_EQ(ZARNOMPPyramidReduce(in.data(), c.nx, 4, 3, c.kx, c.ky, 0, c.wx, nullptr, nullptr, c.offx, 0, 0,
                                     c.nxo, c.nyo, 3, o.data(), wt.data(), 0.6, 3),
                c.rc);
    }
  }
  // Four nodes with factor 2 expand to 2 * 3 + 1 = 7, the one accepted row. Factor 0 must keep the
  // length, so 5 for 4 nodes is refused.
  struct ECase {
    int nx, kx, nxo;
    real *wx;
    int rc;
  } expand[] = {{4, 2, 7, p2, 0}, {4, 2, 8, p2, -3515}, {1, 2, 1, p2, -3515}, {4, 0, 5, p2, -3515},
                {4, -2, 7, p2, -3511}, {4, 2, 7, nullptr, -20}};
  for (const ECase &c : expand) {
    Vec o = out, wt = weight;
    int rc = ZARNPyramidExpand(in.data(), c.nx, 4, 3, c.kx, 0, 0, c.wx, nullptr, nullptr, c.nxo, 4, 3, o.data(),
                               wt.data(), 0.6);
    EXPECT_EQ(rc, c.rc) << c.nx << " " << c.kx << " " << c.nxo;
    if (rc != 0) expectSameBits(o, out, "untouched");
  }
  // The layout itself is valid, 5 nodes reduced to 3, so the code can only come from the null
  // input.
  EXPECT_EQ(ZARNPyramidReduce(nullptr, 5, 1, 1, 2, 0, 0, p2, nullptr, nullptr, 0, 0, 0, 3, 1, 1, out.data(),
                              weight.data(), 0.6),
            -20);
}

}  // namespace
