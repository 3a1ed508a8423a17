// The serial entry point ZARNSim with and without pyramids on the Strebelle training image:
// unconditional categorical realizations on a 200 x 200 grid (30 neighbours within 30 cells,
// threshold 0.05, scan fraction 0.25, random path, no post-processing, one thread), on the single
// grid, in mode 2 with three and two levels and in mode 1 with two, then in mode 3 with two
// levels on a 100 x 100 grid beside a single grid of that side; reductions (2, 2, 0) and the
// default per-level factors. Prints per case the processor seconds per realization and their
// ratio to the single grid of the same side, each the best of the repeats, the class proportions,
// the mean relative difference of the class-1 indicator variogram to the training image's along
// x and along y (lags 1 to 10), the number of channel bodies (class 1, 4-connected) per
// realization, and per level the processor ns per scanned candidate with the candidates scanned,
// as the run's report gives them (mode 3 times its levels together). A mode whose level
// simulators the library lacks prints n/a.
// Then the OpenMP pyramid driver on a 400 x 400 run in modes 1 and 2 with 1, 2, 4 and 8 threads,
// every per-level factor 1: wall seconds, speed-up over one thread, whether the realization
// equals the one-thread one, and the wall seconds of the level calls per level and per step (A
// spreads the data up, B simulates).
// Usage: pyramid_sim_bench [realizations [repeats]] (3 and 3); the serial table skips when the
// shared data folder is absent, and the thread table then runs on a channel image of its own.
#include <math.h>
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

// Mean relative difference of the class-1 indicator variogram of realizations of side n along
// axis, lags 1 to 10.
double variogramError(const std::vector<std::vector<real>> &reals, const real *ti, int tnx, int tny, int n, int axis) {
  double sum = 0.0;
  for (int h = 1; h <= 10; h++) {
    double sim = 0.0;
    for (const auto &v : reals) sim += ztest::indicatorVariogram(v.data(), n, n, 1, axis, h) / reals.size();
    const double t = ztest::indicatorVariogram(ti, tnx, tny, 1, axis, h);
    sum += fabs(sim - t) / t;
  }
  return sum / 10.0;
}

// Mean number of channel bodies in the windows of side w of training image ti whose corners lie
// on a lattice of step 10.
double windowBodies(const ZARN_IMAGE &ti, int w) {
  const int tnx = ti.grid->nx, tny = ti.grid->ny;
  std::vector<real> v((size_t)w * w);
  double sum = 0.0;
  int count = 0;
  for (int y0 = 0; y0 + w <= tny; y0 += 10)
    for (int x0 = 0; x0 + w <= tnx; x0 += 10) {
      for (int y = 0; y < w; y++)
        for (int x = 0; x < w; x++) v[(size_t)x + (size_t)w * y] = ti.var[(x0 + x) + (size_t)tnx * (y0 + y)];
      sum += channelBodies(v.data(), w, w);
      count++;
    }
  return count > 0 ? sum / count : 0.0;
}

// A row of the serial table: the side of the grid, the mode (0 the single grid) and the levels.
struct Row {
  const char *name;
  int grid, mode, levels;
};

// Mode 3 on the peer case's grid would take minutes per realization: it runs on a grid of 100,
// beside a single grid of the same side for its ratio.
const Row kRows[] = {
    {"single grid", kGrid, 0, 0},
    {"mode 2, 3 levels", kGrid, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 3},
    {"mode 2, 2 levels", kGrid, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 2},
    {"mode 1, 2 levels", kGrid, PYRAMID_SIM_HIERARCHICAL, 2},
    {"single grid (100 x 100)", 100, 0, 0},
    {"mode 3, 2 levels (100 x 100)", 100, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, 2},
};

// What the report of a run tells of its scans, by level: processor seconds and scanned
// candidates, summed over the realizations and passes; a run of mode 3 times its levels together.
struct LevelScans {
  std::vector<double> seconds, candidates;
  bool sharedTime = false;
};

// The figure after the colon of a report line.
double valueAfterColon(const std::string &line) {
  const size_t c = line.find(':');
  return c == std::string::npos ? 0.0 : atof(line.c_str() + c + 1);
}

