/* Two-point statistics of one image variable over a box of lag vectors (variogram,
   covariances, correlogram, transiogram) and the connectivity functions of a label image.
   Each result is a one-variable image on the lag grid: node (i, j, k) holds the statistic of
   the lag (hxMin + i*hxStep, hyMin + j*hyStep, hzMin + k*hzStep), in cells. The OMP forms
   deal the lags cyclically to nth threads and give the serial values bit for bit.
   A NULL image, or out equal to in, gives -20; an OMP form refuses a
   thread count below 1 with -99 and above 1024 with -98. */
#ifndef ZARN_LAG_STATISTICS_H
#define ZARN_LAG_STATISTICS_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Semi-variogram: (0.5/n) * sum of (tail - head)^2. */
ZARN_API int ZARNImageVariogram(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                int hxMin, int hxMax, int hxStep,
                                int hyMin, int hyMax, int hyStep,
                                int hzMin, int hzMax, int hzStep,
                                BOOLEAN verbose);

/* Covariance centred on the tail mean and the head mean of each lag. */
ZARN_API int ZARNImageCovariance(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                 int hxMin, int hxMax, int hxStep,
                                 int hyMin, int hyMax, int hyStep,
                                 int hzMin, int hzMax, int hzStep,
                                 BOOLEAN verbose);

/* Mean product of tail and head. */
ZARN_API int ZARNImageCovarianceNotCentred(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                           int hxMin, int hxMax, int hxStep,
                                           int hyMin, int hyMax, int hyStep,
                                           int hzMin, int hzMax, int hzStep,
                                           BOOLEAN verbose);

/* Correlation coefficient of tails and heads. */
ZARN_API int ZARNImageCorrelogram(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                  int hxMin, int hxMax, int hxStep,
                                  int hyMin, int hyMax, int hyStep,
                                  int hzMin, int hzMax, int hzStep,
                                  BOOLEAN verbose);

/* Probability that the head is positive given that the tail is positive. */
ZARN_API int ZARNImageTransiogram(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                  int hxMin, int hxMax, int hxStep,
                                  int hyMin, int hyMax, int hyStep,
                                  int hzMin, int hzMax, int hzStep,
                                  BOOLEAN verbose);

ZARN_API int ZARNOMPImageVariogram(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                   int hxMin, int hxMax, int hxStep,
                                   int hyMin, int hyMax, int hyStep,
                                   int hzMin, int hzMax, int hzStep,
                                   BOOLEAN verbose, int nth);

ZARN_API int ZARNOMPImageCovariance(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                    int hxMin, int hxMax, int hxStep,
                                    int hyMin, int hyMax, int hyStep,
                                    int hzMin, int hzMax, int hzStep,
                                    BOOLEAN verbose, int nth);

ZARN_API int ZARNOMPImageCovarianceNotCentred(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                              int hxMin, int hxMax, int hxStep,
                                              int hyMin, int hyMax, int hyStep,
                                              int hzMin, int hzMax, int hzStep,
                                              BOOLEAN verbose, int nth);

ZARN_API int ZARNOMPImageCorrelogram(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                     int hxMin, int hxMax, int hxStep,
                                     int hyMin, int hyMax, int hyStep,
                                     int hzMin, int hzMax, int hzStep,
                                     BOOLEAN verbose, int nth);

ZARN_API int ZARNOMPImageTransiogram(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                     int hxMin, int hxMax, int hxStep,
                                     int hyMin, int hyMax, int hyStep,
                                     int hzMin, int hzMax, int hzStep,
                                     BOOLEAN verbose, int nth);

/* Connectivity functions of a label variable (a cell is in a geobody when its label is
   positive; two cells are in the same one when their labels are positive and equal):
   0: share of all pairs in the same geobody;
   1: among pairs whose tail is in a geobody, share with the head in the same one;
   2: among pairs with both ends in geobodies, share in the same one. */
ZARN_API int ZARNImageConnectivityFunction0(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                            int hxMin, int hxMax, int hxStep,
                                            int hyMin, int hyMax, int hyStep,
                                            int hzMin, int hzMax, int hzStep,
                                            BOOLEAN verbose);

ZARN_API int ZARNImageConnectivityFunction1(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                            int hxMin, int hxMax, int hxStep,
                                            int hyMin, int hyMax, int hyStep,
                                            int hzMin, int hzMax, int hzStep,
                                            BOOLEAN verbose);

ZARN_API int ZARNImageConnectivityFunction2(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                            int hxMin, int hxMax, int hxStep,
                                            int hyMin, int hyMax, int hyStep,
                                            int hzMin, int hzMax, int hzStep,
                                            BOOLEAN verbose);

ZARN_API int ZARNOMPImageConnectivityFunction0(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                               int hxMin, int hxMax, int hxStep,
                                               int hyMin, int hyMax, int hyStep,
                                               int hzMin, int hzMax, int hzStep,
                                               BOOLEAN verbose, int nth);

ZARN_API int ZARNOMPImageConnectivityFunction1(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                               int hxMin, int hxMax, int hxStep,
                                               int hyMin, int hyMax, int hyStep,
                                               int hzMin, int hzMax, int hzStep,
                                               BOOLEAN verbose, int nth);

ZARN_API int ZARNOMPImageConnectivityFunction2(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv,
                                               int hxMin, int hxMax, int hxStep,
                                               int hyMin, int hyMax, int hyStep,
                                               int hzMin, int hzMax, int hzStep,
                                               BOOLEAN verbose, int nth);

ZARN_EXTERN_C_END

#endif
