// Exact separable Euclidean distance transform of a raw grid (two-phase lower-envelope method
// along x, then y, then z), in a serial form and an OpenMP form that share one body.
#include "analysis/distance_transform.h"

#include <math.h>
#include <stddef.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"

using namespace zarn::codes;

namespace {

typedef long long i64;
using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::WorkArray;

// Scratch of the lower envelope, one slice per thread.
struct Scratch {
  WorkArray<int> start, site;
  WorkArray<real> value;
};

// Whole-cell distance along one row to the nearest source of the row; rows without a source
// end with values above nx.
void rowPass(const int *mask, bool zeroIsSource, int nx, real *d) {
  if (nx < 1) return;
  d[0] = ((mask[0] == 0) == zeroIsSource) ? 0.0 : (real)nx + 1.0;
  for (int x = 1; x < nx; x++) d[x] = ((mask[x] == 0) == zeroIsSource) ? 0.0 : d[x - 1] + 1.0;
  for (int x = nx - 2; x >= 0; x--)
    if (d[x + 1] < d[x]) d[x] = d[x + 1] + 1.0;
}

// Truncation toward zero of the intersection abscissa, kept inside the int range; a value at
// or beyond m (or NaN) means the new parabola starts past the line and is discarded anyway.
int truncIntersection(real x, int m) {
  if (!(x < (real)m)) return m;
  if (x < -1073741824.0) return -1073741824;
  return (int)x;
}

// Lower envelope of the parabolas ((p - i)^2) w + G[i] over one line of m values read and
// written with the given stride.
void linePass(real *g, ptrdiff_t stride, int m, real w, real halfInvW, int *start, int *site,
              real *value) {
  if (m < 2) return;
  auto G = [&](int i) -> real & { return g[(ptrdiff_t)i * stride]; };
  auto f = [&](int p, int i) -> real {
    real dp = (real)(p - i);
    return (dp * dp) * w + G(i);
  };
  int q = 0;
  site[0] = 0;
  start[0] = 0;
  for (int u = 1; u < m; u++) {
    if (f(m - 1, u) >= f(m - 1, site[q])) continue;
    int r = q;
    while (r >= 0 && f(start[r], u) < f(start[r], site[r])) r--;
    if (r < 0) {
      q = 0;
      site[0] = u;
      start[0] = 0;
      continue;
    }
    int s = site[r];
    real x = ((G(u) - G(s)) * halfInvW) / (real)(u - s) + (real)(s + u) * 0.5;
    int k = truncIntersection(x, m);
    int first = (k + 1 == start[r]) ? k + 2 : k + 1;
    if (first < m) {
      q = r + 1;
      site[q] = u;
      start[q] = first;
    }
  }
  for (int j = 0; j <= q; j++) value[j] = G(site[j]);
  for (int p = m - 1; p >= 0; p--) {
    real dp = (real)(p - site[q]);
    G(p) = (dp * dp) * w + value[q];
    if (p == start[q]) q--;
  }
}

template <class Split>
int distanceEuclidean(int nx, int ny, int nz, real sx, real sy, real sz, BOOLEAN flag,
                      const int *mask, real *dist, int nslice, Split split) {
  if (mask == NULL || dist == NULL) return -kErrMemoryNotAllocated;
  if (int e = zarn::detail::checkNodeCount(nx, ny, nz)) return e;
  const i64 maxLine = ny > nz ? ny : nz;
  const size_t nscratch = (nslice > 0 && maxLine > 0) ? (size_t)nslice * (size_t)maxLine : 0;
  Scratch sc;
  int err;
  if ((err = sc.start.alloc(nscratch)) || (err = sc.site.alloc(nscratch)) ||
      (err = sc.value.alloc(nscratch)))
    return err;

  const bool zeroIsSource = flag != 0;
  const i64 nxy = (i64)nx * ny, nxyz = nxy * nz;

  split((i64)ny * nz, [&](i64 lo, i64 hi, int) {
    for (i64 row = lo; row < hi; row++) rowPass(mask + row * nx, zeroIsSource, nx, dist + row * nx);
  });

  const real noSource = (((real)ny * (real)ny) * (sy * sy) + ((real)nx * (real)nx) * (sx * sx)) +
                        ((real)nz * (real)nz) * (sz * sz);
  const real wx = sx * sx;
  split(nxyz, [&](i64 lo, i64 hi, int) {
    for (i64 c = lo; c < hi; c++) {
      real d = dist[c];
      dist[c] = (d <= (real)nx) ? (d * d) * wx : noSource;
    }
  });

  const real wy = sy * sy, halfInvWy = 0.5 / wy;
  split((i64)nx * nz, [&](i64 lo, i64 hi, int t) {
    int *start = sc.start.get() + (i64)t * maxLine, *site = sc.site.get() + (i64)t * maxLine;
    real *value = sc.value.get() + (i64)t * maxLine;
    for (i64 line = lo; line < hi; line++) {
      i64 x = line % nx, z = line / nx;
      linePass(dist + x + nxy * z, nx, ny, wy, halfInvWy, start, site, value);
    }
  });

  const real wz = sz * sz, halfInvWz = 0.5 / wz;
  split(nxy, [&](i64 lo, i64 hi, int t) {
    int *start = sc.start.get() + (i64)t * maxLine, *site = sc.site.get() + (i64)t * maxLine;
    real *value = sc.value.get() + (i64)t * maxLine;
    for (i64 line = lo; line < hi; line++) linePass(dist + line, (ptrdiff_t)nxy, nz, wz, halfInvWz, start, site, value);
  });

  split(nxyz, [&](i64 lo, i64 hi, int) {
    for (i64 c = lo; c < hi; c++) dist[c] = sqrt(dist[c]);
  });
  return 0;
}

}  // namespace

extern "C" {

int ZARNDistanceEuclidean(int nx, int ny, int nz, real sx, real sy, real sz, BOOLEAN flag,
                          int *mask, real *dist) {
  zarn::detail::RefusalCall call;
  return distanceEuclidean(nx, ny, nz, sx, sy, sz, flag, mask, dist, 1, SerialSplit());
}

int ZARNOMPDistanceEuclidean(int nx, int ny, int nz, real sx, real sy, real sz, BOOLEAN flag,
                             int *mask, real *dist, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  return distanceEuclidean(nx, ny, nz, sx, sy, sz, flag, mask, dist, nth, OmpSplit{nth});
}

}  // extern "C"
