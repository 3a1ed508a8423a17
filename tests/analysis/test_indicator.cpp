// Interval indicators: the class rules on a hand-made row of values, the three forms against
// each other, and the OpenMP form for several thread counts.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "connectivity_reference.hpp"

namespace {

using testref::OutImage;
using testref::TestImage;

const real M = ZARN_MISSING_VALUE;

struct IndicatorCase {
  const char *what;
  bool complement;
  int nint;
  // Bounds are paired by index: interval i runs from inf[i] to sup[i]. Both vectors must hold at
  // least nint entries.
  std::vector<real> inf, sup;
  // These flags apply to all intervals of the case at once. A strict bound excludes the value
  // equal to it.
  bool strictInf, strictSup;
  std::vector<real> expected;  // indicator of the row below
};

// The row every case reads: bounds, a NaN and a missing node.
const std::vector<real> kRow = {0.0, 1.0, 1.5, 2.0, 3.0, 5.0, NAN, M, -4.0};

TEST(Indicator, ClassRules) {
  // With [1, 2] the row gives 1 at the values 1.0, 1.5 and 2.0. NaN lies in no interval, so it
  // gets 0, or 1 under complement, while a missing node stays missing either way. A count of 0
  // under complement selects all known nodes, but a negative count selects none.
  const std::vector<IndicatorCase> cases = {
      {"closed interval keeps both bounds", false, 1, {1.0}, {2.0}, false, false,
       {0, 1, 1, 1, 0, 0, 0, M, 0}},
      {"strict lower bound", false, 1, {1.0}, {2.0}, true, false, {0, 0, 1, 1, 0, 0, 0, M, 0}},
      {"strict upper bound", false, 1, {1.0}, {2.0}, false, true, {0, 1, 1, 0, 0, 0, 0, M, 0}},
      {"both strict", false, 1, {1.0}, {2.0}, true, true, {0, 0, 1, 0, 0, 0, 0, M, 0}},
      {"complement", true, 1, {1.0}, {2.0}, false, false, {1, 0, 0, 0, 1, 1, 1, M, 1}},
      {"complement of strict", true, 1, {1.0}, {2.0}, true, true, {1, 1, 0, 1, 1, 1, 1, M, 1}},
      {"overlapping intervals count once", false, 2, {0.0, 1.0}, {2.0, 3.0}, false, false,
       {1, 1, 1, 1, 1, 0, 0, M, 0}},
      {"inf above sup holds nothing", false, 2, {3.0, 5.0}, {1.0, 5.0}, false, false,
       {0, 0, 0, 0, 0, 1, 0, M, 0}},
      {"equal strict bounds hold nothing", false, 1, {2.0}, {2.0}, true, false,
       {0, 0, 0, 0, 0, 0, 0, M, 0}},
      {"no interval", false, 0, {}, {}, false, false, {0, 0, 0, 0, 0, 0, 0, M, 0}},
      {"no interval, complement", true, 0, {}, {}, false, false, {1, 1, 1, 1, 1, 1, 1, M, 1}},
      {"negative count selects nothing", true, -1, {}, {}, false, false,
       {0, 0, 0, 0, 0, 0, 0, M, 0}},
      {"missing value as a bound", false, 1, {M}, {0.0}, false, false,
       {1, 0, 0, 0, 0, 0, 0, M, 1}},
  };
  TestImage in((int)kRow.size(), 1, 1, 2);
  // The row goes into variable 1, which starts kRow.size() values into the array, so the variable
  // index passed below has to pick the right block.
  for (size_t i = 0; i < kRow.size(); i++) in.img.var[kRow.size() + i] = kRow[i];
  for (const IndicatorCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The functions take non-const pointers. For the cases without intervals the vectors are
    // empty, and these pointers must not be read.
    real *inf = const_cast<real *>(c.inf.data()), *sup = const_cast<real *>(c.sup.data());
    int expectedCount = 0;
    // Counts the ones alone, so a missing node adds nothing to the expected number of cells.
    for (real e : c.expected) expectedCount += e == 1.0;

    OutImage out;
    // -7 cannot be a count, so a call that forgets to write its result is noticed.
    int ncell = -7;
    ASSERT_EQ(ZARNImageIndicator(&in.img, &out.img, 1, c.complement, c.nint, inf, sup,
                                 c.strictInf, c.strictSup, &ncell), 0);
    EXPECT_EQ(ncell, expectedCount);
    ASSERT_EQ(out.img.nvar, 1);
    EXPECT_EQ(out.img.nxyzv, (int)kRow.size());
    // The name is built from the selected variable, v1, although it is variable 0 of the output.
    EXPECT_STREQ(out.img.varName[0], "v1_indicator");
    EXPECT_EQ(ZARNCmpGrid(out.img.grid, in.img.grid), 0);
    for (size_t i = 0; i < kRow.size(); i++) EXPECT_EQ(out.img.var[i], c.expected[i]) << i;

    // More threads than nodes.
    OutImage omp;
    int ompCell = -7;
    // Sixteen threads for nine nodes leave some threads without work, and these must not disturb
    // the count or the values.
    ASSERT_EQ(ZARNOMPImageIndicator(&in.img, &omp.img, 1, c.complement, c.nint, inf, sup,
                                    c.strictInf, c.strictSup, &ompCell, 16), 0);
    EXPECT_EQ(ompCell, expectedCount);
    for (size_t i = 0; i < kRow.size(); i++) EXPECT_EQ(omp.img.var[i], c.expected[i]) << i;

    // The fill value 42 differs from 0, 1 and the missing value, so an entry left unwritten shows
    // up. The vector form writes integers, with a missing node as M converted to int.
    std::vector<int> vec(kRow.size(), 42);
    int vcell = -7;
    ASSERT_EQ(ZARNImageIndicatorVector(&in.img, vec.data(), 1, c.complement, c.nint, inf, sup,
                                       c.strictInf, c.strictSup, &vcell), 0);
    EXPECT_EQ(vcell, expectedCount);
    for (size_t i = 0; i < kRow.size(); i++) EXPECT_EQ(vec[i], (int)c.expected[i]) << i;
  }
}

TEST(Indicator, VariableIndexOutOfRangeWritesNothing) {
  TestImage in(3, 1, 1, 2);
  real inf = 0, sup = 1;
  // The image has variables 0 and 1, so these are the nearest invalid indices on either side.
  for (int iv : {-1, 2}) {
    OutImage out;
    int ncell = -7;
    std::vector<int> vec(3, 42);
    EXPECT_EQ(ZARNImageIndicator(&in.img, &out.img, iv, FALSE, 1, &inf, &sup, FALSE, FALSE,
                                 &ncell), -1100);
    // A null grid shows that the index is refused before the output image is allocated.
    EXPECT_EQ(out.img.grid, nullptr);
    EXPECT_EQ(ZARNOMPImageIndicator(&in.img, &out.img, iv, FALSE, 1, &inf, &sup, FALSE, FALSE,
                                    &ncell, 2), -1100);
    EXPECT_EQ(out.img.grid, nullptr);
    EXPECT_EQ(ZARNImageIndicatorVector(&in.img, vec.data(), iv, FALSE, 1, &inf, &sup, FALSE,
                                       FALSE, &ncell), -1100);
    EXPECT_EQ(ncell, -7);
    EXPECT_EQ(vec, std::vector<int>(3, 42));
  }
}

TEST(Indicator, OpenMPEqualsSerial) {
  std::mt19937 rng(11);
  testref::Shape s{9, 7, 5};
  TestImage in(s.nx, s.ny, s.nz);
  std::uniform_real_distribution<double> u(-1.0, 4.0);
  // Every thirteenth node is missing, starting with node 0, and the remaining values reach beyond
  // both intervals on each side.
  for (int i = 0; i < s.n(); i++) in.img.var[i] = i % 13 == 0 ? M : u(rng);
  real inf[2] = {0.0, 2.5}, sup[2] = {1.0, 3.0};
  for (int mode = 0; mode < 8; mode++) {
    // The three bits of mode run through all combinations of the flags. Mode 5, for example, is
    // binary 101: strict lower bounds with complement, and closed upper bounds.
    BOOLEAN si = mode & 4, ss = mode & 2, cf = mode & 1;
    OutImage ref;
    int refCount;
    ASSERT_EQ(ZARNImageIndicator(&in.img, &ref.img, 0, cf, 2, inf, sup, si, ss, &refCount), 0);
    for (int nth : {1, 2, 3, 8}) {
      SCOPED_TRACE(nth);
      OutImage out;
      int count = -1;
      ASSERT_EQ(ZARNOMPImageIndicator(&in.img, &out.img, 0, cf, 2, inf, sup, si, ss, &count,
                                      nth), 0);
      // The count is compared as well as the values, because the threads have to combine their
      // partial counts into one.
      EXPECT_EQ(count, refCount);
      EXPECT_EQ(memcmp(out.img.var, ref.img.var, sizeof(real) * s.n()), 0);
      EXPECT_STREQ(out.img.varName[0], ref.img.varName[0]);
    }
  }
}

TEST(Indicator, ImageFormsRefuseAnEmptyGrid) {
  TestImage in(2, 1, 1);
  // Only nx changes, so nxy keeps its old value of 2 while 0 * 1 is 0. That mismatch is what the
  // first call reports.
  in.img.grid->nx = 0;
  real inf = 0, sup = 1;
  int ncell = -7;
  OutImage a, b;
  // Counts left from the old size do not describe the grid: the image is refused as such.
  EXPECT_EQ(ZARNImageIndicator(&in.img, &a.img, 0, FALSE, 1, &inf, &sup, FALSE, FALSE, &ncell),
            -612);
  // Now the counts agree with an empty grid, so the consistency check passes and the refusal comes
  // from the emptiness itself, with another code.
  in.img.grid->nxy = in.img.grid->nxyz = in.img.nxyzv = 0;
  EXPECT_EQ(ZARNImageIndicator(&in.img, &a.img, 0, FALSE, 1, &inf, &sup, FALSE, FALSE, &ncell),
            -3);
  EXPECT_EQ(ZARNOMPImageIndicator(&in.img, &b.img, 0, FALSE, 1, &inf, &sup, FALSE, FALSE,
                                  &ncell, 2), -3);
  EXPECT_EQ(ncell, -7);
}

}  // namespace
