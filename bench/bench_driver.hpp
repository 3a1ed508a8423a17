// Helpers shared by the benchmarks of the simulation drivers: the case every one of them sets up
// (the training image copied in, the search of the first variable, a fixed seed) and a timed
// call of ZARNOMPSim with the realizations it wrote.
#ifndef ZARN_BENCH_DRIVER_HPP
#define ZARN_BENCH_DRIVER_HPP

#include <omp.h>
#include <stdio.h>

#include <vector>

#include "tests/sim/driver_fixture.hpp"

namespace bench {

// Search of the first variable of a driver benchmark.
struct DriverSearch {
  int radius, neighbours;
  double threshold, fraction;
};

// Copies the values of training image ti into the first training image of in, sets the search
// of the first variable and the seed.
inline void setDriverCase(ZARN_SIMINPUT &in, const ZARN_IMAGE &ti, const DriverSearch &s) {
  const int n = ti.grid->nx * ti.grid->ny;
  for (int i = 0; i < n; i++) in.trainImage[0].var[i] = ti.var[i];
  in.searchNeighborhoodParameters[0].rx = s.radius;
  in.searchNeighborhoodParameters[0].ry = s.radius;
  in.nneighboringNode[0] = s.neighbours;
  in.distanceThreshold[0] = s.threshold;
  in.maxScanFraction[0] = s.fraction;
  in.seed = 1234;
}

// Runs ZARNOMPSim on d with nth threads: the wall-clock seconds (negative on failure) and the
// values of its nreal realizations one after the other.
inline double timedOmpSim(ztest::DriverRun &d, int nth, int nreal, std::vector<real> &values) {
  const double t0 = omp_get_wtime();
  const int err = ZARNOMPSim(&d.in(), &d.out, &d.pm, ztest::silent, nth);
  const double t = omp_get_wtime() - t0;
  if (err != 0) {
    printf("ZARNOMPSim with %d threads returned %d\n", nth, err);
    return -1.0;
  }
  values.clear();
  for (int k = 0; k < nreal; k++) {
    const std::vector<real> r = d.realization(k);
    values.insert(values.end(), r.begin(), r.end());
  }
  return t;
}

}  // namespace bench

#endif
