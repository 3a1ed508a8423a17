// Loading a text input: the text-form record turned into a simulation input, with every
// image, point set and block data file it names read in, and the importer of a text file.
#include <limits.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/memory.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/sim_input_load.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

constexpr size_t kFormatLength = 128;

// The format given to a variable whose text says DEFAULT_FORMAT.
const char *const kLoadedDefaultFormat = "%.10g";

int outputFileCount(const ZARN_SIMINPUTASCII *a) {
  switch (enumValue(a->outputSimJob)) {
    case OUTPUT_SIM_ALL_IN_ONE_FILE:
    case OUTPUT_SIM_ONE_FILE_PER_REALIZATION:
      return 1;
    case OUTPUT_SIM_ONE_FILE_PER_VARIABLE: {
      int k = 0;
      if (a->outputVarFlag != nullptr)
        for (int i = 0; i < a->nsimVar; i++) k += a->outputVarFlag[i] ? 1 : 0;
      return k;
    }
    default:
      return 0;
  }
}

// Steps 1 and 2: name, image, variables, output job and output files.
int convertOutputs(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  in->consoleAppFlag = TRUE;
  int err = copyNameIfPresent(&in->simName, a->simName, ZARN_VARNAME_LENGTH);
  if (err) return err;
  if ((err = makeSimImage(a, in)) != 0) return err;
  const int nvar = in->simImage->nvar;
  in->nvar = nvar;
  if ((err = copyIfPresent(&in->outputVarFlag, a->outputVarFlag, nvar)) != 0) return err;
  in->formatStringVar = (char **)ZARNMallocArray2D((size_t)nvar, kFormatLength, 1, &err);
  if (err) return err;
  for (int i = 0; i < nvar; i++) {
    const char *text = a->formatStringVar != nullptr ? a->formatStringVar[i] : "DEFAULT_FORMAT";
    if (strncmp(text, "DEFAULT_FORMAT", kFormatLength) == 0) text = kLoadedDefaultFormat;
    snprintf(in->formatStringVar[i], kFormatLength, "%.127s", text);
  }

  setEnumValue(&in->outputSimJob, enumValue(a->outputSimJob));
  err = copyNameTable(&in->outputSimImageFileName, a->outputSimImageFileName, outputFileCount(a),
                      ZARN_FILENAME_LENGTH);
  if (err) return err;
  struct OutputFile {
    BOOLEAN flag;
    const char *name;
    BOOLEAN *dstFlag;
    char **dstName;
  };
  const OutputFile files[5] = {
      {a->outputPathIndexFlag, a->outputPathIndexFileName, &in->outputPathIndexFlag, &in->outputPathIndexFileName},
      {a->outputErrorFlag, a->outputErrorFileName, &in->outputErrorFlag, &in->outputErrorFileName},
      {a->outputTiGridNodeIndexFlag, a->outputTiGridNodeIndexFileName, &in->outputTiGridNodeIndexFlag,
       &in->outputTiGridNodeIndexFileName},
      {a->outputTiIndexFlag, a->outputTiIndexFileName, &in->outputTiIndexFlag, &in->outputTiIndexFileName},
      {a->outputReportFlag, a->outputReportFileName, &in->outputReportFlag, &in->outputReportFileName}};
  for (const OutputFile &o : files) {
    *o.dstFlag = o.flag;
    if (o.flag && (err = copyNameIfPresent(o.dstName, o.name, ZARN_FILENAME_LENGTH)) != 0) return err;
  }
  return 0;
}

