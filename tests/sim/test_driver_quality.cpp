// The serial entry point on a training image the test draws: class proportions and indicator
// variograms of the realizations, conditioning data honoured, realization seeds.
#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.hpp"

using ztest::DriverRun;

namespace {

TEST(SimDriverQuality, UnconditionalRunReproducesProportionsAndVariograms) {
  const int n = 60, nreal = 8, ncat = 3;
  DriverRun d(n, n, 90, 90, nreal);
  ASSERT_EQ(d.run(), 0);
  ASSERT_EQ(d.out.nreal, nreal);
  const std::vector<double> ref = ztest::proportions(d.tiValues.data(), 90 * 90, ncat);
  std::vector<std::vector<real>> reals;
  std::vector<double> mean(ncat, 0.0);
  for (int r = 0; r < nreal; r++) {
    reals.push_back(d.realization(r));
    const std::vector<double> p = ztest::proportions(reals.back().data(), n * n, ncat);
    for (int c = 0; c < ncat; c++) mean[c] += p[c] / nreal;
  }
  for (int c = 0; c < ncat; c++) EXPECT_NEAR(mean[c], ref[c], 0.035) << "class " << c;
  const double mismatch = ztest::variogramMismatch(reals, n, n, d.tiValues.data(), 90, 90, ncat);
  EXPECT_LT(mismatch, 0.25);
  printf("proportions TI %.3f %.3f %.3f, simulated %.3f %.3f %.3f; variogram mismatch %.3f\n", ref[0], ref[1], ref[2],
         mean[0], mean[1], mean[2], mismatch);
}

}  // namespace
