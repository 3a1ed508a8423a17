// Image forms of the pyramid reduce and expand: output grid, names, per-axis error codes, the
// default minimal weight, per-variable independence and the OpenMP forms.
#include <gtest/gtest.h>

#include <random>
#include <string.h>
#include <string>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace {

const real M = ZARN_MISSING_VALUE;

// An image of nvar variables on an nx*ny*nz grid with spacing s and origin o.
struct Image : ztest::OwnedImage {
  // A constructor cannot use ASSERT, which returns from the function, so a failed allocation is
  // reported by EXPECT and the test goes on. One spacing and one origin serve all three axes.
  Image(int nx, int ny, int nz, int nvar, real s = 1.0, real o = 0.0) {
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz, s, s, s, o, o, o}, nvar), 0);
  }
};

using Out = ztest::OwnedImage;

// The shape shared by the serial reduce and expand, which lets a test loop over forms. The OpenMP
// functions take a thread count as well, so they need the wrappers below.
typedef int (*Form)(ZARN_IMAGE *, ZARN_IMAGE *, int, int, int, real, real, real, real);

// Fixes the thread count at 3 to fit the Form signature.
int reduceOmp3(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz, real ax, real ay, real az, real mw) {
  return ZARNOMPImagePyramidReduce(in, out, kx, ky, kz, ax, ay, az, mw, 3);
}
int expandOmp3(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz, real ax, real ay, real az, real mw) {
  return ZARNOMPImagePyramidExpand(in, out, kx, ky, kz, ax, ay, az, mw, 3);
}

TEST(ImagePyramid, ReduceLineGridAndValues) {
  Image in(9, 1, 1, 1);
  // Squares make the values uneven, and the missing node in the middle sends the reduction through
  // its handling of gaps.
  for (int i = 0; i < 9; i++) in.img.var[i] = (i == 4) ? M : (real)(i * i);
  for (Form f : {(Form)ZARNImagePyramidReduce, (Form)reduceOmp3}) {
    Out out;
    // A factor of 0 leaves its axis as it is, so y and z keep one node. The negative values after
    // the factors ask for the defaults.
    ASSERT_EQ(f(&in.img, &out.img, 2, 0, 0, -1.0, -1.0, -1.0, -1.0), 0);
    ZARN_GRID *g = out.img.grid;
    EXPECT_EQ(g->nx, 5);
    EXPECT_EQ(g->ny, 1);
    EXPECT_EQ(g->nxyz, 5);
    // The total length of the axis is kept: 9 nodes of spacing 1.0 spread over 5 nodes give 9 / 5
    // = 1.8. The origin does not move.
    EXPECT_EQ(g->sx, 1.8);
    EXPECT_EQ(g->sy, 1.0);
    EXPECT_EQ(g->ox, 0.0);
    EXPECT_EQ(out.img.nvar, 1);
    EXPECT_EQ(out.img.nxyzv, 5);
    EXPECT_STREQ(out.img.varName[0], "v0_GPred");
    // The kernel's reduce of the same line with the default minimal weight.
    real w[3], o[5], wt[5];
    // A factor of 2 fills three weights, which is why w has 3 entries.
    ZARNPyramidWeight(2, w, -1.0);
    ASSERT_EQ(ZARNPyramidReduce(in.img.var, 9, 1, 1, 2, 0, 0, w, nullptr, nullptr, 0, 0, 0, 5, 1, 1, o, wt, 0.6), 0);
    // The comparison is bit for bit, so the image form has to go through the same arithmetic as
    // the direct kernel call with 0.6.
    EXPECT_EQ(memcmp(o, out.img.var, sizeof(o)), 0);
  }
}

