// Internal checks of the records an exported function is given, each in constant time, so that
// a record filled by hand (from Python, say) with counts that do not match its arrays is refused
// with a code instead of being read out of bounds.
#ifndef ZARN_ARGUMENTS_HPP
#define ZARN_ARGUMENTS_HPP

#include <inttypes.h>
#include <stdint.h>
#include <string.h>

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image.h"
#include "core/image_counts.hpp"
#include "core/pointset.h"
#include "core/pointset_counts.hpp"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"

namespace zarn::detail {

// True when any of the pointers is NULL.
template <class... P>
bool anyNull(const P *...p) {
  return ((p == nullptr) || ...);
}

// Records that the name in row i of names is too long for a row of ZARN_VARNAME_LENGTH bytes
// or for at most maxLength characters ("varName[1] is 250 characters long, above 245");
// returns code.
inline int refuseNameLength(int code, char *const *names, int i, int maxLength) {
  const size_t len = strnlen(names[i], ZARN_VARNAME_LENGTH);
  if (len == ZARN_VARNAME_LENGTH)
    return refuse(code, {"varName", i}, "is not ended within %d bytes", ZARN_VARNAME_LENGTH);
  return refuse(code, {"varName", i}, "is %zu characters long, above %d", len, maxLength);
}

// Records that the name in row j of names is that of row i < j; returns code.
inline int refuseSameName(int code, char *const *names, int i, int j) {
  return refuse(code, {"varName", j}, "is \"%.*s\", the name of varName[%d]", ZARN_VARNAME_LENGTH - 1, names[j], i);
}

// The size checks of a grid that the image and grid checks below share: 0, or the code of a
// negative size or of an nxy or nxyz that is not the product of the sizes (nxCode for nx, the
// next codes down for ny and nz), recorded with the field.
inline int gridCountsCode(const ZARN_GRID &g, int nxCode) {
  if (g.nx < 0) return refuse(nxCode, "nx", "is %d", g.nx);
  const int64_t nxy = (int64_t)g.nx * g.ny, nxyz = (int64_t)g.nxy * g.nz;
  if (g.ny < 0) return refuse(nxCode - 1, "ny", "is %d", g.ny);
  if (nxy != g.nxy) return refuse(nxCode - 1, "nxy", "is %d, not nx*ny (%" PRId64 ")", g.nxy, nxy);
  if (g.nz < 0) return refuse(nxCode - 2, "nz", "is %d", g.nz);
  if (nxyz != g.nxyz) return refuse(nxCode - 2, "nxyz", "is %d, not nxy*nz (%" PRId64 ")", g.nxyz, nxyz);
  return 0;
}

// 0 when the counts of the image agree with each other and its arrays are present: -20 for a
// missing record or grid, the image grid codes (-611..-613) for a negative size or an nxy or
// nxyz that is not the product of the sizes, -621 for a negative nvar, -625 for an nxyzv
// other than nxyz·nvar or values or names missing, and -622 or -626 for names or values that
// their known block does not hold. Products are formed in 64 bits. A refusal is recorded with
// the field it names.
inline int checkImage(const ZARN_IMAGE *img) {
  if (img == nullptr) return refuse(-kErrMemoryNotAllocated, "", kNotSet);
  if (img->grid == nullptr) return refuse(-kErrMemoryNotAllocated, "grid", kNotSet);
  const ZARN_GRID *g = img->grid;
  {
    FieldScope grid("grid");
    if (int e = gridCountsCode(*g, -kErrInvalidImageGridNx)) return e;
  }
  if (img->nvar < 0) return refuse(-kErrInvalidImageNvar0, "nvar", "is %d", img->nvar);
  const int64_t nxyzv = (int64_t)g->nxyz * img->nvar;
  if (nxyzv != img->nxyzv)
    return refuse(-kErrInvalidImageNxyzv0, "nxyzv", "is %d, not nxyz*nvar (%" PRId64 ")", img->nxyzv, nxyzv);
  if (img->nvar > 0 && img->varName == nullptr) return refuse(-kErrInvalidImageNxyzv0, "varName", kNotSet);
  if (img->nxyzv > 0 && img->var == nullptr) return refuse(-kErrInvalidImageNxyzv0, "var", kNotSet);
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
// known block does not hold. A refusal is recorded with the field it names.
inline int checkPointSet(const ZARN_POINTSET *ps) {
  if (ps == nullptr) return refuse(-kErrMemoryNotAllocated, "", kNotSet);
  if (ps->npoint < 0) return refuse(-kErrInvalidPointSetCoordinates, "npoint", "is %d", ps->npoint);
  if (ps->nvar < 0) return refuse(-kErrInvalidPointSetNvar0, "nvar", "is %d", ps->nvar);
  if (ps->npoint > 0) {
    if (ps->x == nullptr) return refuse(-kErrMemoryNotAllocated, "x", kNotSet);
    if (ps->y == nullptr) return refuse(-kErrMemoryNotAllocated, "y", kNotSet);
    if (ps->z == nullptr) return refuse(-kErrMemoryNotAllocated, "z", kNotSet);
  }
  if (ps->nvar > 0 && ps->varName == nullptr) return refuse(-kErrMemoryNotAllocated, "varName", kNotSet);
  if (ps->npoint > 0 && ps->nvar > 0 && ps->var == nullptr) return refuse(-kErrMemoryNotAllocated, "var", kNotSet);
  return ZARN_CHECK_COUNTS(ZARN_POINTSET_COUNTS, *ps, Nulls::kept);
}

// 0, or the code of the first field of grid g that is invalid, recorded with its name: its sizes
// and their products, its cell sizes, its extent and origin finite. The codes are the grid's
// own (-601 for nx to -609 for oz) less shift (10 for the grid of an image: -611 to -619).
int gridRefusal(const ZARN_GRID &g, int shift);

// 0 when the grid is present and its nxy and nxyz are the products of its sizes, else -20 or
// the grid codes -601 to -603, recorded with the field.
inline int checkGrid(const ZARN_GRID *g) {
  if (g == nullptr) return refuse(-kErrMemoryNotAllocated, "", kNotSet);
  return gridCountsCode(*g, -kErrInvalidGridNx);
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
