// Raw-grid Euclidean distance transform: fixed cases, brute-force comparison on random
// anisotropic grids, and the OpenMP form against the serial one.
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <vector>

#include "analysis/zarn_analysis.h"

namespace {

struct Grid {
  int nx, ny, nz;
  real sx, sy, sz;
};

// Direct minimum over every source, the squared terms grouped as the separable passes add
// them: z term + (y term + x term).
std::vector<real> bruteForce(const Grid &g, bool flag, const std::vector<int> &mask) {
  const int n = g.nx * g.ny * g.nz;
  const real wx = g.sx * g.sx, wy = g.sy * g.sy, wz = g.sz * g.sz;
  std::vector<int> src;
  for (int c = 0; c < n; c++)
    if ((mask[c] == 0) == flag) src.push_back(c);
  const real none = (((real)g.ny * g.ny) * wy + ((real)g.nx * g.nx) * wx) + ((real)g.nz * g.nz) * wz;
  std::vector<real> out(n);
  for (int c = 0; c < n; c++) {
    int cx = c % g.nx, cy = (c / g.nx) % g.ny, cz = c / (g.nx * g.ny);
    real best = none;
    for (int s : src) {
      real dx = cx - s % g.nx, dy = cy - (s / g.nx) % g.ny, dz = cz - s / (g.nx * g.ny);
      real v = (dz * dz) * wz + ((dy * dy) * wy + (dx * dx) * wx);
      if (v < best) best = v;
    }
    out[c] = sqrt(best);
  }
  return out;
}

std::vector<real> transform(const Grid &g, bool flag, std::vector<int> mask, int nth = 0) {
  std::vector<real> d((size_t)g.nx * g.ny * g.nz, -1.0);
  int rc = nth == 0 ? ZARNDistanceEuclidean(g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, flag, mask.data(), d.data())
                    : ZARNOMPDistanceEuclidean(g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, flag, mask.data(), d.data(), nth);
  EXPECT_EQ(rc, 0);
  return d;
}

// Bitwise equality of two real arrays, reporting the first difference.
void expectSameBits(const std::vector<real> &a, const std::vector<real> &b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++)
    ASSERT_EQ(memcmp(&a[i], &b[i], sizeof(real)), 0) << "cell " << i << ": " << a[i] << " vs " << b[i];
}

TEST(DistanceEuclidean, FixedCases) {
  {  // column with sz = 0.5, one source at the bottom
    Grid g{1, 1, 6, 1.0, 1.0, 0.5};
    std::vector<int> mask(6, 1);
    mask[0] = 0;
    auto d = transform(g, TRUE, mask);
    for (int j = 0; j < 6; j++) EXPECT_EQ(d[j], 0.5 * j);
  }
  {  // unit cells, source at the origin
    Grid g{5, 5, 2, 1.0, 1.0, 1.0};
    std::vector<int> mask(50, 0);
    mask[0] = 1;
    auto d = transform(g, FALSE, mask);
    EXPECT_EQ(d[3 + 5 * 4], 5.0);
    EXPECT_EQ(d[1 + 5 * 1 + 25], sqrt(3.0));
  }
  {  // sx = 1, sy = 2
    Grid g{3, 3, 1, 1.0, 2.0, 1.0};
    std::vector<int> mask(9, 5);
    mask[0] = 0;
    auto d = transform(g, TRUE, mask);
    EXPECT_EQ(d[1 + 3], sqrt(5.0));
    EXPECT_EQ(d[3], 2.0);
  }
  {  // no source: the length of the full extent
    Grid g{4, 3, 2, 0.5, 1.5, 2.0};
    std::vector<int> mask(24, 0);
    auto d = transform(g, FALSE, mask);
    real h = sqrt((((real)3 * 3) * (1.5 * 1.5) + ((real)4 * 4) * (0.5 * 0.5)) + ((real)2 * 2) * (2.0 * 2.0));
    for (real v : d) EXPECT_EQ(v, h);
  }
  {  // every cell a source; -1 and 7 are sources with flag FALSE, non-sources with flag TRUE
    Grid g{3, 2, 2, 1.0, 1.0, 1.0};
    std::vector<int> mask(12, 0);
    for (int c = 0; c < 12; c++) mask[c] = (c % 2) ? -1 : 7;
    for (real v : transform(g, FALSE, mask)) EXPECT_EQ(v, 0.0);
    std::vector<real> d = transform(g, TRUE, mask);
    EXPECT_EQ(d[0], sqrt(((real)2 * 2 + (real)3 * 3) + (real)2 * 2));
  }
}

// Random grids with anisotropic cells and masks of every density, including none and all.
TEST(DistanceEuclidean, MatchesBruteForceBitForBit) {
  std::mt19937 gen(12345);
  std::uniform_int_distribution<int> dim(1, 11);
  std::uniform_real_distribution<real> cell(0.1, 3.0);
  std::uniform_real_distribution<real> unit(0.0, 1.0);
  const real densities[] = {0.0, 1.0, 0.002, 0.02, 0.1, 0.5, 0.9};
  int ncase = 0;
  for (int trial = 0; trial < 60; trial++) {
    Grid g{dim(gen), dim(gen), dim(gen), cell(gen), cell(gen), cell(gen)};
    if (trial % 5 == 0) g.sz = g.sx;  // exact ties between axes
    const int n = g.nx * g.ny * g.nz;
    for (real density : densities) {
      for (int flag = 0; flag < 2; flag++) {
        std::vector<int> mask(n);
        for (int c = 0; c < n; c++) {
          bool source = unit(gen) < density;
          mask[c] = (source == (flag != 0)) ? 0 : 1 + (c % 3) - 2 * (c % 2);
        }
        if (density > 0.0 && density < 0.01) mask[(int)(unit(gen) * n)] = flag ? 0 : 1;  // one source at least
        SCOPED_TRACE(testing::Message() << g.nx << "x" << g.ny << "x" << g.nz << " s=" << g.sx << "," << g.sy
                                        << "," << g.sz << " density " << density << " flag " << flag);
        auto d = transform(g, flag, mask);
        expectSameBits(d, bruteForce(g, flag, mask));
        ncase++;
      }
    }
  }
  EXPECT_EQ(ncase, 60 * 7 * 2);
}

TEST(DistanceEuclidean, ParallelEqualsSerial) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<real> unit(0.0, 1.0);
  const Grid grids[] = {{23, 17, 11, 0.7, 1.3, 2.1}, {1, 1, 40, 1.0, 1.0, 0.25}, {3, 2, 1, 1.0, 1.0, 1.0}};
  for (const Grid &g : grids) {
    const int n = g.nx * g.ny * g.nz;
    std::vector<int> mask(n);
    for (int c = 0; c < n; c++) mask[c] = unit(gen) < 0.05 ? 0 : 1;
    auto serial = transform(g, TRUE, mask);
    for (int nth : {1, 2, 3, 7, 8}) {
      SCOPED_TRACE(nth);
      expectSameBits(transform(g, TRUE, mask, nth), serial);
    }
  }
}

TEST(DistanceEuclidean, ScratchFailureLeavesOutputUntouched) {
  std::vector<int> mask(8, 0);
  std::vector<real> d(8, 42.0);
  EXPECT_EQ(ZARNOMPDistanceEuclidean(2, 2, 2, 1.0, 1.0, 1.0, TRUE, mask.data(), d.data(), 0), -3);
  EXPECT_EQ(ZARNOMPDistanceEuclidean(2, 2, 2, 1.0, 1.0, 1.0, TRUE, mask.data(), d.data(), -2), -3);
  for (real v : d) EXPECT_EQ(v, 42.0);
}

}  // namespace
