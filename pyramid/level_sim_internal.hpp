// What the level simulators share: their argument list, and the checks and settings of the
// level they simulate, handed to the serial frame of the node core.
#ifndef ZARN_PYRAMID_LEVEL_SIM_INTERNAL_HPP
#define ZARN_PYRAMID_LEVEL_SIM_INTERNAL_HPP

#include "core/error_codes.hpp"
#include "nodecore/kernel_setup.hpp"
#include "pyramid/pyramid_level_sim.h"

// The argument list of the single-level simulators, in pieces the other level simulators
// share: the level's transform sources and distance settings (positions 8 to 33), its paths,
// neighbourhoods and training-image measures (41 to 59), and seed, progress and report (60 to
// 67); and the same names as arguments.
#define ZARN_LEVEL_SETTINGS_PARAMS \
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage, \
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue, \
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage, \
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax, \
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv, \
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold, \
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode, \
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor
#define ZARN_LEVEL_PATHS_PARAMS \
    int npathEntry, int *path, int pathStart, int npathEntryVector, int *pathVector, int pathStartVector, \
    int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood, int searchNeighborhoodOffsetSize, \
    int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI, int *searchNeighborhoodStart, \
    int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag, real *dataMean, \
    real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing, BOOLEAN **trainImageMissingFlag
#define ZARN_LEVEL_HEAD_PARAMS \
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage, \
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage, \
    ZARN_LEVEL_SETTINGS_PARAMS, double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, \
    BOOLEAN inequalityDataFlag, real **inequalityMin, real **inequalityMax, ZARN_LEVEL_PATHS_PARAMS
#define ZARN_LEVEL_TAIL_PARAMS \
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report, \
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *)
#define ZARN_LEVEL_SINGLE_PARAMS ZARN_LEVEL_HEAD_PARAMS, ZARN_LEVEL_TAIL_PARAMS
#define ZARN_LEVEL_SETTINGS_ARGS \
    homothetyXRatioImage, homothetyYRatioImage, homothetyZRatioImage, homothetyXRatioValue, \
    homothetyYRatioValue, homothetyZRatioValue, rotationAzimuthImage, rotationDipImage, rotationPlungeImage, \
    rotationAzimuthValue, rotationDipValue, rotationPlungeValue, npostProcessingPathMax, distanceType, \
    relativeDistanceFlag, powerLpDistance, powerLpDistanceInv, maxScanFraction, postProcessingMaxScanFraction, \
    distanceThreshold, postProcessingDistanceThreshold, nneighboringNode, postProcessingNneighboringNode, \
    neighboringNodeDensity, postProcessingNeighboringNodeDensity, conditioningWeightFactor
#define ZARN_LEVEL_PATHS_ARGS \
    npathEntry, path, pathStart, npathEntryVector, pathVector, pathStartVector, nsearchNeighborhood, \
    searchNeighborhood, searchNeighborhoodOffsetSize, searchNeighborhoodOffset, searchNeighborhoodOffsetTI, \
    searchNeighborhoodStart, searchNeighborhoodIndex, searchNeighborhoodWeightUnifFlag, dataMean, \
    trainImageMean, trainImageNmissing, trainImageNnodeMissing, trainImageMissingFlag
#define ZARN_LEVEL_HEAD_ARGS \
    simInput, trainImage, simImage, errorImage, tiGridNodeIndexImage, tiIndexImage, pdfTrainImage, \
    ZARN_LEVEL_SETTINGS_ARGS, maxPropInequalityNode, nskipPath, nskipCheck, nodeStatus, inequalityDataFlag, \
    inequalityMin, inequalityMax, ZARN_LEVEL_PATHS_ARGS
#define ZARN_LEVEL_TAIL_ARGS \
    unusedFlag, randContext, seed, nnodeDone, nnodeTotal, report, progressMonitor, progressCallback
#define ZARN_LEVEL_SINGLE_ARGS ZARN_LEVEL_HEAD_ARGS, ZARN_LEVEL_TAIL_ARGS

// Positions 60 to 93 of the simulators conditioned to the coarser level, and their names.
#define ZARN_LEVEL_COND_COARSE_PARAMS \
    int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ, int *fineToCoarseNodeMap, int *tiShiftX, \
    int *tiShiftY, int *tiShiftZ, int **tiFineToCoarseNodeMap, ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage, \
    int *condDistanceType, BOOLEAN *condRelativeDistanceFlag, double *condPowerLpDistance, \
    double *condPowerLpDistanceInv, real *condDistanceThreshold, int *condNneighboringNode, \
    double *condNeighboringNodeDensity, real *condConditioningWeightFactor, int condNskipPath, int condNskipCheck, \
    int *condNodeStatus, ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condNsearchNeighborhood, \
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart, \
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag, \
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag
#define ZARN_LEVEL_COND_COARSE_ARGS \
    kx, ky, kz, shiftX, shiftY, shiftZ, fineToCoarseNodeMap, tiShiftX, tiShiftY, tiShiftZ, tiFineToCoarseNodeMap, \
    condTrainImage, condImage, condDistanceType, condRelativeDistanceFlag, condPowerLpDistance, \
    condPowerLpDistanceInv, condDistanceThreshold, condNneighboringNode, condNeighboringNodeDensity, \
    condConditioningWeightFactor, condNskipPath, condNskipCheck, condNodeStatus, condSearchNeighborhood, \
    condNsearchNeighborhood, condSearchNeighborhoodOffset, condSearchNeighborhoodOffsetTI, \
    condSearchNeighborhoodStart, condSearchNeighborhoodIndex, condSearchNeighborhoodWeightUnifFlag, \
    condTrainImageNmissing, condTrainImageNnodeMissing, condTrainImageMissingFlag

