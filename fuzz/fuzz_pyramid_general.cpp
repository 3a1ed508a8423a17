// Fuzz target: the pyramid parameters text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_text_record.hpp"
#include "siminput/zarn_siminput.h"

// Runs the text form and its converted record through readThenConvert, which frees each of them
// even when its read or conversion fails. The text callback only prints and confines no name,
// unlike that of targets whose text form carries a data file name.
ZFUZZ_SANDBOX_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return zfuzz::readThenConvert(
      data, size,
      zfuzz::Life<ZARN_PYRAMIDGENERALPARAMETERSASCII>{ZARNInitPyramidGeneralParametersASCII,
                                                      ZARNFreePyramidGeneralParametersASCII},
      ZARNReadPyramidGeneralParametersASCII,
      [](ZARN_PYRAMIDGENERALPARAMETERSASCII *a) { ZARNPrintPyramidGeneralParametersASCII(a, "", zfuzz::sink()); },
      zfuzz::Life<ZARN_PYRAMIDGENERALPARAMETERS>{ZARNInitPyramidGeneralParameters, ZARNFreePyramidGeneralParameters},
      ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters,
      [](ZARN_PYRAMIDGENERALPARAMETERS *r) {
        int err = 0;
        ZARNPrintPyramidGeneralParameters(r, "", zfuzz::sink());
        // A fresh monitor for each record, so no progress state carries over between inputs.
        zfuzz::Monitor m;
        ZARNValidatePyramidGeneralParameters(r, &m.pm, zfuzz::quietCallback, &err);
      });
}
