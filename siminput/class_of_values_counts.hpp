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

#endif