// Steps 3 to 6: training images, data, mask, homothety and rotation.
int convertImages(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  const int nti = a->ntrainImage;
  in->ntrainImage = nti;
  int err;
  if (nti > 0) {
    in->simGridAsTiFlag = allocClearedArray<BOOLEAN>(nti, &err);
    if (err) return err;
    for (int i = 0; i < nti; i++)
      in->simGridAsTiFlag[i] = a->trainImageFileName != nullptr &&
                               strcmp(a->trainImageFileName[i], ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE) == 0;
    if ((err = newInitialisedArray(&in->trainImage, nti, ZARNInitImage)) != 0) return err;
    for (int i = 0; i < nti; i++) {
      if (in->simGridAsTiFlag[i]) continue;
      err = readImageFile(&in->trainImage[i], a->trainImageFileName != nullptr ? a->trainImageFileName[i] : nullptr,
                          -kErrTrainingImageFileCanNot);
      if (err) return err;
    }
  }
  if (nti > 1 && (err = newImageFromFile(&in->pdfTrainImage, a->pdfTrainImageFileName,
                                         -kErrPdfImageFileTrainingImage)) != 0)
    return err;

  in->ndataImage = a->ndataImageFile;
  err = readFileArray(&in->dataImage, a->ndataImageFile, a->dataImageFileName, ZARNInitImage,
                      -kErrDataImageFileCanNot, readImageFile);
  if (err) return err;
  in->ndataPointSet = a->ndataPointSetFile;
  err = readFileArray(&in->dataPointSet, a->ndataPointSetFile, a->dataPointSetFileName, ZARNInitPointSet,
                      -kErrPointSetFileCanNot, readPointSetFile);
  if (err) return err;
  in->maskImageFlag = a->maskImageFlag;
  if (a->maskImageFlag &&
      (err = newImageFromFile(&in->maskImage, a->maskImageFileName, -kErrImageFileMaskCanNot)) != 0)
    return err;

  in->homothetyUsage = a->homothetyUsage;
  in->homothetyXRatioImageFlag = a->homothetyXRatioImageFlag;
  in->homothetyYRatioImageFlag = a->homothetyYRatioImageFlag;
  in->homothetyZRatioImageFlag = a->homothetyZRatioImageFlag;
  if ((err = newImageFromFile(&in->homothetyXRatioImage, a->homothetyXRatioImageFileName,
                              -kErrImageFileHomothetyRatioX)) != 0)
    return err;
  if ((err = newImageFromFile(&in->homothetyYRatioImage, a->homothetyYRatioImageFileName,
                              -kErrImageFileHomothetyRatioY)) != 0)
    return err;
  if ((err = newImageFromFile(&in->homothetyZRatioImage, a->homothetyZRatioImageFileName,
                              -kErrImageFileHomothetyRatioZ)) != 0)
    return err;
  const int hu = a->homothetyUsage;
  if ((err = copyIfPresent(&in->homothetyXRatioValue, a->homothetyXRatioValue, hu)) != 0) return err;
  if ((err = copyIfPresent(&in->homothetyYRatioValue, a->homothetyYRatioValue, hu)) != 0) return err;
  if ((err = copyIfPresent(&in->homothetyZRatioValue, a->homothetyZRatioValue, hu)) != 0) return err;

  in->rotationUsage = a->rotationUsage;
  in->rotationAzimuthImageFlag = a->rotationAzimuthImageFlag;
  in->rotationDipImageFlag = a->rotationDipImageFlag;
  in->rotationPlungeImageFlag = a->rotationPlungeImageFlag;
  if ((err = newImageFromFile(&in->rotationAzimuthImage, a->rotationAzimuthImageFileName,
                              -kErrImageFileAzimuthAngleRotation)) != 0)
    return err;
  if ((err = newImageFromFile(&in->rotationDipImage, a->rotationDipImageFileName,
                              -kErrImageFileDipAngleRotation)) != 0)
    return err;
  if ((err = newImageFromFile(&in->rotationPlungeImage, a->rotationPlungeImageFileName,
                              -kErrImageFilePlungeAngleRotation)) != 0)
    return err;
  const int ru = a->rotationUsage;
  if ((err = copyIfPresent(&in->rotationAzimuthValue, a->rotationAzimuthValue, ru)) != 0) return err;
  if ((err = copyIfPresent(&in->rotationDipValue, a->rotationDipValue, ru)) != 0) return err;
  return copyIfPresent(&in->rotationPlungeValue, a->rotationPlungeValue, ru);
}

