/* Memory helpers: allocation with error codes and contiguous 2-D, 3-D and 4-D arrays. */
#ifndef ZARN_MEMORY_H
#define ZARN_MEMORY_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

void *ZARNMalloc(size_t n, size_t size, int *err);
void *ZARNRealloc(void *ptr, size_t n, size_t size, int *err);
void ZARNFree(void *ptr);

void **ZARNMallocArray2D(size_t d1, size_t d2, size_t size, int *err);
void ***ZARNMallocArray3D(size_t d1, size_t d2, size_t d3, size_t size, int *err);
void ****ZARNMallocArray4D(size_t d1, size_t d2, size_t d3, size_t d4, size_t size, int *err);
void ZARNFreeArray2D(void **a);
void ZARNFreeArray3D(void ***a);
void ZARNFreeArray4D(void ****a);

ZARN_EXTERN_C_END

#endif
