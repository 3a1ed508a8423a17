// The serial entry point ZARNSim with and without pyramids on the Strebelle training image:
// unconditional categorical realizations on a 200 x 200 grid (30 neighbours within 30 cells,
// threshold 0.05, scan fraction 0.25), on the single grid and in each pyramid mode with two
// levels of reductions (2, 2, 0). Prints per case the processor seconds per realization, the
// class proportions, the mean relative difference of the class-1 indicator variogram to the
// training image's along x and along y (lags 1 to 10), and the number of channel bodies (class
// 1, 4-connected) per realization. A mode whose level simulators the library lacks prints n/a.
// Then the OpenMP pyramid driver on a 400 x 400 run in modes 1 and 2 with 1, 2, 4 and 8 threads: wall
// seconds, speed-up over one thread, whether the realization equals the one-thread one, and the
// wall seconds of the level calls per level and per step (A spreads the data up, B simulates).
// Usage: pyramid_sim_bench [realizations]; the serial table skips when the shared data folder is
// absent, and the thread table then runs on a channel image of its own.
#include <math.h>
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "analysis/geobody.h"
#include "bench/bench_driver.hpp"
#include "bench/bench_image.hpp"
#include "pyramid/pyramid_driver_internal.hpp"
#include "siminput/sim_input_validate.h"
#include "tests/sim/driver_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const int kGrid = 200, kNeighbours = 30, kRadius = 30, kLevels = 2;
const double kThreshold = 0.05, kFraction = 0.25;
const bench::DriverSearch kSearch = {kRadius, kNeighbours, kThreshold, kFraction};

// Number of 4-connected bodies of class 1 in an nx x ny image.
int channelBodies(const real *v, int nx, int ny) {
  ZARN_IMAGE *img = ztest::newImage(ztest::GridShape{nx, ny, 1}, {"facies"}, 0.0);
  for (int i = 0; i < nx * ny; i++) img->var[i] = v[i];
  std::vector<int> label((size_t)nx * ny);
  real inf = 0.5, sup = 1.5;
  int n = 0;
  const int err = ZARNImageGeobody6Vector(img, label.data(), 0, FALSE, 1, &inf, &sup, FALSE, FALSE, &n);
  ZARNFreeImage(img);
  ZARNFree(img);
  return err == 0 ? n : -1;
}

// Mean relative difference of the class-1 indicator variogram along axis, lags 1 to 10.
double variogramError(const std::vector<std::vector<real>> &reals, const real *ti, int tnx, int tny, int axis) {
  double sum = 0.0;
  for (int h = 1; h <= 10; h++) {
    double sim = 0.0;
    for (const auto &v : reals) sim += ztest::indicatorVariogram(v.data(), kGrid, kGrid, 1, axis, h) / reals.size();
    const double t = ztest::indicatorVariogram(ti, tnx, tny, 1, axis, h);
    sum += fabs(sim - t) / t;
  }
  return sum / 10.0;
}

