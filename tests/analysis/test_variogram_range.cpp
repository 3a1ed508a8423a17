// Approximate variogram ranges: search rule against a direct reference, edge cases, and the
// threaded form against the serial one.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace {

// Checks the lag at which values along each axis stop being correlated, as returned by a serial
// and a threaded routine. The serial form is compared with a slow reference that applies the same
// search rule by plain loops, and with fields whose answer can be worked out by hand. The threaded
// form is then held to the serial results. Ranges are whole numbers of cells, so comparisons are
// exact.
const real M = ZARN_MISSING_VALUE;

// Values are stored with x varying fastest, then y, then z; M marks a missing cell.
struct Field {
  int nx, ny, nz;
  std::vector<real> v;
  real &at(int ix, int iy, int iz) { return v[ix + nx * (iy + ny * iz)]; }
};

// Direct reference: lag statistics by nested loops over (iz, iy, ix), coarse search, then the
// lags of the last coarse interval.
struct Reference {
  // Only a reference is kept, so the field must outlive this object.
  const Field &f;
  double c = 0;
  // Tests whether the mean product of pairs L cells apart is strictly below the threshold c. A lag
  // with no informed pair does not qualify, whatever the threshold.
  bool qualifies(int axis, int L) const {
    double s = 0;
    long n = 0;
    for (int iz = 0; iz < f.nz; iz++)
      for (int iy = 0; iy < f.ny; iy++)
        for (int ix = 0; ix < f.nx; ix++) {
          int jx = ix + (axis == 0) * L, jy = iy + (axis == 1) * L, jz = iz + (axis == 2) * L;
          // Pairs that would leave the grid are dropped, with no wrapping, so a line of N cells
          // offers N - L pairs.
          if (jx >= f.nx || jy >= f.ny || jz >= f.nz) continue;
          real a = f.v[ix + f.nx * (iy + f.ny * iz)], b = f.v[jx + f.nx * (jy + f.ny * jz)];
          if (a == M || b == M) continue;
          s += a * b;
          n++;
        }
    return n > 0 && s / n < c;
  }
  real range(int axis) const {
    int N = axis == 0 ? f.nx : axis == 1 ? f.ny : f.nz;
    if (N <= 1) return 0;
    // Integer division gives a step of 1 up to 19 cells, 2 from 20 and 6 at 100.
    int step = N / 20 + 1;
    for (int L = step; L < N; L += step)
      if (qualifies(axis, L)) {
        // The lag L - step has already failed or is zero, so only the lags strictly between are
        // left. With N = 40 the step is 3, and a hit at 9 leads to tests of 7 and 8; if neither
        // qualifies, 9 stands.
        for (int l = L - step + 1; l < L; l++)
          if (qualifies(axis, l)) return l;
        return L;
      }
    // No coarse lag qualified, so the range is the full axis length.
    return N;
  }
  Reference(const Field &field, double tol) : f(field) {
    double s1 = 0, s2 = 0;
    long n = 0;
    for (real x : f.v)
      if (x != M) { s1 += x; s2 += x * x; n++; }
    // a is the squared mean, and the threshold adds the fraction tol of the variance to it. A mean
    // product below it means that the covariance has dropped to about that fraction.
    double a = (s1 / n) * (s1 / n);
    c = (s2 / n - a) * tol + a;
  }
};

// An axis of one cell adds a constant 1, which callers may need to subtract.
Field cosine(int nx, int ny, int nz, double px, double py, double pz) {
  Field f{nx, ny, nz, std::vector<real>((size_t)nx * ny * nz)};
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      for (int ix = 0; ix < nx; ix++)
        f.at(ix, iy, iz) = cos(2 * M_PI * ix / px) + cos(2 * M_PI * iy / py) + cos(2 * M_PI * iz / pz);
  return f;
}

// Sums uniform noise over a cross in x and y, with coordinates clamped at the borders; z is not
// smoothed. Radius 0 leaves plain white noise, doubled because the centre counts once per arm.
Field smoothRandom(int nx, int ny, int nz, int radius, unsigned seed, double missing) {
  std::mt19937 gen(seed);
  std::vector<double> w((size_t)nx * ny * nz);
  for (double &x : w) x = std::uniform_real_distribution<double>(-1, 1)(gen);
  Field f{nx, ny, nz, std::vector<real>(w.size())};
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      for (int ix = 0; ix < nx; ix++) {
        double s = 0;
        for (int d = -radius; d <= radius; d++) {
          int jx = std::min(std::max(ix + d, 0), nx - 1);
          int jy = std::min(std::max(iy + d, 0), ny - 1);
          s += w[jx + nx * (iy + ny * iz)] + w[ix + nx * (jy + ny * iz)];
        }
        // The offset moves the mean away from zero, so the squared mean in the threshold matters.
        f.at(ix, iy, iz) = (std::uniform_real_distribution<double>(0, 1)(gen) < missing) ? M : s + 0.3;
      }
  return f;
}

struct Result {
  int code;
  real rx, ry, rz;
};

Result serial(Field &f, double tol) {
  Result r{};
  r.code = ZARNComputeVariogramRangeApprox(f.nx, f.ny, f.nz, f.v.data(), tol, &r.rx, &r.ry, &r.rz);
  return r;
}

Result threaded(Field &f, double tol, int nth) {
  Result r{};
  r.code = ZARNOMPComputeVariogramRangeApprox(f.nx, f.ny, f.nz, f.v.data(), tol, &r.rx, &r.ry, &r.rz, nth);
  return r;
}

