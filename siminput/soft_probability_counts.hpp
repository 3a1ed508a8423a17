// The arrays of the probability-constraint record and the count that sizes them: the global pdf
// holds one value per class of its classes of values.
#ifndef ZARN_SOFT_PROBABILITY_COUNTS_HPP
#define ZARN_SOFT_PROBABILITY_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "siminput/soft_probability.h"

#define ZARN_SOFT_PROBABILITY_COUNTS(X, r)                                       \
  X((r).classOfValues != nullptr ? (r).classOfValues->nclass : 0, (r).globalPdf, \
    zarn::codes::kErrProbabilityConstraintInvalidNumberClassLarge, 0)

#endif
