/* The simulation input and output records, their validation, the version line and the notice
   banner. The OpenMP validation is used only inside the engine and stays C-only. */
%{
#include "siminput/zarn_siminput.h"
%}

%include "cmalloc.i"
%include "carrays.i"

%include "siminput/sim_input.h"
%allocators(ZARN_SIMINPUT);
%allocators(ZARN_RESCALINGMODE);
%array_functions(ZARN_RESCALINGMODE, ZARN_RESCALINGMODE_array);

%include "siminput/sim_output.h"
%allocators(ZARN_SIMOUTPUT);

%ignore ZARNOMPValidateSimInput;
%include "siminput/sim_input_validate.h"
%include "siminput/version.h"
