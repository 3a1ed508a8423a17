// The scan-parallel phase on scans long enough to be split into many chunks among the
// threads: whoever scans which chunk, and whatever bound the threads share while they scan,
// every thread count gives the serial realization, maps and report (scan counts included).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "sim_kernel_fixture.hpp"

using ztest::KernelFixture;

namespace {

struct Outcome {
  int code = 0;
  std::vector<uint64_t> bits;
  std::vector<int> status;
  std::vector<real> errorMap, nodeMap;
  std::string report;
};

// A fixture with its output maps and bounds, walked in increasing node order.
struct Case {
  KernelFixture f;
  ztest::OwnedImage err, node;
  std::vector<real> lo, hi;
  real *loRow = nullptr, *hiRow = nullptr;

  void finish(int radius) {
    f.finish(radius);
    const ZARN_GRID *g = f.sim.img.grid;
    for (ztest::OwnedImage *m : {&err, &node}) {
      ztest::allocImage(&m->img, {g->nx, g->ny, g->nz}, f.nvar);
      std::fill(m->img.var, m->img.var + m->img.nxyzv, -1.0);
    }
    f.errorImage = &err.img;
    f.tiNodeImage = &node.img;
    f.in.npostProcessingPathMax = 0;
    std::sort(f.path.begin() + f.pathStart, f.path.end());
    std::sort(f.vectorPath.begin() + f.vectorPathStart, f.vectorPath.end());
    f.pathOrder = f.path;
  }
};

// The report without its processor times.
std::string withoutTimes(const std::string &text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find("CPU time") == std::string::npos) out += line + "\n";
  return out;
}

Outcome collect(Case &c, int code, FILE *report) {
  Outcome o;
  o.code = code;
  for (int k = 0; k < c.f.sim.img.nxyzv; k++) o.bits.push_back(ztest::bitsOf(c.f.sim.img.var[k]));
  o.status = c.f.status;
  o.errorMap.assign(c.err.img.var, c.err.img.var + c.err.img.nxyzv);
  o.nodeMap.assign(c.node.img.var, c.node.img.var + c.node.img.nxyzv);
  o.report = withoutTimes(ztest::contentOf(report));
  fclose(report);
  return o;
}

Outcome runSerial(Case &c, int seed) {
  FILE *rep = tmpfile();
  const int code = c.f.run(seed, rep, c.loRow ? &c.loRow : nullptr, c.hiRow ? &c.hiRow : nullptr);
  return collect(c, code, rep);
}

// The parallel kernel, the whole path scan-parallel, with the arguments run() gives the
// serial one.
Outcome runScanParallel(Case &c, int seed, int nth) {
  KernelFixture &f = c.f;
  f.path = f.pathOrder;
  for (int k = 0; k < f.sim.img.nxyzv; k++)
    if (f.status[k] != 0) f.sim.img.var[k] = ZARN_MISSING_VALUE;
  ZARNInitProgressMonitor(&f.pm);
  f.pm.nrealization = 1;
  const bool vec = f.spp.simType == SIM_VARIABLE_VECTOR;
  FILE *rep = tmpfile();
  const int code = ZARNOMPSimOneReal(
      &f.in, f.ti.data(), &f.sim.img, f.errorImage, f.tiNodeImage, nullptr, nullptr, nullptr, nullptr, &f.hValue[0],
      &f.hValue[1], &f.hValue[2], nullptr, nullptr, nullptr, &f.angleValue[0], &f.angleValue[1], &f.angleValue[2],
      FALSE, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
      nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, f.status.data(), c.loRow != nullptr, c.loRow ? &c.loRow : nullptr,
      c.hiRow ? &c.hiRow : nullptr, (int)f.path.size(), f.path.data(), f.pathStart,
      vec ? (int)f.vectorPath.size() : 0, vec ? f.vectorPath.data() : nullptr, vec ? f.vectorPathStart : 0, 1, &f.sn,
      f.sn.size, f.offset.data(), f.offsetTiPtr.data(), f.start.data(), f.nbIndex.data(), f.unifFlagStorage,
      f.dataMean.data(), f.tiMean.data(), nullptr, f.missingPtr.data(), f.nodeMissingCount.data(),
      f.nodeMissingPtr.data(), FALSE, nullptr, seed, rep, &f.pm, f.callback, f.sim.img.nxyzv, nth);
  return collect(c, code, rep);
}

