// What the OpenMP kernel tests share: a kernel fixture with its output maps, bounds and
// synchronisation points, the run of either OpenMP kernel with the arguments the fixture gives
// the serial one, and the comparison of everything a run leaves behind.
#ifndef ZARN_TESTS_SIM_OMP_KERNEL_FIXTURE_HPP
#define ZARN_TESTS_SIM_OMP_KERNEL_FIXTURE_HPP

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "sim/omp_sim_kernel_internal.hpp"
#include "sim/sim_kernel_internal.hpp"
#include "sim_kernel_fixture.hpp"

namespace omptest {

using ztest::KernelFixture;

// Everything a kernel run leaves behind that must not depend on the thread count.
struct Outcome {
  int code = 0;
  std::vector<uint64_t> bits;
  std::vector<int> status;
  std::vector<real> errorMap, nodeMap, indexMap;
  std::string report;
};

// A fixture with its output maps, bounds and synchronisation points.
struct Case {
  KernelFixture f;
  ztest::OwnedImage err, node, index;
  std::vector<real> lo, hi;
  real *loRow = nullptr, *hiRow = nullptr;
  std::vector<int> syncPath;
  bool sync = false;
  ZARN_IMAGE *azimuthImage = nullptr;

  void maps() {
    const ZARN_GRID *g = f.sim.img.grid;
    for (ztest::OwnedImage *m : {&err, &node, &index}) {
      ztest::allocImage(&m->img, {g->nx, g->ny, g->nz}, f.nvar);
      std::fill(m->img.var, m->img.var + m->img.nxyzv, -1.0);
    }
    f.errorImage = &err.img;
    f.tiNodeImage = &node.img;
    f.tiIndexImage = &index.img;
  }
  // Walks the positions to simulate in increasing node order, as a unilateral path does.
  void unilateral() {
    std::sort(f.path.begin() + f.pathStart, f.path.end());
    std::sort(f.vectorPath.begin() + f.vectorPathStart, f.vectorPath.end());
    f.pathOrder = f.path;
  }
  // Synchronisation points of a global pdf over the path in use: every `every` positions, or
  // with 0 in growing steps of at most 64, as the driver spaces them.
  void syncPoints(int every = 0) {
    const bool vec = f.spp.simType == SIM_VARIABLE_VECTOR;
    const int start = vec ? f.vectorPathStart : f.pathStart;
    const int length = vec ? (int)f.vectorPath.size() : (int)f.path.size();
    syncPath.assign(1, start + 1);
    while (syncPath.back() < length) {
      const int p = syncPath.back();
      const int d = every > 0 ? every : std::min(64, std::max(1, (int)((p - syncPath[0] + 1) * 0.02)));
      syncPath.push_back(std::min(p + d, length));
    }
    sync = true;
  }
};

// Bounds on every third node of a one-variable fixture, after its finish: a lower bound of 1,
// an upper bound of 2, or both, in turn.
inline void boundsEveryThird(Case &c) {
  const int n = c.f.sim.img.nxyzv;
  c.lo.assign(n, 0.0);
  c.hi.assign(n, 0.0);
  for (int i = 0; i < n; i += 3) {
    const int kind = 1 + (i / 3) % 3;
    c.f.status[i] = -kind;
    c.lo[i] = (kind & 1) ? 1.0 : 0.0;
    c.hi[i] = (kind & 2) ? 2.0 : 0.0;
  }
  c.loRow = c.lo.data();
  c.hiRow = c.hi.data();
}

// The report without its processor times (and, when asked, without the error means, whose
// sums follow the order in which the threads finish their nodes).
inline std::string masked(const std::string &text, bool dropMeans) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.find("CPU time") != std::string::npos) continue;
    if (dropMeans && line.find("error Mean") != std::string::npos) continue;
    out += line + "\n";
  }
  return out;
}

inline Outcome collect(Case &c, int code, FILE *report) {
  Outcome o;
  o.code = code;
  for (int k = 0; k < c.f.sim.img.nxyzv; k++) o.bits.push_back(ztest::bitsOf(c.f.sim.img.var[k]));
  o.status = c.f.status;
  o.errorMap.assign(c.err.img.var, c.err.img.var + c.err.img.nxyzv);
  o.nodeMap.assign(c.node.img.var, c.node.img.var + c.node.img.nxyzv);
  o.indexMap.assign(c.index.img.var, c.index.img.var + c.index.img.nxyzv);
  if (report != nullptr) {
    o.report = ztest::contentOf(report);
    fclose(report);
  }
  return o;
}

// The serial kernel of the fixture's kind; with seams, through the internal call that takes
// what a test plants in the walk.
inline Outcome runSerial(Case &c, int seed, const zarn::detail::sim::WalkSeams *seams = nullptr) {
  FILE *rep = tmpfile();
  real **lo = c.loRow ? &c.loRow : nullptr, **hi = c.hiRow ? &c.hiRow : nullptr;
  int code;
  if (seams == nullptr) {
    code = c.f.run(seed, rep, lo, hi);
  } else {
    const zarn::detail::SimForm form = zarn::detail::SimForm::serial(c.f.drawnTransform);
    code = c.f.args(seed, rep, lo, hi).pass(
        [&](auto... arg) { return zarn::detail::sim::simOneRealOfList(form, arg..., *seams); });
  }
  return collect(c, code, rep);
}

