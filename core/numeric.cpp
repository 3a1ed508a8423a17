// Numerical helpers on plain vectors: quartiles, normal scores of categories, confidence factors,
// rotation matrices, cumulative and quantile helpers, and value transforms.
#include "core/numeric.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "core/error_codes.hpp"
#include "core/normal_table.hpp"
#include "core/compare.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace zarn::detail {

// The extern declaration in normal_table.hpp gives this const array external linkage. Without that
// include it would be local to this file, and other users of the table would not link.
const real kNormalTable[kNormalTableSize] = {
#include "core/normal_table.inc"
};

}  // namespace zarn::detail

namespace {

using zarn::detail::kNormalTable;
using zarn::detail::kNormalTableSize;
using zarn::detail::kNormalTableStep;

const int kLast = kNormalTableSize - 1;
const real kZMax = kLast * kNormalTableStep;  // 7.495, the clamp of the quantiles
// This literal repeats a table entry, so it has to change together with the table;
// ZARNConfidenceNormal relies on the two agreeing.
const real kTopProb = 0.999999999999967;      // the last entry of the table

// Quartile of the sorted sample y[0 .. n-1] at probability p.
real quartile(const real *y, int n, real p) {
  // The position runs from 0 to n - 1. For the sorted sample 1, 2, 3, 4 and p = 0.25 it is 0.75,
  // so k = 0, f = 0.75 and the result is 0.25 * 1 + 0.75 * 2 = 1.75.
  real pos = (n - 1) * p;
  int k = (int)pos;
  real f = pos - k;
  if (k + 1 >= n) return y[k];  // a single value: nothing to interpolate with
  return (1.0 - f) * y[k] + f * y[k + 1];
}

// Piecewise-linear image of v through the m >= 1 points (from, to), constant beyond the ends.
real explicitTransform(real v, int m, const real *from, const real *to) {
  // Binary search, so from must be in increasing order. An exact hit returns its own image at
  // once.
  int lo = 0, hi = m - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (v < from[mid]) hi = mid - 1;
    else if (v > from[mid]) lo = mid + 1;
    else return to[mid];
  }
  // After a miss lo is hi + 1, and v lies strictly between from[hi] and from[lo]; the two tests
  // here catch the ends, where one of these does not exist. With from 0, 10 and to 100, 200, v =
  // 2.5 gives t = 0.25 and the result 125.
  if (hi == -1) return to[0];
  if (lo == m) return to[m - 1];
  real t = (v - from[hi]) / (from[lo] - from[hi]);
  return (1.0 - t) * to[hi] + t * to[lo];
}

// Applies f to the informed entries [lo, hi) of x.
template <class F>
void transformRange(real *x, int64_t lo, int64_t hi, F f) {
  for (int64_t i = lo; i < hi; i++)
    if (x[i] != ZARN_MISSING_VALUE) x[i] = f(x[i]);
}

}  // namespace

