// Internal helpers of the converters from text-form records: copies of optional arrays and
// name tables, and images and point sets read from the files a text record names.
#ifndef ZARN_SIM_INPUT_LOAD_HPP
#define ZARN_SIM_INPUT_LOAD_HPP

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core/c_guard.hpp"
#include "core/image.h"
#include "core/image_io.h"
#include "core/memory.h"
#include "core/pointset.h"
#include "core/error_codes.hpp"
#include "core/zarn_constants.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/siminput_io.hpp"

namespace zarn::detail {

// *dst = a copy of the n entries of src, when src is present.
template <class T>
int copyIfPresent(T **dst, const T *src, int64_t n) {
  if (src == nullptr || n <= 0) return 0;
  return copyArray(dst, src, n);
}

inline int copyNameIfPresent(char **dst, const char *src, size_t size) {
  if (src == nullptr) return 0;
  return copyTextBuffer(dst, src, size);
}

// A new name table of `rows` rows of `width` bytes holding the rows of src.
inline int copyNameTable(char ***dst, char **src, int64_t rows, size_t width) {
  if (src == nullptr || rows <= 0) return 0;
  int err;
  char **t = (char **)ZARNMallocArray2D((size_t)rows, width, 1, &err);
  if (err) return err;
  for (int64_t i = 0; i < rows; i++) {
    // A row without its name is an empty name, as a table without rows gives none.
    if (src[i] == nullptr)
      t[i][0] = '\0';
    else
      strncpy(t[i], src[i], width - 1);
    t[i][width - 1] = '\0';
  }
  *dst = t;
  return 0;
}

// Reads one image file (grid text) into an initialised record; openCode when it cannot be
// opened. The name is used as given: opening it is the job, nothing else.
inline int readImageFile(ZARN_IMAGE *img, const char *name, int openCode) {
  if (name == nullptr) return openCode;
  InputFile in(name);
  if (in.get() == nullptr) return openCode;
  return ZARNReadImage(img, 0, in.get());
}

inline int readPointSetFile(ZARN_POINTSET *ps, const char *name, int openCode) {
  if (name == nullptr) return openCode;
  InputFile in(name);
  if (in.get() == nullptr) return openCode;
  return ZARNReadPointSet(ps, in.get());
}

// A new image record read from a file, when the name is present.
inline int newImageFromFile(ZARN_IMAGE **out, const char *name, int openCode) {
  if (name == nullptr) return 0;
  int err = newRecord(out, ZARNInitImage);
  if (err) return err;
  return readImageFile(*out, name, openCode);
}

// An array of n images (or point sets), every entry initialised before the first file is read.
template <class R, class ReadFile>
int readFileArray(R **out, int n, char **names, void (*init)(R *), int openCode, ReadFile readFile) {
  if (n <= 0) return 0;
  // Without a table no entry names a file: the first is refused before n records are made,
  // however many n says.
  if (names == nullptr) return openCode;
  int err;
  R *a = allocArray<R>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) init(&a[i]);
  *out = a;
  for (int i = 0; i < n; i++) {
    err = readFile(&a[i], names[i], openCode);
    if (err) return err;
  }
  return 0;
}

template <class R>
int newInitialisedArray(R **out, int n, void (*init)(R *)) {
  int err;
  R *a = allocArray<R>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) init(&a[i]);
  *out = a;
  return 0;
}

