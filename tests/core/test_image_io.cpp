// Image files: round trips of every format, malformed headers, the writer's
// format lists and stream failures.
#include <gtest/gtest.h>

#include <fenv.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/zarn_core.h"
#include "test_images.hpp"

namespace {

using ztest::bitsOf;
using ztest::channelImage;
using ztest::checkerboardImage;
using ztest::gridTextImage;
using ztest::contentOf;
using ztest::streamOf;

// An owned image on an nx x ny x nz grid of unit cells, values 0, 1, 2, ... in storage order;
// the tests change values and names as they need.
struct OwnedImage : ztest::OwnedImage {
  // Leaves the image without a grid of the test's own, as a target for the readers.
  OwnedImage() = default;
  OwnedImage(int nx, int ny, int nz, int nvar) {
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz}, nvar), 0);
    for (int i = 0; i < img.nxyzv; ++i) img.var[i] = i;
  }
};

// Stands for the binary reader in place of a file type.
constexpr int kBinary = 1000;

// Reads `content` with file type `type` (or the binary reader) and returns the code.
int readFrom(const std::string &content, int type, ZARN_IMAGE *img) {
  FILE *f = streamOf(content);
  // EXPECT, because ASSERT needs a function that returns void.
  EXPECT_NE(f, nullptr);
  int code = type == kBinary ? ZARNReadImageGslibBinary(img, f) : ZARNReadImage(img, type, f);
  fclose(f);
  return code;
}

// sameGrid is false for the formats whose header carries the dimensions but not spacing and
// origin; then the node counts alone are compared.
void expectSameImage(const ZARN_IMAGE &a, const ZARN_IMAGE &b, bool sameGrid) {
  if (sameGrid) {
    EXPECT_EQ(ZARNCmpGrid(a.grid, b.grid), 0);
  } else {
    EXPECT_EQ(a.grid->nx, b.grid->nx);
    EXPECT_EQ(a.grid->ny, b.grid->ny);
    EXPECT_EQ(a.grid->nz, b.grid->nz);
  }
  EXPECT_EQ(a.grid->nxy, b.grid->nxy);
  EXPECT_EQ(a.grid->nxyz, b.grid->nxyz);
  // The counts are asserted before the loops, which index both images up to the counts of the
  // first one.
  ASSERT_EQ(a.nvar, b.nvar);
  ASSERT_EQ(a.nxyzv, b.nxyzv);
  for (int iv = 0; iv < a.nvar; ++iv) EXPECT_STREQ(a.varName[iv], b.varName[iv]);
  // Bits are compared, not values: a NaN then equals itself, and -0.0 differs from 0.0.
  for (int i = 0; i < a.nxyzv; ++i) ASSERT_EQ(bitsOf(a.var[i]), bitsOf(b.var[i])) << "value " << i;
}

// Grid with awkward reals: they must survive every text header that carries them.
void setAwkwardGrid(ZARN_GRID *g) {
  g->sx = 1e-7;
  g->sy = 0.1;
  // One third has no finite decimal form, so it takes 17 significant digits in the header to read
  // back the same double.
  g->sz = 1.0 / 3.0;
  g->ox = -123456.789012345678;
  g->oy = 2.0 / 3.0;
  g->oz = 1e-300;
}

