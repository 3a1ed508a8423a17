// The core records answer bad arguments with codes: missing records, names never set, counts
// that disagree, and records used after Free.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "core/zarn_core.h"
#include "test_images.hpp"

namespace {

using ztest::OwnedImage;

TEST(BadArguments, NewImagesHaveEmptyNamesAndZeroValues) {
  OwnedImage img;
  ASSERT_EQ(ZARNMallocImage(&img.img, 6, 2), 0);
  for (int iv = 0; iv < 2; iv++)
    for (int k = 0; k < ZARN_VARNAME_LENGTH; k++) EXPECT_EQ(img.img.varName[iv][k], '\0');
  for (int i = 0; i < 12; i++) EXPECT_EQ(img.img.var[i], 0.0);
  // A name row filled to its end without a terminator prints as its first 255 characters.
  ZARN_GRID *g = img.img.grid;
  g->nx = 6, g->ny = g->nz = 1, g->nxy = g->nxyz = 6;
  img.img.nvar = 2, img.img.nxyzv = 12;
  memset(img.img.varName[0], 'a', 2 * ZARN_VARNAME_LENGTH);
  std::string s = ztest::printedBy([&](FILE *f) { EXPECT_EQ(ZARNPrintImage(&img.img, nullptr, f), 0); });
  EXPECT_NE(s.find(std::string(ZARN_VARNAME_LENGTH - 1, 'a') + "\n"), std::string::npos);
}

TEST(BadArguments, MissingRecordsAreRefused) {
  OwnedImage img, out;
  ASSERT_EQ(ztest::allocImage(&img.img, {3, 2, 1}, 1), 0);
  int err = 0;
  real m;
  EXPECT_EQ(ZARNMallocImage(nullptr, 4, 1), -20);
  EXPECT_EQ(ZARNCopyImage(&out.img, nullptr), -20);
  EXPECT_EQ(ZARNCopyImage(nullptr, &img.img), -20);
  EXPECT_EQ(ZARNCopyImage(&img.img, &img.img), -20);
  EXPECT_EQ(ZARNValidateImage(nullptr, 0, &err), -20);
  EXPECT_EQ(ZARNValidateImage(&img.img, 0, nullptr), -20);
  EXPECT_EQ(ZARNPrintImage(&img.img, (char *)"", nullptr), -20);
  EXPECT_EQ(ZARNReadImage(nullptr, 0, stdin), -20);
  EXPECT_EQ(ZARNGetImageOneVarValueMean(&img.img, 0, nullptr), -20);
  EXPECT_EQ(ZARNTransformLinearImageVar(nullptr, 0, 1, 0), -20);
  EXPECT_EQ(ZARNCopyGrid(nullptr, img.img.grid), -20);
  EXPECT_EQ(ZARNCmpGrid(img.img.grid, nullptr), -20);
  EXPECT_EQ(ZARNGetIndexInGridForPointSet(nullptr, img.img.grid, nullptr, 0), -20);
  // An image whose counts were changed by hand is refused before a value is read.
  img.img.nxyzv = 60;
  EXPECT_EQ(ZARNGetImageVarValueMean(&img.img, &m), -625);
  img.img.nxyzv = 6;
  // Index conversions on a grid without nodes write nothing rather than divide by zero.
  ZARN_GRID empty;
  ZARNInitGrid(&empty);
  int ix = -1, iy = -1, iz = -1, iv = -1;
  ZARNGridIdToCoord(&empty, 5, &ix, &iy, &iz, &iv);
  EXPECT_EQ(ix, -1);
}

TEST(BadArguments, FreedRecordsAreEmpty) {
  ZARN_POINTSET ps;
  ZARNInitPointSet(&ps);
  ASSERT_EQ(ZARNMallocPointSet(&ps, 3, 2), 0);
  ps.npoint = 3;
  ps.nvar = 2;
  ZARNFreePointSet(&ps);
  ZARNFreePointSet(&ps);
  EXPECT_EQ(ps.x, nullptr);
  EXPECT_EQ(ps.varName, nullptr);
  EXPECT_EQ(ps.npoint, 0);
  EXPECT_EQ(ps.nvar, 0);
  ZARN_GRID g;
  ZARNInitGrid(&g);
  EXPECT_EQ(ZARNGetIndexInGridForPointSet(&ps, &g, nullptr, 0), 0);  // no point, nothing to write
  // A point set whose counts were set by hand over missing arrays is refused.
  ps.npoint = 5;
  int index[5];
  EXPECT_EQ(ZARNGetIndexInGridForPointSet(&ps, &g, index, 0), -20);
  ps.npoint = 0;
}

}  // namespace
