/* Transition counts between the categories of a category index map along the grid axes, and
   the renumbering of the categories as a greedy chain that puts often-touching categories
   next to each other. */
#ifndef ZARN_CATEGORY_ORDER_H
#define ZARN_CATEGORY_ORDER_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

/* Adds to transitionMatrix[a][b] the neighbouring pairs (p, p + d) with indices a and b along
   each checked axis; entries -1 are not counted. */
ZARN_API int ZARNUpdateTransitionMatrix(int nx, int ny, int nz, int *catIndex, int **transitionMatrix,
                                        BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ);

/* The same with nth threads; thread t adds into transitionMatrix[t] only. */
ZARN_API int ZARNOMPUpdateTransitionMatrix(int nx, int ny, int nz, int *catIndex, int ***transitionMatrix,
                                           BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ, int nth);

/* order[k]: category at position k of the chain; newIndex[c]: position of category c. */
ZARN_API int ZARNGetImageOneVarNewValueIndexOrder(int nx, int ny, int nz, int nvalue, int *catIndex,
                                                  int *newIndex, int *order,
                                                  BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ);

/* The same over nimage grids, counts pooled. */
ZARN_API int ZARNGetNImageOneVarNewValueIndexOrder(int nimage, int *nx, int *ny, int *nz, int nvalue,
                                                   int **catIndex, int *newIndex, int *order,
                                                   BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ);

ZARN_API int ZARNOMPGetImageOneVarNewValueIndexOrder(int nx, int ny, int nz, int nvalue, int *catIndex,
                                                     int *newIndex, int *order,
                                                     BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ,
                                                     int nth);

ZARN_API int ZARNOMPGetNImageOneVarNewValueIndexOrder(int nimage, int *nx, int *ny, int *nz, int nvalue,
                                                      int **catIndex, int *newIndex, int *order,
                                                      BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ,
                                                      int nth);

ZARN_EXTERN_C_END

#endif
