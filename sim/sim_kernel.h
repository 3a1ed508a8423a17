/* The serial single-grid simulation kernels: one realization simulated node by node along a
   prepared path, followed by the post-processing paths. */
#ifndef ZARN_SIM_KERNEL_H
#define ZARN_SIM_KERNEL_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Simulates one realization in place in simImage along the path from pathStart (or the
   vector path from vectorPathStart), then re-simulates the nodes flagged for post-processing,
   writing the per-training-image statistics to report when it is not NULL. Returns 0, a
   negative error code, or the non-zero value returned by the progress callback. */
ZARN_API int ZARNSimOneReal(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *hxImage,
    ZARN_IMAGE *hyImage, ZARN_IMAGE *hzImage, real *hxValue, real *hyValue, real *hzValue,
    ZARN_IMAGE *azimuthImage, ZARN_IMAGE *dipImage, ZARN_IMAGE *plungeImage, real *azimuthValue,
    real *dipValue, real *plungeValue, BOOLEAN probabilityConstraintUsed,
    int ***softProbTiClassMap, real ***softProbTiPdf, int **softProbSimClassMap,
    int **softProbSimClassCount, int *softProbSimCount, real ***softProbOptLowerWidth,
    real ***softProbOptUpperWidth, real ***softProbOptLowerWidthMap,
    real ***softProbOptUpperWidthMap, BOOLEAN connectivityCheckUsed, int ***tiRefLabel,
    int ***tiRefClassLabelStart, int *connectSimLabelMax, int **connectSimLabelMap,
    int **connectSimClassIdMap, BOOLEAN blockDataUsed, real **blockTarget, real ***blockTolLow,
    real ***blockTolHigh, real **blockSum, int **blockCount, int **blockNodeStart,
    int **blockNodeList, real ***blockSD, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **ineqMin, real **ineqMax, int pathLength, int *path, int pathStart,
    int vectorPathLength, int *vectorPath, int vectorPathStart, int nsearchNeighborhood,
    ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood, int neighborOffsetTotalSize,
    int *neighborOffset, int **neighborOffsetTI, int *neighborStart, int *neighborhoodIndex,
    BOOLEAN *searchNeighborhoodWeightUnifFlag, real *dataMean, real **tiMean, real **tiSD,
    int **tiMissingCount, int *tiNodeMissingCount, BOOLEAN **tiNodeMissingFlag,
    BOOLEAN simGridAsTiAnyFlag, ZARN_RANDCONTEXT *randContext, int seedReal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* The twin of ZARNSimOneReal for homothety or rotation drawn within a range (usage 2): same
   arguments and results; every node scans its whole training image, drawing new ratios and
   angles at its first candidate that passes the candidate tests and after every 20 such
   candidates, and refuses a candidate whose mapped data event leaves the image.
   neighborOffsetTI is not read. */
ZARN_API int ZARNSimOneRealWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *hxImage,
    ZARN_IMAGE *hyImage, ZARN_IMAGE *hzImage, real *hxValue, real *hyValue, real *hzValue,
    ZARN_IMAGE *azimuthImage, ZARN_IMAGE *dipImage, ZARN_IMAGE *plungeImage, real *azimuthValue,
    real *dipValue, real *plungeValue, BOOLEAN probabilityConstraintUsed,
    int ***softProbTiClassMap, real ***softProbTiPdf, int **softProbSimClassMap,
    int **softProbSimClassCount, int *softProbSimCount, real ***softProbOptLowerWidth,
    real ***softProbOptUpperWidth, real ***softProbOptLowerWidthMap,
    real ***softProbOptUpperWidthMap, BOOLEAN connectivityCheckUsed, int ***tiRefLabel,
    int ***tiRefClassLabelStart, int *connectSimLabelMax, int **connectSimLabelMap,
    int **connectSimClassIdMap, BOOLEAN blockDataUsed, real **blockTarget, real ***blockTolLow,
    real ***blockTolHigh, real **blockSum, int **blockCount, int **blockNodeStart,
    int **blockNodeList, real ***blockSD, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **ineqMin, real **ineqMax, int pathLength, int *path, int pathStart,
    int vectorPathLength, int *vectorPath, int vectorPathStart, int nsearchNeighborhood,
    ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood, int neighborOffsetTotalSize,
    int *neighborOffset, int **neighborOffsetTI, int *neighborStart, int *neighborhoodIndex,
    BOOLEAN *searchNeighborhoodWeightUnifFlag, real *dataMean, real **tiMean, real **tiSD,
    int **tiMissingCount, int *tiNodeMissingCount, BOOLEAN **tiNodeMissingFlag,
    BOOLEAN simGridAsTiAnyFlag, ZARN_RANDCONTEXT *randContext, int seedReal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

ZARN_EXTERN_C_END

#endif
