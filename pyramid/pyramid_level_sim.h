/* Level simulators of a pyramid run: the simulation of one pyramid level of one realization by
   itself, with its data events taken from the level image alone, or conditioned to the
   neighbouring finer or coarser level (at the end of this header).

   A level image holds nvar variables. The first nskipCheck are ignored; the variables from
   nskipCheck to nskipPath - 1 condition the data events but are not simulated (the expansion
   of a coarser level); the variables from nskipPath on are simulated. Node statuses, path
   entries, inequality bound arrays and output maps cover the simulated variables only: the
   entry of variable v at node k is (v - nskipPath) * nxyz + k. Arrays per variable have nvar
   entries indexed by the level variable (only the checked ones are read); arrays per training
   image have ntrainImage entries.

   Status codes: 0 informed, 1 to simulate, -1, -2, -3 with inequality data a node with a lower
   bound, an upper bound or both. A badly matched node and the simulated neighbours of its data
   event are flagged for post-processing: 1 becomes 2 without inequality data, and with them 1
   becomes 5 and -1, -2, -3 become -5, -6, -7.

   The result is 0, a negative error code, or the non-zero value returned by the progress
   callback; everything the call allocates is freed before it returns. */
#ifndef ZARN_PYRAMID_LEVEL_SIM_H
#define ZARN_PYRAMID_LEVEL_SIM_H

#include <stdio.h>

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Simulates one level of one realization by itself: the main path from its first position to
   simulate, then up to npostProcessingPathMax post-processing paths, each reseeded from the
   level seed. Refused before anything is allocated: a NULL input (-40); nskipPath outside
   [0, nvar - 1] (-3690) or nskipCheck outside [0, nskipPath] (-3691, which wins), both checked
   before any other argument; a missing array (-20); a checked variable with fewer than one
   neighbour on the main path (-663) or, with post-processing, on its paths (-1663); a training
   image without an informed value of a simulated variable (-547) or, on the variable-vector
   path, without a node where every variable is informed (-548). The progress counter nnodeDone
   (required) holds the nodes done so far over the levels of the realization, out of
   nnodeTotal, and goes up by one per position of the main path. The counts of neighbourhoods
   and offsets, unusedFlag and randContext are not read: the call draws from a random context
   of its own. */
