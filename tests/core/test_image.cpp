// Image record: allocation, copy, print, validation and the value transforms.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/refusal_site.hpp"
#include "core/zarn_core.h"
#include "refusal_field.hpp"
#include "test_images.hpp"

namespace {

// An owned image with nvar variables on an nx x ny x nz grid, values i + 1000 iv.
struct TestImage : ztest::OwnedImage {
  // EXPECT is used because ASSERT macros expand to a return with a value, which a constructor does
  // not allow. A failed allocation is therefore recorded, and the fill below still runs.
  TestImage(int nx, int ny, int nz, int nvar) {
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz}, nvar), 0);
    ztest::fillIndexValues(&img);
  }
  // The verdict comes back through err, while the call's own return value is expected to be 0 even
  // for an invalid image. Starting err at 1 makes a validator that never writes it show up as a
  // mismatch, since no case expects 1.
  int validate(int extra = 0) {
    int err = 1;
    EXPECT_EQ(ZARNValidateImage(&img, extra, &err), 0);
    return err;
  }
};

// Each block pairs an init with a free, including after a refused allocation, because a refusal
// can leave part of the record allocated.
TEST(Image, MallocEdgeCases) {
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  // With no variables the grid record is still created, but the 100 passed as node count is not
  // stored in it: nxyz stays 0.
  EXPECT_EQ(ZARNMallocImage(&img, 100, 0), 0);
  ASSERT_NE(img.grid, nullptr);
  EXPECT_EQ(img.grid->nxyz, 0);
  EXPECT_EQ(img.varName, nullptr);
  EXPECT_EQ(img.var, nullptr);
  ZARNFreeImage(&img);

  ZARNInitImage(&img);
  // Zero nodes with two variables is refused late: the name array already exists when -3 comes
  // back, so the caller still has to free the image.
  EXPECT_EQ(ZARNMallocImage(&img, 0, 2), -3);
  EXPECT_NE(img.varName, nullptr);
  ZARNFreeImage(&img);

  // nxyz * nvar beyond the int count of the record is refused, never wrapped.
  ZARNInitImage(&img);
  // 2^30 nodes times 4 variables is 2^32, which a 32-bit product would wrap to 0 and take for an
  // empty image.
  EXPECT_EQ(ZARNMallocImage(&img, 1 << 30, 4), -1);
  EXPECT_EQ(img.var, nullptr);
  ZARNFreeImage(&img);

  // Freeing accepts a null image and one that was only initialised.
  ZARNFreeImage(nullptr);
  ZARNInitImage(&img);
  ZARNFreeImage(&img);
}

// The copy is compared with its source first, then changed through each of its pointers. The
// source must keep its old values, which fails if a pointer was shared instead of duplicated.
TEST(Image, CopyIsDeep) {
  TestImage a(3, 2, 1, 2);
  ZARN_IMAGE b;
  ZARNInitImage(&b);
  // ASSERT, because the lines below dereference the pointers that the copy fills in.
  ASSERT_EQ(ZARNCopyImage(&b, &a.img), 0);
  EXPECT_EQ(ZARNCmpGrid(b.grid, a.img.grid), 0);
  EXPECT_NE(b.grid, a.img.grid);
  EXPECT_STREQ(b.varName[1], "v1");
  b.var[0] = 42.0;
  b.varName[0][0] = 'w';
  b.grid->nx = 9;
  EXPECT_EQ(a.img.var[0], 0.0);
  EXPECT_STREQ(a.img.varName[0], "v0");
  EXPECT_EQ(a.img.grid->nx, 3);
  // The grid has 6 nodes, so index 7 is node 1 of the second variable: values past the first
  // variable are copied too.
  EXPECT_EQ(b.var[7], a.img.var[7]);
  ZARNFreeImage(&b);
}

