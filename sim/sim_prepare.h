/* Preparation of a single-grid simulation run: output images, search neighbourhoods and
   their flat offsets, the split of the simulation paths, the homothety and rotation
   pre-transforms, the integration of the conditioning data with the node status, the
   training-image measures, and the working units of the variables. */
#ifndef ZARN_SIM_PREPARE_H
#define ZARN_SIM_PREPARE_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/random.h"
#include "neighbourhood/search_neighborhood.h"
#include "siminput/sim_input.h"
#include "siminput/sim_output.h"

ZARN_EXTERN_C_BEGIN

/* Allocates the output work images (by output job), the work images of the asked maps
   (filled with the missing value) and, unless the run is a console run, the images of the
   output record; lists the indices of the output variables. The caller owns what the
   out-arguments receive, also after a failure. */
ZARN_API int ZARNSimPrepareOutput(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, int *nOutVar,
                                  int **outVarIndex, int *nFileImage, ZARN_IMAGE **fileImage,
                                  ZARN_IMAGE **pathIndexImage, ZARN_IMAGE **errorImage,
                                  ZARN_IMAGE **tiGridNodeIndexImage, ZARN_IMAGE **tiIndexImage,
                                  ZARN_PROGRESSMONITOR *progressMonitor,
                                  int (*callback)(ZARN_PROGRESSMONITOR *));

/* Builds one search neighbourhood per distinct parameter set of the variables, the flat
   offsets of their entries in the simulation grid and (without homothety and rotation) in
   each training image, the neighbourhood index of each variable and whether its weights are
   all equal. The caller owns what the out-arguments receive, also after a failure. */
ZARN_API int ZARNSimPrepareSearchNeighborhood(
    ZARN_SIMINPUT *simInput, int *nodeStatus, int *nsn, ZARN_SEARCHNEIGHBORHOOD **sn,
    int *nentry, int **neighborStart, int **neighborOffset, int ***neighborOffsetTI,
    int **neighborhoodIndex, BOOLEAN **searchNeighborhoodWeightUnifFlag, ZARN_RANDCONTEXT *rc,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* Splits the node-by-node path (and, for a variable-vector run, the vector path) into the
   informed or masked entries in front and the entries to simulate at the back. */
ZARN_API int ZARNSimPrepareSimulationPath(ZARN_SIMINPUT *simInput, int *nodeStatus, int pathLength,
                                          int *path, int *nNotSim, int *nSim, int nxyz,
                                          int *vectorPath, int *nNotSimVector, int *nSimVector,
                                          ZARN_PROGRESSMONITOR *progressMonitor,
                                          int (*callback)(ZARN_PROGRESSMONITOR *));

/* In place: homothety ratios r become 1/r (usage 1) or (ln lo, ln hi - ln lo) (usage 2);
   rotation angles in degrees become radians (usage 1) or (lower bound, width) in radians
   (usage 2). Nodes whose mask value is 0 keep their values. */
ZARN_API int ZARNSimTransformHomothetyImage(int homothetyUsage, ZARN_IMAGE *maskImage,
                                            ZARN_IMAGE *xRatio, ZARN_IMAGE *yRatio,
                                            ZARN_IMAGE *zRatio,
                                            ZARN_PROGRESSMONITOR *progressMonitor,
                                            int (*callback)(ZARN_PROGRESSMONITOR *));
ZARN_API int ZARNSimTransformHomothetyValue(int homothetyUsage, real *xRatio, real *yRatio,
                                            real *zRatio, ZARN_PROGRESSMONITOR *progressMonitor,
                                            int (*callback)(ZARN_PROGRESSMONITOR *));
ZARN_API int ZARNSimTransformRotationImage(int rotationUsage, ZARN_IMAGE *maskImage,
                                           ZARN_IMAGE *azimuth, ZARN_IMAGE *dip,
                                           ZARN_IMAGE *plunge,
                                           ZARN_PROGRESSMONITOR *progressMonitor,
                                           int (*callback)(ZARN_PROGRESSMONITOR *));
ZARN_API int ZARNSimTransformRotationValue(int rotationUsage, real *azimuth, real *dip,
                                           real *plunge, ZARN_PROGRESSMONITOR *progressMonitor,
                                           int (*callback)(ZARN_PROGRESSMONITOR *));

/* Merges the data images and point sets of the input into simImage, with the "_min" and
   "_max" variables as bounds in ineqMin and ineqMax (both given, or both NULL), clears the
   masked nodes and fills the node status (0 datum, 1 to simulate, -1, -2, -3 to simulate
   above a lower bound, below an upper bound, between both) and the number of data. */
ZARN_API int ZARNSimIntegrateConditioningData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage,
                                              real **ineqMin, real **ineqMax, int *nodeStatus,
                                              int *ndata, ZARN_PROGRESSMONITOR *monitor,
                                              int (*callback)(ZARN_PROGRESSMONITOR *));

