/* Image statistics, the stored picture, data integration, and the numerical tools that Python
   reaches in their OpenMP forms; the serial numerical tools and the engine-only parallel value
   index stay C-only. */
%{
#include "core/image_stats.h"
#include "core/stored_picture.h"
#include "core/data_integration.h"
#include "analysis/numeric.h"
#include "analysis/variogram_range.h"
%}

/* The missing-value flags (one per grid node) are written into a buffer the caller owns (a NumPy
   array of one-byte elements holding at least nxyz entries), never into the text of a str. */
%ignore ZARNOMPGetImageOneVarValueIndex;
%apply BOOLEAN *ZARN_FLAG_BUFFER { BOOLEAN *flag };
%typemap(check) BOOLEAN *flag %{
  if (flagLength$argnum >= 0 && arg1 && arg1->grid && flagLength$argnum < arg1->grid->nxyz) {
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', argument $argnum holds fewer flags than the grid has nodes");
  }
%}
%include "core/image_stats.h"
%clear BOOLEAN *flag;
%include "core/stored_picture.h"
%include "core/data_integration.h"

%ignore ZARNComputeIQRofReal;
%ignore ZARNComputeNewVarValueNormal;
%ignore ZARNComputeNewVarValueUniform;
%ignore ZARNConfidenceNormal;
%ignore ZARNComputeRotationMatrix;
%ignore ZARNPdfToCdf;
%ignore ZARNQuantileFromCdf;
%ignore ZARNTransformLinearVector;
%ignore ZARNTransformExplicitVector;
%include "analysis/numeric.h"

%ignore ZARNComputeVariogramRangeApprox;
%include "analysis/variogram_range.h"