TEST(ImagePyramid, ExpandLineAndFactorsZero) {
  Image in(3, 1, 1, 1, 1.0, -2.5);
  in.img.var[0] = 1;
  in.img.var[1] = 2;
  in.img.var[2] = 3;
  for (Form f : {(Form)ZARNImagePyramidExpand, (Form)expandOmp3}) {
    Out out;
    ASSERT_EQ(f(&in.img, &out.img, 2, 0, 0, -1.0, -1.0, -1.0, -1.0), 0);
    EXPECT_EQ(out.img.grid->nx, 5);
    // Three nodes become five over the same length, so the spacing is 3 * 1.0 / 5 = 0.6, and the
    // origin stays at -2.5.
    EXPECT_EQ(out.img.grid->sx, 0.6);
    EXPECT_EQ(out.img.grid->ox, -2.5);
    EXPECT_STREQ(out.img.varName[0], "v0_GPexp");
    // The inner odd nodes are midpoints, 1.5 and 2.5. The ends are drawn towards their neighbours,
    // 1 to 1.125 and 3 to 2.875.
    const real expected[5] = {1.125, 1.5, 2, 2.5, 2.875};
    EXPECT_EQ(memcmp(out.img.var, expected, sizeof(expected)), 0);
  }
  // Factors 0: same values, suffixed names, spacing (n s) / n.
  Image three(3, 2, 1, 2, 0.1, 4.0);
  // The array holds 12 values, 6 nodes for each of two variables. Indices 0, 5 and 10 are missing,
  // so both variables have gaps that must come through unchanged.
  for (int i = 0; i < 12; i++) three.img.var[i] = i % 5 == 0 ? M : 0.5 * i;
  for (Form f : {(Form)ZARNImagePyramidReduce, (Form)ZARNImagePyramidExpand}) {
    Out out;
    // A minimal weight of 0.0 is accepted here because all factors are 0; with a nonzero factor it
    // is an error, as the next test shows.
    ASSERT_EQ(f(&three.img, &out.img, 0, 0, 0, -1.0, -1.0, -1.0, 0.0), 0);
    EXPECT_EQ(memcmp(out.img.var, three.img.var, 12 * sizeof(real)), 0);
    // The expected spacing is written as the product and quotient because the comparison is exact
    // and the rounded result need not equal the literal 0.1.
    EXPECT_EQ(out.img.grid->sx, (3 * 0.1) / 3);
    EXPECT_EQ(out.img.grid->sy, (2 * 0.1) / 2);
    EXPECT_EQ(out.img.grid->oz, 4.0);
  }
}

TEST(ImagePyramid, ErrorCodesPerAxisAndMinimalWeight) {
  Image in(5, 1, 1, 1);
  for (int i = 0; i < 5; i++) in.img.var[i] = i;
  struct Case {
    bool reduce;
    int kx, ky, kz;
    real minWeight;
    // The expected code depends on the axis and the direction. A factor too large for its axis is
    // refused, such as 5 on 5 nodes or 1 on a single node. A zero weight is refused once a factor
    // is nonzero, while 1e-10 passes.
    int rc;
  } cases[] = {
      {true, -1, 0, 0, -1.0, -3502},  {true, 0, -1, 0, -1.0, -3503}, {true, 0, 0, -2, -1.0, -3504},
      {true, 5, 0, 0, -1.0, -3506},   {true, 0, 1, 0, -1.0, -3507},  {true, 0, 0, 1, -1.0, -3508},
      {true, 2, 0, 0, 0.0, -3509},    {true, 0, 0, 0, 0.0, 0},        {false, -1, 0, 0, -1.0, -3512},
      {false, 0, -1, 0, -1.0, -3513}, {false, 0, 0, -1, -1.0, -3514}, {false, 0, 1, 0, -1.0, -3517},
      {false, 0, 0, 2, -1.0, -3518},  {false, 2, 0, 0, 0.0, -3519},   {false, 2, 0, 0, 1e-10, 0},
  };
  for (const Case &c : cases) {
    Out out;
    int rc = c.reduce ? ZARNImagePyramidReduce(&in.img, &out.img, c.kx, c.ky, c.kz, -1, -1, -1, c.minWeight)
                      : ZARNImagePyramidExpand(&in.img, &out.img, c.kx, c.ky, c.kz, -1, -1, -1, c.minWeight);
    EXPECT_EQ(rc, c.rc) << c.reduce << " " << c.kx << " " << c.ky << " " << c.kz;
    // A dimension failure allocates nothing.
    if (c.rc <= -3502 && c.rc != -3509 && c.rc != -3519) {
      // The two minimal weight codes, -3509 and -3519, are left out of this check, so nothing is
      // claimed about the output grid after them.
      EXPECT_EQ(out.img.grid, nullptr);
    }
  }
  // A negative minimal weight is the default 0.6.
  Image gap(5, 1, 1, 1);
  // Reduced node 1 is centred on input node 2, which is missing, as is node 1. The weight gathered
  // from the known nodes stays below 0.6, so the result is missing, as the last line of the test
  // checks.
  const real v[5] = {1, M, M, 4, 5};
  memcpy(gap.img.var, v, sizeof(v));
  Out a, b;
  ASSERT_EQ(ZARNImagePyramidReduce(&gap.img, &a.img, 2, 0, 0, -1, -1, -1, -1.0), 0);
  ASSERT_EQ(ZARNImagePyramidReduce(&gap.img, &b.img, 2, 0, 0, -1, -1, -1, 0.6), 0);
  // Five nodes reduce to three, hence the three values compared.
  EXPECT_EQ(memcmp(a.img.var, b.img.var, 3 * sizeof(real)), 0);
  EXPECT_EQ(a.img.var[1], M);
}

