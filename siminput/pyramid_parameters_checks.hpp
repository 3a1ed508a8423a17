// Internal C++ checks of the pyramid parameter records, shared by their validations and by the
// writers of the text input files: each reads its record only and gives 0 or the code of the
// first field it refuses, recorded with its name.
#ifndef ZARN_PYRAMID_PARAMETERS_CHECKS_HPP
#define ZARN_PYRAMID_PARAMETERS_CHECKS_HPP

#include "core/progress.h"
#include "siminput/pyramid_parameters.h"

namespace zarn::detail {

// The level count, the counts against the arrays, the reduction steps level by level and the
// simulation mode of the general record.
int pyramidStepsCheck(const ZARN_PYRAMIDGENERALPARAMETERS &p);
// The factors of each level, of a record that passed pyramidStepsCheck.
int pyramidFactorsCheck(const ZARN_PYRAMIDGENERALPARAMETERS &p);
// Both, in that order: the check of the general record's validation.
int pyramidGeneralParametersCheck(const ZARN_PYRAMIDGENERALPARAMETERS &p);

// The level count, the counts against the arrays, the pyramid type, then the classes of a
// custom categorical pyramid. *failure receives the abort of the monitor (pm may be NULL),
// which ends a validation without a verdict.
int pyramidParametersCheck(const ZARN_PYRAMIDPARAMETERS &p, const ZARN_PROGRESSMONITOR *pm, int *failure);

}  // namespace zarn::detail

#endif
