// Internal helper: blocks of zeros from the system's zeroed pages, so that a block sized by a
// count read from a file costs memory only for the entries actually written.
#ifndef ZARN_ZEROED_ALLOC_HPP
#define ZARN_ZEROED_ALLOC_HPP

#include <stdint.h>
#include <stdlib.h>

#include "core/block_sizes.hpp"
#include "core/error_codes.hpp"

namespace zarn::detail {

// n elements of the given size, all bytes zero, released with ZARNFree. The codes are those of
// ZARNMalloc: -3 for n = 0, -4 for size 0, -1 when memory fails.
inline void *allocZeroed(size_t n, size_t size, int *err) {
  *err = 0;
  if (n == 0) { *err = -kErrTryAllocateMemoryVectorHavingNumber; return nullptr; }
  if (size == 0) { *err = -kErrTryAllocateMemoryVectorHavingElements; return nullptr; }
  if (n > SIZE_MAX / size) { *err = -kErrMemoryAllocationMalloc; return nullptr; }
  // calloc leaves fresh pages untouched: they take memory only when first written.
  void *p = calloc(n, size);
  if (p == nullptr) *err = -kErrMemoryAllocationMalloc;
  else noteBlock(p, n * size);
  return p;
}

}  // namespace zarn::detail

#endif