extern "C" {

int ZARNComputeIQRofReal(int n, real *x, real *iqr) {
  zarn::detail::RefusalCall call;
  if (iqr == NULL || (n > 0 && x == NULL)) return -kErrMemoryNotAllocated;
  if (n <= 0) {
    *iqr = 0.0;
    return 0;
  }
  // The sort works on a copy, so the caller's x keeps its order.
  zarn::detail::WorkArray<real> y;
  int err = y.alloc((size_t)n);
  if (err) return err;
  for (int i = 0; i < n; i++) y[i] = x[i];
  qsort(y.get(), (size_t)n, sizeof(real), ZARNCmpReal);
  real q1 = quartile(y.get(), n, 0.25);
  real q3 = quartile(y.get(), n, 0.75);
  *iqr = q3 - q1;
  return 0;
}

// Turns each proportion into the probability at the middle of its class, then into a normal score
// read from the table, then rescales the scores so that the first is 0 and the last 1. Proportions
// 0.2, 0.5, 0.3 give 0.1, 0.45, 0.85, scores near -1.28, -0.13, 1.04, and results 0, about 0.5,
// and 1. newValue must not overlap pdf, because pdf[i] is read again after newValue[i] is written.
int ZARNComputeNewVarValueNormal(int n, real *value, real *pdf, real *newValue) {
  zarn::detail::RefusalCall call;
  if (n > 0 && (pdf == NULL || newValue == NULL))
    return -kErrMemoryNotAllocated;  // the values themselves are not read
  if (n <= 0) return 0;
  const real *T = kNormalTable;
  real S = 0.0;
  for (int i = 0; i < n; i++) {
    newValue[i] = pdf[i] * 0.5 + S;
    S += pdf[i];
  }
  // Both cursors only move one way: the mid-cumulative probabilities do not decrease.
  int k = kLast, m = 0;
  // Both flags latch: once a probability reaches 0.5 the rest stay in the upper branch, and once
  // one passes the table's end the rest take the clamp.
  bool upper = false, saturated = false;
  for (int i = 0; i < n; i++) {
    const real c = newValue[i];
    real z;
    if (!upper && c < 0.5) {
      while (c > 1.0 - T[k]) k--;
      // The table starts at 0.5, so the lower half uses its mirror 1 - T. The walk stops at k = 0
      // at the latest, since c is below 1 - T[0] = 0.5. If it never moved, there is no entry k + 1
      // to interpolate with, and the score is clamped.
      if (k == kLast) {
        z = -kZMax;
      } else {
        real lo = 1.0 - T[k + 1], hi = 1.0 - T[k];
        z = -((k + 1) - (c - lo) / (hi - lo)) * kNormalTableStep;
      }
    } else {
      upper = true;
      if (!saturated)
        while (m < kNormalTableSize && T[m] < c) m++;
      if (saturated || m == kNormalTableSize) {
        saturated = true;
        z = kZMax;
      } else if (m == 0) {
        // Here c is not above T[0] = 0.5, so there is no entry m - 1 to read.
        z = 0.0;
      } else {
        // T[m - 1] < c <= T[m], so the score is m - 1 plus the fraction of that step, times the
        // step width.
        z = (m - (1.0 - (c - T[m - 1]) / (T[m] - T[m - 1]))) * kNormalTableStep;
      }
    }
    newValue[i] = z;
  }
  const real z0 = newValue[0];
  const real span = newValue[n - 1] - z0;
  // A single category has span 0 and is refused as well. By then newValue already holds the
  // unscaled scores.
  if (!(span >= ZARN_EPSILON)) return -kErrRangeSizeVariableTooSmall;  // also an undefined (NaN) span
  const real inv = 1.0 / span;
  for (int i = 0; i < n; i++) newValue[i] = (newValue[i] - z0) * inv;
  return 0;
}

// Fixes the ends at 0 and 1 and places entry i inside its own class, at the fraction i / (n - 1)
// of its mass. Proportions 0.2, 0.5, 0.3 give 0, 0.2 + 0.5 * 0.5 = 0.45, and 1. newValue must not
// overlap pdf, whose first entry is read after newValue[0] is set.
int ZARNComputeNewVarValueUniform(int n, real *value, real *pdf, real *newValue) {
  zarn::detail::RefusalCall call;
  if (n > 0 && (pdf == NULL || newValue == NULL))
    return -kErrMemoryNotAllocated;  // the values themselves are not read
  if (n <= 0) return 0;
  newValue[0] = 0.0;
  if (n == 1) return 0;
  real S = pdf[0];
  for (int i = 1; i <= n - 2; i++) {
    newValue[i] = (i * (1.0 / (n - 1))) * pdf[i] + S;
    S += pdf[i];
  }
  newValue[n - 1] = 1.0;
  return 0;
}

int ZARNConfidenceNormal(int n, real *level, real *factor) {
  zarn::detail::RefusalCall call;
  if (n > 0 && (level == NULL || factor == NULL)) return -kErrMemoryNotAllocated;
  const real *T = kNormalTable;
  for (int i = 0; i < n; i++) {
    const real l = level[i];
    if (!(l >= 0.0 && l <= 1.0)) {  // outside [0, 1], or NaN
      factor[i] = ZARN_MISSING_VALUE;
      continue;
    }
    // A two-sided level l leaves (1 - l) / 2 in each tail, so the factor is the quantile at (1 +
    // l) / 2: level 0.95 looks up 0.975 and gives about 1.96.
    const real t = (l + 1.0) * 0.5;
    if (t > kTopProb) {
      factor[i] = ZARN_INFINITY;
      continue;
    }
    // Finds the last entry not above t. As t is at least 0.5 = T[0], hi never ends at -1.
    int lo = 0, hi = kLast;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (T[mid] > t) hi = mid - 1;
      else lo = mid + 1;
    }
    // Only t equal to the last entry gets here with hi == kLast, where T[hi + 1] would lie outside
    // the table.
    if (hi == kLast) factor[i] = kZMax;
    else factor[i] = (hi + (t - T[hi]) / (T[hi + 1] - T[hi])) * kNormalTableStep;
  }
  return 0;
}

