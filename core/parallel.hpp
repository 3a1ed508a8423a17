// Internal C++ helpers for the OpenMP twins: static contiguous splitting of a range.
#ifndef ZARN_PARALLEL_HPP
#define ZARN_PARALLEL_HPP

#include <omp.h>
#include <stdint.h>

namespace zarn::detail {

// Block [lo, hi) of thread t among nth threads for n items, in thread order;
// the first (n mod nth) threads take one item more.
inline void blockRange(int64_t n, int nth, int t, int64_t *lo, int64_t *hi) {
  int64_t q = n / nth, r = n % nth;
  *lo = t * q + (t < r ? t : r);
  *hi = *lo + q + (t < r ? 1 : 0);
}

// Runs body(lo, hi, thread) over contiguous blocks of [0, n) with nth threads.
template <class Body>
void parallelBlocks(int64_t n, int nth, Body body) {
  if (nth < 1) nth = 1;
#pragma omp parallel num_threads(nth)
  {
    int t = omp_get_thread_num();
    int64_t lo, hi;
    blockRange(n, omp_get_num_threads(), t, &lo, &hi);
    body(lo, hi, t);
  }
}

// Work-splitting policies of a serial tool and its OpenMP twin, which share one body over a
// range. SerialSplit runs body(lo, hi, 0) once over the whole range on the calling thread.
struct SerialSplit {
  int threads() const { return 1; }
  template <class Body> void operator()(int64_t count, Body body) const { body(0, count, 0); }
};

// OmpSplit runs body(lo, hi, t) in one parallel region of nth threads, one contiguous block
// each in thread order.
struct OmpSplit {
  int nth;
  int threads() const { return nth; }
  template <class Body> void operator()(int64_t count, Body body) const {
    parallelBlocks(count, nth, body);
  }
};

}  // namespace zarn::detail

#endif