// The thread table: the level calls of the OpenMP driver timed through a table of wrappers.
namespace threads {

using zarn::detail::pyrdrv::LevelSimulators;

const int kGrid = 400;
LevelSimulators gInner;
// wall seconds per (step, level width): step 'A' the calls conditioned to the finer level, 'B'
// the others
std::map<std::pair<char, int>, double> gSeconds;

template <int Kind, int Twin>
auto slot() {
  if constexpr (Kind == 0) return gInner.single[Twin];
  else if constexpr (Kind == 1) return gInner.condToFine[Twin];
  else if constexpr (Kind == 2) return gInner.condToCoarse[Twin];
  else return gInner.allLevel[Twin];
}

// The simulator of the slot, timed; the level is told by the width of the image it simulates.
template <int Kind, int Twin, class Fn>
Fn timed() {
  return [](auto... a) -> int {
    const double t0 = omp_get_wtime();
    const int err = slot<Kind, Twin>()(a...);
    const auto level = std::get<2>(std::forward_as_tuple(a...));
    int width = -1;
    if constexpr (std::is_same_v<std::decay_t<decltype(level)>, ZARN_IMAGE *>) width = level->grid->nx;
    gSeconds[{Kind == 1 ? 'A' : 'B', width}] += omp_get_wtime() - t0;
    return err;
  };
}

LevelSimulators timedSimulators() {
  using namespace zarn::detail::pyrdrv;
  gInner = ompLevelSimulators();
  LevelSimulators s{};
  s.single[0] = timed<0, 0, LevelSingleFn>();
  s.single[1] = timed<0, 1, LevelSingleFn>();
  s.condToFine[0] = timed<1, 0, LevelCondToFineFn>();
  s.condToFine[1] = timed<1, 1, LevelCondToFineFn>();
  s.condToCoarse[0] = timed<2, 0, LevelCondToCoarseFn>();
  s.condToCoarse[1] = timed<2, 1, LevelCondToCoarseFn>();
  s.allLevel[0] = timed<3, 0, AllLevelFn>();
  s.allLevel[1] = timed<3, 1, AllLevelFn>();
  return s;
}

// One 400 x 400 realization in the given mode with nth threads on the OpenMP driver; the wall
// seconds, or a negative value on failure.
double run(const ZARN_IMAGE &ti, ZARN_PYRAMIDSIMULATIONMODE mode, int nth, std::vector<real> &values) {
  const int tnx = ti.grid->nx, tny = ti.grid->ny;
  ztest::DriverRun d(kGrid, kGrid, tnx, tny, 1);
  ZARN_SIMINPUT &in = d.in();
  bench::setDriverCase(in, ti, kSearch);
  d.pyramid(mode, kLevels, 4 * kLevels + 1, PYRAMID_CATEGORICAL_AUTO, FALSE);
  // a few wells, so that step A has data to spread
  d.dataImage({{kGrid * 50 + 60, 1.0}, {kGrid * 200 + 200, 0.0}, {kGrid * 320 + 90, 1.0}, {kGrid * 120 + 310, 0.0}});
  int inputError = 0;
  int err = ZARNValidateSimInput(&in, &d.pm, ztest::silent, &inputError);
  if (err == 0) err = inputError;
  if (err != 0) {
    printf("validation returned %d\n", err);
    return -1.0;
  }
  gSeconds.clear();
  const double t0 = omp_get_wtime();
  err = zarn::detail::pyrdrv::runPyramid(&in, &d.out, nullptr, &d.pm, ztest::silent, timedSimulators(), nth);
  const double t = omp_get_wtime() - t0;
  if (err != 0) {
    printf("the OpenMP pyramid driver with %d threads returned %d\n", nth, err);
    return -1.0;
  }
  values = d.realization(0);
  return t;
}

// The thread table of one mode on training image ti.
int table(const ZARN_IMAGE &ti, const char *tiName, ZARN_PYRAMIDSIMULATIONMODE mode) {
  printf("\nOpenMP pyramid driver, %dx%d, mode %d, %d levels (2, 2, 0), training image %s, 1 realization\n", kGrid,
         kGrid, (int)mode, kLevels, tiName);
  printf("%8s %10s %9s %10s   %s\n", "threads", "wall s", "speed-up", "identical", "level calls: step A | step B (s)");
  std::vector<real> first;
  double t1 = 0.0;
  for (int nth : {1, 2, 4, 8}) {
    std::vector<real> values;
    const double t = run(ti, mode, nth, values);
    if (t < 0.0) return 1;
    if (nth == 1) {
      first = values;
      t1 = t;
    }
    double a = 0.0, b = 0.0;
    std::string levels;
    for (const auto &e : gSeconds) {
      (e.first.first == 'A' ? a : b) += e.second;
      char buf[64];
      snprintf(buf, sizeof buf, " %c%d:%.2f", e.first.first, e.first.second, e.second);
      levels += buf;
    }
    printf("%8d %10.2f %8.2fx %10s   %.2f | %.2f  (%s )\n", nth, t, t1 / t, values == first ? "yes" : "NO", a, b,
           levels.c_str());
    fflush(stdout);
  }
  return 0;
}

// The thread tables of modes 1 and 2.
int tables(const ZARN_IMAGE &ti, const char *tiName) {
  int err = table(ti, tiName, PYRAMID_SIM_HIERARCHICAL);
  return err ? err : table(ti, tiName, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION);
}

}  // namespace threads

}  // namespace