// The simulation image of a text record: the grid of the text, its variables, every value
// missing.
template <class Text, class Input>
int makeSimImage(const Text *a, Input *in) {
  const int nx = a->simGridNx, ny = a->simGridNy, nz = a->simGridNz, nvar = a->nsimVar;
  if (nx < 1) return -codes::kErrInvalidGridNx;
  if (ny < 1) return -codes::kErrInvalidGridNy;
  if (nz < 1) return -codes::kErrInvalidGridNz;
  if (nvar < 1) return -codes::kErrInvalidNumberSimulationVariableLess;
  // Two steps, so that the product of three ints cannot overflow 64 bits either.
  const int64_t nxy = (int64_t)nx * ny;
  if (nxy > INT_MAX || nxy * nz > INT_MAX) return -codes::kErrInvalidGridNxyzTooLarge;
  const int64_t nxyz = nxy * nz;
  if (nxyz * nvar > INT_MAX) return -codes::kErrInvalidImageNxyzvTooLarge;
  int err = newRecord(&in->simImage, ZARNInitImage);
  if (err) return err;
  ZARN_IMAGE *img = in->simImage;
  err = ZARNMallocImage(img, (int)nxyz, nvar);
  if (err) return err;
  ZARN_GRID *g = img->grid;
  g->nx = nx;
  g->ny = ny;
  g->nz = nz;
  g->sx = a->simGridSx;
  g->sy = a->simGridSy;
  g->sz = a->simGridSz;
  g->ox = a->simGridOx;
  g->oy = a->simGridOy;
  g->oz = a->simGridOz;
  g->nxy = nx * ny;
  g->nxyz = (int)nxyz;
  img->nvar = nvar;
  img->nxyzv = (int)(nxyz * nvar);
  for (int i = 0; i < nvar; i++) {
    if (a->simVarName != nullptr && a->simVarName[i] != nullptr)
      strncpy(img->varName[i], a->simVarName[i], ZARN_VARNAME_LENGTH - 1);
    img->varName[i][ZARN_VARNAME_LENGTH - 1] = '\0';
  }
  for (int64_t k = 0; k < nxyz * nvar; k++) img->var[k] = ZARN_MISSING_VALUE;
  return 0;
}

// Number of output file names the job of a text record calls for.
template <class Text>
int outputFileCount(const Text *a) {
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

// The head of a converted input: console run marked, name, simulation image, variables, output
// flags, format strings (DEFAULT_FORMAT gives the library default), output job and its names.
template <class Text, class Input>
int convertHead(const Text *a, Input *in) {
  constexpr size_t kFormatLength = 128;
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
    const char *text =
        a->formatStringVar != nullptr && a->formatStringVar[i] != nullptr ? a->formatStringVar[i] : "DEFAULT_FORMAT";
    if (strncmp(text, "DEFAULT_FORMAT", kFormatLength) == 0) text = ZARN_FORMAT_DEFAULT;
    snprintf(in->formatStringVar[i], kFormatLength, "%.127s", text);
  }
  setEnumValue(&in->outputSimJob, enumValue(a->outputSimJob));
  return copyNameTable(&in->outputSimImageFileName, a->outputSimImageFileName, outputFileCount(a),
                       ZARN_FILENAME_LENGTH);
}

// One map (or the report) of a converted input: its flag and, when set, its file name.
inline int convertOutputFile(BOOLEAN flag, const char *name, BOOLEAN *dstFlag, char **dstName) {
  *dstFlag = flag;
  if (flag) return copyNameIfPresent(dstName, name, ZARN_FILENAME_LENGTH);
  return 0;
}

// The training images of a converted input: which stand for the simulation grid, and every
// other one read from its file.
template <class Text, class Input>
int convertTrainImages(const Text *a, Input *in) {
  const int nti = a->ntrainImage;
  in->ntrainImage = nti;
  if (nti <= 0) return 0;
  // Without a table, or a name, an image has no file: refused before nti records are made.
  if (a->trainImageFileName == nullptr) return -codes::kErrTrainingImageFileCanNot;
  for (int i = 0; i < nti; i++)
    if (a->trainImageFileName[i] == nullptr) return -codes::kErrTrainingImageFileCanNot;
  int err;
  in->simGridAsTiFlag = allocClearedArray<BOOLEAN>(nti, &err);
  if (err) return err;
  for (int i = 0; i < nti; i++)
    in->simGridAsTiFlag[i] = strcmp(a->trainImageFileName[i], ZARN_SIMULATION_GRID_AS_TRAINING_IMAGE) == 0;
  if ((err = newInitialisedArray(&in->trainImage, nti, ZARNInitImage)) != 0) return err;
  for (int i = 0; i < nti; i++) {
    if (in->simGridAsTiFlag[i]) continue;
    err = readImageFile(&in->trainImage[i], a->trainImageFileName[i], -codes::kErrTrainingImageFileCanNot);
    if (err) return err;
  }
  return 0;
}

