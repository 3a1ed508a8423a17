// The scan-parallel phase on scans long enough to be split into many chunks among the
// threads: whoever scans which chunk, and whatever bound the threads share while they scan,
// every thread count gives the serial realization, maps and report (scan counts included).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "omp_kernel_fixture.hpp"
#include "sim_kernel_fixture.hpp"

using ztest::KernelFixture;

namespace {

using namespace omptest;

// The fixture finished without post-processing, with its output maps, walked in increasing
// node order.
void finish(Case &c, int radius) {
  c.f.finish(radius);
  c.maps();
  c.f.in.npostProcessingPathMax = 0;
  c.unilateral();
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
  finish(c, 3);
}

// The same with a threshold that lets one mismatch count as exact: most scans end early,
// at a candidate in any chunk.
void categoricalExact(Case &c) {
  c.f.setGrid({14, 13, 1}, 1, 9, 0.2, 1.0);
  c.f.addTrainingImage({52, 50, 1}, ztest::noise(52 * 50, 2, 8));
  finish(c, 3);
}

// A window of some twelve thousand positions, events of up to `slots` slots on ncat categories,
// a data node every `every`.
void categoricalWide(Case &c, int slots, int ncat, int every, int radius) {
  c.f.setGrid({14, 13, 1}, 1, slots, 0.02, 1.0);
  c.f.addTrainingImage({120, 110, 1}, ztest::noise(120 * 110, ncat, 2 + ncat));
  for (int i = 0; i < 182; i += every) c.f.sim.img.var[i] = i % ncat;
  finish(c, radius);
}

// Up to 20 slots on three categories: past the candidates the serial walk scans first, most
// scans count the rest of the window, which the team splits into block ranges and decides as
// the serial walk does.
void categoricalCounted(Case &c) { categoricalWide(c, 20, 3, 11, 4); }

// Up to 40 slots on four categories: the best after the first candidates often has too many
// mismatches to count, and the rest of the scan goes back to chunks.
void categoricalUncounted(Case &c) { categoricalWide(c, 40, 4, 5, 5); }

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
  finish(c, 2);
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
  finish(c, 2);
}

// Bounds on a third of the nodes: candidates outside a bound are passed over in every chunk.
void inequality(Case &c) {
  KernelFixture &f = c.f;
  f.setGrid({12, 12, 1}, 1, 8, 0.1, 1.0);
  f.addTrainingImage({50, 50, 1}, ztest::noise(2500, 4, 3));
  f.maxProp.assign(1, 0.5);
  f.finish(3);
  boundsEveryThird(c);
  finish(c, 3);
}

const CaseBuild kCases[] = {{"categorical, ties", categoricalTies},
                            {"categorical, exact matches", categoricalExact},
                            {"categorical, window counted", categoricalCounted},
                            {"categorical, too many mismatches to count", categoricalUncounted},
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
        const std::string what = std::string(s.name) + ", seed " + std::to_string(seed) + ", threads " +
                                 std::to_string(nth);
        expectSame(serial, runOmp(c, seed, nth, c.f.sim.img.nxyzv), what, false);
      }
    }
  }
}

}  // namespace
