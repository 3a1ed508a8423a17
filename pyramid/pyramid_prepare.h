/* Preparation of the pyramid levels of a run: per-level simulation parameters, search
   neighbourhoods, split simulation paths and the pyramid-level output. Levels run from 0 to
   n = npyramidLevel; every per-level argument has n + 1 entries supplied by the caller. What the
   functions allocate is placed in the caller's arrays at once and belongs to the caller, also
   after a failure. */
#ifndef ZARN_PYRAMID_PREPARE_H
#define ZARN_PYRAMID_PREPARE_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

ZARN_EXTERN_C_BEGIN

/* Per level and image variable: the distance threshold, neighbour count and density of each role
   of the level (step A conditioning and simulated, step B simulated and conditioning, all
   levels, and the post-processing sets), the distance settings, and per training image the
   maximal scan fractions. A per-variable setting or factor array of the input that the levels
   derive from, or a level array, given as NULL gives -20. */
ZARN_API int ZARNSimPrepareSimulationParametersPyramid(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **tiLevel, ZARN_IMAGE **simLevel, int *nvarLevel,
    int **originalVarIndex, real **valueRange, real **valueMin, real **valueMax,
    int *npostProcessingPath, BOOLEAN **relativeDistanceFlag, int **distanceType,
    double **powerLpDistance, double **powerLpDistanceInv, double **maxScanFraction,
    double **postProcessingMaxScanFraction, real **stepACondDistanceThreshold,
    real **stepBCondDistanceThreshold, real **stepASimDistanceThreshold,
    real **stepBSimDistanceThreshold, real **allLevelDistanceThreshold,
    real **postProcessingStepASimDistanceThreshold, real **postProcessingStepBSimDistanceThreshold,
    real **postProcessingAllLevelDistanceThreshold, int **stepACondNneighboringNode,
    int **stepBCondNneighboringNode, int **stepASimNneighboringNode,
    int **stepBSimNneighboringNode, int **allLevelNneighboringNode,
    int **postProcessingStepASimNneighboringNode, int **postProcessingStepBSimNneighboringNode,
    int **postProcessingAllLevelNneighboringNode, double **stepACondNeighboringNodeDensity,
    double **stepBCondNeighboringNodeDensity, double **stepASimNeighboringNodeDensity,
    double **stepBSimNeighboringNodeDensity, double **allLevelNeighboringNodeDensity,
    double **postProcessingStepASimNeighboringNodeDensity,
    double **postProcessingStepBSimNeighboringNodeDensity,
    double **postProcessingAllLevelNeighboringNodeDensity, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*callback)(ZARN_PROGRESSMONITOR *));

/* Derives the search neighbourhoods of the levels 1 .. n from the level-0 ones (same offsets,
   limited to the level's grids, distances in level-0 node units), with their flat offsets and
   the per-variable neighbourhood index, uniform-weight flag, conditioning weight factor and
   maximal proportion of inequality nodes. */
ZARN_API int ZARNSimPrepareSearchNeighborhoodPyramid(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **tiLevel, ZARN_IMAGE **simLevel, int **nodeStatus,
    int *nvarLevel, int **originalVarIndex, int nsn, ZARN_SEARCHNEIGHBORHOOD **sn, int *nentry,
    int **neighborStart, int **neighborOffset, int ***neighborOffsetTI, int **neighborhoodIndex,
    BOOLEAN **searchNeighborhoodWeightUnifFlag, real **conditioningWeightFactor,
    double **maxPropInequalityNode, ZARN_RANDCONTEXT *randContext,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* Splits the entry path and (variable-vector simulation) the node path of every level into the
   not-simulated part, the step-A part and the step-B part; in the all-levels mode it also builds
   the level sequences (allocated here when their total is at least 1). */
ZARN_API int ZARNSimPrepareSimulationPathPyramid(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE **simLevel, ZARN_IMAGE **maskLevel, int **nodeStatus,
    int *nvarLevel, int *pathLength, int **path, int *nNotSim, int *nStepA, int *firstStepB,
    int *nStepB, int *vectorPathLength, int **vectorPath, int *nNotSimVector, int *nStepAVector,
    int *firstStepBVector, int *nStepBVector, int *totalSim, int *totalSimVector,
    int **levelSequence, int **levelSequenceVector, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*callback)(ZARN_PROGRESSMONITOR *));

/* Lists the delivered level variables of each level 1 .. n (index l - 1), makes the file image
   of each level when files are written, and sizes the pyramid-level fields of the output record
   unless the run is a console run. */
ZARN_API int ZARNSimPrepareOutputForPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput,
                                            int *nOutVar, int **outVarIndex,
                                            ZARN_IMAGE **fileImage, int *nvarLevel,
                                            int **originalVarIndex, ZARN_IMAGE **simLevel,
                                            ZARN_PROGRESSMONITOR *progressMonitor,
                                            int (*callback)(ZARN_PROGRESSMONITOR *));

ZARN_EXTERN_C_END

#endif
