// Fuzz target: the pyramid parameters text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  zfuzz::enterSandbox();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_PYRAMIDGENERALPARAMETERSASCII a;
  ZARNInitPyramidGeneralParametersASCII(&a);
  if (ZARNReadPyramidGeneralParametersASCII(&a, f) == 0) {
    ZARNPrintPyramidGeneralParametersASCII(&a, "", zfuzz::sink());
    
    ZARN_PYRAMIDGENERALPARAMETERS r;
    ZARNInitPyramidGeneralParameters(&r);
    if (ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(&a, &r) == 0) {
      int err = 0;
      ZARNPrintPyramidGeneralParameters(&r, "", zfuzz::sink());
      zfuzz::Monitor m;
      ZARNValidatePyramidGeneralParameters(&r, &m.pm, zfuzz::quietCallback, &err);
    }
    ZARNFreePyramidGeneralParameters(&r);
  }
  ZARNFreePyramidGeneralParametersASCII(&a);
  fclose(f);
  return 0;
}
