// Cross-section input, sub-input and output records: init, release and print.
#include "xsim/xsim_input.h"

#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsim_input_counts.hpp"
#include "xsim/xsim_records.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace zarn::detail {

// Maps a section type to a fixed label for the printout: 0 to 2 are the 2D sections and 3 to 5 the
// 1D lines, so 3 gives "(z section (1D))". The range test comes before the table is read, so a
// type outside 0 to 5 prints as "(unknown)" instead of reading past the table. The strings are
// static and must not be freed.
const char *sectionTypeLabel(int type) {
  static const char *const labels[6] = {"(xy section (2D))", "(xz section (2D))", "(yz section (2D))",
                                        "(z section (1D))",  "(y section (1D))",  "(x section (1D))"};
  return type >= 0 && type < 6 ? labels[type] : "(unknown)";
}

}  // namespace zarn::detail

namespace {

// Releases what the image holds first and the record itself second, because ZARNFreeImage needs
// the record still in place. NULL stands for an image that was not allocated and is skipped.
void freeOwnedImage(ZARN_IMAGE *img) {
  if (img == NULL) return;
  ZARNFreeImage(img);
  ZARNFree(img);
}

// ZARNFreeXSubSimInput releases the fields and then clears the record, which it still writes to,
// so the record's own memory goes last. The NULL test lets the caller pass every section type,
// present or not.
void freeSubInput(ZARN_XSUBSIMINPUT *s) {
  if (s == NULL) return;
  ZARNFreeXSubSimInput(s);
  ZARNFree(s);
}

// An image behind S, or the unused line.
int printImageOrUnused(ZARN_IMAGE *img, char *s, FILE *f) {
  // An absent image is a normal state, not an error: the 0 lets the caller go on with the rest of
  // the record.
  if (img == NULL) {
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
    return 0;
  }
  return ZARNPrintImage(img, s, f);
}

// Absent images read as unused; absent lists are left out.
const InputPrintStyle kStyle = {"UNUSED (NOT ALLOCATED)", "", false, transformValueCountCapped};

// Titles are written with p and nested values with s.
int printSubInput(ZARN_XSUBSIMINPUT *in, const char *p, char *s, FILE *f) {
  int err;
  fprintf(f, "%ssectionType: %d %s\n\n", p, in->sectionType, sectionTypeLabel(in->sectionType));
  fprintf(f, "%snvar: %3d\n\n", p, in->nvar);
  // The chain runs in printing order and stops at the first nonzero code, which stays in err and
  // is returned; the text written up to then remains in the file.
  if ((err = printSharedTrainImages(*in, p, s, f, kStyle)) != 0 ||
      (err = printSharedTransforms(*in, p, s, f, kStyle)) != 0 ||
      (err = printSharedNeighbours(*in, p, s, f, kStyle)) != 0 ||
      (err = printSharedPathAndThreshold(*in, p, s, f)) != 0 ||
      (err = printInputRecordList(f, p, s, "softProbability", "", in->softProbability, in->nvar,
                                  ZARNPrintSoftProbability)) != 0 ||
      (err = printSharedScanAndPyramid(*in, p, s, f)) != 0)
    return err;
  printSharedTolerance(*in, p, s, f);
  return 0;
}

int printInput(ZARN_XSIMINPUT *in, const char *p, char *s, FILE *f) {
  const int nvar = in->nvar;
  int err;
  if ((err = printSharedHead(*in, p, s, f, kStyle)) != 0) return err;
  const int job = enumValue(in->outputSimJob);
  fprintf(f, "%soutputSimJob: %s\n", p, outputSimJobKeyword(job));
  char **names = in->outputSimImageFileName;
  // Both of these jobs read only the first name; the list is indexed further only with one file
  // per variable.
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    if (names != NULL) fprintf(f, "%soutputSimImageFileName: %s\n", s, names[0]);
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE && names != NULL && in->outputVarFlag != NULL) {
    // k counts only the selected variables, since the name list has no entries for the others.
    // With flags 1, 0, 1, variable 0 prints names[0] and variable 2 prints names[1].
    int k = 0;
    for (int v = 0; v < nvar; v++)
      if (in->outputVarFlag[v]) {
        fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %s\n", s, k, v, names[k]);
        k++;
      }
  }
  fputc('\n', f);
  printInputOutputFile(f, p, "SectionType", in->outputSectionTypeFlag, in->outputSectionTypeFileName);
  printInputOutputFile(f, p, "SectionStep", in->outputSectionStepFlag, in->outputSectionStepFileName);
  printInputOutputFile(f, p, "Report", in->outputReportFlag, in->outputReportFileName);
  if ((err = printSharedData(*in, p, s, f, kStyle)) != 0) return err;
  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n\n", p, in->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, normalizingKeyword(enumValue(in->normalizingType)));
  printSharedRescaling(*in, p, s, f);

  fprintf(f, "%sXSectionParameters:\n", p);
  if (in->XSectionParameters != NULL) {
    // The section parameters are printed against the grid of simImage; without that image both
    // sizes are passed as 0.
    const int nx = in->simImage != NULL ? in->simImage->grid->nx : 0;
    const int ny = in->simImage != NULL ? in->simImage->grid->ny : 0;
    if ((err = ZARNPrintXSectionParameters(in->XSectionParameters, nx, ny, s, f)) != 0) return err;
  }
  fputc('\n', f);
  for (int k = 0; k < kNSectionType; k++) {
    fprintf(f, "%s%s:\n", p, kSubInputField[k]);
    // An absent sub-input leaves just its title and a blank line. A present one goes through the
    // public print function, so its own counts are checked again, and s becomes its outer prefix,
    // which indents it one level deeper.
    ZARN_XSUBSIMINPUT *sub = subInputOf(*in, k);
    if (sub != NULL && (err = ZARNPrintXSubSimInput(sub, s, f)) != 0) return err;
    fputc('\n', f);
  }
  printSharedSeeds(*in, p, f);
  return 0;
}

