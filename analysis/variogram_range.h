/* Approximate variogram ranges of one variable on a raw grid, in cells along x, y and z. */
#ifndef ZARN_VARIOGRAM_RANGE_H
#define ZARN_VARIOGRAM_RANGE_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Per axis, the first lag (in cells) at which the non-centred lag statistic falls below the
   squared mean plus tol times the variance; the axis length when no lag does. */
ZARN_API int ZARNComputeVariogramRangeApprox(int nx, int ny, int nz, real *v, real tol, real *rx, real *ry,
                                             real *rz);

/* The same with nth threads; sums are merged in thread order. */
ZARN_API int ZARNOMPComputeVariogramRangeApprox(int nx, int ny, int nz, real *v, real tol, real *rx,
                                                real *ry, real *rz, int nth);

ZARN_EXTERN_C_END

#endif
