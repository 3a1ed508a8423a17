/* The simulation output record: realizations, per-level pyramid outputs and the optional maps. */
#ifndef ZARN_SIM_OUTPUT_H
#define ZARN_SIM_OUTPUT_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* outputSimImage holds nreal x nvarSimPerReal variables, realization-major; level l + 1 of a
   pyramid run has its own image (NULL when nothing is output there) and index rows; each map
   image holds nreal x its per-realization count. The record owns every array and image. */
struct zarn_simOutput {
  int nreal;
  int nvarSimPerReal;
  int *originalVarIndex;
  ZARN_IMAGE *outputSimImage;
  int npyramidLevel;
  int *nvarSimPerRealPyramidLevel;
  int **originalVarIndexPyramidLevel;
  int **pyramidIndexOfOriginalVarPyramidLevel;
  ZARN_IMAGE **outputSimImagePyramidLevel;
  int nvarPathIndexPerReal;
  ZARN_IMAGE *outputPathIndexImage;
  int nvarErrorPerReal;
  ZARN_IMAGE *outputErrorImage;
  int nvarTiGridNodeIndexPerReal;
  ZARN_IMAGE *outputTiGridNodeIndexImage;
  int nvarTiIndexPerReal;
  ZARN_IMAGE *outputTiIndexImage;
};
typedef struct zarn_simOutput ZARN_SIMOUTPUT;

/* Sets every count to 0 and every pointer to NULL. */
ZARN_API void ZARNInitSimOutput(ZARN_SIMOUTPUT *out);
/* Releases every array and image the record owns and leaves the record empty; the record itself
   stays. NULL does nothing. */
ZARN_API void ZARNFreeSimOutput(ZARN_SIMOUTPUT *out);
/* Prints the record, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintSimOutput
ZARN_API int ZARNPrintSimOutput(ZARN_SIMOUTPUT *out, const char *prefix, FILE *f);

ZARN_EXTERN_C_END

#endif
