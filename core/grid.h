/* The regular 3-D grid record. */
#ifndef ZARN_GRID_H
#define ZARN_GRID_H

#include <stdio.h>
#include "core/zarn_types.h"

/* Describes a regular grid by node counts, cell sizes and origin, with the derived node products
   that index conversion divides by; x runs fastest, then y, then z. */
ZARN_EXTERN_C_BEGIN

struct zarn_grid {
  int nx, ny, nz;
  real sx, sy, sz;
  real ox, oy, oz;
  /* Must equal nx*ny, as nxyz must equal nx*ny*nz; validation refuses a grid where they differ. */
  int nxy;
  int nxyz;
};
typedef struct zarn_grid ZARN_GRID;

ZARN_API void ZARNInitGrid(ZARN_GRID *g);
ZARN_API int ZARNCopyGrid(ZARN_GRID *dst, ZARN_GRID *src);
ZARN_API int ZARNCmpGrid(ZARN_GRID *g1, ZARN_GRID *g2);
ZARN_API void ZARNGridCoordToId(ZARN_GRID *g, int ix, int iy, int iz, int iv, int *index);
ZARN_API void ZARNGridIdToCoord(ZARN_GRID *g, int index, int *ix, int *iy, int *iz, int *iv);
ZARN_API int ZARNPrintGrid(ZARN_GRID *g, char *prefix, FILE *f);
ZARN_API int ZARNReadGrid(ZARN_GRID *g, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateGrid
ZARN_API int ZARNValidateGrid(ZARN_GRID *g, int *err);

ZARN_EXTERN_C_END

#endif
