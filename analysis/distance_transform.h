/* Exact Euclidean distance transform of a raw grid (int mask in, real distances out). */
#ifndef ZARN_DISTANCE_TRANSFORM_H
#define ZARN_DISTANCE_TRANSFORM_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Distance, in physical units, from every cell of the nx*ny*nz grid to the nearest source
   cell: with flag TRUE the cells whose mask entry is 0, with flag FALSE the others. */
ZARN_API int ZARNDistanceEuclidean(int nx, int ny, int nz, real sx, real sy, real sz,
                                   BOOLEAN flag, int *mask, real *dist);

/* The same with nth threads; the result equals the serial one bit for bit. */
ZARN_API int ZARNOMPDistanceEuclidean(int nx, int ny, int nz, real sx, real sy, real sz,
                                      BOOLEAN flag, int *mask, real *dist, int nth);

ZARN_EXTERN_C_END

#endif
