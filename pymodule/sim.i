/* The parallel simulation engine: the OpenMP entry point and driver, the OpenMP kernel and the
   OpenMP preparation steps. The serial entry point and driver are used only by C callers. */
%{
#include "entry/zarn_entry.h"
%}

/* The drivers take validated input: the module validates it first, and the validation's code
   stands for the run when it is not 0. */
ZARN_RUN(ZARNOMPSim, arg3, 0, arg1, arg2, SimOutput)
ZARN_RUN(ZARNOMPSimStandard, arg4, zarn_validated_sim(arg1, arg2, arg4, arg5, arg6), arg1, arg2, SimOutput)
%ignore ZARNSim;
%include "entry/sim_entry.h"
%ignore ZARNSimStandard;
%include "sim/sim_driver.h"
%include "sim/omp_sim_prepare.h"
/* The flags these functions read through a BOOLEAN * argument are held to their rules. */
%apply BOOLEAN *ZARN_FLAG_ARGUMENT { BOOLEAN * };
%include "sim/omp_sim_kernel.h"
%clear BOOLEAN *;
