// Block data: init, release, print, the block data file (reader and writer), the text-file
// entry that names it, and validation.
#include "siminput/block_data.h"

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"
#include "siminput/block_data_counts.hpp"
#include "siminput/block_data_write.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Moves block data between a record, its data file and the input text, and checks it on the way.
// Reading takes two steps: ZARNReadBlockDataASCII gets the usage and a file name, then
// ZARNBlockDataASCIIToBlockData opens that file and passes it to ZARNReadBlockDataIntern, which
// makes the arrays. The writer runs the structural checks blockTables and blockNodes on the whole
// record before its first output, and blockDataRefusal adds the bounds of each block for the
// validation. The order of the two matters, since blockNodes indexes tables that blockTables has
// found present.
const char *usageText(int usage) {
  switch (usage) {
    case 0: return " (none)";
    case 1: return " (block mean)";
    default: return " (unknown)";
  }
}

}  // namespace

namespace zarn::detail {

int blockUsage(const ZARN_BLOCKDATA &b) {
  const int usage = b.blockDataUsage;
  return usage == 0 || usage == 1 ? 0 : refuse(-kErrBlockDataInvalidIntegerUsage, "blockDataUsage", "is %d", usage);
}

int blockTables(const ZARN_BLOCKDATA &b) {
  if (b.nblock <= 0) return refuse(-kErrBlockDataInvalidNumberBlock, "nblock", "is %d", b.nblock);
  // A table that does not hold the nblock blocks is refused like a wrong block count, so that
  // later steps can rely on every block having its nodes and bounds.
  const struct {
    // A const void pointer lets int, real and row tables share one list. The order of the list
    // decides which field is named when several are missing.
    const void *table;
    const char *field;
  } tables[] = {{b.nnode, "nnode"},         {b.ix, "ix"},
                {b.iy, "iy"},               {b.iz, "iz"},
                {b.value, "value"},         {b.tolerance, "tolerance"},
                {b.activatePropMin, "activatePropMin"},
                {b.activatePropMax, "activatePropMax"}};
  for (const auto &t : tables)
    if (t.table == NULL) return refuse(-kErrBlockDataInvalidNumberBlock, t.field, kNotSet);
  return recordCounts(b, Nulls::refused);
}

// Needs blockTables to have returned 0 and k to lie in [0, nblock), as nnode[k] and the row tables
// are indexed here without a test.
int blockNodes(const ZARN_BLOCKDATA &b, int k) {
  // A block without nodes, or without one of its node rows, is refused as a block without nodes.
  if (b.nnode[k] < 1) return refuse(-kErrBlockDataInvalidNumberNode, {"nnode", k}, "is %d", b.nnode[k]);
  const struct {
    int *const *rows;
    const char *field;
  } nodes[] = {{b.ix, "ix"}, {b.iy, "iy"}, {b.iz, "iz"}};
  for (const auto &n : nodes)
    if (n.rows[k] == NULL) return refuse(-kErrBlockDataInvalidNumberNode, {n.field, k}, kNotSet);
  return 0;
}

// 0, or the code of the first check of the validation that block data b fails, its field
// recorded. Comparisons are written so that NaN bounds are refused.
int blockDataRefusal(const ZARN_BLOCKDATA &b) {
  // Usage 0 passes before any table is looked at, so a record fresh from ZARNInitBlockData, with
  // no blocks and null arrays, is valid.
  if (b.blockDataUsage == 0) return 0;
  if (int e = blockUsage(b)) return e;
  if (int e = blockTables(b)) return e;
  for (int k = 0; k < b.nblock; k++) {
    if (int e = blockNodes(b, k)) return e;
    const real tolerance = b.tolerance[k], low = b.activatePropMin[k], high = b.activatePropMax[k];
    if (!(tolerance >= 0.0))
      return refuse(-kErrBlockDataToleranceTooSmall, {"tolerance", k}, "is %s", RealText(tolerance).s);
    if (!(low >= 0.0)) return refuse(-kErrBlockDataActivatePropMinTooSmall, {"activatePropMin", k}, "is %s", RealText(low).s);
    if (!(high <= 1.0)) return refuse(-kErrBlockDataActivatePropMax, {"activatePropMax", k}, "is %s", RealText(high).s);
    // A plain comparison is enough, since the two tests above have already refused NaN. Together
    // the three keep 0 <= low <= high <= 1: low 0.6 with high 0.4 passes both tests above and
    // fails here, while 0.5 with 0.5 is accepted.
    if (low > high)
      return refuse(-kErrBlockDataActivatePropMinLessActivate, {"activatePropMin", k},
                    "is %s, above activatePropMax[%d] (%s)", RealText(low).s, k, RealText(high).s);
  }
  return 0;
}

int writableBlocks(const ZARN_BLOCKDATA &b) {
  if (int e = blockTables(b)) return e;
  for (int k = 0; k < b.nblock; k++)
    if (int e = blockNodes(b, k)) return e;
  return 0;
}

int writeBlockDataFile(const ZARN_BLOCKDATA *b, const char *realFormat, FILE *f) {
  if (b->blockDataUsage == 0) return 0;
  // Checked before the first fprintf, so a refused record leaves nothing in f.
  if (int e = writableBlocks(*b)) return e;
  fprintf(f, "%d\n", b->nblock);
  for (int k = 0; k < b->nblock; k++) {
    fprintf(f, "%d", b->nnode[k]);
    // The order must match the reals table in ZARNReadBlockDataIntern, because the file carries no
    // field names. A block of 2 nodes gives one line with 2 and these four reals, then two lines
    // of three indices.
    for (real v : {b->value[k], b->tolerance[k], b->activatePropMin[k], b->activatePropMax[k]}) {
      fputc(' ', f);
      fprintf(f, realFormat, v);
    }
    fputc('\n', f);
    for (int j = 0; j < b->nnode[k]; j++) fprintf(f, "%d %d %d\n", b->ix[k][j], b->iy[k][j], b->iz[k][j]);
  }
  return 0;
}

}  // namespace zarn::detail

