/* Validation of a cross-section input: checks the global settings, the section parameters and
   every sub-input present, and completes the sub-inputs in place. */
#ifndef ZARN_XSIM_INPUT_VALIDATE_H
#define ZARN_XSIM_INPUT_VALIDATE_H

#include "core/zarn_types.h"
#include "core/progress.h"
#include "xsim/xsim_input.h"

ZARN_EXTERN_C_BEGIN

/* Checks the input and completes its sub-inputs. *inputError receives the first input error;
   the result is 0, a system failure (allocation, -1000 on abort, a non-zero callback result, a
   failed range approximation) or -1841 for a simulation name holding a path separator. */
#define ZARN_COUNTS_CHECKED_ZARNValidateXSimInput
ZARN_API int ZARNValidateXSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_PROGRESSMONITOR *progressMonitor,
                                   int (*callback)(ZARN_PROGRESSMONITOR *), int *inputError);
/* The same, the variogram ranges of the training images computed with nth threads. */
ZARN_API int ZARNOMPValidateXSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_PROGRESSMONITOR *progressMonitor,
                                      int (*callback)(ZARN_PROGRESSMONITOR *), int *inputError, int nth);
/* Checks one sub-input against its parent on the grid of its section type and completes it
   (search radii and anisotropy ratios, missing values at masked cells of the transform images,
   renormalised local pdfs). */
#define ZARN_COUNTS_CHECKED_ZARNValidateXSubSimInput
ZARN_API int ZARNValidateXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, ZARN_XSIMINPUT *xSimInput,
                                      ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                      int *inputError);
/* The same, the variogram ranges computed with nth threads. */
ZARN_API int ZARNOMPValidateXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, ZARN_XSIMINPUT *xSimInput,
                                         ZARN_PROGRESSMONITOR *progressMonitor,
                                         int (*callback)(ZARN_PROGRESSMONITOR *), int *inputError, int nth);

ZARN_EXTERN_C_END

#endif
