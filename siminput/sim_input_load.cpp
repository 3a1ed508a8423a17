// Loading a text input: the text-form record turned into a simulation input, with every
// image, point set and block data file it names read in, and the importer of a text file.
#include <limits.h>
#include <string.h>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_input_counts.hpp"
#include "siminput/sim_input_load.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Steps 1 and 2: name, image, variables, output job and output files.
int convertOutputs(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  // The chain stops at the first nonzero code. convertHead has to lead, since it builds the
  // simulation image and sets in->nvar, which later steps use as an array length. For the maps and
  // the report, a name is copied only when its flag is set.
  int err;
  if ((err = convertHead(a, in)) != 0 ||
      (err = convertOutputFile(a->outputPathIndexFlag, a->outputPathIndexFileName, &in->outputPathIndexFlag,
                               &in->outputPathIndexFileName)) != 0 ||
      (err = convertOutputFile(a->outputErrorFlag, a->outputErrorFileName, &in->outputErrorFlag,
                               &in->outputErrorFileName)) != 0 ||
      (err = convertOutputFile(a->outputTiGridNodeIndexFlag, a->outputTiGridNodeIndexFileName,
                               &in->outputTiGridNodeIndexFlag, &in->outputTiGridNodeIndexFileName)) != 0 ||
      (err = convertOutputFile(a->outputTiIndexFlag, a->outputTiIndexFileName, &in->outputTiIndexFlag,
                               &in->outputTiIndexFileName)) != 0 ||
      (err = convertOutputFile(a->outputReportFlag, a->outputReportFileName, &in->outputReportFlag,
                               &in->outputReportFileName)) != 0)
    return err;
  return 0;
}

// Steps 3 to 6: training images, data, mask, homothety and rotation.
int convertImages(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  int err;
  if ((err = convertTrainImages(a, in)) != 0) return err;
  // Probabilities are needed only to choose between several training images, so with one image a
  // pdf file name is ignored. A null name makes no record and gives no error here.
  if (a->ntrainImage > 1 && (err = newImageFromFile(&in->pdfTrainImage, a->pdfTrainImageFileName,
                                                    -kErrPdfImageFileTrainingImage)) != 0)
    return err;
  // Sets each data count and then reads that many files, images before point sets.
  if ((err = convertDataFiles(a, in)) != 0) return err;
  in->maskImageFlag = a->maskImageFlag;
  if (a->maskImageFlag &&
      (err = newImageFromFile(&in->maskImage, a->maskImageFileName, -kErrImageFileMaskCanNot)) != 0)
    return err;
  return convertTransforms(a, in);
}

// Steps 7 and 8: per-variable settings, path, thresholds and the three constraints.
int convertSettings(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  // Set by convertHead, which refuses fewer than one variable, so the per-variable arrays below
  // have at least one entry.
  const int nvar = in->nvar;
  in->trainValueRangeExtensionMax = a->trainValueRangeExtensionMax;
  setEnumValue(&in->normalizingType, enumValue(a->normalizingType));
  int err;
  if ((err = convertNeighbours(a, in, nvar)) != 0 || (err = convertRescaling(a, in, nvar)) != 0) return err;

  // Without these parameters in the text, the pointer in the input is left as it was.
  if (a->simAndPathParameters != nullptr) {
    if ((err = newRecord(&in->simAndPathParameters, ZARNInitSimAndPathParameters)) != 0) return err;
    if ((err = ZARNCopySimAndPathParameters(in->simAndPathParameters, a->simAndPathParameters)) != 0) return err;
  }
  if ((err = copyIfPresent(&in->distanceThreshold, a->distanceThreshold, nvar)) != 0) return err;

  // All three arrays are made even if the text gives no constraint, so each variable has an
  // initialised entry. Making them before any conversion also means that a failure halfway leaves
  // no entry uninitialised for the release of the record.
  if ((err = newInitialisedArray(&in->softProbability, nvar, ZARNInitSoftProbability)) != 0) return err;
  if ((err = newInitialisedArray(&in->connectivity, nvar, ZARNInitConnectivity)) != 0) return err;
  if ((err = newInitialisedArray(&in->blockData, nvar, ZARNInitBlockData)) != 0) return err;
  // Without a text table the entries simply keep their initial state; the same holds for the two
  // tables below.
  if (a->softProbabilityASCII != nullptr)
    for (int i = 0; i < nvar; i++)
      if ((err = ZARNSoftProbabilityASCIIToSoftProbability(&a->softProbabilityASCII[i], &in->softProbability[i])) !=
          0)
        return err;
  if (a->connectivityASCII != nullptr)
    for (int i = 0; i < nvar; i++)
      if ((err = ZARNConnectivityASCIIToConnectivity(&a->connectivityASCII[i], &in->connectivity[i])) != 0)
        return err;
  if (a->blockDataASCII != nullptr)
    for (int i = 0; i < nvar; i++)
      if ((err = ZARNBlockDataASCIIToBlockData(&a->blockDataASCII[i], &in->blockData[i])) != 0) return err;
  return 0;
}

