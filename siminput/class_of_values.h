/* Classes of values of one variable: each class a union of half-open intervals [inf, sup[. */
#ifndef ZARN_CLASS_OF_VALUES_H
#define ZARN_CLASS_OF_VALUES_H

#include <stdio.h>
#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* nclass classes; class i is the union of the ninterval[i] intervals
   [intervalInf[i][j], intervalSup[i][j][. The record owns every array. */
struct zarn_classOfValues {
  int nclass;
  int *ninterval;
  real **intervalInf;
  real **intervalSup;
};
typedef struct zarn_classOfValues ZARN_CLASSOFVALUES;

ZARN_API void ZARNInitClassOfValues(ZARN_CLASSOFVALUES *c);
ZARN_API void ZARNFreeClassOfValues(ZARN_CLASSOFVALUES *c);
#define ZARN_COUNTS_CHECKED_ZARNCopyClassOfValues
ZARN_API int ZARNCopyClassOfValues(ZARN_CLASSOFVALUES *dst, ZARN_CLASSOFVALUES *src);
#define ZARN_COUNTS_CHECKED_ZARNPrintClassOfValues
ZARN_API int ZARNPrintClassOfValues(ZARN_CLASSOFVALUES *c, const char *prefix, FILE *f);
ZARN_API int ZARNReadClassOfValues(ZARN_CLASSOFVALUES *c, FILE *f);
ZARN_API int ZARNTransformLinearClassOfValues(ZARN_CLASSOFVALUES *c, real a, real b);
#define ZARN_COUNTS_CHECKED_ZARNValidateClassOfValues
ZARN_API int ZARNValidateClassOfValues(ZARN_CLASSOFVALUES *c, int *error);

ZARN_EXTERN_C_END

#endif