// The data images and data point sets of a converted input, read from their files.
template <class Text, class Input>
int convertDataFiles(const Text *a, Input *in) {
  in->ndataImage = a->ndataImageFile;
  int err = readFileArray(&in->dataImage, a->ndataImageFile, a->dataImageFileName, ZARNInitImage,
                          -codes::kErrDataImageFileCanNot, readImageFile);
  if (err) return err;
  in->ndataPointSet = a->ndataPointSetFile;
  return readFileArray(&in->dataPointSet, a->ndataPointSetFile, a->dataPointSetFileName, ZARNInitPointSet,
                       -codes::kErrPointSetFileCanNot, readPointSetFile);
}

// Homothety and rotation of a converted input: usages, flags, the images the text names and
// the values.
template <class Text, class Input>
int convertTransforms(const Text *a, Input *in) {
  using namespace codes;
  int err;
  in->homothetyUsage = a->homothetyUsage;
  in->homothetyXRatioImageFlag = a->homothetyXRatioImageFlag;
  in->homothetyYRatioImageFlag = a->homothetyYRatioImageFlag;
  in->homothetyZRatioImageFlag = a->homothetyZRatioImageFlag;
  if ((err = newImageFromFile(&in->homothetyXRatioImage, a->homothetyXRatioImageFileName,
                              -kErrImageFileHomothetyRatioX)) != 0 ||
      (err = newImageFromFile(&in->homothetyYRatioImage, a->homothetyYRatioImageFileName,
                              -kErrImageFileHomothetyRatioY)) != 0 ||
      (err = newImageFromFile(&in->homothetyZRatioImage, a->homothetyZRatioImageFileName,
                              -kErrImageFileHomothetyRatioZ)) != 0)
    return err;
  const int hu = a->homothetyUsage;
  if ((err = copyIfPresent(&in->homothetyXRatioValue, a->homothetyXRatioValue, hu)) != 0 ||
      (err = copyIfPresent(&in->homothetyYRatioValue, a->homothetyYRatioValue, hu)) != 0 ||
      (err = copyIfPresent(&in->homothetyZRatioValue, a->homothetyZRatioValue, hu)) != 0)
    return err;
  in->rotationUsage = a->rotationUsage;
  in->rotationAzimuthImageFlag = a->rotationAzimuthImageFlag;
  in->rotationDipImageFlag = a->rotationDipImageFlag;
  in->rotationPlungeImageFlag = a->rotationPlungeImageFlag;
  if ((err = newImageFromFile(&in->rotationAzimuthImage, a->rotationAzimuthImageFileName,
                              -kErrImageFileAzimuthAngleRotation)) != 0 ||
      (err = newImageFromFile(&in->rotationDipImage, a->rotationDipImageFileName,
                              -kErrImageFileDipAngleRotation)) != 0 ||
      (err = newImageFromFile(&in->rotationPlungeImage, a->rotationPlungeImageFileName,
                              -kErrImageFilePlungeAngleRotation)) != 0)
    return err;
  const int ru = a->rotationUsage;
  if ((err = copyIfPresent(&in->rotationAzimuthValue, a->rotationAzimuthValue, ru)) != 0 ||
      (err = copyIfPresent(&in->rotationDipValue, a->rotationDipValue, ru)) != 0 ||
      (err = copyIfPresent(&in->rotationPlungeValue, a->rotationPlungeValue, ru)) != 0)
    return err;
  return 0;
}

