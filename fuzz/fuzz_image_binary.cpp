// Fuzz target: the binary image reader, then print, validate, write back, free.
#include "core/zarn_core.h"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  if (ZARNReadImageGslibBinary(&img, f) == 0) {
    int err = 0;
    ZARNPrintImage(&img, (char *)"", zfuzz::sink());
    ZARNValidateImage(&img, 0, &err);
    ZARNWriteImageGslibBinary(&img, zfuzz::sink());
  }
  ZARNFreeImage(&img);
  fclose(f);
  return 0;
}
