// Random and unilateral (raster) simulation paths.
#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "neighbourhood/neighbourhood_internal.hpp"
#include "neighbourhood/paths.h"

using namespace zarn::codes;

namespace {

typedef long long i64;

// Raster order over nd coordinates (x, y, z and, for four, the variable): the coordinate of
// smallest non-zero |u| varies fastest, each in the direction of its sign, and coordinates with
// u = 0 are visited in random order.
int pathUnilateral(int n, int *path, int nx, int ny, int nz, int nvar, int nd, const int *u,
                   ZARN_RANDCONTEXT *randContext) {
  if (n < 1) return 0;
  int err = zarn::detail::checkPathArguments(path, nx, ny, nz, nvar);
  if (err) return err;
  if (u == nullptr || randContext == nullptr) return -kErrMemoryNotAllocated;

  // Coordinates by |u| ascending, equal magnitudes in coordinate order.
  int axis[4] = {0, 1, 2, 3};
  auto mag = [&](int k) { return u[k] < 0 ? -(i64)u[k] : (i64)u[k]; };
  for (int a = 1; a < nd; a++)
    for (int b = a; b > 0 && mag(axis[b]) < mag(axis[b - 1]); b--) {
      int t = axis[b];
      axis[b] = axis[b - 1];
      axis[b - 1] = t;
    }
  const i64 size[4] = {nx, ny, nz, nvar};
  i64 multiplier[4];
  i64 m = 1;
  for (int a = 0; a < nd; a++) {
    multiplier[axis[a]] = m;
    m *= size[axis[a]];
  }

  zarn::detail::KeyOrder order;
  if ((err = order.allocate(n)) != 0) return err;
  const i64 nxy = (i64)nx * ny, nxyz = nxy * nz;
  for (int i = 0; i < n; i++) {
    const i64 e = path[i];
    const i64 r = e % nxyz, rxy = r % nxy;
    const i64 c[4] = {rxy % nx, rxy / nx, r / nxy, e / nxyz};
    i64 g = 0;
    for (int k = 0; k < nd; k++) {
      if (u[k] > 0) g += multiplier[k] * c[k];
      else if (u[k] < 0) g += multiplier[k] * (size[k] - 1 - c[k]);
    }
    order.setKey(i, (double)g + 0.5 * ZARNDoubleRand(0, randContext));
  }
  order.apply(n, path);
  return 0;
}

}  // namespace

extern "C" {

int ZARNPathRandom(int n, int *path, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  if (n < 1) return 0;
  if (path == NULL || randContext == NULL) return -kErrMemoryNotAllocated;
  return ZARNRandomizeListOfInt(n, path, randContext);
}

int ZARNPathUnilateral3D(int n, int *path, int nx, int ny, int nz, int *unilateralOrder,
                         ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathUnilateral(n, path, nx, ny, nz, 1, 3, unilateralOrder, randContext);
}

int ZARNPathUnilateral4D(int n, int *path, int nx, int ny, int nz, int nvar, int *unilateralOrder,
                         ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathUnilateral(n, path, nx, ny, nz, nvar, 4, unilateralOrder, randContext);
}

}  // extern "C"
