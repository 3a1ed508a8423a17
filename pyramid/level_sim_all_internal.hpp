// What the all-levels simulators share with their tests: their argument list, and the
// candidate window of a node over the training images of every level.
#ifndef ZARN_PYRAMID_LEVEL_SIM_ALL_INTERNAL_HPP
#define ZARN_PYRAMID_LEVEL_SIM_ALL_INTERNAL_HPP

#include "pyramid/level_window.hpp"
#include "pyramid/pyramid_level_sim.h"

// The argument list of the all-levels simulators, and the same names as arguments.
#define ZARN_LEVEL_ALL_PARAMS \
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **trainImagePyramidLevel, ZARN_IMAGE **simImagePyramidLevel, \
    ZARN_IMAGE *errorImage, ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, \
    ZARN_IMAGE **pdfTrainImagePyramidLevel, ZARN_IMAGE **homothetyXRatioImagePyramidLevel, \
    ZARN_IMAGE **homothetyYRatioImagePyramidLevel, ZARN_IMAGE **homothetyZRatioImagePyramidLevel, \
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue, \
    ZARN_IMAGE **rotationAzimuthImagePyramidLevel, ZARN_IMAGE **rotationDipImagePyramidLevel, \
    ZARN_IMAGE **rotationPlungeImagePyramidLevel, real *rotationAzimuthValue, real *rotationDipValue, \
    real *rotationPlungeValue, int *npostProcessingPathMaxPyramidLevel, int **distanceTypePyramidLevel, \
    BOOLEAN **relativeDistanceFlagPyramidLevel, double **powerLpDistancePyramidLevel, \
    double **powerLpDistanceInvPyramidLevel, double **maxScanFractionPyramidLevel, \
    double **postProcessingMaxScanFractionPyramidLevel, real **distanceThresholdPyramidLevel, \
    real **postProcessingDistanceThresholdPyramidLevel, int **nneighboringNodePyramidLevel, \
    int **postProcessingNneighboringNodePyramidLevel, double **neighboringNodeDensityPyramidLevel, \
    double **postProcessingNeighboringNodeDensityPyramidLevel, real **conditioningWeightFactorPyramidLevel, \
    double **maxPropInequalityNodePyramidLevel, int **nodeStatusPyramidLevel, BOOLEAN inequalityDataFlag, \
    real **inequalityMin, real **inequalityMax, int *npathEntryPyramidLevel, int **pathPyramidLevel, \
    int *pathStartPyramidLevel, int *npathEntryVectorPyramidLevel, int **pathVectorPyramidLevel, \
    int *pathStartVectorPyramidLevel, int nlevelSequence, int nlevelSequenceVector, int *levelSequence, \
    int *levelSequenceVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD **searchNeighborhoodPyramidLevel, \
    int *nsearchNeighborhoodEntryPyramidLevel, int **searchNeighborhoodOffsetPyramidLevel, \
    int ***searchNeighborhoodOffsetTiPyramidLevel, int **searchNeighborhoodStartPyramidLevel, \
    int **searchNeighborhoodIndexPyramidLevel, BOOLEAN **searchNeighborhoodWeightUnifFlagPyramidLevel, \
    real **dataMeanPyramidLevel, real ***trainImageMeanPyramidLevel, int ***trainImageNmissingPyramidLevel, \
    int **trainImageNnodeMissingPyramidLevel, BOOLEAN ***trainImageMissingFlagPyramidLevel, \
    int *simImageShiftXPyramidLevel, int *simImageShiftYPyramidLevel, int *simImageShiftZPyramidLevel, \
    int **simImageToCoarserIndexPyramidLevel, int **simImageToFinerIndexPyramidLevel, \
    int **trainImageShiftXPyramidLevel, int **trainImageShiftYPyramidLevel, int **trainImageShiftZPyramidLevel, \
    int ***trainImageToCoarserIndexPyramidLevel, int ***trainImageToFinerIndexPyramidLevel, \
    BOOLEAN simGridAsTiUsedFlag, ZARN_RANDCONTEXT *randContext, int seed, FILE *report, \
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *)
#define ZARN_LEVEL_ALL_ARGS \
    simInput, trainImagePyramidLevel, simImagePyramidLevel, errorImage, tiGridNodeIndexImage, \
    tiIndexImage, pdfTrainImagePyramidLevel, homothetyXRatioImagePyramidLevel, \
    homothetyYRatioImagePyramidLevel, homothetyZRatioImagePyramidLevel, homothetyXRatioValue, \
    homothetyYRatioValue, homothetyZRatioValue, rotationAzimuthImagePyramidLevel, \
    rotationDipImagePyramidLevel, rotationPlungeImagePyramidLevel, rotationAzimuthValue, \
    rotationDipValue, rotationPlungeValue, npostProcessingPathMaxPyramidLevel, \
    distanceTypePyramidLevel, relativeDistanceFlagPyramidLevel, powerLpDistancePyramidLevel, \
    powerLpDistanceInvPyramidLevel, maxScanFractionPyramidLevel, \
    postProcessingMaxScanFractionPyramidLevel, distanceThresholdPyramidLevel, \
    postProcessingDistanceThresholdPyramidLevel, nneighboringNodePyramidLevel, \
    postProcessingNneighboringNodePyramidLevel, neighboringNodeDensityPyramidLevel, \
    postProcessingNeighboringNodeDensityPyramidLevel, conditioningWeightFactorPyramidLevel, \
    maxPropInequalityNodePyramidLevel, nodeStatusPyramidLevel, inequalityDataFlag, inequalityMin, \
    inequalityMax, npathEntryPyramidLevel, pathPyramidLevel, pathStartPyramidLevel, \
    npathEntryVectorPyramidLevel, pathVectorPyramidLevel, pathStartVectorPyramidLevel, nlevelSequence, \
    nlevelSequenceVector, levelSequence, levelSequenceVector, nsearchNeighborhood, \
    searchNeighborhoodPyramidLevel, nsearchNeighborhoodEntryPyramidLevel, \
    searchNeighborhoodOffsetPyramidLevel, searchNeighborhoodOffsetTiPyramidLevel, \
    searchNeighborhoodStartPyramidLevel, searchNeighborhoodIndexPyramidLevel, \
    searchNeighborhoodWeightUnifFlagPyramidLevel, dataMeanPyramidLevel, trainImageMeanPyramidLevel, \
    trainImageNmissingPyramidLevel, trainImageNnodeMissingPyramidLevel, \
    trainImageMissingFlagPyramidLevel, simImageShiftXPyramidLevel, simImageShiftYPyramidLevel, \
    simImageShiftZPyramidLevel, simImageToCoarserIndexPyramidLevel, simImageToFinerIndexPyramidLevel, \
    trainImageShiftXPyramidLevel, trainImageShiftYPyramidLevel, trainImageShiftZPyramidLevel, \
    trainImageToCoarserIndexPyramidLevel, trainImageToFinerIndexPyramidLevel, simGridAsTiUsedFlag, \
    randContext, seed, report, progressMonitor, progressCallback

