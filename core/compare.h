/* Comparators for qsort and lexicographic vector comparisons. */
#ifndef ZARN_COMPARE_H
#define ZARN_COMPARE_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* An int (the info, usually an index) with a real value. */
struct zarn_infoRealValue {
  int info;
  real value;
};
typedef struct zarn_infoRealValue ZARN_INFOREALVALUE;

/* An int (the info) with an int value. */
struct zarn_infoIntValue {
  int info;
  int value;
};
typedef struct zarn_infoIntValue ZARN_INFOINTVALUE;

ZARN_API int ZARNCmpInt(const void *a, const void *b);
ZARN_API int ZARNCmpReal(const void *a, const void *b);
ZARN_API int ZARNCmpInfoDouValue(const void *a, const void *b);
ZARN_API int ZARNCmpInfoReaValue(const void *a, const void *b);
ZARN_API int ZARNCmpInfoIntValue(const void *a, const void *b);
ZARN_API int ZARNCmpInfoIntValueAll(const void *a, const void *b);
ZARN_API int ZARNCmpVectorOfClassId(const classIdType *v1, const classIdType *v2, int n);
ZARN_API int ZARNCmpVectorOfReal(const real *v1, const real *v2, int n);

ZARN_EXTERN_C_END

#endif
