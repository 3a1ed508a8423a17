// Text-form record of a simulation input: init, release, print and the reader of the text
// input file.
#include "siminput/sim_input_ascii.h"

#include <string.h>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/sim_input_counts.hpp"
#include "siminput/sim_input_shared.hpp"
#include "siminput/sim_input_read.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

// Items 35 and 36: the pyramid blocks, then, with levels, the pyramid data files.
int readPyramid(ZARN_SIMINPUTASCII *a, FILE *f) {
  // err is tested before the level count, since after a failed read the general parameters may not
  // be there to look at. With npyramidLevel 0 the function returns 0 here and leaves the stream
  // where it is, so the text must then go straight on to the tolerance, without the two file
  // counts.
  int err = readPyramidBlocks(a, f);
  if (err || a->pyramidGeneralParametersASCII->npyramidLevel <= 0) return err;
  // The count comes before its names in the text and must be stored first, because readNameList
  // takes it by address. A bad count and a bad list have separate codes, so the caller can tell
  // which item failed.
  if ((err = readInt(f, &a->ndataImageInPyramidFile, -kErrReadingInputAsciiNdataImagePyramid)) != 0)
    return err;
  err = readNameList(f, &a->ndataImageInPyramidFile, &a->dataImageInPyramidFileName,
                     -kErrReadingInputAsciiDataImagePyramid, -kErrReadingInputAsciiDataImagePyramidTooLong);
  if (err) return err;
  if ((err = readInt(f, &a->ndataPointSetInPyramidFile, -kErrReadingInputAsciiNdataPointPyramid)) != 0)
    return err;
  return readNameList(f, &a->ndataPointSetInPyramidFile, &a->dataPointSetInPyramidFileName,
                      -kErrReadingInputAsciiDataPointPyramid, -kErrReadingInputAsciiDataPointPyramidTooLong);
}

// The calls follow the order of the items in the text. Each one goes on where the last one stopped
// in f, so moving, adding or dropping a call shifts every later item. The first error ends the
// read: fields read by then stay in the record, and this function itself releases none of them.
int readAll(ZARN_SIMINPUTASCII *a, FILE *f) {
  int err;
  if ((err = readName(f, &a->simName, ZARN_VARNAME_LENGTH, -kErrReadingInputAsciiSimName,
                      -kErrReadingInputAsciiSimNameTooLong)) != 0)
    return err;
  if ((err = readInt(f, &a->simGridNx, -kErrReadingInputAsciiSimGridNx)) != 0) return err;
  if ((err = readInt(f, &a->simGridNy, -kErrReadingInputAsciiSimGridNy)) != 0) return err;
  if ((err = readInt(f, &a->simGridNz, -kErrReadingInputAsciiSimGridNz)) != 0) return err;
  if ((err = readGridGeometryAndVariables(a, f)) != 0) return err;
  if ((err = readOutputJob(a, f)) != 0) return err;

  // Each of the five optional outputs is read as a flag and a name, with three codes: for the
  // flag, for the name, and for a name that is too long.
  if ((err = readFlaggedName(f, &a->outputPathIndexFlag, &a->outputPathIndexFileName,
                             -kErrReadingInputAsciiOutputPathFlag, -kErrReadingInputAsciiOutputPathFile,
                             -kErrReadingInputAsciiOutputPathFileTooLong)) != 0)
    return err;
  // The codes with plain OutputFlag and OutputFile in their names belong to this one output, the
  // error file, and are not general codes for all five.
  if ((err =
           readFlaggedName(f, &a->outputErrorFlag, &a->outputErrorFileName, -kErrReadingInputAsciiOutputFlag,
                           -kErrReadingInputAsciiOutputFile, -kErrReadingInputAsciiOutputFileTooLong)) != 0)
    return err;
  if ((err = readFlaggedName(f, &a->outputTiGridNodeIndexFlag, &a->outputTiGridNodeIndexFileName,
                             -kErrReadingInputAsciiOutputTiGridFlag, -kErrReadingInputAsciiOutputTiGridFile,
                             -kErrReadingInputAsciiOutputTiGridFileTooLong)) != 0)
    return err;
  if ((err = readFlaggedName(f, &a->outputTiIndexFlag, &a->outputTiIndexFileName,
                             -kErrReadingInputAsciiOutputTiIndexFlag, -kErrReadingInputAsciiOutputTiIndexFile,
                             -kErrReadingInputAsciiOutputTiIndexFileTooLong)) != 0)
    return err;
  if ((err = readFlaggedName(f, &a->outputReportFlag, &a->outputReportFileName,
                             -kErrReadingInputAsciiOutputReportFlag, -kErrReadingInputAsciiOutputReportFile,
                             -kErrReadingInputAsciiOutputReportFileTooLong)) != 0)
    return err;

  if ((err = readTrainImageNames(a, f)) != 0) return err;
  if ((err = readDataFiles(a, f)) != 0) return err;

  if ((err = readTransforms(a, f)) != 0) return err;

  if ((err = readReal(f, &a->trainValueRangeExtensionMax, -kErrReadingInputAsciiTrainValue)) != 0) return err;
  // The same table and length 3 serve printAll, so the keywords read and printed agree. A new
  // normalizing type needs the table and both lengths changed together.
  if ((err = readEnumKeyword(f, kNormalizingName, 3, &a->normalizingType,
                             -kErrReadingInputAsciiNormalizingType)) != 0)
    return err;

  if ((err = readNeighbourLists(a, f)) != 0) return err;
  if ((err = readRescalingAndDistances(a, f)) != 0) return err;
  if ((err = readPathAndThresholds(a, f)) != 0) return err;

  // The number of variables must be final by now: it sizes the three record lists that follow, and
  // printing and release later use the same field for them.
  const int n = a->nsimVar;
  // Each list gets the Init and Read functions of its own record type. The three lists must stay
  // in this order, which is that of the text.
  err = readRecordArray(f, &a->softProbabilityASCII, n, ZARNInitSoftProbabilityASCII, ZARNReadSoftProbabilityASCII);
  if (err) return err;
  err = readRecordArray(f, &a->connectivityASCII, n, ZARNInitConnectivityASCII, ZARNReadConnectivityASCII);
  if (err) return err;
  err = readRecordArray(f, &a->blockDataASCII, n, ZARNInitBlockDataASCII, ZARNReadBlockDataASCII);
  if (err) return err;
  // This array has one entry per training image, not per variable, so ntrainImage must have been
  // read before.
  if ((err = readRealArray(f, &a->maxScanFraction, a->ntrainImage, -kErrReadingInputAsciiMaxScan)) != 0)
    return err;

  if ((err = readPyramid(a, f)) != 0) return err;
  if ((err = readReal(f, &a->tolerance, -kErrReadingInputAsciiTolerance)) != 0) return err;
  if ((err = readPostProcessing(a, f)) != 0) return err;
  return readRunEnd(a, f);
}

