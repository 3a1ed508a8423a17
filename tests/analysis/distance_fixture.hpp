// Test fixtures of the morphology and distance tools: small images built from value lists,
// random images with missing and NaN values, and bitwise comparison of value arrays.
#ifndef ZARN_TEST_DISTANCE_FIXTURE_HPP
#define ZARN_TEST_DISTANCE_FIXTURE_HPP

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "test_images.hpp"

namespace distance_fixture {

const real kMissing = ZARN_MISSING_VALUE;

struct GridSpec {
  int nx, ny, nz;
  real sx, sy, sz;
};

// An image record that frees its members when it goes out of scope.
struct Image : ztest::OwnedImage {
  Image() = default;
  // nvar variables of nx*ny*nz values each, taken in order from values; variable i is named
  // "v<i>".
  Image(const GridSpec &g, int nvar, const std::vector<real> &values) {
    const ztest::GridShape shape{g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, 0.5, -2.0, 10.0};
    EXPECT_EQ(ztest::allocImage(&img, shape, nvar), 0);
    EXPECT_EQ(values.size(), (size_t)img.nxyzv);
    for (int i = 0; i < img.nxyzv; i++) img.var[i] = values[i];
  }
  ZARN_IMAGE *get() { return &img; }
  std::vector<real> values() const { return std::vector<real>(img.var, img.var + img.nxyzv); }
  real at(int iv, int ix, int iy, int iz) const {
    const ZARN_GRID &g = *img.grid;
    return img.var[(size_t)iv * g.nxyz + ix + (size_t)g.nx * iy + (size_t)g.nxy * iz];
  }
};

// Values drawn per node: missing with probability pMissing, NaN with probability pNan,
// otherwise foreground (1, or now and then another non-zero value) with probability pFore,
// else 0.
inline std::vector<real> randomValues(std::mt19937 &rng, size_t n, double pFore,
                                      double pMissing = 0.0, double pNan = 0.0) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<real> v(n);
  for (size_t i = 0; i < n; i++) {
    double a = u(rng);
    if (a < pMissing) v[i] = kMissing;
    else if (a < pMissing + pNan) v[i] = NAN;
    else if (u(rng) < pFore) v[i] = u(rng) < 0.9 ? 1.0 : -2.5;
    else v[i] = 0.0;
  }
  return v;
}

// Bitwise equality of two value arrays, reporting the first difference.
inline void expectSameBits(const std::vector<real> &a, const std::vector<real> &b,
                           const std::string &what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_EQ(memcmp(&a[i], &b[i], sizeof(real)), 0)
        << what << ": node " << i << ": " << a[i] << " vs " << b[i];
}

// The grid record of out equals that of in and the names carry the suffix.
inline void expectGridAndNames(const Image &in, const Image &out, const char *suffix) {
  ASSERT_NE(out.img.grid, nullptr);
  EXPECT_EQ(ZARNCmpGrid(in.img.grid, out.img.grid), 0);  // field by field: padding is not data
  EXPECT_EQ(out.img.nvar, in.img.nvar);
  EXPECT_EQ(out.img.nxyzv, in.img.nxyzv);
  for (int iv = 0; iv < in.img.nvar; iv++)
    EXPECT_EQ(std::string(out.img.varName[iv]), std::string(in.img.varName[iv]) + suffix);
}

}  // namespace distance_fixture

#endif
