// The arrays of the class-of-values record and the count that sizes them: nclass entries each.
#ifndef ZARN_CLASS_OF_VALUES_COUNTS_HPP
#define ZARN_CLASS_OF_VALUES_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "siminput/class_of_values.h"

#define ZARN_CLASS_OF_VALUES_COUNTS(X, r)                                             \
  X((r).nclass, (r).ninterval, zarn::codes::kErrClassValuesInvalidNumberClassLarge,   \
    zarn::codes::kErrClassValuesNullPointerNinterval)                                 \
  X((r).nclass, (r).intervalInf, zarn::codes::kErrClassValuesInvalidNumberClassLarge, \
    zarn::codes::kErrClassValuesNullPointerIntervalInf)                               \
  X((r).nclass, (r).intervalSup, zarn::codes::kErrClassValuesInvalidNumberClassLarge, \
    zarn::codes::kErrClassValuesNullPointerIntervalSup)

namespace zarn::detail {

// 0, or the code of the first count of the classes their arrays do not hold: nclass against
// the three arrays, then ninterval[i] against the bound rows of class i. The classes' own
// validation names their missing arrays: only sizes are checked here.
inline int recordCounts(const ZARN_CLASSOFVALUES &c, Nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_CLASS_OF_VALUES_COUNTS, c, Nulls::kept)) return e;
  const int rowCode = -codes::kErrClassValuesInvalidNumberIntervalLarge;
  if (int e = checkRows(c.ninterval, c.intervalInf, c.nclass, rowCode)) return e;
  return checkRows(c.ninterval, c.intervalSup, c.nclass, rowCode);
}

inline int recordCounts(const ZARN_CLASSOFVALUES *c, Nulls nulls) { return c == nullptr ? 0 : recordCounts(*c, nulls); }

}  // namespace zarn::detail

#endif
