// Internal C++ helpers of the search-neighbourhood and path code: a stable sort that tolerates
// unordered values, the in-place reordering by a sorted index list, and the rotation of the
// search ellipsoid. Work arrays are core/work_array.hpp's.
#ifndef ZARN_NEIGHBOURHOOD_INTERNAL_HPP
#define ZARN_NEIGHBOURHOOD_INTERNAL_HPP

#include <limits.h>
#include <math.h>
#include <stddef.h>

#include <tuple>
#include <utility>

#include "core/arguments.hpp"
#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/work_array.hpp"

namespace zarn::detail {

// Stable ascending merge sort of n items with the scratch tmp of n items. `less` need not be a
// strict weak order (unordered reals): the merge only ever asks whether the right item comes
// strictly before the left one, so it stays in bounds and keeps the input order of items it
// cannot tell apart.
template <class T, class Less>
void stableSort(T *a, T *tmp, size_t n, Less less) {
  if (n < 2) return;
  const size_t run = 16;
  for (size_t lo = 0; lo < n; lo += run) {
    size_t hi = lo + run < n ? lo + run : n;
    for (size_t i = lo + 1; i < hi; i++) {
      T v = a[i];
      size_t j = i;
      while (j > lo && less(v, a[j - 1])) {
        a[j] = a[j - 1];
        j--;
      }
      a[j] = v;
    }
  }
  T *src = a, *dst = tmp;
  for (size_t width = run; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = lo + width < n ? lo + width : n;
      size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = less(src[j], src[i]) ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    T *t = src;
    src = dst;
    dst = t;
  }
  if (src != a)
    for (size_t i = 0; i < n; i++) a[i] = src[i];
}

// Sorts index-key pairs ascending by key, ties and unordered keys in input order.
inline void sortPairsByValue(ZARN_INFOREALVALUE *pairs, ZARN_INFOREALVALUE *tmp, size_t n) {
  stableSort(pairs, tmp, n, [](const ZARN_INFOREALVALUE &x, const ZARN_INFOREALVALUE &y) { return x.value < y.value; });
}

// Reorders the arrays in place so that new position p holds the old entry pairs[p].info,
// following the cycles of the permutation; done holds n flags of scratch.
template <class... Arrays>
void permuteInPlace(int n, const ZARN_INFOREALVALUE *pairs, char *done, Arrays *...arrays) {
  for (int p = 0; p < n; p++) done[p] = 0;
  for (int p = 0; p < n; p++) {
    if (done[p]) continue;
    int cur = p;
    auto saved = [&](auto *a) { return a[p]; };
    // One saved value per array, then the cycle is walked once for all arrays together.
    auto keep = std::make_tuple(saved(arrays)...);
    for (;;) {
      done[cur] = 1;
      int from = pairs[cur].info;
      if (from == p) {
        std::apply([&](auto... v) { ((arrays[cur] = v), ...); }, keep);
        break;
      }
      ((arrays[cur] = arrays[from]), ...);
      cur = from;
    }
  }
}

// Truncation of a real toward zero, kept inside the int range (NaN gives 0).
inline int truncToInt(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return (int)v;
}

// Rotation sending the grid axes onto the axes of the search ellipsoid, from the azimuth, dip
// and plunge in degrees: (x', y', z') = m (x, y, z).
struct Rotation {
  double m[3][3];
  Rotation(double azimuth, double dip, double plunge) {
    const double f = 0.017453292519943295;
    double ca = cos(azimuth * f), sa = sin(azimuth * f);
    double cd = cos(dip * f), sd = sin(dip * f);
    double cp = cos(plunge * f), sp = sin(plunge * f);
    m[0][0] = ca * cp + sa * sd * sp;
    m[0][1] = ca * sd * sp - sa * cp;
    m[0][2] = cd * sp;
    m[1][0] = sa * cd;
    m[1][1] = ca * cd;
    m[1][2] = -sd;
    m[2][0] = sa * sd * cp - ca * sp;
    m[2][1] = sa * sp + ca * sd * cp;
    m[2][2] = cd * cp;
  }
};

// Work arrays of an ordering by keys: the index-key pairs, their sort scratch and the
// done-flags of the in-place reordering. All are allocated before any key is drawn, so a
// failed allocation leaves the path and the random stream untouched.
struct KeyOrder {
  WorkArray<ZARN_INFOREALVALUE> pairs, tmp;
  WorkArray<char> done;
  int allocate(int n) {
    int err;
    if ((err = pairs.alloc((size_t)n)) != 0 || (err = tmp.alloc((size_t)n)) != 0) return err;
    return done.alloc((size_t)n);
  }
  void setKey(int k, double key) {
    pairs[k].info = k;
    pairs[k].value = key;
  }
  // Reorders the path so that position p holds the entry of the p-th smallest key.
  void apply(int n, int *path) {
    sortPairsByValue(pairs.get(), tmp.get(), (size_t)n);
    permuteInPlace(n, pairs.get(), done.get(), path);
  }
};

// Argument check shared by the path builders of a non-empty path: a missing array, a grid
// without nodes or a variable count below 1 would make every entry meaningless.
inline int checkPathArguments(const int *path, int nx, int ny, int nz, int nvar) {
  if (path == nullptr) return -kErrMemoryNotAllocated;
  if (nx < 1) return -kErrInvalidGridNx;
  if (ny < 1) return -kErrInvalidGridNy;
  if (nz < 1) return -kErrInvalidGridNz;
  if (nvar < 0) return -kErrNegativeNumberVariable;
  if (nvar == 0) return -kErrNumberVariableEqualZero;
  return checkNodeCount(nx, ny, nz, nvar);
}

}  // namespace zarn::detail

#endif
