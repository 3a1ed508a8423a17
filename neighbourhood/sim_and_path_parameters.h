/* Simulation type and path settings of a run. */
#ifndef ZARN_SIM_AND_PATH_PARAMETERS_H
#define ZARN_SIM_AND_PATH_PARAMETERS_H

#include <stdio.h>
#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* simType takes the values of ZARN_SIMTYPE and pathType those of ZARN_PATHTYPE; the
   unilateral order has 4 entries (x, y, z, variable) for SIM_ONE_BY_ONE and 3 for
   SIM_VARIABLE_VECTOR. */
struct zarn_simAndPathParameters {
  int simType;
  int pathType;
  int unilateralOrderLength;
  int *unilateralOrder;
  double strength;
  double pow;
};
typedef struct zarn_simAndPathParameters ZARN_SIMANDPATHPARAMETERS;

ZARN_API void ZARNInitSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp);
ZARN_API void ZARNFreeSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp);
#define ZARN_COUNTS_CHECKED_ZARNCopySimAndPathParameters
ZARN_API int ZARNCopySimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *dst, ZARN_SIMANDPATHPARAMETERS *src);
#define ZARN_COUNTS_CHECKED_ZARNPrintSimAndPathParameters
ZARN_API int ZARNPrintSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp, char *prefix, FILE *f);
ZARN_API int ZARNReadSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateSimAndPathParameters
ZARN_API int ZARNValidateSimAndPathParameters(ZARN_SIMANDPATHPARAMETERS *spp, int *err);

ZARN_EXTERN_C_END

#endif
