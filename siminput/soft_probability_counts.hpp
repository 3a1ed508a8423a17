// The arrays of the probability-constraint record and the count that sizes them: the global pdf
// holds one value per class of its classes of values.
#ifndef ZARN_SOFT_PROBABILITY_COUNTS_HPP
#define ZARN_SOFT_PROBABILITY_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image_counts.hpp"
#include "core/zarn_constants.h"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/soft_probability.h"

// The support radius is one value and the dynamic threshold a fixed set, read whole when present.
#define ZARN_SOFT_PROBABILITY_COUNTS(X, r)                                                                            \
  X((r).classOfValues != nullptr ? (r).classOfValues->nclass : 0, "classOfValues.nclass", (r).globalPdf, "globalPdf", \
    zarn::codes::kErrProbabilityConstraintInvalidNumberClassLarge, 0)                                                 \
  X(1, "", (r).localPdfSupportRadius, "localPdfSupportRadius",                                                        \
    zarn::codes::kErrProbabilityConstraintInvalidSupportRadius, 0)                                                    \
  X(ZARN_NDYNAMICTHRESHOLDPARAMETERS, "", (r).dynamicThresholdParameters, "dynamicThresholdParameters",               \
    zarn::codes::kErrProbabilityConstraintInvalidParametersDynamic, 0)

namespace zarn::detail {

// 0, or the code of the first count of the probability constraint, its classes or its local
// pdf image that its array does not hold (the same for the text form, which names the image).
template <class P>
int softProbabilityCounts(const P &p, Nulls nulls) {
  if (int e = fieldCounts("classOfValues", p.classOfValues, nulls)) return e;
  return ZARN_CHECK_COUNTS(ZARN_SOFT_PROBABILITY_COUNTS, p, nulls);
}

inline int recordCounts(const ZARN_SOFTPROBABILITY &p, Nulls nulls) {
  if (int e = softProbabilityCounts(p, nulls)) return e;
  return fieldCounts("localPdfImage", p.localPdfImage, nulls);
}

inline int recordCounts(const ZARN_SOFTPROBABILITYASCII &p, Nulls nulls) { return softProbabilityCounts(p, nulls); }

// 0, or the code of the first bound row of the classes the printer of p reads that is missing:
// the classes are printed for a usage other than 0, those of the text form always.
inline int printedRows(const ZARN_SOFTPROBABILITY &p) {
  return p.probabilityConstraintUsage != 0 ? classRows(p.classOfValues, Nulls::kept) : 0;
}

inline int printedRows(const ZARN_SOFTPROBABILITYASCII &p) { return classRows(p.classOfValues, Nulls::kept); }

}  // namespace zarn::detail

#endif