// Search neighbourhoods, neighbour counts, inequality shares and densities of the nvar variables.
template <class Text, class Input>
int convertNeighbours(const Text *a, Input *in, int nvar) {
  int err;
  if ((err = copyIfPresent(&in->searchNeighborhoodParameters, a->searchNeighborhoodParameters, nvar)) != 0 ||
      (err = copyIfPresent(&in->nneighboringNode, a->nneighboringNode, nvar)) != 0 ||
      (err = copyIfPresent(&in->maxPropInequalityNode, a->maxPropInequalityNode, nvar)) != 0 ||
      (err = copyIfPresent(&in->neighboringNodeDensity, a->neighboringNodeDensity, nvar)) != 0)
    return err;
  return 0;
}

// Rescaling and distance settings of the nvar variables; the inverse of a Lp power of 0 is 0.
template <class Text, class Input>
int convertRescaling(const Text *a, Input *in, int nvar) {
  int err;
  if ((err = copyIfPresent(&in->rescalingMode, a->rescalingMode, nvar)) != 0 ||
      (err = copyIfPresent(&in->rescalingTargetMin, a->rescalingTargetMin, nvar)) != 0 ||
      (err = copyIfPresent(&in->rescalingTargetMax, a->rescalingTargetMax, nvar)) != 0 ||
      (err = copyIfPresent(&in->rescalingTargetMean, a->rescalingTargetMean, nvar)) != 0 ||
      (err = copyIfPresent(&in->rescalingTargetLength, a->rescalingTargetLength, nvar)) != 0 ||
      (err = copyIfPresent(&in->relativeDistanceFlag, a->relativeDistanceFlag, nvar)) != 0 ||
      (err = copyIfPresent(&in->distanceType, a->distanceType, nvar)) != 0 ||
      (err = copyIfPresent(&in->powerLpDistance, a->powerLpDistance, nvar)) != 0)
    return err;
  if (a->powerLpDistance != nullptr) {
    in->powerLpDistanceInv = allocClearedArray<double>(nvar, &err);
    if (err) return err;
    for (int i = 0; i < nvar; i++)
      if (a->powerLpDistance[i] != 0.0) in->powerLpDistanceInv[i] = 1.0 / a->powerLpDistance[i];
  }
  return copyIfPresent(&in->conditioningWeightFactor, a->conditioningWeightFactor, nvar);
}

// Scan fractions of the training images, the general pyramid parameters and those of the nvar
// variables.
template <class Text, class Input>
int convertScanAndPyramid(const Text *a, Input *in, int nvar) {
  int err = copyIfPresent(&in->maxScanFraction, a->maxScanFraction, a->ntrainImage);
  if (err) return err;
  if ((err = newRecord(&in->pyramidGeneralParameters, ZARNInitPyramidGeneralParameters)) != 0) return err;
  if (a->pyramidGeneralParametersASCII != nullptr &&
      (err = ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(a->pyramidGeneralParametersASCII,
                                                                         in->pyramidGeneralParameters)) != 0)
    return err;
  if (nvar <= 0) return 0;
  if ((err = newInitialisedArray(&in->pyramidParameters, nvar, ZARNInitPyramidParameters)) != 0) return err;
  if (a->pyramidParameters != nullptr)
    for (int i = 0; i < nvar; i++)
      if ((err = ZARNCopyPyramidParameters(&in->pyramidParameters[i], &a->pyramidParameters[i])) != 0) return err;
  return 0;
}

