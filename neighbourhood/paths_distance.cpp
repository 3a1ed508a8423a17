// Simulation paths guided by the distance to the conditioning data: nearest-distance and
// summed-distance forms, for one variable per entry or all variables per node, each in a
// serial and an OpenMP form sharing one body.
#include <math.h>

#include "analysis/distance_transform.h"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"
#include "neighbourhood/neighbourhood_internal.hpp"
#include "neighbourhood/paths.h"
#include "neighbourhood/paths_distance.hpp"

using namespace zarn::codes;

namespace {

typedef long long i64;
using zarn::detail::KeyOrder;
using zarn::detail::WorkArray;

// Grid entries below which the nearest-distance OpenMP forms run on one thread, and terms
// (path positions times conditioning entries) below which the summed-distance forms do: on a
// busy machine each parallel region can cost a scheduler time slice, which smaller jobs do not
// repay. The weighted draws decide for themselves (core/weighted_shuffle.hpp).
constexpr i64 kGridParallelMin = (i64)1 << 21;
constexpr i64 kTermsParallelMin = (i64)1 << 26;

using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;

// The same split on one thread when work is below minWork (serially always one thread).
SerialSplit forWork(SerialSplit s, i64, i64) { return s; }
OmpSplit forWork(OmpSplit s, i64 work, i64 minWork) { return OmpSplit{work < minWork ? 1 : s.nth}; }

// Distance transform and weighted draws of the serial and OpenMP forms.
int transform(SerialSplit, int nx, int ny, int nz, real sx, real sy, real sz, BOOLEAN flag, int *mask, real *dist) {
  return ZARNDistanceEuclidean(nx, ny, nz, sx, sy, sz, flag, mask, dist);
}
int transform(OmpSplit s, int nx, int ny, int nz, real sx, real sy, real sz, BOOLEAN flag, int *mask, real *dist) {
  return ZARNOMPDistanceEuclidean(nx, ny, nz, sx, sy, sz, flag, mask, dist, s.nth);
}
int weightedShuffle(SerialSplit, int n, int *path, real *cum, ZARN_RANDCONTEXT *ctx) {
  return ZARNRandomizeWeightedListOfInt(n, path, cum, ctx);
}
int weightedShuffle(OmpSplit s, int n, int *path, real *cum, ZARN_RANDCONTEXT *ctx) {
  return ZARNOMPRandomizeWeightedListOfInt(n, path, cum, ctx, s.nth);
}

struct MinMax {
  real min, max;
};

// Smallest (from 1e25) and largest (from 0) of the values of the n path positions, the block
// extremes merged in thread order.
template <class Split, class Value>
int minMaxOverPath(const Split &ex, int n, Value value, real *vmin, real *vmax) {
  zarn::detail::ThreadSlots<MinMax> part;
  const MinMax none{ZARN_INFINITY, 0.0};
  int err = part.alloc(ex.threads(), none);
  if (err) return err;
  const MinMax m = zarn::detail::orderedReduce(
      ex, part, n, none,
      [&](i64 lo, i64 hi) {
        MinMax b = none;
        for (i64 i = lo; i < hi; i++) {
          real v = value(i);
          if (v < b.min) b.min = v;
          if (v > b.max) b.max = v;
        }
        return b;
      },
      [](MinMax a, const MinMax &b) {
        if (b.min < a.min) a.min = b.min;
        if (b.max > a.max) a.max = b.max;
        return a;
      });
  *vmin = m.min;
  *vmax = m.max;
  return 0;
}

// Orders the path from the distances of its positions, ref(i) giving the (writable) distance
// of position i: a plain shuffle when they are flat, else successive weighted draws (pdf) or
// a sort on normalised distance mixed with chance. The loops run with ex, the weighted draws
// with draws, the split the caller asked for: they decide for themselves when threads pay.
template <class Split, class Ref>
int orderByDistance(const Split &ex, const Split &draws, int n, int *path, Ref ref, bool pdf, real strength,
                    ZARN_RANDCONTEXT *ctx) {
  real dmin, dmax;
  int err = minMaxOverPath(ex, n, [&](i64 i) { return ref(i); }, &dmin, &dmax);
  if (err) return err;
  if (dmax - dmin < ZARN_EPSILON) return ZARNRandomizeListOfInt(n, path, ctx);
  const real range = dmax - dmin;
  if (pdf) {
    WorkArray<real> cum;
    if ((err = cum.alloc((size_t)n + 1)) != 0) return err;
    ex(n, [&](i64 lo, i64 hi, int) {
      for (i64 i = lo; i < hi; i++) ref(i) -= dmin;
    });
    real a0 = pow(ZARN_NODEPATH_WEIGHT_MIN, 1.0 / range);
    if (a0 < ZARN_NODEPATH_A0_MIN) a0 = ZARN_NODEPATH_A0_MIN;
    if (a0 > ZARN_NODEPATH_A0_MAX) a0 = ZARN_NODEPATH_A0_MAX;
    const real a = 1.0 + strength * (a0 - 1.0);
    cum[0] = 0.0;
    for (int k = 0; k < n; k++) cum[k + 1] = cum[k] + pow(a, ref(k));
    return weightedShuffle(draws, n, path, cum.get(), ctx);
  }
  KeyOrder order;
  if ((err = order.allocate(n)) != 0) return err;
  const real scale = strength / range;
  for (int k = 0; k < n; k++) order.setKey(k, (ref(k) - dmin) * scale + ZARNDoubleRand(0, ctx) * (1.0 - strength));
  order.apply(n, path);
  return 0;
}

// Whether a block of status values holds a conditioning datum.
bool hasDatum(const int *status, i64 count) {
  for (i64 k = 0; k < count; k++)
    if (status[k] == 0) return true;
  return false;
}

// Variables that still have something to simulate on the path: those whose status is not 0 at
// the node of some path entry. Stops as soon as every variable is marked.
void markVariables(int n, const int *path, const int *status, int nvar, i64 nxyz, char *marked) {
  for (int v = 0; v < nvar; v++) marked[v] = 0;
  int nmarked = 0;
  for (int i = 0; i < n && nmarked < nvar; i++) {
    const i64 node = (i64)path[i] % nxyz;
    for (int v = 0; v < nvar; v++)
      if (!marked[v] && status[v * nxyz + node] != 0) {
        marked[v] = 1;
        nmarked++;
      }
  }
}

struct GridArgs {
  int nx, ny, nz, nvar;
  real sx, sy, sz;
  i64 nxy() const { return (i64)nx * ny; }
  i64 nxyz() const { return nxy() * nz; }
};

// Nearest-distance forms, one variable per entry.
template <class Split>
int pathDistanceNearest(const Split &exec, int n, int *path, int *status, const GridArgs &g, real strength, bool pdf,
                        ZARN_RANDCONTEXT *ctx) {
  if (n < 1) return 0;
  int err = zarn::detail::checkPathArguments(path, g.nx, g.ny, g.nz, g.nvar);
  if (err) return err;
  if (status == nullptr || ctx == nullptr) return -kErrMemoryNotAllocated;
  const i64 nxyz = g.nxyz();
  const Split ex = forWork(exec, g.nvar * nxyz, kGridParallelMin);
  WorkArray<real> d;
  zarn::detail::ThreadRows<real> scratch;  // the variables of a node, one row per thread
  if ((err = d.alloc((size_t)(g.nvar * nxyz))) != 0) return err;
  if (g.nvar > 1 && (err = scratch.alloc(ex.threads(), g.nvar)) != 0) return err;
  for (i64 c = 0; c < g.nvar * nxyz; c++) d[c] = 0.0;

  bool anyDatum = false;
  for (int v = 0; v < g.nvar; v++) {
    if (!hasDatum(status + v * nxyz, nxyz)) continue;
    anyDatum = true;
    err = transform(ex, g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, TRUE, status + v * nxyz, d.get() + v * nxyz);
    if (err) return err;
  }
  if (!anyDatum) {
    // One random path entry stands in for the missing conditioning data.
    const i64 e = path[ZARNIntRand(0, n, ctx)];
    const i64 v = e / nxyz;
    const int saved = status[e];
    status[e] = 0;
    err = transform(ex, g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, TRUE, status + v * nxyz, d.get() + v * nxyz);
    status[e] = saved;
    if (err) return err;
  }

  if (g.nvar > 1) {
    const int nvar = g.nvar;
    const real inv = 1.0 / nvar;
    ex.team([&](int t, int nt) {
      real *vals = scratch.row(t);
      for (i64 k = t; k < nxyz; k += nt) {
        for (int v = 0; v < nvar; v++) vals[v] = d[v * nxyz + k];
        for (int v = 0; v < nvar; v++) {
          real s = 0.0;
          for (int w = 0; w < nvar; w++)
            if (w != v) s += vals[w];
          d[v * nxyz + k] = vals[v] + inv * s;
        }
      }
    });
  }
  return orderByDistance(ex, exec, n, path, [&](i64 i) -> real & { return d[path[i]]; }, pdf, strength, ctx);
}

// Nearest-distance forms, all variables per node.
template <class Split>
int vectorPathDistanceNearest(const Split &exec, int n, int *path, int *status, const GridArgs &g, real strength,
                              bool pdf, ZARN_RANDCONTEXT *ctx) {
  if (n < 1) return 0;
  int err = zarn::detail::checkPathArguments(path, g.nx, g.ny, g.nz, g.nvar);
  if (err) return err;
  if (status == nullptr || ctx == nullptr) return -kErrMemoryNotAllocated;
  const i64 nxyz = g.nxyz();
  const Split ex = forWork(exec, g.nvar * nxyz, kGridParallelMin);
  WorkArray<char> marked;
  WorkArray<int> mask;
  WorkArray<real> map;
  if ((err = marked.alloc((size_t)g.nvar)) != 0 || (err = mask.alloc((size_t)nxyz)) != 0 ||
      (err = map.alloc((size_t)nxyz)) != 0)
    return err;
  markVariables(n, path, status, g.nvar, nxyz, marked.get());
  for (i64 k = 0; k < nxyz; k++) mask[k] = 0;
  char found = 0;
  for (int v = 0; v < g.nvar; v++) {
    if (!marked[v]) continue;
    const int *sv = status + v * nxyz;
    ex(nxyz, [&](i64 lo, i64 hi, int) {
      bool any = false;
      for (i64 k = lo; k < hi; k++)
        if (sv[k] == 0) {
          mask[k] = 1;
          any = true;
        }
      if (any) {
#pragma omp atomic write
        found = 1;
      }
    });
  }
  if (!found) mask[path[ZARNIntRand(0, n, ctx)]] = 1;
  err = transform(ex, g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, FALSE, mask.get(), map.get());
  if (err) return err;
  return orderByDistance(ex, exec, n, path, [&](i64 i) -> real & { return map[path[i]]; }, pdf, strength, ctx);
}

// Coordinates of entries, one int array per axis (the fourth is the variable).
struct Coords {
  WorkArray<int> x, y, z, v;
  int allocate(size_t n, bool withVar) {
    int err;
    if ((err = x.alloc(n)) != 0 || (err = y.alloc(n)) != 0 || (err = z.alloc(n)) != 0) return err;
    return withVar ? v.alloc(n) : 0;
  }
  void set(size_t k, i64 e, const GridArgs &g) {
    const i64 nxy = g.nxy(), nxyz = g.nxyz(), r = e % nxyz;
    x[k] = (int)(r % nxy % g.nx);
    y[k] = (int)(r % nxy / g.nx);
    z[k] = (int)(r / nxy);
    if (v.get()) v[k] = (int)(e / nxyz);
  }
};

// Adds to S[i], for the path positions of [lo, hi), the terms of the j conditioning entries in
// list order, each multiplied by 1/j before it is added. Positions are taken in tiles so that a
// tile of sums stays in cache while the list streams past; every sum still receives its terms
// in list order, so the result does not depend on the split.
template <bool withVar, bool usePow>
void addTerms(i64 lo, i64 hi, const Coords &pc, const Coords &lc, int j, real sx, real sy, real sz, real smax2,
              real halfPow, real invj, real *S) {
  const int *px = pc.x.get(), *py = pc.y.get(), *pz = pc.z.get(), *pv = pc.v.get();
  const i64 tile = 512;
  for (i64 a = lo; a < hi; a += tile) {
    const i64 b = a + tile < hi ? a + tile : hi;
    for (int c = 0; c < j; c++) {
      const int cx = lc.x[c], cy = lc.y[c], cz = lc.z[c], cv = withVar ? lc.v[c] : 0;
      auto squared = [&](i64 i) {
        const real tx = (real)(px[i] - cx) * sx, ty = (real)(py[i] - cy) * sy, tz = (real)(pz[i] - cz) * sz;
        real d2 = tx * tx + ty * ty + tz * tz;
        if (withVar) {
          const real dv = (real)(pv[i] - cv);
          d2 = d2 + (dv * dv) * smax2;
        }
        return d2;
      };
      if (usePow) {
        for (i64 i = a; i < b; i++) S[i] += pow(squared(i), halfPow) * invj;
      } else {
        // Each lane is one position with its own sum: vectorising reorders no addition.
#pragma omp simd
        for (i64 i = a; i < b; i++) S[i] += squared(i) * invj;
      }
    }
  }
}

// Summed-distance forms; withVar selects the entries v*nxyz + node with the variable as a
// fourth axis, otherwise the entries are nodes.
template <class Split>
int pathDistanceSum(const Split &exec, bool withVar, int n, int *path, int *status, const GridArgs &g, real p,
                    real strength, bool pdf, ZARN_RANDCONTEXT *ctx) {
  if (n < 1) return 0;
  int err = zarn::detail::checkPathArguments(path, g.nx, g.ny, g.nz, g.nvar);
  if (err) return err;
  if (status == nullptr || ctx == nullptr) return -kErrMemoryNotAllocated;
  const i64 nxyz = g.nxyz();
  WorkArray<char> marked;
  if ((err = marked.alloc((size_t)g.nvar)) != 0) return err;
  markVariables(n, path, status, g.nvar, nxyz, marked.get());

  // Conditioning list: entries of the marked variables in variable then node order, or the
  // nodes where some marked variable is informed.
  auto isListed = [&](i64 v, i64 k) { return marked[v] && status[v * nxyz + k] == 0; };
  i64 j = 0;
  if (withVar) {
    for (int v = 0; v < g.nvar; v++)
      for (i64 k = 0; k < nxyz; k++) j += isListed(v, k);
  } else {
    for (i64 k = 0; k < nxyz; k++)
      for (int v = 0; v < g.nvar; v++)
        if (isListed(v, k)) { j++; break; }
  }
  if (j == 0) return ZARNRandomizeListOfInt(n, path, ctx);
  if (j > INT_MAX) return -kErrMemoryAllocationMalloc;
  const Split ex = forWork(exec, (i64)n * j, kTermsParallelMin);

  Coords lc, pc;
  WorkArray<real> S;
  if ((err = lc.allocate((size_t)j, withVar)) != 0 || (err = pc.allocate((size_t)n, withVar)) != 0 ||
      (err = S.alloc((size_t)n)) != 0)
    return err;
  i64 c = 0;
  if (withVar) {
    for (int v = 0; v < g.nvar; v++)
      for (i64 k = 0; k < nxyz; k++)
        if (isListed(v, k)) lc.set(c++, v * nxyz + k, g);
  } else {
    for (i64 k = 0; k < nxyz; k++)
      for (int v = 0; v < g.nvar; v++)
        if (isListed(v, k)) { lc.set(c++, k, g); break; }
  }
  for (int i = 0; i < n; i++) {
    pc.set(i, path[i], g);
    S[i] = 0.0;
  }

  const real halfPow = p / 2.0;
  const bool usePow = !(fabs(halfPow - 1.0) < ZARN_EPSILON);
  const real invj = 1.0 / (real)j;
  real smax2 = g.sx * g.sx;
  if (g.sy * g.sy > smax2) smax2 = g.sy * g.sy;
  if (g.sz * g.sz > smax2) smax2 = g.sz * g.sz;
  auto add = withVar ? (usePow ? addTerms<true, true> : addTerms<true, false>)
                     : (usePow ? addTerms<false, true> : addTerms<false, false>);
  ex(n, [&](i64 lo, i64 hi, int) { add(lo, hi, pc, lc, (int)j, g.sx, g.sy, g.sz, smax2, halfPow, invj, S.get()); });

  return orderByDistance(ex, exec, n, path, [&](i64 i) -> real & { return S[i]; }, pdf, strength, ctx);
}

// The builder of the given order on the split.
template <class Split>
int distancePathOn(const Split &exec, const zarn::detail::DistancePathArgs &a, zarn::detail::DistancePathOrder o) {
  const GridArgs g{a.nx, a.ny, a.nz, a.nvar, a.sx, a.sy, a.sz};
  if (o.sum) return pathDistanceSum(exec, !o.vector, a.n, a.path, a.status, g, a.pow, a.strength, o.pdf, a.randContext);
  if (o.vector) return vectorPathDistanceNearest(exec, a.n, a.path, a.status, g, a.strength, o.pdf, a.randContext);
  return pathDistanceNearest(exec, a.n, a.path, a.status, g, a.strength, o.pdf, a.randContext);
}

}  // namespace

