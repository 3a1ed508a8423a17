// The arrays of the point-set record and the counts that size them: coordinates npoint,
// names nvar, values npoint * nvar.
#ifndef ZARN_POINTSET_COUNTS_HPP
#define ZARN_POINTSET_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/pointset.h"

#define ZARN_POINTSET_COUNTS(X, r)                                                        \
  X((r).npoint, "npoint", (r).x, "x", zarn::codes::kErrInvalidPointSetCoordinates, 0)     \
  X((r).npoint, "npoint", (r).y, "y", zarn::codes::kErrInvalidPointSetCoordinates, 0)     \
  X((r).npoint, "npoint", (r).z, "z", zarn::codes::kErrInvalidPointSetCoordinates, 0)     \
  X((r).nvar, "nvar", (r).varName, "varName", zarn::codes::kErrInvalidPointSetNvarToo, 0) \
  X((int64_t)(r).npoint * (r).nvar, "npoint * nvar", (r).var, "var", zarn::codes::kErrInvalidPointSetNvarToo, 0)

namespace zarn::detail {

// 0, or the code of the first count of the point set its array does not hold.
inline int recordCounts(const ZARN_POINTSET &ps, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_POINTSET_COUNTS, ps, nulls);
}

}  // namespace zarn::detail

#endif
