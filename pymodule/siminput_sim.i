/* The simulation input and output records, their validation, the version line and the notice
   banner, and the pointer cell through which a new input comes back. The OpenMP validation is
   used only inside the engine and stays C-only. */
%{
#include "siminput/zarn_siminput.h"
%}

ZARN_FLAG_ARRAY_FIELDS
%include "siminput/sim_input.h"
ZARN_END_FLAG_ARRAY_FIELDS
ZARN_CLASS_HOOKS(zarn_simInput)
ZARN_ALLOCATORS(ZARN_SIMINPUT)
ZARN_POINTER_CELL(ZARN_SIMINPUT)

%include "siminput/sim_output.h"
ZARN_CLASS_HOOKS(zarn_simOutput)
ZARN_ALLOCATORS(ZARN_SIMOUTPUT)

%ignore ZARNOMPValidateSimInput;
%include "siminput/sim_input_validate.h"
%include "siminput/version.h"
