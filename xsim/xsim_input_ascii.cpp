// Text-form cross-section records: init, release, print, and their conversion into the working
// records with every named file read.
#include "xsim/xsim_input_ascii.h"

#include <string.h>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/sim_input_load.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsim_input_counts.hpp"
#include "xsim/xsim_records.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace {

// Releases the members of one block and then the block itself, since ZARNFreeXSubSimInputASCII
// leaves the record to its owner. A NULL block, that is a section type the text did not give, is
// skipped here. The caller's pointer still holds the old address afterwards;
// ZARNFreeXSimInputASCII clears it with the rest of its record.
void freeSub(ZARN_XSUBSIMINPUTASCII *s) {
  if (s == NULL) return;
  ZARNFreeXSubSimInputASCII(s);
  ZARNFree(s);
}

// "<label>" followed by the name, or NOT ALLOCATED.
void printName(FILE *f, const char *p, const char *label, const char *name) {
  printTextName(f, p, label, name, -1);
}

// File names whole; absent transform values right after the label; values up to two.
const TextPrintStyle kTextStyle = {-1, "NOT ALLOCATED\n", transformValueCountCapped};

// Writes the count behind p and one line per name behind the deeper prefix s, then an empty line.
// A count of 0 gives just the count line, whatever names holds; a positive count with no list
// gives NOT ALLOCATED instead of reading through NULL. With n = 2 the entries are numbered 0 and
// 1.
void printFileList(FILE *f, const char *p, const char *s, const char *countName, const char *listName, int n,
                   char **names) {
  fprintf(f, "%s%s: %3d\n", p, countName, n);
  if (n > 0) {
    if (names == NULL)
      fprintf(f, "%s%s: NOT ALLOCATED\n", s, listName);
    else
      for (int i = 0; i < n; i++) fprintf(f, "%sFile %3d: %s\n", s, i, shownName(names[i]));
  }
  fputc('\n', f);
}

