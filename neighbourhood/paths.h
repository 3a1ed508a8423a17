/* Simulation paths: orderings of the entries still to simulate. Path entries are
   v*nxyz + node for SIM_ONE_BY_ONE and node indices for SIM_VARIABLE_VECTOR; the status array
   holds nvar*nxyz ints, variable-major, 0 marking a conditioning datum. */
#ifndef ZARN_PATHS_H
#define ZARN_PATHS_H

#include "core/zarn_types.h"
#include "core/random.h"

/* Declares builders that reorder a caller-filled path in place. The distance-guided ones share one
   flow: compute a value per path position from the data marked 0 in status, then turn those values
   into an order, either by weighted draws or by sorting keys mixed with chance. When the values
   are practically equal, they fall back to a plain shuffle. With n below 1 they return 0 and leave
   the path as it is. The random context advances with the draws, so the order of calls on one
   context affects later paths. */
ZARN_EXTERN_C_BEGIN

/* Uniform random order. */
ZARN_API int ZARNPathRandom(int n, int *path, ZARN_RANDCONTEXT *randContext);

/* Raster orders; unilateralOrder holds (ux, uy, uz) or (ux, uy, uz, uv). */
ZARN_API int ZARNPathUnilateral3D(int n, int *path, int nx, int ny, int nz, int *unilateralOrder,
                                  ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNPathUnilateral4D(int n, int *path, int nx, int ny, int nz, int nvar, int *unilateralOrder,
                                  ZARN_RANDCONTEXT *randContext);

/* Orders guided by the distance to the conditioning data, one variable per entry. */
ZARN_API int ZARNPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar,
                                       real sx, real sy, real sz, real strength,
                                       ZARN_RANDCONTEXT *randContext);
/* Each key is (d - dmin) * strength / (dmax - dmin) plus a uniform draw times (1 - strength). With
   distances from 2 to 10 and strength 0.5, an entry at 6 gets 0.25 plus at most 0.5. Strength 1
   leaves distance alone to decide, strength 0 chance alone. */
ZARN_API int ZARNPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar,
                                        real sx, real sy, real sz, real strength,
                                        ZARN_RANDCONTEXT *randContext);
/* The value is the mean over the data of distance to the power pow, with the variable as a fourth
   axis whose unit step is the largest of sx, sy and sz. With spacings 1, 1, 2, data one variable
   away add 4 to the squared distance. Without listed data the path is simply shuffled. */
ZARN_API int ZARNPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar,
                                          real sx, real sy, real sz, real pow, real strength,
                                          ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar,
                                           real sx, real sy, real sz, real pow, real strength,
                                           ZARN_RANDCONTEXT *randContext);

/* The same orders when every step simulates all variables of a node. */
ZARN_API int ZARNVectorPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                             int nvar, real sx, real sy, real sz, real strength,
                                             ZARN_RANDCONTEXT *randContext);
/* Only variables with a nonzero status at some path node contribute data, merged into one mask
   over the nodes, so status is only read here. */
ZARN_API int ZARNVectorPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                              int nvar, real sx, real sy, real sz, real strength,
                                              ZARN_RANDCONTEXT *randContext);
/* A node informed for several contributing variables counts once in the mean, and no variable axis
   enters the distance. */
ZARN_API int ZARNVectorPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                                int nvar, real sx, real sy, real sz, real pow,
                                                real strength, ZARN_RANDCONTEXT *randContext);
ZARN_API int ZARNVectorPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                                 int nvar, real sx, real sy, real sz, real pow,
                                                 real strength, ZARN_RANDCONTEXT *randContext);

/* OpenMP twins: the same arguments followed by the thread count; the same paths. */
ZARN_API int ZARNOMPPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz, int nvar,
                                          real sx, real sy, real sz, real strength,
                                          ZARN_RANDCONTEXT *randContext, int nth);
/* Keys are drawn serially in path order, so the random numbers used do not depend on nth. Grids
   under 2^21 entries (nvar*nx*ny*nz) run their loops on one thread. */
ZARN_API int ZARNOMPPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                           int nvar, real sx, real sy, real sz, real strength,
                                           ZARN_RANDCONTEXT *randContext, int nth);
ZARN_API int ZARNOMPPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                             int nvar, real sx, real sy, real sz, real pow, real strength,
                                             ZARN_RANDCONTEXT *randContext, int nth);
/* The one-thread limit here is n times the number of data, below 2^26. Each position adds its
   terms in list order, which keeps the rounding independent of the split. */
ZARN_API int ZARNOMPPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                              int nvar, real sx, real sy, real sz, real pow, real strength,
                                              ZARN_RANDCONTEXT *randContext, int nth);
ZARN_API int ZARNOMPVectorPathDistancePdfRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                                int nvar, real sx, real sy, real sz, real strength,
                                                ZARN_RANDCONTEXT *randContext, int nth);
ZARN_API int ZARNOMPVectorPathDistanceSortRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                                 int nvar, real sx, real sy, real sz, real strength,
                                                 ZARN_RANDCONTEXT *randContext, int nth);
ZARN_API int ZARNOMPVectorPathDistanceSumPdfRandom(int n, int *path, int *status, int nx, int ny, int nz,
                                                   int nvar, real sx, real sy, real sz, real pow,
                                                   real strength, ZARN_RANDCONTEXT *randContext, int nth);
/* The thread count is checked before anything else, so a refused nth returns its code even when n
   is 0. */
ZARN_API int ZARNOMPVectorPathDistanceSumSortRandom(int n, int *path, int *status, int nx, int ny,
                                                    int nz, int nvar, real sx, real sy, real sz, real pow,
                                                    real strength, ZARN_RANDCONTEXT *randContext, int nth);

ZARN_EXTERN_C_END

#endif
