// Extraction along oriented lattices and resizing to index ranges.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <vector>

#include "analysis/zarn_analysis.h"
#include "test_images.hpp"

namespace {

const real M = ZARN_MISSING_VALUE;

// An owned image with unit cells at origin 0; value of node i of variable iv = i + 1000 iv.
struct Img : ztest::OwnedImage {
  Img(int nx, int ny, int nz, int nvar) {
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz}, nvar, "name%d"), 0);
    ztest::fillIndexValues(&img);
  }
};

struct Out : ztest::OwnedImage {
  real at(int i, int iv = 0) const { return img.var[iv * img.grid->nxyz + i]; }
};

void expectGrid(const ZARN_GRID *g, int nx, int ny, int nz, real sx, real sy, real sz, real ox,
                real oy, real oz) {
  EXPECT_EQ(g->nx, nx); EXPECT_EQ(g->ny, ny); EXPECT_EQ(g->nz, nz);
  EXPECT_DOUBLE_EQ(g->sx, sx); EXPECT_DOUBLE_EQ(g->sy, sy); EXPECT_DOUBLE_EQ(g->sz, sz);
  EXPECT_DOUBLE_EQ(g->ox, ox); EXPECT_DOUBLE_EQ(g->oy, oy); EXPECT_DOUBLE_EQ(g->oz, oz);
  EXPECT_EQ(g->nxy, nx * ny);
  EXPECT_EQ(g->nxyz, nx * ny * nz);
}

TEST(Extract, LineAlongXOnCellBorders) {
  Img in(10, 10, 1, 2);
  Out out;
  ASSERT_EQ(ZARNImageExtract1D(&in.img, &out.img, 5, 5, 0.5, 1, 0, 0, 1), 0);
  expectGrid(out.img.grid, 11, 1, 1, 1, 1, 1, -5.5, -0.5, -0.5);
  EXPECT_EQ(out.img.nvar, 2);
  EXPECT_EQ(out.img.nxyzv, 22);
  EXPECT_STREQ(out.img.varName[1], "name1");
  // Samples at x = 0 .. 10 and y = 5, on faces: nodes ix = 0, 0, 1, ..., 9 of row iy = 4.
  for (int j = 0; j < 11; j++) {
    int ix = j == 0 ? 0 : j - 1;
    EXPECT_EQ(out.at(j, 0), 40 + ix) << j;
    EXPECT_EQ(out.at(j, 1), 1040 + ix) << j;
  }
}

TEST(Extract, LineWithFinerStepAndDiagonal) {
  Img in(10, 10, 1, 1);
  Out fine;
  ASSERT_EQ(ZARNImageExtract1D(&in.img, &fine.img, 5, 5, 0.5, 3, 0, 0, 0.4), 0);
  expectGrid(fine.img.grid, 25, 1, 1, 0.4, 1, 1, -5.0, -0.5, -0.5);

  Out diag;
  ASSERT_EQ(ZARNImageExtract1D(&in.img, &diag.img, 2, 5, 0.5, 1, 1, 0, 1), 0);
  expectGrid(diag.img.grid, 14, 1, 1, 1, 1, 1, -4.5, -0.5, -0.5);
  for (int j = 0; j < 14; j++) {
    bool missing = j < 2 || j >= 12;
    EXPECT_EQ(diag.at(j) == M, missing) << j;
  }
  // Sample j = 0 (index 4) lies at the reference point (2, 5), on faces: node (1, 4).
  EXPECT_EQ(diag.at(4), 41);
  // Index 2 is (2 - 2/sqrt 2, 5 - 2/sqrt 2) = (0.59, 3.59): node (0, 3).
  EXPECT_EQ(diag.at(2), 30);
}

TEST(Extract, BoxAndPlaneThroughANodeCentre) {
  Img in(4, 3, 2, 1);
  // Along the axes from the centre of node 0 with unit steps: the image itself.
  Out same;
  ASSERT_EQ(ZARNImageExtract3D(&in.img, &same.img, 0.5, 0.5, 0.5, 2, 0, 0, 0, 3, 0, 0, 0, 1, 1, 1, 1), 0);
  expectGrid(same.img.grid, 4, 3, 2, 1, 1, 1, -0.5, -0.5, -0.5);
  for (int i = 0; i < 24; i++) EXPECT_EQ(same.at(i), i);

  // Directions y, x, z: the x-y transpose.
  Out tr;
  ASSERT_EQ(ZARNImageExtract3D(&in.img, &tr.img, 0.5, 0.5, 0.5, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1), 0);
  expectGrid(tr.img.grid, 3, 4, 2, 1, 1, 1, -0.5, -0.5, -0.5);
  for (int iz = 0; iz < 2; iz++)
    for (int a = 0; a < 4; a++)
      for (int b = 0; b < 3; b++) EXPECT_EQ(tr.at(b + 3 * a + 12 * iz), a + 4 * b + 12 * iz);

  // Plane spanned by y and z through node 0: the section ix = 0, with steps 1 and 0.5.
  Out plane;
  ASSERT_EQ(ZARNImageExtract2D(&in.img, &plane.img, 0.5, 0.5, 0.5, 0, 1, 0, 0, 0, 1, 1, 0.5), 0);
  // Along z the box projects to [-0.5, 1.5]: Q = 1, R = 3, samples at z = 0, 0.5, 1, 1.5, 2
  // in the nodes iz = 0, 0, 0 (face, lower cell), 1, 1.
  expectGrid(plane.img.grid, 3, 5, 1, 1, 0.5, 1, -0.5, -0.75, -0.5);
  const int iz[5] = {0, 0, 0, 1, 1};
  for (int jz = 0; jz < 5; jz++)
    for (int jy = 0; jy < 3; jy++) EXPECT_EQ(plane.at(jy + 3 * jz), 4 * jy + 12 * iz[jz]) << jy << " " << jz;
}

