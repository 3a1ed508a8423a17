/* Splitting a sample of reals into ordered classes by thresholds: multi-threshold Otsu by
   simulated annealing, exhaustive Otsu over binned values, and thresholds matching target
   class proportions. */
#ifndef ZARN_THRESHOLDING_H
#define ZARN_THRESHOLDING_H

#include "core/zarn_types.h"
#include "core/random.h"

ZARN_EXTERN_C_BEGIN

/* threshold: nclass + 1 values (lower bound, interior thresholds, upper bound). */
ZARN_API int ZARNOtsuThresholding(int n, real *x, int nclass, real *threshold, real *classIndex, int nit,
                                  real T0, int coolingType, ZARN_RANDCONTEXT *randContext, BOOLEAN verbose);

/* threshold: nclass - 1 interior thresholds. */
ZARN_API int ZARNOtsuThresholdingPreCateg(int n, real *x, int ncategory, int nclass, real *threshold,
                                          real *classIndex, BOOLEAN verbose);

/* threshold: nclass - 1 interior thresholds; pdf: target proportions of the classes. */
ZARN_API int ZARNPdfThresholding(int n, real *x, int nclass, real *pdf, real *threshold, real *classIndex);

ZARN_EXTERN_C_END

#endif
