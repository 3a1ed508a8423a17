// Fuzz target: the point-set reader, then print, validate, write back, free.
#include "core/zarn_core.h"
#include "fuzz_common.hpp"

// Keeps the input stream open across the whole run and sends all output to the null sink; the
// steps between init and free depend on the reader returning 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_POINTSET ps;
  ZARNInitPointSet(&ps);
  if (ZARNReadPointSet(&ps, f) == 0) {
    int err = 0;
    ZARNPrintPointSet(&ps, (char *)"", zfuzz::sink());
    ZARNPrintPointSetInfo(&ps, (char *)"", zfuzz::sink());
    ZARNValidatePointSet(&ps, &err);
    ZARNWritePointSet(&ps, nullptr, nullptr, zfuzz::sink());
  }
  ZARNFreePointSet(&ps);
  fclose(f);
  return 0;
}