// Prints one block in field order; p is the prefix of the block's own lines and s the deeper one
// that withSubPrefix supplies for list entries and nested records. The first nested printer that
// returns a nonzero code ends the print with that code, and the lines already written stay in f.
int printSub(ZARN_XSUBSIMINPUTASCII *a, const char *p, char *s, FILE *f) {
  const int nvar = a->nsimVar, nti = a->ntrainImage;
  int err;
  fprintf(f, "%ssectionType: %d %s\n\n", p, a->sectionType, sectionTypeLabel(a->sectionType));
  fprintf(f, "%snsimVar: %3d\n\n", p, nvar);
  fprintf(f, "%sntrainImage: %3d\n", p, nti);
  // Unlike printFileList, the missing list is tested before the count, so a block with ntrainImage
  // 0 and no names still says NOT ALLOCATED.
  if (a->trainImageFileName == NULL)
    fprintf(f, "%strainImageFileName: NOT ALLOCATED\n", s);
  else
    for (int i = 0; i < nti; i++) fprintf(f, "%sFile %3d: %s\n", s, i, shownName(a->trainImageFileName[i]));
  fputc('\n', f);
  printName(f, p, "pdfTrainImageFileName: ", a->pdfTrainImageFileName);
  fputc('\n', f);

  printSharedTextTransforms(*a, p, f, kTextStyle);

  fprintf(f, "%ssearchNeighborhoodParameters:\n", p);
  // The search parameters are an array of nvar records, so each variable gets its own heading and
  // the nested printer is handed the address of one element.
  if (a->searchNeighborhoodParameters != NULL) {
    for (int v = 0; v < nvar; v++) {
      fprintf(f, "%ssearchNeighborhoodParameters for variable %3d:\n", p, v);
      if ((err = ZARNPrintSearchNeighborhoodParameters(&a->searchNeighborhoodParameters[v], s, f)) != 0) return err;
    }
  } else {
    fprintf(f, "%sNOT ALLOCATED\n", p);
  }
  fputc('\n', f);
  printSharedNeighbourLists(*a, nvar, p, s, f);
  if ((err = printSharedTextPathAndThreshold(*a, p, s, f)) != 0) return err;
  if ((err = printTextRecordList(f, p, s, "softProbabilityASCII", "", a->softProbabilityASCII, nvar,
                                 ZARNPrintSoftProbabilityASCII)) != 0)
    return err;
  // Scan fractions belong to training images, not variables, so this list runs to nti where its
  // neighbours run to nvar.
  printInputList(f, p, s, "maxScanFraction:", a->maxScanFraction, nti, [&](int t) {
    fprintf(f, "%smaxScanFraction for training image %3d: %14.6f\n", s, t, a->maxScanFraction[t]);
  });
  // One record serves the whole block here, while pyramidParameters below has one entry per
  // variable.
  fprintf(f, "%spyramidGeneralParametersASCII:\n", p);
  if (a->pyramidGeneralParametersASCII == NULL)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else if ((err = ZARNPrintPyramidGeneralParametersASCII(a->pyramidGeneralParametersASCII, s, f)) != 0)
    return err;
  fputc('\n', f);
  if ((err = printTextRecordList(f, p, s, "pyramidParameters", ":", a->pyramidParameters, nvar,
                                 ZARNPrintPyramidParameters)) != 0)
    return err;
  fputc('\n', f);
  fprintf(f, "%stolerance: %14.6f\n\n", p, a->tolerance);
  fprintf(f, "%snpostProcessingPathMax: %3d\n\n", p, a->npostProcessingPathMax);
  // A path maximum of 0 means no post-processing, so its settings are left out altogether.
  // Otherwise the job is named, and the values follow for the MANUAL job alone; DEFAULT and SAME
  // print just their keyword.
  if (a->npostProcessingPathMax != 0) {
    fprintf(f, "%spostProcessingParametersJob: ", p);
    // The job is switched on as a plain number, so a value outside the three known jobs reaches
    // the default branch and prints as unknown.
    switch (enumValue(a->postProcessingParametersJob)) {
      case POST_PROCESSING_PARAMETERS_DEFAULT: fputs("POST_PROCESSING_PARAMETERS_DEFAULT\n", f); break;
      case POST_PROCESSING_PARAMETERS_SAME: fputs("POST_PROCESSING_PARAMETERS_SAME\n", f); break;
      case POST_PROCESSING_PARAMETERS_MANUAL:
        fputs("POST_PROCESSING_PARAMETERS_MANUAL\n", f);
        printInputList(f, p, s, "postProcessingNneighboringNode:", a->postProcessingNneighboringNode, nvar, [&](int v) {
          fprintf(f, "%spostProcessingNneighboringNode for variable %3d: %4d\n", s, v,
                  a->postProcessingNneighboringNode[v]);
        }, false);
        printInputList(f, p, s, "postProcessingNeighboringNodeDensity:", a->postProcessingNeighboringNodeDensity, nvar,
                   [&](int v) {
                     fprintf(f, "%spostProcessingNeighboringNodeDensity for variable %3d: %10.8E\n", s, v,
                             a->postProcessingNeighboringNodeDensity[v]);
                   }, false);
        printInputList(f, p, s, "postProcessingDistanceThreshold:", a->postProcessingDistanceThreshold, nvar,
                   [&](int v) {
                     fprintf(f, "%spostProcessingDistanceThreshold for variable %3d: %14.6f\n", s, v,
                             a->postProcessingDistanceThreshold[v]);
                   }, false);
        // The one post-processing list that is counted by training image; the three before it are
        // counted by variable.
        printInputList(f, p, s, "postProcessingMaxScanFraction:", a->postProcessingMaxScanFraction, nti, [&](int t) {
          fprintf(f, "%spostProcessingMaxScanFraction for training image %3d: %14.6f\n", s, t,
                  a->postProcessingMaxScanFraction[t]);
        }, false);
        fprintf(f, "%spostProcessingTolerance: %14.6f\n\n", p, a->postProcessingTolerance);
        break;
      default: fputs("unknown\n", f); break;
    }
    fputc('\n', f);
  }
  return 0;
}