extern "C" {

// Overwrites the pointers without releasing them, so a record that still holds arrays must go
// through ZARNFreeBlockData instead.
void ZARNInitBlockData(ZARN_BLOCKDATA *b) {
  if (b == NULL) return;
  b->blockDataUsage = 0;
  b->nblock = 0;
  b->nnode = NULL;
  b->ix = b->iy = b->iz = NULL;
  b->value = NULL;
  b->tolerance = NULL;
  b->activatePropMin = NULL;
  b->activatePropMax = NULL;
}

void ZARNInitBlockDataASCII(ZARN_BLOCKDATAASCII *b) {
  if (b == NULL) return;
  b->blockDataUsage = 0;
  b->blockDataFileName = NULL;
}

void ZARNFreeBlockData(ZARN_BLOCKDATA *b) {
  if (b == NULL) return;
  release(&b->nnode);
  // The rows go before the table that points at them, and nblock is still needed to count them, so
  // the record is reset only at the end.
  for (int ***nodes : {&b->ix, &b->iy, &b->iz}) {
    if (*nodes == NULL) continue;
    const int64_t n = heldEntries(*nodes, b->nblock, sizeof(int *));
    for (int64_t k = 0; k < n; k++) ZARNFree((*nodes)[k]);
    release(nodes);
  }
  release(&b->value);
  release(&b->tolerance);
  release(&b->activatePropMin);
  release(&b->activatePropMax);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitBlockData(b);
}

void ZARNFreeBlockDataASCII(ZARN_BLOCKDATAASCII *b) {
  if (b == NULL) return;
  release(&b->blockDataFileName);
  // A freed record is an empty one: a second Free finds nothing to release.
  ZARNInitBlockDataASCII(b);
}

int ZARNReadBlockDataIntern(int *nblock, int **nnode, int ***ix, int ***iy, int ***iz, real **value,
                            real **tolerance, real **activatePropMin, real **activatePropMax, FILE *f) {
  RefusalCall call;
  if (nblock == NULL || nnode == NULL || ix == NULL || iy == NULL || iz == NULL || value == NULL ||
      tolerance == NULL || activatePropMin == NULL || activatePropMax == NULL || f == NULL)
    return -kErrMemoryNotAllocated;
  const int readError = -kErrReadingBlockDataFileInvalid;
  int n;
  if (!readIntToken(f, &n)) return readError;
  *nblock = n;
  // A negative count is kept in *nblock, no array is made and the read succeeds; with usage 1,
  // blockTables refuses that count at validation.
  if (n < 0) return 0;
  // Tested before the allocations, so that a count too large for the file does not size any array.
  if (!streamCanHold(f, n)) return readError;

  // Every array is cleared when made, so that what a failure leaves can be printed and freed.
  int err;
  *nnode = allocClearedArray<int>(n, &err);
  if (err) return err;
  *nblock = 0;
  // The count stays 0 until the first block begins, so a failed allocation among these tables
  // leaves a record that claims no blocks.
  int ***nodes[3] = {ix, iy, iz};
  for (int k = 0; k < 3; k++) {
    *nodes[k] = allocClearedArray<int *>(n, &err);
    if (err) return err;
  }
  real **reals[4] = {value, tolerance, activatePropMin, activatePropMax};
  for (int k = 0; k < 4; k++) {
    *reals[k] = allocClearedArray<real>(n, &err);
    if (err) return err;
  }

  // A file that ends early leaves the counts at the blocks and nodes it began, so that the
  // partly read record prints and frees what it holds, not the counts it announced.
  for (int b = 0; b < n; b++) {
    *nblock = b + 1;
    // The count already includes this block: a file that announces 5 blocks and ends among the
    // reals of the third (b = 2) leaves *nblock at 3.
    if (!readIntToken(f, &(*nnode)[b])) return readError;
    // The %lf conversion of fscanf stores a double, so this loop relies on real being double.
    for (int k = 0; k < 4; k++)
      if (fscanf(f, "%lf", &(*reals[k])[b]) != 1) return readError;
    const int m = (*nnode)[b];
    if (!streamCanHold(f, m)) {
      (*nnode)[b] = 0;  // no node of this block begun
      return readError;
    }
    for (int k = 0; k < 3; k++) {
      (*nodes[k])[b] = allocClearedArray<int>(m, &err);
      if (err) return err;
    }
    // The file lists nodes one after another, x, y, z each, so all three rows must exist before
    // the first is read. If it ends at the y of the third node (j = 2), nnode[b] becomes 3 and
    // that node's z is still 0 from the cleared row.
    for (int j = 0; j < m; j++)
      for (int k = 0; k < 3; k++)
        if (!readIntToken(f, &(*nodes[k])[b][j])) {
          (*nnode)[b] = j + 1;
          return readError;
        }
  }
  return 0;
}

int ZARNWriteBlockData(ZARN_BLOCKDATA *b, FILE *f) {
  RefusalCall call;
  if (b == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // Runs whatever the usage, so counts that disagree with the arrays are refused even when usage 0
  // would write nothing.
  if (int e = recordCounts(*b, Nulls::kept)) return e;
  // Six decimals are kept: 0.12345678 goes to the file as 0.123457.
  return zarn::detail::writeBlockDataFile(b, "%14.6lf", f);
}

int ZARNReadBlockDataASCII(ZARN_BLOCKDATAASCII *b, FILE *f) {
  RefusalCall call;
  if (b == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (!readIntItem(f, &b->blockDataUsage)) return -kErrReadingBlockDataAsciiBlockUsage;
  // With usage 0 no file name is read from the text, and blockDataFileName stays as the caller set
  // it.
  if (b->blockDataUsage == 0) return 0;
  int err;
  // The old pointer is overwritten, so b should come from ZARNInitBlockDataASCII. The buffer stays
  // with b if reading the name fails, for ZARNFreeBlockDataASCII to release.
  b->blockDataFileName = allocClearedArray<char>(ZARN_FILENAME_LENGTH, &err);
  if (err) return err;
  b->blockDataFileName[0] = '\0';
  if (readWordItem(f, b->blockDataFileName, ZARN_FILENAME_LENGTH) != WordStatus::ok)
    return -kErrReadingBlockDataAsciiBlockFile;
  return 0;
}

int ZARNBlockDataASCIIToBlockData(ZARN_BLOCKDATAASCII *a, ZARN_BLOCKDATA *b) {
  RefusalCall call;
  if (a == NULL || b == NULL) return -kErrMemoryNotAllocated;
  b->blockDataUsage = a->blockDataUsage;
  // The presence of a name, not the usage, decides whether a file is read. Without one, b gets
  // only the usage and its other members are untouched.
  if (a->blockDataFileName == NULL) return 0;
  InputFile in(a->blockDataFileName);
  if (in.get() == NULL) return -kErrBlockDataBlockDataFile;
  return ZARNReadBlockDataIntern(&b->nblock, &b->nnode, &b->ix, &b->iy, &b->iz, &b->value, &b->tolerance,
                                 &b->activatePropMin, &b->activatePropMax, in.get());
}

int ZARNPrintBlockData(ZARN_BLOCKDATA *b, const char *prefix, FILE *f) {
  RefusalCall call;
  if (b == NULL || f == NULL) return -kErrMemoryNotAllocated;
  if (int e = recordCounts(*b, Nulls::kept)) return e;
  SubPrefix sub;
  int err = sub.make(prefix);
  if (err) return err;
  prefix = safePrefix(prefix);
  const char *s = sub.get();
  fprintf(f, "%sblockDataUsage: %d%s\n", prefix, b->blockDataUsage, usageText(b->blockDataUsage));
  if (b->blockDataUsage == 0) return 0;
  fprintf(f, "\n%snblock: %3d\n", prefix, b->nblock);
  // A missing table ends the print after the block count, still with 0. The node rows are not
  // tested because their indices are not printed.
  if (b->nnode == NULL || b->value == NULL || b->tolerance == NULL || b->activatePropMin == NULL ||
      b->activatePropMax == NULL)
    return 0;
  // Each * in the format takes an int argument, first the width and then the precision.
  auto field = [f](const char *name, real v) {
    fprintf(f, ", %s = %*.*E", name, ZARN_FORMAT_WIDTH, ZARN_FORMAT_PRECISION, v);
  };
  for (int k = 0; k < b->nblock; k++) {
    fprintf(f, "%sblock %3d: nnode = %5d", s, k, b->nnode[k]);
    field("value", b->value[k]);
    field("tolerance", b->tolerance[k]);
    field("activatePropMin", b->activatePropMin[k]);
    field("activatePropMax", b->activatePropMax[k]);
    fputs("\n", f);
  }
  return 0;
}

int ZARNPrintBlockDataASCII(ZARN_BLOCKDATAASCII *b, const char *prefix, FILE *f) {
  RefusalCall call;
  if (b == NULL || f == NULL) return -kErrMemoryNotAllocated;
  prefix = safePrefix(prefix);
  fprintf(f, "%sblockDataUsage: %d%s\n\n", prefix, b->blockDataUsage, usageText(b->blockDataUsage));
  // Passing a null pointer to %s is undefined, hence the separate branch.
  if (b->blockDataFileName == NULL)
    fprintf(f, "%sblockDataFileName: NOT ALLOCATED\n", prefix);
  else
    fprintf(f, "%sblockDataFileName: %s\n", prefix, b->blockDataFileName);
  return 0;
}

// Gives two results: the return value tells whether the check could run, *error holds its verdict.
// A negative tolerance therefore returns 0 with a nonzero *error, and callers must look at both.
int ZARNValidateBlockData(ZARN_BLOCKDATA *b, ZARN_PROGRESSMONITOR *progressMonitor,
                          int (*callback)(ZARN_PROGRESSMONITOR *), int *error) {
  RefusalCall call;
  if (b == NULL || error == NULL) return -kErrMemoryNotAllocated;
  *error = blockDataRefusal(*b);
  return 0;
}

}  // extern "C"