// Two nodes with two variables make the count of values (4) differ from the count of nodes (2), so
// a mix-up of the two shows in the text.
TEST(Image, PrintHeader) {
  TestImage a(2, 1, 1, 2);
  FILE *f = tmpfile();
  char prefix[] = "ab";
  ASSERT_EQ(ZARNPrintImage(&a.img, prefix, f), 0);
  rewind(f);
  std::string s;
  // c is an int so that EOF stays distinct from a byte of value 0xFF.
  for (int c; (c = fgetc(f)) != EOF;) s += (char)c;
  fclose(f);
  EXPECT_EQ(s,
            "abgrid:\n"
            "ab   Size   :       2              1              1\n"
            "ab   Spacing:       1.000000       1.000000       1.000000\n"
            "ab   Origin :       0.000000       0.000000       0.000000\n"
            "ab   Number of nodes in a xy-section:        2\n"
            "ab   Total number of nodes          :        2\n"
            "abnvar:         2\n"
            "abnxyzv:        4\n"
            "abvarName:\n"
            "ab   v0\n"
            "ab   v1\n");
}

// Each case damages a fresh image in one way, or in two when the order of the checks matters: with
// nx and nvar both 0 the grid's -611 wins over -621. Values are scanned by index, so an infinity
// at 1 is reported before a NaN at 2.
TEST(Image, ValidationCodesInOrder) {
  struct Case {
    const char *what;
    int extra;
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*breakIt)(ZARN_IMAGE *);
    int code;
  };
  const Case cases[] = {
      {"valid", 0, [](ZARN_IMAGE *) {}, 0},
      {"grid nx 0", 0, [](ZARN_IMAGE *i) { i->grid->nx = 0; i->nvar = 0; }, -611},
      {"grid sz", 0, [](ZARN_IMAGE *i) { i->grid->sz = 0.0; }, -616},
      {"grid NaN sx", 0, [](ZARN_IMAGE *i) { i->grid->sx = NAN; }, -614},
      {"nvar 0", 0, [](ZARN_IMAGE *i) { i->nvar = 0; }, -621},
      {"nvar too large", 0, [](ZARN_IMAGE *i) { i->nvar = 10001; }, -622},
      {"nxyzv 0", 0, [](ZARN_IMAGE *i) { i->nxyzv = 0; }, -625},
      {"nxyzv mismatch", 0, [](ZARN_IMAGE *i) { i->nxyzv = 5; }, -625},
      {"long name", 10,
       [](ZARN_IMAGE *i) { memset(i->varName[1], 'a', 250); i->varName[1][250] = 0; }, -623},
      {"same names", 0, [](ZARN_IMAGE *i) { strcpy(i->varName[1], "v0"); }, -624},
      {"NaN", 0, [](ZARN_IMAGE *i) { i->var[3] = NAN; }, -627},
      {"-Inf", 0, [](ZARN_IMAGE *i) { i->var[3] = -INFINITY; }, -628},
      {"NaN before Inf", 0, [](ZARN_IMAGE *i) { i->var[1] = INFINITY; i->var[2] = NAN; }, -628},
      {"missing is finite", 0, [](ZARN_IMAGE *i) { i->var[0] = ZARN_MISSING_VALUE; }, 0},
  };
  for (const Case &c : cases) {
    TestImage t(3, 2, 1, 2);
    c.breakIt(&t.img);
    EXPECT_EQ(t.validate(c.extra), c.code) << c.what;
  }
  // The extra argument reserves room in the name length. The same 250 characters that fail with 10
  // reserved (limit 245) pass with 5 reserved (limit 250).
  TestImage t(3, 2, 1, 2);
  memset(t.img.varName[1], 'a', 250);
  t.img.varName[1][250] = 0;
  EXPECT_EQ(t.validate(5), 0);
}

