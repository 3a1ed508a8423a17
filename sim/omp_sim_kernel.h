/* The OpenMP single-grid simulation kernel: one realization simulated with a given number of
   threads, with the serial kernel's result for any thread count. */
#ifndef ZARN_OMP_SIM_KERNEL_H
#define ZARN_OMP_SIM_KERNEL_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Simulates one realization in place in simImage with nth threads: the path positions below
   scanParallelCount one at a time with the threads sharing the training-image scan, the
   others with the threads claiming nodes and waiting for earlier neighbours; then the
   post-processing paths and the statistics report. The arguments are those of ZARNSimOneReal,
   with globalPdfSyncFlag and globalPdfSyncNodePath (synchronisation points of the global
   probability constraint) after probabilityConstraintUsed, and scanParallelCount and nth last.
   Returns 0, a negative error code, or the non-zero value returned by the progress callback. */
ZARN_API int ZARNOMPSimOneReal(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *hxImage,
    ZARN_IMAGE *hyImage, ZARN_IMAGE *hzImage, real *hxValue, real *hyValue, real *hzValue,
    ZARN_IMAGE *azimuthImage, ZARN_IMAGE *dipImage, ZARN_IMAGE *plungeImage, real *azimuthValue,
    real *dipValue, real *plungeValue, BOOLEAN probabilityConstraintUsed,
    BOOLEAN globalPdfSyncFlag, int *globalPdfSyncNodePath,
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
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *),
    int scanParallelCount, int nth);

/* Simulates one realization as ZARNOMPSimOneReal does, with homothety and rotation drawn within
   their ranges per candidate (homothetyUsage or rotationUsage 2 in simInput): every candidate
   of a node's scan over its whole training image is read through the transform drawn for it.
   The path is simulated node-parallel only: scanParallelCount is not read. The homothety and
   rotation arguments are those of the range pre-transforms (lower bound and width); an image
   flagged in simInput needs both as its variables 0 and 1. */
ZARN_API int ZARNOMPSimOneRealWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *hxImage,
    ZARN_IMAGE *hyImage, ZARN_IMAGE *hzImage, real *hxValue, real *hyValue, real *hzValue,
    ZARN_IMAGE *azimuthImage, ZARN_IMAGE *dipImage, ZARN_IMAGE *plungeImage, real *azimuthValue,
    real *dipValue, real *plungeValue, BOOLEAN probabilityConstraintUsed,
    BOOLEAN globalPdfSyncFlag, int *globalPdfSyncNodePath,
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
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *),
    int scanParallelCount, int nth);

ZARN_EXTERN_C_END

#endif