/* The same, without inequality data, with the connected-component labels of the data
   gathered into label groups per variable that has a connectivity constraint. */
ZARN_API int ZARNSimIntegrateConditioningDataWithConnectivity(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage, int *ngroup, int **groupStart,
    int **groupNode, int **groupLabel, int **groupClass, BOOLEAN **classGroupFlag,
    int *nodeStatus, int *ndata, ZARN_PROGRESSMONITOR *monitor,
    int (*callback)(ZARN_PROGRESSMONITOR *));

/* Checks the training images and measures their uninformed counts, the pooled distribution
   of each variable (or its largest value range for a relative distance) and its mean. */
ZARN_API int ZARNSimGetTIMeasures(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                                  int **tiMissingCount, int *tiNodeMissingCount,
                                  BOOLEAN **tiNodeMissingFlag, real *tiValueRange,
                                  real *tiValueMean, int *nTiValue, real **tiValue,
                                  real **tiValueProp, ZARN_PROGRESSMONITOR *monitor,
                                  int (*callback)(ZARN_PROGRESSMONITOR *));

/* Checks the conditioning data against the training-image values (widening the training
   range when allowed), brings training images, data, reference connectivity images and
   bounds into working units, and computes the means and standard deviations the kernel
   reads. */
ZARN_API int ZARNSimPrepareData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                                ZARN_IMAGE *simImage, real **ineqMin, real **ineqMax,
                                real *tiValueRange, int *nTiValue, real **tiValue,
                                real **tiValueProp, real **tiNormalizedValue, real **tiMean,
                                real **tiSD, real *dataMean, BOOLEAN simGridAsTiUsed,
                                ZARN_PROGRESSMONITOR *monitor,
                                int (*callback)(ZARN_PROGRESSMONITOR *));

/* Probability constraints: class map and class proportions of every training image, class
   map and class counts of the simulation grid, and the optimal target intervals of the
   likelihood-ratio comparison (method 5). Arrays hang in the caller's tables (NULL at first),
   which the caller frees, also after a failure. */
ZARN_API int ZARNSimPrepareSoftProbability(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, int ***softProbTiClassMap,
    real ***softProbTiPdf, int **softProbSimClassMap, int **softProbSimClassCount, int *softProbSimCount,
    real ***softProbOptLowerWidth, real ***softProbOptUpperWidth, real ***softProbOptLowerWidthMap,
    real ***softProbOptUpperWidthMap, ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* Rebuilds the simulation-grid class map and class counts from the informed nodes. */
ZARN_API int ZARNSimPrepareSoftProbabilityInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage,
                                                     int **softProbSimClassMap, int **softProbSimClassCount,
                                                     int *softProbSimCount, ZARN_PROGRESSMONITOR *monitor,
                                                     int (*callback)(ZARN_PROGRESSMONITOR *));

/* Block data: targets and tolerances in working units (split below and above the target per
   training image), the blocks of every node, the sums and counts of the conditioning data per
   block, and the spread of the values in training-image blocks whose mean is near the target
   (all positions when nsampleMax is not positive). Arrays hang in the caller's tables (NULL at
   first), which the caller frees, also after a failure. The last argument is not read. */
ZARN_API int ZARNSimPrepareBlockData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage,
                                     int *nodeStatus, real *tiValueRange, int *nTiValue, real **tiValue,
                                     real **tiSD, real **blockTarget, real ***blockTolLow, real ***blockTolHigh,
                                     real **blockSum, int **blockCount, int **blockNodeStart, int **blockNodeList,
                                     real ***blockSD, int nsampleMax, ZARN_PROGRESSMONITOR *monitor,
                                     int (*callback)(ZARN_PROGRESSMONITOR *), int ignored);

/* Recomputes the block sums and counts from the conditioning data (status 0). Always 0. */
ZARN_API int ZARNSimPrepareBlockDataInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage, int *nodeStatus,
                                               int **blockNodeStart, int **blockNodeList, real **blockSum,
                                               int **blockCount, ZARN_PROGRESSMONITOR *monitor,
                                               int (*callback)(ZARN_PROGRESSMONITOR *));

ZARN_EXTERN_C_END

#endif
