/* Cross-section simulation: the section parameters with their allocators, the input records with
   their init, release, print and validation, the pointer cell of the input, the text-form records
   with their converters, the output record, the OpenMP section path builder, and the OpenMP entry
   point and core with the version line and banner of their reports. The serial builder, entry
   point and core, the OpenMP validations and the step inputs are C-only. */
%{
#include "xsim/zarn_xsim.h"
%}

%include "xsim/xsection_parameters.h"
ZARN_CLASS_HOOKS(zarn_XSectionParameters)
ZARN_ALLOCATORS(ZARN_XSECTIONPARAMETERS)

ZARN_FLAG_ARRAY_FIELDS
%include "xsim/xsim_input.h"
ZARN_END_FLAG_ARRAY_FIELDS
ZARN_CLASS_HOOKS(zarn_XSubSimInput)
ZARN_CLASS_HOOKS(zarn_XSimInput)
ZARN_ALLOCATORS(ZARN_XSUBSIMINPUT)
ZARN_ALLOCATORS(ZARN_XSIMINPUT)
ZARN_POINTER_CELL(ZARN_XSIMINPUT)
ZARN_CLASS_HOOKS(zarn_XSimOutput)
ZARN_ALLOCATORS(ZARN_XSIMOUTPUT)

ZARN_FLAG_ARRAY_FIELDS
%include "xsim/xsim_input_ascii.h"
ZARN_END_FLAG_ARRAY_FIELDS
ZARN_CLASS_HOOKS(zarn_XSubSimInputASCII)
ZARN_CLASS_HOOKS(zarn_XSimInputASCII)

%ignore ZARNOMPValidateXSimInput;
%ignore ZARNOMPValidateXSubSimInput;
%include "xsim/xsim_input_validate.h"

%ignore ZARNXSimComputeXSectionPath;
%include "xsim/xsection_path.h"

/* The core takes validated input: the module validates it first. */
ZARN_RUN(ZARNOMPXSim, arg3, 0, arg1, arg2, XSimOutput)
ZARN_RUN(ZARNOMPXSimCore, arg4, zarn_validated_xsim(arg1, arg2, arg4, arg5, arg6), arg1, arg2, XSimOutput)
%ignore ZARNXSim;
%ignore ZARNXSimCore;
%ignore ZARNXSimPrepareOutput;
%include "xsim/xsim_driver.h"
