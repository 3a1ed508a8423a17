// The kernel with the arguments a run prepares in the cases where some are absent: bounds on one
// side only (the other array of the variable NULL), and no training-image node counts in a
// node-by-node run.
#include <gtest/gtest.h>

#include <vector>

#include "sim_kernel_fixture.hpp"

using ztest::KernelFixture;

namespace {

// The fixture's kernel call with the node counts and flags of the training images given.
int runWith(KernelFixture &f, int seed, int *nodeMissingCount, BOOLEAN **nodeMissingFlag, real **ineqMin,
            real **ineqMax) {
  for (int k = 0; k < f.sim.img.nxyzv; k++)
    if (f.status[k] != 0) f.sim.img.var[k] = ZARN_MISSING_VALUE;
  ZARNInitProgressMonitor(&f.pm);
  f.pm.nrealization = 1;
  const bool vec = f.spp.simType == SIM_VARIABLE_VECTOR;
  return ZARNSimOneReal(
      &f.in, f.ti.data(), &f.sim.img, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, f.status.data(), ineqMin != nullptr,
      ineqMin, ineqMax, (int)f.path.size(), f.path.data(), f.pathStart, vec ? (int)f.vectorPath.size() : 0,
      vec ? f.vectorPath.data() : nullptr, vec ? f.vectorPathStart : 0, 1, &f.sn, f.sn.size, f.offset.data(),
      f.offsetTiPtr.data(), f.start.data(), f.nbIndex.data(), f.unifFlagStorage, f.dataMean.data(),
      f.tiMean.data(), nullptr, f.missingPtr.data(), nodeMissingCount, nodeMissingFlag, FALSE, nullptr, seed,
      nullptr, &f.pm, f.callback);
}

// Three classes on a 9 x 9 image, a 6 x 6 grid to simulate.
void noisyCase(KernelFixture &f) {
  f.setGrid({6, 6, 1}, 1, 4, 0.25, 1.0);
  f.addTrainingImage({9, 9, 1}, ztest::noise(81, 3, 2));
}

TEST(SimKernelArguments, BoundsOnOneSideOnlyLeaveTheOtherArrayNull) {
  struct Case {
    const char *name;
    int status;
    bool lower;
    real bound;
  };
  // a lower bound of 2 allows class 2 only; an upper bound of 0 allows class 0 only
  const Case cases[] = {{"lower only", -1, true, 2.0}, {"upper only", -2, false, 0.0}};
  for (const Case &c : cases) {
    KernelFixture f;
    noisyCase(f);
    f.finish(2);
    std::vector<real> bound(36, 0.0);
    for (int i : {3, 14, 25}) {
      f.status[i] = c.status;
      bound[i] = c.bound;
    }
    f.finish(2);
    real *row = bound.data();
    real *none = nullptr;
    real **ineqMin = c.lower ? &row : &none, **ineqMax = c.lower ? &none : &row;
    ASSERT_EQ(runWith(f, 4, f.nodeMissingCount.data(), f.nodeMissingPtr.data(), ineqMin, ineqMax), 0) << c.name;
    for (int i : {3, 14, 25}) EXPECT_EQ(f.sim.img.var[i], c.bound) << c.name << " node " << i;
  }
}

TEST(SimKernelArguments, NodeByNodeRunNeedsNoNodeCounts) {
  KernelFixture f;
  noisyCase(f);
  f.finish(2);
  ASSERT_EQ(runWith(f, 9, f.nodeMissingCount.data(), f.nodeMissingPtr.data(), nullptr, nullptr), 0);
  const std::vector<real> withCounts = f.values();
  ASSERT_EQ(runWith(f, 9, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(f.values(), withCounts);
  // a variable-vector run still needs them
  f.spp.simType = SIM_VARIABLE_VECTOR;
  EXPECT_EQ(runWith(f, 9, nullptr, nullptr, nullptr, nullptr), -20);
}

}  // namespace
