// The arrays of the class-of-values record and the count that sizes them: nclass entries each.
#ifndef ZARN_CLASS_OF_VALUES_COUNTS_HPP
#define ZARN_CLASS_OF_VALUES_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "siminput/class_of_values.h"

#define ZARN_CLASS_OF_VALUES_COUNTS(X, r)                                                                    \
  X((r).nclass, "nclass", (r).ninterval, "ninterval",                                                        \
    zarn::codes::kErrClassValuesInvalidNumberClassLarge, zarn::codes::kErrClassValuesNullPointerNinterval)   \
  X((r).nclass, "nclass", (r).intervalInf, "intervalInf",                                                    \
    zarn::codes::kErrClassValuesInvalidNumberClassLarge, zarn::codes::kErrClassValuesNullPointerIntervalInf) \
  X((r).nclass, "nclass", (r).intervalSup, "intervalSup",                                                    \
    zarn::codes::kErrClassValuesInvalidNumberClassLarge, zarn::codes::kErrClassValuesNullPointerIntervalSup)

namespace zarn::detail {

// 0, or the code of the first count of the classes their arrays do not hold: nclass against
// the three arrays, then ninterval[i] against the bound rows of class i. The classes' own
// validation names their missing arrays: only sizes are checked here.
inline int recordCounts(const ZARN_CLASSOFVALUES &c, Nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_CLASS_OF_VALUES_COUNTS, c, Nulls::kept)) return e;
  const int rowCode = -codes::kErrClassValuesInvalidNumberIntervalLarge;
  if (int e = checkRows(c.ninterval, c.intervalInf, c.nclass, rowCode, "intervalInf", "ninterval")) return e;
  return checkRows(c.ninterval, c.intervalSup, c.nclass, rowCode, "intervalSup", "ninterval");
}

inline int recordCounts(const ZARN_CLASSOFVALUES *c, Nulls nulls) { return c == nullptr ? 0 : recordCounts(*c, nulls); }

// 0, or the code the validation gives the first bound table of the classes that a writer would
// read and is missing: with Nulls::refused the three tables while nclass is positive, then
// (either way) class by class its lower and upper rows while its ninterval is positive.
inline int classRows(const ZARN_CLASSOFVALUES &c, Nulls tables) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_CLASS_OF_VALUES_COUNTS, c, tables)) return e;
  const int64_t n = c.nclass;
  if (!walkable(c.ninterval, n, sizeof(int)) || !walkable(c.intervalInf, n, sizeof(real *)) ||
      !walkable(c.intervalSup, n, sizeof(real *)))
    return 0;
  for (int64_t i = 0; i < n; i++) {
    if (c.ninterval[i] <= 0) continue;
    if (c.intervalInf[i] == nullptr)
      return refuse(-codes::kErrClassValuesNullPointerIntervalInf, {"intervalInf", i}, kNotSet);
    if (c.intervalSup[i] == nullptr)
      return refuse(-codes::kErrClassValuesNullPointerIntervalSup, {"intervalSup", i}, kNotSet);
  }
  return 0;
}

// The same for classes a record may lack, in field classOfValues of the record walked: NULL
// passes, unless tables is Nulls::refused, which gives nullCode (the code the validation of the
// record that holds them gives their absence), noted on the field.
inline int classRows(const ZARN_CLASSOFVALUES *c, Nulls tables, int nullCode = 0) {
  if (c == nullptr) return tables == Nulls::refused && nullCode != 0 ? refuse(nullCode, "classOfValues", kNotSet) : 0;
  FieldScope scope("classOfValues");
  return classRows(*c, tables);
}

}  // namespace zarn::detail

#endif
