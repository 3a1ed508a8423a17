// Fuzz target: the connectivity text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  zfuzz::enterSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_CONNECTIVITYASCII a;
  ZARNInitConnectivityASCII(&a);
  if (ZARNReadConnectivityASCII(&a, f) == 0) {
    ZARNPrintConnectivityASCII(&a, "", zfuzz::sink());
    zfuzz::confine(a.refConnectivityImageFileName);
    ZARN_CONNECTIVITY r;
    ZARNInitConnectivity(&r);
    if (ZARNConnectivityASCIIToConnectivity(&a, &r) == 0) {
      int err = 0;
      ZARNPrintConnectivity(&r, "", zfuzz::sink());
      ZARNValidateConnectivity(&r, &err);
    }
    ZARNFreeConnectivity(&r);
  }
  ZARNFreeConnectivityASCII(&a);
  fclose(f);
  return 0;
}
