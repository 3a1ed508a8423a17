// The point-set record: allocation, copy, print, validation, location in a
// grid and summary statistics.
#include "core/pointset.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/pairwise_stats.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"
#include "core/zeroed_alloc.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::allocZeroed;
using zarn::detail::anyNull;
using zarn::detail::checkGrid;
using zarn::detail::checkPointSet;
using zarn::detail::RefusalCall;
using zarn::detail::refuse;
using zarn::detail::refuseNameLength;
using zarn::detail::refuseSameName;
using zarn::detail::WorkArray;
using zarn::detail::WorkArray2D;

// Node index of coordinate c along one axis, or false when c lies outside
// [o, o + n·s]. A point on a face between two cells goes to the lower cell.
bool locateOnAxis(real c, int n, real s, real o, int *k) {
  real centre0 = o + s / 2.0;
  if (!(centre0 - s / 2.0 <= c && c <= centre0 + (n - 0.5) * s)) return false;
  real t = (c - centre0) / s;
  // Within the bounds |t| <= n, except on a zero cell size where t is NaN.
  int i = isnan(t) ? 0 : (int)t;
  real frac = t - i;
  if (frac > 0.5)
    ++i;
  else if (frac < -0.5)
    --i;
  if (i < 0) i = 0;
  if (i > n - 1) i = n - 1;
  *k = i;
  return true;
}

// Walks the points; store(ip, ix, iy, iz) receives -1 three times for an
// outside point when the location mode lets the scan go on.
template <class Store>
int locatePoints(const ZARN_POINTSET *ps, const ZARN_GRID *g, int locationMode, Store store) {
  for (int ip = 0; ip < ps->npoint; ++ip) {
    int ix, iy, iz;
    if (locateOnAxis(ps->x[ip], g->nx, g->sx, g->ox, &ix) && locateOnAxis(ps->y[ip], g->ny, g->sy, g->oy, &iy) &&
        locateOnAxis(ps->z[ip], g->nz, g->sz, g->oz, &iz)) {
      store(ip, ix, iy, iz);
    } else {
      if (locationMode == 0) return -kErrPointSetCanNotIntegratedData;
      store(ip, -1, -1, -1);
    }
  }
  return 0;
}

// Minimum, maximum, mean and variance of one coordinate over all points.
void coordinateStats(const real *c, int npoint, double *min, double *max, double *mean, double *var) {
  *min = ZARN_INFINITY;
  *max = -ZARN_INFINITY;
  *mean = 0.0;
  *var = 0.0;
  if (npoint <= 0) return;
  double w = 1.0 / npoint;
  for (int ip = 0; ip < npoint; ++ip) {
    if (c[ip] < *min) *min = c[ip];
    if (c[ip] > *max) *max = c[ip];
    *mean += c[ip] * w;
  }
  for (int ip = 0; ip < npoint; ++ip) {
    double d = c[ip] - *mean;
    *var += d * d;
  }
  *var = *var / (npoint - 1 > 1 ? npoint - 1 : 1);
}

// 0, or the code of the first field of the point set that is invalid, recorded with its name:
// the variable count, the counts against the arrays, then the names.
int pointSetRefusal(const ZARN_POINTSET &ps) {
  if (ps.nvar < 1) return refuse(-kErrInvalidPointSetNvar0, "nvar", "is %d", ps.nvar);
  if (ps.nvar > ZARN_MAX_NVAR)
    return refuse(-kErrInvalidPointSetNvarToo, "nvar", "is %d, above %d", ps.nvar, ZARN_MAX_NVAR);
  // The counts must be held by arrays that are there before any of them is read.
  if (int e = checkPointSet(&ps)) return e;
  for (int iv = 0; iv < ps.nvar; ++iv)
    if (strnlen(ps.varName[iv], ZARN_VARNAME_LENGTH) > ZARN_VARNAME_LENGTH - 1)
      return refuseNameLength(-kErrInvalidPointSetVariableName, ps.varName, iv, ZARN_VARNAME_LENGTH - 1);
  for (int i = 0; i < ps.nvar; ++i)
    for (int j = i + 1; j < ps.nvar; ++j)
      if (strncmp(ps.varName[i], ps.varName[j], ZARN_VARNAME_LENGTH) == 0)
        return refuseSameName(-kErrInvalidPointSetVariableNames, ps.varName, i, j);
  return 0;
}

}  // namespace