// Writes each text format and reads it back. The name constants are used where the format has no
// place for names and the reader supplies its own.
TEST(ImageIO, TextRoundTrips) {
  struct Case {
    int type, nx, ny, nz, nvar;
    std::vector<const char *> names;
    bool headerKeepsGrid;
  };
  const Case cases[] = {
      {0, 3, 2, 2, 3, {"facies", "poro_1", "x-y"}, true},
      {1, 2, 3, 2, 3, {"a", "b", "c"}, true},
      {1, 4, 1, 1, 1, {"only"}, true},
      {2, 3, 2, 1, 1, {ZARN_NAME_FOR_PGM_VAR}, false},
      {3, 2, 2, 1, 3, {ZARN_NAME_FOR_PPM_VAR0, ZARN_NAME_FOR_PPM_VAR1, ZARN_NAME_FOR_PPM_VAR2}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    OwnedImage src(c.nx, c.ny, c.nz, c.nvar);
    if (c.headerKeepsGrid) setAwkwardGrid(src.img.grid);
    for (int iv = 0; iv < c.nvar; ++iv) strcpy(src.img.varName[iv], c.names[iv]);
    // Fractions and the missing value go through the PGM and PPM formats as well, whose values are
    // therefore not limited to 0 .. 255 integers. With "%.17g" a finite double survives the trip
    // through text exactly.
    for (int i = 0; i < src.img.nxyzv; ++i) src.img.var[i] = (i % 5 == 1) ? ZARN_MISSING_VALUE : i * 0.1 - 1.0 / 7.0;
    FILE *f = tmpfile();
    ASSERT_EQ(ZARNWriteImage(&src.img, (char *)"%.17g", c.type, f), 0);
    rewind(f);
    OwnedImage back;
    EXPECT_EQ(ZARNReadImage(&back.img, c.type, f), 0);
    fclose(f);
    expectSameImage(src.img, back.img, c.headerKeepsGrid);
    // Spacing and origin fall back to 1 and 0 when the header does not give them.
    if (!c.headerKeepsGrid) {
      EXPECT_EQ(back.img.grid->sx, 1.0);
      EXPECT_EQ(back.img.grid->oz, 0.0);
    }
  }
}

// The binary format has to keep what text may lose: the sign of zero, the bits of a NaN, a
// subnormal, and a name of the greatest length.
TEST(ImageIO, BinaryRoundTripBitForBit) {
  OwnedImage src(3, 2, 2, 2);
  setAwkwardGrid(src.img.grid);
  strcpy(src.img.varName[0], "first");
  // 255 characters plus the terminator make the 256 bytes counted in the file size below.
  memset(src.img.varName[1], 'n', 255);
  src.img.varName[1][255] = '\0';
  const double specials[] = {ZARN_MISSING_VALUE, -0.0, NAN, -INFINITY, 1e-310, 0.1};
  // Cycles through the six specials; each sixth value adds its index, so it is unique: value 11 is
  // 11.1.
  for (int i = 0; i < src.img.nxyzv; ++i) src.img.var[i] = i % 6 == 5 ? specials[5] + i : specials[i % 6];
  FILE *f = tmpfile();
  ASSERT_EQ(ZARNWriteImageGslibBinary(&src.img, f), 0);
  long size = ftell(f);
  // Two size bytes, three dimensions, six grid reals, the variable count, "first" with its
  // terminator, the long name with its own, then 24 values of 8 bytes: 520 bytes in all.
  EXPECT_EQ(size, 2 + 3 * 4 + 6 * 8 + 4 + 6 + 256 + 24 * 8);
  rewind(f);
  OwnedImage back;
  EXPECT_EQ(ZARNReadImageGslibBinary(&back.img, f), 0);
  fclose(f);
  expectSameImage(src.img, back.img, true);
}

TEST(ImageIO, TrainingImagesReadAndValidate) {
  // Training images as they are published: padded values one a line, LF or CRLF line ends.
  struct Case {
    const char *what;
    int nx, ny, nz;
    std::vector<real> v;
    const char *eol;
  };
  const Case cases[] = {
      {"channels 250 x 250", 250, 250, 1, channelImage(250, 250, 5), "\n"},
      {"channels 768 x 243", 768, 243, 1, channelImage(768, 243, 9), "\n"},
      {"checkerboard 40 x 40 x 40, CRLF", 40, 40, 40, checkerboardImage(40, 40, 40, 6), "\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FILE *f = streamOf(gridTextImage(c.nx, c.ny, c.nz, c.v, c.eol));
    ASSERT_NE(f, nullptr);
    OwnedImage img;
    EXPECT_EQ(ZARNReadImage(&img.img, 0, f), 0);
    fclose(f);
    EXPECT_EQ(img.img.grid->nx, c.nx);
    EXPECT_EQ(img.img.grid->ny, c.ny);
    EXPECT_EQ(img.img.grid->nz, c.nz);
    EXPECT_EQ(img.img.grid->sx, 1.0);
    EXPECT_EQ(img.img.grid->oz, 0.0);
    ASSERT_EQ(img.img.nvar, 1);
    EXPECT_STREQ(img.img.varName[0], "facies");
    // A nonzero start shows that the validator really wrote 0.
    int err = 1;
    ZARNValidateImage(&img.img, 0, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(img.img.nxyzv, (int)c.v.size());
    // Counting the ones guards the test data: an image of a single value would pass the comparison
    // while hardly testing the order of the values.
    int ones = 0;
    for (int i = 0; i < img.img.nxyzv; ++i) {
      // ASSERT stops at the first difference; with 62500 values or more, EXPECT could flood the
      // log.
      ASSERT_EQ(img.img.var[i], c.v[i]) << i;
      ones += img.img.var[i] == 1.0;
    }
    EXPECT_GT(ones, 0);
    EXPECT_LT(ones, img.img.nxyzv);
  }
}

// The first line may give 3, 6 or 9 numbers: dimensions, then spacing, then origin, with 1 and 0
// as defaults. Words after the ninth are ignored. From the second line on, white space of any kind
// separates the tokens, so count, name and values may share a line.
TEST(ImageIO, GslibHeaderForms) {
  struct Case {
    const char *content;
    double sx, ox;
  };
  const Case cases[] = {
      {"2 1 1\n1\nv\n5 6\n", 1.0, 0.0},
      {"2 1 1 0.5 2 3\n1\nv\n5\n6\n", 0.5, 0.0},
      {"2 1 1 0.5 2 3 -1 -2 -3 trailing words\n  1 v 5 6", 0.5, -1.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content);
    OwnedImage img;
    ASSERT_EQ(readFrom(c.content, 0, &img.img), 0);
    EXPECT_EQ(img.img.grid->sx, c.sx);
    EXPECT_EQ(img.img.grid->ox, c.ox);
    EXPECT_EQ(img.img.grid->nxy, 2);
    EXPECT_EQ(img.img.var[0], 5.0);
    EXPECT_EQ(img.img.var[1], 6.0);
  }
  // No variable: a grid and nothing else.
  OwnedImage empty;
  // Without variables the name array is not allocated, so a caller has to look at nvar before it
  // touches varName.
  EXPECT_EQ(readFrom("3 2 1\n0\n", 0, &empty.img), 0);
  EXPECT_EQ(empty.img.nvar, 0);
  EXPECT_EQ(empty.img.grid->nxyz, 6);
  EXPECT_EQ(empty.img.varName, nullptr);
  // No variable on a grid of 6 * 10^8 nodes (a fuzzer's input): read without a walk over the
  // nodes, which took seconds.
  OwnedImage huge;
  // 6 * 21111103 * 5 = 633333090 nodes, which fits an int. The lone "-" after the count is never
  // read as a value.
  EXPECT_EQ(readFrom("6 21111103 5\n \n0 -", 0, &huge.img), 0);
  EXPECT_EQ(huge.img.grid->nxyz, 633333090);
}

// The names share one token, split at '/', and the count after the type says into how many. The
// last name keeps what is left: a/b/c with count 2 gives "a" and "b/c". Without a count there is
// one name. More names than the token holds is -759; a count that is not usable, or a missing
// type, is -758.
TEST(ImageIO, VtkNamesToken) {
  struct Case {
    const char *line9;
    int code;
    std::vector<const char *> names;
  };
  const Case cases[] = {
      {"SCALARS a/b/c float 3", 0, {"a", "b", "c"}},
      {"SCALARS a/b/c float 2", 0, {"a", "b/c"}},
      {"SCALARS a/b/c float", 0, {"a/b/c"}},
      {"SCALARS a//c float 3", 0, {"a", "", "c"}},
      {"SCALARS a/b/c float 4", -759, {}},
      {"SCALARS a/b/c float 0", -758, {}},
      {"SCALARS a/b/c float -2", -758, {}},
      {"SCALARS a/b/c float 2000000000", -758, {}},
      {"SCALARS a/b", -758, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line9);
    // Refused cases list no names, so nvar is 0 there and the file gets two values, which the
    // reader should not reach.
    int nvar = (int)c.names.size();
    std::string values;
    // Two nodes, so 2 * nvar values that count up from 0 in file order.
    for (int k = 0; k < 2 * (nvar > 0 ? nvar : 1); ++k) values += std::to_string(k) + "\n";
    std::string file = std::string("# vtk\nImage\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 2 1 1\n") +
                       "ORIGIN 1 2 3\nSPACING 4 5 6\nPOINT_DATA 2\n" + c.line9 + "\nLOOKUP_TABLE default\n" + values;
    OwnedImage img;
    // ASSERT, because the checks after it use the grid and the names of an image that was read.
    ASSERT_EQ(readFrom(file, 1, &img.img), c.code);
    if (c.code != 0) continue;
    EXPECT_EQ(img.img.grid->ox, 1.0);
    EXPECT_EQ(img.img.grid->sx, 4.0);
    ASSERT_EQ(img.img.nvar, nvar);
    for (int iv = 0; iv < nvar; ++iv) EXPECT_STREQ(img.img.varName[iv], c.names[iv]);
    // Values come node by node and are stored variable-major.
    for (int iv = 0; iv < nvar; ++iv) {
      // With three variables the file holds 0 to 5. Variable 1 has 1 at the first node and 4 at
      // the second, stored next to each other at indexes 2 and 3.
      EXPECT_EQ(img.img.var[iv * 2 + 0], iv);
      EXPECT_EQ(img.img.var[iv * 2 + 1], nvar + iv);
    }
  }
}

// One small malformed file per reading code of the text formats.
TEST(ImageIO, TextReadingErrors) {
  // The prefixes grow by one header line each, and the digit is the number of lines. A case can
  // then stop before the next line, inside it, or give it wrong content, and each has its own
  // code: after vtk5 these are -746, -747 and -748.
  const std::string vtkTop = "# vtk\nImage\nASCII\nDATASET STRUCTURED_POINTS\n";
  const std::string vtk5 = vtkTop + "DIMENSIONS 2 1 1\n";
  const std::string vtk6 = vtk5 + "ORIGIN 0 0 0\n";
  const std::string vtk7 = vtk6 + "SPACING 1 1 1\n";
  const std::string vtk8 = vtk7 + "POINT_DATA 2\n";
  const std::string vtk9 = vtk8 + "SCALARS v float 1\n";
  // One character more than the 255 that a name may have.
  const std::string longName(256, 'n');
  // A line too long for the reader gets the same code as a line that ends without a newline.
  const std::string longLine(300, '1');
  struct Case {
    int type;
    std::string content;
    int code;
  };
  // Sizes are refused when a product leaves the int range, not after it has wrapped: 65536 * 65536
  // is 2^32, which would wrap to 0, and 1000 * 1000 * 1000 nodes with 3 variables make 3 * 10^9
  // values. A grid that is too large by itself is a grid error; one that becomes too large through
  // nvar is an error of the count.
  const Case cases[] = {
      {4, "1 1 1\n1\nv\n0\n", -720},
      {-1, "1 1 1\n1\nv\n0\n", -720},
      {0, "", -721},
      {0, "1 1 1", -722},
      {0, longLine + "\n1\nv\n0\n", -722},
      {0, "1 1\n1\nv\n0\n", -723},
      {0, "2 1 1 1 1 1 0\n1\nv\n0 0\n", -723},
      {0, "x 1 1\n1\nv\n0\n", -723},
      {0, "0 1 1\n1\nv\n", -723},
      {0, "2 -1 1\n1\nv\n", -723},
      {0, "100000 100000 1\n1\nv\n", -723},
      {0, "3000000000 1 1\n1\nv\n", -723},
      {0, "1 1 1\n", -724},
      {0, "1 1 1\nv\n", -724},
      {0, "1 1 1\n-1\n", -724},
      {0, "1 1 1\n10001\n", -724},
      {0, "1000 1000 1000\n3\na b c\n", -724},
      {0, "1 1 1\n2\nv\n", -725},
      {0, "1 1 1\n1\n" + longName + "\n0\n", -726},
      {0, "2 3 1\n2\na b\n1 2\n1 2\n1 2\n1 2\n1 2\n1\n", -730},
      {0, "2 1 1\n1\nv\n1 x\n", -730},
      {1, "# vtk\nImage\n", -741},
      {1, "# vtk\n" + longLine + "\n", -742},
      {1, vtkTop, -743},
      {1, vtkTop + "DIMENSIONS 2 1 1", -744},
      {1, vtkTop + "DIMENSIONS 2 1\n", -745},
      {1, vtkTop + "DIMENSIONS 2 0 1\n", -745},
      {1, vtkTop + "DIMENSIONS 65536 65536 1\n", -745},
      {1, vtk5, -746},
      {1, vtk5 + "ORIGIN 0 0 0", -747},
      {1, vtk5 + "ORIGIN 0 0\n", -748},
      {1, vtk6, -749},
      {1, vtk6 + "SPACING 1 1 1", -750},
      {1, vtk6 + "SPACING a 1 1\n", -751},
      {1, vtk7, -752},
      {1, vtk7 + "POINT_DATA 2", -753},
      {1, vtk7 + "POINT_DATA\n", -754},
      {1, vtk7 + "POINT_DATA 3\n", -755},
      {1, vtk8, -756},
      {1, vtk8 + "SCALARS v float 1", -757},
      {1, vtk8 + "SCALARS v\n", -758},
      {1, vtk8 + "SCALARS a/b float 3\n", -759},
      {1, vtk9, -761},
      {1, vtk9 + "LOOKUP_TABLE default", -762},
      {1, vtk9 + "LOOKUP_TABLE default\n7\n", -730},
      {2, "", -763},
      {2, "P2\n# c\n2 1\n", -763},
      {2, "P2", -764},
      {2, "P5\n# c\n2 1\n255\n1 2\n", -765},
      {2, "P2 \n# c\n2 1\n255\n1 2\n", -765},
      {2, "P2\n2 1\n255\n1 2\n", -766},
      {2, "P2\n# c\n0 1\n255\n", -766},
      {2, "P2\n# c\n2 1\n255\n1\n", -730},
      {3, "P3\n", -767},
      {3, "P3\n# c\n2 1\n255", -768},
      {3, "P2\n# c\n1 1\n255\n1 2 3\n", -769},
      {3, "P3\n# c\n1\n255\n1 2 3\n", -770},
      {3, "P3\n# c\n2000000000 1\n255\n", -770},
      {3, "P3\n# c\n1 1\n255\n1 2\n", -730},
  };
  for (const Case &c : cases) {
    // Cut to 80 characters, since some contents hold lines of 300.
    SCOPED_TRACE(c.content.substr(0, 80));
    OwnedImage img;
    EXPECT_EQ(readFrom(c.content, c.type, &img.img), c.code) << "type " << c.type;
  }
}

// Binary file pieces, to cut a valid header anywhere.
// A few bytes announcing a grid of some 2 * 10^9 values: the reading fails at once with the
// code a full reading would give, before anything of that size is allocated (found by fuzzing).
TEST(ImageIO, ShortStreamsAnnouncingHugeGridsFailAtOnce) {
  // 46340 is the largest side whose square, 2147395600, still fits an int. The header is thus
  // accepted, and the failure has to come from the missing values.
  const std::string vtk = "# vtk\nImage\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 46340 46340 1\n"
                          "ORIGIN 0 0 0\nSPACING 1 1 1\nPOINT_DATA 2147395600\nSCALARS v float 1\n"
                          "LOOKUP_TABLE default\n1 2\n";
  struct Case {
    int type;
    std::string content;
    int code;
  };
  // The sizes stay just below the int limit for each number of variables: 46340 * 23170 * 2 =
  // 2147395600, and 26754 * 26754 * 3 = 2147329548. A larger one would be refused by the header
  // check and would not test the short stream.
  const Case cases[] = {
      {0, "46340 46340 1\n1\nv\n1 2\n", -730},
      {0, "46340 23170 1\n2\nv\n", -725},
      {0, "46340 46340 1 1 1 1 0 0 0\n1 v 1.1.1.1.1.1\n", -730},
      {1, vtk, -730},
      {2, "P2\n# c\n46340 46340\n255\n1 2\n", -730},
      // A fuzzer's input, kept byte for byte.
      {3, std::string("P3\n5\n3 55555555PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE5555555\xf5\n\xdf\xdf\xc9\xf6 \xf5\xf5\xf6P3\n5\n  \n"),
       -730},
      {3, "P3\n# c\n26754 26754\n255\n1 2 3\n", -730},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.content.substr(0, 80));
    OwnedImage img;
    EXPECT_EQ(readFrom(c.content, c.type, &img.img), c.code) << "type " << c.type;
    // A null var shows that the reader gave up before it allocated the values.
    EXPECT_EQ(img.img.var, nullptr);
  }
}

// Builds the 66 bytes that precede the names: 2 size bytes, 3 * 4 for the dimensions, 6 * 8 for
// spacing and origin, 4 for the count. The two sizes are what the header claims; the fields keep
// their real widths whatever is passed.
std::string binaryHeader(unsigned char sizeOfInt, unsigned char sizeOfReal, int nx, int ny, int nz, int nvar) {
  std::string s;
  s.push_back((char)sizeOfInt);
  s.push_back((char)sizeOfReal);
  // Raw copies of the memory, so the file has the byte order of the machine that runs the test.
  for (int v : {nx, ny, nz}) s.append((const char *)&v, sizeof v);
  for (double r : {1.0, 1.0, 1.0, 0.0, 0.0, 0.0}) s.append((const char *)&r, sizeof r);
  s.append((const char *)&nvar, sizeof nvar);
  return s;
}

TEST(ImageIO, BinaryReadingErrors) {
  // The name is built with an explicit length, because a plain literal would end at its terminator
  // and drop it. Two values of 8 bytes follow, for 84 bytes in total.
  const std::string good = binaryHeader(4, 8, 2, 1, 1, 1) + std::string("v\0", 2) + std::string(16, '\0');
  {
    OwnedImage img;
    // The uncut file must read without error, or the codes of the cut ones below would prove
    // nothing.
    ASSERT_EQ(readFrom(good, kBinary, &img.img), 0);
  }
  // Cutting the file inside each field gives that field's code.
  const int fieldEnd[] = {1, 2, 6, 10, 14, 22, 30, 38, 46, 54, 62, 66, 68, 84};
  // Parallel to fieldEnd, which holds the offset just past each field: the sizes, the dimensions,
  // the six grid reals, the count, the name, the values.
  const int fieldCode[] = {-1045, -1046, -1048, -1049, -1050, -1051, -1052,
                           -1053, -1054, -1055, -1056, -1057, -1058, -1059};
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(k);
    OwnedImage img;
    // One byte less than the end leaves the field incomplete and the ones before it whole. For k =
    // 0 the file is empty; for k = 12 the name lacks its terminator.
    EXPECT_EQ(readFrom(good.substr(0, fieldEnd[k] - 1), kBinary, &img.img), fieldCode[k]);
  }
  struct Case {
    std::string content;
    int code;
  };
  // The code tells at which field the running product leaves the int range: 65536 * 65536 at ny,
  // 1024 * 1024 * 4096 at nz, 1024^3 nodes times 3 at the count. The 300 letters without a
  // terminator are refused as a name that is too long, not as a cut file.
  const Case cases[] = {
      {binaryHeader(8, 8, 2, 1, 1, 1), -1045},
      {binaryHeader(4, 4, 2, 1, 1, 1), -1046},
      {binaryHeader(4, 8, 0, 1, 1, 1), -1048},
      {binaryHeader(4, 8, 2, -1, 1, 1), -1049},
      {binaryHeader(4, 8, 65536, 65536, 1, 1), -1049},
      {binaryHeader(4, 8, 2, 1, 0, 1), -1050},
      {binaryHeader(4, 8, 1024, 1024, 4096, 1), -1050},
      {binaryHeader(4, 8, 2, 1, 1, -3), -1057},
      {binaryHeader(4, 8, 1024, 1024, 1024, 3), -1057},
      {binaryHeader(4, 8, 2, 1, 1, 1) + std::string(300, 'n'), -726},
      // About 2 * 10^9 values announced by a few bytes: refused before they are allocated.
      {binaryHeader(4, 8, 46340, 46340, 1, 1) + std::string("v\0", 2) + std::string(16, '\0'), -1059},
      {binaryHeader(4, 8, 46340, 46340, 1, 1) + "v", -1058},
  };
  for (const Case &c : cases) {
    OwnedImage img;
    EXPECT_EQ(readFrom(c.content, kBinary, &img.img), c.code);
  }
}

// Returns what reached the stream even when the writer refuses, so a test can check both the code
// and that the output is empty.
std::string writeToString(ZARN_IMAGE *img, const char *formats, int type, int *code) {
  FILE *f = tmpfile();
  *code = ZARNWriteImage(img, (char *)formats, type, f);
  std::string s = contentOf(f);
  fclose(f);
  return s;
}

TEST(ImageIO, WriterRefusalsWriteNothing) {
  // Each image breaks one condition of its format. PGM takes one variable and PPM three, both on a
  // single layer, so one3d and three3d have the right number of variables and fail on nz = 2
  // alone.
  OwnedImage one(2, 1, 1, 1), two(2, 1, 1, 2), three3d(1, 1, 2, 3), none(2, 1, 1, 0), one3d(1, 1, 2, 1);
  struct Case {
    ZARN_IMAGE *img;
    const char *formats;
    int type;
    int code;
  };
  // A format must hold exactly one conversion that takes an int or a double, since one such
  // argument is passed. "%s", "%n", "%*d" or a second "%g" would make printf read an argument of
  // another type or one that does not exist. In the last row the second format is refused although
  // the first is good.
  const Case cases[] = {
      {&one.img, "%g", 4, -1020},
      {&one.img, "%g", -1, -1020},
      {&two.img, "%g", 2, -1016},
      {&one3d.img, "%g", 2, -1018},
      {&two.img, "%g", 3, -1017},
      {&three3d.img, "%g", 3, -1019},
      {&none.img, "%g", 1, -1021},
      {&one.img, "", 0, -1021},
      {&one.img, ";", 0, -1021},
      {&one.img, ";;;", 1, -1021},
      {&one.img, nullptr, 0, -1021},
      {&one.img, "%s", 0, -1021},
      {&one.img, "%n", 0, -1021},
      {&one.img, "%g%n", 0, -1021},
      {&one.img, "%g %g", 0, -1021},
      {&one.img, "value", 0, -1021},
      {&one.img, "%*d", 0, -1021},
      {&one.img, "%1$g", 0, -1021},
      {&one.img, "%ld", 0, -1021},
      {&one.img, "%lld", 0, -1021},
      {&one.img, "%llf", 0, -1021},
      {&one.img, "%hf", 0, -1021},
      {&one.img, "%l", 0, -1021},
      {&one.img, "%Lg", 0, -1021},
      {&one.img, "%x", 0, -1021},
      {&one.img, "%c", 0, -1021},
      {&one.img, "%p", 0, -1021},
      {&one.img, "%", 0, -1021},
      {&one.img, "%.5", 0, -1021},
      {&one.img, "%99999d", 0, -1021},
      {&one.img, "%.1000f", 0, -1021},
      {&two.img, "%g;%s", 0, -1021},
  };
  for (const Case &c : cases) {
    // A null pointer cannot be printed as a string, so the case without formats gets a label.
    SCOPED_TRACE(c.formats ? c.formats : "(null)");
    int code;
    std::string out = writeToString(c.img, c.formats, c.type, &code);
    EXPECT_EQ(code, c.code);
    // Empty output shows that image and formats are checked in full before the first header byte
    // is written.
    EXPECT_EQ(out, "");
  }
  // A format of 128 characters is refused, one of 127 accepted.
  std::string longFormat = "%g" + std::string(125, '.');
  int code;
  writeToString(&one.img, longFormat.c_str(), 0, &code);
  EXPECT_EQ(code, 0);
  // The two characters of "%g" and 125 dots made 127; this dot makes 128.
  longFormat += ".";
  writeToString(&one.img, longFormat.c_str(), 0, &code);
  EXPECT_EQ(code, -1021);
}

// Formats are separated by ';', and empty entries are skipped. With two formats and three
// variables the third variable takes the first format again. Entries beyond the number of
// variables are not checked: "ignored" has no conversion and would be refused if it were used.
TEST(ImageIO, WriterFormatLists) {
  OwnedImage img(1, 1, 1, 3);
  // With 2.9 and -2.9, "%d" shows whether values are cut toward zero (2 and -2) or rounded (3 and
  // -3).
  img.img.var[0] = 2.9;
  img.img.var[1] = 2.9;
  img.img.var[2] = -2.9;
  struct Case {
    const char *formats;
    const char *valueLine;
  };
  const Case cases[] = {
      {"%d;%.3f", "2 2.900 -2"},
      {";;%g;;", "2.9 2.9 -2.9"},
      {"%5.1f;%+i;%e;ignored", "  2.9 +2 -2.900000e+00"},
      {"v=%g%%", "v=2.9% v=2.9% v=-2.9%"},
      {"%d units", "2 units 2 units -2 units"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formats);
    int code;
    std::string out = writeToString(&img.img, c.formats, 0, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(out, std::string("1 1 1 1 1 1 0 0 0\n3\nv0\nv1\nv2\n") + c.valueLine + "\n");
  }
  // Integer formats never see a value outside the int range.
  img.img.var[0] = 1e30;
  img.img.var[1] = -1e30;
  img.img.var[2] = NAN;
  int code;
  std::string out = writeToString(&img.img, "%d", 0, &code);
  EXPECT_EQ(code, 0);
  // The two large values saturate at the ends of the int range and NaN becomes 0. Converting them
  // directly would be undefined behaviour in C++.
  EXPECT_NE(out.find("2147483647 -2147483648 0\n"), std::string::npos);
}

// Values that test the edges of number printing and reading: signed zeros, NaNs of both signs,
// infinities, subnormals, the ends of the double and int ranges, halves that round, the
// missing value.
std::vector<real> edgeValues() {
  // 2147483647.5 and -2147483648.5 lie just past the ends of the int range but truncate to them.
  // 9.9999999995 can carry into a new leading digit when it is printed with ten digits.
  return {0.0,     -0.0,    0.5,      -2.5,    2.9,          -2.9,     0.1,     1.0 / 3.0,     9.9999999995,
          1e-5,    1e15,    1e16,     1e30,    -1e30,        1e300,    5e-324,  1e-320,        1.7976931348623157e308,
          NAN,     -NAN,    INFINITY, -INFINITY, -9999999.0,  2147483647.5, 2147483648.0, -2147483648.5,
          -2147483649.0, 123456789.125, 0.0005, 2.0005, -0.00049999};
}

// What the writer printed before it printed numbers itself: one fprintf per value, the value
// truncated to int (saturated, NaN 0) for d and i.
std::string printfLine(const char *format, bool integer, real v) {
  // Room for the longest text of these cases: the largest double under "%.999f" has 309 digits, a
  // point and 999 decimals, 1309 characters.
  char text[1500];
  if (!integer) {
    snprintf(text, sizeof text, format, v);
  } else {
    // NaN is tested first, because its comparisons are false and it would fall through to the
    // cast. The lowest int is written as a difference since 2147483648 is not an int literal.
    const int x = isnan(v) ? 0 : v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? (-2147483647 - 1) : (int)v;
    snprintf(text, sizeof text, format, x);
  }
  return std::string(text) + "\n";
}

// Each format writes every edge value with the bytes of printf, in the rounding mode set for
// the writing too (which printf follows).
TEST(ImageIO, WriterPrintsAsPrintf) {
  const std::vector<real> values = edgeValues();
  const int n = (int)values.size();
  // One variable puts each value on a line of its own, which matches the line break that
  // printfLine adds.
  OwnedImage img(n, 1, 1, 1);
  for (int i = 0; i < n; ++i) img.img.var[i] = values[i];
  struct Case {
    const char *format;
    bool integer;
  };
  const Case cases[] = {{"%d", true},    {"%i", true},    {"x%d%%y", true}, {"%.10g", false}, {"%g", false},
                        {"%.17g", false}, {"%.g", false},  {"%.3f", false},  {"%f", false},    {"%.0f", false},
                        {"%e", false},    {"%.0e", false}, {"[%.2e]", false}, {"%.999f", false}, {"%5d", true},
                        {"%+.3f", false}, {"%G", false},   {"%.3F", false},  {"%lf", false},   {"%.3lg", false},
                        {"%a", false},    {"%A", false},   {"%.3a", false},  {"%+12.1la", false}, {"%lE", false}};
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_TOWARDZERO};
  for (int mode : modes) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.format) + " in rounding mode " + std::to_string(mode));
      std::string expected = std::to_string(n) + " 1 1 1 1 1 0 0 0\n1\nv0\n";
      // The expected text and the writer's output are both made in this mode, so a writer that
      // rounds to nearest regardless would differ from printf.
      ASSERT_EQ(fesetround(mode), 0);
      for (real v : values) expected += printfLine(c.format, c.integer, v);
      int code;
      const std::string out = writeToString(&img.img, c.format, 0, &code);
      // The mode is restored before the ASSERT. A failed ASSERT leaves the test at once, and the
      // tests after it would run in the wrong rounding mode.
      fesetround(FE_TONEAREST);
      ASSERT_EQ(code, 0);
      EXPECT_EQ(out, expected);
    }
  }
}