// Prints the run-wide settings first, then the section parameters and the six blocks, then the
// seeds and the number of realizations. A nonzero code from a nested printer stops it there, so
// the seed lines are missing from the output in that case.
int printText(ZARN_XSIMINPUTASCII *a, const char *p, char *s, FILE *f) {
  const int nvar = a->nsimVar;
  int err;
  fprintf(f, "%ssimName: %s\n\n", p, a->simName != NULL ? a->simName : "NOT ALLOCATED");
  fprintf(f, "%ssimGridNx: %7d\n", p, a->simGridNx);
  fprintf(f, "%ssimGridNy: %7d\n", p, a->simGridNy);
  fprintf(f, "%ssimGridNz: %7d\n", p, a->simGridNz);
  fprintf(f, "%ssimGridSx: %14.6f\n", p, a->simGridSx);
  fprintf(f, "%ssimGridSy: %14.6f\n", p, a->simGridSy);
  fprintf(f, "%ssimGridSz: %14.6f\n", p, a->simGridSz);
  fprintf(f, "%ssimGridOx: %14.6f\n", p, a->simGridOx);
  fprintf(f, "%ssimGridOy: %14.6f\n", p, a->simGridOy);
  fprintf(f, "%ssimGridOz: %14.6f\n\n", p, a->simGridOz);
  fprintf(f, "%snsimVar: %3d\n\n", p, nvar);
  printInputList(f, p, s, "simVarName:", a->simVarName, nvar,
             [&](int v) { fprintf(f, "%sname for variable %3d: %s\n", s, v, shownName(a->simVarName[v])); });
  printInputList(f, p, s, "outputVarFlag:", a->outputVarFlag, nvar,
             [&](int v) { fprintf(f, "%soutputVarFlag for variable %3d: %d\n", s, v, a->outputVarFlag[v]); });
  printInputList(f, p, s, "formatStringVar:", a->formatStringVar, nvar,
             [&](int v) { fprintf(f, "%sformat string for variable %3d: %s\n", s, v, shownName(a->formatStringVar[v])); });

  const int job = enumValue(a->outputSimJob);
  fprintf(f, "%soutputSimJob: %s\n", p, outputSimJobKeyword(job));
  char **names = a->outputSimImageFileName;
  // Both of these jobs use a single name, entry 0 of the list, however many variables or
  // realizations there are.
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    if (names != NULL)
      fprintf(f, "%soutputSimImageFileName: %s\n", s, shownName(names[0]));
    else
      fprintf(f, "%soutputSimImageFileName: NOT ALLOCATED\n", s);
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
    // The flags are needed as well as the names, because they tell which variable each name
    // belongs to; if either array is missing, no pairing can be printed.
    if (names != NULL && a->outputVarFlag != NULL) {
      // The name list is packed: it has entries for the flagged variables only, so k advances on
      // those while v runs over all of them. With flags 1, 0, 1 the name at k = 0 is for variable
      // 0 and the name at k = 1 is for variable 2. Indexing names by v would read past the end of
      // such a list.
      int k = 0;
      for (int v = 0; v < nvar; v++)
        if (a->outputVarFlag[v]) {
          fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %s\n", s, k, v, shownName(names[k]));
          k++;
        }
    } else {
      fprintf(f, "%soutputVarFlag OR outputSimImageFileName: NOT ALLOCATED\n", s);
    }
  }
  fputc('\n', f);
  printInputOutputFile(f, p, "SectionType", a->outputSectionTypeFlag, a->outputSectionTypeFileName, " NOT ALLOCATED");
  printInputOutputFile(f, p, "SectionStep", a->outputSectionStepFlag, a->outputSectionStepFileName, " NOT ALLOCATED");
  printInputOutputFile(f, p, "Report", a->outputReportFlag, a->outputReportFileName, " NOT ALLOCATED");
  printFileList(f, p, s, "ndataImageFile", "dataImageFileName", a->ndataImageFile, a->dataImageFileName);
  printFileList(f, p, s, "ndataPointSetFile", "dataPointSetFileName", a->ndataPointSetFile, a->dataPointSetFileName);
  // The name line is printed whatever the flag says, so a run without a mask normally shows flag 0
  // followed by NOT ALLOCATED.
  fprintf(f, "%smaskImageFlag: %d\n", p, a->maskImageFlag);
  printName(f, p, "maskImageFileName: ", a->maskImageFileName);
  fputc('\n', f);
  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n\n", p, a->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, normalizingKeyword(enumValue(a->normalizingType)));
  printSharedTextRescaling(*a, p, s, f);
  fprintf(f, "%sXSectionParameters:\n", p);
  // The printer of the section parameters also takes the grid's x and y sizes, which are kept in
  // this record and not in the parameters. A missing record leaves the heading with nothing under
  // it.
  if (a->XSectionParameters != NULL &&
      (err = ZARNPrintXSectionParameters(a->XSectionParameters, a->simGridNx, a->simGridNy, s, f)) != 0)
    return err;
  fputc('\n', f);
  // Both arrays follow the section type codes, 0 xy to 5 x, and are read with the same index, so a
  // change of order in one must be made in the other.
  ZARN_XSUBSIMINPUTASCII *subs[6] = {a->XSubSimInputASCII_xy, a->XSubSimInputASCII_xz, a->XSubSimInputASCII_yz,
                                     a->XSubSimInputASCII_z,  a->XSubSimInputASCII_y,  a->XSubSimInputASCII_x};
  static const char *const slot[6] = {"xy", "xz", "yz", "z", "y", "x"};
  for (int k = 0; k < 6; k++) {
    fprintf(f, "%sXSubSimInputASCII_%s:\n", p, slot[k]);
    // Going through the public function gives the block its own count check and a prefix one level
    // deeper than s. A NULL block is skipped and leaves its heading alone.
    if (subs[k] != NULL && (err = ZARNPrintXSubSimInputASCII(subs[k], s, f)) != 0) return err;
    fputc('\n', f);
  }
  fprintf(f, "%sseed         : %10d\n", p, a->seed);
  fprintf(f, "%sseedIncrement: %10d\n\n", p, a->seedIncrement);
  fprintf(f, "%snrealization: %d\n", p, a->nrealization);
  return 0;
}

