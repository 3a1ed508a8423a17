/* Pyramid of a multi-resolution run: the count of pyramid variables, the construction of the
   levels once per run, and the initial content of the levels once per realization, each in a
   serial and an OpenMP form.

   Levels run from 0 (the simulation grid) to n = npyramidLevel; arrays per level have n + 1
   entries, arrays per reduction step (level l into level l + 1) have n entries. Every row,
   image and array the functions allocate is placed in the caller's arrays at once and belongs
   to the caller, also after a failure. A training image that is the simulation grid shares the
   simulation grid's level images, shifts and node maps: its records are not freed separately. */
#ifndef ZARN_PYRAMID_BUILD_H
#define ZARN_PYRAMID_BUILD_H

#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* Counts the pyramid variables of each original variable (nvarPyr) and of each level
   (nvarLevel), and lists the original variable of each level variable (rows allocated here). */
ZARN_API int ZARNSimComputePyramidNvar(ZARN_SIMINPUT *simInput, int *ncategory, int *nvarPyr,
                                       int *nvarLevel, int **originalVarIndex);

/* Builds the levels 1 .. n of the training images, the simulation grid, the mask, the pdf and
   the homothety and rotation images, with the node maps, statuses, means, uninformed counts and
   value ranges; level 0 is given (widened in place in the expansion mode). */
ZARN_API int ZARNSimComputePyramid(
    ZARN_SIMINPUT *simInput, int *ncategory, real **categoryValue, int ***tiCategoryIndex,
    int **simCategoryIndex, int **categoryRank, int *nvarPyr, int *nvarLevel,
    int **originalVarIndex, real **weightX, real **weightY, real **weightZ, ZARN_IMAGE **tiLevel,
    int **tiShiftX, int **tiShiftY, int **tiShiftZ, int ***tiFineToCoarse,
    int ***tiCoarseToFine, int ***tiMissingCount, int **tiNodeMissingCount,
    BOOLEAN ***tiNodeMissingFlag, real ***tiMean, real **valueRange, real **valueMin,
    real **valueMax, ZARN_IMAGE **simLevel, int *simShiftX, int *simShiftY, int *simShiftZ,
    int **simFineToCoarse, int **simCoarseToFine, real **simMean, int **nodeStatus,
    int *ninformed, ZARN_IMAGE **maskLevel, ZARN_IMAGE **pdfLevel, ZARN_IMAGE **homothetyXLevel,
    ZARN_IMAGE **homothetyYLevel, ZARN_IMAGE **homothetyZLevel, ZARN_IMAGE **rotationAzimuthLevel,
    ZARN_IMAGE **rotationDipLevel, ZARN_IMAGE **rotationPlungeLevel, BOOLEAN reduceSimFlag,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* The same with nth threads (-99 when nth < 1); the results equal the serial ones bit for bit. */
ZARN_API int ZARNOMPSimComputePyramid(
    ZARN_SIMINPUT *simInput, int *ncategory, real **categoryValue, int ***tiCategoryIndex,
    int **simCategoryIndex, int **categoryRank, int *nvarPyr, int *nvarLevel,
    int **originalVarIndex, real **weightX, real **weightY, real **weightZ, ZARN_IMAGE **tiLevel,
    int **tiShiftX, int **tiShiftY, int **tiShiftZ, int ***tiFineToCoarse,
    int ***tiCoarseToFine, int ***tiMissingCount, int **tiNodeMissingCount,
    BOOLEAN ***tiNodeMissingFlag, real ***tiMean, real **valueRange, real **valueMin,
    real **valueMax, ZARN_IMAGE **simLevel, int *simShiftX, int *simShiftY, int *simShiftZ,
    int **simFineToCoarse, int **simCoarseToFine, real **simMean, int **nodeStatus,
    int *ninformed, ZARN_IMAGE **maskLevel, ZARN_IMAGE **pdfLevel, ZARN_IMAGE **homothetyXLevel,
    ZARN_IMAGE **homothetyYLevel, ZARN_IMAGE **homothetyZLevel, ZARN_IMAGE **rotationAzimuthLevel,
    ZARN_IMAGE **rotationDipLevel, ZARN_IMAGE **rotationPlungeLevel, BOOLEAN reduceSimFlag,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

/* Reduces level 0 of one realization into the levels 1 .. n, merges the conditioning data given
   for the pyramid, and sets the statuses, informed counts and means of the coarse levels. */
ZARN_API int ZARNSimComputePyramidInitialSim(
    ZARN_SIMINPUT *simInput, int *ncategory, real **categoryValue, int **simCategoryIndex,
    int **categoryRank, int *nvarPyr, int *nvarLevel, int **originalVarIndex, real **weightX,
    real **weightY, real **weightZ, ZARN_IMAGE **simLevel, int *simShiftX, int *simShiftY,
    int *simShiftZ, real **simMean, int **nodeStatus, int *ninformed, ZARN_IMAGE **maskLevel,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *));

/* The same with nth threads (-99 when nth < 1); the results equal the serial ones bit for bit. */
ZARN_API int ZARNOMPSimComputePyramidInitialSim(
    ZARN_SIMINPUT *simInput, int *ncategory, real **categoryValue, int **simCategoryIndex,
    int **categoryRank, int *nvarPyr, int *nvarLevel, int **originalVarIndex, real **weightX,
    real **weightY, real **weightZ, ZARN_IMAGE **simLevel, int *simShiftX, int *simShiftY,
    int *simShiftZ, real **simMean, int **nodeStatus, int *ninformed, ZARN_IMAGE **maskLevel,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *), int nth);

ZARN_EXTERN_C_END

#endif
