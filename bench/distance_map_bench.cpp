// Times the exact Euclidean and L1 maps, the signed Euclidean map, dilation and erosion of a
// 256^3 grid (30 % foreground, anisotropic cells) with 1 and 8 threads.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <random>

#include "analysis/distance_map.h"
#include "analysis/morphology.h"
#include "core/zarn_core.h"

namespace {

// Each repeat starts from a freshly initialised output image, so no run can reuse storage that an
// earlier one allocated. The first non-zero code ends the measurement with -1, which main prints
// in the seconds column like a normal time.
double bestSeconds(const std::function<int(ZARN_IMAGE *)> &run, int repeat) {
  double best = 1e30;
  for (int r = 0; r < repeat; r++) {
    ZARN_IMAGE out;
    ZARNInitImage(&out);
    auto t0 = std::chrono::steady_clock::now();
    int err = run(&out);
    // The clock is read before ZARNFreeImage, so releasing the output is not part of the measured
    // time.
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ZARNFreeImage(&out);
    if (err) {
      printf("error %d\n", err);
      return -1.0;
    }
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  const int n = argc > 1 ? atoi(argv[1]) : 256;
  const int repeat = 3;
  ZARN_IMAGE in;
  ZARNInitImage(&in);
  const int nxyz = n * n * n;
  if (ZARNMallocImage(&in, nxyz, 1)) return 1;
  ZARNInitGrid(in.grid);
  in.grid->nx = in.grid->ny = in.grid->nz = n;
  in.grid->sx = 1.0;
  in.grid->sy = 1.5;
  in.grid->sz = 2.5;
  in.grid->nxy = n * n;
  // nxy and nxyz are stored beside nx, ny and nz and must agree with them; for n = 256 they are
  // 65536 and 16777216.
  in.grid->nxyz = nxyz;
  in.nvar = 1;
  in.nxyzv = nxyz;
  strcpy(in.varName[0], "facies");
  // The fixed seed gives the same facies pattern in every run for a given n.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < nxyz; i++) in.var[i] = u(rng) < 0.3 ? 1.0 : 0.0;

  // The arrays are read by column: entry 0 is the offset (-1, 0, 0), entry 5 is (0, 0, 1).
  int dx[6] = {-1, 1, 0, 0, 0, 0}, dy[6] = {0, 0, -1, 1, 0, 0}, dz[6] = {0, 0, 0, 0, -1, 1};
  printf("grid %d^3, 30 %% foreground, cells 1 x 1.5 x 2.5, best of %d\n", n, repeat);
  // The table is rebuilt for each thread count because its lambdas capture nth by reference.
  for (int nth : {1, 8}) {
    struct Item {
      const char *name;
      std::function<int(ZARN_IMAGE *)> run;
    } items[] = {
        {"exact Euclidean map", [&](ZARN_IMAGE *o) { return ZARNOMPImageDistanceEuclidean(&in, o, nth); }},
        {"exact L1 map", [&](ZARN_IMAGE *o) { return ZARNOMPImageDistanceL1(&in, o, nth); }},
        {"signed Euclidean map", [&](ZARN_IMAGE *o) { return ZARNOMPImageDistanceEuclideanSign(&in, o, nth); }},
        {"dilation, 6 faces, 1 pass", [&](ZARN_IMAGE *o) { return ZARNOMPImageDilate(&in, o, 6, dx, dy, dz, 1, FALSE, nth); }},
        {"erosion, 6 faces, 1 pass", [&](ZARN_IMAGE *o) { return ZARNOMPImageErode(&in, o, 6, dx, dy, dz, 1, FALSE, nth); }},
    };
    for (const Item &it : items)
      printf("%-28s %d thread%s %8.3f s\n", it.name, nth, nth > 1 ? "s" : " ", bestSeconds(it.run, repeat));
  }
  ZARNFreeImage(&in);
  return 0;
}
