// Fuzz target: the connectivity text reader, then print, convert (in a sandbox folder), validate, free.
#include "fuzz_text_record.hpp"
#include "siminput/zarn_siminput.h"

// Starts in a sandbox folder, then hands readThenConvert the callbacks that check the text form
// and the converted record.
ZFUZZ_SANDBOX_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return zfuzz::readThenConvert(
      data, size, zfuzz::Life<ZARN_CONNECTIVITYASCII>{ZARNInitConnectivityASCII, ZARNFreeConnectivityASCII},
      ZARNReadConnectivityASCII,
      [](ZARN_CONNECTIVITYASCII *a) {
        ZARNPrintConnectivityASCII(a, "", zfuzz::sink());
        // Confined after the print, which sees the name as read, and before the conversion:
        // "/dev/zero" becomes "absent".
        zfuzz::confine(a->refConnectivityImageFileName);
      },
      zfuzz::Life<ZARN_CONNECTIVITY>{ZARNInitConnectivity, ZARNFreeConnectivity}, ZARNConnectivityASCIIToConnectivity,
      [](ZARN_CONNECTIVITY *r) {
        int err = 0;
        ZARNPrintConnectivity(r, "", zfuzz::sink());
        ZARNValidateConnectivity(r, &err);
      });
}
