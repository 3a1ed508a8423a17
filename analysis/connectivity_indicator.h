/* Global connectivity indicator (Gamma) and Euler number of a label image. */
#ifndef ZARN_CONNECTIVITY_INDICATOR_H
#define ZARN_CONNECTIVITY_INDICATOR_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Number of labelled nodes, number of geobodies (largest label), their sizes (allocated for
   the caller when there is a geobody) and Gamma, the sum of the squared sizes over the
   squared number of labelled nodes, of variable iv read as labels. */
ZARN_API int ZARNImageConnectivityGlobalIndicator(ZARN_IMAGE *in, int iv, int *ncell, int *ngeobody,
                                                  int **geobodySize, double *gamma);
ZARN_API int ZARNOMPImageConnectivityGlobalIndicator(ZARN_IMAGE *in, int iv, int *ncell, int *ngeobody,
                                                     int **geobodySize, double *gamma, int nth);

/* Euler characteristic of the unit cubes of the non-zero nodes of variable iv, cubes of
   different values never joined. */
ZARN_API int ZARNImageConnectivityEulerNumber(ZARN_IMAGE *in, int iv, int *euler);
ZARN_API int ZARNOMPImageConnectivityEulerNumber(ZARN_IMAGE *in, int iv, int *euler, int nth);

ZARN_EXTERN_C_END

#endif
