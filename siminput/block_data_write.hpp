// Internal writer of the block data file, shared by ZARNWriteBlockData and the input exporter.
#ifndef ZARN_BLOCK_DATA_WRITE_HPP
#define ZARN_BLOCK_DATA_WRITE_HPP

#include <stdio.h>

#include "siminput/block_data.h"

namespace zarn::detail {

// 0, or the code the validation of block data b gives a usage other than 0 and 1, noted.
int blockUsage(const ZARN_BLOCKDATA &b);
// 0, or the code the validation of block data b gives the first of its block count and the
// tables of its blocks that is wrong or missing, or a count of b its array does not hold; the
// field is noted ("nblock is 0", "ix is not set (NULL)").
int blockTables(const ZARN_BLOCKDATA &b);
// The same for block k of b, its tables present: its node count and its node rows
// ("nnode[1] is 0", "iy[1] is not set (NULL)").
int blockNodes(const ZARN_BLOCKDATA &b, int k);
// Both, over every block: 0 when the file of the blocks of b can be written whole, which its
// reader reads back.
int writableBlocks(const ZARN_BLOCKDATA &b);
// 0, or the code of the first check of the validation of block data b that fails (usage, tables,
// node rows, then the bounds of each block), its field recorded.
int blockDataRefusal(const ZARN_BLOCKDATA &b);

// Writes the block data file of a record, its reals with realFormat (a printf conversion of
// one double); nothing when the usage is 0. The file holds no usage: any other usage writes the
// blocks. Blocks writableBlocks refuses are not written: its code. Output errors are not
// reported.
int writeBlockDataFile(const ZARN_BLOCKDATA *b, const char *realFormat, FILE *f);

}  // namespace zarn::detail

#endif
