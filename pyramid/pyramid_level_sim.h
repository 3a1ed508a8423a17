/* Level simulators of a pyramid run: the simulation of one pyramid level of one realization by
   itself, with its data events taken from the level image alone.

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
   level seed. -3690 when nskipPath is outside [0, nvar - 1], -3691 (first) when nskipCheck is
   outside [0, nskipPath], -663 / -1663 when a checked variable has fewer than one neighbour on
   the main / a post-processing path, -547 / -548 when a training image has no informed value of
   a simulated variable / no node with every variable informed; these checks come before any
   allocation. The progress counter holds the nodes done so far over the levels of the
   realization, out of nnodeTotal. The random context argument and the three arguments marked
   unused are not read. */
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
   rotationUsage is 2. A drawn setting comes as a pair (image variables 0 and 1, or value
   elements 0 and 1) as the driver prepares it. */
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

/* The same with nth threads (1 to 1024, else -99): the threads claim the positions of the path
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

/* The same with nth threads as ZARNSimPyramidSingleLevelWithVariableTransform; -3692 when
   neither homothetyUsage nor rotationUsage is 2. */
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

ZARN_EXTERN_C_END

#endif
