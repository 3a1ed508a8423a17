// The OpenMP kernel that draws homothety and rotation per candidate against its serial twin:
// one thread gives the serial realization, statuses, maps and report, and every thread count
// gives the same realization; its argument codes, stop requests and post-processing.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "omp_kernel_fixture.hpp"
#include "sim_kernel_fixture.hpp"

using ztest::KernelFixture;

namespace {

const double kPi = 3.14159265358979323846;

using namespace omptest;

// Ratios drawn in [0.5, 2] (log-uniform) on x and y, the azimuth in [0, 180] degrees.
void ranges(Case &c, int homothetyUsage, int rotationUsage) {
  KernelFixture &f = c.f;
  f.drawnTransform = true;
  f.in.homothetyUsage = homothetyUsage;
  f.in.rotationUsage = rotationUsage;
  for (int a = 0; a < 2; a++) {
    f.hRange[a][0] = log(0.5);
    f.hRange[a][1] = log(2.0) - log(0.5);
    f.hValue[a] = 1.0 / 1.5;  // usage 1: the inverse ratio
  }
  f.angleRange[0][1] = kPi;
  f.angleValue[0] = kPi / 6.0;
}

// ---------------------------------------------------------------------------------------
// The cases: each leaves flagged nodes for post-processing (tolerance 0, small threshold).

// One variable, one image of noise, data every 11 nodes.
void oneByOne(Case &c, int homothetyUsage, int rotationUsage) {
  KernelFixture &f = c.f;
  f.setGrid({14, 12, 1}, 1, 8, 0.15, 0.3);
  f.addTrainingImage({26, 24, 1}, ztest::noise(26 * 24, 3, 5));
  for (int i = 0; i < 168; i += 11) f.sim.img.var[i] = i % 3;
  f.finish(3);
  ranges(c, homothetyUsage, rotationUsage);
  f.in.npostProcessingPathMax = 3;
  c.maps();
}

void homothetyDrawn(Case &c) { oneByOne(c, 2, 0); }
void rotationDrawn(Case &c) { oneByOne(c, 0, 2); }
void bothDrawn(Case &c) { oneByOne(c, 2, 2); }
// a fixed homothety with a drawn rotation: three draws per transform
void rotationDrawnHomothetyFixed(Case &c) { oneByOne(c, 1, 2); }

// Two variables pasted node by node, data of variable 0 only.
void vectorBothDrawn(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({11, 10, 1}, 2, 6, 0.2, 0.4);
  std::vector<real> tv = ztest::noise(20 * 18, 2, 9);
  const std::vector<real> second = ztest::noise(20 * 18, 3, 4);
  tv.insert(tv.end(), second.begin(), second.end());
  f.addTrainingImage({20, 18, 1}, tv);
  for (int i = 0; i < 110; i += 7) f.sim.img.var[i] = 1.0;
  f.spp.simType = SIM_VARIABLE_VECTOR;
  f.finish(2);
  ranges(c, 2, 2);
  f.in.npostProcessingPathMax = 2;
  c.maps();
}

// Bounds on a third of the nodes, thinning 0.7 in the main and post-processing walks.
void inequalityRotationDrawn(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({12, 12, 1}, 1, 8, 0.2, 0.4);
  f.addTrainingImage({22, 22, 1}, ztest::noise(22 * 22, 4, 3));
  f.density.assign(1, 0.7);
  f.ppDensity.assign(1, 0.7);
  f.maxProp.assign(1, 0.5);
  f.finish(3);
  boundsEveryThird(c);
  f.finish(3);
  ranges(c, 0, 2);
  f.in.npostProcessingPathMax = 3;
  c.maps();
}

// Two training images chosen per node, a continuous 3-D variable with relative distance.
void continuousTwoImages3D(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({7, 6, 4}, 1, 10, 0.3, 0.3);
  std::vector<real> a = ztest::noise(12 * 11 * 7, 17, 6), b = ztest::noise(10 * 10 * 6, 11, 2);
  for (real &x : a) x = 0.25 * x + 0.125;
  for (real &x : b) x = 0.5 * x;
  f.addTrainingImage({12, 11, 7}, a);
  f.addTrainingImage({10, 10, 6}, b);
  ztest::allocImage(&f.pdf.img, {7, 6, 4}, 2);
  for (int i = 0; i < 168; i++) {
    f.pdf.img.var[i] = 0.3 + 0.003 * i;
    f.pdf.img.var[168 + i] = 1.0 - f.pdf.img.var[i];
  }
  f.distanceType.assign(1, 1);
  f.relative.assign(1, TRUE);
  f.unif.assign(1, FALSE);
  f.cwf.assign(1, 2.0);
  for (int i = 0; i < 168; i += 13) f.sim.img.var[i] = 1.5;
  f.finish(2);
  ranges(c, 2, 2);
  f.in.npostProcessingPathMax = 2;
  f.in.postProcessingTolerance = 0.05;
  c.maps();
}

const CaseBuild kCases[] = {{"homothety drawn", homothetyDrawn},
                            {"rotation drawn", rotationDrawn},
                            {"both drawn", bothDrawn},
                            {"rotation drawn, homothety fixed", rotationDrawnHomothetyFixed},
                            {"vector path, both drawn", vectorBothDrawn},
                            {"inequality, rotation drawn", inequalityRotationDrawn},
                            {"continuous, two images, 3-D", continuousTwoImages3D}};

// One thread gives the serial kernel's realization, flags, maps and report; 2 and 8 threads
// the same realization, flags and maps, and the report up to its error means.
TEST(OmpTransformKernel, EveryThreadCountEqualsTheSerialKernel) {
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 41);
    ASSERT_EQ(serial.code, 0) << s.name;
    EXPECT_NE(serial.report.find("Post-processing path"), std::string::npos) << s.name << ": runs post-processing";
    for (int nth : {1, 2, 8})
      expectSame(serial, runOmp(c, 41, nth), std::string(s.name) + ", threads " + std::to_string(nth), nth > 1);
  }
}

