/* Memory helpers: allocation with error codes and contiguous 2-D, 3-D and 4-D arrays. */
#ifndef ZARN_MEMORY_H
#define ZARN_MEMORY_H

#include "core/zarn_types.h"

ZARN_EXTERN_C_BEGIN

ZARN_API void *ZARNMalloc(size_t n, size_t size, int *err);
ZARN_API void *ZARNRealloc(void *ptr, size_t n, size_t size, int *err);
ZARN_API void ZARNFree(void *ptr);

/* From the first call on, the allocators keep the size of each block they give (the Python
   module asks for it, to check its copies). ZARNBlockBytes gives the number of bytes from ptr to
   the end of the block that holds it, or 0 when ptr lies in no block given since then. */
ZARN_API void ZARNKeepBlockSizes(void);
ZARN_API size_t ZARNBlockBytes(const void *ptr);

ZARN_API void **ZARNMallocArray2D(size_t d1, size_t d2, size_t size, int *err);
ZARN_API void ***ZARNMallocArray3D(size_t d1, size_t d2, size_t d3, size_t size, int *err);
ZARN_API void ****ZARNMallocArray4D(size_t d1, size_t d2, size_t d3, size_t d4, size_t size, int *err);
ZARN_API void ZARNFreeArray2D(void **a);
ZARN_API void ZARNFreeArray3D(void ***a);
ZARN_API void ZARNFreeArray4D(void ****a);

ZARN_EXTERN_C_END

#endif
