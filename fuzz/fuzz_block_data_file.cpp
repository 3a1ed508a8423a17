// Fuzz target: the block-data file reader, then print, validate, write back, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

// Feeds the block-data reader straight from the input, with no text form or sandbox in between;
// the record is freed whether or not the read succeeds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_BLOCKDATA b;
  ZARNInitBlockData(&b);
  // The reader gets the fields one by one and not this flag, so it is set here for the calls that
  // take the whole record.
  b.blockDataUsage = 1;
  const int ret = ZARNReadBlockDataIntern(&b.nblock, &b.nnode, &b.ix, &b.iy, &b.iz, &b.value, &b.tolerance,
                                          &b.activatePropMin, &b.activatePropMax, f);
  if (ret == 0) {
    int err = 0;
    zfuzz::Monitor m;
    ZARNPrintBlockData(&b, "", zfuzz::sink());
    ZARNValidateBlockData(&b, &m.pm, zfuzz::quietCallback, &err);
    ZARNWriteBlockData(&b, zfuzz::sink());
  }
  ZARNFreeBlockData(&b);
  fclose(f);
  return 0;
}
