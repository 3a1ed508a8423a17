// Internal C++ helpers: work arrays obtained with ZARNMalloc or ZARNMallocArray2D, and work
// image records, released on every exit path.
#ifndef ZARN_WORK_ARRAY_HPP
#define ZARN_WORK_ARRAY_HPP

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/image.h"
#include "core/memory.h"

namespace zarn::detail {

template <class T>
class WorkArray {
 public:
  WorkArray() = default;
  WorkArray(const WorkArray &) = delete;
  WorkArray &operator=(const WorkArray &) = delete;
  ~WorkArray() { ZARNFree(p_); }

  // Allocates n elements (the codes of ZARNMalloc: -3 for n = 0, -1 when memory fails).
  int alloc(size_t n) {
    reset();
    int err;
    p_ = (T *)ZARNMalloc(n, sizeof(T), &err);
    return err;
  }
  // Allocates n elements given as a signed count: -3 when n is not positive, as ZARNMalloc
  // reports n = 0, so a negative count never wraps into a huge size.
  int allocCount(int64_t n) {
    if (n <= 0) return -kErrTryAllocateMemoryVectorHavingNumber;
    return alloc((size_t)n);
  }
  // Frees the block now rather than on scope exit.
  void reset() {
    ZARNFree(p_);
    p_ = nullptr;
  }
  // Hands the block over to the caller, who frees it with ZARNFree.
  T *release() {
    T *p = p_;
    p_ = nullptr;
    return p;
  }
  void swap(WorkArray &o) {
    T *p = p_;
    p_ = o.p_;
    o.p_ = p;
  }
  T *get() const { return p_; }
  T &operator[](size_t i) const { return p_[i]; }

 private:
  T *p_ = nullptr;
};

// A contiguous d1 x d2 array: rows a[i] over one block of d1 * d2 elements.
template <class T>
class WorkArray2D {
 public:
  WorkArray2D() = default;
  WorkArray2D(const WorkArray2D &) = delete;
  WorkArray2D &operator=(const WorkArray2D &) = delete;
  ~WorkArray2D() { ZARNFreeArray2D((void **)p_); }

  // Allocates d1 x d2 elements (the codes of ZARNMallocArray2D).
  int alloc(size_t d1, size_t d2) {
    ZARNFreeArray2D((void **)p_);
    int err;
    p_ = (T **)ZARNMallocArray2D(d1, d2, sizeof(T), &err);
    return err;
  }
  // Hands the array over to the caller, who frees it with ZARNFreeArray2D.
  T **release() {
    T **p = p_;
    p_ = nullptr;
    return p;
  }
  T **get() const { return p_; }
  T *operator[](size_t i) const { return p_[i]; }

 private:
  T **p_ = nullptr;
};

// The prefix of the lines a print nests one level deeper: prefix followed by three blanks.
// Returns the allocation code.
inline int nestedPrefix(const char *prefix, WorkArray<char> *out) {
  const size_t len = strlen(prefix);
  int err = out->alloc(len + 4);
  if (err) return err;
  memcpy(out->get(), prefix, len);
  memcpy(out->get() + len, "   ", 4);
  return 0;
}

// An image record initialised on construction and released with its members on destruction.
struct WorkImage {
  ZARN_IMAGE img;
  WorkImage() { ZARNInitImage(&img); }
  WorkImage(const WorkImage &) = delete;
  WorkImage &operator=(const WorkImage &) = delete;
  ~WorkImage() { ZARNFreeImage(&img); }
};

}  // namespace zarn::detail

#endif
