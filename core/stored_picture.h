/* The stored 365 x 365 picture of three categories. */
#ifndef ZARN_STORED_PICTURE_H
#define ZARN_STORED_PICTURE_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Fills img (initialised, owning nothing) with the stored picture: one variable "surprise" of
   categories 0, 1 and 2 on a 365 x 365 x 1 grid of unit cells at origin 0. */
ZARN_API int ZARNImageEE(ZARN_IMAGE *img);

ZARN_EXTERN_C_END

#endif
