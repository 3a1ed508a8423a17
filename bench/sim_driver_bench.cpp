// The serial entry point ZARNSim on the kernel benchmark's case: 10 unconditional categorical
// realizations on a 200 x 200 grid from the Strebelle training image (30 neighbours within 30
// cells, threshold 0.05, scan fraction 0.25). Prints how well the realizations reproduce the
// image's class proportions and indicator variograms along x and y (lags 1 to 10), and the
// share of the run's processor time spent outside the kernel.
// Usage: sim_driver_bench; skips when the shared data folder is absent.
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_driver.hpp"
#include "bench/bench_image.hpp"
#include "tests/sim/driver_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const int kGrid = 200, kReal = 10, kNeighbours = 30, kRadius = 30;
const double kThreshold = 0.05, kFraction = 0.25;

// Sum of the kernel's processor times written to the report, over every realization and path.
double kernelSeconds(const std::string &report) {
  std::istringstream in(report);
  std::string line;
  double total = 0.0;
  while (std::getline(in, line)) {
    if (line.find("CPU time (sec) [current real /") == std::string::npos) continue;
    total += atof(line.c_str() + line.rfind(':') + 1);
  }
  return total;
}

}  // namespace

int main() {
  ztest::OwnedImage tiImage;
  if (const int read = bench::readImageFile("sim_driver_bench: ", kTi, tiImage)) return read > 0 ? 0 : 1;
  const ZARN_GRID *tg = tiImage.img.grid;
  const int tnx = tg->nx, tny = tg->ny;

  ztest::DriverRun d(kGrid, kGrid, tnx, tny, kReal);
  ZARN_SIMINPUT &in = d.in();
  bench::setDriverCase(in, tiImage.img, {kRadius, kNeighbours, kThreshold, kFraction});
  char reportName[] = "/tmp/zarn_sim_driver_benchXXXXXX";
  const int fd = mkstemp(reportName);
  if (fd < 0) return 1;
  close(fd);
  in.outputReportFlag = TRUE;
  in.outputReportFileName = ztest::textOf(reportName);

  const clock_t t0 = clock();
  const int err = d.run();
  const double total = (double)(clock() - t0) / CLOCKS_PER_SEC;
  FILE *r = fopen(reportName, "r");
  const std::string report = r != nullptr ? ztest::contentOf(r) : std::string();
  if (r != nullptr) fclose(r);
  remove(reportName);
  if (err != 0) {
    printf("ZARNSim returned %d\n", err);
    return 1;
  }

  // class proportions
  std::vector<std::vector<real>> reals;
  for (int k = 0; k < kReal; k++) reals.push_back(d.realization(k));
  const std::vector<double> ref = ztest::proportions(tiImage.img.var, tnx * tny, 2);
  printf("Strebelle %dx%d -> %dx%d, %d realizations, %d neighbours, threshold %.2f, scan fraction %.2f\n", tnx, tny,
         kGrid, kGrid, kReal, kNeighbours, kThreshold, kFraction);
  double worst = 0.0;
  for (int c = 0; c < 2; c++) {
    double mean = 0.0;
    for (const auto &v : reals) mean += ztest::proportions(v.data(), kGrid * kGrid, 2)[c] / kReal;
    printf("class %d proportion: training image %.4f, realizations %.4f (difference %+.4f)\n", c, ref[c], mean,
           mean - ref[c]);
    if (fabs(mean - ref[c]) > worst) worst = fabs(mean - ref[c]);
  }
  printf("largest proportion difference: %.4f (goal: a few percent)\n", worst);

  // indicator variograms of class 1 along x and y
  for (int axis = 0; axis < 2; axis++) {
    printf("indicator variogram of class 1 along %c:\n  lag  training   realizations  rel. diff\n", "xy"[axis]);
    for (int h = 1; h <= 10; h++) {
      double sim = 0.0;
      for (const auto &v : reals) sim += ztest::indicatorVariogram(v.data(), kGrid, kGrid, 1, axis, h) / kReal;
      const double t = ztest::indicatorVariogram(tiImage.img.var, tnx, tny, 1, axis, h);
      printf("  %3d  %8.4f   %8.4f      %+6.1f %%\n", h, t, sim, 100.0 * (sim - t) / t);
    }
  }
  const double mismatch = ztest::variogramMismatch(reals, kGrid, kGrid, tiImage.img.var, tnx, tny, 2);
  printf("mean relative variogram difference (both classes, x and y, lags 1-10): %.1f %% (goal < 25 %%)\n",
         100.0 * mismatch);

  // time outside the kernel
  const double kernel = kernelSeconds(report);
  printf("entry point: %.3f s processor time, kernel %.3f s, outside the kernel %.3f s = %.2f %% (goal < 5 %%)\n",
         total, kernel, total - kernel, 100.0 * (total - kernel) / total);
  return 0;
}
