// Fuzz target: the image reader for one file type, then print, validate, write back, free.
#include "core/zarn_core.h"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_IMAGE img;
  ZARNInitImage(&img);
  if (ZARNReadImage(&img, 0, f) == 0) {
    int err = 0;
    ZARNPrintImage(&img, (char *)"", zfuzz::sink());
    ZARNPrintImageInfo(&img, (char *)"", zfuzz::sink(), 5);
    ZARNValidateImage(&img, 0, &err);
    ZARNWriteImage(&img, nullptr, 0, zfuzz::sink());
  }
  ZARNFreeImage(&img);
  fclose(f);
  return 0;
}
