/* Pyramid construction and initial content of the levels: Python offers the OpenMP forms; the
   serial forms, the variable count and the level preparation stay C-only. The per-level
   arguments are arrays of pointers, made with the helpers below. */
%{
#include "pyramid/zarn_pyramid.h"
%}

#ifndef ZARN_SWIG_POINTER_ARRAYS
#define ZARN_SWIG_POINTER_ARRAYS
%array_functions(int *, intp_array);
%array_functions(real *, realp_array);
#endif
%array_functions(int **, intpp_array);
%array_functions(real **, realpp_array);
%array_functions(BOOLEAN **, BOOLEANpp_array);
%array_functions(ZARN_IMAGE *, ZARN_IMAGEp_array);

%ignore ZARNSimComputePyramidNvar;
%ignore ZARNSimComputePyramid;
%ignore ZARNSimComputePyramidInitialSim;
%include "pyramid/pyramid_build.h"
