// Images and expectations shared by the tests of the moving averages.
#ifndef ZARN_TEST_MOVING_AVERAGE_FIXTURE_HPP
#define ZARN_TEST_MOVING_AVERAGE_FIXTURE_HPP

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "test_images.hpp"

namespace avgtest {

// Turns flat value lists into images and compares value arrays, either bit for bit or within a
// tolerance. makeImage fills a record that the caller owns, values copies the array back out, and
// the two expect helpers take such copies.
const real MISS = ZARN_MISSING_VALUE;

// Both operators hand out the inner record, so &image goes straight into calls that take a
// ZARN_IMAGE pointer. The address of the wrapper itself then needs std::addressof.
struct Image : ztest::OwnedImage {
  ZARN_IMAGE *operator&() { return &img; }
  ZARN_IMAGE *operator->() { return &img; }
};

inline void makeImage(ZARN_IMAGE *im, int nx, int ny, int nz, const std::vector<real> &values,
                      int nvar = 1, real sx = 1.0, real sy = 1.0, real sz = 1.0) {
  ASSERT_EQ(ztest::allocImage(im, {nx, ny, nz, sx, sy, sz, 1.0, 2.0, 3.0}, nvar, "var%d"), 0);
  ASSERT_EQ(values.size(), (size_t)im->nxyzv);
  memcpy(im->var, values.data(), values.size() * sizeof(real));
}

inline std::vector<real> values(ZARN_IMAGE *im) { return std::vector<real>(im->var, im->var + im->nxyzv); }

inline void expectSameBits(const std::vector<real> &a, const std::vector<real> &b, const std::string &what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_EQ(0, memcmp(&a[i], &b[i], sizeof(real))) << what << " at " << i << ": " << a[i] << " vs " << b[i];
}

inline void expectValues(const std::vector<real> &got, const std::vector<real> &want, const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); i++) {
    // A missing value must match exactly; the tolerance applies to the other nodes. A NaN in want
    // fails, since no difference with NaN is within 1e-12.
    if (want[i] == MISS)
      EXPECT_EQ(got[i], MISS) << what << " node " << i;
    else
      EXPECT_NEAR(got[i], want[i], 1e-12) << what << " node " << i;
  }
}

}  // namespace avgtest

#endif
