// Helper shared by the benchmarks: the best wall time of repeated runs.
#ifndef ZARN_BENCH_COMMON_HPP
#define ZARN_BENCH_COMMON_HPP

#include <omp.h>

namespace bench {

// Best wall time in seconds of repeat calls of run().
template <class Run>
double best(int repeat, Run run) {
  double b = 1e30;
  for (int r = 0; r < repeat; r++) {
    const double t0 = omp_get_wtime();
    run();
    const double t = omp_get_wtime() - t0;
    if (t < b) b = t;
  }
  return b;
}

}  // namespace bench

#endif