namespace zarn::detail::pyramid {

// Simulates one realization of every level at once: the plain simulator, or with
// variableTransform its twin that draws homothety and rotation per candidate; serially, or when
// threaded with nth threads (1 to 1024, else -99) that give the serial result.
int simAllLevels(bool variableTransform, bool threaded, int nth, ZARN_LEVEL_ALL_PARAMS);

// The lag box of the data event of one level, per axis x, y, z (lo <= 0 <= hi).
struct LevelLagBox {
  int lo[3];
  int hi[3];
};

// Training-image geometry of the levels for one training image: per level its sizes, per
// reduction step (level j into j + 1) and axis the factor and the shift of the coarser image
// in the finer one.
struct LevelChain {
  int nlevel = 0;
  const int (*size)[3] = nullptr;   // [level][axis]
  const int *factor[3] = {};        // [axis][step]
  const int *shift[3] = {};         // [axis][step]
};

// Window, per axis, of the training-image positions of `level` at which every lag of every
// level's box falls inside that level's image at the position's counterpart; scratch holds
// two arrays of nlevel entries.
void allLevelsWindow(const LevelChain &chain, int level, const LevelLagBox *box, int *scratchSize,
                     LagRange *scratchLags, TiWindow out[3]);

}  // namespace zarn::detail::pyramid

#endif
