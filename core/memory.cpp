// Allocation helpers that report failures through an error code instead of crashing.
#include "core/memory.h"

#include <stdint.h>
#include <stdlib.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <atomic>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>

#include "core/block_sizes.hpp"
#include "core/c_guard.hpp"
#include "core/error_codes.hpp"

using namespace zarn::codes;


namespace {

// n * size without wrapping; false when the product does not fit in size_t.
bool byteCount(size_t n, size_t size, size_t *bytes) {
  if (n > SIZE_MAX / size) return false;
  *bytes = n * size;
  return true;
}

bool elemCount(size_t a, size_t b, size_t *out) { return byteCount(a, b, out); }

// Asks for huge pages over the whole 2 MiB stretches of a block of at least twice that size:
// its first writes then fault once per 2 MiB instead of once per 4 KiB, and on a virtual
// machine the faults cost more than the writing. Advice only: a refusal changes nothing.
void adviseHugePages(void *p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t kHuge = (uintptr_t)2 << 20;
  if (bytes < 2 * kHuge) return;
  const uintptr_t first = ((uintptr_t)p + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = ((uintptr_t)p + bytes) & ~(kHuge - 1);
  if (end > first) (void)madvise((void *)first, (size_t)(end - first), MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

// Start address and size of every block given while sizes are kept: the one state of the
// library that belongs to the whole process. It has to: the Python module checks a copy into
// a block (ZARNBlockBytes) whatever call, thread or realization gave the block, and a block
// outlives the call that made it, so no call's record can hold its size. Everything else a
// call needs comes in with its arguments (the rest at namespace scope is constant, or fixed
// once from the machine, such as the scan form). Made once and never
// destroyed: blocks are still released after the static destructors have run. A start is kept
// complemented, which no leak checker takes for a pointer: a block that its owner dropped stays
// a leak while the table holds its entry. Complementing reverses the order, so the map sorts
// the keys downwards and its blocks still run from the lowest address up.
struct BlockTable {
  std::mutex lock;
  std::map<uintptr_t, size_t, std::greater<uintptr_t>> bytes;
};

uintptr_t keyOf(uintptr_t start) { return ~start; }
uintptr_t startOf(uintptr_t key) { return ~key; }

std::atomic<bool> keepSizes{false};

BlockTable &blockTable() {
  static BlockTable *table = new BlockTable;
  return *table;
}

}  // namespace

namespace zarn::detail {

void noteBlock(const void *p, size_t bytes) {
  if (p == NULL || bytes == 0 || !keepSizes.load(std::memory_order_acquire)) return;
  const uintptr_t start = (uintptr_t)p, end = start + bytes;
  BlockTable &t = blockTable();
  try {
    std::lock_guard<std::mutex> hold(t.lock);
    // Live blocks never overlap: an entry the new block meets belongs to a block released
    // without ZARNFree, and is dropped.
    auto it = t.bytes.lower_bound(keyOf(start));
    if (it != t.bytes.begin()) {
      auto before = std::prev(it);
      if (start - startOf(before->first) < before->second) t.bytes.erase(before);
    }
    while (it != t.bytes.end() && startOf(it->first) < end) it = t.bytes.erase(it);
    t.bytes.emplace_hint(it, keyOf(start), bytes);
  } catch (...) {
    // No room for the entry: the block stays unknown, and copies into it are refused.
  }
}

size_t forgetBlock(const void *p) {
  if (p == NULL || !keepSizes.load(std::memory_order_acquire)) return 0;
  BlockTable &t = blockTable();
  return guarded<size_t>(0, [&]() -> size_t {
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.bytes.find(keyOf((uintptr_t)p));
    if (it == t.bytes.end()) return 0;
    const size_t bytes = it->second;
    t.bytes.erase(it);
    return bytes;
  });
}

}  // namespace zarn::detail

using zarn::detail::forgetBlock;
using zarn::detail::guarded;
using zarn::detail::noteBlock;

extern "C" {

void ZARNKeepBlockSizes(void) {
  blockTable();
  keepSizes.store(true, std::memory_order_release);
}

size_t ZARNBlockBytes(const void *ptr) {
  if (ptr == NULL || !keepSizes.load(std::memory_order_acquire)) return 0;
  const uintptr_t a = (uintptr_t)ptr;
  BlockTable &t = blockTable();
  return guarded<size_t>(0, [&]() -> size_t {
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.bytes.upper_bound(keyOf(a));
    if (it == t.bytes.begin()) return 0;
    --it;
    const uintptr_t into = a - startOf(it->first);
    return into < it->second ? it->second - into : 0;
  });
}

void *ZARNMalloc(size_t n, size_t size, int *err) {
  int ignored;
  if (err == NULL) err = &ignored;  // the NULL result still tells the failure
  *err = 0;
  if (n == 0) { *err = -kErrTryAllocateMemoryVectorHavingNumber; return NULL; }
  if (size == 0) { *err = -kErrTryAllocateMemoryVectorHavingElements; return NULL; }
  size_t bytes;
  if (!byteCount(n, size, &bytes)) { *err = -kErrMemoryAllocationMalloc; return NULL; }
  void *p = malloc(bytes);
  if (p == NULL) {
    *err = -kErrMemoryAllocationMalloc;
    return NULL;
  }
  adviseHugePages(p, bytes);
  noteBlock(p, bytes);
  return p;
}

void *ZARNRealloc(void *ptr, size_t n, size_t size, int *err) {
  int ignored;
  if (err == NULL) err = &ignored;  // the result still holds the old block on failure
  if (n == 0) { *err = -kErrTryReallocateMemoryVectorHavingNumber; return ptr; }
  if (size == 0) { *err = -kErrTryReallocateMemoryVectorHavingElements; return ptr; }
  size_t bytes;
  if (!byteCount(n, size, &bytes)) { *err = -kErrMemoryAllocationRealloc; return ptr; }
  // The old entry goes before realloc releases the block, so that no other thread's new
  // block at that address loses its own entry.
  const size_t oldBytes = forgetBlock(ptr);
  void *p = realloc(ptr, bytes);
  if (p == NULL) {
    noteBlock(ptr, oldBytes);
    *err = -kErrMemoryAllocationRealloc;
    return ptr;
  }
  noteBlock(p, bytes);
  return p;
}

void ZARNFree(void *ptr) {
  forgetBlock(ptr);
  free(ptr);
}

void **ZARNMallocArray2D(size_t d1, size_t d2, size_t size, int *err) {
  int ignored;
  if (err == NULL) err = &ignored;
  *err = 0;
  if (d1 == 0 || d2 == 0) { *err = -kErrTryAllocateMemory2DSize; return NULL; }
  if (size == 0) { *err = -kErrTryAllocateMemory2DElements; return NULL; }
  size_t n;
  if (!elemCount(d1, d2, &n)) { *err = -kErrMemoryAllocationMalloc; return NULL; }
  char *data = (char *)ZARNMalloc(n, size, err);
  if (data == NULL) return NULL;
  void **rows = (void **)ZARNMalloc(d1, sizeof(void *), err);
  if (rows == NULL) { ZARNFree(data); return NULL; }
  for (size_t i = 0; i < d1; i++) rows[i] = data + i * d2 * size;
  return rows;
}

void ***ZARNMallocArray3D(size_t d1, size_t d2, size_t d3, size_t size, int *err) {
  int ignored;
  if (err == NULL) err = &ignored;
  *err = 0;
  if (d1 == 0 || d2 == 0 || d3 == 0) { *err = -kErrTryAllocateMemory3DSize; return NULL; }
  if (size == 0) { *err = -kErrTryAllocateMemory3DElements; return NULL; }
  size_t nrow, n;
  if (!elemCount(d1, d2, &nrow) || !elemCount(nrow, d3, &n)) {
    *err = -kErrMemoryAllocationMalloc;
    return NULL;
  }
  char *data = (char *)ZARNMalloc(n, size, err);
  if (data == NULL) return NULL;
  void **rows = (void **)ZARNMalloc(nrow, sizeof(void *), err);
  if (rows == NULL) { ZARNFree(data); return NULL; }
  void ***planes = (void ***)ZARNMalloc(d1, sizeof(void **), err);
  if (planes == NULL) { ZARNFree(data); ZARNFree(rows); return NULL; }
  for (size_t r = 0; r < nrow; r++) rows[r] = data + r * d3 * size;
  for (size_t i = 0; i < d1; i++) planes[i] = rows + i * d2;
  return planes;
}

void ****ZARNMallocArray4D(size_t d1, size_t d2, size_t d3, size_t d4, size_t size, int *err) {
  int ignored;
  if (err == NULL) err = &ignored;
  *err = 0;
  if (d1 == 0 || d2 == 0 || d3 == 0 || d4 == 0) { *err = -kErrTryAllocateMemory4DSize; return NULL; }
  if (size == 0) { *err = -kErrTryAllocateMemory4DElements; return NULL; }
  size_t n12, n123, n;
  if (!elemCount(d1, d2, &n12) || !elemCount(n12, d3, &n123) || !elemCount(n123, d4, &n)) {
    *err = -kErrMemoryAllocationMalloc;
    return NULL;
  }
  char *data = (char *)ZARNMalloc(n, size, err);
  if (data == NULL) return NULL;
  void **p3 = (void **)ZARNMalloc(n123, sizeof(void *), err);
  if (p3 == NULL) { ZARNFree(data); return NULL; }
  void ***p2 = (void ***)ZARNMalloc(n12, sizeof(void **), err);
  if (p2 == NULL) { ZARNFree(data); ZARNFree(p3); return NULL; }
  void ****top = (void ****)ZARNMalloc(d1, sizeof(void ***), err);
  if (top == NULL) { ZARNFree(data); ZARNFree(p3); ZARNFree(p2); return NULL; }
  for (size_t q = 0; q < n123; q++) p3[q] = data + q * d4 * size;
  for (size_t p = 0; p < n12; p++) p2[p] = p3 + p * d3;
  for (size_t i = 0; i < d1; i++) top[i] = p2 + i * d2;
  return top;
}

void ZARNFreeArray2D(void **a) {
  if (a == NULL) return;
  ZARNFree(a[0]);
  ZARNFree(a);
}

void ZARNFreeArray3D(void ***a) {
  if (a == NULL) return;
  ZARNFree(a[0][0]);
  ZARNFree(a[0]);
  ZARNFree(a);
}

void ZARNFreeArray4D(void ****a) {
  if (a == NULL) return;
  ZARNFree(a[0][0][0]);
  ZARNFree(a[0][0]);
  ZARNFree(a[0]);
  ZARNFree(a);
}

}  // extern "C"
