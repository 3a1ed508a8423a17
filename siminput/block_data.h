/* Block data of one simulated variable (blocks of nodes with a target mean), the block data
   file, and the text-file form that names that file. */
#ifndef ZARN_BLOCK_DATA_H
#define ZARN_BLOCK_DATA_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/progress.h"

ZARN_EXTERN_C_BEGIN

/* Usage 0 none, 1 block means. Block b holds nnode[b] nodes (ix[b][j], iy[b][j], iz[b][j]) of
   the simulation grid whose mean should be value[b] within tolerance[b]; its constraint is
   applied while the informed proportion of the block lies in
   [activatePropMin[b], activatePropMax[b]]. The record owns every array. */
struct zarn_blockData {
  int blockDataUsage;
  int nblock;
  int *nnode;
  int **ix;
  int **iy;
  int **iz;
  real *value;
  real *tolerance;
  real *activatePropMin;
  real *activatePropMax;
};
typedef struct zarn_blockData ZARN_BLOCKDATA;

/* The text-file form: the usage and the name of the block data file (512-byte buffer). */
struct zarn_blockDataASCII {
  int blockDataUsage;
  char *blockDataFileName;
};
typedef struct zarn_blockDataASCII ZARN_BLOCKDATAASCII;

ZARN_API void ZARNInitBlockData(ZARN_BLOCKDATA *b);
ZARN_API void ZARNFreeBlockData(ZARN_BLOCKDATA *b);
#define ZARN_COUNTS_CHECKED_ZARNPrintBlockData
ZARN_API int ZARNPrintBlockData(ZARN_BLOCKDATA *b, const char *prefix, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNWriteBlockData
ZARN_API int ZARNWriteBlockData(ZARN_BLOCKDATA *b, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateBlockData
ZARN_API int ZARNValidateBlockData(ZARN_BLOCKDATA *b, ZARN_PROGRESSMONITOR *progressMonitor,
                                   int (*callback)(ZARN_PROGRESSMONITOR *), int *error);

ZARN_API int ZARNReadBlockDataIntern(int *nblock, int **nnode, int ***ix, int ***iy, int ***iz, real **value,
                                     real **tolerance, real **activatePropMin, real **activatePropMax, FILE *f);

ZARN_API void ZARNInitBlockDataASCII(ZARN_BLOCKDATAASCII *b);
ZARN_API void ZARNFreeBlockDataASCII(ZARN_BLOCKDATAASCII *b);
ZARN_API int ZARNPrintBlockDataASCII(ZARN_BLOCKDATAASCII *b, const char *prefix, FILE *f);
ZARN_API int ZARNReadBlockDataASCII(ZARN_BLOCKDATAASCII *b, FILE *f);
ZARN_API int ZARNBlockDataASCIIToBlockData(ZARN_BLOCKDATAASCII *a, ZARN_BLOCKDATA *b);

ZARN_EXTERN_C_END

#endif
