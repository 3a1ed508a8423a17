// Fuzz target: the probability constraint text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_text_record.hpp"
#include "siminput/zarn_siminput.h"

// Enters the sandbox once at start-up, then sends each input through readThenConvert. The record
// callback runs only if both the read and the conversion return 0.
ZFUZZ_SANDBOX_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return zfuzz::readThenConvert(
      data, size, zfuzz::Life<ZARN_SOFTPROBABILITYASCII>{ZARNInitSoftProbabilityASCII, ZARNFreeSoftProbabilityASCII},
      ZARNReadSoftProbabilityASCII,
      [](ZARN_SOFTPROBABILITYASCII *a) {
        ZARNPrintSoftProbabilityASCII(a, "", zfuzz::sink());
        // Must come before the conversion, which receives this same text form; an empty name is
        // left as it is.
        zfuzz::confine(a->localPdfImageFileName);
      },
      zfuzz::Life<ZARN_SOFTPROBABILITY>{ZARNInitSoftProbability, ZARNFreeSoftProbability},
      ZARNSoftProbabilityASCIIToSoftProbability,
      [](ZARN_SOFTPROBABILITY *r) {
        int err = 0;
        ZARNPrintSoftProbability(r, "", zfuzz::sink());
        zfuzz::Monitor m;
        ZARNValidateSoftProbability(r, &m.pm, zfuzz::quietCallback, &err);
      });
}
