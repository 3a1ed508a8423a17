// Tiny image and point-set files that announce huge counts fail with their reading code at once,
// without taking memory for entries the file does not hold.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "memory_probe.hpp"
#include "test_images.hpp"

namespace {

using ztest::OwnedImage;
using ztest::peakResidentMB;
using ztest::streamOf;

// The binary image header of an nx x ny x 1 grid with one variable named "v", and no values.
std::string binaryHeader(int nx, int ny) {
  std::string s;
  s += (char)sizeof(int);
  s += (char)sizeof(real);
  const int sizes[3] = {nx, ny, 1};
  s.append((const char *)sizes, sizeof sizes);
  const real reals[6] = {1, 1, 1, 0, 0, 0};
  s.append((const char *)reals, sizeof reals);
  const int nvar = 1;
  s.append((const char *)&nvar, sizeof nvar);
  s.append("v", 2);
  return s;
}

TEST(ReaderLimits, HugeCountsInTinyFilesFailAtOnce) {
  // 50 000 000 nodes or points: 400 MB of values that the files do not hold.
  const std::string vtk =
      "# vtk DataFile Version 3.0\nImage\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 10000 5000 1\n"
      "ORIGIN 0 0 0\nSPACING 1 1 1\nPOINT_DATA 50000000\nSCALARS v float 1\nLOOKUP_TABLE default\n";
  struct Case {
    const char *what;
    std::string file;
    int type;  // an image file type, 4 for the binary image, 5 for a point set
    int code;
  };
  const std::vector<Case> cases = {
      {"GSLIB image", "10000 5000 1\n1\nv\n", 0, -730},
      {"GSLIB image, one value", "10000 5000 1 1 1 1 0 0 0\n2\nv\nw\n1.5\n", 0, -730},
      {"VTK image", vtk, 1, -730},
      {"PGM image", "P2\n# c\n10000 5000\n255\n", 2, -730},
      {"PPM image", "P3\n# c\n5000 5000\n255\n1 2\n", 3, -730},
      {"binary image", binaryHeader(10000, 5000), 4, -1059},
      {"point set", "50000000\n4\nx\ny\nz\nv\n", 5, -731},
      {"point set, one row", "50000000\n3\nx\ny\nz\n1 2 3\n", 5, -731},
  };
  const long before = peakResidentMB();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FILE *f = streamOf(c.file);
    ASSERT_NE(f, nullptr);
    if (c.type == 5) {
      ZARN_POINTSET ps;
      ZARNInitPointSet(&ps);
      EXPECT_EQ(ZARNReadPointSet(&ps, f), c.code);
      // What was read prints and frees cleanly.
      FILE *out = tmpfile();
      EXPECT_EQ(ZARNPrintPointSet(&ps, (char *)"", out), 0);
      fclose(out);
      ZARNFreePointSet(&ps);
      ZARNFreePointSet(&ps);
      EXPECT_EQ(ps.x, nullptr);
      EXPECT_EQ(ps.npoint, 0);
    } else {
      OwnedImage img;
      EXPECT_EQ(c.type == 4 ? ZARNReadImageGslibBinary(&img.img, f) : ZARNReadImage(&img.img, c.type, f),
                c.code);
      // A reader that refuses before allocating leaves an empty image, which the print refuses.
      FILE *out = tmpfile();
      EXPECT_EQ(ZARNPrintImage(&img.img, (char *)"", out), img.img.var != nullptr ? 0 : -20);
      fclose(out);
      // The values not in the file are zeros, never memory the reader did not write.
      if (img.img.var != nullptr) {
        EXPECT_EQ(img.img.var[img.img.nxyzv - 1], 0.0);
      }
    }
    fclose(f);
    EXPECT_LT(peakResidentMB() - before, ztest::kReaderMemoryBudgetMB);
  }
}

}  // namespace
