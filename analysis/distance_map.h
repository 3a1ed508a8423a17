/* Distance maps of every variable of an image: distance of each node to the nearest foreground
   node (informed and not 0) of its variable, in the physical units of the cell sizes. */
#ifndef ZARN_DISTANCE_MAP_H
#define ZARN_DISTANCE_MAP_H

#include "core/zarn_types.h"
#include "core/image.h"

ZARN_EXTERN_C_BEGIN

/* Exact Euclidean map of every variable of in, written into out (owning nothing); missing
   nodes stay missing. */
ZARN_API int ZARNImageDistanceEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out);

/* Exact L1 (city-block) map. */
ZARN_API int ZARNImageDistanceL1(ZARN_IMAGE *in, ZARN_IMAGE *out);

/* The Euclidean map by comparing every node with every foreground node. */
ZARN_API int ZARNImageDistanceEuclideanBruteForce(ZARN_IMAGE *in, ZARN_IMAGE *out, BOOLEAN verbose);

/* The L1 map by comparing every node with every foreground node. */
ZARN_API int ZARNImageDistanceL1BruteForce(ZARN_IMAGE *in, ZARN_IMAGE *out, BOOLEAN verbose);

/* Signed Euclidean map: plus the distance to the foreground outside it, 0 on the foreground
   nodes next to a background node, minus the distance to those nodes deeper inside. */
ZARN_API int ZARNImageDistanceEuclideanSign(ZARN_IMAGE *in, ZARN_IMAGE *out);

/* Signed L1 map. */
ZARN_API int ZARNImageDistanceL1Sign(ZARN_IMAGE *in, ZARN_IMAGE *out);

/* Signed count of dilation steps with the element of the n offsets (dx[k], dy[k], dz[k]). */
ZARN_API int ZARNImageDistanceByDilation(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy,
                                         int *dz);

/* OpenMP forms with nth threads; same values and codes as the serial forms. */
ZARN_API int ZARNOMPImageDistanceEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth);
ZARN_API int ZARNOMPImageDistanceL1(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth);
ZARN_API int ZARNOMPImageDistanceEuclideanSign(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth);
ZARN_API int ZARNOMPImageDistanceL1Sign(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth);

ZARN_EXTERN_C_END

#endif
