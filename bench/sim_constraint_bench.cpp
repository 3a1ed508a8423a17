// Quality of the probability constraints and block data through ZARNSim on the Strebelle
// training image (channels about 28 %): 4 unconditional realizations on a 120 x 120 grid for
// each case, printing the channel proportion against a global target of 50 % by comparison
// method, the proportions in the halves of a left/right local pdf map, and the block means of
// channel proportion against their targets, with the processor time of each case.
// Usage: sim_constraint_bench; skips when the shared data folder is absent.
#include <math.h>
#include <stdio.h>
#include <time.h>

#include <string>
#include <vector>

#include "bench/bench_image.hpp"
#include "tests/sim/constraint_fixture.hpp"
#include "tests/sim/driver_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const int kGrid = 120, kReal = 4;
std::vector<real> tiValues;
int tnx = 0, tny = 0;

// The classes of the Strebelle image: channel (1) first, background (0) second.
ZARN_CLASSOFVALUES *channelFirst() { return ztest::classesOf({{{0.5, 1.5}}, {{-0.5, 0.5}}}); }

// Runs a case set up by `setup`; returns the realizations (empty on failure).
template <class F>
std::vector<std::vector<real>> runCase(const char *name, F setup) {
  ztest::DriverRun d(kGrid, kGrid, tnx, tny, kReal);
  ZARN_SIMINPUT &in = d.in();
  for (int i = 0; i < tnx * tny; i++) in.trainImage[0].var[i] = tiValues[i];
  in.searchNeighborhoodParameters[0].rx = 20;
  in.searchNeighborhoodParameters[0].ry = 20;
  in.nneighboringNode[0] = 30;
  in.distanceThreshold[0] = 0.05;
  in.maxScanFraction[0] = 0.25;
  in.seed = 1234;
  setup(in);
  const clock_t t0 = clock();
  const int err = d.run();
  const double s = (double)(clock() - t0) / CLOCKS_PER_SEC;
  std::vector<std::vector<real>> reals;
  if (err != 0) {
    printf("%-40s ZARNSim returned %d\n", name, err);
    return reals;
  }
  for (int k = 0; k < kReal; k++) reals.push_back(d.realization(k));
  printf("%-40s %7.2f s:", name, s);
  return reals;
}

double share(const std::vector<real> &v, int x0, int x1, int y0, int y1) {
  double n = 0.0, c = 0.0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      c += v[x + kGrid * y] == 1.0;
      n++;
    }
  return c / n;
}

}  // namespace

int main() {
  ztest::OwnedImage ti;
  if (const int read = bench::readImageFile("sim_constraint_bench: ", kTi, ti)) return read > 0 ? 0 : 1;
  tnx = ti.img.grid->nx;
  tny = ti.img.grid->ny;
  tiValues.assign(ti.img.var, ti.img.var + tnx * tny);
  printf("Strebelle %dx%d -> %dx%d, %d realizations per case; training-image channel proportion %.4f\n", tnx, tny,
         kGrid, kGrid, kReal, ztest::proportions(tiValues.data(), tnx * tny, 2)[1]);

  // global target 50 %
  printf("global target 0.5 (goal: likelihood ratios within a few percent):\n");
  auto printShares = [](const std::vector<std::vector<real>> &reals) {
    for (const auto &v : reals) printf(" %.4f", share(v, 0, kGrid, 0, kGrid));
    printf("\n");
  };
  printShares(runCase("  free", [](ZARN_SIMINPUT &) {}));
  const char *names[] = {"MAE", "RMSE", "KLD", "JSD", "MLikRsym", "MLikRopt"};
  for (int method = 0; method < 6; method++) {
    const std::string name = std::string("  method ") + std::to_string(method) + " " + names[method];
    printShares(runCase(name.c_str(), [method](ZARN_SIMINPUT &in) {
      ztest::globalConstraint(in, 0, channelFirst(), {0.5, 0.5}, method, method >= 4 ? 0.02 : 0.01);
    }));
  }

  // local map: 60 % channels on the left half, 5 % on the right
  printf("local map 0.60 left / 0.05 right: left and right channel proportions per realization\n");
  struct Local {
    const char *name;
    int usage, mode, method;
  };
  for (const Local &c : {Local{"  support, MLikRsym", 2, 0, 4}, Local{"  support, MAE", 2, 0, 0},
                         Local{"  rejection first", 3, 0, 0}, Local{"  rejection last", 3, 1, 0}}) {
    const auto reals = runCase(c.name, [&c](ZARN_SIMINPUT &in) {
      ztest::localConstraint(in, 0, c.usage, channelFirst(), [](int i, int k) {
        const real p = i % kGrid < kGrid / 2 ? 0.6 : 0.05;
        return k == 0 ? p : 1.0 - p;
      });
      in.softProbability[0].rejectionMode = c.mode;
      in.softProbability[0].comparingPdfMethod = c.method;
      if (c.method >= 4) in.softProbability[0].constantThreshold = 0.1;
    });
    for (const auto &v : reals)
      printf(" %.3f/%.3f", share(v, 0, kGrid / 2, 0, kGrid), share(v, kGrid / 2, kGrid, 0, kGrid));
    printf("\n");
  }

  // block data on the facies code: the block mean is the block's channel proportion
  const std::vector<ztest::BlockSpec> blocks = {{ztest::box(10, 40, 10, 40), 0.6, 0.05},
                                                {ztest::box(70, 100, 20, 50), 0.05, 0.05},
                                                {ztest::box(30, 60, 70, 100), 0.4, 0.05}};
  printf("block data (channel proportion of 30 x 30 blocks, targets 0.60, 0.05, 0.40, interval width 0.05):\n");
  auto free = runCase("  free", [](ZARN_SIMINPUT &) {});
  for (const auto &v : free)
    for (const auto &b : blocks)
      printf(" %.3f", share(v, b.nodes.front()[0], b.nodes.back()[0] + 1, b.nodes.front()[1], b.nodes.back()[1] + 1));
  printf("\n");
  auto constrained = runCase("  with blocks", [&](ZARN_SIMINPUT &in) { ztest::blockData(in, 0, blocks); });
  int within = 0;
  for (const auto &v : constrained)
    for (const auto &b : blocks) {
      const double m = share(v, b.nodes.front()[0], b.nodes.back()[0] + 1, b.nodes.front()[1], b.nodes.back()[1] + 1);
      printf(" %.3f", m);
      within += fabs(m - b.value) <= b.tolerance;
    }
  printf("\n  block means within tolerance: %d of %d\n", within, (int)(constrained.size() * blocks.size()));
  return 0;
}
