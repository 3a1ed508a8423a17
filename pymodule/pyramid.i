/* Pyramid construction, initial content, simulation of the levels and the pyramid driver: Python
   offers the OpenMP forms; the serial forms, the variable count and the level preparation stay
   C-only. */
%{
#include "pyramid/zarn_pyramid.h"
%}

%ignore ZARNSimComputePyramidNvar;
%ignore ZARNSimComputePyramid;
%ignore ZARNSimComputePyramidInitialSim;
%include "pyramid/pyramid_build.h"

%ignore ZARNSimPyramidSingleLevel;
%ignore ZARNSimPyramidSingleLevelWithVariableTransform;
%ignore ZARNSimPyramidLevelCondToCoarse;
%ignore ZARNSimPyramidLevelCondToCoarseWithVariableTransform;
%ignore ZARNSimPyramidLevelCondToFine;
%ignore ZARNSimPyramidLevelCondToFineWithVariableTransform;
%ignore ZARNSimPyramidAllLevelOneByOne;
%ignore ZARNSimPyramidAllLevelOneByOneWithVariableTransform;
/* The flags these functions read through a BOOLEAN * argument are held to their rules. */
%apply BOOLEAN *ZARN_FLAG_ARGUMENT { BOOLEAN * };
%include "pyramid/pyramid_level_sim.h"
%clear BOOLEAN *;

/* The driver takes validated input: the module validates it first. */
ZARN_RUN(ZARNOMPSimPyramid, arg4, zarn_validated_sim(arg1, arg2, arg4, arg5, arg6), arg1, arg2, SimOutput)
%ignore ZARNSimPyramid;
%include "pyramid/pyramid_driver.h"
