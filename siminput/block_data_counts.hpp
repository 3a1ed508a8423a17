// The arrays of the block-data record and the count that sizes them: nblock entries each.
#ifndef ZARN_BLOCK_DATA_COUNTS_HPP
#define ZARN_BLOCK_DATA_COUNTS_HPP

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "siminput/block_data.h"

#define ZARN_BLOCK_DATA_COUNTS(X, r)                                               \
  X((r).nblock, (r).nnode, zarn::codes::kErrBlockDataInvalidNumberBlock,           \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).ix, zarn::codes::kErrBlockDataInvalidNumberBlock,              \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).iy, zarn::codes::kErrBlockDataInvalidNumberBlock,              \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).iz, zarn::codes::kErrBlockDataInvalidNumberBlock,              \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).value, zarn::codes::kErrBlockDataInvalidNumberBlock,           \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).tolerance, zarn::codes::kErrBlockDataInvalidNumberBlock,       \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).activatePropMin, zarn::codes::kErrBlockDataInvalidNumberBlock, \
    zarn::codes::kErrBlockDataInvalidNumberBlock)                                  \
  X((r).nblock, (r).activatePropMax, zarn::codes::kErrBlockDataInvalidNumberBlock, \
    zarn::codes::kErrBlockDataInvalidNumberBlock)

#endif
