// The image record: allocation, copy, print, validation and value transforms.
#include "core/image.h"

#include <inttypes.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/numeric.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zeroed_alloc.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;
using zarn::detail::FieldScope;
using zarn::detail::kNotSet;
using zarn::detail::RealText;
using zarn::detail::RefusalCall;
using zarn::detail::refuse;
using zarn::detail::refuseNameLength;
using zarn::detail::refuseSameName;

namespace {

bool badVarIndex(const ZARN_IMAGE *img, int iv) { return iv < 0 || iv >= img->nvar; }

// 0, or the code of the first field of the image that is invalid, recorded with its name: its
// grid (a grid code moved into the image's range), the variable count, the values against the
// grid, the names (extraNameLength characters will be appended to each), then every value.
int imageRefusal(const ZARN_IMAGE &img, int extraNameLength) {
  if (img.grid == NULL) return refuse(-kErrInvalidImageGridNx, "grid", kNotSet);
  {
    FieldScope grid("grid");
    if (int e = zarn::detail::gridRefusal(*img.grid, kErrInvalidImageGridNx - kErrInvalidGridNx)) return e;
  }
  if (img.nvar < 1) return refuse(-kErrInvalidImageNvar0, "nvar", "is %d", img.nvar);
  if (img.nvar > ZARN_MAX_NVAR)
    return refuse(-kErrInvalidImageNvarTooLarge, "nvar", "is %d, above %d", img.nvar, ZARN_MAX_NVAR);
  // The values must be exactly nxyz per variable and present.
  const int64_t nxyzv = (int64_t)img.grid->nxyz * img.nvar;
  if (img.nxyzv <= 0) return refuse(-kErrInvalidImageNxyzv0, "nxyzv", "is %d", img.nxyzv);
  if ((int64_t)img.nxyzv != nxyzv)
    return refuse(-kErrInvalidImageNxyzv0, "nxyzv", "is %d, not nx*ny*nz*nvar (%" PRId64 ")", img.nxyzv, nxyzv);
  if (img.var == NULL) return refuse(-kErrInvalidImageNxyzv0, "var", kNotSet);
  if (img.varName == NULL) return refuse(-kErrInvalidImageNxyzv0, "varName", kNotSet);
  if (int e = ZARN_CHECK_COUNTS(ZARN_IMAGE_COUNTS, img, zarn::detail::Nulls::kept)) return e;
  for (int iv = 0; iv < img.nvar; iv++) {
    // An absent name is refused as an absent name table is.
    if (img.varName[iv] == NULL) return refuse(-kErrInvalidImageNxyzv0, {"varName", iv}, kNotSet);
    size_t len = strnlen(img.varName[iv], ZARN_VARNAME_LENGTH);
    if ((int64_t)len + extraNameLength > ZARN_VARNAME_LENGTH - 1)
      return refuseNameLength(-kErrInvalidImageVariableNameToo, img.varName, iv,
                              ZARN_VARNAME_LENGTH - 1 - extraNameLength);
  }
  for (int i = 0; i < img.nvar; i++)
    for (int j = i + 1; j < img.nvar; j++)
      if (strncmp(img.varName[i], img.varName[j], ZARN_VARNAME_LENGTH) == 0)
        return refuseSameName(-kErrInvalidImageVariableNamesNot, img.varName, i, j);
  for (int64_t i = 0; i < img.nxyzv; i++) {
    const real v = img.var[i];
    if (!isfinite(v))
      return refuse(isnan(v) ? -kErrInvalidImageNaNEncountered : -kErrInvalidImageInfEncountered, {"var", i}, "is %s",
                    RealText(v).s);
  }
  return 0;
}

}  // namespace

