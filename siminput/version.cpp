// Version line of the simulation reports and notice banner of the library.
#include "siminput/version.h"

#include "core/refusal_site.hpp"
#include "core/zarn_constants.h"
#include "siminput/version.hpp"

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

namespace zarn::detail {

// The text is written straight to f in three pieces, and name goes to the format as it is, so it
// must be a non-null string.
int printVersionLine(const char *name, const char *version, const char *buildNumber, BOOLEAN ompFlag, int nth,
                     FILE *f) {
  if (f == NULL) return 0;
  // A null pointer given to %s is undefined behaviour, hence the empty strings: with a NULL
  // version and build 7, a serial line from ZARNPrintVersion reads "TOVRIK VERSION  / BUILD NUMBER
  // 7 / Serial".
  const char *v = version != NULL ? version : "";
  const char *b = buildNumber != NULL ? buildNumber : "";
  fputs(ZARN_SEPARATION_LINE_STAR, f);
  // nth is used in the OpenMP form alone; a serial caller may pass any value.
  if (ompFlag)
    fprintf(f, "%s VERSION %s / BUILD NUMBER %s / OpenMP %d thread(s)\n", name, v, b, nth);
  else
    fprintf(f, "%s VERSION %s / BUILD NUMBER %s / Serial\n", name, v, b);
  fputs(ZARN_SEPARATION_LINE_STAR, f);
  return 0;
}

}  // namespace zarn::detail

extern "C" {

// Fixes the name to TOVRIK and leaves the NULL handling to printVersionLine.
int ZARNPrintVersion(char *version, char *buildNumber, BOOLEAN ompFlag, int nth, FILE *f) {
  // Declared first so that it lives until the printing is done and the result is set.
  zarn::detail::RefusalCall call;
  return zarn::detail::printVersionLine("TOVRIK", version, buildNumber, ompFlag, nth, f);
}

int ZARNPrintPreambleTovrik(FILE *f) {
  zarn::detail::RefusalCall call;
  // fputs needs a valid stream, so a NULL f skips the banner and still returns 0.
  if (f != NULL) fputs(kPreamble, f);
  return 0;
}

}  // extern "C"
