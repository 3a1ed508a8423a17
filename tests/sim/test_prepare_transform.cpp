// Homothety and rotation pre-transforms of values and images.
#include <gtest/gtest.h>

#include <math.h>

#include "prepare_fixture.hpp"

using namespace ztest;

namespace {

const real kPi = 3.14159265358979323846;

}  // namespace

// Fixed values and ranges, per axis; usage 0 leaves the values alone.
TEST(PrepareTransform, Values) {
  real x[2] = {2.0, 0}, y[2] = {0.5, 2.0}, z[2] = {4.0, 8.0};
  ASSERT_EQ(ZARNSimTransformHomothetyValue(1, x, NULL, NULL, NULL, NULL), 0);
  EXPECT_EQ(x[0], 0.5);
  ASSERT_EQ(ZARNSimTransformHomothetyValue(2, NULL, y, NULL, NULL, NULL), 0);
  EXPECT_EQ(y[0], log(0.5));
  EXPECT_EQ(y[1], log(2.0) - log(0.5));
  EXPECT_NEAR(y[1], log(4.0), 1e-15);
  ASSERT_EQ(ZARNSimTransformHomothetyValue(0, z, z, z, NULL, NULL), 0);
  EXPECT_EQ(z[0], 4.0);
  EXPECT_EQ(z[1], 8.0);

  real a[1] = {90.0}, d[2] = {-30.0, 30.0};
  ASSERT_EQ(ZARNSimTransformRotationValue(1, a, NULL, NULL, NULL, NULL), 0);
  EXPECT_NEAR(a[0], kPi / 2, 1e-15);
  ASSERT_EQ(ZARNSimTransformRotationValue(2, NULL, d, NULL, NULL, NULL), 0);
  EXPECT_NEAR(d[0], -kPi / 6, 1e-15);
  EXPECT_NEAR(d[1], kPi / 3, 1e-15);

  // A fixed ratio is inverted again by a second run on the same input.
  ASSERT_EQ(ZARNSimTransformHomothetyValue(1, x, NULL, NULL, NULL, NULL), 0);
  EXPECT_EQ(x[0], 2.0);
}

// Images: masked nodes (mask value exactly 0) keep their raw values, NaN masks do not mask.
TEST(PrepareTransform, ImagesUnderMask) {
  const GridShape g{3, 1, 1};
  ZARN_IMAGE *mask = newImage(g, {"m"});
  setVar(mask, 0, {1.0, 0.0, NAN});
  ZARN_IMAGE *range = newImage(g, {"lo", "hi"});
  setVar(range, 0, {0.5, 0.5, 1.0});
  setVar(range, 1, {2.0, 2.0, 4.0});
  ZARN_IMAGE *fixed = newImage(g, {"r"});
  setVar(fixed, 0, {2.0, 4.0, 8.0});
  ZARN_IMAGE *angle = newImage(g, {"lo", "hi"});
  setVar(angle, 0, {-30.0, -30.0, 0.0});
  setVar(angle, 1, {30.0, 30.0, 90.0});

  ASSERT_EQ(ZARNSimTransformHomothetyImage(2, mask, range, NULL, NULL, NULL, NULL), 0);
  EXPECT_EQ(varOf(range, 0), (std::vector<real>{log(0.5), 0.5, 0.0}));
  EXPECT_EQ(varOf(range, 1), (std::vector<real>{log(2.0) - log(0.5), 2.0, log(4.0)}));
  ASSERT_EQ(ZARNSimTransformHomothetyImage(1, mask, NULL, fixed, NULL, NULL, NULL), 0);
  EXPECT_EQ(varOf(fixed, 0), (std::vector<real>{0.5, 4.0, 0.125}));
  ASSERT_EQ(ZARNSimTransformHomothetyImage(0, NULL, fixed, fixed, fixed, NULL, NULL), 0);
  EXPECT_EQ(varOf(fixed, 0), (std::vector<real>{0.5, 4.0, 0.125}));
  ASSERT_EQ(ZARNSimTransformRotationImage(2, NULL, NULL, NULL, angle, NULL, NULL), 0);
  EXPECT_NEAR(angle->var[1], -kPi / 6, 1e-15);
  EXPECT_NEAR(angle->var[3 + 1], kPi / 3, 1e-15);
  EXPECT_NEAR(angle->var[3 + 2], kPi / 2, 1e-15);

  for (ZARN_IMAGE *img : {mask, range, fixed, angle}) {
    ZARNFreeImage(img);
    ZARNFree(img);
  }
}