TEST(VariogramRange, SearchRuleMatchesTheReference) {
  struct Case {
    const char *what;
    Field f;
    double tol;
  };
  std::vector<Case> cases;
  cases.push_back({"cosines, step 1 and 6", cosine(100, 10, 19, 60, 8, 14), 0.05});
  cases.push_back({"cosines, step 2 and 3", cosine(20, 40, 2, 9, 31, 4), 0.05});
  cases.push_back({"smooth random, 5 % missing", smoothRandom(57, 43, 3, 4, 1, 0.05), 0.05});
  cases.push_back({"smooth random, high tolerance", smoothRandom(80, 21, 1, 6, 2, 0.2), 0.5});
  cases.push_back({"white noise", smoothRandom(33, 33, 33, 0, 3, 0.0), 0.05});
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    Reference ref(c.f, c.tol);
    Result r = serial(c.f, c.tol);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.rx, ref.range(0));
    EXPECT_EQ(r.ry, ref.range(1));
    EXPECT_EQ(r.rz, ref.range(2));
  }
}

TEST(VariogramRange, KnownRanges) {
  // nx = 100: coarse lags 6, 12, 18; 18 is the first to qualify, and 15 is the first lag of
  // 13 .. 17 to fall below the threshold.
  Field f = cosine(100, 1, 1, 60, 1, 1);
  for (real &x : f.v) x -= 2;  // remove the constant cosines of the flat axes
  Result r = serial(f, 0.05);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rx, 15);
  EXPECT_EQ(r.ry, 0);
  EXPECT_EQ(r.rz, 0);

  // Period 6 along x: every coarse lag is a whole period, so the dips at lags 2 to 4 are not
  // seen and the range is the axis length.
  Field p = cosine(100, 1, 1, 6, 1, 1);
  for (real &x : p.v) x -= 2;
  r = serial(p, 0.05);
  EXPECT_EQ(r.rx, 100);

  // Constant along each row, different between rows: never qualifies along x.
  Field rows{12, 5, 1, std::vector<real>(60)};
  for (int iy = 0; iy < 5; iy++)
    for (int ix = 0; ix < 12; ix++) rows.at(ix, iy, 0) = iy * iy - 3.0;
  // The rows hold -3, -2, 1, 6 and 13, with mean 3 and mean square 43.8. The threshold is 9 + 0.05
  // * 34.8 = 10.74, while the mean product along x is 43.8 at every lag.
  r = serial(rows, 0.05);
  EXPECT_EQ(r.rx, 12);

  // Lag 1 has no pair with both values informed; lag 2 qualifies.
  Field holes{10, 1, 1, {1, M, -1, M, 1, M, -1, M, 1, M}};
  // The five informed values have mean 0.2 and mean square 1, so the threshold is 0.04 + 0.05 *
  // 0.96 = 0.088. Every informed pair at lag 2 multiplies to -1, well below it.
  r = serial(holes, 0.05);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.rx, 2);
}

TEST(VariogramRange, NotApplicable) {
  Field missing{3, 2, 1, std::vector<real>(6, M)};
  struct Case {
    const char *what;
    int nx, ny, nz;
    real *v;
  };
  const std::vector<Case> cases = {
      {"every value missing", 3, 2, 1, missing.v.data()},
      {"no cell along x", 0, 2, 1, missing.v.data()},
      {"negative size", -1, -2, 1, missing.v.data()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Here 0 selects the serial form; the other counts go to the threaded one.
    for (int nth : {0, 1, 4}) {
      // The ranges start at 9 to show that a failing call resets them to zero.
      real rx = 9, ry = 9, rz = 9;
      int code = nth == 0 ? ZARNComputeVariogramRangeApprox(c.nx, c.ny, c.nz, c.v, 0.05, &rx, &ry, &rz)
                          : ZARNOMPComputeVariogramRangeApprox(c.nx, c.ny, c.nz, c.v, 0.05, &rx, &ry, &rz, nth);
      EXPECT_EQ(code, -1061);
      EXPECT_EQ(rx, 0); EXPECT_EQ(ry, 0); EXPECT_EQ(rz, 0);
    }
  }
  Field one{1, 1, 1, {4}};
  real rx, ry, rz;
  // The cell is informed, so the refusal comes from the thread count of 0 and not from the data.
  EXPECT_EQ(ZARNOMPComputeVariogramRangeApprox(1, 1, 1, one.v.data(), 0.05, &rx, &ry, &rz, 0), -3);
}

TEST(VariogramRange, ThreadedFormAgreesWithSerial) {
  // Smooth fields, and categorical training images: channels and a 3-D checkerboard.
  std::vector<Field> fields = {cosine(100, 10, 19, 60, 8, 14), smoothRandom(57, 43, 3, 4, 1, 0.05),
                               smoothRandom(64, 7, 5, 2, 9, 0.3),
                               Field{250, 250, 1, ztest::channelImage(250, 250, 5)},
                               Field{40, 40, 40, ztest::checkerboardImage(40, 40, 40, 6)}};
  for (size_t k = 0; k < fields.size(); k++) {
    Result s = serial(fields[k], 0.05);
    ASSERT_EQ(s.code, 0);
    // Some counts exceed the number of z layers, which is 1 or 3 in some fields, so the result
    // must not depend on how the work can be divided.
    for (int nth : {1, 2, 3, 7, 8}) {
      Result t = threaded(fields[k], 0.05, nth);
      ASSERT_EQ(t.code, 0);
      EXPECT_EQ(t.rx, s.rx) << k << " " << nth;
      EXPECT_EQ(t.ry, s.ry) << k << " " << nth;
      EXPECT_EQ(t.rz, s.rz) << k << " " << nth;
    }
  }
}

}  // namespace