// The drawn ranges matter (another range, another realization), and the kernel never shares
// a scan: a scan-parallel count changes nothing.
TEST(OmpTransformKernel, RangesAreDrawnAndNoScanIsShared) {
  Case c;
  bothDrawn(c);
  const Outcome a = runOmp(c, 9, 4);
  c.f.angleRange[0][1] = 0.0;
  c.f.hRange[0][1] = c.f.hRange[1][1] = 0.0;
  const Outcome narrow = runOmp(c, 9, 4);
  ASSERT_EQ(narrow.code, 0);
  EXPECT_NE(a.bits, narrow.bits);
  c.f.angleRange[0][1] = kPi;
  c.f.hRange[0][1] = c.f.hRange[1][1] = log(2.0) - log(0.5);
  for (int nth : {1, 3})
    expectSame(a, runOmp(c, 9, nth, c.f.sim.img.nxyzv), "scan-parallel count, threads " + std::to_string(nth), true);
}

// An azimuth range given as an image (lower bound and width at each node) draws as the same
// range given as values, and a range that varies over the grid gives one realization for every
// thread count.
TEST(OmpTransformKernel, RangeImageDrawsAsRangeValues) {
  Case c;
  rotationDrawn(c);
  const Outcome fromValues = runOmp(c, 13, 2);
  ztest::OwnedImage range;
  ztest::allocImage(&range.img, {14, 12, 1}, 2);
  for (int i = 0; i < 168; i++) {
    range.img.var[i] = c.f.angleRange[0][0];
    range.img.var[168 + i] = c.f.angleRange[0][1];
  }
  c.azimuthImage = &range.img;
  c.f.in.rotationAzimuthImageFlag = TRUE;
  expectSame(fromValues, runOmp(c, 13, 3), "constant range image", true);
  for (int i = 0; i < 168; i++) {
    range.img.var[i] = (i % 14) * 0.1;
    range.img.var[168 + i] = (i / 14) * 0.05;
  }
  const Outcome varying = runOmp(c, 13, 1);
  EXPECT_NE(varying.bits, fromValues.bits);
  for (int nth : {2, 8})
    expectSame(varying, runOmp(c, 13, nth), "varying range image, threads " + std::to_string(nth), true);
}

