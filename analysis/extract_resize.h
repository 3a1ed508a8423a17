/* Resampling of images by nearest node: extraction along a line, a plane or a box of any
   orientation, and resizing to index ranges. */
#ifndef ZARN_EXTRACT_RESIZE_H
#define ZARN_EXTRACT_RESIZE_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Samples in along a line through (x0, y0, z0) with direction (dx, dy, dz) every step units. */
ZARN_API int ZARNImageExtract1D(ZARN_IMAGE *in, ZARN_IMAGE *out, real x0, real y0, real z0, real dx,
                                real dy, real dz, real step);

/* Samples in along a plane through (x0, y0, z0) spanned by two directions. */
ZARN_API int ZARNImageExtract2D(ZARN_IMAGE *in, ZARN_IMAGE *out, real x0, real y0, real z0, real dx1,
                                real dy1, real dz1, real dx2, real dy2, real dz2, real step1, real step2);

/* Samples in along a box through (x0, y0, z0) spanned by three directions. */
ZARN_API int ZARNImageExtract3D(ZARN_IMAGE *in, ZARN_IMAGE *out, real x0, real y0, real z0, real dx1,
                                real dy1, real dz1, real dx2, real dy2, real dz2, real dx3, real dy3,
                                real dz3, real step1, real step2, real step3);

/* Cuts or pads in to the inclusive index ranges; nodes and variables outside in are missing. */
ZARN_API int ZARNResizeImage(ZARN_IMAGE *in, ZARN_IMAGE *out, int ix0, int ix1, int iy0, int iy1, int iz0,
                             int iz1, int iv0, int iv1);

ZARN_EXTERN_C_END

#endif
