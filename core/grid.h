/* The regular 3-D grid record. */
#ifndef ZARN_GRID_H
#define ZARN_GRID_H

#include <stdio.h>
#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

struct zarn_grid {
  int nx, ny, nz;
  real sx, sy, sz;
  real ox, oy, oz;
  int nxy;
  int nxyz;
};
typedef struct zarn_grid ZARN_GRID;

void ZARNInitGrid(ZARN_GRID *g);
int ZARNCopyGrid(ZARN_GRID *dst, ZARN_GRID *src);
int ZARNCmpGrid(ZARN_GRID *g1, ZARN_GRID *g2);
void ZARNGridCoordToId(ZARN_GRID *g, int ix, int iy, int iz, int iv, int *index);
void ZARNGridIdToCoord(ZARN_GRID *g, int index, int *ix, int *iy, int *iz, int *iv);
int ZARNPrintGrid(ZARN_GRID *g, char *prefix, FILE *f);
int ZARNReadGrid(ZARN_GRID *g, FILE *f);
int ZARNValidateGrid(ZARN_GRID *g, int *err);

ZARN_EXTERN_C_END

#endif
