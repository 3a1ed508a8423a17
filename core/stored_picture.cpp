// The stored picture, kept as run lengths in read-only data and expanded on request.
#include "core/stored_picture.h"

#include <stdio.h>

#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

struct Run {
  unsigned char category;
  int length;
};

constexpr Run kRuns[] = {
#include "core/stored_picture_data.inc"
};

constexpr int kSide = 365;
constexpr int kNodes = kSide * kSide;

// A negative category matches every run, so countOf(-1) is the total length; being constexpr, the
// sum is taken at compile time.
constexpr long countOf(int category) {
  long n = 0;
  for (const Run &r : kRuns)
    if (category < 0 || r.category == category) n += r.length;
  return n;
}

// The expansion in ZARNImageEE writes with no bound of its own: this equality keeps it to exactly
// kNodes values, 365 * 365 = 133225.
static_assert(countOf(-1) == kNodes, "the runs cover the picture exactly");
// The three counts add up to the same 133225.
static_assert(countOf(0) == 44700 && countOf(1) == 43148 && countOf(2) == 45377,
              "category counts of the picture");

}  // namespace

extern "C" {

int ZARNImageEE(ZARN_IMAGE *img) {
  // Opened before the null check, so that even that refusal forgets what an earlier call recorded.
  zarn::detail::RefusalCall call;
  if (img == NULL) return -kErrMemoryNotAllocated;
  int err = ZARNMallocImage(img, kNodes, 1);
  if (err) return err;
  ZARN_GRID *g = img->grid;
  g->nx = g->ny = kSide;
  g->nz = 1;
  g->sx = g->sy = g->sz = 1.0;
  g->ox = g->oy = g->oz = 0.0;
  // With nz = 1 the single layer is the whole grid, hence one count for both.
  g->nxy = g->nxyz = kNodes;
  img->nvar = 1;
  img->nxyzv = kNodes;
  snprintf(img->varName[0], ZARN_VARNAME_LENGTH, "%s", "surprise");
  real *v = img->var;
  for (const Run &r : kRuns)
    for (int k = 0; k < r.length; k++) *v++ = (real)r.category;
  return 0;
}

}  // extern "C"
