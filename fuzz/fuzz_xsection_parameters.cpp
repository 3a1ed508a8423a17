// Fuzz target: the cross-section parameters reader, then print, validate, free.
#include "fuzz_common.hpp"
#include "xsim/zarn_xsim.h"

// Print and validation need sizes the record does not hold, so the same constants serve every
// input, with 8 and 6 shared by both calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_XSECTIONPARAMETERS p;
  ZARNInitXSectionParameters(&p);
  if (ZARNReadXSectionParameters(&p, f) == 0) {
    int err = 0;
    ZARNPrintXSectionParameters(&p, 8, 6, (char *)"", zfuzz::sink());
    ZARNValidateXSectionParameters(&p, 8, 6, 4, &err);
  }
  ZARNFreeXSectionParameters(&p);
  fclose(f);
  return 0;
}
