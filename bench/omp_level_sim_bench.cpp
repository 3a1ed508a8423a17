// Times one call of the OpenMP single-level simulator with 1 and 8 threads against the serial
// single-level simulator, on a 25 x 25 and a 200 x 200 level simulated from the Strebelle image
// (30 neighbours, threshold 0.05, scan fraction 0.25, two post-processing paths), and checks
// that every thread count gives the serial level. Goals: 8 threads never slower than 1 on the
// small level, 5 times faster on the large one. Wall-clock seconds, best of the repeats.
// Usage: omp_level_sim_bench [repeats]; skips when the shared data folder is absent.
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "bench/bench_image.hpp"
#include "pyramid/pyramid_level_sim.h"
#include "tests/sim/sim_kernel_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

// One call of the serial simulator (nth 0) or of the OpenMP one on the fixture's level.
int runLevel(ztest::KernelFixture &f, int seed, int nth) {
  f.path = f.pathOrder;
  for (int k = 0; k < f.sim.img.nxyzv; k++)
    if (f.status[k] != 0) f.sim.img.var[k] = ZARN_MISSING_VALUE;
  ZARNInitProgressMonitor(&f.pm);
  f.pm.nrealization = 1;
  int done = 0;
  auto call = [&](auto level, auto... threads) {
    return level(&f.in, f.ti.data(), &f.sim.img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 &f.hValue[0], &f.hValue[1], &f.hValue[2], nullptr, nullptr, nullptr, &f.angleValue[0],
                 &f.angleValue[1], &f.angleValue[2], f.in.npostProcessingPathMax, f.distanceType.data(),
                 f.relative.data(), f.power.data(), f.powerInv.data(), f.maxScan.data(), f.ppMaxScan.data(),
                 f.threshold.data(), f.ppThreshold.data(), f.nneigh.data(), f.ppNneigh.data(), f.density.data(),
                 f.ppDensity.data(), f.cwf.data(), f.maxProp.data(), 0, 0, f.status.data(), FALSE, nullptr, nullptr,
                 (int)f.path.size(), f.path.data(), f.pathStart, 0, nullptr, 0, 1, &f.sn, f.sn.size,
                 f.offset.data(), f.offsetTiPtr.data(), f.start.data(), f.nbIndex.data(), f.unifFlagStorage,
                 f.dataMean.data(), f.tiMean.data(), f.missingPtr.data(), f.nodeMissingCount.data(),
                 f.nodeMissingPtr.data(), FALSE, nullptr, seed, &done, f.sim.img.nxyzv, nullptr, &f.pm, f.callback,
                 threads...);
  };
  return nth == 0 ? call(ZARNSimPyramidSingleLevel) : call(ZARNOMPSimPyramidSingleLevel, nth);
}

// Best wall-clock seconds of `repeats` runs, or -1 when a run fails.
template <class Run>
double best(int repeats, Run run) {
  double b = 1e30;
  for (int r = 0; r < repeats; r++) {
    const double t0 = omp_get_wtime();
    if (run() != 0) return -1.0;
    const double t = omp_get_wtime() - t0;
    if (t < b) b = t;
  }
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  const int repeats = argc > 1 ? atoi(argv[1]) : 3;
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const char *file = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
  ztest::OwnedImage ti;
  if (const int read = bench::readImageFile("", file, ti)) return read > 0 ? 0 : 1;
  printf("OpenMP single-level simulator, wall-clock seconds (best of %d)\n", repeats);
  bool ok = true;
  for (int n : {25, 200}) {
    ztest::KernelFixture fx;
    fx.setGrid({n, n, 1}, 1, 30, 0.05, 0.25);
    const ZARN_GRID *g = ti.img.grid;
    fx.addTrainingImage({g->nx, g->ny, g->nz}, std::vector<real>(ti.img.var, ti.img.var + g->nxyz));
    fx.finish(30);
    fx.in.npostProcessingPathMax = 2;
    const double serial = best(repeats, [&] { return runLevel(fx, 77, 0); });
    const std::vector<real> ref = fx.values();
    printf("%d x %d level: serial %8.4f s\n", n, n, serial);
    double one = 0.0;
    for (int nth : {1, 8}) {
      const double t = best(repeats, [&] { return runLevel(fx, 77, nth); });
      const bool same = fx.values() == ref;
      if (nth == 1) one = t;
      ok = ok && same && t >= 0.0;
      printf("%d x %d level: %d thread%s %8.4f s  speed-up over 1 thread %5.2f%s\n", n, n, nth, nth > 1 ? "s" : " ", t,
             one / t, same ? "" : "  DIFFERS FROM SERIAL");
    }
  }
  return ok ? 0 : 1;
}
