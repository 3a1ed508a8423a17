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

}  // namespace zarn::detail

#endif