// The scans of the report in file: the level is told by the pyramid lines ("- simulating pyramid
// level", or the level header of mode 3); a single grid is level 0.
LevelScans readScans(const char *file) {
  LevelScans s;
  FILE *f = fopen(file, "r");
  if (f == nullptr) return s;
  int level = 0, nsim = 0;
  char buf[1024];
  auto at = [&](std::vector<double> &v) -> double & {
    if ((int)v.size() <= level) v.resize(level + 1, 0.0);
    return v[level];
  };
  while (fgets(buf, sizeof buf, f) != nullptr) {
    const std::string line(buf);
    int l, n;
    std::string key = line.substr(0, line.find(':'));
    while (!key.empty() && (key.back() == ' ' || key.back() == '\n')) key.pop_back();
    if (sscanf(buf, "- simulating pyramid level %d of %d", &l, &n) == 2) {
      level = l;
    } else if (sscanf(buf, "- spreading conditioning data at pyramid level %d", &l) == 1) {
      level = -1;  // the data spread up are no scan of the simulation
    } else if (sscanf(buf, "--- level %d", &l) == 1) {
      level = l;
      s.sharedTime = true;
    } else if (level < 0) {
      continue;
    } else if (key == "#sim. nodes") {
      nsim = atoi(line.c_str() + line.find(':') + 1);
    } else if (key == "#scan it. Mean") {
      at(s.candidates) += nsim * valueAfterColon(line);
      at(s.seconds);
    } else if (key.compare(0, 29, "CPU time (sec) [current real ") == 0) {
      // mode 3 writes the time of its whole pass beside each level: level 0 keeps it
      if (!s.sharedTime || level == 0) at(s.seconds) += valueAfterColon(line);
    }
  }
  fclose(f);
  return s;
}

// The figures of a row: processor seconds per realization and ns per scanned candidate by
// level (or of all levels together), each the best of the repeats, with the realizations.
struct Measure {
  double seconds = 0.0, nsAll = 0.0;
  std::vector<double> ns, candidates;
  bool sharedTime = false;
  std::vector<std::vector<real>> reals;
};

// Runs row `repeats` times with nreal realizations: ZARNSim's code.
int measure(const ZARN_IMAGE &ti, const Row &row, int nreal, int repeats, Measure &m) {
  const int tnx = ti.grid->nx, tny = ti.grid->ny;
  char report[] = "/tmp/pyramid_sim_bench_XXXXXX";
  const int fd = mkstemp(report);
  if (fd < 0) return -1;
  close(fd);
  int err = 0;
  for (int r = 0; r < repeats && err == 0; r++) {
    ztest::DriverRun d(row.grid, row.grid, tnx, tny, nreal);
    ZARN_SIMINPUT &in = d.in();
    bench::setDriverCase(in, ti, kSearch);
    in.outputReportFlag = TRUE;
    in.outputReportFileName = ztest::textOf(report);
    if (row.mode > 0) {
      d.pyramid((ZARN_PYRAMIDSIMULATIONMODE)row.mode, row.levels, 1, PYRAMID_CATEGORICAL_AUTO, FALSE);
      if ((err = ztest::defaultLevelFactors(in)) != 0) break;
    }
    const clock_t t0 = clock();
    err = d.run();
    const double seconds = (double)(clock() - t0) / CLOCKS_PER_SEC / nreal;
    if (err != 0) break;
    const LevelScans s = readScans(report);
    const size_t nl = s.candidates.size();
    double cand = 0.0, sec = 0.0;
    for (size_t l = 0; l < nl; l++) {
      cand += s.candidates[l];
      sec += s.seconds[l];
    }
    const double all = cand > 0.0 ? 1e9 * sec / cand : 0.0;
    if (r == 0) {
      m.seconds = seconds;
      m.nsAll = all;
      m.ns.assign(nl, 0.0);
      m.candidates = s.candidates;
      m.sharedTime = s.sharedTime;
      for (int k = 0; k < nreal; k++) m.reals.push_back(d.realization(k));
    }
    m.seconds = std::min(m.seconds, seconds);
    m.nsAll = std::min(m.nsAll, all);
    for (size_t l = 0; l < nl && l < m.ns.size(); l++) {
      const double ns = s.candidates[l] > 0.0 ? 1e9 * s.seconds[l] / s.candidates[l] : 0.0;
      m.ns[l] = r == 0 ? ns : std::min(m.ns[l], ns);
    }
  }
  unlink(report);
  return err;
}

