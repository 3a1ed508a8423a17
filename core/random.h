/* The random-number generator of the library and the draws built on it. */
#ifndef ZARN_RANDOM_H
#define ZARN_RANDOM_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Whole state of one generator stream; every value is a whole number or a
   multiple of 2^-25, so every operation on it is exact in double precision. */
struct zarn_randContext {
  real congruentialState;
  real congruentialIncrement;
  real twiceModulus;
  real fourTimesModulus;
  real lagTable[101];
  int reseedFlag;
  int lagIndex;
};
typedef struct zarn_randContext ZARN_RANDCONTEXT;

ZARN_API void ZARNInitRandContext(ZARN_RANDCONTEXT *randContext);
ZARN_API real ZARNDoubleRand(int seed, ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNIntRand(int seed, int n, ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNDrawIndexFromPdf(int n, real *pdf, int *index, ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNRandomizeListOfInt(int n, int *list, ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNRandomizeWeightedListOfInt(int n, int *list, real *cumulativeWeight, ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNOMPRandomizeWeightedListOfInt(int n, int *list, real *cumulativeWeight, ZARN_RANDCONTEXT *randContext, int nth);

ZARN_EXTERN_C_END

#endif
