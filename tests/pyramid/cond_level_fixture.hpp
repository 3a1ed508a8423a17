// Test fixture of the level simulators conditioned to a neighbouring level: the conditioning
// level of a level case (image, statuses, training images, node maps, settings), and the
// serial and OpenMP simulators conditioned to the coarser or to the finer level run on both.
#ifndef ZARN_TESTS_PYRAMID_COND_LEVEL_FIXTURE_HPP
#define ZARN_TESTS_PYRAMID_COND_LEVEL_FIXTURE_HPP

#include <algorithm>
#include <vector>

#include "tests/pyramid/level_sim_fixture.hpp"

namespace ztest {

// Counterpart along one axis of position i of one level in a level reduced by k (coarse:
// the nearest integer to (i - shift)/k, halves toward zero) or expanded by k (fine:
// shift + k i), kept in [0, n).
inline int axisMap(int i, int k, int shift, bool toFiner, int n) {
  int c = i;
  if (k >= 2) {
    if (toFiner) {
      c = shift + k * i;
    } else {
      const int q = i - shift;
      c = q / k;
      const int r = q - c * k;
      if (2 * r > k) c++;
      if (2 * r < -k) c--;
    }
  }
  return c < 0 ? 0 : c >= n ? n - 1 : c;
}

// Node map from a grid a to a grid b (nodes of b by axisMap).
inline std::vector<int> nodeMap(const ZARN_GRID *a, const ZARN_GRID *b, const int k[3], const int shift[3],
                                bool toFiner) {
  std::vector<int> m(a->nxyz);
  for (int i = 0; i < a->nxyz; i++) {
    const int x = i % a->nxy % a->nx, y = (i % a->nxy) / a->nx, z = i / a->nxy;
    m[i] = axisMap(x, k[0], shift[0], toFiner, b->nx) + b->nx * axisMap(y, k[1], shift[1], toFiner, b->ny) +
           b->nxy * axisMap(z, k[2], shift[2], toFiner, b->nz);
  }
  return m;
}

// The conditioning level of a LevelCase: its image, statuses, training images, the case's
// neighbourhood with this level's offsets, the node maps from the simulated level and the
// settings of its variables.
struct CondSide {
  int nvar = 0;
  bool finer = false;
  int k[3] = {1, 1, 1};
  OwnedImage img;
  std::vector<ZARN_IMAGE> ti;
  std::vector<int> status, offset, nbIndex, map;
  std::vector<std::vector<int>> offsetTi, tiMap, missing;
  std::vector<int *> offsetTiPtr, tiMapPtr, missingPtr;
  std::vector<int> tiShift[3];
  std::vector<int> nneigh, distanceType;
  std::vector<double> density, power, powerInv, maxProp;
  std::vector<BOOLEAN> relative, unif;
  std::vector<real> cwf, threshold, lo, hi;
  std::vector<real *> loRow, hiRow;
  bool inequality = false;
  int nskipPath = 0, nskipCheck = 0;

  CondSide() = default;
  CondSide(const CondSide &) = delete;
  CondSide &operator=(const CondSide &) = delete;
  ~CondSide() {
    for (ZARN_IMAGE &t : ti) ZARNFreeImage(&t);
  }

