// Version line of the simulation reports and notice banner of the library.
#include "siminput/version.h"

#include "core/zarn_constants.h"

namespace {

// Seven framed lines of 80 characters: three '=' at each end, the text centred between.
const char kPreamble[] =
    "\n" ZARN_SEPARATION_LINE_EQUAL
    "===                                                                          ===\n"
    "===  TOVRIK - multiple-point simulation of categorical and continuous        ===\n"
    "===  variables on regular three-dimensional grids, with tools for the        ===\n"
    "===  analysis of images.                                                     ===\n"
    "===                                                                          ===\n"
    "===  Provided as is, without warranty of any kind.                           ===\n"
    "===  Check the results of every simulation before you rely on them.          ===\n"
    ZARN_SEPARATION_LINE_EQUAL "\n";

}  // namespace

extern "C" {

int ZARNPrintVersion(char *version, char *buildNumber, BOOLEAN ompFlag, int nth, FILE *f) {
  if (f == NULL) return 0;
  const char *v = version != NULL ? version : "";
  const char *b = buildNumber != NULL ? buildNumber : "";
  fputs(ZARN_SEPARATION_LINE_STAR, f);
  if (ompFlag)
    fprintf(f, "TOVRIK VERSION %s / BUILD NUMBER %s / OpenMP %d thread(s)\n", v, b, nth);
  else
    fprintf(f, "TOVRIK VERSION %s / BUILD NUMBER %s / Serial\n", v, b);
  fputs(ZARN_SEPARATION_LINE_STAR, f);
  return 0;
}

int ZARNPrintPreambleTovrik(FILE *f) {
  if (f != NULL) fputs(kPreamble, f);
  return 0;
}

}  // extern "C"
