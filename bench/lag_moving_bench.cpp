// Timings of the variogram over a lag box and of the moving box average, serial and OpenMP.
#include <omp.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <vector>

#include "analysis/lag_statistics.h"
#include "analysis/moving_average.h"
#include "bench/bench_common.hpp"
#include "core/zarn_core.h"

namespace {

using bench::best;

// Builds a one-variable image of unit cells with uniform values in [0, 1). The seed fixes the
// values, so both thread counts work on the same data.
void fillImage(ZARN_IMAGE *im, int nx, int ny, int nz, unsigned seed) {
  ZARNInitImage(im);
  if (ZARNMallocImage(im, nx * ny * nz, 1)) return;
  ZARN_GRID *g = im->grid;
  g->nx = nx, g->ny = ny, g->nz = nz;
  g->sx = g->sy = g->sz = 1.0;
  g->ox = g->oy = g->oz = 0.0;
  g->nxy = nx * ny;
  g->nxyz = nx * ny * nz;
  im->nvar = 1;
  im->nxyzv = g->nxyz;
  snprintf(im->varName[0], ZARN_VARNAME_LENGTH, "v");
  std::mt19937 gen(seed);
  std::uniform_real_distribution<real> u(0.0, 1.0);
  for (int i = 0; i < g->nxyz; i++) im->var[i] = u(gen);
}

}  // namespace

int main() {
  ZARN_IMAGE vin, bin;
  fillImage(&vin, 128, 128, 64, 1);
  fillImage(&bin, 256, 256, 128, 2);
  for (int nth : {1, 8}) {
    // One thread is timed once, 8 threads as the best of three.
    double t = best(nth == 1 ? 1 : 3, [&] {
      ZARN_IMAGE out;
      ZARNInitImage(&out);
      // The lag ranges are inclusive with step 1: -10 to 10 gives 21 lags along x and y, 0 to 5
      // gives 6 along z, 2646 in all.
      if (ZARNOMPImageVariogram(&vin, &out, 0, -10, 10, 1, -10, 10, 1, 0, 5, 1, FALSE, nth))
        printf("variogram failed\n");
      // The release happens inside the timed lambda, so it counts towards the printed seconds.
      ZARNFreeImage(&out);
    });
    printf("variogram 128x128x64, 21x21x6 lags, %d thread(s): %.3f s\n", nth, t);
  }
  for (int nth : {1, 8}) {
    double t = best(3, [&] {
      ZARN_IMAGE out;
      ZARNInitImage(&out);
      // An 11 x 11 x 5 box covers 605 cells. A failure is printed, but the run's time is still
      // used.
      if (ZARNOMPMovingBoxAverageImage(11, 11, 5, &bin, &out, FALSE, 0.0, FALSE, nth))
        printf("box average failed\n");
      ZARNFreeImage(&out);
    });
    printf("box average 256x256x128, box 11x11x5, %d thread(s): %.3f s\n", nth, t);
  }
  ZARNFreeImage(&vin);
  ZARNFreeImage(&bin);
  return 0;
}
