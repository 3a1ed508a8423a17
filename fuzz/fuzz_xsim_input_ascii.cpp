// Fuzz target: the cross-section input text reader, then print (also of what a failed read
// leaves) and, for an accepted file, its conversion into a complete input (the files it names
// opened in a sandbox folder), print, validate, free.
#include "fuzz_common.hpp"
#include "xsim/zarn_xsim.h"

namespace {

const int64_t kMaxSimValues = 1 << 22;

// Every file name of a section block, kept inside the sandbox folder.
void confineBlock(ZARN_XSUBSIMINPUTASCII *s) {
  using zfuzz::confine;
  if (s == nullptr) return;
  zfuzz::confineTable(s->trainImageFileName, s->ntrainImage);
  confine(s->pdfTrainImageFileName);
  confine(s->homothetyXRatioImageFileName);
  confine(s->homothetyYRatioImageFileName);
  confine(s->homothetyZRatioImageFileName);
  confine(s->rotationAzimuthImageFileName);
  confine(s->rotationDipImageFileName);
  confine(s->rotationPlungeImageFileName);
  for (int v = 0; v < s->nsimVar && s->softProbabilityASCII != nullptr; v++)
    confine(s->softProbabilityASCII[v].localPdfImageFileName);
}

void confineNames(ZARN_XSIMINPUTASCII *a) {
  zfuzz::confineTable(a->dataImageFileName, a->ndataImageFile);
  zfuzz::confineTable(a->dataPointSetFileName, a->ndataPointSetFile);
  zfuzz::confine(a->maskImageFileName);
  for (ZARN_XSUBSIMINPUTASCII *s : {a->XSubSimInputASCII_xy, a->XSubSimInputASCII_xz, a->XSubSimInputASCII_yz,
                                    a->XSubSimInputASCII_z, a->XSubSimInputASCII_y, a->XSubSimInputASCII_x})
    confineBlock(s);
}

}  // namespace

ZFUZZ_SANDBOX_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = zfuzz::openInput(data, size);
  if (f == nullptr) return 0;
  char prefix[] = "";
  ZARN_XSIMINPUTASCII a;
  ZARNInitXSimInputASCII(&a);
  const int read = ZARNReadXSimInputASCII(&a, f);
  // What a failed read leaves is printed too: the record must stay consistent for it.
  ZARNPrintXSimInputASCII(&a, prefix, zfuzz::sink());
  // The simulation image is made at the size the text asks for: a large valid grid takes the
  // harness past its memory and time.
  if (read == 0 && (int64_t)a.simGridNx * a.simGridNy * a.simGridNz * a.nsimVar <= kMaxSimValues) {
    confineNames(&a);
    ZARN_XSIMINPUT in;
    ZARNInitXSimInput(&in);
    if (ZARNXSimInputASCIIToXSimInput(&a, &in) == 0) {
      int err = 0;
      zfuzz::Monitor m;
      ZARNPrintXSimInput(&in, prefix, zfuzz::sink());
      ZARNValidateXSimInput(&in, &m.pm, zfuzz::quietCallback, &err);
    }
    ZARNFreeXSimInput(&in);
  }
  ZARNFreeXSimInputASCII(&a);
  fclose(f);
  return 0;
}