TEST(Extract, ArgumentChecks) {
  Img in(10, 10, 1, 1);
  struct Case {
    const char *what;
    real x0, y0, z0, dx, dy, dz, step;
    int code;
  };
  const std::vector<Case> cases = {
      {"reference on the lower border", 0, 0, 0, 1, 0, 0, 1, 0},
      {"reference on the upper border", 10, 10, 1, 1, 0, 0, 1, 0},
      {"x below the box", -1e-9, 5, 0.5, 1, 0, 0, 1, -86201},
      {"y above the box", 5, 10.5, 0.5, 1, 0, 0, 1, -86202},
      {"z below the box", 5, 5, -0.1, 1, 0, 0, 1, -86203},
      {"undefined reference", NAN, 5, 0.5, 1, 0, 0, 1, -86201},
      {"zero direction with tiny step", 5, 5, 0.5, 0, 0, 0, 1e-6, -86211},
      {"short direction", 5, 5, 0.5, 5e-6, 0, 0, 1, -86211},
      {"step too small", 5, 5, 0.5, 1, 0, 0, 1e-6, -86206},
      {"undefined step", 5, 5, 0.5, 1, 0, 0, NAN, -86206},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Out out;
    EXPECT_EQ(ZARNImageExtract1D(&in.img, &out.img, c.x0, c.y0, c.z0, c.dx, c.dy, c.dz, c.step), c.code);
    if (c.code != 0) {
      EXPECT_EQ(out.img.grid, nullptr);  // nothing allocated on a refusal
    }
  }
  Out out;
  EXPECT_EQ(ZARNImageExtract2D(&in.img, &out.img, 5, 5, 0.5, 1, 0, 0, 0, 0, 0, 1, 1), -86211);
  EXPECT_EQ(ZARNImageExtract3D(&in.img, &out.img, 5, 5, 0.5, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0), -86206);
}

TEST(Resize, PadsCutsAndNamesVariables) {
  Img in(3, 2, 1, 2);
  in.img.grid->ox = 10;
  in.img.grid->sx = 2;
  Out out;
  ASSERT_EQ(ZARNResizeImage(&in.img, &out.img, -1, 3, 0, 1, 0, 0, 0, 2), 0);
  expectGrid(out.img.grid, 5, 2, 1, 2, 1, 1, 8, 0, 0);
  ASSERT_EQ(out.img.nvar, 3);
  EXPECT_EQ(out.img.nxyzv, 30);
  EXPECT_STREQ(out.img.varName[0], "name0");
  EXPECT_STREQ(out.img.varName[1], "name1");
  EXPECT_STREQ(out.img.varName[2], "var02");
  for (int iv = 0; iv < 3; iv++)
    for (int iy = 0; iy < 2; iy++)
      for (int kx = 0; kx < 5; kx++) {
        int ix = kx - 1;
        real expect = (iv < 2 && ix >= 0 && ix < 3) ? ix + 3 * iy + 1000.0 * iv : M;
        EXPECT_EQ(out.at(kx + 5 * iy, iv), expect) << iv << " " << iy << " " << kx;
      }

  // Full ranges with one variable index: that variable alone under its name.
  Out one;
  ASSERT_EQ(ZARNResizeImage(&in.img, &one.img, 0, 2, 0, 1, 0, 0, 1, 1), 0);
  EXPECT_EQ(ZARNCmpGrid(one.img.grid, in.img.grid), 0);
  ASSERT_EQ(one.img.nvar, 1);
  EXPECT_STREQ(one.img.varName[0], "name1");
  for (int i = 0; i < 6; i++) EXPECT_EQ(one.at(i), 1000 + i);

  // A variable range starting below 0 names the missing variables by their output position.
  Out below;
  ASSERT_EQ(ZARNResizeImage(&in.img, &below.img, 1, 1, 1, 1, 0, 0, -1, 0), 0);
  EXPECT_STREQ(below.img.varName[0], "var00");
  EXPECT_STREQ(below.img.varName[1], "name0");
  EXPECT_EQ(below.at(0, 0), M);
  EXPECT_EQ(below.at(0, 1), 4);
}

TEST(Resize, RangeChecks) {
  Img in(3, 2, 1, 2);
  struct Case {
    int r[8];
    int code;
  };
  const std::vector<Case> cases = {
      {{0, -1, 0, 1, 0, 0, 0, 1}, -2001},
      {{0, 2, 1, 0, 0, 0, 0, 1}, -2002},
      {{0, 2, 0, 1, 5, 4, 0, 1}, -2003},
      {{0, 2, 0, 1, 0, 0, 1, 0}, -2004},
      {{5, 0, 5, 0, 5, 0, 5, 0}, -2001},  // tested in the order x, y, z, variables
      {{-2000000000, 2000000000, 0, 1, 0, 0, 0, 0}, -1},  // far beyond what an image holds
  };
  for (const Case &c : cases) {
    Out out;
    EXPECT_EQ(ZARNResizeImage(&in.img, &out.img, c.r[0], c.r[1], c.r[2], c.r[3], c.r[4], c.r[5],
                              c.r[6], c.r[7]),
              c.code);
    EXPECT_EQ(out.img.grid, nullptr);
  }
}

}  // namespace