// ---------------------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------------------

// A single file name behind its label, bounded by its buffer.
void printName(FILE *f, const char *p, const char *label, const char *name) {
  // A null name may arrive here: printAll passes nullptr when the table of output names is absent,
  // and passes the mask and training-pdf names without a test.
  printTextName(f, p, label, name, 511);
}

// File names bounded as above; absent transform values after a blank; one value per usage 1,
// two per usage 2.
const TextPrintStyle kTextStyle = {511, " NOT ALLOCATED\n", transformValueCountExact};

// A count of files and, when positive, one line per file name.
void printFileList(FILE *f, const char *p, const char *s, const char *label, int n, char **table) {
  // The count line and the closing blank line are written in all cases. With n = 0 there is
  // nothing between them; with n = 2 and no table there is one NOT ALLOCATED line instead of two
  // file lines. A negative n prints like 0, apart from its own value.
  fprintf(f, "%s%s: %3d\n", p, label, n);
  if (n > 0) {
    if (table == nullptr)
      fprintf(f, "%sNOT ALLOCATED\n", s);
    else
      for (int i = 0; i < n; i++) fprintf(f, "%sFile %3d: %.511s\n", s, i, shownName(table[i]));
  }
  fputc('\n', f);
}

int printAll(ZARN_SIMINPUTASCII *a, const char *p, char *s, FILE *f) {
  // nvar bounds the per-variable lists and nti the per-training-image ones. Neither is tested
  // here, so the counts must have been checked by the caller, as ZARNPrintSimInputASCII does
  // before it gets here.
  const int nvar = a->nsimVar, nti = a->ntrainImage;
  int err;
  if (a->simName == nullptr)
    fprintf(f, "%ssimName: NOT ALLOCATED\n", p);
  else
    fprintf(f, "%ssimName: %.255s\n", p, a->simName);
  fprintf(f, "%ssimGridNx: %7d\n%ssimGridNy: %7d\n%ssimGridNz: %7d\n", p, a->simGridNx, p, a->simGridNy, p,
          a->simGridNz);
  fprintf(f, "%ssimGridSx: %14.6f\n%ssimGridSy: %14.6f\n%ssimGridSz: %14.6f\n", p, a->simGridSx, p, a->simGridSy,
          p, a->simGridSz);
  fprintf(f, "%ssimGridOx: %14.6f\n%ssimGridOy: %14.6f\n%ssimGridOz: %14.6f\n", p, a->simGridOx, p, a->simGridOy,
          p, a->simGridOz);
  fprintf(f, "%snsimVar: %3d\n\n", p, nvar);

  // The row function indexes its array without a null test, so an absent array has to be dealt
  // with by printInputList before any row is asked for. The precision in %.255s caps the
  // characters written, so a long name is cut and not an error.
  printInputList(f, p, s, "simVarName:", a->simVarName, nvar,
            [&](int i) { fprintf(f, "%sname for variable %3d: %.255s\n", s, i, shownName(a->simVarName[i])); });
  printInputList(f, p, s, "outputVarFlag:", a->outputVarFlag, nvar,
            [&](int i) { fprintf(f, "%soutputVarFlag for variable %3d: %d\n", s, i, a->outputVarFlag[i]); });
  // Format strings are cut at 127 characters, against 255 for variable names and 511 for file
  // names.
  printInputList(f, p, s, "formatStringVar:", a->formatStringVar, nvar,
            [&](int i) { fprintf(f, "%sformat string for variable %3d: %.127s\n", s, i, shownName(a->formatStringVar[i])); });

  // Kept as an int so that the comparisons below and the keyword lookup use the same value; 4 is
  // the length of the keyword table.
  const int job = enumValue(a->outputSimJob);
  fprintf(f, "%soutputSimJob: %s\n", p, keywordOf(kOutputSimJobName, 4, job));
  char **names = a->outputSimImageFileName;
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    printName(f, s, "outputSimImageFileName: ", names != nullptr ? names[0] : nullptr);
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
    int k = 0;
    if (a->outputVarFlag != nullptr)
      for (int i = 0; i < nvar; i++) k += a->outputVarFlag[i];
    if (k > 0 && (names == nullptr || a->outputVarFlag == nullptr)) {
      fprintf(f, "%soutputVarFlag OR outputSimImageFileName: NOT ALLOCATED\n", s);
    } else {
      k = 0;
      for (int i = 0; i < nvar; i++)
        if (a->outputVarFlag[i]) {
          fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %.511s\n", s, k, i, shownName(names[k]));
          k++;
        }
    }
  }
  fputc('\n', f);

  // One row of the table below. The name is borrowed from the record and is not released here.
  struct OutputFile {
    const char *flagLabel, *nameLabel;
    BOOLEAN flag;
    const char *name;
  };
  // The rows stand in the order in which readAll reads these outputs, so the printed text can be
  // compared with the input from top to bottom. A further output file needs one more row and a
  // larger array length.
  const OutputFile outputs[5] = {
      {"outputPathIndexFlag", "outputPathIndexFileName: ", a->outputPathIndexFlag, a->outputPathIndexFileName},
      {"outputErrorFlag", "outputErrorFileName: ", a->outputErrorFlag, a->outputErrorFileName},
      {"outputTiGridNodeIndexFlag", "outputTiGridNodeIndexFileName: ", a->outputTiGridNodeIndexFlag,
       a->outputTiGridNodeIndexFileName},
      {"outputTiIndexFlag", "outputTiIndexFileName: ", a->outputTiIndexFlag, a->outputTiIndexFileName},
      {"outputReportFlag", "outputReportFileName: ", a->outputReportFlag, a->outputReportFileName}};
  // The flag is always shown, the name only when the flag is set. A name kept in the record with
  // its flag at 0 therefore does not appear.
  for (const OutputFile &o : outputs) {
    fprintf(f, "%s%s: %d\n", p, o.flagLabel, o.flag);
    if (o.flag) printName(f, p, o.nameLabel, o.name);
    fputc('\n', f);
  }

  fprintf(f, "%sntrainImage: %3d\n", p, nti);
  // Unlike printFileList, this tests the table whatever the count is, so an absent table prints
  // NOT ALLOCATED even when nti is 0.
  if (a->trainImageFileName == nullptr)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else
    for (int i = 0; i < nti; i++) fprintf(f, "%sFile %3d: %.511s\n", s, i, shownName(a->trainImageFileName[i]));
  printName(f, p, "pdfTrainImageFileName: ", a->pdfTrainImageFileName);
  fputc('\n', f);
  printFileList(f, p, s, "ndataImageFile", a->ndataImageFile, a->dataImageFileName);
  printFileList(f, p, s, "ndataPointSetFile", a->ndataPointSetFile, a->dataPointSetFileName);
  // The mask name is printed whether or not the flag is set, unlike the names of the optional
  // outputs above.
  fprintf(f, "%smaskImageFlag: %d\n", p, a->maskImageFlag);
  printName(f, p, "maskImageFileName: ", a->maskImageFileName);
  fputc('\n', f);

  printSharedTextTransforms(*a, p, f, kTextStyle);

  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n", p, a->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, keywordOf(kNormalizingName, 3, enumValue(a->normalizingType)));

  // The title of each record stands behind p and its contents behind s, which sets the contents
  // apart from the title. A record that fails to print ends the whole print with its code.
  fprintf(f, "%ssearchNeighborhoodParameters:\n", p);
  if (a->searchNeighborhoodParameters == nullptr) {
    fprintf(f, "%sNOT ALLOCATED\n", s);
  } else {
    for (int i = 0; i < nvar; i++) {
      fprintf(f, "%ssearchNeighborhoodParameters for variable %3d:\n", p, i);
      if ((err = ZARNPrintSearchNeighborhoodParameters(&a->searchNeighborhoodParameters[i], s, f)) != 0) return err;
    }
  }
  fputc('\n', f);

  printSharedNeighbourLists(*a, nvar, p, s, f);
  printSharedTextRescaling(*a, p, s, f);
  // The remaining record lists can fail as well. Each error is returned at once, and the text
  // already written stays in f.
  if ((err = printSharedTextPathAndThreshold(*a, p, s, f)) != 0) return err;

  if ((err = printTextRecordList(f, p, s, "softProbabilityASCII", "", a->softProbabilityASCII, nvar,
                             ZARNPrintSoftProbabilityASCII)) != 0)
    return err;
  if ((err = printTextRecordList(f, p, s, "connectivityASCII", "", a->connectivityASCII, nvar,
                             ZARNPrintConnectivityASCII)) != 0)
    return err;
  if ((err = printTextRecordList(f, p, s, "blockDataASCII", "", a->blockDataASCII, nvar, ZARNPrintBlockDataASCII)) != 0)
    return err;

  // Scan fractions are held per training image, so the list runs to nti and not to nvar.
  printInputList(f, p, s, "maxScanFraction:", a->maxScanFraction, nti, [&](int i) {
    fprintf(f, "%smaxScanFraction for training image %3d: %14.6f\n", s, i, a->maxScanFraction[i]);
  });
  fprintf(f, "%spyramidGeneralParametersASCII:\n", p);
  // Absent general parameters are not an error: a line marks them and printing goes on with the
  // per-variable pyramid parameters. Only a failure of the print function returns.
  if (a->pyramidGeneralParametersASCII == nullptr)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else if ((err = ZARNPrintPyramidGeneralParametersASCII(a->pyramidGeneralParametersASCII, s, f)) != 0)
    return err;
  if ((err = printTextRecordList(f, p, s, "pyramidParameters", ":", a->pyramidParameters, nvar,
                                 ZARNPrintPyramidParameters)) != 0)
    return err;
  // Both lists are printed whatever the number of levels is. Without levels readPyramid does not
  // read their counts, so in a record that was cleared before the read they show as 0 with no file
  // lines.
  printFileList(f, p, s, "ndataImageInPyramidFile", a->ndataImageInPyramidFile, a->dataImageInPyramidFileName);
  printFileList(f, p, s, "ndataPointSetInPyramidFile", a->ndataPointSetInPyramidFile,
                a->dataPointSetInPyramidFileName);

  fprintf(f, "%stolerance: %14.6f\n\n", p, a->tolerance);
  fprintf(f, "%snpostProcessingPathMax: %3d\n", p, a->npostProcessingPathMax);
  // The test is for nonzero, so a negative number of paths also prints the settings. With 0
  // nothing but the count is written, as no post-processing path would use them.
  if (a->npostProcessingPathMax != 0) {
    // This job hides the outer one, which chose the output file names; the inner name ends with
    // this block.
    const int job = enumValue(a->postProcessingParametersJob);
    fprintf(f, "%spostProcessingParametersJob: %s\n", p, keywordOf(kPostProcessingName, 3, job));
    // Only the manual job shows values. For the other jobs the keyword is the whole output, and
    // the arrays are not touched.
    if (job == POST_PROCESSING_PARAMETERS_MANUAL) {
      printInputList(f, p, s, "postProcessingNneighboringNode:", a->postProcessingNneighboringNode, nvar, [&](int i) {
        fprintf(f, "%spostProcessingNneighboringNode for variable %3d: %4d\n", s, i,
                a->postProcessingNneighboringNode[i]);
      });
      printInputList(f, p, s, "postProcessingNeighboringNodeDensity:", a->postProcessingNeighboringNodeDensity, nvar,
                [&](int i) {
                  // Densities can be very small, hence the exponent form: 0.0000001234 prints as
                  // 1.23400000E-07, where %14.6f would show 0.000000.
                  fprintf(f, "%spostProcessingNeighboringNodeDensity for variable %3d: %10.8E\n", s, i,
                          a->postProcessingNeighboringNodeDensity[i]);
                });
      printInputList(f, p, s, "postProcessingDistanceThreshold:", a->postProcessingDistanceThreshold, nvar,
                [&](int i) {
                  fprintf(f, "%spostProcessingDistanceThreshold for variable %3d: %14.6f\n", s, i,
                          a->postProcessingDistanceThreshold[i]);
                });
      // In this block only this list follows the training images; the three before it follow the
      // variables.
      printInputList(f, p, s, "postProcessingMaxScanFraction:", a->postProcessingMaxScanFraction, nti, [&](int i) {
        fprintf(f, "%spostProcessingMaxScanFraction for training image %3d: %14.6f\n", s, i,
                a->postProcessingMaxScanFraction[i]);
      });
      fprintf(f, "%spostProcessingTolerance: %14.6f\n", p, a->postProcessingTolerance);
    }
  }
  fputc('\n', f);
  fprintf(f, "%sseed         : %10d\n", p, a->seed);
  fprintf(f, "%sseedIncrement: %10d\n", p, a->seedIncrement);
  fprintf(f, "%snrealization: %d\n", p, a->nrealization);
  return 0;
}

}  // namespace

