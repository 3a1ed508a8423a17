// Internal C++ helper: a work array obtained with ZARNMalloc and released on every exit path.
#ifndef ZARN_WORK_ARRAY_HPP
#define ZARN_WORK_ARRAY_HPP

#include <stddef.h>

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
    ZARNFree(p_);
    int err;
    p_ = (T *)ZARNMalloc(n, sizeof(T), &err);
    return err;
  }
  // Hands the block over to the caller, who frees it with ZARNFree.
  T *release() {
    T *p = p_;
    p_ = nullptr;
    return p;
  }
  T *get() const { return p_; }
  T &operator[](size_t i) const { return p_[i]; }

 private:
  T *p_ = nullptr;
};

}  // namespace zarn::detail

#endif
