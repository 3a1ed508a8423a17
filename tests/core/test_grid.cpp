// Grid record: comparison, index conversion, text reading, printing and validation.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "core/zarn_core.h"
#include "refusal_field.hpp"
#include "test_images.hpp"

namespace {

using ztest::streamOf;

// The products are taken in int, so the sizes must be small. Tests of products beyond an int set
// the fields themselves.
ZARN_GRID makeGrid(int nx, int ny, int nz) {
  ZARN_GRID g;
  ZARNInitGrid(&g);
  g.nx = nx; g.ny = ny; g.nz = nz;
  g.sx = g.sy = g.sz = 1.0;
  g.nxy = nx * ny;
  g.nxyz = nx * ny * nz;
  return g;
}

TEST(Grid, CompareReportsFirstDifferingField) {
  ZARN_GRID g1 = makeGrid(2, 3, 1), g2 = makeGrid(2, 4, 1);
  // The derived counts are made equal so that ny, 3 against 4, is the one difference left.
  g2.nxy = g1.nxy;
  g2.nxyz = g1.nxyz;
  EXPECT_EQ(ZARNCmpGrid(&g1, &g1), 0);
  // The size of the result is the position of the first differing field, ny being the second, and
  // the sign is negative when the first grid has the smaller value. Swapping the grids gives 2.
  EXPECT_EQ(ZARNCmpGrid(&g1, &g2), -2);
  EXPECT_EQ(ZARNCmpGrid(&g2, &g1), 2);
  g2 = g1;
  g2.sx += 1e-12;
  // The comparison has no tolerance: a difference of 1e-12 in sx, the fourth field, is reported.
  EXPECT_EQ(ZARNCmpGrid(&g1, &g2), -4);
  g2 = g1;
  g2.sx = NAN;  // a NaN counts as equal, the walk goes on
  g2.oz = 5.0;
  EXPECT_EQ(ZARNCmpGrid(&g1, &g2), -9);
}

TEST(Grid, IndexConversions) {
  ZARN_GRID g = makeGrid(4, 3, 2);
  int ix, iy, iz, iv, index;
  // 23 is the last of the 4*3*2 = 24 nodes: 3 + 4*(2 + 3*1). The next index, 24, starts again at
  // node 0 with iv = 1, so an index can run over the variables too.
  ZARNGridIdToCoord(&g, 23, &ix, &iy, &iz, &iv);
  EXPECT_EQ(ix, 3); EXPECT_EQ(iy, 2); EXPECT_EQ(iz, 1); EXPECT_EQ(iv, 0);
  ZARNGridCoordToId(&g, ix, iy, iz, iv, &index);
  EXPECT_EQ(index, 23);
  ZARNGridIdToCoord(&g, 24, &ix, &iy, &iz, &iv);
  EXPECT_EQ(ix, 0); EXPECT_EQ(iy, 0); EXPECT_EQ(iz, 0); EXPECT_EQ(iv, 1);
  ZARNGridCoordToId(&g, ix, iy, iz, iv, &index);
  EXPECT_EQ(index, 24);
}

TEST(Grid, ReadWithCommentsAndErrors) {
  FILE *f = streamOf("10 /* ny */ 20 // nz next\n 1\n1.0 1.0 1.0 0.0 0.0 0.0");
  ZARN_GRID g;
  ZARNInitGrid(&g);
  EXPECT_EQ(ZARNReadGrid(&g, f), 0);
  fclose(f);
  EXPECT_EQ(g.nx, 10); EXPECT_EQ(g.ny, 20); EXPECT_EQ(g.nz, 1);
  // The text gives just nx, ny and nz; the reader works out both products.
  EXPECT_EQ(g.nxy, 200); EXPECT_EQ(g.nxyz, 200);

  struct {
    const char *text;
    int code;
  } cases[] = {
      {"", -711},
      {"10 word", -712},
      {"1 2", -713},
      {"1 2 3 x", -714},
      {"1 2 3 1 1 1 0 0", -719},
      {"1 2 3 1 1 1 0 y", -718},
      {"100000 100000 1 1 1 1 0 0 0", -712},
      {"2000 2000 1000 1 1 1 0 0 0", -713},
  };
  // The code is -710 less the position of the value that failed, whether the text ends there or
  // holds a word: eight values give -719, a bad eighth gives -718. Products too large for an int
  // are reported at the factor that overflows them: 100000*100000 at ny, 2000*2000*1000 at nz.
  for (const auto &c : cases) {
    ZARNInitGrid(&g);
    f = streamOf(c.text);
    EXPECT_EQ(ZARNReadGrid(&g, f), c.code) << c.text;
    fclose(f);
  }
  ZARNInitGrid(&g);
  f = streamOf("10 word");
  ZARNReadGrid(&g, f);
  fclose(f);
  EXPECT_EQ(g.nx, 10);  // fields read before the bad one keep their values
}

// The first row breaks nx and the cell sizes together and gets the code of nx, so the counts are
// checked before the sizes. The smallest size accepted is 1e-15 itself.
TEST(Grid, ValidationOrder) {
  struct {
    int nx, ny, nz;
    real sx, sy, sz;
    int code;
  } cases[] = {
      {0, 1, 1, 0.0, 0.0, 0.0, -601}, {1, 0, 1, 1, 1, 1, -602}, {1, 1, -2, 1, 1, 1, -603},
      {1, 1, 1, 1e-16, 1, 1, -604},   {1, 1, 1, 1e-15, 1, 1, 0},  {1, 1, 1, 1, 0, 1, -605},
      {1, 1, 1, 1, 1, -1, -606},      {1, 1, 1, NAN, 1, 1, -604}, {1, 1, 1, 1, NAN, 1, -605},
      {70000, 70000, 1, 1, 1, 1, -602}, {2000, 2000, 1000, 1, 1, 1, -603},
  };
  for (const auto &c : cases) {
    ZARN_GRID g;
    ZARNInitGrid(&g);
    g.nx = c.nx; g.ny = c.ny; g.nz = c.nz;
    g.sx = c.sx; g.sy = c.sy; g.sz = c.sz;
    // The caller sets nxy and nxyz; products beyond an int are left at 0.
    const int64_t nxy = (int64_t)c.nx * c.ny, nxyz = nxy * c.nz;
    // The products are formed in 64 bits, since 70000*70000 = 4900000000 would overflow an int
    // before the test could compare it.
    if (nxy <= INT_MAX) g.nxy = (int)nxy;
    if (nxyz <= INT_MAX) g.nxyz = (int)nxyz;
    int err = 1;
    EXPECT_EQ(ZARNValidateGrid(&g, &err), 0);
    EXPECT_EQ(err, c.code) << c.nx << " " << c.sx;
  }
}

TEST(Grid, ValidationRefusesCountsThatAreNotTheProducts) {
  ZARN_GRID g = makeGrid(4, 3, 2);
  int err = 1;
  EXPECT_EQ(ZARNValidateGrid(&g, &err), 0);
  EXPECT_EQ(err, 0);
  g.nxy = 13;
  ZARNValidateGrid(&g, &err);
  EXPECT_EQ(err, -602);
  // nxy is put back first because it is checked before nxyz, and its -602 would hide the -603
  // expected here.
  g.nxy = 12;
  g.nxyz = 25;
  ZARNValidateGrid(&g, &err);
  EXPECT_EQ(err, -603);
  // The image re-codes them into its own range.
  ztest::OwnedImage img;
  ASSERT_EQ(ztest::allocImage(&img.img, {4, 3, 2}, 1), 0);
  img.img.grid->nxyz = 25;
  ZARNValidateImage(&img.img, 0, &err);
  // The grid's -603 comes out of the image's validation as -613.
  EXPECT_EQ(err, -613);
  EXPECT_EQ(ZARNValidateGrid(nullptr, &err), -20);
  EXPECT_EQ(ZARNValidateGrid(&g, nullptr), -20);
}

TEST(Grid, ValidationNamesTheFieldItRefuses) {
  const struct {
    const char *what;
    void (*breakIt)(ZARN_GRID *);
    int code;
    const char *field;
  } cases[] = {
      {"nx 0", [](ZARN_GRID *g) { g->nx = 0; }, -601, "nx is 0"},
      {"ny negative", [](ZARN_GRID *g) { g->ny = -2; }, -602, "ny is -2"},
      {"nxy not the product", [](ZARN_GRID *g) { g->nxy = 13; }, -602, "nxy is 13, not nx*ny (12)"},
      {"nx*ny beyond an int", [](ZARN_GRID *g) { g->nx = g->ny = 70000; }, -602,
       "ny is 70000, and nx*ny (4900000000) is above 2147483647"},
      {"nxyz not the product", [](ZARN_GRID *g) { g->nxyz = 25; }, -603, "nxyz is 25, not nx*ny*nz (24)"},
      {"sx too small", [](ZARN_GRID *g) { g->sx = 1e-16; }, -604, "sx is 1e-16, below 1e-15"},
      {"sy NaN", [](ZARN_GRID *g) { g->sy = NAN; }, -605, "sy is nan"},
      {"extent along z infinite", [](ZARN_GRID *g) { g->sz = 1e308; }, -606, "sz is 1e+308, and nz*sz is not finite"},
      {"oy infinite", [](ZARN_GRID *g) { g->oy = INFINITY; }, -608, "oy is inf"},
      {"far end along x infinite",
       [](ZARN_GRID *g) { g->sx = 1e308; g->nx = 1; g->nxy = 3; g->nxyz = 6; g->ox = 1e308; }, -607,
       "ox is 1e+308, and ox + nx*sx is not finite"},
      // two faults: the first one the checks meet is named
      {"nx 0 and sx NaN", [](ZARN_GRID *g) { g->sx = NAN; g->nx = 0; }, -601, "nx is 0"},
      {"sz 0 and oz NaN", [](ZARN_GRID *g) { g->oz = NAN; g->sz = 0.0; }, -606, "sz is 0, below 1e-15"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a valid 4 x 3 x 2 grid. Where breakIt changes nx, as in the far end
    // case, it also sets nxy = 1*3 and nxyz = 1*3*2, so that the check of the counts passes and
    // the sum 1e308 + 1e308 is reached.
    ZARN_GRID g = makeGrid(4, 3, 2);
    c.breakIt(&g);
    // Without this, a text left by the case before could stand in for one that was not written.
    ZARNClearRefusalField();
    int err = 1;
    EXPECT_EQ(ZARNValidateGrid(&g, &err), 0);
    EXPECT_EQ(err, c.code);
    EXPECT_EQ(ztest::refusalField(c.code), c.field);
  }
}

TEST(Grid, PrintLines) {
  ZARN_GRID g = makeGrid(10, 20, 1);
  // One origin value differs from zero, so the printed line shows that ox comes first.
  g.ox = 0.5;
  FILE *f = tmpfile();
  char prefix[] = "> ";
  ZARNPrintGrid(&g, prefix, f);
  // The stream was just written to and must be repositioned before it is read.
  rewind(f);
  std::string s;
  // c is an int so that EOF stays distinct from every character value.
  for (int c; (c = fgetc(f)) != EOF;) s += (char)c;
  fclose(f);
  EXPECT_EQ(s,
            "> Size   :      10             20              1\n"
            "> Spacing:       1.000000       1.000000       1.000000\n"
            "> Origin :       0.500000       0.000000       0.000000\n"
            "> Number of nodes in a xy-section:      200\n"
            "> Total number of nodes          :      200\n");
}

}  // namespace
