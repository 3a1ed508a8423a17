/* OpenMP twins of the preparation steps of a simulation run. Each takes the arguments of its
   serial twin plus the thread count nth of its parallel regions, refuses nth below 1 with
   -99 and above 1024 with -98, and gives the serial results whatever the number of threads. */
#ifndef ZARN_OMP_SIM_PREPARE_H
#define ZARN_OMP_SIM_PREPARE_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Checks the conditioning data against the training-image values (widening the training
   range when allowed), brings training images, data, reference connectivity images and
   bounds into working units with nth threads per transform, and computes the means and
   standard deviations the kernels read. */
ZARN_API int ZARNOMPSimPrepareData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                                   ZARN_IMAGE *simImage, real **inequalityMin,
                                   real **inequalityMax, real *tiRangeMax, int *ntiValue,
                                   real **tiValue, real **tiValuePdf, real **newTiValue,
                                   real **tiMean, real **tiSD, real *dataMean,
                                   BOOLEAN simGridAsTiUsedFlag,
                                   ZARN_PROGRESSMONITOR *progressMonitor,
                                   int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* Block data: targets and tolerances in working units (split below and above the target per
   training image), the blocks of every node, the sums and counts of the conditioning data per
   block, and the spread of the values in training-image blocks whose mean is near the target
   (all placements when maxSampledRegion is not positive), the blocks shared among nth threads.
   Where the kernel weights of a block sum below 1e-10 the call fails with -3075. Arrays hang
   in the caller's tables (NULL at first), which the caller frees, also after a failure. */
ZARN_API int ZARNOMPSimPrepareBlockData(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, int *nodeStatus,
    real *tiRangeMax, int *ntiValue, real **tiValue, real **tiSD, real **blockTargetValue,
    real ***blockToleranceLow, real ***blockToleranceHigh, real **blockSum, int **blockCount,
    int **nodeBlockStart, int **nodeBlockIndex, real ***blockTiSD, int maxSampledRegion,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* Probability constraints: class map and class proportions of every training image, class
   map and class counts of the simulation grid, and the optimal target intervals of the
   likelihood-ratio comparison (method 5) over nth threads. Arrays hang in the caller's tables
   (NULL at first), which the caller frees, also after a failure. */
ZARN_API int ZARNOMPSimPrepareSoftProbability(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, int ***tiClassIndex,
    real ***tiClassPdf, int **simClassIndex, int **simClassCount, int *simClassTotal,
    real ***globalTargetLow, real ***globalTargetHigh, real ***localTargetLow,
    real ***localTargetHigh, ZARN_PROGRESSMONITOR *progressMonitor,
    int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* In place, one parallel region per image: homothety ratios r become 1/r (usage 1) or
   (ln lo, ln hi - ln lo) (usage 2); rotation angles in degrees become radians (usage 1) or
   (lower bound, width) in radians (usage 2). Nodes whose mask value is 0 keep their values. */
ZARN_API int ZARNOMPSimTransformHomothetyImage(int homothetyUsage, ZARN_IMAGE *maskImage,
                                               ZARN_IMAGE *xRatio, ZARN_IMAGE *yRatio,
                                               ZARN_IMAGE *zRatio,
                                               ZARN_PROGRESSMONITOR *progressMonitor,
                                               int (*callback)(ZARN_PROGRESSMONITOR *), int nth);
ZARN_API int ZARNOMPSimTransformRotationImage(int rotationUsage, ZARN_IMAGE *maskImage,
                                              ZARN_IMAGE *azimuth, ZARN_IMAGE *dip,
                                              ZARN_IMAGE *plunge,
                                              ZARN_PROGRESSMONITOR *progressMonitor,
                                              int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
