// Internal writer of the block data file, shared by ZARNWriteBlockData and the input exporter.
#ifndef ZARN_BLOCK_DATA_WRITE_HPP
#define ZARN_BLOCK_DATA_WRITE_HPP

#include <stdio.h>

#include "siminput/block_data.h"

namespace zarn::detail {

// Writes the block data file of a record, its reals with realFormat (a printf conversion of
// one double); nothing when the usage is 0. Output errors are not reported: returns 0.
int writeBlockDataFile(const ZARN_BLOCKDATA *b, const char *realFormat, FILE *f);

}  // namespace zarn::detail

#endif
