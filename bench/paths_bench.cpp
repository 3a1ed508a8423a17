// Times the path builders on 10^5 and 10^6 nodes and the raw-grid distance transform on 256^3.
// Usage: paths_bench [maxNodes] [pdfSerialMax] [pdfOmpMax] (the serial limit also covers one
// thread); the pdf builders cost n^2/2 subtractions in their weighted shuffle, so they can be
// left out above a path length.
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "neighbourhood/zarn_neighbourhood.h"

namespace {

// Measures each call on the wall clock and prints its time and return code, so that the serial,
// one-thread and eight-thread forms can be set side by side. The helper below uses the steady
// clock, which does not jump when the system time is changed. The distance transform runs first,
// then one or two grids. For each grid the conditioning nodes are drawn once, and every path
// builder then goes through one lambda that prepares its path and the shared random context before
// the clock starts.
double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Grid {
  int nx, ny, nz;
};

void benchDistanceTransform() {
  const int n = 256;
  const size_t nxyz = (size_t)n * n * n;
  std::vector<int> mask(nxyz, 1);
  ZARN_RANDCONTEXT ctx;
  ZARNInitRandContext(&ctx);
  ZARNDoubleRand(3, &ctx);
  // 16777216 / 1000 gives 16777 draws, and two of them can hit the same cell, so the zeros may be
  // slightly fewer. The cast truncates: a draw of 0.5 lands on cell 8388608, and the index stays
  // inside the mask only while the draw is below 1.
  for (size_t k = 0; k < nxyz / 1000; k++) mask[(size_t)(ZARNDoubleRand(0, &ctx) * nxyz)] = 0;
  std::vector<real> dist(nxyz);
  // 0 selects the serial function; other values are passed on as the thread count. The labels know
  // only 0, 1 and 8, so a further count would print as "omp 8" unless the printf changes too.
  for (int nth : {0, 1, 8}) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = nth == 0 ? ZARNDistanceEuclidean(n, n, n, 1.0, 1.5, 0.5, TRUE, mask.data(), dist.data())
                      : ZARNOMPDistanceEuclidean(n, n, n, 1.0, 1.5, 0.5, TRUE, mask.data(), dist.data(), nth);
    printf("distance transform 256^3 %-10s %8.3f s (rc %d)\n", nth == 0 ? "serial" : nth == 1 ? "omp 1" : "omp 8",
           seconds(t0), rc);
  }
}

