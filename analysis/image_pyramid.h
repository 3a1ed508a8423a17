/* One Gaussian-pyramid step applied to every variable of an image: a new image on the reduced
   or expanded grid, covering the same extent, with derived variable names. */
#ifndef ZARN_IMAGE_PYRAMID_H
#define ZARN_IMAGE_PYRAMID_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

ZARN_API int ZARNImagePyramidReduce(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                                    real ax, real ay, real az, real minWeight);
ZARN_API int ZARNImagePyramidExpand(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                                    real ax, real ay, real az, real minWeight);

/* The same with nth threads; the results equal the serial ones bit for bit. */
ZARN_API int ZARNOMPImagePyramidReduce(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                                       real ax, real ay, real az, real minWeight, int nth);
ZARN_API int ZARNOMPImagePyramidExpand(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                                       real ax, real ay, real az, real minWeight, int nth);

ZARN_EXTERN_C_END

#endif