// ---------------------------------------------------------------------------------------
// Cases: training images of a few thousand nodes scanned whole, so that every node's scan
// is split into several chunks.

// One categorical variable, uniform weights (the tight mismatch-count scan); exact matches
// are rare, and many candidates tie on the smallest error.
void categoricalTies(Case &c) {
  c.f.setGrid({14, 13, 1}, 1, 9, 0.05, 1.0);
  c.f.addTrainingImage({52, 50, 1}, ztest::noise(52 * 50, 3, 21));
  for (int i = 0; i < 182; i += 9) c.f.sim.img.var[i] = i % 3;
  c.finish(3);
}

// The same with a threshold that lets one mismatch count as exact: most scans end early,
// at a candidate in any chunk.
void categoricalExact(Case &c) {
  c.f.setGrid({14, 13, 1}, 1, 9, 0.2, 1.0);
  c.f.addTrainingImage({52, 50, 1}, ztest::noise(52 * 50, 2, 8));
  c.finish(3);
}

// A continuous variable: relative distance, weighted L1, so the drop bound works on partial
// sums and the retained candidate's pattern mean goes to the paste.
void continuousRelative(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({9, 8, 3}, 1, 10, 0.3, 1.0);
  std::vector<real> tv = ztest::noise(20 * 18 * 9, 17, 6);
  for (real &x : tv) x = 0.25 * x + 0.125;
  f.addTrainingImage({20, 18, 9}, tv);
  f.distanceType.assign(1, 1);
  f.relative.assign(1, TRUE);
  f.unif.assign(1, FALSE);
  f.cwf.assign(1, 2.0);
  for (int i = 0; i < 216; i += 13) f.sim.img.var[i] = 1.5;
  c.finish(2);
}

// Two categorical variables on the vector path: mismatch limits per variable in the general
// scan, derived from the bound the threads share.
void vectorTwoVariables(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({11, 10, 1}, 2, 6, 0.1, 1.0);
  std::vector<real> tv = ztest::noise(48 * 46, 2, 9);
  const std::vector<real> second = ztest::noise(48 * 46, 3, 4);
  tv.insert(tv.end(), second.begin(), second.end());
  f.addTrainingImage({48, 46, 1}, tv);
  for (int i = 0; i < 110; i += 7) f.sim.img.var[i] = 1.0;
  f.spp.simType = SIM_VARIABLE_VECTOR;
  c.finish(2);
}

// Bounds on a third of the nodes: candidates outside a bound are passed over in every chunk.
void inequality(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({12, 12, 1}, 1, 8, 0.1, 1.0);
  f.addTrainingImage({50, 50, 1}, ztest::noise(2500, 4, 3));
  f.maxProp.assign(1, 0.5);
  c.lo.assign(144, 0.0);
  c.hi.assign(144, 0.0);
  f.finish(3);
  for (int i = 0; i < 144; i += 3) {
    const int kind = 1 + (i / 3) % 3;
    f.status[i] = -kind;
    c.lo[i] = (kind & 1) ? 1.0 : 0.0;
    c.hi[i] = (kind & 2) ? 2.0 : 0.0;
  }
  c.finish(3);
  c.loRow = c.lo.data();
  c.hiRow = c.hi.data();
}

struct CaseBuild {
  const char *name;
  void (*build)(Case &);
};
const CaseBuild kCases[] = {{"categorical, ties", categoricalTies},
                            {"categorical, exact matches", categoricalExact},
                            {"continuous, relative", continuousRelative},
                            {"vector, two variables", vectorTwoVariables},
                            {"inequality", inequality}};

TEST(OmpScanTeam, LongScansEqualSerial) {
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    for (int seed : {13, 14}) {
      const Outcome serial = runSerial(c, seed);
      ASSERT_EQ(serial.code, 0) << s.name;
      for (int nth : {1, 2, 3, 8}) {
        const Outcome par = runScanParallel(c, seed, nth);
        const std::string what = std::string(s.name) + ", seed " + std::to_string(seed) + ", threads " +
                                 std::to_string(nth);
        ASSERT_EQ(par.code, 0) << what;
        EXPECT_EQ(serial.bits, par.bits) << what;
        EXPECT_EQ(serial.status, par.status) << what;
        EXPECT_EQ(serial.errorMap, par.errorMap) << what;
        EXPECT_EQ(serial.nodeMap, par.nodeMap) << what;
        EXPECT_EQ(serial.report, par.report) << what;
      }
    }
  }
}

}  // namespace
