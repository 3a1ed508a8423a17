// One case of the serial entry point ZARNSim on the Strebelle training image, for comparing
// two builds of the library end to end: unconditional categorical realizations on a 200 x 200
// grid (30 neighbours within 30 cells, threshold 0.05, scan fraction 0.25, random path, no
// post-processing, one thread), on the single grid, in mode 2 with three levels or in mode 1
// with two, the default per-level factors, or on the single grid with the default large search
// radius. It links the public library alone, so that the same
// binary runs on another build's library when the loader is pointed at it; it prints the file
// of the library it ran on, the processor seconds of the call per realization and a digest of
// the realizations' values. Without the shared data folder beside the checkout it runs on a
// channel image of the Strebelle image's size that it draws, and says so.
// Usage: road_case single|mode2-3|mode1-2|single-wide [realizations] (default 1).
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "bench/bench_driver.hpp"
#include "bench/bench_image.hpp"
#include "tests/sim/driver_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const int kGrid = 200;
const bench::DriverSearch kSearch = {30, 30, 0.05, 0.25};

// A case: its name on the command line, the pyramid mode (0 the single grid), the levels and
// whether the search radius is the default one.
struct Case {
  const char *name;
  int mode, levels;
  bool wide;
};
const Case kCases[] = {
    {"single", 0, 0, false},
    {"mode2-3", PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, 3, false},
    {"mode1-2", PYRAMID_SIM_HIERARCHICAL, 2, false},
    {"single-wide", 0, 0, true},
};

// The file of the library that holds ZARNSim in this process.
const char *libraryFile() {
  Dl_info info;
  return dladdr((void *)&ZARNSim, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "?";
}

}  // namespace

int main(int argc, char **argv) {
  const Case *c = nullptr;
  for (const Case &k : kCases)
    if (argc > 1 && strcmp(argv[1], k.name) == 0) c = &k;
  const int nreal = argc > 2 ? atoi(argv[2]) : 1;
  if (c == nullptr || nreal < 1) {
    fprintf(stderr, "usage: road_case single|mode2-3|mode1-2|single-wide [realizations]\n");
    return 2;
  }
  ztest::OwnedImage ti;
  const int read = bench::readImageFile("road_case: ", kTi, ti);
  if (read < 0) return 1;
  if (read > 0) {
    // a channel image of the Strebelle image's size stands in for it
    const std::vector<real> v = ztest::channels(250, 250, 24, 6);
    ztest::allocImage(&ti.img, {250, 250, 1}, 1);
    for (int i = 0; i < 250 * 250; i++) ti.img.var[i] = v[i] == 1.0 ? 1.0 : 0.0;
    printf("training image: channels 250x250 (generated)\n");
  }
  ztest::DriverRun d(kGrid, kGrid, ti.img.grid->nx, ti.img.grid->ny, nreal);
  ZARN_SIMINPUT &in = d.in();
  bench::setDriverCase(in, ti.img, kSearch);
  if (c->wide) in.searchNeighborhoodParameters[0].radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
  if (c->mode > 0) {
    d.pyramid((ZARN_PYRAMIDSIMULATIONMODE)c->mode, c->levels, 1, PYRAMID_CATEGORICAL_AUTO, FALSE);
    if (const int err = ztest::defaultLevelFactors(in)) {
      printf("road_case: level factors returned %d\n", err);
      return 1;
    }
  }
  const clock_t t0 = clock();
  const int err = d.run();
  const double seconds = (double)(clock() - t0) / CLOCKS_PER_SEC / nreal;
  if (err != 0) {
    printf("road_case: ZARNSim returned %d\n", err);
    return 1;
  }
  uint64_t h = 1469598103934665603ull;
  for (int k = 0; k < nreal; k++) {
    const std::vector<real> v = d.realization(k);
    const unsigned char *p = (const unsigned char *)v.data();
    for (size_t i = 0; i < v.size() * sizeof(real); i++) h = (h ^ p[i]) * 1099511628211ull;
  }
  printf("library %s\n%s: %.4f s per realization, digest %016llx\n", libraryFile(), c->name, seconds,
         (unsigned long long)h);
  return 0;
}
