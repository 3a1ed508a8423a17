/* Distance-based connectivity curves of a one-variable image: for thresholds t spaced by step,
   the global connectivity indicator of the nodes whose signed distance to the foreground is at
   most t, and of the other informed nodes, with 6, 18 or 26 neighbours. The arrays are
   allocated for the caller, who releases them with ZARNFree. */
#ifndef ZARN_DISTANCE_CURVES_H
#define ZARN_DISTANCE_CURVES_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

ZARN_API int ZARNImageDistanceEuclideanConnectivity6GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose);
ZARN_API int ZARNImageDistanceEuclideanConnectivity18GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose);
ZARN_API int ZARNImageDistanceEuclideanConnectivity26GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose);
ZARN_API int ZARNImageDistanceL1Connectivity6GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose);
ZARN_API int ZARNImageDistanceL1Connectivity18GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose);
ZARN_API int ZARNImageDistanceL1Connectivity26GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose);

/* OpenMP forms: the thresholds dealt cyclically to nth threads; same results. */
ZARN_API int ZARNOMPImageDistanceEuclideanConnectivity6GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose, int nth);
ZARN_API int ZARNOMPImageDistanceEuclideanConnectivity18GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose, int nth);
ZARN_API int ZARNOMPImageDistanceEuclideanConnectivity26GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose, int nth);
ZARN_API int ZARNOMPImageDistanceL1Connectivity6GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose, int nth);
ZARN_API int ZARNOMPImageDistanceL1Connectivity18GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose, int nth);
ZARN_API int ZARNOMPImageDistanceL1Connectivity26GlobalIndicatorCurve(
             ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
             real **gammaComplement, BOOLEAN verbose, int nth);

ZARN_EXTERN_C_END

#endif
