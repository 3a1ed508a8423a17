/* The section path of a cross-section run: the ordered (section type, location) pairs that
   the run simulates. */
#ifndef ZARN_XSECTION_PATH_H
#define ZARN_XSECTION_PATH_H

#include "core/zarn_types.h"
#include "core/progress.h"
#include "core/random.h"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"

ZARN_EXTERN_C_BEGIN

/* Builds the section path of p for the input in and stores it in p, in place of the path p
   held; a manual path is left as given. rand is drawn from in the random mode only, and the
   monitor and callback only issue warning 80. */
ZARN_API int ZARNXSimComputeXSectionPath(ZARN_XSECTIONPARAMETERS *p, ZARN_XSIMINPUT *in, ZARN_RANDCONTEXT *rand,
                                         ZARN_PROGRESSMONITOR *monitor,
                                         int (*progressMonitorUpdate)(ZARN_PROGRESSMONITOR *));

/* The same path, with the training-image range approximations run on nth threads. */
ZARN_API int ZARNOMPXSimComputeXSectionPath(ZARN_XSECTIONPARAMETERS *p, ZARN_XSIMINPUT *in, ZARN_RANDCONTEXT *rand,
                                            ZARN_PROGRESSMONITOR *monitor,
                                            int (*progressMonitorUpdate)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
