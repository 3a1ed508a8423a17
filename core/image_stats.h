/* Statistics of image values: missing values, means, standard deviations, ranges, pdfs,
   value indices, pairwise statistics, per-node statistics and the summary report. */
#ifndef ZARN_IMAGE_STATS_H
#define ZARN_IMAGE_STATS_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* n[iv] = number of missing values of variable iv. */
ZARN_API int ZARNGetImageNumberVarValueMissing(ZARN_IMAGE *img, int *n);

/* flag[i] = 1 where at least one variable is missing at node i; *count = number of such nodes. */
ZARN_API int ZARNGetImageVarVectorMissing(ZARN_IMAGE *img, BOOLEAN *flag, int *count);

/* Mean of the informed values of variable iv (missing value when there is none). */
ZARN_API int ZARNGetImageOneVarValueMean(ZARN_IMAGE *img, int iv, real *mean);
ZARN_API int ZARNGetImageVarValueMean(ZARN_IMAGE *img, real *mean);

/* Standard deviation of variable iv about the given mean. */
ZARN_API int ZARNGetImageOneVarValueSD(ZARN_IMAGE *img, int iv, real *mean, real *sd);
ZARN_API int ZARNGetImageVarValueSD(ZARN_IMAGE *img, real *mean, real *sd);

/* Number of informed values, minimum, maximum and range of variable iv. */
ZARN_API int ZARNGetImageOneVarValueRange(ZARN_IMAGE *img, int iv, int *n, real *min, real *max,
                                          real *range);
ZARN_API int ZARNGetImageVarValueRange(ZARN_IMAGE *img, int *n, real *min, real *max, real *range);

/* Distinct informed values (ascending) with their proportions among the informed values, and
   the number of missing values; value and prop are allocated here, the caller frees them. */
ZARN_API int ZARNGetImageOneVarValuePdf(ZARN_IMAGE *img, int iv, int *nvalue, real **value, double **prop,
                                        int *nmissing);
ZARN_API int ZARNGetImageVarValuePdf(ZARN_IMAGE *img, int *nvalue, real **value, double **prop,
                                     int *nmissing);

/* The same pdfs pooled over an array of nimage images. */
ZARN_API int ZARNGetNImageOneVarValuePdf(int nimage, ZARN_IMAGE *img, int iv, int *nvalue, real **value,
                                         double **prop, int *nmissing);
ZARN_API int ZARNGetNImageVarValuePdf(int nimage, ZARN_IMAGE *img, int *nvalue, real **value,
                                      double **prop, int *nmissing);

/* index[i] = position of the value of node i in the ascending list sortedValue, or -1. */
ZARN_API int ZARNGetImageOneVarValueIndex(ZARN_IMAGE *img, int iv, int n, real *sortedValue, int *index);
ZARN_API int ZARNOMPGetImageOneVarValueIndex(ZARN_IMAGE *img, int iv, int n, real *sortedValue, int *index,
                                             int nth);

/* Pairwise counts, per-variable extremes and means, and the covariance matrix. */
ZARN_API int ZARNGetImageVarStats(ZARN_IMAGE *img, int **n, double *min, double *max, double *mean,
                                  double **cov);

/* Per-node statistics across the variables of in: occurrence proportions of the nvalue given
   values, or (nvalue <= 0) minimum, maximum, mean and standard deviation. */
ZARN_API int ZARNGetImageVarStatsLocal(ZARN_IMAGE *in, ZARN_IMAGE *out, int nvalue, real *value);

/* Prints the summary report of an image; pdfs with more than maxValue values are not detailed. */
ZARN_API int ZARNPrintImageInfo(ZARN_IMAGE *img, char *prefix, FILE *f, int maxValue);

ZARN_EXTERN_C_END

#endif
