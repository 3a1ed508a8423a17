// Times the OpenMP simulation kernel with 1, 2, 4 and 8 threads against the serial kernel, in
// the node-parallel phase (random path) and the scan-parallel phase (unilateral path), on the
// case of the serial-kernel benchmark (200 x 200 from the Strebelle image), on a
// 100 x 100 x 40 grid from the 40 x 40 x 40 checkerboard image, and on a long scan (80 x 80
// from the Strebelle image, threshold 0: few exact matches, so most nodes scan half the
// image), the scan-parallel phase only; checks that every thread count gives the serial
// realization. Wall-clock seconds, best of the repeats.
// Usage: omp_sim_kernel_bench [repeats [name part]], the second argument choosing the cases whose
// name contains it; skips when the shared data folder is absent.
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_image.hpp"
#include "tests/sim/sim_kernel_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

struct BenchCase {
  const char *name;
  const char *file;
  int nx, ny, nz, neighbours, radius;
  double threshold, fraction;
  bool nodeParallel;  // also time the node-parallel phase
};

const BenchCase kCases[] = {
    {"2-D 200x200, Strebelle", ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat", 200, 200, 1, 30, 30, 0.05, 0.25, true},
    {"3-D 100x100x40, checkerboard", ZARN_SHARED_DIR "/data/ti_cb_6x6_40_40_40.dat", 100, 100, 40, 30, 4, 0.05, 0.05, true},
    {"2-D 80x80, Strebelle, long scan", ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat", 80, 80, 1, 60, 30, 0.0, 0.5,
     false},
};

// The OpenMP kernel on the fixture with the arguments the fixture gives the serial kernel.
int runOmp(ztest::KernelFixture &f, int seed, int nth, int scanParallelCount) {
  f.path = f.pathOrder;
  for (int k = 0; k < f.sim.img.nxyzv; k++)
    if (f.status[k] != 0) f.sim.img.var[k] = ZARN_MISSING_VALUE;
  ZARNInitProgressMonitor(&f.pm);
  f.pm.nrealization = 1;
  return ZARNOMPSimOneReal(
      &f.in, f.ti.data(), &f.sim.img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &f.hValue[0],
      &f.hValue[1], &f.hValue[2], nullptr, nullptr, nullptr, &f.angleValue[0], &f.angleValue[1], &f.angleValue[2],
      FALSE, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
      nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, f.status.data(), FALSE, nullptr, nullptr, (int)f.path.size(), f.path.data(), f.pathStart, 0,
      nullptr, 0, 1, &f.sn, f.sn.size, f.offset.data(), f.offsetTiPtr.data(), f.start.data(), f.nbIndex.data(),
      f.unifFlagStorage, f.dataMean.data(), f.tiMean.data(), nullptr, f.missingPtr.data(), f.nodeMissingCount.data(),
      f.nodeMissingPtr.data(), FALSE, nullptr, seed, nullptr, &f.pm, f.callback, scanParallelCount, nth);
}

// Best wall-clock seconds of `repeats` runs of run(), and the processor seconds of that run
// (all threads: on a busy machine far less than threads x wall clock).
struct Timing {
  double wall = 1e30, cpu = 0.0;
};
template <class Run>
Timing best(int repeats, Run run) {
  Timing b;
  for (int r = 0; r < repeats; r++) {
    const double t0 = omp_get_wtime();
    const clock_t c0 = clock();
    if (run() != 0) return Timing{-1.0, 0.0};
    const double t = omp_get_wtime() - t0;
    if (t < b.wall) b = Timing{t, (double)(clock() - c0) / CLOCKS_PER_SEC};
  }
  return b;
}

// Whether the fixture's image holds exactly the reference values.
bool sameValues(const ztest::KernelFixture &f, const std::vector<real> &ref) {
  const ZARN_IMAGE &img = f.sim.img;
  if ((size_t)img.nxyzv != ref.size()) return false;
  for (int k = 0; k < img.nxyzv; k++)
    if (ztest::bitsOf(img.var[k]) != ztest::bitsOf(ref[k])) return false;
  return true;
}

// One phase of one case: serial time, then per thread count time, speed-up and equality.
bool benchPhase(ztest::KernelFixture &f, const char *phase, bool scanParallel, int repeats) {
  const int seed = 1234;
  const int scanCount = scanParallel ? f.sim.img.nxyzv : 0;
  const double serial = best(repeats, [&] { return f.run(seed); }).wall;
  if (serial < 0.0) {
    printf("  %s: serial kernel failed\n", phase);
    return false;
  }
  const std::vector<real> ref = f.values();
  printf("  %-14s serial %8.3f s\n", phase, serial);
  bool allSame = true;
  for (int nth : {1, 2, 4, 8}) {
    const Timing tm = best(repeats, [&] { return runOmp(f, seed, nth, scanCount); });
    const double t = tm.wall;
    if (t < 0.0) {
      printf("  %-14s %d threads: kernel failed\n", phase, nth);
      return false;
    }
    const bool same = sameValues(f, ref);
    allSame = allSame && same;
    printf("  %-14s %d thread%s %8.3f s  speed-up %5.2f  processor %8.3f s%s\n", phase, nth, nth > 1 ? "s" : " ", t,
           serial / t, tm.cpu,
           same ? "" : "  DIFFERS FROM SERIAL");
  }
  return allSame;
}

}  // namespace

int main(int argc, char **argv) {
  const int repeats = argc > 1 ? atoi(argv[1]) : 1;
  const char *only = argc > 2 ? argv[2] : nullptr;
  setvbuf(stdout, nullptr, _IOLBF, 0);  // each timing as soon as it is known
  bool ok = true;
  printf("OpenMP simulation kernel, wall-clock seconds (best of %d), goal: speed-up 6 or more at 8 threads\n",
         repeats);
  for (const BenchCase &c : kCases) {
    if (only != nullptr && strstr(c.name, only) == nullptr) continue;
    ztest::OwnedImage ti;
    const std::string who = std::string(c.name) + ": ";
    if (const int read = bench::readImageFile(who.c_str(), c.file, ti)) {
      if (read > 0) continue;
      return 1;
    }
    ztest::KernelFixture fx;
    fx.setGrid({c.nx, c.ny, c.nz}, 1, c.neighbours, c.threshold, c.fraction);
    const ZARN_GRID *g = ti.img.grid;
    fx.addTrainingImage({g->nx, g->ny, g->nz}, std::vector<real>(ti.img.var, ti.img.var + g->nxyz));
    fx.finish(c.radius);
    printf("%s: %d neighbours, threshold %.3f, scan fraction %.2f\n", c.name, c.neighbours, c.threshold, c.fraction);
    if (c.nodeParallel) ok = benchPhase(fx, "node-parallel", false, repeats) && ok;
    // a unilateral path: the nodes in grid order, the whole path scan-parallel
    std::sort(fx.pathOrder.begin() + fx.pathStart, fx.pathOrder.end());
    ok = benchPhase(fx, "scan-parallel", true, repeats) && ok;
  }
  return ok ? 0 : 1;
}