int ZARNComputeRotationMatrix(real **R, real angle1, real angle2, real angle3) {
  zarn::detail::RefusalCall call;
  if (R == NULL || R[0] == NULL || R[1] == NULL || R[2] == NULL) return -kErrMemoryNotAllocated;
  // Degrees to radians, pi / 180. Three zero angles give the identity; angle1 = 90 alone gives, up
  // to rounding, the rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
  const real d = 0.017453292519943295;
  const real a = angle1 * d, b = angle2 * d, c = angle3 * d;
  const real ca = cos(a), sa = sin(a), cb = cos(b), sb = sin(b), cc = cos(c), sc = sin(c);
  R[0][0] = ca * cc + sa * sb * sc;
  R[0][1] = sa * cb;
  R[0][2] = sa * sb * cc - ca * sc;
  R[1][0] = ca * sb * sc - sa * cc;
  R[1][1] = ca * cb;
  R[1][2] = sa * sc + ca * sb * cc;
  R[2][0] = cb * sc;
  R[2][1] = -sb;
  R[2][2] = cb * cc;
  return 0;
}

int ZARNPdfToCdf(int n, real *pdf, real *cdf) {
  zarn::detail::RefusalCall call;
  if (n > 0 && (pdf == NULL || cdf == NULL)) return -kErrMemoryNotAllocated;
  real S = 0.0;
  for (int i = 0; i < n; i++) {
    // pdf[i] is read before cdf[i] is written, which is what lets both be the same array.
    // Proportions 0.2, 0.5, 0.3 give 0 / 0.8 = 0, 0.2 / 0.5 = 0.4 and 0.7 / 0.7 = 1.
    const real v = pdf[i];
    const real outside = 1.0 - v;
    // An entry holding the whole mass has nothing outside it: it keeps the mass below it.
    cdf[i] = outside != 0.0 ? S / outside : S;
    S += v;
  }
  return 0;
}

int ZARNQuantileFromCdf(int n, real *value, real *cdf, int m, real *prob, real *quantile) {
  zarn::detail::RefusalCall call;
  if ((m > 0 && (prob == NULL || quantile == NULL)) || (n > 0 && m > 0 && (value == NULL || cdf == NULL)))
    return -kErrMemoryNotAllocated;
  if (n < 1) {  // no table to read from
    for (int i = 0; i < m; i++) quantile[i] = ZARN_MISSING_VALUE;
    return 0;
  }
  // The cursor is shared by all probabilities and only moves forward, so prob should not decrease;
  // it stops at the first entry with cdf above p. For values 10, 20, 30 with cdf 0, 0.4, 1, p =
  // 0.5 stops at j = 2 and gives 20 + 0.1 / 0.6 * 10, about 21.67.
  int j = 0;
  for (int i = 0; i < m; i++) {
    const real p = prob[i];
    while (j < n && cdf[j] <= p) j++;
    if (j == 0) {
      quantile[i] = value[0];
    } else if (j == n) {
      // p is at or above every cdf entry: the last value is returned, with no extrapolation.
      quantile[i] = value[n - 1];
    } else {
      const real d = cdf[j] - cdf[j - 1];
      // Probabilities given out of order can meet a flat step of the table.
      quantile[i] = d > 0.0 ? (p - cdf[j - 1]) / d * (value[j] - value[j - 1]) + value[j - 1]
                            : value[j - 1];
    }
  }
  return 0;
}

int ZARNTransformLinearVector(real *x, int n, real a, real b) {
  zarn::detail::RefusalCall call;
  if (n > 0 && x == NULL) return -kErrMemoryNotAllocated;
  transformRange(x, 0, n, [=](real v) { return v * a + b; });
  return 0;
}

int ZARNTransformExplicitVector(real *x, int n, int m, real *from, real *to) {
  zarn::detail::RefusalCall call;
  if (n > 0 && m > 0 && (x == NULL || from == NULL || to == NULL)) return -kErrMemoryNotAllocated;
  if (m < 1) return 0;  // no point to map through: the vector is left as it is
  transformRange(x, 0, n, [=](real v) { return explicitTransform(v, m, from, to); });
  return 0;
}

int ZARNOMPTransformLinearVector(real *x, int n, real a, real b, int nth) {
  zarn::detail::RefusalCall call;
  // The thread count is checked first, so a bad one is refused even for an empty vector.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (n > 0 && x == NULL) return -kErrMemoryNotAllocated;
  // The blocks are disjoint and each entry depends only on itself, so the result is the same for
  // every team size.
  zarn::detail::parallelBlocks(n > 0 ? n : 0, nth, [=](int64_t lo, int64_t hi, int) {
    transformRange(x, lo, hi, [=](real v) { return v * a + b; });
  });
  return 0;
}

int ZARNOMPTransformExplicitVector(real *x, int n, int m, real *from, real *to, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (n > 0 && m > 0 && (x == NULL || from == NULL || to == NULL)) return -kErrMemoryNotAllocated;
  if (m < 1) return 0;
  zarn::detail::parallelBlocks(n > 0 ? n : 0, nth, [=](int64_t lo, int64_t hi, int) {
    // The threads share from and to, which are only read; x must not overlap them.
    transformRange(x, lo, hi, [=](real v) { return explicitTransform(v, m, from, to); });
  });
  return 0;
}

}  // extern "C"