extern "C" {

void ZARNInitPointSet(ZARN_POINTSET *ps) {
  if (ps == NULL) return;
  ps->npoint = 0;
  ps->x = NULL;
  ps->y = NULL;
  ps->z = NULL;
  ps->nvar = 0;
  ps->varName = NULL;
  ps->var = NULL;
}

int ZARNMallocPointSet(ZARN_POINTSET *ps, int npoint, int nvar) {
  RefusalCall call;
  if (ps == NULL) return -kErrMemoryNotAllocated;
  int err = 0;
  // Zeroed blocks: a reader that stops early leaves zeros, and rows not yet read take no memory.
  if (npoint > 0) {
    for (real **c : {&ps->x, &ps->y, &ps->z}) {
      *c = (real *)allocZeroed((size_t)npoint, sizeof(real), &err);
      if (err) return err;
    }
  }
  if (nvar <= 0) return 0;
  ps->varName = (char **)ZARNMallocArray2D((size_t)nvar, ZARN_VARNAME_LENGTH, 1, &err);
  if (err) return err;
  memset(ps->varName[0], 0, (size_t)nvar * ZARN_VARNAME_LENGTH);
  if (npoint <= 0) return 0;
  ps->var = (real *)allocZeroed((size_t)npoint * (size_t)nvar, sizeof(real), &err);
  return err;
}

void ZARNFreePointSet(ZARN_POINTSET *ps) {
  if (ps == NULL) return;
  ZARNFree(ps->x);
  ZARNFree(ps->y);
  ZARNFree(ps->z);
  ZARNFreeArray2D((void **)ps->varName);
  ZARNFree(ps->var);
  // A freed point set is an empty one: a second Free or a later call finds nothing to read.
  ZARNInitPointSet(ps);
}

int ZARNCopyPointSet(ZARN_POINTSET *dst, ZARN_POINTSET *src) {
  RefusalCall call;
  if (dst == NULL || dst == src) return -kErrMemoryNotAllocated;
  int err = checkPointSet(src);
  if (err) return err;
  err = ZARNMallocPointSet(dst, src->npoint, src->nvar);
  if (err) return err;
  dst->npoint = src->npoint;
  dst->nvar = src->nvar;
  if (src->npoint > 0) {
    size_t bytes = (size_t)src->npoint * sizeof(real);
    memcpy(dst->x, src->x, bytes);
    memcpy(dst->y, src->y, bytes);
    memcpy(dst->z, src->z, bytes);
  }
  // A point set without variables copies its points only.
  if (src->nvar > 0) {
    memcpy(dst->varName[0], src->varName[0], (size_t)src->nvar * ZARN_VARNAME_LENGTH);
    if (src->npoint > 0) memcpy(dst->var, src->var, (size_t)src->npoint * (size_t)src->nvar * sizeof(real));
  }
  return 0;
}

int ZARNPrintPointSet(ZARN_POINTSET *ps, char *prefix, FILE *f) {
  RefusalCall call;
  if (f == NULL) return -kErrMemoryNotAllocated;
  int err = checkPointSet(ps);
  if (err) return err;
  if (prefix == NULL) prefix = (char *)"";
  WorkArray<char> indent;
  err = zarn::detail::nestedPrefix(prefix, &indent);
  if (err) return err;
  fprintf(f, "%snpoint: %8d\n", prefix, ps->npoint);
  fprintf(f, "%snvar:   %8d\n", prefix, ps->nvar);
  fprintf(f, "%svarName\n", prefix);
  for (int iv = 0; iv < ps->nvar; ++iv) fprintf(f, "%s%.*s\n", indent.get(), ZARN_VARNAME_LENGTH - 1, ps->varName[iv]);
  return 0;
}

int ZARNValidatePointSet(ZARN_POINTSET *ps, int *err) {
  RefusalCall call;
  if (err == NULL) return -kErrMemoryNotAllocated;
  *err = 0;
  if (ps == NULL) return -kErrMemoryNotAllocated;
  *err = pointSetRefusal(*ps);
  return 0;
}

int ZARNGetIndexInGridForPointSet(ZARN_POINTSET *ps, ZARN_GRID *grid, int *index, int locationMode) {
  RefusalCall call;
  if (int err = checkPointSet(ps)) return err;
  if (int err = checkGrid(grid)) return err;
  if (ps->npoint > 0 && index == NULL) return -kErrMemoryNotAllocated;
  return locatePoints(ps, grid, locationMode, [&](int ip, int ix, int iy, int iz) {
    index[ip] = ix < 0 ? -1 : ix + grid->nx * iy + grid->nxy * iz;
  });
}

int ZARNGetXYZIndexInGridForPointSet(ZARN_POINTSET *ps, ZARN_GRID *grid, int *ix, int *iy, int *iz,
                                     int locationMode) {
  RefusalCall call;
  if (int err = checkPointSet(ps)) return err;
  if (int err = checkGrid(grid)) return err;
  if (ps->npoint > 0 && anyNull(ix, iy, iz)) return -kErrMemoryNotAllocated;
  return locatePoints(ps, grid, locationMode, [&](int ip, int kx, int ky, int kz) {
    ix[ip] = kx;
    iy[ip] = ky;
    iz[ip] = kz;
  });
}

int ZARNGetPointSetInfo(ZARN_POINTSET *ps, double *xmin, double *ymin, double *zmin, double *xmax, double *ymax,
                        double *zmax, double *xmean, double *ymean, double *zmean, double *xvar, double *yvar,
                        double *zvar, int **n, double *min, double *max, double *mean, double **cov) {
  RefusalCall call;
  if (!xmin || !ymin || !zmin || !xmax || !ymax || !zmax || !xmean || !ymean || !zmean || !xvar || !yvar || !zvar ||
      !n || !min || !max || !mean || !cov)
    return -kErrMemoryNotAllocated;
  if (int err = checkPointSet(ps)) return err;
  const int np = ps->npoint, nvar = ps->nvar;
  coordinateStats(ps->x, np, xmin, xmax, xmean, xvar);
  coordinateStats(ps->y, np, ymin, ymax, ymean, yvar);
  coordinateStats(ps->z, np, zmin, zmax, zmean, zvar);

  zarn::detail::pairwiseStats(nvar, np, ps->var, n, min, max, mean, cov);
  return 0;
}

int ZARNPrintPointSetInfo(ZARN_POINTSET *ps, char *prefix, FILE *f) {
  RefusalCall call;
  if (f == NULL) return -kErrMemoryNotAllocated;
  if (int err = checkPointSet(ps)) return err;
  if (prefix == NULL) prefix = (char *)"";
  const int nvar = ps->nvar;
  int err;
  const size_t nv = nvar > 0 ? (size_t)nvar : 0;
  WorkArray2D<int> n;
  if ((err = n.alloc(nv, nv))) return err;
  WorkArray<double> min, max, mean;
  if ((err = min.alloc(nv)) || (err = max.alloc(nv)) || (err = mean.alloc(nv))) return err;
  WorkArray2D<double> cov;
  if ((err = cov.alloc(nv, nv))) return err;

  // the statistics of ZARNGetPointSetInfo, axis after axis, on the point set checked above
  double cmin[3], cmax[3], cmean[3], cvar[3];
  const real *coord[3] = {ps->x, ps->y, ps->z};
  for (int k = 0; k < 3; ++k) coordinateStats(coord[k], ps->npoint, &cmin[k], &cmax[k], &cmean[k], &cvar[k]);
  zarn::detail::pairwiseStats(nvar, ps->npoint, ps->var, n.get(), min.get(), max.get(), mean.get(), cov.get());

  fprintf(f, "%sNumber of points: %6d\n", prefix, ps->npoint);
  fprintf(f, "%sCoord             min             max            mean             var             std\n", prefix);
  const char axis[3] = {'x', 'y', 'z'};
  for (int k = 0; k < 3; ++k)
    fprintf(f, "%s    %c %15.8E %15.8E %15.8E %15.8E %15.8E\n", prefix, axis[k], cmin[k], cmax[k], cmean[k], cvar[k],
            sqrt(cvar[k]));
  fprintf(f, "%s\n", prefix);

  fprintf(f, "%sNumber of variables: %3d\n", prefix, nvar);
  for (int i = 0; i < nvar; ++i)
    fprintf(f, "%sVariable #%3d: %.*s\n", prefix, i, ZARN_VARNAME_LENGTH - 1, ps->varName[i]);
  fprintf(f, "%s\n", prefix);

  zarn::detail::printPairwiseStats(f, prefix, "point set", nvar, n.get(), min.get(), max.get(),
                                   mean.get(), cov.get());
  return 0;
}

}  // extern "C"
