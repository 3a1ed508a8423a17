/* Curves over thresholds of a one-variable image: global connectivity indicator and Euler
   number of the class of values up to each threshold and of its complement, and size and
   extents of the largest geobody of the class. */
#ifndef ZARN_CONNECTIVITY_CURVES_H
#define ZARN_CONNECTIVITY_CURVES_H

#include "core/zarn_types.h"
#include "core/image.h"

/* Declares the threshold curves with C linkage, in serial and OpenMP forms for each measure. All
   of them take the image, the number of thresholds n, the first threshold and the step, and fill
   caller-allocated arrays of n entries, with the threshold used stored beside its results. They
   return 0 on success and an error code otherwise, in which case the arrays may be partly filled.
   The image must hold exactly one variable, and null arrays are refused once n is at least 1. */
ZARN_EXTERN_C_BEGIN

/* Gamma of the class (values up to threshold[k]) and of its complement, for the n thresholds
   t0, t0 + step, ... */
ZARN_API int ZARNImageConnectivity6GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                        real *threshold, real *gammaClass,
                                                        real *gammaComplement, BOOLEAN verbose);
/* Same curve with the 18-neighbour labelling. Gamma is the sum of the squared geobody sizes over
   the squared size of the class, and 1 when the class is empty. */
ZARN_API int ZARNImageConnectivity18GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                         real *threshold, real *gammaClass,
                                                         real *gammaComplement, BOOLEAN verbose);
/* Same curve with the 26-neighbour labelling. */
ZARN_API int ZARNImageConnectivity26GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                         real *threshold, real *gammaClass,
                                                         real *gammaComplement, BOOLEAN verbose);
/* The thresholds are shared among nth threads, each with its own work memory; a threshold has the
   same value as in the serial form. */
ZARN_API int ZARNOMPImageConnectivity6GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                           real *threshold, real *gammaClass,
                                                           real *gammaComplement, BOOLEAN verbose,
                                                           int nth);
ZARN_API int ZARNOMPImageConnectivity18GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                            real *threshold, real *gammaClass,
                                                            real *gammaComplement, BOOLEAN verbose,
                                                            int nth);
ZARN_API int ZARNOMPImageConnectivity26GlobalIndicatorCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                            real *threshold, real *gammaClass,
                                                            real *gammaComplement, BOOLEAN verbose,
                                                            int nth);

/* Euler number of the 6-connected geobodies of the class and of its complement. */
ZARN_API int ZARNImageConnectivity6EulerNumberCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                    real *threshold, int *eulerClass,
                                                    int *eulerComplement, BOOLEAN verbose);
/* A class without any geobody has Euler number 0, in this form as in the serial one. */
ZARN_API int ZARNOMPImageConnectivity6EulerNumberCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                                       real *threshold, int *eulerClass,
                                                       int *eulerComplement, BOOLEAN verbose, int nth);

/* Size of the largest geobody of the class and the largest extents along x, y and z. */
ZARN_API int ZARNImageMaxGeobody6SizeCurve(ZARN_IMAGE *in, int n, real t0, real step, real *threshold,
                                           int *maxSize, int *maxExtentX, int *maxExtentY,
                                           int *maxExtentZ, BOOLEAN verbose);
/* The size and the three extents are separate maxima and need not belong to the same geobody. All
   four are 0 at a threshold where the class is empty. */
ZARN_API int ZARNImageMaxGeobody18SizeCurve(ZARN_IMAGE *in, int n, real t0, real step, real *threshold,
                                            int *maxSize, int *maxExtentX, int *maxExtentY,
                                            int *maxExtentZ, BOOLEAN verbose);
ZARN_API int ZARNImageMaxGeobody26SizeCurve(ZARN_IMAGE *in, int n, real t0, real step, real *threshold,
                                            int *maxSize, int *maxExtentX, int *maxExtentY,
                                            int *maxExtentZ, BOOLEAN verbose);
/* Work memory grows with nth, as every thread keeps labels for the whole grid and a bounding box
   for each possible geobody. */
ZARN_API int ZARNOMPImageMaxGeobody6SizeCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                              real *threshold, int *maxSize, int *maxExtentX,
                                              int *maxExtentY, int *maxExtentZ, BOOLEAN verbose, int nth);
ZARN_API int ZARNOMPImageMaxGeobody18SizeCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                               real *threshold, int *maxSize, int *maxExtentX,
                                               int *maxExtentY, int *maxExtentZ, BOOLEAN verbose,
                                               int nth);
/* With verbose set, the progress lines come from one thread and follow its own thresholds, so they
   only approximate the overall progress. */
ZARN_API int ZARNOMPImageMaxGeobody26SizeCurve(ZARN_IMAGE *in, int n, real t0, real step,
                                               real *threshold, int *maxSize, int *maxExtentX,
                                               int *maxExtentY, int *maxExtentZ, BOOLEAN verbose,
                                               int nth);

ZARN_EXTERN_C_END

#endif