ZARN_API int ZARNSimPyramidSingleLevel(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed,
    int *nnodeDone, int nnodeTotal, FILE *report, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* The same with homothety and rotation drawn within their ranges while a node is scanned (a
   new draw every 20 counted candidates): the level simulator used when homothetyUsage or
   rotationUsage is 2 (else -1701). A drawn setting comes as a pair (image variables 0 and 1, or
   value elements 0 and 1) as the driver prepares it. */
ZARN_API int ZARNSimPyramidSingleLevelWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed,
    int *nnodeDone, int nnodeTotal, FILE *report, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* Level simulators conditioned to a neighbouring level. The data event of a node has two
   parts: the simulated level around the node, and the conditioning level (arguments cond...)
   around the node's counterpart there, each part with its own variables, skip counts,
   neighbourhoods and distance settings. A candidate of the simulated level's training image t
   is compared first on the conditioning part, read around the candidate's counterpart in the
   conditioning level's image t, then on the simulated part, with one acceptance error; only
   candidates around which both parts lie inside their images are scanned. The conditioning
   level and its statuses are only read; post-processing uses the simulated level alone.
   Proportions of inequality nodes outside [0, 1] are refused (-691, -692). */

/* Simulates a finer level conditioned to the coarser level just simulated (the counterpart of
   a node follows fineToCoarseNodeMap; that of a training-image node tiFineToCoarseNodeMap, for
   reduction factors kx, ky, kz and the coarser images' shifts tiShiftX...). Positions 1 to 59
   and the last eight are those of ZARNSimPyramidSingleLevel; shiftX, shiftY, shiftZ,
   condNsearchNeighborhood, condTrainImageNnodeMissing, condTrainImageMissingFlag, unusedFlag
   and randContext are not read. Invalid skip counts of either level give -3690 or -3691 (the
   last failing test) before anything is read. */
ZARN_API int ZARNSimPyramidLevelCondToCoarse(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag,
    int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ, int *fineToCoarseNodeMap, int *tiShiftX,
    int *tiShiftY, int *tiShiftZ, int **tiFineToCoarseNodeMap, ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage,
    int *condDistanceType, BOOLEAN *condRelativeDistanceFlag, double *condPowerLpDistance,
    double *condPowerLpDistanceInv, real *condDistanceThreshold, int *condNneighboringNode,
    double *condNeighboringNodeDensity, real *condConditioningWeightFactor, int condNskipPath, int condNskipCheck,
    int *condNodeStatus, ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condNsearchNeighborhood,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* The same with homothety and rotation drawn within their ranges while a node is scanned, one
   draw mapping both parts; homothetyUsage or rotationUsage must be 2 (else -1701). */
ZARN_API int ZARNSimPyramidLevelCondToCoarseWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag,
    int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ, int *fineToCoarseNodeMap, int *tiShiftX,
    int *tiShiftY, int *tiShiftZ, int **tiFineToCoarseNodeMap, ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage,
    int *condDistanceType, BOOLEAN *condRelativeDistanceFlag, double *condPowerLpDistance,
    double *condPowerLpDistanceInv, real *condDistanceThreshold, int *condNneighboringNode,
    double *condNeighboringNodeDensity, real *condConditioningWeightFactor, int condNskipPath, int condNskipCheck,
    int *condNodeStatus, ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condNsearchNeighborhood,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* Spreads conditioning data to a coarser level: simulates the nodes of status -1 of the level
   conditioned to the finer level below it (counterparts by coarseToFineNodeMap and
   tiCoarseToFineNodeMap). Statuses: 0 informed, -1 to simulate, 1 left alone; a badly matched
   node and its simulated neighbours of status -1 become -2, which post-processing re-simulates.
   The conditioning level may carry inequality data (condInequalityDataFlag). The simulated
   level has no inequality data and no output maps. shiftX, shiftY, shiftZ,
   condSearchNeighborhoodOffsetSize, condTrainImageNnodeMissing, condTrainImageMissingFlag,
   unusedFlag and randContext are not read. */
ZARN_API int ZARNSimPyramidLevelCondToFine(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    int nskipPath, int nskipCheck, int *nodeStatus, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ,
    int *coarseToFineNodeMap, int *tiShiftX, int *tiShiftY, int *tiShiftZ, int **tiCoarseToFineNodeMap,
    ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage, int *condDistanceType, BOOLEAN *condRelativeDistanceFlag,
    double *condPowerLpDistance, double *condPowerLpDistanceInv, real *condDistanceThreshold,
    int *condNneighboringNode, double *condNeighboringNodeDensity, real *condConditioningWeightFactor,
    double *condMaxPropInequalityNode, int condNskipPath, int condNskipCheck, int *condNodeStatus,
    BOOLEAN condInequalityDataFlag, real **condInequalityMin, real **condInequalityMax,
    ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condSearchNeighborhoodOffsetSize,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* The same with homothety and rotation drawn within their ranges while a node is scanned, one
   draw mapping both parts; homothetyUsage or rotationUsage must be 2 (else -1701). */
ZARN_API int ZARNSimPyramidLevelCondToFineWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    int nskipPath, int nskipCheck, int *nodeStatus, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ,
    int *coarseToFineNodeMap, int *tiShiftX, int *tiShiftY, int *tiShiftZ, int **tiCoarseToFineNodeMap,
    ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage, int *condDistanceType, BOOLEAN *condRelativeDistanceFlag,
    double *condPowerLpDistance, double *condPowerLpDistanceInv, real *condDistanceThreshold,
    int *condNneighboringNode, double *condNeighboringNodeDensity, real *condConditioningWeightFactor,
    double *condMaxPropInequalityNode, int condNskipPath, int condNskipCheck, int *condNodeStatus,
    BOOLEAN condInequalityDataFlag, real **condInequalityMin, real **condInequalityMax,
    ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condSearchNeighborhoodOffsetSize,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* Simulates one realization of every level of the pyramid at once (the all-levels mode): at
   each position of the shuffled level sequence, the next node of that level's path is
   simulated with a data event of one part per level, gathered from the coarsest level down at
   the node's counterparts, and scored in the training images of every level at the candidate's
   counterparts, the errors of the levels summed into one. The value is pasted into its own
   level; the three output maps are written for level-0 nodes only. simType of the input picks
   the one-by-one paths and levelSequence or the vector paths and levelSequenceVector for the
   main path; the post-processing paths always walk the one-by-one paths and levelSequence,
   shuffled in place. Level 0 flags 1 to 2, or with inequality data 1 to 5 and -1, -2, -3 to
   -5, -6, -7; the other levels flag 1 to 2. Arrays per level have npyramidLevel + 1 entries;
   per reduction step (level l into l + 1) npyramidLevel entries.
   Before anything is allocated: -3696 when a level sequence does not hold each level exactly
   as often as the level has path entries to simulate, or a path entry lies outside its level;
   -663 / -1663 when a variable has fewer than one neighbour on the main / a post-processing
   path; -3682 / -3683 when a training image of a level with nodes to simulate has no informed
   value of a variable / no node with every variable informed. The arguments nsearchNeighborhood,
   nsearchNeighborhoodEntryPyramidLevel, the three simulation-grid shifts, simGridAsTiUsedFlag
   and randContext are not read. */
ZARN_API int ZARNSimPyramidAllLevelOneByOne(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **trainImagePyramidLevel, ZARN_IMAGE **simImagePyramidLevel,
    ZARN_IMAGE *errorImage, ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage,
    ZARN_IMAGE **pdfTrainImagePyramidLevel, ZARN_IMAGE **homothetyXRatioImagePyramidLevel,
    ZARN_IMAGE **homothetyYRatioImagePyramidLevel, ZARN_IMAGE **homothetyZRatioImagePyramidLevel,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE **rotationAzimuthImagePyramidLevel, ZARN_IMAGE **rotationDipImagePyramidLevel,
    ZARN_IMAGE **rotationPlungeImagePyramidLevel, real *rotationAzimuthValue, real *rotationDipValue,
    real *rotationPlungeValue, int *npostProcessingPathMaxPyramidLevel, int **distanceTypePyramidLevel,
    BOOLEAN **relativeDistanceFlagPyramidLevel, double **powerLpDistancePyramidLevel,
    double **powerLpDistanceInvPyramidLevel, double **maxScanFractionPyramidLevel,
    double **postProcessingMaxScanFractionPyramidLevel, real **distanceThresholdPyramidLevel,
    real **postProcessingDistanceThresholdPyramidLevel, int **nneighboringNodePyramidLevel,
    int **postProcessingNneighboringNodePyramidLevel, double **neighboringNodeDensityPyramidLevel,
    double **postProcessingNeighboringNodeDensityPyramidLevel, real **conditioningWeightFactorPyramidLevel,
    double **maxPropInequalityNodePyramidLevel, int **nodeStatusPyramidLevel, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int *npathEntryPyramidLevel, int **pathPyramidLevel,
    int *pathStartPyramidLevel, int *npathEntryVectorPyramidLevel, int **pathVectorPyramidLevel,
    int *pathStartVectorPyramidLevel, int nlevelSequence, int nlevelSequenceVector, int *levelSequence,
    int *levelSequenceVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD **searchNeighborhoodPyramidLevel,
    int *nsearchNeighborhoodEntryPyramidLevel, int **searchNeighborhoodOffsetPyramidLevel,
    int ***searchNeighborhoodOffsetTiPyramidLevel, int **searchNeighborhoodStartPyramidLevel,
    int **searchNeighborhoodIndexPyramidLevel, BOOLEAN **searchNeighborhoodWeightUnifFlagPyramidLevel,
    real **dataMeanPyramidLevel, real ***trainImageMeanPyramidLevel, int ***trainImageNmissingPyramidLevel,
    int **trainImageNnodeMissingPyramidLevel, BOOLEAN ***trainImageMissingFlagPyramidLevel,
    int *simImageShiftXPyramidLevel, int *simImageShiftYPyramidLevel, int *simImageShiftZPyramidLevel,
    int **simImageToCoarserIndexPyramidLevel, int **simImageToFinerIndexPyramidLevel,
    int **trainImageShiftXPyramidLevel, int **trainImageShiftYPyramidLevel, int **trainImageShiftZPyramidLevel,
    int ***trainImageToCoarserIndexPyramidLevel, int ***trainImageToFinerIndexPyramidLevel,
    BOOLEAN simGridAsTiUsedFlag, ZARN_RANDCONTEXT *randContext, int seed, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* The same with homothety and rotation drawn within their ranges while a node is scanned (a new
   draw every 20 counted candidates), over the whole training image of the node's level; each
   candidate is refused when the drawn pattern of some level does not fit around its
   counterpart there. searchNeighborhoodOffsetTiPyramidLevel and the training-image shifts are not
   read. The simulator used in the all-levels mode when homothetyUsage or rotationUsage is 2
   (else -1701). */
ZARN_API int ZARNSimPyramidAllLevelOneByOneWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **trainImagePyramidLevel, ZARN_IMAGE **simImagePyramidLevel,
    ZARN_IMAGE *errorImage, ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage,
    ZARN_IMAGE **pdfTrainImagePyramidLevel, ZARN_IMAGE **homothetyXRatioImagePyramidLevel,
    ZARN_IMAGE **homothetyYRatioImagePyramidLevel, ZARN_IMAGE **homothetyZRatioImagePyramidLevel,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE **rotationAzimuthImagePyramidLevel, ZARN_IMAGE **rotationDipImagePyramidLevel,
    ZARN_IMAGE **rotationPlungeImagePyramidLevel, real *rotationAzimuthValue, real *rotationDipValue,
    real *rotationPlungeValue, int *npostProcessingPathMaxPyramidLevel, int **distanceTypePyramidLevel,
    BOOLEAN **relativeDistanceFlagPyramidLevel, double **powerLpDistancePyramidLevel,
    double **powerLpDistanceInvPyramidLevel, double **maxScanFractionPyramidLevel,
    double **postProcessingMaxScanFractionPyramidLevel, real **distanceThresholdPyramidLevel,
    real **postProcessingDistanceThresholdPyramidLevel, int **nneighboringNodePyramidLevel,
    int **postProcessingNneighboringNodePyramidLevel, double **neighboringNodeDensityPyramidLevel,
    double **postProcessingNeighboringNodeDensityPyramidLevel, real **conditioningWeightFactorPyramidLevel,
    double **maxPropInequalityNodePyramidLevel, int **nodeStatusPyramidLevel, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int *npathEntryPyramidLevel, int **pathPyramidLevel,
    int *pathStartPyramidLevel, int *npathEntryVectorPyramidLevel, int **pathVectorPyramidLevel,
    int *pathStartVectorPyramidLevel, int nlevelSequence, int nlevelSequenceVector, int *levelSequence,
    int *levelSequenceVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD **searchNeighborhoodPyramidLevel,
    int *nsearchNeighborhoodEntryPyramidLevel, int **searchNeighborhoodOffsetPyramidLevel,
    int ***searchNeighborhoodOffsetTiPyramidLevel, int **searchNeighborhoodStartPyramidLevel,
    int **searchNeighborhoodIndexPyramidLevel, BOOLEAN **searchNeighborhoodWeightUnifFlagPyramidLevel,
    real **dataMeanPyramidLevel, real ***trainImageMeanPyramidLevel, int ***trainImageNmissingPyramidLevel,
    int **trainImageNnodeMissingPyramidLevel, BOOLEAN ***trainImageMissingFlagPyramidLevel,
    int *simImageShiftXPyramidLevel, int *simImageShiftYPyramidLevel, int *simImageShiftZPyramidLevel,
    int **simImageToCoarserIndexPyramidLevel, int **simImageToFinerIndexPyramidLevel,
    int **trainImageShiftXPyramidLevel, int **trainImageShiftYPyramidLevel, int **trainImageShiftZPyramidLevel,
    int ***trainImageToCoarserIndexPyramidLevel, int ***trainImageToFinerIndexPyramidLevel,
    BOOLEAN simGridAsTiUsedFlag, ZARN_RANDCONTEXT *randContext, int seed, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *));

/* The same with nth threads (1 to 1024, else -99 or -98): the threads claim the positions of the path
   and wait for the earlier neighbours of a node, so the values, statuses, maps and flagged
   counts equal those of ZARNSimPyramidSingleLevel for every thread count. The flag unusedFlag
   says here that a training image is the level itself: post-processing then runs on one
   thread. */
ZARN_API int ZARNOMPSimPyramidSingleLevel(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed,
    int *nnodeDone, int nnodeTotal, FILE *report, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same with nth threads as ZARNSimPyramidSingleLevelWithVariableTransform. */
ZARN_API int ZARNOMPSimPyramidSingleLevelWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed,
    int *nnodeDone, int nnodeTotal, FILE *report, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same as ZARNSimPyramidLevelCondToCoarse with nth threads (1 to 1024, else -99 or -98, checked
   after the skip counts of both levels): the threads claim the positions of the path and wait
   for the earlier neighbours of a node, each thread gathering the conditioning level in its
   own slots, so the values, statuses, maps, flagged counts and report (but for the CPU times)
   equal those of the serial simulator for every thread count. The flag unusedFlag says here
   that a training image is the level itself: post-processing then runs on one thread. */
ZARN_API int ZARNOMPSimPyramidLevelCondToCoarse(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag,
    int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ, int *fineToCoarseNodeMap, int *tiShiftX,
    int *tiShiftY, int *tiShiftZ, int **tiFineToCoarseNodeMap, ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage,
    int *condDistanceType, BOOLEAN *condRelativeDistanceFlag, double *condPowerLpDistance,
    double *condPowerLpDistanceInv, real *condDistanceThreshold, int *condNneighboringNode,
    double *condNeighboringNodeDensity, real *condConditioningWeightFactor, int condNskipPath, int condNskipCheck,
    int *condNodeStatus, ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condNsearchNeighborhood,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same with nth threads as ZARNSimPyramidLevelCondToCoarseWithVariableTransform. */
ZARN_API int ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    double *maxPropInequalityNode, int nskipPath, int nskipCheck, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag,
    int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ, int *fineToCoarseNodeMap, int *tiShiftX,
    int *tiShiftY, int *tiShiftZ, int **tiFineToCoarseNodeMap, ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage,
    int *condDistanceType, BOOLEAN *condRelativeDistanceFlag, double *condPowerLpDistance,
    double *condPowerLpDistanceInv, real *condDistanceThreshold, int *condNneighboringNode,
    double *condNeighboringNodeDensity, real *condConditioningWeightFactor, int condNskipPath, int condNskipCheck,
    int *condNodeStatus, ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condNsearchNeighborhood,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same with nth threads as ZARNSimPyramidLevelCondToFine, and equal to it for every thread
   count. On the variable-vector path every variable of a node to simulate whose status is not 0
   (a status 1 included, which the node's paste fills too) waits for that paste. */
ZARN_API int ZARNOMPSimPyramidLevelCondToFine(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    int nskipPath, int nskipCheck, int *nodeStatus, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ,
    int *coarseToFineNodeMap, int *tiShiftX, int *tiShiftY, int *tiShiftZ, int **tiCoarseToFineNodeMap,
    ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage, int *condDistanceType, BOOLEAN *condRelativeDistanceFlag,
    double *condPowerLpDistance, double *condPowerLpDistanceInv, real *condDistanceThreshold,
    int *condNneighboringNode, double *condNeighboringNodeDensity, real *condConditioningWeightFactor,
    double *condMaxPropInequalityNode, int condNskipPath, int condNskipCheck, int *condNodeStatus,
    BOOLEAN condInequalityDataFlag, real **condInequalityMin, real **condInequalityMax,
    ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condSearchNeighborhoodOffsetSize,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same with nth threads as ZARNSimPyramidLevelCondToFineWithVariableTransform. */
ZARN_API int ZARNOMPSimPyramidLevelCondToFineWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *pdfTrainImage,
    ZARN_IMAGE *homothetyXRatioImage, ZARN_IMAGE *homothetyYRatioImage, ZARN_IMAGE *homothetyZRatioImage,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE *rotationAzimuthImage, ZARN_IMAGE *rotationDipImage, ZARN_IMAGE *rotationPlungeImage,
    real *rotationAzimuthValue, real *rotationDipValue, real *rotationPlungeValue, int npostProcessingPathMax,
    int *distanceType, BOOLEAN *relativeDistanceFlag, double *powerLpDistance, double *powerLpDistanceInv,
    double *maxScanFraction, double *postProcessingMaxScanFraction, real *distanceThreshold,
    real *postProcessingDistanceThreshold, int *nneighboringNode, int *postProcessingNneighboringNode,
    double *neighboringNodeDensity, double *postProcessingNeighboringNodeDensity, real *conditioningWeightFactor,
    int nskipPath, int nskipCheck, int *nodeStatus, int npathEntry, int *path, int pathStart, int npathEntryVector,
    int *pathVector, int pathStartVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood,
    int searchNeighborhoodOffsetSize, int *searchNeighborhoodOffset, int **searchNeighborhoodOffsetTI,
    int *searchNeighborhoodStart, int *searchNeighborhoodIndex, BOOLEAN *searchNeighborhoodWeightUnifFlag,
    real *dataMean, real **trainImageMean, int **trainImageNmissing, int *trainImageNnodeMissing,
    BOOLEAN **trainImageMissingFlag, int kx, int ky, int kz, int shiftX, int shiftY, int shiftZ,
    int *coarseToFineNodeMap, int *tiShiftX, int *tiShiftY, int *tiShiftZ, int **tiCoarseToFineNodeMap,
    ZARN_IMAGE *condTrainImage, ZARN_IMAGE *condImage, int *condDistanceType, BOOLEAN *condRelativeDistanceFlag,
    double *condPowerLpDistance, double *condPowerLpDistanceInv, real *condDistanceThreshold,
    int *condNneighboringNode, double *condNeighboringNodeDensity, real *condConditioningWeightFactor,
    double *condMaxPropInequalityNode, int condNskipPath, int condNskipCheck, int *condNodeStatus,
    BOOLEAN condInequalityDataFlag, real **condInequalityMin, real **condInequalityMax,
    ZARN_SEARCHNEIGHBORHOOD *condSearchNeighborhood, int condSearchNeighborhoodOffsetSize,
    int *condSearchNeighborhoodOffset, int **condSearchNeighborhoodOffsetTI, int *condSearchNeighborhoodStart,
    int *condSearchNeighborhoodIndex, BOOLEAN *condSearchNeighborhoodWeightUnifFlag,
    int **condTrainImageNmissing, int *condTrainImageNnodeMissing, BOOLEAN **condTrainImageMissingFlag,
    BOOLEAN unusedFlag, ZARN_RANDCONTEXT *randContext, int seed, int *nnodeDone, int nnodeTotal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same with nth threads (1 to 1024, else -99 or -98): the threads claim the positions of the level
   sequence, and a node waits for its neighbours of earlier positions on every level, so the
   values, statuses, maps and flagged counts equal those of ZARNSimPyramidAllLevelOneByOne for
   every thread count. When simGridAsTiUsedFlag says that a training image is the simulation
   grid itself, post-processing runs on one thread. */
ZARN_API int ZARNOMPSimPyramidAllLevelOneByOne(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **trainImagePyramidLevel, ZARN_IMAGE **simImagePyramidLevel,
    ZARN_IMAGE *errorImage, ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage,
    ZARN_IMAGE **pdfTrainImagePyramidLevel, ZARN_IMAGE **homothetyXRatioImagePyramidLevel,
    ZARN_IMAGE **homothetyYRatioImagePyramidLevel, ZARN_IMAGE **homothetyZRatioImagePyramidLevel,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE **rotationAzimuthImagePyramidLevel, ZARN_IMAGE **rotationDipImagePyramidLevel,
    ZARN_IMAGE **rotationPlungeImagePyramidLevel, real *rotationAzimuthValue, real *rotationDipValue,
    real *rotationPlungeValue, int *npostProcessingPathMaxPyramidLevel, int **distanceTypePyramidLevel,
    BOOLEAN **relativeDistanceFlagPyramidLevel, double **powerLpDistancePyramidLevel,
    double **powerLpDistanceInvPyramidLevel, double **maxScanFractionPyramidLevel,
    double **postProcessingMaxScanFractionPyramidLevel, real **distanceThresholdPyramidLevel,
    real **postProcessingDistanceThresholdPyramidLevel, int **nneighboringNodePyramidLevel,
    int **postProcessingNneighboringNodePyramidLevel, double **neighboringNodeDensityPyramidLevel,
    double **postProcessingNeighboringNodeDensityPyramidLevel, real **conditioningWeightFactorPyramidLevel,
    double **maxPropInequalityNodePyramidLevel, int **nodeStatusPyramidLevel, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int *npathEntryPyramidLevel, int **pathPyramidLevel,
    int *pathStartPyramidLevel, int *npathEntryVectorPyramidLevel, int **pathVectorPyramidLevel,
    int *pathStartVectorPyramidLevel, int nlevelSequence, int nlevelSequenceVector, int *levelSequence,
    int *levelSequenceVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD **searchNeighborhoodPyramidLevel,
    int *nsearchNeighborhoodEntryPyramidLevel, int **searchNeighborhoodOffsetPyramidLevel,
    int ***searchNeighborhoodOffsetTiPyramidLevel, int **searchNeighborhoodStartPyramidLevel,
    int **searchNeighborhoodIndexPyramidLevel, BOOLEAN **searchNeighborhoodWeightUnifFlagPyramidLevel,
    real **dataMeanPyramidLevel, real ***trainImageMeanPyramidLevel, int ***trainImageNmissingPyramidLevel,
    int **trainImageNnodeMissingPyramidLevel, BOOLEAN ***trainImageMissingFlagPyramidLevel,
    int *simImageShiftXPyramidLevel, int *simImageShiftYPyramidLevel, int *simImageShiftZPyramidLevel,
    int **simImageToCoarserIndexPyramidLevel, int **simImageToFinerIndexPyramidLevel,
    int **trainImageShiftXPyramidLevel, int **trainImageShiftYPyramidLevel, int **trainImageShiftZPyramidLevel,
    int ***trainImageToCoarserIndexPyramidLevel, int ***trainImageToFinerIndexPyramidLevel,
    BOOLEAN simGridAsTiUsedFlag, ZARN_RANDCONTEXT *randContext, int seed, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

/* The same with nth threads as ZARNSimPyramidAllLevelOneByOneWithVariableTransform. */
ZARN_API int ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **trainImagePyramidLevel, ZARN_IMAGE **simImagePyramidLevel,
    ZARN_IMAGE *errorImage, ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage,
    ZARN_IMAGE **pdfTrainImagePyramidLevel, ZARN_IMAGE **homothetyXRatioImagePyramidLevel,
    ZARN_IMAGE **homothetyYRatioImagePyramidLevel, ZARN_IMAGE **homothetyZRatioImagePyramidLevel,
    real *homothetyXRatioValue, real *homothetyYRatioValue, real *homothetyZRatioValue,
    ZARN_IMAGE **rotationAzimuthImagePyramidLevel, ZARN_IMAGE **rotationDipImagePyramidLevel,
    ZARN_IMAGE **rotationPlungeImagePyramidLevel, real *rotationAzimuthValue, real *rotationDipValue,
    real *rotationPlungeValue, int *npostProcessingPathMaxPyramidLevel, int **distanceTypePyramidLevel,
    BOOLEAN **relativeDistanceFlagPyramidLevel, double **powerLpDistancePyramidLevel,
    double **powerLpDistanceInvPyramidLevel, double **maxScanFractionPyramidLevel,
    double **postProcessingMaxScanFractionPyramidLevel, real **distanceThresholdPyramidLevel,
    real **postProcessingDistanceThresholdPyramidLevel, int **nneighboringNodePyramidLevel,
    int **postProcessingNneighboringNodePyramidLevel, double **neighboringNodeDensityPyramidLevel,
    double **postProcessingNeighboringNodeDensityPyramidLevel, real **conditioningWeightFactorPyramidLevel,
    double **maxPropInequalityNodePyramidLevel, int **nodeStatusPyramidLevel, BOOLEAN inequalityDataFlag,
    real **inequalityMin, real **inequalityMax, int *npathEntryPyramidLevel, int **pathPyramidLevel,
    int *pathStartPyramidLevel, int *npathEntryVectorPyramidLevel, int **pathVectorPyramidLevel,
    int *pathStartVectorPyramidLevel, int nlevelSequence, int nlevelSequenceVector, int *levelSequence,
    int *levelSequenceVector, int nsearchNeighborhood, ZARN_SEARCHNEIGHBORHOOD **searchNeighborhoodPyramidLevel,
    int *nsearchNeighborhoodEntryPyramidLevel, int **searchNeighborhoodOffsetPyramidLevel,
    int ***searchNeighborhoodOffsetTiPyramidLevel, int **searchNeighborhoodStartPyramidLevel,
    int **searchNeighborhoodIndexPyramidLevel, BOOLEAN **searchNeighborhoodWeightUnifFlagPyramidLevel,
    real **dataMeanPyramidLevel, real ***trainImageMeanPyramidLevel, int ***trainImageNmissingPyramidLevel,
    int **trainImageNnodeMissingPyramidLevel, BOOLEAN ***trainImageMissingFlagPyramidLevel,
    int *simImageShiftXPyramidLevel, int *simImageShiftYPyramidLevel, int *simImageShiftZPyramidLevel,
    int **simImageToCoarserIndexPyramidLevel, int **simImageToFinerIndexPyramidLevel,
    int **trainImageShiftXPyramidLevel, int **trainImageShiftYPyramidLevel, int **trainImageShiftZPyramidLevel,
    int ***trainImageToCoarserIndexPyramidLevel, int ***trainImageToFinerIndexPyramidLevel,
    BOOLEAN simGridAsTiUsedFlag, ZARN_RANDCONTEXT *randContext, int seed, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
