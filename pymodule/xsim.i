/* Cross-section simulation: the section parameters with their allocators, the input records the
   section path is built from with the pointer cell of the input, and the OpenMP section path
   builder. The serial builder is C-only. */
%{
#include "xsim/zarn_xsim.h"
%}

%include "xsim/xsection_parameters.h"
ZARN_CLASS_HOOKS(zarn_XSectionParameters)
ZARN_ALLOCATORS(ZARN_XSECTIONPARAMETERS)

%include "xsim/xsim_input.h"
ZARN_CLASS_HOOKS(zarn_XSubSimInput)
ZARN_CLASS_HOOKS(zarn_XSimInput)
ZARN_ALLOCATORS(ZARN_XSUBSIMINPUT)
ZARN_ALLOCATORS(ZARN_XSIMINPUT)
ZARN_POINTER_CELL(ZARN_XSIMINPUT)

%ignore ZARNXSimComputeXSectionPath;
%include "xsim/xsection_path.h"
