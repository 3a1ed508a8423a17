/* Breadth-first step distances inside a geobody, random shortest paths down such a map, and
   the joint of two half paths, in 6-, 18- and 26-connectivity. */
#ifndef ZARN_GEOBODY_PATH_H
#define ZARN_GEOBODY_PATH_H

#include "core/zarn_types.h"
#include "core/random.h"

ZARN_EXTERN_C_BEGIN

/* Smallest number of steps from any of the nsrc sources to every node of the geobody (the
   nodes whose inGeobody entry is not 0), -1 at unreached nodes; ncell bounds the fronts. */
ZARN_API int ZARNComputeDistanceConnectivity6InGeobody(int nx, int ny, int nz, int *inGeobody, int ncell,
                                                       int nsrc, int *srcIndex, int *dist);
ZARN_API int ZARNComputeDistanceConnectivity18InGeobody(int nx, int ny, int nz, int *inGeobody, int ncell,
                                                        int nsrc, int *srcIndex, int *dist);
ZARN_API int ZARNComputeDistanceConnectivity26InGeobody(int nx, int ny, int nz, int *inGeobody, int ncell,
                                                        int nsrc, int *srcIndex, int *dist);

/* Random shortest path from target down the step-distance map dist, one node per distance
   down to 1; *pathLength receives the number of nodes written into path. */
ZARN_API int ZARNComputePathInDistanceMapGeobody6(int nx, int ny, int nz, int *dist, int target,
                                                  int *path, int *pathLength,
                                                  ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNComputePathInDistanceMapGeobody18(int nx, int ny, int nz, int *dist, int target,
                                                   int *path, int *pathLength,
                                                   ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNComputePathInDistanceMapGeobody26(int nx, int ny, int nz, int *dist, int target,
                                                   int *path, int *pathLength,
                                                   ZARN_RANDCONTEXT *randContext);

/* Latest entries *i1 of path1 and *i2 of path2 that are the same node or neighbours
   (-1 and -1 when there are none). */
ZARN_API int ZARNJoinTwoPathInGeobody6(int nx, int ny, int nz, int *path1, int *path2, int len1,
                                       int len2, int *i1, int *i2);
ZARN_API int ZARNJoinTwoPathInGeobody18(int nx, int ny, int nz, int *path1, int *path2, int len1,
                                        int len2, int *i1, int *i2);
ZARN_API int ZARNJoinTwoPathInGeobody26(int nx, int ny, int nz, int *path1, int *path2, int len1,
                                        int len2, int *i1, int *i2);

ZARN_EXTERN_C_END

#endif