void benchPaths(Grid g, long pdfSerialMax, long pdfOmpMax) {
  const int nxyz = g.nx * g.ny * g.nz;
  std::vector<int> status(nxyz, 1);
  ZARN_RANDCONTEXT ctx;
  ZARNInitRandContext(&ctx);
  ZARNDoubleRand(5, &ctx);
  // about one conditioning node in a thousand
  for (int k = 0; k < nxyz / 1000; k++) status[ZARNIntRand(0, nxyz, &ctx)] = 0;
  std::vector<int> base;
  // Keeps the nodes still at status 1, in rising order. Repeated draws above make nxyz - n smaller
  // than the number of draws: 100 draws on 100000 nodes with one repeat leave 99 conditioning
  // nodes and a path of 99901.
  for (int k = 0; k < nxyz; k++)
    if (status[k] != 0) base.push_back(k);
  const int n = (int)base.size();
  int order[3] = {1, 2, 3}, order4[4] = {1, 2, 3, 4};
  printf("-- %d x %d x %d grid, path of %d nodes, %d conditioning nodes\n", g.nx, g.ny, g.nz, n, nxyz - n);

  auto run = [&](const char *name, int nth, auto call) {
    // A builder gets its own copy of the path, so that none starts from the order left by the one
    // before. The copy is made ahead of t0 to stay out of the measured time.
    std::vector<int> path = base;
    ZARNDoubleRand(7, &ctx);
    auto t0 = std::chrono::steady_clock::now();
    int rc = call(path.data());
    printf("%-36s %-8s %9.3f s (rc %d)\n", name, nth == 0 ? "serial" : nth == 1 ? "omp 1" : "omp 8", seconds(t0), rc);
    fflush(stdout);
  };
  const real sx = 1.0, sy = 1.0, sz = 1.0, strength = 0.5, pw = 2.0;
  int *s = status.data();
  run("PATH_RANDOM", 0, [&](int *p) { return ZARNPathRandom(n, p, &ctx); });
  run("PATH_UNILATERAL (3-D)", 0, [&](int *p) { return ZARNPathUnilateral3D(n, p, g.nx, g.ny, g.nz, order, &ctx); });
  run("PATH_UNILATERAL (4-D)", 0,
      [&](int *p) { return ZARNPathUnilateral4D(n, p, g.nx, g.ny, g.nz, 1, order4, &ctx); });
  for (int nth : {0, 1, 8}) {
    auto sortCall = [&](bool vector, bool sum) {
      // vector and sum are parameters of sortCall and are gone once it returns, so the inner
      // lambda must hold them by value; the grid, path length and context outlive it and stay
      // references.
      return [&, vector, sum, nth](int *p) {
        if (nth == 0) {
          if (!vector && !sum) return ZARNPathDistanceSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, strength, &ctx);
          if (!vector) return ZARNPathDistanceSumSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, pw, strength, &ctx);
          if (!sum) return ZARNVectorPathDistanceSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, strength, &ctx);
          return ZARNVectorPathDistanceSumSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, pw, strength, &ctx);
        }
        if (!vector && !sum)
          return ZARNOMPPathDistanceSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, strength, &ctx, nth);
        if (!vector)
          return ZARNOMPPathDistanceSumSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, pw, strength, &ctx, nth);
        if (!sum)
          return ZARNOMPVectorPathDistanceSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, strength, &ctx, nth);
        return ZARNOMPVectorPathDistanceSumSortRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, pw, strength, &ctx, nth);
      };
    };
    run("PATH_RANDOM_HD_DISTANCE_SORT", nth, sortCall(false, false));
    run("PATH_RANDOM_HD_DISTANCE_SORT (vector)", nth, sortCall(true, false));
    run("PATH_RANDOM_HD_DISTANCE_SUM_SORT", nth, sortCall(false, true));
    run("PATH_RANDOM_HD_DISTANCE_SUM_SORT (vector)", nth, sortCall(true, true));
    // Leaves out both pdf builders for this thread count only; the loop goes on, since 8 threads
    // have a limit of their own. With the default of 2000000 neither grid is cut, while a limit of
    // 200000 keeps the small grid and drops the large one.
    if (n > (nth <= 1 ? pdfSerialMax : pdfOmpMax)) continue;
    run("PATH_RANDOM_HD_DISTANCE_PDF", nth, [&](int *p) {
      return nth == 0 ? ZARNPathDistancePdfRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, strength, &ctx)
                      : ZARNOMPPathDistancePdfRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, strength, &ctx, nth);
    });
    run("PATH_RANDOM_HD_DISTANCE_SUM_PDF", nth, [&](int *p) {
      return nth == 0 ? ZARNPathDistanceSumPdfRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, pw, strength, &ctx)
                      : ZARNOMPPathDistanceSumPdfRandom(n, p, s, g.nx, g.ny, g.nz, 1, sx, sy, sz, pw, strength, &ctx, nth);
    });
  }
}

}  // namespace

int main(int argc, char **argv) {
  long maxNodes = argc > 1 ? atol(argv[1]) : 1000000;
  long pdfSerialMax = argc > 2 ? atol(argv[2]) : 2000000;
  long pdfOmpMax = argc > 3 ? atol(argv[3]) : 2000000;
  benchDistanceTransform();
  benchPaths({100, 100, 10}, pdfSerialMax, pdfOmpMax);
  // The small grid runs whatever maxNodes is. An argument that is not a number reads as 0 through
  // atol, which skips the large grid here.
  if (maxNodes >= 1000000) benchPaths({100, 100, 100}, pdfSerialMax, pdfOmpMax);
  return 0;
}