// Each token of a grid-text file reads as strtod reads it, bit for bit, in the rounding mode
// set for the reading too.
TEST(ImageIO, ReaderReadsAsStrtod) {
  // Mixes short decimals with tokens that need the general path: many digits, hexadecimal,
  // infinities and NaNs, and magnitudes beyond the double range at both ends.
  const char *tokens[] = {"0",     "-0",     "007",   "123456789012345", "1234567890123456", "-12",
                          "+5",    "1.5",    "-.5",   ".5",              "5.",               "1e5",
                          "1E-5",  "-0.0",   "1e400", "-1e400",          "1e-400",           "5e-324",
                          "0x1p3", "inf",    "-inf",  "nan",             "-nan",             "INFINITY",
                          "0.1",   "2.4703282292062327e-324",           "1.7976931348623159e308",
                          "3.14159265358979323846264338327950288",      "-9999999",         "4.35"};
  const int n = (int)(sizeof tokens / sizeof tokens[0]);
  std::string content = std::to_string(n) + " 1 1\n1\nv\n";
  // The spaces before each token imitate padded columns, which the reader has to skip.
  for (const char *t : tokens) content += std::string("   ") + t + "\n";
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(fesetround(mode), 0);
    OwnedImage img;
    const int code = readFrom(content, 0, &img.img);
    std::vector<uint64_t> expected;
    // strtod runs in the same mode as the reader did: the double read for 0.1 depends on it.
    for (const char *t : tokens) expected.push_back(bitsOf(strtod(t, nullptr)));
    // Restored before the ASSERT below, so that a failure does not pass the mode on to later
    // tests.
    fesetround(FE_TONEAREST);
    ASSERT_EQ(code, 0);
    // Bits are compared, so the sign of zero and of NaN counts too.
    for (int i = 0; i < n; ++i) EXPECT_EQ(bitsOf(img.img.var[i]), expected[i]) << tokens[i];
  }
}