TEST(Image, ValidationNamesTheFieldItRefuses) {
  struct Case {
    const char *what;
    int extra;
    // Cases that free a member also set it to NULL, so the validator meets an absent pointer and
    // not a dangling one.
    void (*breakIt)(ZARN_IMAGE *);
    int code;
    const char *field;
  };
  const Case cases[] = {
      {"no grid", 0, [](ZARN_IMAGE *i) { ZARNFree(i->grid); i->grid = NULL; }, -611, "grid is not set (NULL)"},
      // the grid's own refusals, moved into the image's range, inside the grid
      {"grid nx 0", 0, [](ZARN_IMAGE *i) { i->grid->nx = 0; }, -611, "grid.nx is 0"},
      {"grid nxyz", 0, [](ZARN_IMAGE *i) { i->grid->nxyz = 7; }, -613, "grid.nxyz is 7, not nx*ny*nz (6)"},
      {"grid sz 0", 0, [](ZARN_IMAGE *i) { i->grid->sz = 0.0; }, -616, "grid.sz is 0, below 1e-15"},
      {"nvar 0", 0, [](ZARN_IMAGE *i) { i->nvar = 0; }, -621, "nvar is 0"},
      {"nvar too large", 0, [](ZARN_IMAGE *i) { i->nvar = 10001; }, -622, "nvar is 10001, above 10000"},
      {"nxyzv 0", 0, [](ZARN_IMAGE *i) { i->nxyzv = 0; }, -625, "nxyzv is 0"},
      {"nxyzv not the product", 0, [](ZARN_IMAGE *i) { i->nxyzv = 11; }, -625, "nxyzv is 11, not nx*ny*nz*nvar (12)"},
      {"no values", 0, [](ZARN_IMAGE *i) { ZARNFree(i->var); i->var = NULL; }, -625, "var is not set (NULL)"},
      {"no names", 0, [](ZARN_IMAGE *i) { ZARNFreeArray2D((void **)i->varName); i->varName = NULL; }, -625,
       "varName is not set (NULL)"},
      {"long name", 10, [](ZARN_IMAGE *i) { memset(i->varName[1], 'a', 250); i->varName[1][250] = 0; }, -623,
       "varName[1] is 250 characters long, above 245"},
      {"same names", 0, [](ZARN_IMAGE *i) { strcpy(i->varName[1], "v0"); }, -624,
       "varName[1] is \"v0\", the name of varName[0]"},
      {"NaN", 0, [](ZARN_IMAGE *i) { i->var[7] = NAN; }, -627, "var[7] is nan"},
      {"-Inf", 0, [](ZARN_IMAGE *i) { i->var[3] = -INFINITY; }, -628, "var[3] is -inf"},
      // two faults: the first one the checks meet is named
      {"Inf before NaN", 0, [](ZARN_IMAGE *i) { i->var[2] = NAN; i->var[1] = INFINITY; }, -628, "var[1] is inf"},
      {"grid sx before nvar", 0, [](ZARN_IMAGE *i) { i->nvar = 0; i->grid->sx = NAN; }, -614, "grid.sx is nan"},
      {"a wrong nxyzv before absent values", 0, [](ZARN_IMAGE *i) { i->nxyzv = 5; ZARNFree(i->var); i->var = NULL; },
       -625, "nxyzv is 5, not nx*ny*nz*nvar (12)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TestImage t(3, 2, 1, 2);
    c.breakIt(&t.img);
    // Clears what the previous case recorded, so a refusal that names no field cannot pass on an
    // old text.
    ZARNClearRefusalField();
    EXPECT_EQ(t.validate(c.extra), c.code);
    EXPECT_EQ(ztest::refusalField(c.code), c.field);
    // a caller that validates the image as a field of its record names it from there
    zarn::detail::FieldScope ti("trainImage", 1);
    // ti lives until the end of the iteration. The next case expects its field without the prefix,
    // so leaving the scope has to remove it.
    EXPECT_EQ(t.validate(c.extra), c.code);
    EXPECT_EQ(ztest::refusalField(c.code), std::string("trainImage[1].") + c.field);
  }
}

TEST(Image, Transforms) {
  TestImage t(4, 1, 1, 1);
  t.img.var[0] = 3.0;
  t.img.var[1] = ZARN_MISSING_VALUE;
  // The image has one variable, so index 1 is out of range; the value must still be 3 afterwards.
  EXPECT_EQ(ZARNTransformLinearImageVar(&t.img, 1, 2.0, 1.0), -1100);
  EXPECT_EQ(t.img.var[0], 3.0);
  EXPECT_EQ(ZARNTransformLinearImageVar(&t.img, 0, 2.0, 1.0), 0);
  // 2 * 3 + 1 = 7, while the missing value passes through unscaled.
  EXPECT_EQ(t.img.var[0], 7.0);
  EXPECT_EQ(t.img.var[1], ZARN_MISSING_VALUE);

  real x[2] = {0.0, 10.0}, y[2] = {0.0, 100.0};
  // Inside the table the value is interpolated (5 gives 50); outside it the end values hold (-1
  // gives 0, 11 gives 100).
  const real in[4] = {5.0, -1.0, 11.0, 10.0}, out[4] = {50.0, 0.0, 100.0, 100.0};
  memcpy(t.img.var, in, sizeof in);
  EXPECT_EQ(ZARNTransformExplicitImageVar(&t.img, -1, 2, x, y), -1100);
  EXPECT_EQ(ZARNTransformExplicitImageVar(&t.img, 0, 2, x, y), 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(t.img.var[i], out[i]);
}

TEST(Image, ParallelTransformsEqualSerial) {
  // 1001 nodes do not divide evenly between 2 threads, so unequal shares are covered.
  const int n = 1001;
  TestImage ref(n, 1, 1, 2);
  for (int i = 0; i < ref.img.nxyzv; i++)
    ref.img.var[i] = (i % 7 == 0) ? ZARN_MISSING_VALUE : sin(0.37 * i) * 20.0;
  // The linear step takes values within -20 .. 20 to about -8 .. 4, which crosses the inner table
  // points -2 and 3.5.
  real x[4] = {-15.0, -2.0, 3.5, 12.0}, y[4] = {1.0, 0.25, -4.0, 9.0};
  ZARN_IMAGE serial;
  ZARNInitImage(&serial);
  ASSERT_EQ(ZARNCopyImage(&serial, &ref.img), 0);
  ZARNTransformLinearImageVar(&serial, 1, 0.3, -2.0);
  ZARNTransformExplicitImageVar(&serial, 1, 4, x, y);
  for (int nth : {1, 2, 7}) {
    ZARN_IMAGE par;
    ZARNInitImage(&par);
    ASSERT_EQ(ZARNCopyImage(&par, &ref.img), 0);
    // Variable 2 does not exist. Had this refused call changed a value, the comparison with the
    // serial result below would fail.
    EXPECT_EQ(ZARNOMPTransformLinearImageVar(&par, 2, 0.3, -2.0, nth), -1100);
    EXPECT_EQ(ZARNOMPTransformLinearImageVar(&par, 1, 0.3, -2.0, nth), 0);
    EXPECT_EQ(ZARNOMPTransformExplicitImageVar(&par, 1, 4, x, y, nth), 0);
    // Compares the bytes of both variables: the transformed one must match the serial result
    // exactly, and variable 0 must be left as copied.
    EXPECT_EQ(memcmp(par.var, serial.var, sizeof(real) * par.nxyzv), 0) << nth;
    ZARNFreeImage(&par);
  }
  ZARNFreeImage(&serial);
  // Thread counts outside 1 .. 1024 are refused, the values untouched.
  for (int nth : {0, -3, 1025, 1 << 20}) {
    // Too few threads gives -99, too many gives -98.
    const int code = nth < 1 ? -99 : -98;
    EXPECT_EQ(ZARNOMPTransformLinearImageVar(&ref.img, 1, 0.3, -2.0, nth), code) << nth;
    EXPECT_EQ(ZARNOMPTransformExplicitImageVar(&ref.img, 1, 4, x, y, nth), code) << nth;
    int index[1];
    real value[1] = {0.0};
    EXPECT_EQ(ZARNOMPGetImageOneVarValueIndex(&ref.img, 0, 1, value, index, nth), code) << nth;
  }
  // Index 1 is not a multiple of 7, so it holds a sine value and not the missing one; it must have
  // survived the refused calls.
  EXPECT_EQ(ref.img.var[1], sin(0.37) * 20.0);
}

}  // namespace
