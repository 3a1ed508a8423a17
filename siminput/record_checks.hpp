// The read-only checks of the sub-records of a simulation input: each states the rules of its
// record once, for its validation, which completes the record after it, and for the writers of
// the text input files, which call it at the item they write and leave the record unchanged.
#ifndef ZARN_RECORD_CHECKS_HPP
#define ZARN_RECORD_CHECKS_HPP

#include "core/progress.h"
#include "core/zarn_constants.h"
#include "siminput/class_of_values.h"
#include "siminput/connectivity.h"
#include "siminput/soft_probability.h"

namespace zarn::detail {

// 0, or the code of the first field of the classes that is invalid, recorded with its name:
// the class count, the three tables, the counts against them, then class by class its
// interval count, its bound rows and each interval against itself and the earlier classes.
int classOfValuesRefusal(const ZARN_CLASSOFVALUES &c);

// 0, or the code of the first field of an active probability constraint that is refused,
// recorded with its name: usage, classes, the global pdf or the local pdf image with its
// support, then the comparison and its threshold. *failure receives the abort of the monitor
// pm (NULL for none), which ends the validation without a verdict.
int softProbabilityRefusal(const ZARN_SOFTPROBABILITY &p, const ZARN_PROGRESSMONITOR *pm, int *failure);

// 0, or the code of the first field of an active connectivity constraint that is refused,
// recorded with its name: usage and type, the classes, the label name, then the reference (the
// training image, with the pattern check's distance and threshold, or an image of one variable).
int connectivityRefusal(const ZARN_CONNECTIVITY &c);

// Whether a training-image count lies within its bounds, 1 to ZARN_MAX_NTRAINIMAGE: what a
// reader asks before it reads an array by the count.
inline bool trainImageCountFits(int nti) { return nti >= 1 && nti <= ZARN_MAX_NTRAINIMAGE; }

// 0, or the code of a training-image count out of its bounds, recorded as field "ntrainImage".
int trainImageCountRefusal(int nti);

}  // namespace zarn::detail

#endif
