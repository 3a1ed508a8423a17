/* Cross-section simulation: the section parameters with their allocators, the input records the
   section path is built from, and the OpenMP section path builder. The serial builder is
   C-only. */
%{
#include "xsim/zarn_xsim.h"
%}

%include "cmalloc.i"

%include "xsim/xsection_parameters.h"
%allocators(ZARN_XSECTIONPARAMETERS);

%include "xsim/xsim_input.h"
%allocators(ZARN_XSUBSIMINPUT);
%allocators(ZARN_XSIMINPUT);

%ignore ZARNXSimComputeXSectionPath;
%include "xsim/xsection_path.h"