// The level columns of a row: "L<l>: ns (millions of candidates)" per level, or for mode 3 the
// candidates per level and the ns of all levels.
std::string levelFigures(const Measure &m) {
  std::string out;
  char buf[96];
  for (size_t l = 0; l < m.candidates.size(); l++) {
    if (m.sharedTime) snprintf(buf, sizeof buf, " L%d: (%.1f)", (int)l, m.candidates[l] / 1e6);
    else snprintf(buf, sizeof buf, " L%d: %.1f (%.1f)", (int)l, m.ns[l], m.candidates[l] / 1e6);
    out += buf;
  }
  if (m.sharedTime) {
    // one path walks every level: the report times the levels together
    snprintf(buf, sizeof buf, "; all levels: %.1f", m.nsAll);
    out += buf;
  }
  return out;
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
  return [](const auto &p, zarn::detail::SimForm form) -> int {
    const double t0 = omp_get_wtime();
    const int err = slot<Kind, Twin>()(p, form);
    int width = -1;
    if constexpr (Kind == 0)
      width = p.simImage->grid->nx;
    else if constexpr (Kind < 3)
      width = p.level.simImage->grid->nx;
    gSeconds[{Kind == 1 ? 'A' : 'B', width}] += omp_get_wtime() - t0;
    return err;
  };
}

LevelSimulators timedSimulators() {
  using namespace zarn::detail::pyrdrv;
  gInner = levelSimulators();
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
  err = zarn::detail::pyrdrv::runPyramid(&in, &d.out, nullptr, &d.pm, ztest::silent, timedSimulators(),
                                           zarn::detail::SimForm::omp(false, nth));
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
  const int repeats = argc > 2 ? atoi(argv[2]) : 3;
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
  if (nreal < 1 || repeats < 1) {
    printf("pyramid_sim_bench: the numbers of realizations and of repeats must be at least 1 (%d, %d given)\n",
           nreal, repeats);
    return 1;
  }
  const ZARN_IMAGE &ti = tiImage.img;
  const int tnx = ti.grid->nx, tny = ti.grid->ny;
  const std::vector<double> ref = ztest::proportions(ti.var, tnx * tny, 2);
  printf("Strebelle %dx%d -> %dx%d, %d realizations per case, best of %d repeats, %d neighbours, threshold %.2f, "
         "scan fraction %.2f,\nrandom path, no post-processing, default per-level factors, unconditional, one thread\n",
         tnx, tny, kGrid, kGrid, nreal, repeats, kNeighbours, kThreshold, kFraction);
  printf("training image: class 1 proportion %.4f, %d channel bodies; image windows of 200x200: %.1f, of 100x100: %.1f\n",
         ref[1], channelBodies(ti.var, tnx, tny), windowBodies(ti, 200), windowBodies(ti, 100));
  printf("%-30s %8s %8s %8s %8s %8s %7s   %s\n", "case", "s/real", "x single", "class 1", "vario x", "vario y", "bodies",
         "ns per scanned candidate by level (millions of candidates)");

  double single[2] = {0.0, 0.0};  // seconds per realization of the single grid, by side 200, 100
  for (const Row &row : kRows) {
    Measure m;
    const int err = measure(ti, row, nreal, repeats, m);
    if (err == -3623 && row.mode > 0) {
      printf("%-30s %8s\n", row.name, "n/a");
      continue;
    }
    if (err != 0) {
      printf("%-30s ZARNSim returned %d\n", row.name, err);
      return 1;
    }
    double &base = single[row.grid == kGrid ? 0 : 1];
    if (row.mode == 0) base = m.seconds;
    double prop = 0.0, bodies = 0.0;
    for (const std::vector<real> &v : m.reals) {
      prop += ztest::proportions(v.data(), row.grid * row.grid, 2)[1] / nreal;
      bodies += (double)channelBodies(v.data(), row.grid, row.grid) / nreal;
    }
    const std::string levels = levelFigures(m);
    printf("%-30s %8.2f %8.1f %8.4f %7.1f%% %7.1f%% %7.1f  %s\n", row.name, m.seconds,
           base > 0.0 ? m.seconds / base : 0.0, prop, 100.0 * variogramError(m.reals, ti.var, tnx, tny, row.grid, 0),
           100.0 * variogramError(m.reals, ti.var, tnx, tny, row.grid, 1), bodies, levels.c_str());
    fflush(stdout);
  }
  return threads::tables(ti, "Strebelle");
}
