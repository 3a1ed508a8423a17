// The OpenMP entry point ZARNOMPSim on the kernel benchmark's case: 10 unconditional categorical
// realizations on a 200 x 200 grid from the Strebelle training image (30 neighbours within 30
// cells, threshold 0.05, scan fraction 0.25), with 1 and 8 threads: wall-clock times, the
// speed-up (goal 6x or more) and whether the realizations are equal. Then the same case with the
// rotation drawn per candidate (azimuth in [-45, 45] degrees, 4 realizations), which runs the
// kernel that draws its transforms.
// Usage: omp_sim_driver_bench [grid realizations [repeats]]; with a grid size and a count of
// realizations, only the plain case on that grid, 1 and 8 threads alternated for the repeats
// (default 5): the median times and their ratio. Skips when the shared data folder is absent.
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "bench/bench_driver.hpp"
#include "bench/bench_image.hpp"
#include "tests/sim/driver_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const int kGrid = 200, kReal = 10, kRotationReal = 4, kNeighbours = 30, kRadius = 30;

// Runs the case on a grid x grid grid (with the rotation drawn when drawnRotation is set) with
// nth threads; gives the wall-clock seconds, or a negative value on failure.
double timedRun(const ZARN_IMAGE &ti, int nth, bool drawnRotation, std::vector<real> &values, int grid = kGrid,
                int nreal = 0) {
  const int tnx = ti.grid->nx, tny = ti.grid->ny;
  if (nreal == 0) nreal = drawnRotation ? kRotationReal : kReal;
  ztest::DriverRun d(grid, grid, tnx, tny, nreal);
  ZARN_SIMINPUT &in = d.in();
  bench::setDriverCase(in, ti, {kRadius, kNeighbours, 0.05, 0.25});
  if (drawnRotation) {
    in.rotationUsage = 2;
    in.rotationAzimuthValue = ztest::arrayOf<real>({-45.0, 45.0});
    in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
    in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
  }
  return bench::timedOmpSim(d, nth, nreal, values);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The plain case on a grid x grid grid, nreal realizations, 1 and 8 threads alternated.
int alternated(const ZARN_IMAGE &ti, int grid, int nreal, int repeats) {
  std::vector<double> t1, t8;
  bool equal = true;
  for (int r = 0; r < repeats; r++) {
    std::vector<real> one, eight;
    const double a = timedRun(ti, 1, false, one, grid, nreal);
    const double b = timedRun(ti, 8, false, eight, grid, nreal);
    if (a < 0.0 || b < 0.0) return 1;
    printf("  run %d: 1 thread %.3f s, 8 threads %.3f s, %.2fx\n", r + 1, a, b, a / b);
    fflush(stdout);
    t1.push_back(a);
    t8.push_back(b);
    equal = equal && one == eight;
  }
  const double m1 = median(t1), m8 = median(t8);
  printf("Strebelle -> %dx%d, %d realizations, medians of %d: 1 thread %.3f s, 8 threads %.3f s, speed-up %.2fx\n",
         grid, grid, nreal, repeats, m1, m8, m1 / m8);
  printf("realizations equal for 1 and 8 threads: %s\n", equal ? "yes" : "NO");
  return equal ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  ztest::OwnedImage ti;
  if (const int read = bench::readImageFile("omp_sim_driver_bench: ", kTi, ti)) return read > 0 ? 0 : 1;
  if (argc >= 3) return alternated(ti.img, atoi(argv[1]), atoi(argv[2]), argc >= 4 ? atoi(argv[3]) : 5);
  bool allEqual = true;
  for (bool drawnRotation : {false, true}) {
    std::vector<real> one, eight;
    const double t1 = timedRun(ti.img, 1, drawnRotation, one);
    const double t8 = timedRun(ti.img, 8, drawnRotation, eight);
    if (t1 < 0.0 || t8 < 0.0) return 1;
    printf("Strebelle -> %dx%d%s, %d realizations: 1 thread %.2f s, 8 threads %.2f s, speed-up %.2fx (goal >= 6x)\n",
           kGrid, kGrid, drawnRotation ? ", rotation drawn per candidate" : "",
           drawnRotation ? kRotationReal : kReal, t1, t8, t1 / t8);
    printf("realizations equal for 1 and 8 threads: %s\n", one == eight ? "yes" : "NO");
    allEqual = allEqual && one == eight;
  }
  return allEqual ? 0 : 1;
}
