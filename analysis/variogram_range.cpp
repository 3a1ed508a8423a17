// Approximate variogram ranges: a coarse search over lags along each axis, refined inside the
// last coarse interval. The serial and threaded forms share the passes over the grid.
#include "analysis/variogram_range.h"

#include <stdint.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

inline bool informed(real v) { return v != ZARN_MISSING_VALUE; }

// Count, sum and sum of squares of informed values, or count and sum of lag products.
struct Sums {
  int64_t n = 0;
  double s1 = 0.0, s2 = 0.0;
  void add(const Sums &o) {
    n += o.n;
    s1 += o.s1;
    s2 += o.s2;
  }
};

struct Grid {
  int nx, ny, nz;
  const real *v;
  int64_t cells() const { return (int64_t)nx * ny * nz; }
};

// Moments of the cells [lo, hi).
void momentsBody(const Grid &g, int64_t lo, int64_t hi, Sums *out) {
  Sums s;
  for (int64_t p = lo; p < hi; p++) {
    const real a = g.v[p];
    if (!informed(a)) continue;
    s.n++;
    s.s1 += a;
    s.s2 += a * a;
  }
  *out = s;
}

// Products v(p) v(p + L d) along axis (0 x, 1 y, 2 z) for the cells p of [lo, hi), in index
// order (z outermost, then y, then x).
void lagBody(const Grid &g, int axis, int L, int64_t lo, int64_t hi, Sums *out) {
  Sums s;
  const int64_t nxy = (int64_t)g.nx * g.ny;
  const int64_t stride = axis == 0 ? 1 : axis == 1 ? g.nx : nxy;
  const int limit = (axis == 0 ? g.nx : axis == 1 ? g.ny : g.nz) - L;
  const int64_t shift = L * stride;
  int ix = (int)(lo % g.nx), iy = (int)((lo / g.nx) % g.ny), iz = (int)(lo / nxy);
  for (int64_t p = lo; p < hi; p++) {
    const int pos = axis == 0 ? ix : axis == 1 ? iy : iz;
    if (pos < limit) {
      const real a = g.v[p];
      if (informed(a)) {
        const real b = g.v[p + shift];
        if (informed(b)) {
          s.n++;
          s.s1 += a * b;
        }
      }
    }
    if (++ix == g.nx) {
      ix = 0;
      if (++iy == g.ny) {
        iy = 0;
        iz++;
      }
    }
  }
  *out = s;
}

// One pass over the grid: body(lo, hi, &sums) over contiguous blocks in thread order, the
// partial sums merged in thread order (serially one block).
template <class Split>
struct Pass {
  Split split;
  const zarn::detail::ThreadSlots<Sums> *partial;  // split.threads() slots
  template <class Body>
  Sums operator()(const Grid &g, Body body) const {
    return zarn::detail::orderedReduce(
        split, *partial, g.cells(), Sums(),
        [&](int64_t lo, int64_t hi) {
          Sums s;
          body(lo, hi, &s);
          return s;
        },
        [](Sums a, const Sums &b) {
          a.add(b);
          return a;
        });
  }
};

template <class PassT>
bool qualifies(const Grid &g, const PassT &pass, int axis, int L, double c) {
  Sums s = pass(g, [&](int64_t lo, int64_t hi, Sums *out) { lagBody(g, axis, L, lo, hi, out); });
  return s.n > 0 && s.s1 / (double)s.n < c;
}

template <class PassT>
real axisRange(const Grid &g, const PassT &pass, int axis, double c) {
  const int N = axis == 0 ? g.nx : axis == 1 ? g.ny : g.nz;
  if (N <= 1) return 0.0;
  const int step = (int)(N / 20.0) + 1;
  for (int L = step; L < N; L += step) {
    if (!qualifies(g, pass, axis, L, c)) continue;
    for (int l = L - step + 1; l < L; l++)
      if (qualifies(g, pass, axis, l, c)) return (real)l;
    return (real)L;
  }
  return (real)N;
}

template <class PassT>
int rangeApprox(const Grid &g, real tol, real *rx, real *ry, real *rz, const PassT &pass) {
  Sums m = pass(g, [&](int64_t lo, int64_t hi, Sums *out) { momentsBody(g, lo, hi, out); });
  if (m.n == 0) return -kErrComputationTiVariogramRangesNot;
  const double a = (m.s1 / m.n) * (m.s1 / m.n);
  const double c = (m.s2 / m.n - a) * tol + a;
  *rx = axisRange(g, pass, 0, c);
  *ry = axisRange(g, pass, 1, c);
  *rz = axisRange(g, pass, 2, c);
  return 0;
}

// Ranges with the passes of split, its per-thread sums allocated first.
template <class Split>
int rangeApproxWith(const Grid &g, real tol, real *rx, real *ry, real *rz, const Split &split) {
  int err = zarn::detail::checkThreads(split.threads(), -3);  // no per-thread sums to work with
  if (err) return err;
  zarn::detail::ThreadSlots<Sums> partial;
  if ((err = partial.alloc(split.threads(), Sums()))) return err;
  return rangeApprox(g, tol, rx, ry, rz, Pass<Split>{split, &partial});
}

}  // namespace

extern "C" {

int ZARNComputeVariogramRangeApprox(int nx, int ny, int nz, real *v, real tol, real *rx, real *ry,
                                    real *rz) {
  zarn::detail::RefusalCall call;
  if (rx == NULL || ry == NULL || rz == NULL) return -kErrMemoryNotAllocated;
  *rx = *ry = *rz = 0.0;
  if (nx < 1 || ny < 1 || nz < 1) return -kErrComputationTiVariogramRangesNot;
  if (int e = zarn::detail::checkNodeCount(nx, ny, nz)) return e;
  if (v == NULL) return -kErrMemoryNotAllocated;
  return rangeApproxWith(Grid{nx, ny, nz, v}, tol, rx, ry, rz, zarn::detail::SerialSplit());
}

int ZARNOMPComputeVariogramRangeApprox(int nx, int ny, int nz, real *v, real tol, real *rx,
                                       real *ry, real *rz, int nth) {
  zarn::detail::RefusalCall call;
  if (rx == NULL || ry == NULL || rz == NULL) return -kErrMemoryNotAllocated;
  *rx = *ry = *rz = 0.0;
  if (nx < 1 || ny < 1 || nz < 1) return -kErrComputationTiVariogramRangesNot;
  if (int e = zarn::detail::checkNodeCount(nx, ny, nz)) return e;
  if (v == NULL) return -kErrMemoryNotAllocated;
  return rangeApproxWith(Grid{nx, ny, nz, v}, tol, rx, ry, rz, zarn::detail::OmpSplit{nth});
}

}  // extern "C"
