// The arrays of the image record and the counts that size them: values nxyzv, names nvar.
#ifndef ZARN_IMAGE_COUNTS_HPP
#define ZARN_IMAGE_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image.h"

#define ZARN_IMAGE_COUNTS(X, r)                                          \
  X((r).nvar, (r).varName, zarn::codes::kErrInvalidImageNvarTooLarge, 0) \
  X((r).nxyzv, (r).var, zarn::codes::kErrInvalidImageNxyzvTooLarge, 0)

#endif