// The tolerance and post-processing parameters of a converted input, by the job its text
// record names: the record's own settings (SAME), the manual ones, or the defaults of a grid
// of `dimension` dimensions with the distance types of the variables.
template <class Text, class Input>
int fillPostProcessing(const Text *a, Input *in, int dimension, const int *distanceType) {
  in->tolerance = a->tolerance;
  in->npostProcessingPathMax = a->npostProcessingPathMax;
  if (a->npostProcessingPathMax == 0) return 0;
  const int nvar = in->nvar, nti = in->ntrainImage;
  int err;
  if ((in->postProcessingNneighboringNode = allocClearedArray<int>(nvar, &err)) == nullptr) return err;
  if ((in->postProcessingNeighboringNodeDensity = allocClearedArray<double>(nvar, &err)) == nullptr) return err;
  if ((in->postProcessingDistanceThreshold = allocClearedArray<real>(nvar, &err)) == nullptr) return err;
  if ((in->postProcessingMaxScanFraction = allocClearedArray<double>(nti, &err)) == nullptr) return err;

  const int job = enumValue(a->postProcessingParametersJob);
  auto copyInto = [](auto *dst, const auto *src, int n) {
    if (src != nullptr)
      for (int i = 0; i < n; i++) dst[i] = src[i];
  };
  if (job == POST_PROCESSING_PARAMETERS_SAME) {
    copyInto(in->postProcessingNneighboringNode, a->nneighboringNode, nvar);
    copyInto(in->postProcessingNeighboringNodeDensity, a->neighboringNodeDensity, nvar);
    copyInto(in->postProcessingDistanceThreshold, a->distanceThreshold, nvar);
    copyInto(in->postProcessingMaxScanFraction, a->maxScanFraction, nti);
    in->postProcessingTolerance = a->tolerance;
  } else if (job == POST_PROCESSING_PARAMETERS_MANUAL) {
    copyInto(in->postProcessingNneighboringNode, a->postProcessingNneighboringNode, nvar);
    copyInto(in->postProcessingNeighboringNodeDensity, a->postProcessingNeighboringNodeDensity, nvar);
    copyInto(in->postProcessingDistanceThreshold, a->postProcessingDistanceThreshold, nvar);
    copyInto(in->postProcessingMaxScanFraction, a->postProcessingMaxScanFraction, nti);
    in->postProcessingTolerance = a->postProcessingTolerance;
  } else {
    const int nneighbor = dimension == 3 ? 8 : dimension == 2 ? 6 : 4;
    for (int i = 0; i < nvar; i++) {
      in->postProcessingNneighboringNode[i] = nneighbor;
      in->postProcessingNeighboringNodeDensity[i] = 1.0;
      const int type = distanceType != nullptr ? distanceType[i] : -1;
      // A type outside 0 to 4 is refused by validation; its threshold stays 0.
      if (type == 0)
        in->postProcessingDistanceThreshold[i] = 0.02;
      else if (type >= 1 && type <= 4)
        in->postProcessingDistanceThreshold[i] = 0.01;
    }
    for (int t = 0; t < nti; t++) {
      const double m = a->maxScanFraction != nullptr ? a->maxScanFraction[t] : 0.2;
      in->postProcessingMaxScanFraction[t] = m < 0.2 ? m : 0.2;
    }
    in->postProcessingTolerance = 0.0;
  }
  return 0;
}

// A text input file read into a new text-form record (held by Text) and converted into a new
// record (held by Record), handed to *out on success. A file that cannot be opened gives -109;
// a read error prints the text-form record read so far on stdout. Both records are released on
// every exit but the record handed out, the text-form record first.
template <class Text, class Record, class R, class Read, class Print, class Convert>
int importInputFile(const char *fileName, R **out, Read read, Print print, Convert convert) {
  return guarded(-codes::kErrMemoryAllocationMalloc, [&] {
    Record record;
    Text text;
    int err;
    if ((err = text.make()) || (err = record.make())) return err;
    {
      InputFile file(fileName);
      if (file.get() == nullptr) return -codes::kErrFileInputCanNotOpened;
      err = read(text.get(), file.get());
    }
    if (err) {
      print(text.get());
      return err;
    }
    if ((err = convert(text.get(), record.get()))) return err;
    *out = record.release();
    return 0;
  });
}

}  // namespace zarn::detail

#endif
