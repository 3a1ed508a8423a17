/* k-means clustering of points described by several real features (Lloyd's iterations), with
   an optional mask of active points, optional weights, fixed leading centres, D-squared or
   random seeding and several restarts. */
#ifndef ZARN_KMEANS_H
#define ZARN_KMEANS_H

#include "core/zarn_types.h"
#include "core/random.h"

ZARN_EXTERN_C_BEGIN

/* x[f][i]: feature f of point i; centre[f][j]: feature f of centre j (in and out). */
ZARN_API int ZARNKMeans(int npoint, int nfeature, int k, int kFixed, real **x, BOOLEAN *active,
                        real *weight, real **centre, real *clusterWeight, int *label, int *size,
                        real *inertia, real tol, int itMax, int nInit, int initMode,
                        ZARN_RANDCONTEXT *randContext);

/* The same with nth threads: the same seeds, labels, sizes and centres; the inertia may differ
   from the serial one in its last bits. */
ZARN_API int ZARNOMPKMeans(int npoint, int nfeature, int k, int kFixed, real **x, BOOLEAN *active,
                           real *weight, real **centre, real *clusterWeight, int *label, int *size,
                           real *inertia, real tol, int itMax, int nInit, int initMode,
                           ZARN_RANDCONTEXT *randContext, int nth);

ZARN_EXTERN_C_END

#endif