int printOutput(ZARN_XSIMOUTPUT *out, const char *p, char *s, FILE *f) {
  int err;
  fprintf(f, "%snreal: %d\n\n", p, out->nreal);
  fprintf(f, "%snvarSimPerReal: %d\n\n", p, out->nvarSimPerReal);
  fprintf(f, "%soriginalVarIndex:\n", p);
  // Entry i tells which input variable the output variable i of a realization came from; the list
  // is read up to nvarSimPerReal.
  if (out->originalVarIndex == NULL)
    fprintf(f, "%sUNUSED (NOT ALLOCATED)\n", s);
  else
    for (int i = 0; i < out->nvarSimPerReal; i++)
      fprintf(f, "%soriginalVarIndex for output variable %3d: %d\n", s, i, out->originalVarIndex[i]);
  fputc('\n', f);
  fprintf(f, "%soutputSimImage:\n", p);
  if ((err = printImageOrUnused(out->outputSimImage, s, f)) != 0) return err;
  fputc('\n', f);
  fprintf(f, "%snvarSectionType: %d\n\n", p, out->nvarSectionType);
  fprintf(f, "%soutputSectionTypeImage:\n", p);
  if ((err = printImageOrUnused(out->outputSectionTypeImage, s, f)) != 0) return err;
  fprintf(f, "%snvarSectionStep: %d\n\n", p, out->nvarSectionStep);
  fprintf(f, "%soutputSectionStepImage:\n", p);
  return printImageOrUnused(out->outputSectionStepImage, s, f);
}

}  // namespace

extern "C" {

// Must run before the first use of a record: the Free function releases whatever the pointers
// hold, so they have to be NULL or owned by then.
int ZARNInitXSimInput(ZARN_XSIMINPUT *xSimInput) {
  RefusalCall call;
  return clearRecord(xSimInput);
}

// Releases the fields and the sub-inputs but not the record itself, which stays with the caller.
// The pointers in it dangle until the final clearing, so that step has to come last.
int ZARNFreeXSimInput(ZARN_XSIMINPUT *in) {
  RefusalCall call;
  if (in == NULL) return -kErrMemoryNotAllocated;
  freeSharedRunFields(*in);
  ZARNFree(in->outputSectionTypeFileName);
  ZARNFree(in->outputSectionStepFileName);
  deleteRecord(in->XSectionParameters, ZARNFreeXSectionParameters);
  for (int t = 0; t < kNSectionType; t++) freeSubInput(subInputOf(*in, t));
  // A freed record is an empty one: a second Free finds nothing to release.
  return clearRecord(in);
}

int ZARNPrintXSimInput(ZARN_XSIMINPUT *xSimInput, char *prefix, FILE *f) {
  RefusalCall call;
  // The counts bound the loops of the printing code, so they are checked before anything is
  // written, and a nonzero code from either check ends the call with no output. A NULL record
  // skips the checks and is left to withSubPrefix.
  if (xSimInput != NULL)
    if (int e = checkXSimInputCounts(*xSimInput, Nulls::kept); e != 0 || (e = printedRows(*xSimInput)) != 0)
      return e;
  return withSubPrefix(xSimInput, prefix, f, printInput);
}

int ZARNInitXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput) {
  RefusalCall call;
  return clearRecord(xSubSimInput);
}

// Frees only what the fields own; for a sub-input held by a cross-section input, freeSubInput
// releases the record afterwards.
int ZARNFreeXSubSimInput(ZARN_XSUBSIMINPUT *in) {
  RefusalCall call;
  if (in == NULL) return -kErrMemoryNotAllocated;
  freeSharedSimulationFields(*in);
  // A freed record is an empty one: a second Free finds nothing to release.
  return clearRecord(in);
}

int ZARNPrintXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, char *prefix, FILE *f) {
  RefusalCall call;
  // Also guards the sub-inputs printed from within printInput, as they arrive through this
  // function too.
  if (xSubSimInput != NULL)
    if (int e = checkXSubSimInputCounts(*xSubSimInput, Nulls::kept); e != 0 || (e = printedRows(*xSubSimInput)) != 0)
      return e;
  return withSubPrefix(xSubSimInput, prefix, f, printSubInput);
}

int ZARNInitXSimOutput(ZARN_XSIMOUTPUT *xSimOutput) {
  RefusalCall call;
  return clearRecord(xSimOutput);
}

// The three images are separate heap records, so each is released together with its contents; the
// output record itself remains the caller's.
int ZARNFreeXSimOutput(ZARN_XSIMOUTPUT *out) {
  RefusalCall call;
  if (out == NULL) return -kErrMemoryNotAllocated;
  ZARNFree(out->originalVarIndex);
  freeOwnedImage(out->outputSimImage);
  freeOwnedImage(out->outputSectionTypeImage);
  freeOwnedImage(out->outputSectionStepImage);
  // A name set through the module's field accessors is owned by the record as well.
  ZARNFree(out->outputSectionStepFileName);
  // A freed record is an empty one: a second Free finds nothing to release.
  return clearRecord(out);
}

int ZARNPrintXSimOutput(ZARN_XSIMOUTPUT *xSimOutput, char *prefix, FILE *f) {
  RefusalCall call;
  // nvarSimPerReal bounds the index loop in printOutput, hence the count check before printing.
  if (xSimOutput != NULL)
    if (int e = recordCounts(*xSimOutput, Nulls::kept)) return e;
  return withSubPrefix(xSimOutput, prefix, f, printOutput);
}

}  // extern "C"
