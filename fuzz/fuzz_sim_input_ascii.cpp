// Fuzz target: the simulation input text reader, then print and free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_SIMINPUTASCII a;
  ZARNInitSimInputASCII(&a);
  // What a failed read leaves is printed too: the record must stay consistent for it.
  ZARNReadSimInputASCII(&a, f);
  ZARNPrintSimInputASCII(&a, "", zfuzz::sink());
  ZARNFreeSimInputASCII(&a);
  fclose(f);
  return 0;
}