// Positions 1 to 90 of the simulators conditioned to the finer level, and their names.
#define ZARN_LEVEL_COND_FINE_PARAMS \
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *pdfTrainImage, \
    ZARN_LEVEL_SETTINGS_PARAMS, int nskipPath, int nskipCheck, int *nodeStatus, ZARN_LEVEL_PATHS_PARAMS, int kx, \
    int ky, int kz, int shiftX, int shiftY, int shiftZ, int *coarseToFineNodeMap, int *tiShiftX, int *tiShiftY, \
    int *tiShiftZ, int **tiCoarseToFineNodeMap, ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage, \
    int *condDistanceType, BOOLEAN *condRelativeDistanceFlag, double *condPowerLpDistance, \
    double *condPowerLpDistanceInv, real *condDistanceThreshold, int *condNneighboringNode, \
    double *condNeighboringNodeDensity, real *condConditioningWeightFactor, double *condMaxPropInequalityNode, \
    int condNskipPath, int condNskipCheck, int *condNodeStatus, BOOLEAN condInequalityDataFlag, \
    real **condInequalityMin, real **condInequalityMax, ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, \
    int condSearchNeighborhoodOffsetSize, int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, \
    int *condSearchNeighborhoodStart, int *condSearchNeighborhoodIndex, \
    BOOLEAN *condSearchNeighborhoodWeightUnifFlag, int **condTrainImageNmissing, int *condTrainImageNnodeMissing, \
    BOOLEAN **condTrainImageMissingFlag
#define ZARN_LEVEL_COND_FINE_ARGS \
    simInput, trainImage, simImage, pdfTrainImage, ZARN_LEVEL_SETTINGS_ARGS, nskipPath, nskipCheck, nodeStatus, \
    ZARN_LEVEL_PATHS_ARGS, kx, ky, kz, shiftX, shiftY, shiftZ, coarseToFineNodeMap, tiShiftX, tiShiftY, tiShiftZ, \
    tiCoarseToFineNodeMap, condTrainImage, condImage, condDistanceType, condRelativeDistanceFlag, \
    condPowerLpDistance, condPowerLpDistanceInv, condDistanceThreshold, condNneighboringNode, \
    condNeighboringNodeDensity, condConditioningWeightFactor, condMaxPropInequalityNode, condNskipPath, \
    condNskipCheck, condNodeStatus, condInequalityDataFlag, condInequalityMin, condInequalityMax, \
    condSearchNeighborhood, condSearchNeighborhoodOffsetSize, condSearchNeighborhoodOffset, \
    condSearchNeighborhoodOffsetTI, condSearchNeighborhoodStart, condSearchNeighborhoodIndex, \
    condSearchNeighborhoodWeightUnifFlag, condTrainImageNmissing, condTrainImageNnodeMissing, \
    condTrainImageMissingFlag

namespace zarn::detail::pyramid {

// Simulates one level by itself: the plain simulator, or with variableTransform its twin
// that draws homothety and rotation per candidate.
int simSingleLevel(bool variableTransform, ZARN_LEVEL_SINGLE_PARAMS);

// The refusal of a twin that draws homothety and rotation per candidate (variableTransform)
// when neither is given as a range: -1701, the same in every level simulator; else 0.
inline int drawnRangeCode(bool variableTransform, int homothetyUsage, int rotationUsage) {
  const bool noRange = homothetyUsage != 2 && rotationUsage != 2;
  return variableTransform && noRange ? -kErrHomothetyInvalidIntegerUsageHomothety : 0;
}

// Checks the skip counts of the simulated level (-3691 wins) and the thread count, then fills the arguments a and
// settings ls of the level for the node core; 0 or the first code.
int levelKernelArgs(sim::KernelArgs &a, sim::LevelSettings &ls, ZARN_LEVEL_SINGLE_PARAMS, int nth = 1);

// Refuses, before the run, what would make the walk write past its event or draw forever.
int checkLevel(const sim::KernelArgs &a, const sim::LevelSettings &ls);

// The checked arguments a and level settings ls of a single-level simulator run with nth
// threads: the skip counts first, then the thread count, the arrays and the level's settings;
// 0 or the first code, nothing allocated.
int singleLevelSetup(bool variableTransform, int nth, sim::KernelArgs &a, sim::LevelSettings &ls,
                     ZARN_LEVEL_SINGLE_PARAMS);

// Simulates a level conditioned to the coarser level (step B), or to the finer level (step A),
// with its conditioning level as the other part of the data event: by the serial frame, or
// with omp by the OpenMP frame with nth threads (the thread count checked after the skip counts
// of both levels). variableTransform: the twin drawing homothety and rotation per candidate.
// Both frames share every check and the set-up of the conditioning level.
int simCondToCoarse(bool variableTransform, bool omp, int nth, ZARN_LEVEL_HEAD_PARAMS, ZARN_LEVEL_COND_COARSE_PARAMS,
                    ZARN_LEVEL_TAIL_PARAMS);
int simCondToFine(bool variableTransform, bool omp, int nth, ZARN_LEVEL_COND_FINE_PARAMS, ZARN_LEVEL_TAIL_PARAMS);

}  // namespace zarn::detail::pyramid

#endif
