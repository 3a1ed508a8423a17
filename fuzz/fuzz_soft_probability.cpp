// Fuzz target: the probability constraint text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  zfuzz::enterSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_SOFTPROBABILITYASCII a;
  ZARNInitSoftProbabilityASCII(&a);
  if (ZARNReadSoftProbabilityASCII(&a, f) == 0) {
    ZARNPrintSoftProbabilityASCII(&a, "", zfuzz::sink());
    zfuzz::confine(a.localPdfImageFileName);
    ZARN_SOFTPROBABILITY r;
    ZARNInitSoftProbability(&r);
    if (ZARNSoftProbabilityASCIIToSoftProbability(&a, &r) == 0) {
      int err = 0;
      ZARNPrintSoftProbability(&r, "", zfuzz::sink());
      zfuzz::Monitor m;
      ZARNValidateSoftProbability(&r, &m.pm, zfuzz::quietCallback, &err);
    }
    ZARNFreeSoftProbability(&r);
  }
  ZARNFreeSoftProbabilityASCII(&a);
  fclose(f);
  return 0;
}
