// The body both OpenMP single-grid kernels share: the plain kernel maps the event lags once per
// node, its twin draws homothety and rotation per candidate.
#ifndef ZARN_OMP_SIM_KERNEL_INTERNAL_HPP
#define ZARN_OMP_SIM_KERNEL_INTERNAL_HPP

#include "sim/omp_sim_kernel.h"

// The argument list of the OpenMP kernels, and the same names as arguments.
#define ZARN_OMP_SIM_ONE_REAL_PARAMS \
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage, \
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *hxImage, ZARN_IMAGE *hyImage, \
    ZARN_IMAGE *hzImage, real *hxValue, real *hyValue, real *hzValue, ZARN_IMAGE *azimuthImage, \
    ZARN_IMAGE *dipImage, ZARN_IMAGE *plungeImage, real *azimuthValue, real *dipValue, real *plungeValue, \
    BOOLEAN probabilityConstraintUsed, BOOLEAN globalPdfSyncFlag, int *globalPdfSyncNodePath, \
    int ***softProbTiClassMap, real ***softProbTiPdf, int **softProbSimClassMap, int **softProbSimClassCount, \
    int *softProbSimCount, real ***softProbOptLowerWidth, real ***softProbOptUpperWidth, \
    real ***softProbOptLowerWidthMap, real ***softProbOptUpperWidthMap, BOOLEAN connectivityCheckUsed, \
    int ***tiRefLabel, int ***tiRefClassLabelStart, int *connectSimLabelMax, int **connectSimLabelMap, \
    int **connectSimClassIdMap, BOOLEAN blockDataUsed, real **blockTarget, real ***blockTolLow, \
    real ***blockTolHigh, real **blockSum, int **blockCount, int **blockNodeStart, int **blockNodeList, \
    real ***blockSD, int *nodeStatus, BOOLEAN inequalityDataFlag, real **ineqMin, real **ineqMax, \
    int pathLength, int *path, int pathStart, int vectorPathLength, int *vectorPath, int vectorPathStart, \
    int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood, int neighborOffsetTotalSize, \
    int *neighborOffset, int **neighborOffsetTI, int *neighborStart, int *neighborhoodIndex, \
    BOOLEAN *searchNeighborhoodWeightUnifFlag, real *dataMean, real **tiMean, real **tiSD, \
    int **tiMissingCount, int *tiNodeMissingCount, BOOLEAN **tiNodeMissingFlag, BOOLEAN simGridAsTiAnyFlag, \
    ZARN_RANDCONTEXT *randContext, int seedReal, FILE *report, ZARN_PROGRESSMONITOR *progressMonitor, \
    int (*progressCallback)(ZARN_PROGRESSMONITOR *), int scanParallelCount, int nth
#define ZARN_OMP_SIM_ONE_REAL_ARGS \
    simInput, trainImage, simImage, errorImage, tiGridNodeIndexImage, tiIndexImage, hxImage, hyImage, \
    hzImage, hxValue, hyValue, hzValue, azimuthImage, dipImage, plungeImage, azimuthValue, dipValue, \
    plungeValue, probabilityConstraintUsed, globalPdfSyncFlag, globalPdfSyncNodePath, softProbTiClassMap, \
    softProbTiPdf, softProbSimClassMap, softProbSimClassCount, softProbSimCount, softProbOptLowerWidth, \
    softProbOptUpperWidth, softProbOptLowerWidthMap, softProbOptUpperWidthMap, connectivityCheckUsed, \
    tiRefLabel, tiRefClassLabelStart, connectSimLabelMax, connectSimLabelMap, connectSimClassIdMap, \
    blockDataUsed, blockTarget, blockTolLow, blockTolHigh, blockSum, blockCount, blockNodeStart, \
    blockNodeList, blockSD, nodeStatus, inequalityDataFlag, ineqMin, ineqMax, pathLength, path, pathStart, \
    vectorPathLength, vectorPath, vectorPathStart, nsearchNeighborhood, searchNeighborhood, \
    neighborOffsetTotalSize, neighborOffset, neighborOffsetTI, neighborStart, neighborhoodIndex, \
    searchNeighborhoodWeightUnifFlag, dataMean, tiMean, tiSD, tiMissingCount, tiNodeMissingCount, \
    tiNodeMissingFlag, simGridAsTiAnyFlag, randContext, seedReal, report, progressMonitor, progressCallback, \
    scanParallelCount, nth

namespace zarn::detail::sim {

// Simulates one realization with nth threads: the plain OpenMP kernel, or with variableTransform
// its twin that draws the homothety and the rotation per candidate (node-parallel only).
int ompSimOneReal(bool variableTransform, ZARN_OMP_SIM_ONE_REAL_PARAMS);

}  // namespace zarn::detail::sim

#endif
