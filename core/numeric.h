/* Numerical helpers: interquartile range, continuous values for categories, normal confidence
   factors, rotation matrices, pdf-to-cumulative and quantile helpers, and value transforms. */
#ifndef ZARN_NUMERIC_H
#define ZARN_NUMERIC_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Interquartile range of the n values of x (0 for an empty sample). */
ZARN_API int ZARNComputeIQRofReal(int n, real *x, real *iqr);

/* Values in [0, 1] for n categories of proportions pdf: normal scores of the mid-cumulative
   probabilities, rescaled (-540 when they do not spread), or uniform placements. */
ZARN_API int ZARNComputeNewVarValueNormal(int n, real *value, real *pdf, real *newValue);
ZARN_API int ZARNComputeNewVarValueUniform(int n, real *value, real *pdf, real *newValue);

/* Two-sided standard normal factor of each of the n confidence levels. */
ZARN_API int ZARNConfidenceNormal(int n, real *level, real *factor);

/* 3 x 3 rotation matrix R from three angles in degrees. */
ZARN_API int ZARNComputeRotationMatrix(real **R, real angle1, real angle2, real angle3);

/* cdf[i] = mass below entry i over the mass outside entry i; cdf may be pdf. */
ZARN_API int ZARNPdfToCdf(int n, real *pdf, real *cdf);

/* Quantiles of the m non-decreasing probabilities prob from the n pairs (value, cdf). */
ZARN_API int ZARNQuantileFromCdf(int n, real *value, real *cdf, int m, real *prob, real *quantile);

/* In place, skipping missing values: v becomes v*a + b, or the piecewise-linear image of v
   through the m points (from, to). */
ZARN_API int ZARNTransformLinearVector(real *x, int n, real a, real b);
ZARN_API int ZARNTransformExplicitVector(real *x, int n, int m, real *from, real *to);
ZARN_API int ZARNOMPTransformLinearVector(real *x, int n, real a, real b, int nth);
ZARN_API int ZARNOMPTransformExplicitVector(real *x, int n, int m, real *from, real *to, int nth);

ZARN_EXTERN_C_END

#endif
