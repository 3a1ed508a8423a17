/* Binary dilation and erosion of every variable of an image with a structuring element given
   as a list of node offsets. */
#ifndef ZARN_MORPHOLOGY_H
#define ZARN_MORPHOLOGY_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Writes into out (owning nothing) every variable of in dilated niter times by the element of
   the n offsets (dx[i], dy[i], dz[i]): a background node (0) that sees an informed non-zero
   value through the element becomes 1. */
ZARN_API int ZARNImageDilate(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                             int niter, BOOLEAN verbose);

/* The same with erosion: a foreground node (informed, not 0) that sees a 0 through the element
   becomes 0. */
ZARN_API int ZARNImageErode(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                            int niter, BOOLEAN verbose);

/* ZARNImageDilate with nth threads; same values. */
ZARN_API int ZARNOMPImageDilate(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                                int niter, BOOLEAN verbose, int nth);

/* ZARNImageErode with nth threads; same values. */
ZARN_API int ZARNOMPImageErode(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy, int *dz,
                               int niter, BOOLEAN verbose, int nth);

ZARN_EXTERN_C_END

#endif
