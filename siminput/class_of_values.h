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

void ZARNInitClassOfValues(ZARN_CLASSOFVALUES *c);
void ZARNFreeClassOfValues(ZARN_CLASSOFVALUES *c);
int ZARNCopyClassOfValues(ZARN_CLASSOFVALUES *dst, ZARN_CLASSOFVALUES *src);
int ZARNPrintClassOfValues(ZARN_CLASSOFVALUES *c, const char *prefix, FILE *f);
int ZARNReadClassOfValues(ZARN_CLASSOFVALUES *c, FILE *f);
int ZARNTransformLinearClassOfValues(ZARN_CLASSOFVALUES *c, real a, real b);
int ZARNValidateClassOfValues(ZARN_CLASSOFVALUES *c, int *error);

ZARN_EXTERN_C_END

#endif