// Step 9: scan fractions, the pyramid and the data of its levels.
int convertPyramid(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  int err = convertScanAndPyramid(a, in, in->nvar);
  if (err) return err;
  // The count is stored before the files are read. readFileArray initialises every record and
  // attaches the array before opening the first file, so after a failed read the count and the
  // attached array still agree.
  in->ndataImageInPyramid = a->ndataImageInPyramidFile;
  err = readFileArray(&in->dataImageInPyramid, a->ndataImageInPyramidFile, a->dataImageInPyramidFileName,
                      ZARNInitImage, -kErrDataImageFileCanNot, readImageFile);
  if (err) return err;
  in->ndataPointSetInPyramid = a->ndataPointSetInPyramidFile;
  return readFileArray(&in->dataPointSetInPyramid, a->ndataPointSetInPyramidFile, a->dataPointSetInPyramidFileName,
                       ZARNInitPointSet, -kErrPointSetFileCanNot, readPointSetFile);
}

// Step 10: the post-processing parameters, by the job the text names.
int convertPostProcessing(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  // Counts the axes with more than one node: a 100 x 50 x 1 grid gives 1 + 1 + 0 = 2. The default
  // post-processing job turns this into a neighbour count: 8 for three dimensions, 6 for two, 4
  // otherwise.
  const int dimension = (a->simGridNx > 1) + (a->simGridNy > 1) + (a->simGridNz > 1);
  // The distance types matter only for the default job, where type 0 gets the threshold 0.02 and
  // types 1 to 4 get 0.01.
  return fillPostProcessing(a, in, dimension, a->distanceType);
}

int convert(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  // The order carries dependencies: convertOutputs sets nvar and convertImages sets ntrainImage,
  // and the post-processing step sizes its arrays by both.
  int err;
  if ((err = convertOutputs(a, in)) != 0) return err;
  if ((err = convertImages(a, in)) != 0) return err;
  if ((err = convertSettings(a, in)) != 0) return err;
  if ((err = convertPyramid(a, in)) != 0) return err;
  if ((err = convertPostProcessing(a, in)) != 0) return err;
  in->seed = a->seed;
  in->seedIncrement = a->seedIncrement;
  in->nrealization = a->nrealization;
  return 0;
}

}  // namespace

extern "C" {

// Both records belong to the caller. After an error simInput may hold the parts converted so far,
// and releasing them is left to its owner.
int ZARNSimInputASCIIToSimInput(ZARN_SIMINPUTASCII *ascii, ZARN_SIMINPUT *simInput) {
  RefusalCall call;
  if (ascii == NULL || simInput == NULL) return -kErrMemoryNotAllocated;
  // Comes before the conversion, whose loops and copies take the counts of the text record as
  // array lengths.
  if (int e = recordCounts(*ascii, Nulls::kept)) return e;
  return guarded(-kErrMemoryAllocationMalloc, [&] { return convert(ascii, simInput); });
}

int ZARNImportSimInput(const char *fileName, ZARN_SIMINPUT **simInput) {
  RefusalCall call;
  if (fileName == NULL || simInput == NULL) return -kErrMemoryNotAllocated;
  // Each record type is paired with its own init and free functions. *simInput is assigned only
  // after reading and converting have both succeeded, so on failure the caller's pointer is
  // unchanged. The lambda supplies the prefix and stream that the print function needs, because
  // importInputFile passes it the record alone.
  return importInputFile<OwnedRecord<ZARN_SIMINPUTASCII, ZARNInitSimInputASCII, ZARNFreeSimInputASCII>,
                         OwnedRecord<ZARN_SIMINPUT, ZARNInitSimInput, ZARNFreeSimInput>>(
      fileName, simInput, ZARNReadSimInputASCII,
      [](ZARN_SIMINPUTASCII *ascii) { ZARNPrintSimInputASCII(ascii, "", stdout); }, ZARNSimInputASCIIToSimInput);
}

}  // extern "C"
