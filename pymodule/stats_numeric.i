/* Image statistics, the stored picture, data integration, and the numerical tools that Python
   reaches in their OpenMP forms; the serial numerical tools and the engine-only parallel value
   index stay C-only. */
%{
#include "core/image_stats.h"
#include "core/stored_picture.h"
#include "core/data_integration.h"
#include "core/numeric.h"
#include "analysis/variogram_range.h"
%}

/* The missing-value flags (one per grid node) go into a buffer the caller owns. */
%ignore ZARNOMPGetImageOneVarValueIndex;
%apply BOOLEAN *ZARN_NODE_FLAGS { BOOLEAN *flag };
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
%include "core/numeric.h"

%ignore ZARNComputeVariogramRangeApprox;
%include "analysis/variogram_range.h"