// Fills a sub-input from one section-type block of the text record.
int convertSub(ZARN_XSUBSIMINPUTASCII *t, ZARN_XSIMINPUTASCII *text, ZARN_XSUBSIMINPUT *sub, int dimension) {
  // The sub-input must arrive cleared: members are filled one after another, and an early return
  // leaves the rest as they were, to be released by ZARNFreeXSubSimInput. The whole text record is
  // used for one thing only, the distance types passed on at the end.
  sub->sectionType = t->sectionType;
  sub->nvar = t->nsimVar;
  const int nvar = sub->nvar, nti = t->ntrainImage;
  int err;
  if ((err = convertTrainImages(t, sub)) != 0) return err;
  // The probability image is read only when there are at least two training images. With 0 or 1,
  // pdfTrainImage stays NULL and a file name given in the text is not opened.
  if (nti > 1) {
    // The image record is attached to the sub-input before its file is read, so a failed read
    // leaves it where the release of the sub-input finds it.
    if ((err = newRecord(&sub->pdfTrainImage, ZARNInitImage)) != 0) return err;
    if ((err = readImageFile(sub->pdfTrainImage, t->pdfTrainImageFileName, -kErrPdfImageFileTrainingImage)) != 0)
      return err;
  }
  if ((err = convertTransforms(t, sub)) != 0 || (err = convertNeighbours(t, sub, nvar)) != 0) return err;
  // This record is created even if the text has none, in which case it keeps its initial values; a
  // converted sub-input therefore has a non-NULL simAndPathParameters.
  if ((err = newRecord(&sub->simAndPathParameters, ZARNInitSimAndPathParameters)) != 0) return err;
  if (t->simAndPathParameters != nullptr &&
      (err = ZARNCopySimAndPathParameters(sub->simAndPathParameters, t->simAndPathParameters)) != 0)
    return err;
  if (nvar > 0) {
    if ((err = copyIfPresent(&sub->distanceThreshold, t->distanceThreshold, nvar)) != 0) return err;
    // All nvar records are initialised before the first is converted. If variable 1 of 3 fails,
    // variable 2 is still a valid empty record that can be released, and if the text has no soft
    // probabilities, all of them keep their initial state.
    if ((err = newInitialisedArray(&sub->softProbability, nvar, ZARNInitSoftProbability)) != 0) return err;
    if (t->softProbabilityASCII != nullptr)
      for (int v = 0; v < nvar; v++)
        if ((err = ZARNSoftProbabilityASCIIToSoftProbability(&t->softProbabilityASCII[v], &sub->softProbability[v])) !=
            0)
          return err;
  }
  if ((err = convertScanAndPyramid(t, sub, nvar)) != 0) return err;
  // Comes last, once the main simulation settings of the sub-input are filled in. The distance
  // types are a setting of the whole run and not of a block, which is why they are taken from the
  // text record.
  return fillPostProcessing(t, sub, dimension, text->distanceType);
}

