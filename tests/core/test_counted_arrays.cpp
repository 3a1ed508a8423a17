// Counts held against the blocks of their arrays: the generic walk over a record's table, and the
// tables of the point set and the image through the functions that read them.
#include <gtest/gtest.h>

#include <string.h>

#include "core/counted_arrays.hpp"
#include "core/image.h"
#include "core/memory.h"
#include "core/pointset.h"
#include "core/zarn_constants.h"
#include "refusal_field.hpp"

namespace {

using zarn::detail::checkCounted;
using zarn::detail::checkRows;
using zarn::detail::eachCounted;
using zarn::detail::heldEntries;
using zarn::detail::Nulls;
using zarn::detail::rowsPresent;
using ztest::refusalField;

// As a base class this runs before the derived constructor's body, so the library is already
// keeping block sizes when Block or Points allocates. A block allocated without a known size would
// pass the count checks, and the refusals expected below would not appear.
struct KeepSizes {
  KeepSizes() { ZARNKeepBlockSizes(); }
};

// A block of n ints from the library's allocator, released at the end.
struct Block : KeepSizes {
  // The entries are not set here. Tests that read the values, such as the row counts below, write
  // them first.
  explicit Block(int n) {
    int err;
    p = (int *)ZARNMalloc((size_t)n, sizeof(int), &err);
  }
  ~Block() { ZARNFree(p); }
  int *p;
};

// The bytes left from the given pointer to the end of the block are what counts. From four.p + 1
// three of the four ints remain, so a count of 3 passes and 4 is refused.
TEST(CountedArrays, ACountIsHeldAgainstTheBlockOfItsArray) {
  Block four(4);
  int onStack[2] = {0, 0};
  const struct {
    const char *name;
    int64_t count;
    const void *array;
    Nulls nulls;
    int expected;
  } cases[] = {
      {"as many entries as the block", 4, four.p, Nulls::kept, 0},
      {"fewer entries", 3, four.p, Nulls::kept, 0},
      {"one entry more", 5, four.p, Nulls::kept, -7},
      {"a count of 2^31 - 1", INT32_MAX, four.p, Nulls::refused, -7},
      {"from the middle of the block", 3, four.p + 1, Nulls::kept, 0},
      {"from the middle, one more", 4, four.p + 1, Nulls::kept, -7},
      {"no entries", 0, four.p, Nulls::kept, 0},
      {"a negative count is left to the record's own checks", -5, four.p, Nulls::refused, 0},
      // an array the allocators did not give has no known size: a caller keeping no sizes sees
      // no change
      {"an array of unknown size", 1000, onStack, Nulls::refused, 0},
      {"NULL kept", 3, nullptr, Nulls::kept, 0},
      {"NULL refused", 3, nullptr, Nulls::refused, -8},
      {"NULL without values", 0, nullptr, Nulls::refused, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The two codes differ so that a row shows which rule refused it: -7 for a count above the
    // block, -8 for a NULL array under Nulls::refused.
    EXPECT_EQ(checkCounted({{c.count, c.array, sizeof(int), -7, -8}}, c.nulls), c.expected);
  }
}

// The entries are walked in the order of the list. In the second call both are too short, 3
// against 2 and 4 against 3, and the first one's -1 comes back; in the third only the second entry
// fails, giving -3.
TEST(CountedArrays, TheFirstFailingEntryGivesItsCode) {
  Block two(2), three(3);
  EXPECT_EQ(checkCounted({{2, two.p, sizeof(int), -1, -2}, {3, three.p, sizeof(int), -3, -4}}, Nulls::kept), 0);
  EXPECT_EQ(checkCounted({{3, two.p, sizeof(int), -1, -2}, {4, three.p, sizeof(int), -3, -4}}, Nulls::kept), -1);
  EXPECT_EQ(checkCounted({{2, two.p, sizeof(int), -1, -2}, {4, three.p, sizeof(int), -3, -4}}, Nulls::kept), -3);
  // Both arrays are NULL here, but the first entry's NULL code is 0, which does not stop the walk.
  // The second entry then gives -4.
  EXPECT_EQ(checkCounted({{2, nullptr, sizeof(int), -1, 0}, {2, nullptr, sizeof(int), -3, -4}}, Nulls::refused), -4);
  // the entry size counts: two ints are one 8-byte entry
  EXPECT_EQ(checkCounted({{1, two.p, 8, -1, -2}}, Nulls::kept), 0);
  // Two entries of 8 bytes need 16 bytes, while the block of two 4-byte ints has 8.
  EXPECT_EQ(checkCounted({{2, two.p, 8, -1, -2}}, Nulls::kept), -1);
}

TEST(CountedArrays, EachRowOfATwoLevelTableIsHeldByItsCount) {
  Block counts(2), one(1), three(3);
  int err;
  // The row table comes from the library's allocator because checkRows looks at the rows only when
  // it knows that the table holds n of them. The stack array unknown has the same two rows and is
  // passed over for that reason.
  int **r = (int **)ZARNMalloc(2, sizeof(int *), &err);
  r[0] = one.p;
  r[1] = three.p;
  int onStack[2] = {0, 0};
  int *unknown[2] = {one.p, three.p};
  const struct {
    const char *name;
    int count0, count1;
    int *const *rows;
    int64_t n;
    int expected;
  } cases[] = {
      {"every row as long as its count", 1, 3, r, 2, 0},
      {"the second row one entry short", 1, 4, r, 2, -9},
      {"the first row one entry short", 2, 3, r, 2, -9},
      {"a row count of 0 reads nothing", 0, 0, r, 2, 0},
      // the count and row arrays are read only when their blocks hold the n rows
      {"a row array of unknown size is not read", 5, 5, unknown, 2, 0},
      {"more rows than the row array holds are not read", 5, 5, r, 3, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The counts also lie in a block of known size, and they are rewritten for each case over the
    // same rows of 1 and 3 entries.
    counts.p[0] = c.count0;
    counts.p[1] = c.count1;
    EXPECT_EQ(checkRows(counts.p, c.rows, c.n, -9), c.expected);
  }
  // The second row now has two ints on the stack and a claimed count of 100. The allocator knows
  // nothing of that row, so it cannot be held against its count.
  r[1] = onStack;
  counts.p[0] = 1;
  counts.p[1] = 100;
  EXPECT_EQ(checkRows(counts.p, r, 2, -9), 0) << "a row of unknown size passes";
  // This releases the table of pointers alone. The rows belong to the Block objects or the stack,
  // and freeing them here would release the blocks twice.
  ZARNFree(r);
}

TEST(CountedArrays, ARefusalNamesTheArrayAndItsCount) {
  Block four(4), one(1);
  const struct {
    const char *name;
    zarn::detail::CountedArray entry;
    Nulls nulls;
    const char *field;
  } cases[] = {
      {"a field count", {5, four.p, sizeof(int), -7, -8, "var", "nxyzv"}, Nulls::kept,
       "var holds 4 entries, fewer than nxyzv (5)"},
      {"one entry", {2, one.p, sizeof(int), -7, -8, "varName", "nvar"}, Nulls::kept,
       "varName holds 1 entry, fewer than nvar (2)"},
      {"a product of fields", {6, four.p, sizeof(int), -7, -8, "var", "npoint * nvar"},
       Nulls::kept, "var holds 4 entries, fewer than npoint * nvar (6)"},
      {"a count that is no field", {7, four.p, sizeof(int), -7, -8, "factorMaxScanFraction", ""}, Nulls::kept,
       "factorMaxScanFraction holds 4 entries, fewer than 7"},
      {"an absent array", {3, nullptr, sizeof(int), -7, -8, "intervalInf", "nclass"}, Nulls::refused,
       "intervalInf is not set (NULL)"},
      {"an entry without names", {5, four.p, sizeof(int), -7, -8}, Nulls::kept, "holds 4 entries, fewer than 5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before each case, so a text left by the case before cannot satisfy the comparison.
    ZARNClearRefusalField();
    const int code = checkCounted({c.entry}, c.nulls);
    EXPECT_EQ(refusalField(code), c.field);
  }
}

TEST(CountedArrays, RowsAndRecordsOfAWalkAreNamedByTheirIndex) {
  Block counts(2), one(1), three(3);
  int err;
  int **r = (int **)ZARNMalloc(2, sizeof(int *), &err);
  r[0] = one.p;
  r[1] = three.p;
  // Row 0 holds 1 entry for a count of 1 and passes. Row 1 holds 3 for a count of 4, so the text
  // must carry index 1 for both the array and its count.
  counts.p[0] = 1;
  counts.p[1] = 4;
  EXPECT_EQ(checkRows(counts.p, r, 2, -9, "intervalInf", "ninterval"), -9);
  EXPECT_EQ(refusalField(-9), "intervalInf[1] holds 3 entries, fewer than ninterval[1] (4)");
  // Row 0 still has a count of 1, so its missing array is refused; the index in the text moves to
  // 0.
  r[0] = nullptr;
  EXPECT_EQ(rowsPresent(counts.p, r, 2, -11, "ix"), -11);
  EXPECT_EQ(refusalField(-11), "ix[0] is not set (NULL)");
  // a walk over an array of records checks record i in its scope
  counts.p[0] = 0;
  counts.p[1] = 7;
  // The callback names just its own field, nvar. The walk adds the array name and index in front,
  // which is how trainImage[1].nvar comes about: record 0 holds 0 and passes, record 1 holds 7.
  auto nonZero = [](const int &v) { return v != 0 ? zarn::detail::refuse(-5, "nvar", "is %d", v) : 0; };
  EXPECT_EQ(eachCounted("trainImage", counts.p, 2, nonZero), -5);
  EXPECT_EQ(refusalField(-5), "trainImage[1].nvar is 7");
  EXPECT_EQ(zarn::detail::eachWalked("dataImage", counts.p, 2, nonZero), -5);
  EXPECT_EQ(refusalField(-5), "dataImage[1].nvar is 7");
  ZARNFree(r);
}

// The count is cut to what remains in the block: from four.p + 3 one int is left, so a count of 9
// becomes 1. A negative count becomes 0, so a loop up to the result does nothing.
TEST(CountedArrays, AReleaseWalksNoMoreEntriesThanTheBlockHolds) {
  Block four(4);
  int onStack[2] = {0, 0};
  const struct {
    const char *name;
    int64_t count;
    const void *array;
    int64_t expected;
  } cases[] = {
      {"a count the block holds", 3, four.p, 3},
      {"a count above the block", 9, four.p, 4},
      {"from the middle of the block", 9, four.p + 3, 1},
      {"a negative count", -1, four.p, 0},
      {"an array of unknown size trusts its count", 9, onStack, 9},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(heldEntries(c.array, c.count, sizeof(int)), c.expected);
  }
}

// A point set of three points and one variable, its counts raised one at a time.
struct Points : KeepSizes {
  // The arrays get room for 3 points and 1 name. The test then changes the counts alone, so that a
  // refusal comes from a count and not from a damaged array.
  Points() {
    ZARNInitPointSet(&ps);
    EXPECT_EQ(ZARNMallocPointSet(&ps, 3, 1), 0);
    ps.npoint = 3;
    ps.nvar = 1;
    strcpy(ps.varName[0], "v");
  }
  ~Points() { ZARNFreePointSet(&ps); }
  ZARN_POINTSET ps;
};

TEST(CountedArrays, PointSetCountsAboveTheirArrays) {
  const struct {
    const char *field;
    int npoint, nvar;
    int code;
    const char *named;
  } cases[] = {
      {"npoint 29", 29, 1, -630, "x holds 3 entries, fewer than npoint (29)"},
      {"npoint 2^31 - 1", INT32_MAX, 1, -630, "x holds 3 entries, fewer than npoint (2147483647)"},
      {"nvar 3", 3, 3, -642, "varName holds 1 entry, fewer than nvar (3)"},
      {"nvar 2^31 - 1", 3, INT32_MAX, -642, "nvar is 2147483647, above 10000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    Points p;
    p.ps.npoint = c.npoint;
    p.ps.nvar = c.nvar;
    int err = 1;
    // The return value 0 says that the check ran; the verdict is in err. It starts at 1, so a
    // validation that left it unwritten would fail the next comparison.
    EXPECT_EQ(ZARNValidatePointSet(&p.ps, &err), 0);
    // nvar above the largest count is refused for its own sake first
    EXPECT_EQ(err, c.nvar > ZARN_MAX_NVAR ? -642 : c.code);
    EXPECT_EQ(refusalField(err), c.named);
    ZARN_POINTSET copy;
    ZARNInitPointSet(&copy);
    // Copying and printing must refuse the same point set with the same code that validation
    // reports, before they read past the three points.
    EXPECT_EQ(ZARNCopyPointSet(&copy, &p.ps), c.code);
    ZARNFreePointSet(&copy);
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZARNPrintPointSet(&p.ps, (char *)"", f), c.code);
    fclose(f);
    // The true counts are put back before the destructor frees the point set.
    p.ps.npoint = 3;
    p.ps.nvar = 1;
  }
}

TEST(CountedArrays, ImageCountsAboveTheirArrays) {
  // Declared ahead of the image's allocation, since the block sizes must be kept from then on for
  // the later refusals to happen.
  KeepSizes keep;
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  ASSERT_EQ(ZARNMallocImage(&img, 4, 1), 0);
  img.nvar = 1;
  img.nxyzv = 4;
  // The last two entries are nxy = 2*2 and nxyz = 2*2*1. They must match the sizes, or validation
  // would refuse the grid before it came to the arrays.
  ZARN_GRID g = {2, 2, 1, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 4, 4};
  *img.grid = g;
  strcpy(img.varName[0], "v");
  for (int i = 0; i < 4; i++) img.var[i] = i;
  int err = 1;
  EXPECT_EQ(ZARNValidateImage(&img, 0, &err), 0);
  EXPECT_EQ(err, 0);
  // the grid of 8 nodes and the values of 8: consistent counts, but the block holds 4 values
  img.grid->nz = 2;
  img.grid->nxyz = 8;
  img.nxyzv = 8;
  EXPECT_EQ(ZARNValidateImage(&img, 0, &err), 0);
  EXPECT_EQ(err, -626);
  EXPECT_EQ(refusalField(-626), "var holds 4 entries, fewer than nxyzv (8)");
  ZARN_IMAGE copy;
  ZARNInitImage(&copy);
  EXPECT_EQ(ZARNCopyImage(&copy, &img), -626);
  ZARNFreeImage(&copy);
  // two variables over one name (the names are looked at before the values)
  img.grid->nz = 1;
  img.grid->nxyz = 4;
  // nxyzv is still 8, which now equals 4 nodes times 2 variables. The counts agree with each other
  // again, and the refusal comes from the single name row.
  img.nvar = 2;
  EXPECT_EQ(ZARNValidateImage(&img, 0, &err), 0);
  EXPECT_EQ(err, -622);
  EXPECT_EQ(refusalField(-622), "varName holds 1 entry, fewer than nvar (2)");
  // One variable of 4 values describes the blocks as they were allocated, so the image is freed
  // with true counts.
  img.nvar = 1;
  img.nxyzv = 4;
  ZARNFreeImage(&img);
}

}  // namespace
