// Allocators, text-input helpers and comparators.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/block_sizes.hpp"
#include "core/zarn_core.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZARN_LEAK_CHECKER 1
#endif

namespace {

struct AllocCase {
  const char *what;
  int expected;
  void *(*call)(int *err);
};

TEST(Memory, RefusedRequestsGiveTheirCodes) {
  const AllocCase cases[] = {
      {"malloc n=0", -3, [](int *e) { return ZARNMalloc(0, 8, e); }},
      {"malloc size=0", -4, [](int *e) { return ZARNMalloc(4, 0, e); }},
      {"malloc both 0", -3, [](int *e) { return ZARNMalloc(0, 0, e); }},
      {"malloc overflow", -1, [](int *e) { return ZARNMalloc(SIZE_MAX / 2, 16, e); }},
      {"2D zero dim", -7, [](int *e) { return (void *)ZARNMallocArray2D(3, 0, 8, e); }},
      {"2D zero size", -8, [](int *e) { return (void *)ZARNMallocArray2D(3, 2, 0, e); }},
      {"2D zero dim and size", -7, [](int *e) { return (void *)ZARNMallocArray2D(0, 2, 0, e); }},
      {"3D zero size", -10, [](int *e) { return (void *)ZARNMallocArray3D(2, 3, 4, 0, e); }},
      {"3D zero dim", -9, [](int *e) { return (void *)ZARNMallocArray3D(2, 0, 4, 8, e); }},
      {"4D zero dim", -11, [](int *e) { return (void *)ZARNMallocArray4D(2, 3, 4, 0, 8, e); }},
      {"4D zero size", -12, [](int *e) { return (void *)ZARNMallocArray4D(2, 3, 4, 5, 0, e); }},
      {"2D overflow", -1, [](int *e) { return (void *)ZARNMallocArray2D(SIZE_MAX / 4, 8, 8, e); }},
  };
  for (const AllocCase &c : cases) {
    int err = 12345;
    EXPECT_EQ(c.call(&err), nullptr) << c.what;
    EXPECT_EQ(err, c.expected) << c.what;
  }
}

TEST(Memory, ReallocKeepsOldBlockOnFailureAndErrOnSuccess) {
  int err = 0;
  int *p = (int *)ZARNMalloc(4, sizeof(int), &err);
  ASSERT_EQ(err, 0);
  p[3] = 7;
  EXPECT_EQ(ZARNRealloc(p, 0, 8, &err), p);
  EXPECT_EQ(err, -5);
  EXPECT_EQ(ZARNRealloc(p, 4, 0, &err), p);
  EXPECT_EQ(err, -6);
  EXPECT_EQ(ZARNRealloc(p, SIZE_MAX / 2, 16, &err), p);
  EXPECT_EQ(err, -2);
  err = 99;  // success leaves the code as it was
  p = (int *)ZARNRealloc(p, 100, sizeof(int), &err);
  EXPECT_EQ(err, 99);
  EXPECT_EQ(p[3], 7);
  ZARNFree(p);
}

TEST(Memory, ContiguousArraysAreOneBlockRowByRow) {
  int err;
  double **a = (double **)ZARNMallocArray2D(3, 4, sizeof(double), &err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(a[1], a[0] + 4);
  for (int i = 0; i < 12; i++) a[0][i] = i;
  EXPECT_EQ(a[2][1], 9.0);
  ZARNFreeArray2D((void **)a);

  int ***b = (int ***)ZARNMallocArray3D(2, 3, 4, sizeof(int), &err);
  ASSERT_EQ(err, 0);
  for (int i = 0; i < 24; i++) b[0][0][i] = i;
  EXPECT_EQ(b[1][2][3], (1 * 3 + 2) * 4 + 3);
  ZARNFreeArray3D((void ***)b);

  int ****c = (int ****)ZARNMallocArray4D(2, 3, 4, 5, sizeof(int), &err);
  ASSERT_EQ(err, 0);
  for (int i = 0; i < 120; i++) c[0][0][0][i] = i;
  EXPECT_EQ(c[1][2][3][4], ((1 * 3 + 2) * 4 + 3) * 5 + 4);
  ZARNFreeArray4D((void ****)c);

  ZARNFreeArray2D(nullptr);
  ZARNFreeArray3D(nullptr);
  ZARNFreeArray4D(nullptr);
  ZARNFree(nullptr);
}

// Once sizes are kept, every pointer into a block the allocators gave (its start, a row of a
// contiguous array, the values of an image) tells the bytes left to the block's end; a pointer
// outside every such block, or into a released one, tells 0.
TEST(Memory, KeptBlockSizesFromAnyPointerIntoTheBlock) {
  ZARNKeepBlockSizes();
  int err;
  char *p = (char *)ZARNMalloc(10, 8, &err);
  double **rows = (double **)ZARNMallocArray2D(3, 5, sizeof(double), &err);
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  ASSERT_EQ(ZARNMallocImage(&img, 6, 2), 0);
  char *grown = (char *)ZARNMalloc(4, 1, &err);
  grown = (char *)ZARNRealloc(grown, 40, 2, &err);
  int onStack = 0;
  struct Case {
    const char *what;
    const void *ptr;
    size_t bytes;
  } cases[] = {
      {"start", p, 80},
      {"inside", p + 24, 56},
      {"last byte", p + 79, 1},
      {"one past the end", p + 80, 0},
      {"row table", rows, 3 * sizeof(double *)},
      {"first row", rows[0], 15 * sizeof(double)},
      {"last row", rows[2], 5 * sizeof(double)},
      {"image values (zero-filled block)", img.var, 12 * sizeof(real)},
      {"image names, row 1", img.varName[1], ZARN_VARNAME_LENGTH},
      {"grown by realloc", grown, 80},
      {"stack", &onStack, 0},
      {"NULL", nullptr, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(ZARNBlockBytes(c.ptr), c.bytes) << c.what;
  ZARNFree(p);
  EXPECT_EQ(ZARNBlockBytes(p), 0u) << "released";
  ZARNFreeArray2D((void **)rows);
  EXPECT_EQ(ZARNBlockBytes(rows), 0u) << "released table";
  ZARNFree(grown);
  ZARNFreeImage(&img);
  ZARNFree(nullptr);
}

// A block released without ZARNFree leaves its entry behind; a new block that meets the entry
// drops it, so that no pointer is ever told the size of a dead block.
TEST(Memory, KeptBlockSizesDropAnEntryANewBlockOverlaps) {
  ZARNKeepBlockSizes();
  static char arena[256];
  struct Case {
    const char *what;
    size_t staleAt, staleBytes, newAt, newBytes;
  } cases[] = {
      {"new block inside the old one", 0, 200, 50, 20},
      {"new block over the old one's start", 60, 100, 40, 30},
      {"new block at the same start", 10, 100, 10, 8},
  };
  for (const Case &c : cases) {
    zarn::detail::noteBlock(arena + c.staleAt, c.staleBytes);
    zarn::detail::noteBlock(arena + c.newAt, c.newBytes);
    EXPECT_EQ(ZARNBlockBytes(arena + c.newAt), c.newBytes) << c.what;
    EXPECT_EQ(ZARNBlockBytes(arena + c.staleAt + c.staleBytes - 1), 0u) << c.what;
    EXPECT_EQ(zarn::detail::forgetBlock(arena + c.newAt), c.newBytes) << c.what;
    EXPECT_EQ(zarn::detail::forgetBlock(arena + c.staleAt), 0u) << c.what;
  }
}

#if defined(ZARN_LEAK_CHECKER)
// A block of 48 bytes that nothing points to any more: its address comes back complemented,
// which the leak checker does not take for a pointer. Made, and later released, in frames of
// their own, so that no live register or stack slot of the test holds the address.
__attribute__((noinline)) uintptr_t droppedBlock(bool library) {
  int err;
  void *p = library ? ZARNMalloc(48, 1, &err) : malloc(48);
  memset(p, 0, 48);
  if (library) {
    EXPECT_EQ(ZARNBlockBytes(p), 48u) << "the table does not know the block";
  }
  return ~(uintptr_t)p;
}

__attribute__((noinline)) void releaseDropped(uintptr_t hidden, bool library) {
  if (library)
    ZARNFree((void *)~hidden);
  else
    free((void *)~hidden);
}

// Whether the leak checker finds a leak now, asked from a frame of its own after another
// allocation has gone through the registers.
__attribute__((noinline)) bool leakFound() {
  free(malloc(48));
  return __lsan_do_recoverable_leak_check() != 0;
}
#endif

// While the allocators keep the sizes of their blocks, a library block that its owner dropped is
// still a leak: the table of sizes does not hold its address in a form the leak checker follows.
TEST(Memory, LeakCheckerSeesADroppedLibraryBlockWhileSizesAreKept) {
#if defined(ZARN_LEAK_CHECKER)
  ZARNKeepBlockSizes();
  ASSERT_FALSE(leakFound()) << "a leak before the test";
  const uintptr_t plain = droppedBlock(false);
  const bool plainFound = leakFound();
  releaseDropped(plain, false);
  if (!plainFound) GTEST_SKIP() << "leak checks are off (detect_leaks=0)";
  const uintptr_t library = droppedBlock(true);
  EXPECT_TRUE(leakFound()) << "a dropped library block is not reported";
  releaseDropped(library, true);
  EXPECT_FALSE(leakFound()) << "the released block is still reported";
#else
  GTEST_SKIP() << "needs the address sanitizer's leak checker";
#endif
}

// Writes text to a temporary stream, runs ZARNSkipComments, returns (code, rest of stream).
std::pair<int, std::string> skip(const char *text) {
  FILE *f = tmpfile();
  fputs(text, f);
  rewind(f);
  int code = ZARNSkipComments(f);
  std::string rest;
  for (int c; (c = fgetc(f)) != EOF;) rest += (char)c;
  fclose(f);
  return {code, rest};
}

TEST(TextInput, SkipComments) {
  struct {
    const char *in;
    int code;
    const char *rest;
  } cases[] = {
      {"  // line\n/* block **/12", 0, "12"},
      {"\t\r\n 7", 0, "7"},
      {"/x", 0, "/x"},
      {"/", 0, "/"},
      {"/* never closed", -999, ""},
      {"", -999, ""},
      {"   ", -999, ""},
      {"// comment without newline", -999, ""},
      {"\f5", 0, "\f5"},
      {"/* a * b */ /**/x", 0, "x"},
  };
  for (const auto &c : cases) {
    auto r = skip(c.in);
    EXPECT_EQ(r.first, c.code) << c.in;
    if (c.code == 0) {
      EXPECT_EQ(r.second, c.rest) << c.in;
    }
  }
}

TEST(TextInput, IntToString) {
  char buf[8];
  struct {
    int value, width;
    const char *out;
  } cases[] = {{7, 3, "007"}, {-1, 2, "xx"}, {5, 0, ""}, {12345, 3, "345"}, {0, 5, "00000"}};
  for (const auto &c : cases) {
    memset(buf, '#', sizeof buf);
    ZARNIntToString(c.value, buf, c.width);
    EXPECT_STREQ(buf, c.out);
  }
  memset(buf, '#', sizeof buf);
  ZARNIntToString(5, buf, -1);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(ZARNDigitToChar(10), 'x');
  EXPECT_EQ(ZARNDigitToChar(-1), 'x');
  EXPECT_EQ(ZARNDigitToChar(4), '4');
}

TEST(Compare, ScalarAndPairComparators) {
  int i1 = 1, i2 = 2;
  EXPECT_EQ(ZARNCmpInt(&i1, &i2), -1);
  EXPECT_EQ(ZARNCmpInt(&i2, &i1), 1);
  real a = 1.0, n = NAN;
  EXPECT_EQ(ZARNCmpReal(&a, &n), 0);
  EXPECT_EQ(ZARNCmpReal(&n, &a), 0);

  ZARN_INFOINTVALUE p[3] = {{2, 5}, {1, 9}, {2, 1}};
  qsort(p, 3, sizeof p[0], ZARNCmpInfoIntValueAll);
  EXPECT_TRUE(p[0].info == 1 && p[0].value == 9);
  EXPECT_TRUE(p[1].info == 2 && p[1].value == 1);
  EXPECT_TRUE(p[2].info == 2 && p[2].value == 5);

  ZARN_INFOREALVALUE r[3] = {{0, 3.0}, {1, -1.0}, {2, 2.0}};
  qsort(r, 3, sizeof r[0], ZARNCmpInfoDouValue);
  EXPECT_EQ(r[0].info, 1);
  EXPECT_EQ(r[2].info, 0);
}

TEST(Compare, SortingWithNaNStaysInBounds) {
  real v[64];
  for (int i = 0; i < 64; i++) v[i] = (i % 3 == 0) ? NAN : (real)(64 - i);
  qsort(v, 64, sizeof(real), ZARNCmpReal);
  int nans = 0;
  for (real x : v) nans += isnan(x) ? 1 : 0;
  EXPECT_EQ(nans, 22);
}

TEST(Compare, VectorComparisons) {
  classIdType c1[3] = {0, -1, 2}, c2[3] = {0, 0, 1};
  EXPECT_EQ(ZARNCmpVectorOfClassId(c1, c2, 3), -1);  // -1 sorts before 0
  EXPECT_EQ(ZARNCmpVectorOfClassId(c1, c2, 1), 0);
  EXPECT_EQ(ZARNCmpVectorOfClassId(c1, c2, 0), 0);
  real r1[3] = {1.0, NAN, 3.0}, r2[3] = {1.0, 5.0, 2.0};
  EXPECT_EQ(ZARNCmpVectorOfReal(r1, r2, 3), 1);  // NaN counts as equal, then 3 > 2
  EXPECT_EQ(ZARNCmpVectorOfReal(r2, r1, 3), -1);
}

}  // namespace