  // A level of grid g with nv variables, all missing and of status 1, finer or coarser than
  // the level of f by the factors kk; its training images have the given shapes and values
  // and are shifted by tiShiftX along x against those of f.
  void build(const KernelFixture &f, const GridShape &g, int nv, bool isFiner, const int kk[3], int shiftX,
             const std::vector<GridShape> &shapes, const std::vector<std::vector<real>> &values) {
    nvar = nv;
    finer = isFiner;
    for (int a = 0; a < 3; a++) k[a] = kk[a];
    ztest::allocImage(&img.img, g, nvar);
    std::fill(img.img.var, img.img.var + img.img.nxyzv, ZARN_MISSING_VALUE);
    status.assign((size_t)nvar * img.img.grid->nxyz, 1);
    const int none[3] = {0, 0, 0}, tiS[3] = {shiftX, 0, 0};
    map = nodeMap(f.sim.img.grid, img.img.grid, k, none, finer);
    for (size_t t = 0; t < shapes.size(); t++) {
      ZARN_IMAGE T;
      ZARNInitImage(&T);
      ztest::allocImage(&T, shapes[t], nvar);
      std::copy(values[t].begin(), values[t].end(), T.var);
      ti.push_back(T);
      // a finer image is read from the simulated image's node; a coarser one the other way
      tiMap.push_back(nodeMap(f.ti[t].grid, T.grid, k, tiS, finer));
      std::vector<int> mc(nvar, 0);
      for (int v = 0; v < nvar; v++)
        for (int i = 0; i < T.grid->nxyz; i++) mc[v] += T.var[(size_t)v * T.grid->nxyz + i] == ZARN_MISSING_VALUE;
      missing.push_back(mc);
      for (int a = 0; a < 3; a++) tiShift[a].push_back(tiS[a]);
    }
    const ZARN_GRID *cg = img.img.grid;
    for (int j = 0; j < f.sn.size; j++) offset.push_back(f.sn.ix[j] + cg->nx * f.sn.iy[j] + cg->nxy * f.sn.iz[j]);
    for (const ZARN_IMAGE &T : ti) {
      std::vector<int> o;
      for (int j = 0; j < f.sn.size; j++) o.push_back(f.sn.ix[j] + T.grid->nx * f.sn.iy[j] + T.grid->nxy * f.sn.iz[j]);
      offsetTi.push_back(o);
    }
    for (auto &o : offsetTi) offsetTiPtr.push_back(o.data());
    for (auto &m : tiMap) tiMapPtr.push_back(m.data());
    for (auto &m : missing) missingPtr.push_back(m.data());
    nbIndex.assign(nvar, 0);
    nneigh.assign(nvar, 6);
    distanceType.assign(nvar, 0);
    density.assign(nvar, 1.0);
    power.assign(nvar, 1.0);
    powerInv.assign(nvar, 1.0);
    maxProp.assign(nvar, 1.0);
    relative.assign(nvar, FALSE);
    unif.assign(nvar, TRUE);
    cwf.assign(nvar, 1.0);
    threshold.assign(nvar, 0.2);
    lo.assign(status.size(), 0.0);
    hi.assign(status.size(), 0.0);
    for (int v = 0; v < nvar; v++) {
      loRow.push_back(lo.data() + (size_t)v * cg->nxyz);
      hiRow.push_back(hi.data() + (size_t)v * cg->nxyz);
    }
  }
  std::vector<real> values() const { return std::vector<real>(img.img.var, img.img.var + img.img.nxyzv); }
};

// The simulator conditioned to the coarser level d on case c (its plain form, or the twin
// drawing transforms when the case draws them): serial, or the OpenMP twin with nth threads.
inline Outcome runCondToCoarse(LevelCase &c, CondSide &d, int seed, int *done, int total, int nskipPath = 0,
                               int nskipCheck = 0, int nth = LevelCase::kSerial) {
  KernelFixture &f = c.f;
  bool &inequality = c.inequality;
  real **loRow = c.loRow, **hiRow = c.hiRow;
  return c.runWith(0, [&](real **h, real **a, bool vec, FILE *report) {
    // the serial simulator, or its OpenMP twin with the thread count last
    auto call = [&](auto level, auto... threads) {
      return level(ZTEST_LEVEL_HEAD_ARGS(nskipPath, nskipCheck), d.k[0], d.k[1], d.k[2], 0, 0, 0, d.map.data(),
                   d.tiShift[0].data(), d.tiShift[1].data(), d.tiShift[2].data(), d.tiMapPtr.data(), d.ti.data(),
                   &d.img.img, d.distanceType.data(), d.relative.data(), d.power.data(), d.powerInv.data(),
                   d.threshold.data(), d.nneigh.data(), d.density.data(), d.cwf.data(), d.nskipPath, d.nskipCheck,
                   d.status.data(), &f.sn, 1, d.offset.data(), d.offsetTiPtr.data(), f.start.data(), d.nbIndex.data(),
                   d.unif.data(), d.missingPtr.data(), nullptr, nullptr, c.simGridAsTi, nullptr, seed, done, total,
                   report, &f.pm, f.callback, threads...);
    };
    if (nth == LevelCase::kSerial)
      return call(f.drawnTransform ? ZARNSimPyramidLevelCondToCoarseWithVariableTransform
                                   : ZARNSimPyramidLevelCondToCoarse);
    return call(
        f.drawnTransform ? ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform : ZARNOMPSimPyramidLevelCondToCoarse,
        nth);
  });
}

// The simulator conditioned to the finer level d on case c (step A; plain or drawing): serial,
// or the OpenMP twin with nth threads.
inline Outcome runCondToFine(LevelCase &c, CondSide &d, int seed, int *done, int total, int nskipPath = 0,
                             int nskipCheck = 0, int nth = LevelCase::kSerial) {
  KernelFixture &f = c.f;
  return c.runWith(0, [&](real **h, real **a, bool vec, FILE *report) {
    // the serial simulator, or its OpenMP twin with the thread count last
    auto call = [&](auto level, auto... threads) {
      return level(
          &f.in, f.ti.data(), &f.sim.img, f.in.pdfTrainImage, nullptr, nullptr, nullptr, h[0], h[1], h[2], nullptr,
          nullptr, nullptr, a[0], a[1], a[2], f.in.npostProcessingPathMax, f.distanceType.data(), f.relative.data(),
          f.power.data(), f.powerInv.data(), f.maxScan.data(), f.ppMaxScan.data(), f.threshold.data(),
          f.ppThreshold.data(), f.nneigh.data(), f.ppNneigh.data(), f.density.data(), f.ppDensity.data(), f.cwf.data(),
          nskipPath, nskipCheck, f.status.data(), (int)f.path.size(), f.path.data(), f.pathStart,
          vec ? (int)f.vectorPath.size() : 0, vec ? f.vectorPath.data() : nullptr, vec ? f.vectorPathStart : 0, 1,
          &f.sn, f.sn.size, f.offset.data(), f.offsetTiPtr.data(), f.start.data(), f.nbIndex.data(), f.unifFlagStorage,
          f.dataMean.data(), f.tiMean.data(), f.missingPtr.data(), f.nodeMissingCount.data(), f.nodeMissingPtr.data(),
          d.k[0], d.k[1], d.k[2], 0, 0, 0, d.map.data(), d.tiShift[0].data(), d.tiShift[1].data(), d.tiShift[2].data(),
          d.tiMapPtr.data(), d.ti.data(), &d.img.img, d.distanceType.data(), d.relative.data(), d.power.data(),
          d.powerInv.data(), d.threshold.data(), d.nneigh.data(), d.density.data(), d.cwf.data(), d.maxProp.data(),
          d.nskipPath, d.nskipCheck, d.status.data(), d.inequality, d.loRow.data(), d.hiRow.data(), &f.sn, f.sn.size,
          d.offset.data(), d.offsetTiPtr.data(), f.start.data(), d.nbIndex.data(), d.unif.data(), d.missingPtr.data(),
          nullptr, nullptr, c.simGridAsTi, nullptr, seed, done, total, report, &f.pm, f.callback, threads...);
    };
    if (nth == LevelCase::kSerial)
      return call(f.drawnTransform ? ZARNSimPyramidLevelCondToFineWithVariableTransform
                                   : ZARNSimPyramidLevelCondToFine);
    return call(
        f.drawnTransform ? ZARNOMPSimPyramidLevelCondToFineWithVariableTransform : ZARNOMPSimPyramidLevelCondToFine,
        nth);
  });
}

// Training images of the conditioning level for case c: nti images of the given shape with
// two variables, informed everywhere.
inline std::vector<std::vector<real>> condImages(int nti, int n) {
  std::vector<std::vector<real>> out;
  for (int t = 0; t < nti; t++) {
    std::vector<real> v = ztest::noise(n, 3, 21 + t), w(n);
    for (int i = 0; i < n; i++) w[i] = 0.2 * (i % 7) + v[i];
    v.insert(v.end(), w.begin(), w.end());
    out.push_back(v);
  }
  return out;
}

}  // namespace ztest

#endif
