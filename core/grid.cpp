// The grid record: init, copy, compare, index conversions, print, read and validate.
#include "core/grid.h"

#include <inttypes.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>

#include <cmath>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/textio.h"
#include "core/zarn_constants.h"

using namespace zarn::codes;
using zarn::detail::BoundText;
using zarn::detail::RealText;
using zarn::detail::refuse;

namespace {

template <typename T>
int order(T a, T b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return 0;  // equal, or a NaN on either side
}

bool fitsInt(int64_t v) { return v >= INT_MIN && v <= INT_MAX; }

// The code of a size or a product of sizes that the grid's counts do not give, recorded with
// the field: the size when it is not positive or the product would not fit an int, else the
// count (nxy, nxyz) that is not the product.
int sizeRefusal(int code, const char *size, int n, const char *count, int held, int64_t product, const char *factors) {
  if (n <= 0) return refuse(code, size, "is %d", n);
  if (product > INT_MAX)
    return refuse(code, size, "is %d, and %s (%" PRId64 ") is above %d", n, factors, product, INT_MAX);
  return refuse(code, count, "is %d, not %s (%" PRId64 ")", held, factors, product);
}

}  // namespace

namespace zarn::detail {

int gridRefusal(const ZARN_GRID &g, int shift) {
  // The code of grid code c (positive) for this grid.
  const auto code = [shift](int c) { return -(c + shift); };
  if (g.nx <= 0) return refuse(code(kErrInvalidGridNx), "nx", "is %d", g.nx);
  // nxy and nxyz must be the products of the sizes that every index rule relies on.
  const int64_t nxy = (int64_t)g.nx * g.ny, nxyz = nxy * g.nz;
  if (g.ny <= 0 || nxy > INT_MAX || nxy != g.nxy)
    return sizeRefusal(code(kErrInvalidGridNy), "ny", g.ny, "nxy", g.nxy, nxy, "nx*ny");
  if (g.nz <= 0 || nxyz > INT_MAX || nxyz != g.nxyz)
    return sizeRefusal(code(kErrInvalidGridNz), "nz", g.nz, "nxyz", g.nxyz, nxyz, "nx*ny*nz");
  // Written so that a NaN cell size fails too.
  const real size[3] = {g.sx, g.sy, g.sz};
  const char *const sizeName[3] = {"sx", "sy", "sz"};
  const int sizeCode[3] = {code(kErrInvalidGridSx), code(kErrInvalidGridSy), code(kErrInvalidGridSz)};
  for (int a = 0; a < 3; a++)
    if (!(size[a] >= ZARN_MIN_SPACING))
      return refuse(sizeCode[a], sizeName[a], "%s", BoundText(size[a], "below", ZARN_MIN_SPACING).s);
  // Every coordinate of the grid must be a number: the extent along an axis and its far end
  // finite, so that locating a datum never compares with an infinity or a NaN.
  const real extent[3] = {g.nx * g.sx, g.ny * g.sy, g.nz * g.sz};
  const char *const extentName[3] = {"nx*sx", "ny*sy", "nz*sz"};
  const real origin[3] = {g.ox, g.oy, g.oz};
  const char *const originName[3] = {"ox", "oy", "oz"};
  const int originCode[3] = {code(kErrInvalidGridOx), code(kErrInvalidGridOy), code(kErrInvalidGridOz)};
  for (int a = 0; a < 3; a++)
    if (!std::isfinite(extent[a]))
      return refuse(sizeCode[a], sizeName[a], "is %s, and %s is not finite", RealText(size[a]).s, extentName[a]);
  for (int a = 0; a < 3; a++) {
    if (!std::isfinite(origin[a])) return refuse(originCode[a], originName[a], "is %s", RealText(origin[a]).s);
    if (!std::isfinite(origin[a] + extent[a]))
      return refuse(originCode[a], originName[a], "is %s, and %s + %s is not finite", RealText(origin[a]).s,
                    originName[a], extentName[a]);
  }
  return 0;
}

}  // namespace zarn::detail

