// Timings of the approximate variogram ranges, the value index, pdfs, the stored picture and
// the vector transforms, serial and with threads.
#include <math.h>
#include <omp.h>
#include <stdio.h>

#include <random>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "bench/bench_common.hpp"

namespace {

using bench::best;

// A smooth 3-D field with a few missing values.
std::vector<real> field(int nx, int ny, int nz) {
  // The cast comes first, so the whole product is formed in size_t rather than in int.
  std::vector<real> v((size_t)nx * ny * nz);
  // The fixed seed puts the missing values at the same nodes on every run, so timings compare like
  // with like.
  std::mt19937 gen(5);
  // One draw per node, x fastest: about 1 node in 50 is missing, some 72,000 of the 3.6 million in
  // a 300 x 300 x 40 field.
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      for (int ix = 0; ix < nx; ix++)
        v[ix + (size_t)nx * (iy + (size_t)ny * iz)] =
            gen() % 50 == 0 ? ZARN_MISSING_VALUE
                            : sin(ix / 9.0) + cos(iy / 13.0) + sin(iz / 3.0 + ix / 40.0);
  return v;
}

}  // namespace

int main() {
  const int threads[] = {1, 2, 4, 8};

  {
    const int nx = 300, ny = 300, nz = 40;
    std::vector<real> v = field(nx, ny, nz);
    real rx, ry, rz;
    double ts = best(3, [&] { ZARNComputeVariogramRangeApprox(nx, ny, nz, v.data(), 0.05, &rx, &ry, &rz); });
    // Printed before the threaded runs, which overwrite rx, ry and rz, so these are the serial
    // ranges.
    printf("variogram range %dx%dx%d: ranges %g %g %g, serial %.3f s\n", nx, ny, nz, rx, ry, rz, ts);
    for (int nth : threads) {
      double t = best(3, [&] {
        ZARNOMPComputeVariogramRangeApprox(nx, ny, nz, v.data(), 0.05, &rx, &ry, &rz, nth);
      });
      // The factor is serial time over threaded time: 0.8 s against 0.2 s prints x4.00.
      printf("  %d threads %.3f s (x%.2f)\n", nth, t, ts / t);
    }
  }

  {
    const int n = 10000000;
    ZARN_IMAGE img;
    ZARNInitImage(&img);
    ZARNMallocImage(&img, n, 1);
    // The sizes are set by hand and must agree: nxy and nxyz are products of nx, ny and nz, and
    // nxyzv is nxyz times nvar, here n throughout.
    img.grid->nx = n; img.grid->ny = img.grid->nz = 1;
    img.grid->nxy = img.grid->nxyz = n;
    img.nvar = 1;
    img.nxyzv = n;
    std::mt19937 gen(1);
    // Draws are whole numbers from 0 to 63, so each node equals exactly one entry of sorted.
    for (int i = 0; i < n; i++) img.var[i] = (real)(gen() % 64);
    std::vector<real> sorted(64);
    for (int k = 0; k < 64; k++) sorted[k] = k;
    std::vector<int> index(n);
    double ts = best(3, [&] { ZARNGetImageOneVarValueIndex(&img, 0, 64, sorted.data(), index.data()); });
    printf("value index, %d nodes, 64 values: serial %.3f s\n", n, ts);
    for (int nth : threads) {
      double t = best(3, [&] {
        ZARNOMPGetImageOneVarValueIndex(&img, 0, 64, sorted.data(), index.data(), nth);
      });
      printf("  %d threads %.3f s (x%.2f)\n", nth, t, ts / t);
    }
    int nvalue, nmissing;
    real *value;
    double *prop;
    double tp = best(3, [&] {
      ZARNGetImageOneVarValuePdf(&img, 0, &nvalue, &value, &prop, &nmissing);
      // Each repeat gets new arrays, so they are released inside the timed body, and the time
      // includes that.
      ZARNFree(value);
      ZARNFree(prop);
    });
    printf("pdf, %d nodes: %.3f s\n", n, tp);

    std::vector<real> x(img.var, img.var + n);
    // Pairs by position: 0 with -1, 10 with 0, 63 with 1.
    real from[3] = {0, 10, 63}, to[3] = {-1, 0, 1};
    ts = best(3, [&] { ZARNTransformExplicitVector(x.data(), n, 3, from, to); });
    printf("explicit transform, %d values: serial %.3f s\n", n, ts);
    for (int nth : threads) {
      double t = best(3, [&] { ZARNOMPTransformExplicitVector(x.data(), n, 3, from, to, nth); });
      printf("  %d threads %.3f s (x%.2f)\n", nth, t, ts / t);
    }
    ZARNFreeImage(&img);
  }

  {
    double t = best(10, [&] {
      ZARN_IMAGE img;
      ZARNInitImage(&img);
      ZARNImageEE(&img);
      ZARNFreeImage(&img);
    });
    printf("stored picture: %.5f s\n", t);
  }
  return 0;
}