extern "C" {

void ZARNInitImage(ZARN_IMAGE *img) {
  if (img == NULL) return;
  img->grid = NULL;
  img->nvar = 0;
  img->nxyzv = 0;
  img->varName = NULL;
  img->var = NULL;
}

int ZARNMallocImage(ZARN_IMAGE *img, int nxyz, int nvar) {
  RefusalCall call;
  if (img == NULL) return -kErrMemoryNotAllocated;
  int err;
  img->grid = (ZARN_GRID *)ZARNMalloc(1, sizeof(ZARN_GRID), &err);
  if (err) return err;
  ZARNInitGrid(img->grid);
  if (nvar <= 0) return 0;
  img->varName = (char **)ZARNMallocArray2D((size_t)nvar, ZARN_VARNAME_LENGTH, 1, &err);
  if (err) return err;
  // Empty names until the caller sets them, so that no print reads past a row.
  memset(img->varName[0], 0, (size_t)nvar * ZARN_VARNAME_LENGTH);
  int64_t n = (int64_t)nxyz * nvar;
  if (n <= 0) return -kErrTryAllocateMemoryVectorHavingNumber;
  if (n > INT_MAX) return -kErrMemoryAllocationMalloc;  // the record counts its values in an int
  // Zeroed values: a reader that stops early leaves zeros, never memory it did not write, and
  // the pages of values not yet read take no memory.
  img->var = (real *)zarn::detail::allocZeroed((size_t)n, sizeof(real), &err);
  return err;
}

void ZARNFreeImage(ZARN_IMAGE *img) {
  if (img == NULL) return;
  ZARNFree(img->grid);
  ZARNFreeArray2D((void **)img->varName);
  ZARNFree(img->var);
  // A freed image is an empty one: a second Free or a later call finds nothing to read.
  ZARNInitImage(img);
}

int ZARNCopyImage(ZARN_IMAGE *dst, ZARN_IMAGE *src) {
  RefusalCall call;
  if (dst == NULL || src == NULL || dst == src) return -kErrMemoryNotAllocated;
  int err = zarn::detail::checkImage(src);
  if (err) return err;
  err = ZARNMallocImage(dst, src->grid->nxyz, src->nvar);
  if (err) return err;
  ZARNCopyGrid(dst->grid, src->grid);
  dst->nvar = src->nvar;
  dst->nxyzv = src->nxyzv;
  if (src->nvar <= 0) return 0;
  memcpy(dst->varName[0], src->varName[0], (size_t)src->nvar * ZARN_VARNAME_LENGTH);
  memcpy(dst->var, src->var, (size_t)src->nxyzv * sizeof(real));
  return 0;
}

int ZARNPrintImage(ZARN_IMAGE *img, char *prefix, FILE *f) {
  RefusalCall call;
  if (f == NULL) return -kErrMemoryNotAllocated;
  int err = zarn::detail::checkImage(img);
  if (err) return err;
  if (prefix == NULL) prefix = (char *)"";
  zarn::detail::WorkArray<char> indent;
  err = zarn::detail::nestedPrefix(prefix, &indent);
  if (err) return err;
  fprintf(f, "%sgrid:\n", prefix);
  ZARNPrintGrid(img->grid, indent.get(), f);
  fprintf(f, "%snvar:  %8d\n", prefix, img->nvar);
  fprintf(f, "%snxyzv: %8d\n", prefix, img->nxyzv);
  fprintf(f, "%svarName:\n", prefix);
  for (int iv = 0; iv < img->nvar; iv++)
    fprintf(f, "%s%.*s\n", indent.get(), ZARN_VARNAME_LENGTH - 1, img->varName[iv]);
  return 0;
}

int ZARNValidateImage(ZARN_IMAGE *img, int extraNameLength, int *err) {
  RefusalCall call;
  if (err == NULL) return -kErrMemoryNotAllocated;
  *err = 0;
  if (img == NULL) return -kErrMemoryNotAllocated;
  *err = imageRefusal(*img, extraNameLength);
  return 0;
}

// The variable's values are one contiguous stretch: the vector transforms do the work.
static real *varValues(ZARN_IMAGE *img, int iv) { return img->var + (int64_t)iv * img->grid->nxyz; }

int ZARNTransformLinearImageVar(ZARN_IMAGE *img, int iv, real a, real b) {
  RefusalCall call;
  if (int err = zarn::detail::checkImage(img)) return err;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  return ZARNTransformLinearVector(varValues(img, iv), img->grid->nxyz, a, b);
}

int ZARNTransformExplicitImageVar(ZARN_IMAGE *img, int iv, int n, real *x, real *y) {
  RefusalCall call;
  if (int err = zarn::detail::checkImage(img)) return err;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  return ZARNTransformExplicitVector(varValues(img, iv), img->grid->nxyz, n, x, y);
}

int ZARNOMPTransformLinearImageVar(ZARN_IMAGE *img, int iv, real a, real b, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int err = zarn::detail::checkImage(img)) return err;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  return ZARNOMPTransformLinearVector(varValues(img, iv), img->grid->nxyz, a, b, nth);
}

int ZARNOMPTransformExplicitImageVar(ZARN_IMAGE *img, int iv, int n, real *x, real *y, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int err = zarn::detail::checkImage(img)) return err;
  if (badVarIndex(img, iv)) return -kErrIndexVariableOutRange;
  return ZARNOMPTransformExplicitVector(varValues(img, iv), img->grid->nxyz, n, x, y, nth);
}

}  // extern "C"