// Fixes the exact text of each format. Storage is by variable and files are by node: with two
// nodes and three variables the first line takes indexes 0, 2 and 4, the second 1, 3 and 5.
TEST(ImageIO, WriterHeaders) {
  OwnedImage img(2, 1, 1, 3);
  img.img.grid->sx = 0.5;
  img.img.grid->oy = -1.25;
  strcpy(img.img.varName[0], "r");
  strcpy(img.img.varName[1], "g");
  strcpy(img.img.varName[2], "b");
  int code;
  EXPECT_EQ(writeToString(&img.img, "%g", 1, &code),
            "# vtk DataFile Version 3.4\nImage\nASCII\nDATASET STRUCTURED_POINTS\nDIMENSIONS 2 1 1\n"
            "ORIGIN 0 -1.25 0\nSPACING 0.5 1 1\nPOINT_DATA 2\nSCALARS r/g/b float 3\nLOOKUP_TABLE default\n"
            "0 2 4\n1 3 5\n");
  EXPECT_EQ(code, 0);
  // Spacing and origin appear only in the comment line. The reader does not use them, which is why
  // the round trip above expects the defaults.
  EXPECT_EQ(writeToString(&img.img, "%g", 3, &code), "P3\n# PPM: 2 1 1 0.5 1 1 0 -1.25 0\n2 1\n255\n0 2 4\n1 3 5\n");
  EXPECT_EQ(code, 0);
  OwnedImage grey(2, 1, 1, 1);
  EXPECT_EQ(writeToString(&grey.img, "%g", 2, &code), "P2\n# PGM: 2 1 1 1 1 1 0 0 0\n2 1\n255\n0\n1\n");
  EXPECT_EQ(code, 0);
  OwnedImage none(2, 1, 1, 0);
  // Without variables the grid text takes an empty format list, which is refused as soon as there
  // is a value to print.
  EXPECT_EQ(writeToString(&none.img, "", 0, &code), "2 1 1 1 1 1 0 0 0\n0\n");
  EXPECT_EQ(code, 0);
}

