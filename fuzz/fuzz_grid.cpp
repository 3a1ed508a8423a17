// Fuzz target: the grid reader, then print and validate.
#include "core/zarn_core.h"
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_GRID g;
  ZARNInitGrid(&g);
  if (ZARNReadGrid(&g, f) == 0) {
    int err = 0;
    ZARNPrintGrid(&g, (char *)"", zfuzz::sink());
    ZARNValidateGrid(&g, &err);
  }
  fclose(f);
  return 0;
}
