// The image checks and the result image of the moving averages: the box averages here and
// the search-neighbourhood average beside the neighbourhoods.
#ifndef ZARN_MOVING_AVERAGE_IMAGES_HPP
#define ZARN_MOVING_AVERAGE_IMAGES_HPP

#include <stdio.h>

#include "core/grid.h"
#include "core/image.h"
#include "core/zarn_constants.h"

namespace zarn::detail {

// An input or output record a moving average cannot work with.
inline bool badAverageImages(const ZARN_IMAGE *in, const ZARN_IMAGE *out) {
  return in == NULL || out == NULL || in == out || in->grid == NULL || in->var == NULL ||
         in->varName == NULL || in->nvar < 1;
}

// Allocates out with the grid and variables of in, names carrying the suffix.
inline int prepareSameGrid(ZARN_IMAGE *in, ZARN_IMAGE *out, const char *suffix) {
  int err = ZARNMallocImage(out, in->grid->nxyz, in->nvar);
  if (err) return err;
  ZARNCopyGrid(out->grid, in->grid);
  out->nvar = in->nvar;
  out->nxyzv = in->nxyzv;
  for (int v = 0; v < in->nvar; v++)
    snprintf(out->varName[v], ZARN_VARNAME_LENGTH, "%s%s", in->varName[v], suffix);
  return 0;
}

}  // namespace zarn::detail

#endif
