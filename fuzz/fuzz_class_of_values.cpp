// Fuzz target: the classes-of-values reader, then print, validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

// Passes one input through the reader; print and validation see only an accepted record, while the
// free runs after a failed read too, which the init before the read prepares for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_CLASSOFVALUES c;
  ZARNInitClassOfValues(&c);
  if (ZARNReadClassOfValues(&c, f) == 0) {
    int err = 0;
    ZARNPrintClassOfValues(&c, "", zfuzz::sink());
    ZARNValidateClassOfValues(&c, &err);
  }
  ZARNFreeClassOfValues(&c);
  fclose(f);
  return 0;
}
