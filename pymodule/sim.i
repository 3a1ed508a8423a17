/* The parallel simulation engine: the OpenMP entry point and driver, the OpenMP kernel and the
   OpenMP preparation steps. The serial entry point and driver are used only by C callers. */
%{
#include "entry/zarn_entry.h"
%}

%ignore ZARNSim;
%include "entry/sim_entry.h"
%ignore ZARNSimStandard;
%include "sim/sim_driver.h"
%include "sim/omp_sim_prepare.h"
%include "sim/omp_sim_kernel.h"
