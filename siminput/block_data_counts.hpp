// The arrays of the block-data record and the count that sizes them: nblock entries each.
#ifndef ZARN_BLOCK_DATA_COUNTS_HPP
#define ZARN_BLOCK_DATA_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "siminput/block_data.h"

#define ZARN_BLOCK_DATA_COUNTS(X, r)                                                            \
  X((r).nblock, "nblock", (r).nnode, "nnode",                                                   \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).ix, "ix",                                                         \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).iy, "iy",                                                         \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).iz, "iz",                                                         \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).value, "value",                                                   \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).tolerance, "tolerance",                                           \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).activatePropMin, "activatePropMin",                               \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock) \
  X((r).nblock, "nblock", (r).activatePropMax, "activatePropMax",                               \
    zarn::codes::kErrBlockDataInvalidNumberBlock, zarn::codes::kErrBlockDataInvalidNumberBlock)

namespace zarn::detail {

// 0, or the code of the first count of the block data its arrays do not hold: nblock against
// the arrays of the blocks, then nnode[b] against the index rows of block b.
inline int recordCounts(const ZARN_BLOCKDATA &b, Nulls nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_BLOCK_DATA_COUNTS, b, nulls)) return e;
  const int rowCode = -codes::kErrBlockDataInvalidNumberNode;
  if (int e = checkRows(b.nnode, b.ix, b.nblock, rowCode, "ix", "nnode")) return e;
  if (int e = checkRows(b.nnode, b.iy, b.nblock, rowCode, "iy", "nnode")) return e;
  return checkRows(b.nnode, b.iz, b.nblock, rowCode, "iz", "nnode");
}

// 0, or the code the validation gives the first table of the block data that a writer of its
// file would read and is missing: with Nulls::refused the tables of the blocks while nblock is
// positive, then (either way) the node rows of a block whose nnode is positive.
inline int blockRows(const ZARN_BLOCKDATA &b, Nulls tables) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_BLOCK_DATA_COUNTS, b, tables)) return e;
  const int rowCode = -codes::kErrBlockDataInvalidNumberNode;
  if (int e = rowsPresent(b.nnode, b.ix, b.nblock, rowCode, "ix")) return e;
  if (int e = rowsPresent(b.nnode, b.iy, b.nblock, rowCode, "iy")) return e;
  return rowsPresent(b.nnode, b.iz, b.nblock, rowCode, "iz");
}

// The text form names a file: it holds no counted array.
inline int recordCounts(const ZARN_BLOCKDATAASCII &, Nulls) { return 0; }

}  // namespace zarn::detail

#endif
