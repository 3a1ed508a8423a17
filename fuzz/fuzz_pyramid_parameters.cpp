// Fuzz target: the pyramid parameters reader, then print, validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

// Drives the reader on one input; the validator reports through a progress monitor, so an accepted
// record gets its own monitor and a callback that stays silent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_PYRAMIDPARAMETERS p;
  ZARNInitPyramidParameters(&p);
  if (ZARNReadPyramidParameters(&p, f) == 0) {
    int err = 0;
    zfuzz::Monitor m;
    ZARNPrintPyramidParameters(&p, "", zfuzz::sink());
    ZARNValidatePyramidParameters(&p, &m.pm, zfuzz::quietCallback, &err);
  }
  ZARNFreePyramidParameters(&p);
  fclose(f);
  return 0;
}