// Steps 7 and 8: per-variable settings, path, thresholds and the three constraints.
int convertSettings(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  const int nvar = in->nvar;
  in->trainValueRangeExtensionMax = a->trainValueRangeExtensionMax;
  setEnumValue(&in->normalizingType, enumValue(a->normalizingType));
  int err;
  if ((err = copyIfPresent(&in->searchNeighborhoodParameters, a->searchNeighborhoodParameters, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->nneighboringNode, a->nneighboringNode, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->maxPropInequalityNode, a->maxPropInequalityNode, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->neighboringNodeDensity, a->neighboringNodeDensity, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->rescalingMode, a->rescalingMode, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->rescalingTargetMin, a->rescalingTargetMin, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->rescalingTargetMax, a->rescalingTargetMax, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->rescalingTargetMean, a->rescalingTargetMean, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->rescalingTargetLength, a->rescalingTargetLength, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->relativeDistanceFlag, a->relativeDistanceFlag, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->distanceType, a->distanceType, nvar)) != 0) return err;
  if ((err = copyIfPresent(&in->powerLpDistance, a->powerLpDistance, nvar)) != 0) return err;
  if (a->powerLpDistance != nullptr) {
    in->powerLpDistanceInv = allocClearedArray<double>(nvar, &err);
    if (err) return err;
    for (int i = 0; i < nvar; i++)
      in->powerLpDistanceInv[i] = a->powerLpDistance[i] != 0.0 ? 1.0 / a->powerLpDistance[i] : 0.0;
  }
  if ((err = copyIfPresent(&in->conditioningWeightFactor, a->conditioningWeightFactor, nvar)) != 0) return err;

  if (a->simAndPathParameters != nullptr) {
    if ((err = newRecord(&in->simAndPathParameters, ZARNInitSimAndPathParameters)) != 0) return err;
    if ((err = ZARNCopySimAndPathParameters(in->simAndPathParameters, a->simAndPathParameters)) != 0) return err;
  }
  if ((err = copyIfPresent(&in->distanceThreshold, a->distanceThreshold, nvar)) != 0) return err;

  if ((err = newInitialisedArray(&in->softProbability, nvar, ZARNInitSoftProbability)) != 0) return err;
  if ((err = newInitialisedArray(&in->connectivity, nvar, ZARNInitConnectivity)) != 0) return err;
  if ((err = newInitialisedArray(&in->blockData, nvar, ZARNInitBlockData)) != 0) return err;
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

// Step 9: scan fractions and the pyramid.
int convertPyramid(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
  const int nvar = in->nvar;
  int err = copyIfPresent(&in->maxScanFraction, a->maxScanFraction, a->ntrainImage);
  if (err) return err;
  if ((err = newRecord(&in->pyramidGeneralParameters, ZARNInitPyramidGeneralParameters)) != 0) return err;
  if (a->pyramidGeneralParametersASCII != nullptr &&
      (err = ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(a->pyramidGeneralParametersASCII,
                                                                         in->pyramidGeneralParameters)) != 0)
    return err;
  if ((err = newInitialisedArray(&in->pyramidParameters, nvar, ZARNInitPyramidParameters)) != 0) return err;
  if (a->pyramidParameters != nullptr)
    for (int i = 0; i < nvar; i++)
      if ((err = ZARNCopyPyramidParameters(&in->pyramidParameters[i], &a->pyramidParameters[i])) != 0) return err;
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
  const int dimension = (a->simGridNx > 1) + (a->simGridNy > 1) + (a->simGridNz > 1);
  return fillPostProcessing(a, in, dimension, a->distanceType);
}

int convert(const ZARN_SIMINPUTASCII *a, ZARN_SIMINPUT *in) {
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

int ZARNSimInputASCIIToSimInput(ZARN_SIMINPUTASCII *ascii, ZARN_SIMINPUT *simInput) {
  if (ascii == NULL || simInput == NULL) return -kErrMemoryNotAllocated;
  try {
    return convert(ascii, simInput);
  } catch (...) {
    return -kErrMemoryAllocationMalloc;
  }
}

int ZARNImportSimInput(const char *fileName, ZARN_SIMINPUT **simInput) {
  if (fileName == NULL || simInput == NULL) return -kErrMemoryNotAllocated;
  int err;
  ZARN_SIMINPUTASCII *ascii = (ZARN_SIMINPUTASCII *)ZARNMalloc(1, sizeof(ZARN_SIMINPUTASCII), &err);
  if (err) return err;
  ZARNInitSimInputASCII(ascii);
  ZARN_SIMINPUT *in = (ZARN_SIMINPUT *)ZARNMalloc(1, sizeof(ZARN_SIMINPUT), &err);
  if (err) {
    ZARNFree(ascii);
    return err;
  }
  ZARNInitSimInput(in);

  {
    InputFile file(fileName);
    if (file.get() == NULL) {
      err = -kErrFileInputCanNotOpened;
    } else {
      err = ZARNReadSimInputASCII(ascii, file.get());
      if (err) ZARNPrintSimInputASCII(ascii, "", stdout);
    }
  }
  if (err == 0) err = ZARNSimInputASCIIToSimInput(ascii, in);

  ZARNFreeSimInputASCII(ascii);
  ZARNFree(ascii);
  if (err == 0) {
    *simInput = in;
    return 0;
  }
  ZARNFreeSimInput(in);
  ZARNFree(in);
  return err;
}

}  // extern "C"
