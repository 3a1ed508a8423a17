// A hand-built kernel call: small training images, a simulation grid, one search
// neighbourhood shared by the variables, the node status and a shuffled path, with every
// other argument of the kernel set as the driver would for a run without constraints.
#ifndef ZARN_TESTS_SIM_KERNEL_FIXTURE_HPP
#define ZARN_TESTS_SIM_KERNEL_FIXTURE_HPP

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "neighbourhood/paths.h"
#include "nodecore/kernel_setup.hpp"
#include "sim/zarn_sim.h"
#include "tests/test_images.hpp"

namespace ztest {

struct KernelFixture {
  int nvar = 1;
  OwnedImage sim;
  OwnedImage pdf;
  std::vector<ZARN_IMAGE> ti;
  // per variable
  std::vector<int> nneigh, ppNneigh, distanceType;
  std::vector<double> maxProp, density, ppDensity, power, powerInv;
  std::vector<BOOLEAN> relative, unif;
  std::vector<real> cwf, threshold, ppThreshold, dataMean;
  // per training image
  std::vector<double> maxScan, ppMaxScan;
  std::vector<std::vector<real>> tiMeanRows;
  std::vector<real *> tiMean;
  std::vector<std::vector<int>> missingCount;
  std::vector<int *> missingPtr;
  std::vector<int> nodeMissingCount;
  std::vector<std::vector<BOOLEAN>> nodeMissingFlag;
  std::vector<BOOLEAN *> nodeMissingPtr;
  ZARN_SIMANDPATHPARAMETERS spp{};
  ZARN_SIMINPUT in{};
  // neighbourhood
  std::vector<int> snx, sny, snz;
  std::vector<real> snd, snw;
  ZARN_SEARCHNEIGHBORHOOD sn{};
  std::vector<int> offset, start{0}, nbIndex;
  std::vector<std::vector<int>> offsetTi;
  std::vector<int *> offsetTiPtr;
  BOOLEAN unifFlagStorage[8] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
  // status and paths
  std::vector<int> status, path, vectorPath, pathOrder;
  int pathStart = 0, vectorPathStart = 0;
  ZARN_PROGRESSMONITOR pm;
  int (*callback)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0;
  ZARN_IMAGE *errorImage = nullptr, *tiNodeImage = nullptr, *tiIndexImage = nullptr;
  // homothety factors and rotation angles as the driver prepares them (values, not images)
  real hValue[3] = {1.0, 1.0, 1.0};
  real angleValue[3] = {0.0, 0.0, 0.0};
  // ranges of usage 2 as the driver prepares them (log of the lower ratio and log-width; lower
  // angle and width in radians), read instead of the values above when the usage is 2; with
  // drawnTransform the run calls the kernel that draws them per candidate
  real hRange[3][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  real angleRange[3][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  bool drawnTransform = false;
  // faults a test provokes
  bool nullInput = false, nullStatus = false, abortBefore = false;

  KernelFixture() = default;
  KernelFixture(const KernelFixture &) = delete;
  KernelFixture &operator=(const KernelFixture &) = delete;
  ~KernelFixture() {
    for (ZARN_IMAGE &t : ti) ZARNFreeImage(&t);
  }

  // A simulation grid of nvar variables, all uninformed, and default settings for a
  // categorical run with n neighbours, threshold thr and scan fraction frac.
  void setGrid(const GridShape &g, int nv, int n = 4, real thr = 0.25, double frac = 1.0) {
    nvar = nv;
    allocImage(&sim.img, g, nvar);
    for (int k = 0; k < sim.img.nxyzv; k++) sim.img.var[k] = ZARN_MISSING_VALUE;
    nneigh.assign(nvar, n);
    ppNneigh.assign(nvar, n);
    distanceType.assign(nvar, 0);
    maxProp.assign(nvar, 1.0);
    density.assign(nvar, 1.0);
    ppDensity.assign(nvar, 1.0);
    power.assign(nvar, 1.0);
    powerInv.assign(nvar, 1.0);
    relative.assign(nvar, FALSE);
    unif.assign(nvar, TRUE);
    cwf.assign(nvar, 1.0);
    threshold.assign(nvar, thr);
    ppThreshold.assign(nvar, thr);
    dataMean.assign(nvar, ZARN_MISSING_VALUE);
    defaultFraction = frac;
  }

  // Adds a training image with the given values (nvar variables, variable-major).
  void addTrainingImage(const GridShape &g, const std::vector<real> &values) {
    ZARN_IMAGE t;
    ZARNInitImage(&t);
    allocImage(&t, g, nvar);
    std::copy(values.begin(), values.end(), t.var);
    ti.push_back(t);
    maxScan.push_back(defaultFraction);
    ppMaxScan.push_back(defaultFraction);
  }

  // Builds the neighbourhood of every lag within radius r (the centre first, then by
  // distance, ties in z, y, x order), the status from the grid values, the measures and a
  // path shuffled with pathSeed; call after the images and settings are final.
  void finish(int r, int pathSeed = 11) {
    const ZARN_GRID *g = sim.img.grid;
    struct Lag { int x, y, z, d2; };
    std::vector<Lag> lags;
    const int rz = g->nz > 1 ? r : 0, ry = g->ny > 1 ? r : 0, rx = g->nx > 1 ? r : 0;
    for (int z = -rz; z <= rz; z++)
      for (int y = -ry; y <= ry; y++)
        for (int x = -rx; x <= rx; x++)
          if (x * x + y * y + z * z <= r * r) lags.push_back({x, y, z, x * x + y * y + z * z});
    std::stable_sort(lags.begin(), lags.end(), [](const Lag &a, const Lag &b) { return a.d2 < b.d2; });
    snx.clear(); sny.clear(); snz.clear(); snd.clear(); snw.clear(); offset.clear();
    for (const Lag &l : lags) {
      snx.push_back(l.x); sny.push_back(l.y); snz.push_back(l.z);
      snd.push_back(sqrt((double)l.d2));
      snw.push_back(1.0);
      offset.push_back(l.x + g->nx * l.y + g->nxy * l.z);
    }
    sn.size = (int)lags.size();
    sn.ix = snx.data(); sn.iy = sny.data(); sn.iz = snz.data();
    sn.distance = snd.data(); sn.weight = snw.data();
    offsetTi.clear();
    for (const ZARN_IMAGE &t : ti) {
      std::vector<int> o;
      for (const Lag &l : lags) o.push_back(l.x + t.grid->nx * l.y + t.grid->nxy * l.z);
      offsetTi.push_back(o);
    }
    offsetTiPtr.clear();
    for (auto &o : offsetTi) offsetTiPtr.push_back(o.data());
    nbIndex.assign(nvar, 0);
    for (int v = 0; v < nvar; v++) unifFlagStorage[v] = unif[v];
    measure();
    // status: 0 for informed values, 1 otherwise (unless already set by the test)
    const int nxyz = g->nxyz;
    if ((int)status.size() != nvar * nxyz) {
      status.assign(nvar * nxyz, 1);
      for (int k = 0; k < nvar * nxyz; k++)
        if (sim.img.var[k] != ZARN_MISSING_VALUE) status[k] = 0;
    }
    path.clear();
    for (int k = 0; k < nvar * nxyz; k++)
      if (status[k] == 0) path.push_back(k);
    pathStart = (int)path.size();
    for (int k = 0; k < nvar * nxyz; k++)
      if (status[k] != 0) path.push_back(k);
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(pathSeed, &rc);
    ZARNPathRandom((int)path.size() - pathStart, path.data() + pathStart, &rc);
    vectorPath.clear();
    for (int i = 0; i < nxyz; i++) {
      bool informed = true;
      for (int v = 0; v < nvar; v++) informed = informed && status[v * nxyz + i] == 0;
      if (informed) vectorPath.push_back(i);
    }
    vectorPathStart = (int)vectorPath.size();
    for (int i = 0; i < nxyz; i++) {
      bool informed = true;
      for (int v = 0; v < nvar; v++) informed = informed && status[v * nxyz + i] == 0;
      if (!informed) vectorPath.push_back(i);
    }
    ZARNPathRandom((int)vectorPath.size() - vectorPathStart, vectorPath.data() + vectorPathStart, &rc);
    pathOrder = path;
    fillInput();
  }

  // Missing counts and means of the training images.
  void measure() {
    missingCount.clear(); nodeMissingCount.clear(); nodeMissingFlag.clear(); tiMeanRows.clear();
    for (const ZARN_IMAGE &t : ti) {
      const int n = t.grid->nxyz;
      std::vector<int> mc(nvar, 0);
      std::vector<BOOLEAN> flag(n, FALSE);
      std::vector<real> mean(nvar, 0.0);
      int nodeCount = 0;
      for (int v = 0; v < nvar; v++) {
        int informed = 0;
        for (int i = 0; i < n; i++) {
          const real x = t.var[v * n + i];
          if (x == ZARN_MISSING_VALUE) { mc[v]++; flag[i] = TRUE; } else { mean[v] += x; informed++; }
        }
        mean[v] = informed > 0 ? mean[v] / informed : 0.0;
      }
      for (int i = 0; i < n; i++) nodeCount += flag[i];
      missingCount.push_back(mc);
      nodeMissingCount.push_back(nodeCount);
      nodeMissingFlag.push_back(flag);
      tiMeanRows.push_back(mean);
    }
    missingPtr.clear(); nodeMissingPtr.clear(); tiMean.clear();
    for (auto &m : missingCount) missingPtr.push_back(m.data());
    for (auto &f : nodeMissingFlag) nodeMissingPtr.push_back(f.data());
    for (auto &m : tiMeanRows) tiMean.push_back(m.data());
  }

  void fillInput() {
    memset(&in, 0, sizeof in);
    in.simImage = &sim.img;
    in.nvar = nvar;
    in.ntrainImage = (int)ti.size();
    in.trainImage = ti.data();
    in.pdfTrainImage = ti.size() > 1 ? &pdf.img : nullptr;
    in.nneighboringNode = nneigh.data();
    in.maxPropInequalityNode = maxProp.data();
    in.neighboringNodeDensity = density.data();
    in.relativeDistanceFlag = relative.data();
    in.distanceType = distanceType.data();
    in.powerLpDistance = power.data();
    in.powerLpDistanceInv = powerInv.data();
    in.conditioningWeightFactor = cwf.data();
    in.simAndPathParameters = &spp;
    in.distanceThreshold = threshold.data();
    in.maxScanFraction = maxScan.data();
    in.tolerance = 0.0;
    in.npostProcessingPathMax = 0;
    in.postProcessingNneighboringNode = ppNneigh.data();
    in.postProcessingNeighboringNodeDensity = ppDensity.data();
    in.postProcessingDistanceThreshold = ppThreshold.data();
    in.postProcessingMaxScanFraction = ppMaxScan.data();
    in.postProcessingTolerance = 0.0;
    in.nrealization = 1;
  }

  // The arguments of a kernel run with seed, by name, after restoring the path order
  // (post-processing reshuffles it) and clearing the simulated values (keeping the data).
  zarn::detail::sim::KernelArgs args(int seed, FILE *report = nullptr, real **ineqMin = nullptr,
                                     real **ineqMax = nullptr) {
    path = pathOrder;
    const int nxyzv = sim.img.nxyzv;
    for (int k = 0; k < nxyzv; k++)
      if (status[k] != 0) sim.img.var[k] = ZARN_MISSING_VALUE;
    ZARNInitProgressMonitor(&pm);
    pm.nrealization = 1;
    pm.abortedJobFlag = abortBefore;
    const bool vec = spp.simType == SIM_VARIABLE_VECTOR;
    zarn::detail::sim::KernelArgs a{};
    a.simInput = nullInput ? nullptr : &in;
    a.trainImage = ti.data();
    a.simImage = &sim.img;
    a.errorImage = errorImage;
    a.tiGridNodeIndexImage = tiNodeImage;
    a.tiIndexImage = tiIndexImage;
    a.hxValue = in.homothetyUsage == 2 ? hRange[0] : &hValue[0];
    a.hyValue = in.homothetyUsage == 2 ? hRange[1] : &hValue[1];
    a.hzValue = in.homothetyUsage == 2 ? hRange[2] : &hValue[2];
    a.azimuthValue = in.rotationUsage == 2 ? angleRange[0] : &angleValue[0];
    a.dipValue = in.rotationUsage == 2 ? angleRange[1] : &angleValue[1];
    a.plungeValue = in.rotationUsage == 2 ? angleRange[2] : &angleValue[2];
    a.nodeStatus = nullStatus ? nullptr : status.data();
    a.inequalityDataFlag = ineqMin != nullptr;
    a.ineqMin = ineqMin;
    a.ineqMax = ineqMax;
    a.pathLength = (int)path.size();
    a.path = path.data();
    a.pathStart = pathStart;
    a.vectorPathLength = vec ? (int)vectorPath.size() : 0;
    a.vectorPath = vec ? vectorPath.data() : nullptr;
    a.vectorPathStart = vec ? vectorPathStart : 0;
    a.nsearchNeighborhood = 1;
    a.searchNeighborhood = &sn;
    a.neighborOffsetTotalSize = sn.size;
    a.neighborOffset = offset.data();
    a.neighborOffsetTI = offsetTiPtr.data();
    a.neighborStart = start.data();
    a.neighborhoodIndex = nbIndex.data();
    a.searchNeighborhoodWeightUnifFlag = unifFlagStorage;
    a.dataMean = dataMean.data();
    a.tiMean = tiMean.data();
    a.tiMissingCount = missingPtr.data();
    a.tiNodeMissingCount = nodeMissingCount.data();
    a.tiNodeMissingFlag = nodeMissingPtr.data();
    a.seedReal = seed;
    a.report = report;
    a.progressMonitor = &pm;
    a.progressCallback = callback;
    return a;
  }

  // Runs the kernel with seed.
  int run(int seed, FILE *report = nullptr, real **ineqMin = nullptr, real **ineqMax = nullptr) {
    return args(seed, report, ineqMin, ineqMax)
        .pass(drawnTransform ? ZARNSimOneRealWithVariableTransform : ZARNSimOneReal);
  }

  std::vector<real> values() const { return std::vector<real>(sim.img.var, sim.img.var + sim.img.nxyzv); }

 private:
  double defaultFraction = 1.0;
};

// Values of a categorical image of nx x ny: stripes of width w alternating 0 and 1 along x.
inline std::vector<real> stripes(int nx, int ny, int w) {
  std::vector<real> v(nx * ny);
  for (int y = 0; y < ny; y++)
    for (int x = 0; x < nx; x++) v[x + nx * y] = (x / w) % 2;
  return v;
}

// Values of a categorical image with a reproducible pseudo-random pattern of ncat classes.
inline std::vector<real> noise(int n, int ncat, unsigned seed) {
  std::vector<real> v(n);
  for (int i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    v[i] = (seed >> 16) % ncat;
  }
  return v;
}

}  // namespace ztest

#endif