// Synchronisation points stop every thread together and keep the realization.
TEST(OmpTransformKernel, SynchronisationPointsKeepTheRealization) {
  for (const CaseBuild &s : {kCases[2], kCases[4]}) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 5);
    c.syncPoints(7);
    for (int nth : {1, 3, 8}) expectSame(serial, runOmp(c, 5, nth), s.name + std::to_string(nth), nth > 1);
  }
}

// A progress callback that stops the run ends the kernel with its value, with and without
// synchronisation points; a job aborted before the call does nothing.
TEST(OmpTransformKernel, ProgressStopAndAbort) {
  for (bool sync : {false, true}) {
    Case c;
    bothDrawn(c);
    if (sync) c.syncPoints(7);
    c.f.callback = stopAtHalf;
    // which nodes are done before the threads see the stop depends on timing
    EXPECT_EQ(runOmpKernel(c, 2, 4, 0, nullptr), 7) << sync;
  }
  Case c;
  bothDrawn(c);
  c.f.abortBefore = true;
  EXPECT_EQ(runOmpKernel(c, 2, 4, 0, nullptr), -1000);
  for (int k = 0; k < c.f.sim.img.nxyzv; k++) {
    if (c.f.status[k] != 0) {
      ASSERT_EQ(c.f.sim.img.var[k], ZARN_MISSING_VALUE) << k;
    }
  }
}

// A path with nothing left to simulate writes nothing and runs no post-processing path.
TEST(OmpTransformKernel, NothingToSimulate) {
  Case c;
  rotationDrawn(c);
  c.f.pathStart = (int)c.f.path.size();
  FILE *rep = tmpfile();
  const Outcome o = collect(c, runOmpKernel(c, 3, 4, 0, rep), rep);
  ASSERT_EQ(o.code, 0);
  for (real x : o.errorMap) EXPECT_EQ(x, -1.0);
  EXPECT_NE(o.report.find("#post-processing path(s) done:   0"), std::string::npos) << o.report;
}

TEST(OmpTransformKernel, ErrorCodes) {
  struct Fault {
    const char *name;
    void (*make)(Case &);
    int nth;
    int code;
  };
  static ztest::OwnedImage oneVariable;
  const Fault faults[] = {
      {"no input", [](Case &c) { c.f.nullInput = true; }, 2, -40},
      {"no thread", [](Case &) {}, 0, -99},
      {"negative thread count", [](Case &) {}, -2, -99},
      {"sync without points", [](Case &c) { c.sync = true; }, 2, -1935},
      {"no status", [](Case &c) { c.f.nullStatus = true; }, 2, -20},
      // a range image holds the lower bound and the width: one variable is not a range
      {"range image of one variable",
       [](Case &c) {
         ztest::allocImage(&oneVariable.img, {14, 12, 1}, 1);
         std::fill(oneVariable.img.var, oneVariable.img.var + oneVariable.img.nxyzv, 0.0);
         c.azimuthImage = &oneVariable.img;
         c.f.in.rotationAzimuthImageFlag = TRUE;
       },
       2, -20},
  };
  for (const Fault &fault : faults) {
    Case c;
    bothDrawn(c);
    fault.make(c);
    EXPECT_EQ(runOmpKernel(c, 1, fault.nth, 0, nullptr), fault.code) << fault.name;
  }
}

// A training-image variable without an informed node gives its code instead of endless draws.
TEST(OmpTransformKernel, TrainingImageWithoutInformedNode) {
  Case c;
  KernelFixture &f = c.f;
  f.setGrid({6, 6, 1}, 1, 4, 0.2, 0.5);
  f.addTrainingImage({8, 8, 1}, std::vector<real>(64, ZARN_MISSING_VALUE));
  f.finish(2);
  ranges(c, 0, 2);
  for (int nth : {1, 4}) EXPECT_EQ(runOmpKernel(c, 1, nth, 0, nullptr), -547) << nth;
}

}  // namespace