int main(int argc, char **argv) {
  const int nreal = argc > 1 ? atoi(argv[1]) : 3;
  ztest::OwnedImage tiImage;
  const int read = bench::readImageFile("pyramid_sim_bench: ", kTi, tiImage);
  if (read < 0) return 1;
  if (read > 0) {
    // a channel image of the Strebelle image's size stands in for it
    const std::vector<real> v = ztest::channels(250, 250, 24, 6);
    ztest::allocImage(&tiImage.img, {250, 250, 1}, 1);
    for (int i = 0; i < 250 * 250; i++) tiImage.img.var[i] = v[i] == 1.0 ? 1.0 : 0.0;
    return threads::tables(tiImage.img, "channels 250x250 (generated)");
  }
  if (nreal < 1) {
    printf("pyramid_sim_bench: the number of realizations must be at least 1 (%d given)\n", nreal);
    return 1;
  }
  const int tnx = tiImage.img.grid->nx, tny = tiImage.img.grid->ny;
  const std::vector<double> ref = ztest::proportions(tiImage.img.var, tnx * tny, 2);
  printf("Strebelle %dx%d -> %dx%d, %d realizations per case, %d neighbours, threshold %.2f, scan fraction %.2f\n",
         tnx, tny, kGrid, kGrid, nreal, kNeighbours, kThreshold, kFraction);
  printf("training image: class 1 proportion %.4f, %d channel bodies (%.2f per 200x200 area)\n", ref[1],
         channelBodies(tiImage.img.var, tnx, tny),
         channelBodies(tiImage.img.var, tnx, tny) * (double)(kGrid * kGrid) / (tnx * tny));
  printf("%-34s %10s %9s %9s %9s %9s\n", "case", "s/real", "class 1", "vario x", "vario y", "bodies");

  const char *name[4] = {"single grid", "mode 1 (hierarchical)", "mode 2 (hierarchical, expansion)",
                         "mode 3 (all levels one by one)"};
  for (int mode = 0; mode <= 3; mode++) {
    ztest::DriverRun d(kGrid, kGrid, tnx, tny, nreal);
    ZARN_SIMINPUT &in = d.in();
    bench::setDriverCase(in, tiImage.img, kSearch);
    if (mode > 0) {
      const int nfactor = mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE ? kLevels + 1 : 4 * kLevels + 1;
      d.pyramid((ZARN_PYRAMIDSIMULATIONMODE)mode, kLevels, nfactor, PYRAMID_CATEGORICAL_AUTO, FALSE);
    }
    const clock_t t0 = clock();
    const int err = d.run();
    const double seconds = (double)(clock() - t0) / CLOCKS_PER_SEC / nreal;
    if (err == -3623 && mode > 0) {
      printf("%-34s %10s %9s %9s %9s %9s\n", name[mode], "n/a", "n/a", "n/a", "n/a", "n/a");
      continue;
    }
    if (err != 0) {
      printf("%-34s ZARNSim returned %d\n", name[mode], err);
      return 1;
    }
    std::vector<std::vector<real>> reals;
    double prop = 0.0, bodies = 0.0;
    for (int k = 0; k < nreal; k++) {
      reals.push_back(d.realization(k));
      prop += ztest::proportions(reals.back().data(), kGrid * kGrid, 2)[1] / nreal;
      bodies += (double)channelBodies(reals.back().data(), kGrid, kGrid) / nreal;
    }
    printf("%-34s %10.2f %9.4f %8.1f%% %8.1f%% %9.1f\n", name[mode], seconds, prop,
           100.0 * variogramError(reals, tiImage.img.var, tnx, tny, 0),
           100.0 * variogramError(reals, tiImage.img.var, tnx, tny, 1), bodies);
    fflush(stdout);
  }
  return threads::tables(tiImage.img, "Strebelle");
}
