// Fuzz target: the simulation input text reader and its loader into a complete input (the
// files it names opened in a sandbox folder), then print, validate, free.
#include "fuzz_common.hpp"
#include "siminput/zarn_siminput.h"

namespace {

const int64_t kMaxSimValues = 1 << 22;

// Every file name of the text form, kept inside the sandbox folder.
void confineNames(ZARN_SIMINPUTASCII *a) {
  using zfuzz::confine;
  using zfuzz::confineTable;
  confine(a->pdfTrainImageFileName);
  confineTable(a->trainImageFileName, a->ntrainImage);
  confineTable(a->dataImageFileName, a->ndataImageFile);
  confineTable(a->dataPointSetFileName, a->ndataPointSetFile);
  confine(a->maskImageFileName);
  confine(a->homothetyXRatioImageFileName);
  confine(a->homothetyYRatioImageFileName);
  confine(a->homothetyZRatioImageFileName);
  confine(a->rotationAzimuthImageFileName);
  confine(a->rotationDipImageFileName);
  confine(a->rotationPlungeImageFileName);
  confineTable(a->dataImageInPyramidFileName, a->ndataImageInPyramidFile);
  confineTable(a->dataPointSetInPyramidFileName, a->ndataPointSetInPyramidFile);
  for (int v = 0; v < a->nsimVar; v++) {
    if (a->softProbabilityASCII) confine(a->softProbabilityASCII[v].localPdfImageFileName);
    if (a->connectivityASCII) confine(a->connectivityASCII[v].refConnectivityImageFileName);
    if (a->blockDataASCII) confine(a->blockDataASCII[v].blockDataFileName);
  }
}

}  // namespace

ZFUZZ_SANDBOX_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  ZARN_SIMINPUTASCII a;
  ZARNInitSimInputASCII(&a);
  // The simulation image is made at the size the text asks for, whatever the file's size: a
  // grid of 10^9 nodes is a valid request, but takes the harness past its memory and time.
  if (ZARNReadSimInputASCII(&a, f) == 0 &&
      (int64_t)a.simGridNx * a.simGridNy * a.simGridNz * a.nsimVar <= kMaxSimValues) {
    confineNames(&a);
    ZARN_SIMINPUT in;
    ZARNInitSimInput(&in);
    if (ZARNSimInputASCIIToSimInput(&a, &in) == 0) {
      int err = 0;
      zfuzz::Monitor m;
      ZARNPrintSimInput(&in, "", zfuzz::sink());
      ZARNValidateSimInput(&in, &m.pm, zfuzz::quietCallback, &err);
    }
    ZARNFreeSimInput(&in);
  }
  ZARNFreeSimInputASCII(&a);
  fclose(f);
  return 0;
}