// The OpenMP kernel of the fixture's kind (plain, or drawing its transforms per candidate, which
// maps the lags itself and takes no training-image offsets) with the arguments the fixture's
// run() gives the serial one; with seams, through the internal call that takes what a test plants
// in the walk (a hook the kernel calls with each position a thread claims, the informed search
// everywhere).
inline int runOmpKernel(Case &c, int seed, int nth, int scanParallelCount, FILE *report,
                        const zarn::detail::sim::WalkSeams *seams = nullptr) {
  KernelFixture &f = c.f;
  f.path = f.pathOrder;
  for (int k = 0; k < f.sim.img.nxyzv; k++)
    if (f.status[k] != 0) f.sim.img.var[k] = ZARN_MISSING_VALUE;
  ZARNInitProgressMonitor(&f.pm);
  f.pm.nrealization = 1;
  f.pm.abortedJobFlag = f.abortBefore;
  const bool vec = f.spp.simType == SIM_VARIABLE_VECTOR;
  real *h[3], *a[3];
  for (int k = 0; k < 3; k++) {
    h[k] = f.drawnTransform && f.in.homothetyUsage == 2 ? f.hRange[k] : &f.hValue[k];
    a[k] = f.drawnTransform && f.in.rotationUsage == 2 ? f.angleRange[k] : &f.angleValue[k];
  }
  auto *exported = f.drawnTransform ? ZARNOMPSimOneRealWithVariableTransform : ZARNOMPSimOneReal;
  const zarn::detail::SimForm form = zarn::detail::SimForm::omp(f.drawnTransform, nth);
  auto withSeams = [&](auto... arg) { return zarn::detail::sim::ompSimOneRealOfList(form, arg..., *seams); };
  auto call = [&](auto kernel) {
    return kernel(
      f.nullInput ? nullptr : &f.in, f.ti.data(), &f.sim.img, f.errorImage, f.tiNodeImage, f.tiIndexImage, nullptr,
      nullptr, nullptr, h[0], h[1], h[2], c.azimuthImage, nullptr, nullptr, a[0], a[1], a[2],
      f.in.softProbability != nullptr, c.sync, c.sync ? c.syncPath.data() : nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, f.nullStatus ? nullptr : f.status.data(),
      c.loRow != nullptr, c.loRow ? &c.loRow : nullptr, c.hiRow ? &c.hiRow : nullptr, (int)f.path.size(),
      f.path.data(), f.pathStart, vec ? (int)f.vectorPath.size() : 0, vec ? f.vectorPath.data() : nullptr,
      vec ? f.vectorPathStart : 0, 1, &f.sn, f.sn.size, f.offset.data(),
      f.drawnTransform ? nullptr : f.offsetTiPtr.data(), f.start.data(), f.nbIndex.data(), f.unifFlagStorage,
      f.dataMean.data(), f.tiMean.data(), nullptr, f.missingPtr.data(), f.nodeMissingCount.data(),
      f.nodeMissingPtr.data(), FALSE, nullptr, seed, report, &f.pm, f.callback, scanParallelCount, nth);
  };
  return seams != nullptr ? call(withSeams) : call(exported);
}

inline Outcome runOmp(Case &c, int seed, int nth, int scanParallelCount = 0,
                      const zarn::detail::sim::WalkSeams *seams = nullptr) {
  FILE *rep = tmpfile();
  const int code = runOmpKernel(c, seed, nth, scanParallelCount, rep, seams);
  return collect(c, code, rep);
}

// dropMeans leaves out the error means, summed in the order nodes finish on the threads.
inline void expectSame(const Outcome &a, const Outcome &b, const std::string &what, bool dropMeans) {
  ASSERT_EQ(a.code, 0) << what;
  ASSERT_EQ(b.code, 0) << what;
  EXPECT_EQ(a.bits, b.bits) << what;
  EXPECT_EQ(a.status, b.status) << what;
  EXPECT_EQ(a.errorMap, b.errorMap) << what;
  EXPECT_EQ(a.nodeMap, b.nodeMap) << what;
  EXPECT_EQ(a.indexMap, b.indexMap) << what;
  EXPECT_EQ(masked(a.report, dropMeans), masked(b.report, dropMeans)) << what;
}

// A named case of a table: the builder sets up the fixture.
struct CaseBuild {
  const char *name;
  void (*build)(Case &);
};

// A progress callback that stops the run half way with 7.
inline int stopAtHalf(ZARN_PROGRESSMONITOR *pm) { return pm->allRealizationProgress >= 50 ? 7 : 0; }

}  // namespace omptest

#endif
