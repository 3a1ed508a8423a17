// Internal checks of the records an exported function is given, each in constant time, so that
// a record filled by hand (from Python, say) with counts that do not match its arrays is refused
// with a code instead of being read out of bounds.
#ifndef ZARN_ARGUMENTS_HPP
#define ZARN_ARGUMENTS_HPP

#include <stdint.h>

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image.h"
#include "core/image_counts.hpp"
#include "core/pointset.h"
#include "core/pointset_counts.hpp"
#include "core/zarn_constants.h"

namespace zarn::detail {

// True when any of the pointers is NULL.
template <class... P>
bool anyNull(const P *...p) {
  return ((p == nullptr) || ...);
}

// 0 when the counts of the image agree with each other and its arrays are present: -20 for a
// missing record or grid, the image grid codes (-611..-613) for a negative size or an nxy or
// nxyz that is not the product of the sizes, -621 for a negative nvar, -625 for an nxyzv
// other than nxyz·nvar or values or names missing, and -622 or -626 for names or values that
// their known block does not hold. Products are formed in 64 bits.
inline int checkImage(const ZARN_IMAGE *img) {
  if (img == nullptr || img->grid == nullptr) return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = img->grid;
  if (g->nx < 0) return -kErrInvalidImageGridNx;
  if (g->ny < 0 || (int64_t)g->nx * g->ny != g->nxy) return -kErrInvalidImageGridNy;
  if (g->nz < 0 || (int64_t)g->nxy * g->nz != g->nxyz) return -kErrInvalidImageGridNz;
  if (img->nvar < 0) return -kErrInvalidImageNvar0;
  if ((int64_t)g->nxyz * img->nvar != img->nxyzv) return -kErrInvalidImageNxyzv0;
  if ((img->nvar > 0 && img->varName == nullptr) || (img->nxyzv > 0 && img->var == nullptr))
    return -kErrInvalidImageNxyzv0;
  return ZARN_CHECK_COUNTS(ZARN_IMAGE_COUNTS, *img, Nulls::kept);
}

// checkImage for several images: the first failing code.
template <class... I>
int checkImages(const I *...img) {
  int err = 0;
  ((err == 0 ? (void)(err = checkImage(img)) : (void)0), ...);
  return err;
}

// 0 when the counts of the point set are not negative and its arrays are present and hold
// them: -20 for a missing record or array, -630 for a negative number of points or coordinates
// their known block does not hold, -641 for a negative nvar, -642 for names or values their
// known block does not hold.
inline int checkPointSet(const ZARN_POINTSET *ps) {
  if (ps == nullptr) return -kErrMemoryNotAllocated;
  if (ps->npoint < 0) return -kErrInvalidPointSetCoordinates;
  if (ps->nvar < 0) return -kErrInvalidPointSetNvar0;
  if (ps->npoint > 0 && anyNull(ps->x, ps->y, ps->z)) return -kErrMemoryNotAllocated;
  if (ps->nvar > 0 && ps->varName == nullptr) return -kErrMemoryNotAllocated;
  if (ps->npoint > 0 && ps->nvar > 0 && ps->var == nullptr) return -kErrMemoryNotAllocated;
  return ZARN_CHECK_COUNTS(ZARN_POINTSET_COUNTS, *ps, Nulls::kept);
}

// 0 when the grid is present and its nxy and nxyz are the products of its sizes, else -20 or
// the grid codes -602 and -603.
inline int checkGrid(const ZARN_GRID *g) {
  if (g == nullptr) return -kErrMemoryNotAllocated;
  if (g->nx < 0) return -kErrInvalidGridNx;
  if (g->ny < 0 || (int64_t)g->nx * g->ny != g->nxy) return -kErrInvalidGridNy;
  if (g->nz < 0 || (int64_t)g->nxy * g->nz != g->nxyz) return -kErrInvalidGridNz;
  return 0;
}

// -610 when a grid given by its sizes holds more nodes than the library counts (ZARN_MAX_NXYZ),
// or, with nvar variables, more values (ZARN_MAX_NXYZV), else 0. A size below 1 counts as 0:
// the tools refuse it with their own codes. The products are formed in 64 bits.
inline int checkNodeCount(int nx, int ny, int nz, int nvar = 1) {
  const int64_t x = nx > 0 ? nx : 0, y = ny > 0 ? ny : 0, z = nz > 0 ? nz : 0;
  const int64_t nxy = x * y;
  if (nxy > ZARN_MAX_NXYZ) return -kErrInvalidGridNxyzTooLarge;
  const int64_t nxyz = nxy * z;
  if (nxyz > ZARN_MAX_NXYZ) return -kErrInvalidGridNxyzTooLarge;
  if (nvar > 0 && nxyz * nvar > ZARN_MAX_NXYZV) return -kErrInvalidGridNxyzTooLarge;
  return 0;
}

}  // namespace zarn::detail

#endif