// A stream whose writes fail (a full device) is reported, never taken for success.
TEST(ImageIO, FailedStreamIsReported) {
  // /dev/full is a device on which writes fail for lack of space; systems without it skip the
  // test.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  OwnedImage img(4, 4, 1, 1);
  // Type 3 is left out because the image has one variable: it would be refused for that, before
  // any write.
  for (int type : {0, 1, 2}) {
    FILE *f = fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    // So little text can fit in the stdio buffer, where the failure stays hidden until a flush.
    // The writer has to find it before it returns, not leave it to fclose.
    EXPECT_EQ(ZARNWriteImage(&img.img, (char *)"%g", type, f), -1039) << type;
    fclose(f);
  }
  FILE *f = fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  // Accepts any code below -1024, because the field at which the failure shows depends on the
  // buffering.
  EXPECT_LT(ZARNWriteImageGslibBinary(&img.img, f), -1024);
  fclose(f);
}

// A stream that could not be opened (NULL) is an empty file, never a crash.
TEST(ImageIO, NullStream) {
  // Indexed by file type: the code each text reader gives when its first line is missing, as for
  // an empty file.
  const int firstCode[4] = {-721, -741, -763, -767};
  for (int type = 0; type < 4; ++type) {
    OwnedImage img;
    EXPECT_EQ(ZARNReadImage(&img.img, type, nullptr), firstCode[type]);
  }
  OwnedImage img;
  // The same code as for a binary file cut before its first byte.
  EXPECT_EQ(ZARNReadImageGslibBinary(&img.img, nullptr), -1045);
  OwnedImage src(2, 1, 1, 1);
  // A null stream gives the text writer the same code as a stream whose writes fail.
  EXPECT_EQ(ZARNWriteImage(&src.img, (char *)"%g", 0, nullptr), -1039);
  EXPECT_EQ(ZARNWriteImageGslibBinary(&src.img, nullptr), -1025);
}

}  // namespace