extern "C" {

int ZARNInitSimInputASCII(ZARN_SIMINPUTASCII *a) {
  // Declared before the clearing and alive until the return, so clearRecord runs within its scope.
  RefusalCall call;
  return clearRecord(a);
}

void ZARNFreeSimInputASCII(ZARN_SIMINPUTASCII *a) {
  if (a == NULL) return;
  // Taken before anything is released. The two record lists below need it, and clearRecord at the
  // end resets the field.
  const int nvar = a->nsimVar;
  freeSharedTextRunFields(*a);
  freeSharedTextSimulationFields(*a);
  ZARNFree(a->outputPathIndexFileName);
  ZARNFree(a->outputErrorFileName);
  ZARNFree(a->outputTiGridNodeIndexFileName);
  ZARNFree(a->outputTiIndexFileName);
  // These records are released through the Free function of their type, so the count must still be
  // the one the arrays were made with.
  freeRecordArray(a->connectivityASCII, nvar, ZARNFreeConnectivityASCII);
  freeRecordArray(a->blockDataASCII, nvar, ZARNFreeBlockDataASCII);
  // A name table is released as a whole, without a count, which is why the file counts are not
  // used here.
  ZARNFreeArray2D((void **)a->dataImageInPyramidFileName);
  ZARNFreeArray2D((void **)a->dataPointSetInPyramidFileName);
  // A freed record is an empty one: a second Free finds nothing to release.
  clearRecord(a);
}

int ZARNPrintSimInputASCII(ZARN_SIMINPUTASCII *a, const char *prefix, FILE *f) {
  // Both checks come before the print, so a record they refuse writes nothing of its contents. The
  // second runs only if the first gave 0, and the first nonzero code is returned.
  RefusalCall call;
  if (a != NULL)
    if (int e = recordCounts(*a, Nulls::kept); e != 0 || (e = printedRows(*a)) != 0) return e;
  // A NULL record has no counts to check and goes straight to withSubPrefix.
  return withSubPrefix(a, prefix, f, printAll);
}

int ZARNReadSimInputASCII(ZARN_SIMINPUTASCII *a, FILE *f) {
  RefusalCall call;
  // Tested here because readAll uses both pointers without a test.
  if (a == NULL || f == NULL) return -kErrMemoryNotAllocated;
  // Neither this function nor readAll clears the record first. Start from one that was initialised
  // or freed, so that no pointer of an earlier read is overwritten, and call ZARNFreeSimInputASCII
  // after a failure too, since the fields read before it may own memory.
  return guarded(-kErrMemoryAllocationMalloc, [&] { return readAll(a, f); });
}

}  // extern "C"
