/* Gaussian-pyramid kernels: reduce a raw 3-D value array to a coarser grid, or expand it to a
   finer one, with a separable filter that ignores missing values and renormalises over the
   informed ones. */
#ifndef ZARN_PYRAMID_KERNELS_H
#define ZARN_PYRAMID_KERNELS_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Length and offset of the first kept node of an axis of length n reduced by k. */
ZARN_API int ZARNPyramidReduceDimension(int n, int k, int *nOut, int *off);

/* Length of an axis of length n expanded by k. */
ZARN_API int ZARNPyramidExpandDimension(int n, int k, int *nOut);

/* Half-kernel w[0..k] of factor k; a >= 0 sets the centre weight, a < 0 keeps the binomial
   default. Does nothing for k <= 0. */
ZARN_API int ZARNPyramidWeight(int k, real *w, real a);

/* Reduces one value array; out and weight hold nxo*nyo*nzo values. */
ZARN_API int ZARNPyramidReduce(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                               real *wx, real *wy, real *wz, int offx, int offy, int offz,
                               int nxo, int nyo, int nzo, real *out, real *weight, real minWeight);

/* Expands one value array; out and weight hold nxo*nyo*nzo values. */
ZARN_API int ZARNPyramidExpand(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                               real *wx, real *wy, real *wz,
                               int nxo, int nyo, int nzo, real *out, real *weight, real minWeight);

/* The same with nth threads; the results equal the serial ones bit for bit. */
ZARN_API int ZARNOMPPyramidReduce(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                                  real *wx, real *wy, real *wz, int offx, int offy, int offz,
                                  int nxo, int nyo, int nzo, real *out, real *weight, real minWeight,
                                  int nth);

ZARN_API int ZARNOMPPyramidExpand(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                                  real *wx, real *wy, real *wz,
                                  int nxo, int nyo, int nzo, real *out, real *weight, real minWeight,
                                  int nth);

ZARN_EXTERN_C_END

#endif
