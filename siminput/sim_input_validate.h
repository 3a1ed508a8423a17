/* Validation of a simulation input: checks every part of it and completes it in place. */
#ifndef ZARN_SIM_INPUT_VALIDATE_H
#define ZARN_SIM_INPUT_VALIDATE_H

#include "core/zarn_types.h"
#include "core/progress.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Checks the input and completes it (search radii and anisotropy ratios, rotation flags,
   missing values at masked cells of the transform images, renormalised pdfs). *error receives
   the first input error; the return value is 0, a system failure (allocation, -1000 on abort,
   a non-zero callback result, a failed range approximation) or -1841 for a simulation name
   holding a path separator. */
#define ZARN_COUNTS_CHECKED_ZARNValidateSimInput
ZARN_API int ZARNValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                                  int (*callback)(ZARN_PROGRESSMONITOR *), int *error);
/* The same, the variogram ranges of the training images computed with nth threads. */
ZARN_API int ZARNOMPValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                                     int (*callback)(ZARN_PROGRESSMONITOR *), int *error, int nth);

ZARN_EXTERN_C_END

#endif
