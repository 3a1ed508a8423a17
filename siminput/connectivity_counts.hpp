// The records a connectivity constraint holds: its classes and its reference image.
#ifndef ZARN_CONNECTIVITY_COUNTS_HPP
#define ZARN_CONNECTIVITY_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/image_counts.hpp"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/connectivity.h"

namespace zarn::detail {

inline int recordCounts(const ZARN_CONNECTIVITY &c, Nulls nulls) {
  if (int e = fieldCounts("classOfValues", c.classOfValues, nulls)) return e;
  return fieldCounts("refConnectivityImage", c.refConnectivityImage, nulls);
}

// The text form names its reference image: only its classes hold counted arrays.
inline int recordCounts(const ZARN_CONNECTIVITYASCII &c, Nulls nulls) {
  return fieldCounts("classOfValues", c.classOfValues, nulls);
}

// 0, or the code of the first bound row of the classes the printer of c reads that is missing:
// the classes are printed for a usage other than 0, those of the text form always.
inline int printedRows(const ZARN_CONNECTIVITY &c) {
  return c.connectivityConstraintUsage != 0 ? classRows(c.classOfValues, Nulls::kept) : 0;
}

inline int printedRows(const ZARN_CONNECTIVITYASCII &c) { return classRows(c.classOfValues, Nulls::kept); }

}  // namespace zarn::detail

#endif
