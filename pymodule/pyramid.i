/* Pyramid construction and initial content of the levels: Python offers the OpenMP forms; the
   serial forms, the variable count and the level preparation stay C-only. */
%{
#include "pyramid/zarn_pyramid.h"
%}

%ignore ZARNSimComputePyramidNvar;
%ignore ZARNSimComputePyramid;
%ignore ZARNSimComputePyramidInitialSim;
%include "pyramid/pyramid_build.h"