int zarn::detail::distancePath(const DistancePathArgs &a, DistancePathOrder order, SimForm form) {
  if (!form.parallel) return distancePathOn(SerialSplit(), a, order);
  if (int e = threadCountCode(form.nth)) return e;
  return distancePathOn(OmpSplit{form.nth}, a, order);
}

extern "C" {

#define ZARN_GRID_ARGS GridArgs{nx, ny, nz, nvar, sx, sy, sz}

int ZARNPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx, real sy,
                              real sz, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathDistanceNearest(SerialSplit(), n, path, status, ZARN_GRID_ARGS, strength, true, randContext);
}

int ZARNPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx, real sy,
                               real sz, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathDistanceNearest(SerialSplit(), n, path, status, ZARN_GRID_ARGS, strength, false, randContext);
}

int ZARNPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx, real sy,
                                 real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathDistanceSum(SerialSplit(), true, n, path, status, ZARN_GRID_ARGS, pow, strength, true, randContext);
}

int ZARNPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx, real sy,
                                  real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathDistanceSum(SerialSplit(), true, n, path, status, ZARN_GRID_ARGS, pow, strength, false, randContext);
}

int ZARNVectorPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                    real sy, real sz, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return vectorPathDistanceNearest(SerialSplit(), n, path, status, ZARN_GRID_ARGS, strength, true, randContext);
}

int ZARNVectorPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                     real sy, real sz, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return vectorPathDistanceNearest(SerialSplit(), n, path, status, ZARN_GRID_ARGS, strength, false, randContext);
}

int ZARNVectorPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                       real sy, real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathDistanceSum(SerialSplit(), false, n, path, status, ZARN_GRID_ARGS, pow, strength, true, randContext);
}

int ZARNVectorPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                        real sy, real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathDistanceSum(SerialSplit(), false, n, path, status, ZARN_GRID_ARGS, pow, strength, false, randContext);
}

int ZARNOMPPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx, real sy,
                                 real sz, real strength, ZARN_RANDCONTEXT *randContext, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return pathDistanceNearest(OmpSplit{nth}, n, path, status, ZARN_GRID_ARGS, strength, true, randContext);
}

int ZARNOMPPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx, real sy,
                                  real sz, real strength, ZARN_RANDCONTEXT *randContext, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return pathDistanceNearest(OmpSplit{nth}, n, path, status, ZARN_GRID_ARGS, strength, false, randContext);
}

int ZARNOMPPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                    real sy, real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext,
                                    int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return pathDistanceSum(OmpSplit{nth}, true, n, path, status, ZARN_GRID_ARGS, pow, strength, true, randContext);
}

int ZARNOMPPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                     real sy, real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext,
                                     int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return pathDistanceSum(OmpSplit{nth}, true, n, path, status, ZARN_GRID_ARGS, pow, strength, false, randContext);
}

int ZARNOMPVectorPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                       real sy, real sz, real strength, ZARN_RANDCONTEXT *randContext, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return vectorPathDistanceNearest(OmpSplit{nth}, n, path, status, ZARN_GRID_ARGS, strength, true, randContext);
}

int ZARNOMPVectorPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                        real sy, real sz, real strength, ZARN_RANDCONTEXT *randContext, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return vectorPathDistanceNearest(OmpSplit{nth}, n, path, status, ZARN_GRID_ARGS, strength, false, randContext);
}

int ZARNOMPVectorPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar, real sx,
                                          real sy, real sz, real pow, real strength, ZARN_RANDCONTEXT *randContext,
                                          int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return pathDistanceSum(OmpSplit{nth}, false, n, path, status, ZARN_GRID_ARGS, pow, strength, true, randContext);
}

int ZARNOMPVectorPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar,
                                           real sx, real sy, real sz, real pow, real strength,
                                           ZARN_RANDCONTEXT *randContext, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return pathDistanceSum(OmpSplit{nth}, false, n, path, status, ZARN_GRID_ARGS, pow, strength, false, randContext);
}

#undef ZARN_GRID_ARGS

}  // extern "C"
