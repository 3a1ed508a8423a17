// Fuzz target: the block data text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_text_record.hpp"
#include "siminput/zarn_siminput.h"

// Moves the process into a sandbox folder before the first input runs, because the text form holds
// a file name. The first callback prints that name as read and then confines it, so the conversion
// gets either a plain name or "absent".
ZFUZZ_SANDBOX_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return zfuzz::readThenConvert(
      data, size, zfuzz::Life<ZARN_BLOCKDATAASCII>{ZARNInitBlockDataASCII, ZARNFreeBlockDataASCII},
      ZARNReadBlockDataASCII,
      [](ZARN_BLOCKDATAASCII *a) {
        ZARNPrintBlockDataASCII(a, "", zfuzz::sink());
        zfuzz::confine(a->blockDataFileName);
      },
      zfuzz::Life<ZARN_BLOCKDATA>{ZARNInitBlockData, ZARNFreeBlockData}, ZARNBlockDataASCIIToBlockData,
      [](ZARN_BLOCKDATA *r) {
        int err = 0;
        ZARNPrintBlockData(r, "", zfuzz::sink());
        zfuzz::Monitor m;
        ZARNValidateBlockData(r, &m.pm, zfuzz::quietCallback, &err);
        ZARNWriteBlockData(r, zfuzz::sink());
      });
}