// Builds the working record in stages and returns the code of the first stage that fails. Nothing
// is undone here: what was built hangs from in, and the caller releases it with ZARNFreeXSimInput.
// The input must come in cleared, as members of switched-off options are not written.
int convert(ZARN_XSIMINPUTASCII *a, ZARN_XSIMINPUT *in) {
  int err;
  // Each call stores its result in err and the chain stops at the first nonzero one, so err holds
  // the code of the step that failed. The chain has to run before the rescaling step below, which
  // reads in->nvar.
  if ((err = convertHead(a, in)) != 0 ||
      (err = convertOutputFile(a->outputSectionTypeFlag, a->outputSectionTypeFileName, &in->outputSectionTypeFlag,
                               &in->outputSectionTypeFileName)) != 0 ||
      (err = convertOutputFile(a->outputSectionStepFlag, a->outputSectionStepFileName, &in->outputSectionStepFlag,
                               &in->outputSectionStepFileName)) != 0 ||
      (err = convertOutputFile(a->outputReportFlag, a->outputReportFileName, &in->outputReportFlag,
                               &in->outputReportFileName)) != 0 ||
      (err = convertDataFiles(a, in)) != 0)
    return err;
  in->maskImageFlag = a->maskImageFlag;
  // Without the flag maskImage stays NULL and the file name is ignored, even if the text has one.
  if (a->maskImageFlag) {
    if ((err = newRecord(&in->maskImage, ZARNInitImage)) != 0) return err;
    if ((err = readImageFile(in->maskImage, a->maskImageFileName, -kErrImageFileMaskCanNot)) != 0) return err;
  }
  in->trainValueRangeExtensionMax = a->trainValueRangeExtensionMax;
  setEnumValue(&in->normalizingType, enumValue(a->normalizingType));
  if ((err = convertRescaling(a, in, in->nvar)) != 0) return err;
  // Created in every case, like the path parameters of a sub-input; without section parameters in
  // the text it keeps its initial values.
  if ((err = newRecord(&in->XSectionParameters, ZARNInitXSectionParameters)) != 0) return err;
  if (a->XSectionParameters != nullptr &&
      (err = ZARNCopyXSectionParameters(in->XSectionParameters, a->XSectionParameters)) != 0)
    return err;

  // Planes first, then the lines in the reverse of their field order.
  struct Block {
    ZARN_XSUBSIMINPUTASCII *text;
    ZARN_XSUBSIMINPUT **slot;
    int dimension;
  };
  // The slot index is the section type code, 3 for z, 4 for y and 5 for x, so the last three rows
  // run 5, 4, 3. The number that ends a row is the dimension of the section, 2 for a plane and 1
  // for a line. The order of the rows also decides which error is returned when several blocks
  // have one.
  const Block blocks[6] = {{a->XSubSimInputASCII_xy, &subInputSlot(*in, 0), 2},
                           {a->XSubSimInputASCII_xz, &subInputSlot(*in, 1), 2},
                           {a->XSubSimInputASCII_yz, &subInputSlot(*in, 2), 2},
                           {a->XSubSimInputASCII_x, &subInputSlot(*in, 5), 1},
                           {a->XSubSimInputASCII_y, &subInputSlot(*in, 4), 1},
                           {a->XSubSimInputASCII_z, &subInputSlot(*in, 3), 1}};
  for (const Block &b : blocks) {
    // A section type without a text block keeps the NULL slot of the cleared input, which marks it
    // as left out.
    if (b.text == nullptr) continue;
    ZARN_XSUBSIMINPUT *sub = (ZARN_XSUBSIMINPUT *)ZARNMalloc(1, sizeof(ZARN_XSUBSIMINPUT), &err);
    if (err) return err;
    *b.slot = sub;  // linked before it is filled, so a failure leaves it to ZARNFreeXSimInput
    // Fresh memory holds arbitrary bytes, and the sub-input is already linked, so it must be
    // cleared before anything can fail; otherwise ZARNFreeXSimInput would follow meaningless
    // pointers.
    ZARNInitXSubSimInput(sub);
    if ((err = convertSub(b.text, a, sub, b.dimension)) != 0) return err;
  }
  in->seed = a->seed;
  in->seedIncrement = a->seedIncrement;
  in->nrealization = a->nrealization;
  return 0;
}

}  // namespace

