/* The image record: a grid with named variables, values stored variable-major. */
#ifndef ZARN_IMAGE_H
#define ZARN_IMAGE_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/grid.h"

/* Couples a grid with named variables held in one value array. An image is initialised, then
   allocated, and the code that allocates it sets nvar and nxyzv, which allocation leaves alone. */
ZARN_EXTERN_C_BEGIN

struct zarn_image {
  ZARN_GRID *grid;
  int nvar;
  int nxyzv;
  char **varName;
  /* Variable iv at node i is var[iv*nxyz + i]: with 100 nodes, node 7 of variable 2 is var[207]. */
  real *var;
};
typedef struct zarn_image ZARN_IMAGE;

ZARN_API void ZARNInitImage(ZARN_IMAGE *img);
/* With nvar 0 or less only the grid is allocated. */
ZARN_API int ZARNMallocImage(ZARN_IMAGE *img, int nxyz, int nvar);
ZARN_API void ZARNFreeImage(ZARN_IMAGE *img);
#define ZARN_COUNTS_CHECKED_ZARNCopyImage
ZARN_API int ZARNCopyImage(ZARN_IMAGE *dst, ZARN_IMAGE *src);
#define ZARN_COUNTS_CHECKED_ZARNPrintImage
ZARN_API int ZARNPrintImage(ZARN_IMAGE *img, char *prefix, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateImage
ZARN_API int ZARNValidateImage(ZARN_IMAGE *img, int extraNameLength, int *err);

ZARN_API int ZARNTransformLinearImageVar(ZARN_IMAGE *img, int iv, real a, real b);
ZARN_API int ZARNTransformExplicitImageVar(ZARN_IMAGE *img, int iv, int n, real *x, real *y);
ZARN_API int ZARNOMPTransformLinearImageVar(ZARN_IMAGE *img, int iv, real a, real b, int nth);
ZARN_API int ZARNOMPTransformExplicitImageVar(ZARN_IMAGE *img, int iv, int n, real *x, real *y, int nth);

ZARN_EXTERN_C_END

#endif
