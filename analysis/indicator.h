/* Interval indicators: the 0/1 map of a class of values of one variable, missing nodes kept
   missing. */
#ifndef ZARN_INDICATOR_H
#define ZARN_INDICATOR_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Writes into out (owning nothing) a one-variable image holding 1 on the nodes of variable iv
   in the class, 0 on the other informed nodes and the missing value elsewhere; *ncell is the
   number of nodes set to 1. */
ZARN_API int ZARNImageIndicator(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                                int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                                int *ncell);

/* The same map written into the nxyz ints of indicator. */
ZARN_API int ZARNImageIndicatorVector(ZARN_IMAGE *in, int *indicator, int iv, BOOLEAN complementFlag,
                                      int nint, real *inf, real *sup, BOOLEAN strictInf,
                                      BOOLEAN strictSup, int *ncell);

/* ZARNImageIndicator with nth threads; same image and count. */
ZARN_API int ZARNOMPImageIndicator(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                                   int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                                   int *ncell, int nth);

ZARN_EXTERN_C_END

#endif