extern "C" {

int ZARNInitXSimInputASCII(ZARN_XSIMINPUTASCII *text) {
  RefusalCall call;
  return clearRecord(text);
}

// Members go first and the record is cleared last, because clearing wipes the very pointers and
// counts that the release works from. The blocks are released through freeSub, which accepts the
// NULL ones.
int ZARNFreeXSimInputASCII(ZARN_XSIMINPUTASCII *a) {
  RefusalCall call;
  if (a == NULL) return -kErrMemoryNotAllocated;
  freeSharedTextRunFields(*a);
  ZARNFree(a->outputSectionTypeFileName);
  ZARNFree(a->outputSectionStepFileName);
  deleteRecord(a->XSectionParameters, ZARNFreeXSectionParameters);
  freeSub(a->XSubSimInputASCII_xy);
  freeSub(a->XSubSimInputASCII_xz);
  freeSub(a->XSubSimInputASCII_yz);
  freeSub(a->XSubSimInputASCII_z);
  freeSub(a->XSubSimInputASCII_y);
  freeSub(a->XSubSimInputASCII_x);
  // A freed record is an empty one: a second Free finds nothing to release.
  return clearRecord(a);
}

int ZARNPrintXSimInputASCII(ZARN_XSIMINPUTASCII *text, char *prefix, FILE *f) {
  RefusalCall call;
  // Counts are checked before a line is written, so a refused record leaves f untouched. The
  // second check runs only if the first returned 0, and e carries the code of whichever refused.
  if (text != NULL)
    if (int e = recordCounts(*text, Nulls::kept); e != 0 || (e = printedRows(*text)) != 0) return e;
  return withSubPrefix(text, prefix, f, printText);
}

int ZARNInitXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *textSub) {
  RefusalCall call;
  return clearRecord(textSub);
}

// Serves callers that hold a block of their own as well as freeSub, which adds the release of the
// record itself.
int ZARNFreeXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *a) {
  RefusalCall call;
  if (a == NULL) return -kErrMemoryNotAllocated;
  freeSharedTextSimulationFields(*a);
  // A freed record is an empty one: a second Free finds nothing to release.
  return clearRecord(a);
}

// Also the way printText prints its blocks, so a code returned from here ends the print of the
// whole record too.
int ZARNPrintXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *textSub, char *prefix, FILE *f) {
  RefusalCall call;
  if (textSub != NULL)
    if (int e = recordCounts(*textSub, Nulls::kept); e != 0 || (e = printedRows(*textSub)) != 0) return e;
  return withSubPrefix(textSub, prefix, f, printSub);
}

int ZARNXSimInputASCIIToXSimInput(ZARN_XSIMINPUTASCII *text, ZARN_XSIMINPUT *input) {
  RefusalCall call;
  if (text == NULL || input == NULL) return -kErrMemoryNotAllocated;
  // The counts size the arrays and loops of the conversion, so they are checked before anything is
  // allocated or any file is opened.
  if (int e = recordCounts(*text, Nulls::kept)) return e;
  return guarded(-kErrMemoryAllocationMalloc, [&] { return convert(text, input); });
}

// Converts a single block into a sub-input the caller provides. Unlike the loop in convert, it
// neither allocates nor clears the sub-input, so the caller must have run ZARNInitXSubSimInput on
// it, and must pass the dimension that fits the block.
int ZARNXSubSimInputASCIIToXSubSimInput(ZARN_XSUBSIMINPUTASCII *textSub, ZARN_XSIMINPUTASCII *text,
                                        ZARN_XSUBSIMINPUT *sub, int dimension) {
  RefusalCall call;
  if (textSub == NULL || text == NULL || sub == NULL) return -kErrMemoryNotAllocated;
  // Both records are checked, since the conversion reads the distance types of the whole record
  // along with the block's own arrays.
  if (int e = recordCounts(*text, Nulls::kept)) return e;
  if (int e = recordCounts(*textSub, Nulls::kept)) return e;
  return guarded(-kErrMemoryAllocationMalloc, [&] { return convertSub(textSub, text, sub, dimension); });
}

}  // extern "C"