TEST(ImagePyramid, VariablesAreIndependentAndOpenMPEqualsSerial) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<real> val(0.0, 10.0), u(0.0, 1.0);
  const int nx = 14, ny = 9, nz = 6, n = nx * ny * nz;
  Image multi(nx, ny, nz, 3, 0.5, 1.0);
  // The three variables lie one after the other in blocks of n. About a fifth of the values are
  // missing, at different places in each variable, so a gap leaking from one to another would
  // show.
  for (int i = 0; i < 3 * n; i++) multi.img.var[i] = u(gen) < 0.2 ? M : val(gen);
  for (bool reduce : {true, false}) {
    Out all;
    // The factors and the one explicit weight parameter differ between the axes, so mixing up two
    // axes would change the result.
    int rc = reduce ? ZARNImagePyramidReduce(&multi.img, &all.img, 3, 2, 1, 0.3, -1, -1, 0.5)
                    : ZARNImagePyramidExpand(&multi.img, &all.img, 2, 3, 1, -1, 0.2, -1, 0.5);
    ASSERT_EQ(rc, 0);
    // Nodes per variable in the output, which is the step from one output variable to the next; it
    // differs from n.
    const int no = all.img.grid->nxyz;
    for (int iv = 0; iv < 3; iv++) {
      Image one(nx, ny, nz, 1, 0.5, 1.0);
      // Copies block iv into a one-variable image with the same grid, so the second call differs
      // from the first in the number of variables alone.
      memcpy(one.img.var, multi.img.var + iv * n, n * sizeof(real));
      Out single;
      rc = reduce ? ZARNImagePyramidReduce(&one.img, &single.img, 3, 2, 1, 0.3, -1, -1, 0.5)
                  : ZARNImagePyramidExpand(&one.img, &single.img, 2, 3, 1, -1, 0.2, -1, 0.5);
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(memcmp(single.img.var, all.img.var + iv * no, no * sizeof(real)), 0) << "variable " << iv;
    }
    for (int nth : {1, 2, 3, 8}) {
      Out par;
      rc = reduce ? ZARNOMPImagePyramidReduce(&multi.img, &par.img, 3, 2, 1, 0.3, -1, -1, 0.5, nth)
                  : ZARNOMPImagePyramidExpand(&multi.img, &par.img, 2, 3, 1, -1, 0.2, -1, 0.5, nth);
      ASSERT_EQ(rc, 0);
      // Covers all variables at once, missing values included, and asks for identical bits
      // whatever the thread count.
      EXPECT_EQ(memcmp(par.img.var, all.img.var, (size_t)all.img.nxyzv * sizeof(real)), 0) << nth;
      EXPECT_EQ(ZARNCmpGrid(par.img.grid, all.img.grid), 0);  // field by field: padding is not data
    }
  }
}

TEST(ImagePyramid, LongNameKeepsItsSuffix) {
  Image in(3, 1, 1, 1);
  for (int i = 0; i < 3; i++) in.img.var[i] = i;
  // Makes the longest name the buffer can hold, LENGTH - 1 characters and the terminator, so there
  // is no room left for a suffix.
  memset(in.img.varName[0], 'a', ZARN_VARNAME_LENGTH - 1);
  in.img.varName[0][ZARN_VARNAME_LENGTH - 1] = '\0';
  Out out;
  ASSERT_EQ(ZARNImagePyramidExpand(&in.img, &out.img, 1, 0, 0, -1, -1, -1, -1), 0);
  std::string name = out.img.varName[0];
  EXPECT_EQ(name.size(), (size_t)ZARN_VARNAME_LENGTH - 1);
  // The full length is kept and the last six characters are the suffix, so it is the base name
  // that gets shortened.
  EXPECT_EQ(name.substr(name.size() - 6), "_GPexp");
}

}  // namespace
