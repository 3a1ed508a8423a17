// Fuzz target: the block data text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  zfuzz::enterSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_BLOCKDATAASCII a;
  ZARNInitBlockDataASCII(&a);
  if (ZARNReadBlockDataASCII(&a, f) == 0) {
    ZARNPrintBlockDataASCII(&a, "", zfuzz::sink());
    zfuzz::confine(a.blockDataFileName);
    ZARN_BLOCKDATA r;
    ZARNInitBlockData(&r);
    if (ZARNBlockDataASCIIToBlockData(&a, &r) == 0) {
      int err = 0;
      ZARNPrintBlockData(&r, "", zfuzz::sink());
      zfuzz::Monitor m;
      ZARNValidateBlockData(&r, &m.pm, zfuzz::quietCallback, &err);
      ZARNWriteBlockData(&r, zfuzz::sink());
    }
    ZARNFreeBlockData(&r);
  }
  ZARNFreeBlockDataASCII(&a);
  fclose(f);
  return 0;
}