extern "C" {

void ZARNInitGrid(ZARN_GRID *g) {
  if (g == NULL) return;
  g->nx = g->ny = g->nz = 0;
  g->sx = g->sy = g->sz = 0.0;
  g->ox = g->oy = g->oz = 0.0;
  g->nxy = g->nxyz = 0;
}

int ZARNCopyGrid(ZARN_GRID *dst, ZARN_GRID *src) {
  zarn::detail::RefusalCall call;
  if (dst == NULL || src == NULL) return -kErrMemoryNotAllocated;
  *dst = *src;
  return 0;
}

int ZARNCmpGrid(ZARN_GRID *g1, ZARN_GRID *g2) {
  zarn::detail::RefusalCall call;
  if (g1 == g2) return 0;
  if (g1 == NULL || g2 == NULL) return -kErrMemoryNotAllocated;
  const int c[11] = {order(g1->nx, g2->nx), order(g1->ny, g2->ny), order(g1->nz, g2->nz),
                     order(g1->sx, g2->sx), order(g1->sy, g2->sy), order(g1->sz, g2->sz),
                     order(g1->ox, g2->ox), order(g1->oy, g2->oy), order(g1->oz, g2->oz),
                     order(g1->nxy, g2->nxy), order(g1->nxyz, g2->nxyz)};
  for (int k = 0; k < 11; k++)
    if (c[k] != 0) return c[k] * (k + 1);
  return 0;
}

void ZARNGridCoordToId(ZARN_GRID *g, int ix, int iy, int iz, int iv, int *index) {
  if (g == NULL || index == NULL) return;
  *index = ix + iy * g->nx + iz * g->nxy + iv * g->nxyz;
}

void ZARNGridIdToCoord(ZARN_GRID *g, int index, int *ix, int *iy, int *iz, int *iv) {
  if (g == NULL || ix == NULL || iy == NULL || iz == NULL || iv == NULL) return;
  // A grid without nodes has no coordinates to give (and would divide by zero).
  if (g->nx <= 0 || g->nxy <= 0 || g->nxyz <= 0) return;
  *iv = index / g->nxyz;
  *iz = (index % g->nxyz) / g->nxy;
  int r = index % g->nxy;
  *iy = r / g->nx;
  *ix = r % g->nx;
}

int ZARNPrintGrid(ZARN_GRID *g, char *prefix, FILE *f) {
  zarn::detail::RefusalCall call;
  if (g == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (prefix == NULL) prefix = (char *)"";
  fprintf(f, "%sSize   : %7d %14d %14d\n", prefix, g->nx, g->ny, g->nz);
  fprintf(f, "%sSpacing: %14.6f %14.6f %14.6f\n", prefix, g->sx, g->sy, g->sz);
  fprintf(f, "%sOrigin : %14.6f %14.6f %14.6f\n", prefix, g->ox, g->oy, g->oz);
  fprintf(f, "%sNumber of nodes in a xy-section: %8d\n", prefix, g->nxy);
  fprintf(f, "%sTotal number of nodes          : %8d\n", prefix, g->nxyz);
  return 0;
}

int ZARNReadGrid(ZARN_GRID *g, FILE *f) {
  zarn::detail::RefusalCall call;
  if (g == NULL || f == NULL) return -kErrMemoryNotAllocated;
  int *ints[3] = {&g->nx, &g->ny, &g->nz};
  real *reals[6] = {&g->sx, &g->sy, &g->sz, &g->ox, &g->oy, &g->oz};
  for (int k = 0; k < 3; k++) {
    int v;
    if (ZARNSkipComments(f) != 0 || fscanf(f, "%d", &v) != 1) return -kErrReadingGridNx - k;
    *ints[k] = v;
  }
  for (int k = 0; k < 6; k++) {
    double v;
    if (ZARNSkipComments(f) != 0 || fscanf(f, "%lf", &v) != 1) return -kErrReadingGridSx - k;
    *reals[k] = v;
  }
  // Sizes whose product does not fit the record are refused with the code of the
  // size that makes it overflow.
  int64_t nxy = (int64_t)g->nx * g->ny;
  if (!fitsInt(nxy)) return -kErrReadingGridNy;
  int64_t nxyz = nxy * g->nz;
  if (!fitsInt(nxyz)) return -kErrReadingGridNz;
  g->nxy = (int)nxy;
  g->nxyz = (int)nxyz;
  return 0;
}

int ZARNValidateGrid(ZARN_GRID *g, int *err) {
  zarn::detail::RefusalCall call;
  if (err == NULL) return -kErrMemoryNotAllocated;
  *err = 0;
  if (g == NULL) return -kErrMemoryNotAllocated;
  *err = zarn::detail::gridRefusal(*g, 0);
  return 0;
}

}  // extern "C"
