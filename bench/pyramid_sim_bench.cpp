// The serial entry point ZARNSim with and without pyramids on the Strebelle training image:
// unconditional categorical realizations on a 200 x 200 grid (30 neighbours within 30 cells,
// threshold 0.05, scan fraction 0.25), on the single grid and in each pyramid mode with two
// levels of reductions (2, 2, 0). Prints per case the processor seconds per realization, the
// class proportions, the mean relative difference of the class-1 indicator variogram to the
// training image's along x and along y (lags 1 to 10), and the number of channel bodies (class
// 1, 4-connected) per realization. A mode whose level simulators the library lacks prints n/a.
// Usage: pyramid_sim_bench [realizations]; skips when the shared data folder is absent.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "analysis/geobody.h"
#include "bench/bench_image.hpp"
#include "tests/sim/driver_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const int kGrid = 200, kNeighbours = 30, kRadius = 30, kLevels = 2;
const double kThreshold = 0.05, kFraction = 0.25;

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

}  // namespace

int main(int argc, char **argv) {
  const int nreal = argc > 1 ? atoi(argv[1]) : 3;
  ztest::OwnedImage tiImage;
  if (const int read = bench::readImageFile("pyramid_sim_bench: ", kTi, tiImage)) return read > 0 ? 0 : 1;
  if (nreal < 1) {
    printf("pyramid_sim_bench: cannot read %s (%d)\n", kTi, 0);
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
    for (int i = 0; i < tnx * tny; i++) in.trainImage[0].var[i] = tiImage.img.var[i];
    in.searchNeighborhoodParameters[0].rx = kRadius;
    in.searchNeighborhoodParameters[0].ry = kRadius;
    in.nneighboringNode[0] = kNeighbours;
    in.distanceThreshold[0] = kThreshold;
    in.maxScanFraction[0] = kFraction;
    in.seed = 1234;
    if (mode > 0) {
      ZARN_PYRAMIDGENERALPARAMETERS *gp = in.pyramidGeneralParameters;
      gp->npyramidLevel = kLevels;
      gp->pyramidSimulationMode = (ZARN_PYRAMIDSIMULATIONMODE)mode;
      gp->kx = ztest::filledArray(kLevels, 2);
      gp->ky = ztest::filledArray(kLevels, 2);
      gp->kz = ztest::filledArray(kLevels, 0);
      const int nfactor = mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE ? kLevels + 1 : 4 * kLevels + 1;
      gp->factorNneighboringNode = ztest::filledArray(nfactor, 1.0);
      gp->factorDistanceThreshold = ztest::filledArray(nfactor, (real)1.0);
      gp->factorMaxScanFraction = ztest::filledArray(kLevels + 1, 1.0);
      in.pyramidParameters[0].nlevel = kLevels;
      in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_AUTO;
      in.pyramidParameters[0].outputLevelFlag = ztest::filledArray<BOOLEAN>(kLevels, FALSE);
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
  return 0;
}
