// The arrays of the image record and the counts that size them: values nxyzv, names nvar.
#ifndef ZARN_IMAGE_COUNTS_HPP
#define ZARN_IMAGE_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image.h"

#define ZARN_IMAGE_COUNTS(X, r)                                                             \
  X((r).nvar, "nvar", (r).varName, "varName", zarn::codes::kErrInvalidImageNvarTooLarge, 0) \
  X((r).nxyzv, "nxyzv", (r).var, "var", zarn::codes::kErrInvalidImageNxyzvTooLarge, 0)

namespace zarn::detail {

// A grid holds no arrays.
inline int recordCounts(const ZARN_GRID &, Nulls) { return 0; }

// 0, or the code of the first count of the image its array does not hold.
inline int recordCounts(const ZARN_IMAGE &img, Nulls nulls) { return ZARN_CHECK_COUNTS(ZARN_IMAGE_COUNTS, img, nulls); }

// The same for an image a record may lack (NULL passes).
inline int recordCounts(const ZARN_IMAGE *img, Nulls nulls) { return img == nullptr ? 0 : recordCounts(*img, nulls); }

}  // namespace zarn::detail

#endif
