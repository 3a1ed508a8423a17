/* The point-set record: scattered points with named variables, and its text file. */
#ifndef ZARN_POINTSET_H
#define ZARN_POINTSET_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/grid.h"

/* A record holds scattered points as parallel coordinate arrays, variable names and one block of
   values. ZARNInitPointSet comes first, because ZARNMallocPointSet leaves the pointers of
   zero-sized arrays as they were. The counts stay with the caller, who sets them after allocating,
   and ZARNFreePointSet empties the record again. */
ZARN_EXTERN_C_BEGIN

struct zarn_pointSet {
  int npoint;
  real *x;
  real *y;
  real *z;
  int nvar;
  char **varName;
  /* Stored variable after variable: variable iv at point ip is var[iv * npoint + ip], so with 10
     points, variable 2 at point 2 is var[22]. */
  real *var;
};
typedef struct zarn_pointSet ZARN_POINTSET;

ZARN_API void ZARNInitPointSet(ZARN_POINTSET *ps);
ZARN_API int ZARNMallocPointSet(ZARN_POINTSET *ps, int npoint, int nvar);
ZARN_API void ZARNFreePointSet(ZARN_POINTSET *ps);
#define ZARN_COUNTS_CHECKED_ZARNCopyPointSet
ZARN_API int ZARNCopyPointSet(ZARN_POINTSET *dst, ZARN_POINTSET *src);
#define ZARN_COUNTS_CHECKED_ZARNPrintPointSet
ZARN_API int ZARNPrintPointSet(ZARN_POINTSET *ps, char *prefix, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidatePointSet
/* The verdict goes to *err; the return value reports only a null argument. */
ZARN_API int ZARNValidatePointSet(ZARN_POINTSET *ps, int *err);

ZARN_API int ZARNGetIndexInGridForPointSet(ZARN_POINTSET *ps, ZARN_GRID *grid, int *index, int locationMode);
ZARN_API int ZARNGetXYZIndexInGridForPointSet(ZARN_POINTSET *ps, ZARN_GRID *grid, int *ix, int *iy, int *iz,
                                              int locationMode);

ZARN_API int ZARNGetPointSetInfo(ZARN_POINTSET *ps, double *xmin, double *ymin, double *zmin, double *xmax, double *ymax,
                                 double *zmax, double *xmean, double *ymean, double *zmean, double *xvar, double *yvar,
                                 double *zvar, int **n, double *min, double *max, double *mean, double **cov);
ZARN_API int ZARNPrintPointSetInfo(ZARN_POINTSET *ps, char *prefix, FILE *f);

ZARN_API int ZARNReadPointSet(ZARN_POINTSET *ps, FILE *f);
ZARN_API int ZARNWritePointSet(ZARN_POINTSET *ps, char *coordFormatList, char *varFormatList, FILE *f);

ZARN_EXTERN_C_END

#endif
