// The wrapped allocators and frees of the allocation-failure tests. A wrapper counts the
// allocation, fails it when it is the chosen one, and records the block in a fixed table (no
// allocation of its own); a free drops the block from the table. The real functions are those
// of the library and of the C++ runtime, or of a sanitizer that replaces them.
#include "tests/alloc_failure/alloc_wrap.hpp"

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <new>

#include "core/error_codes.hpp"
#include "core/memory.h"

namespace {

constexpr size_t kSlots = size_t{1} << 16;
void *gBlock[kSlots];  // open addressing, nullptr free, kGone a removed entry
void *const kGone = reinterpret_cast<void *>(uintptr_t{1});
std::atomic_flag gLock = ATOMIC_FLAG_INIT;
std::atomic<bool> gCounting{false};
long gFailAt = 0, gPrepared = 0, gCount = 0, gHeld = 0;
int gFailCode = 0;

struct Lock {
  Lock() {
    while (gLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Lock() { gLock.clear(std::memory_order_release); }
};

size_t slotOf(const void *p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 48; }

// Counts an allocation of the window; true when it is the one to fail, whose code is then kept.
bool failNow(int code) {
  if (!gCounting.load(std::memory_order_acquire)) return false;
  Lock lock;
  gCount++;
  if (gCount != gFailAt) return false;
  gFailCode = code;
  return true;
}

void remember(void *p) {
  if (p == nullptr || !gCounting.load(std::memory_order_acquire)) return;
  Lock lock;
  for (size_t i = slotOf(p), n = 0; n < kSlots; i = (i + 1) % kSlots, n++)
    if (gBlock[i] == nullptr || gBlock[i] == kGone) {
      gBlock[i] = p;
      gHeld++;
      return;
    }
}

void forget(void *p) {
  if (p == nullptr) return;
  Lock lock;
  if (gHeld == 0) return;
  for (size_t i = slotOf(p), n = 0; n < kSlots && gBlock[i] != nullptr; i = (i + 1) % kSlots, n++)
    if (gBlock[i] == p) {
      gBlock[i] = kGone;
      gHeld--;
      return;
    }
}

using zarn::codes::kErrMemoryAllocationMalloc;
using zarn::codes::kErrMemoryAllocationRealloc;

}  // namespace

namespace ztest::alloc {

void prepare(long k) { gPrepared = k; }
void start() {
  {
    Lock lock;
    for (size_t i = 0; i < kSlots; i++) gBlock[i] = nullptr;
    gFailAt = gPrepared;
    gCount = 0;
    gHeld = 0;
    gFailCode = 0;
  }
  gCounting.store(true, std::memory_order_release);
}
void stop() { gCounting.store(false, std::memory_order_release); }
long count() { return gCount; }
long held() { return gHeld; }
int failCode() { return gFailCode; }

}  // namespace ztest::alloc

extern "C" {

void *__real_ZARNMalloc(size_t n, size_t size, int *err);
void *__real_ZARNRealloc(void *ptr, size_t n, size_t size, int *err);
void __real_ZARNFree(void *ptr);
void **__real_ZARNMallocArray2D(size_t d1, size_t d2, size_t size, int *err);
void ***__real_ZARNMallocArray3D(size_t d1, size_t d2, size_t d3, size_t size, int *err);
void ****__real_ZARNMallocArray4D(size_t d1, size_t d2, size_t d3, size_t d4, size_t size, int *err);
void __real_ZARNFreeArray2D(void **a);
void __real_ZARNFreeArray3D(void ***a);
void __real_ZARNFreeArray4D(void ****a);
void *__real__Znwm(size_t n);
void *__real__Znam(size_t n);
void *__real__ZnwmRKSt9nothrow_t(size_t n, const std::nothrow_t &);
void *__real__ZnamRKSt9nothrow_t(size_t n, const std::nothrow_t &);
void __real__ZdlPv(void *p);
void __real__ZdaPv(void *p);
void __real__ZdlPvm(void *p, size_t n);
void __real__ZdaPvm(void *p, size_t n);

// A count or an element size of 0 is refused by the real function with its own code before it
// allocates anything: such a call is not an allocation.
void *__wrap_ZARNMalloc(size_t n, size_t size, int *err) {
  if (n != 0 && size != 0 && failNow(-kErrMemoryAllocationMalloc)) {
    if (err != nullptr) *err = -kErrMemoryAllocationMalloc;
    return nullptr;
  }
  void *p = __real_ZARNMalloc(n, size, err);
  remember(p);
  return p;
}

void *__wrap_ZARNRealloc(void *ptr, size_t n, size_t size, int *err) {
  if (n != 0 && size != 0 && failNow(-kErrMemoryAllocationRealloc)) {
    if (err != nullptr) *err = -kErrMemoryAllocationRealloc;
    return ptr;
  }
  void *p = __real_ZARNRealloc(ptr, n, size, err);
  if (p != ptr) {
    forget(ptr);
    remember(p);
  }
  return p;
}

void __wrap_ZARNFree(void *ptr) {
  forget(ptr);
  __real_ZARNFree(ptr);
}

void **__wrap_ZARNMallocArray2D(size_t d1, size_t d2, size_t size, int *err) {
  if (d1 != 0 && d2 != 0 && size != 0 && failNow(-kErrMemoryAllocationMalloc)) {
    if (err != nullptr) *err = -kErrMemoryAllocationMalloc;
    return nullptr;
  }
  void **p = __real_ZARNMallocArray2D(d1, d2, size, err);
  remember(p);
  return p;
}

void ***__wrap_ZARNMallocArray3D(size_t d1, size_t d2, size_t d3, size_t size, int *err) {
  if (d1 != 0 && d2 != 0 && d3 != 0 && size != 0 && failNow(-kErrMemoryAllocationMalloc)) {
    if (err != nullptr) *err = -kErrMemoryAllocationMalloc;
    return nullptr;
  }
  void ***p = __real_ZARNMallocArray3D(d1, d2, d3, size, err);
  remember(p);
  return p;
}

void ****__wrap_ZARNMallocArray4D(size_t d1, size_t d2, size_t d3, size_t d4, size_t size, int *err) {
  if (d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0 && size != 0 && failNow(-kErrMemoryAllocationMalloc)) {
    if (err != nullptr) *err = -kErrMemoryAllocationMalloc;
    return nullptr;
  }
  void ****p = __real_ZARNMallocArray4D(d1, d2, d3, d4, size, err);
  remember(p);
  return p;
}

void __wrap_ZARNFreeArray2D(void **a) {
  forget(a);
  __real_ZARNFreeArray2D(a);
}
void __wrap_ZARNFreeArray3D(void ***a) {
  forget(a);
  __real_ZARNFreeArray3D(a);
}
void __wrap_ZARNFreeArray4D(void ****a) {
  forget(a);
  __real_ZARNFreeArray4D(a);
}

// The operators new: a failure of the throwing forms throws, as the runtime does; the library
// maps it to the code of ZARNMalloc.
void *__wrap__Znwm(size_t n) {
  if (failNow(-kErrMemoryAllocationMalloc)) throw std::bad_alloc();
  void *p = __real__Znwm(n);
  remember(p);
  return p;
}
void *__wrap__Znam(size_t n) {
  if (failNow(-kErrMemoryAllocationMalloc)) throw std::bad_alloc();
  void *p = __real__Znam(n);
  remember(p);
  return p;
}
void *__wrap__ZnwmRKSt9nothrow_t(size_t n, const std::nothrow_t &t) {
  if (failNow(-kErrMemoryAllocationMalloc)) return nullptr;
  void *p = __real__ZnwmRKSt9nothrow_t(n, t);
  remember(p);
  return p;
}
void *__wrap__ZnamRKSt9nothrow_t(size_t n, const std::nothrow_t &t) {
  if (failNow(-kErrMemoryAllocationMalloc)) return nullptr;
  void *p = __real__ZnamRKSt9nothrow_t(n, t);
  remember(p);
  return p;
}
void __wrap__ZdlPv(void *p) {
  forget(p);
  __real__ZdlPv(p);
}
void __wrap__ZdaPv(void *p) {
  forget(p);
  __real__ZdaPv(p);
}
void __wrap__ZdlPvm(void *p, size_t n) {
  forget(p);
  __real__ZdlPvm(p, n);
}
void __wrap__ZdaPvm(void *p, size_t n) {
  forget(p);
  __real__ZdaPvm(p, n);
}

}  // extern "C"
