// The stored picture: a valid image with the fixed grid, name and category counts.
#include <gtest/gtest.h>

#include "core/zarn_core.h"

namespace {

TEST(StoredPicture, ValidImageWithExactCounts) {
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  ASSERT_EQ(ZARNImageEE(&img), 0);
  int err = 1;
  ASSERT_EQ(ZARNValidateImage(&img, 0, &err), 0);
  EXPECT_EQ(err, 0);
  const ZARN_GRID *g = img.grid;
  EXPECT_EQ(g->nx, 365); EXPECT_EQ(g->ny, 365); EXPECT_EQ(g->nz, 1);
  EXPECT_EQ(g->sx, 1.0); EXPECT_EQ(g->sy, 1.0); EXPECT_EQ(g->sz, 1.0);  // not the 0.1 of the input
  EXPECT_EQ(g->ox, 0.0); EXPECT_EQ(g->oy, 0.0); EXPECT_EQ(g->oz, 0.0);
  EXPECT_EQ(g->nxy, 133225); EXPECT_EQ(g->nxyz, 133225);
  EXPECT_EQ(img.nvar, 1);
  EXPECT_EQ(img.nxyzv, 133225);
  EXPECT_STREQ(img.varName[0], "surprise");

  int nvalue = 0, nmissing = -1;
  real *value = nullptr;
  double *prop = nullptr;
  ASSERT_EQ(ZARNGetImageOneVarValuePdf(&img, 0, &nvalue, &value, &prop, &nmissing), 0);
  EXPECT_EQ(nmissing, 0);
  ASSERT_EQ(nvalue, 3);
  const int count[3] = {44700, 43148, 45377};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(value[k], k);
    EXPECT_EQ(prop[k], count[k] * (1.0 / 133225));
  }
  ZARNFree(value);
  ZARNFree(prop);

  // Two calls give the same picture.
  ZARN_IMAGE again;
  ZARNInitImage(&again);
  ASSERT_EQ(ZARNImageEE(&again), 0);
  for (int i = 0; i < 133225; i++) ASSERT_EQ(again.var[i], img.var[i]) << i;
  ZARNFreeImage(&again);
  ZARNFreeImage(&img);
}

}  // namespace
