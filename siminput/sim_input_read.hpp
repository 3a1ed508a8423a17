// Internal C++ item readers of the text input files (the simulation input and the
// cross-section input with its section blocks): each reads one item after the comments and
// returns 0 or the item's code. The record-typed ones read fields that every text-form record
// they are used with holds under the same name.
#ifndef ZARN_SIM_INPUT_READ_HPP
#define ZARN_SIM_INPUT_READ_HPP

#include <stdio.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/zarn_constants.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"

namespace zarn::detail {

// Bytes of a format string buffer, and rows a growing name table starts with.
inline constexpr size_t kFormatLength = 128;
inline constexpr int kFirstRows = 16;

inline constexpr const char *kDefaultFormat = "DEFAULT_FORMAT";
inline constexpr const char *kPostProcessingName[3] = {
    "POST_PROCESSING_PARAMETERS_DEFAULT", "POST_PROCESSING_PARAMETERS_SAME", "POST_PROCESSING_PARAMETERS_MANUAL"};

inline int readInt(FILE *f, int *v, int code) { return readIntItem(f, v) ? 0 : code; }
inline int readReal(FILE *f, real *v, int code) { return readRealItem(f, v) ? 0 : code; }

// A flag: an int that must be 0 or 1.
inline int readFlag(FILE *f, BOOLEAN *flag, int code) {
  int v;
  if (!readIntItem(f, &v) || (v != 0 && v != 1)) return code;
  *flag = (BOOLEAN)v;
  return 0;
}

inline int wordCode(WordStatus st, int missingCode, int tooLongCode) {
  return st == WordStatus::ok ? 0 : st == WordStatus::missing ? missingCode : tooLongCode;
}

// A word into a new buffer of `size` bytes.
inline int readName(FILE *f, char **out, size_t size, int missingCode, int tooLongCode) {
  int err;
  *out = allocArray<char>((int64_t)size, &err);
  if (err) return err;
  (*out)[0] = '\0';
  return wordCode(readWordItem(f, *out, size), missingCode, tooLongCode);
}

// A keyword among n; any other word gives code.
inline int readKeyword(FILE *f, const char *const *names, int n, int *index, int code) {
  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok) return code;
  const int k = findKeyword(word, names, n);
  if (k < 0) return code;
  *index = k;
  return 0;
}

template <class E>
int readEnumKeyword(FILE *f, const char *const *names, int n, E *field, int code) {
  int k;
  int err = readKeyword(f, names, n, &k, code);
  if (err) return err;
  setEnumValue(field, k);
  return 0;
}

// A name table of `rows` rows of `width` bytes, every row empty.
inline int newNameTable(char ***table, int64_t rows, size_t width) {
  if (rows <= 0) return -codes::kErrTryAllocateMemory2DSize;
  int err;
  char **t = (char **)ZARNMallocArray2D((size_t)rows, width, 1, &err);
  if (err) return err;
  memset(t[0], 0, (size_t)rows * width);
  *table = t;
  return 0;
}

// Makes room for row `needed` in a name table that will hold at most `total` rows. The
// table grows as rows arrive, so a count that the file does not back costs no memory.
inline int reserveRow(char ***table, int *capacity, int needed, int total, size_t width) {
  if (needed < *capacity) return 0;
  int64_t grown = (int64_t)*capacity * 2;
  if (grown < kFirstRows) grown = kFirstRows;
  if (grown > total) grown = total;
  char **t;
  int err = newNameTable(&t, grown, width);
  if (err) return err;
  if (*table != nullptr) {
    memcpy(t[0], (*table)[0], (size_t)*capacity * width);
    ZARNFreeArray2D((void **)*table);
  }
  *table = t;
  *capacity = (int)grown;
  return 0;
}

template <class T>
int reserveEntry(T **array, int capacity, int newCapacity) {
  if (newCapacity == capacity && *array != nullptr) return 0;
  int err;
  T *a = allocClearedArray<T>(newCapacity, &err);
  if (err) return err;
  if (*array != nullptr) {
    memcpy(a, *array, (size_t)capacity * sizeof(T));
    ZARNFree(*array);
  }
  *array = a;
  return 0;
}

// Reads a list of *count file names (none when the count is not positive) into a growing
// table. When the list stops early the count is cut to the rows the table holds, so that
// the print and the release stay inside it.
inline int readNameList(FILE *f, int *count, char ***table, int missingCode, int tooLongCode) {
  const int n = *count;
  int capacity = 0;
  int err = 0;
  for (int i = 0; i < n && err == 0; i++) {
    err = reserveRow(table, &capacity, i, n, ZARN_FILENAME_LENGTH);
    if (err == 0) err = wordCode(readWordItem(f, (*table)[i], ZARN_FILENAME_LENGTH), missingCode, tooLongCode);
  }
  if (err) *count = capacity;
  return err;
}

// Per variable its name, output flag and (flag 1) format string. The three arrays
// grow together as variables arrive.
template <class A>
int readVariables(A *a, FILE *f) {
  const int n = a->nsimVar;
  int capacity = 0;
  int err = 0;
  for (int i = 0; i < n && err == 0; i++) {
    if (i >= capacity) {
      int names = capacity, formats = capacity;
      err = reserveRow(&a->simVarName, &names, i, n, ZARN_VARNAME_LENGTH);
      if (err == 0) err = reserveRow(&a->formatStringVar, &formats, i, n, kFormatLength);
      if (err == 0) err = reserveEntry(&a->outputVarFlag, capacity, names);
      if (err) break;
      capacity = names;
    }
    err = wordCode(readWordItem(f, a->simVarName[i], ZARN_VARNAME_LENGTH), -codes::kErrReadingInputAsciiSimVar,
                   -codes::kErrReadingInputAsciiSimVarTooLong);
    if (err == 0) err = readFlag(f, &a->outputVarFlag[i], -codes::kErrReadingInputAsciiOutputVar);
    if (err) break;
    if (a->outputVarFlag[i])
      err = wordCode(readWordItem(f, a->formatStringVar[i], kFormatLength),
                     -codes::kErrReadingInputAsciiFormatString, -codes::kErrReadingInputAsciiFormatStringTooLong);
    else
      snprintf(a->formatStringVar[i], kFormatLength, "%s", kDefaultFormat);
  }
  if (err) a->nsimVar = capacity;
  return err;
}

// The output job and the names it asks for. A realization prefix longer than prefixLimit
// characters is refused as too long.
template <class A>
int readOutputJob(A *a, FILE *f, size_t prefixLimit = ZARN_FILENAME_LENGTH - 1) {
  int err = readEnumKeyword(f, kOutputSimJobName, 4, &a->outputSimJob, -codes::kErrReadingInputAsciiOutputSimJob);
  if (err) return err;
  int rows = 0;
  switch (a->outputSimJob) {
    case OUTPUT_SIM_ALL_IN_ONE_FILE:
    case OUTPUT_SIM_ONE_FILE_PER_REALIZATION:
      rows = 1;
      break;
    case OUTPUT_SIM_ONE_FILE_PER_VARIABLE:
      for (int i = 0; i < a->nsimVar; i++) rows += a->outputVarFlag[i];
      break;
    default:
      break;
  }
  if (rows == 0) return 0;
  err = newNameTable(&a->outputSimImageFileName, rows, ZARN_FILENAME_LENGTH);
  if (err) return err;
  for (int i = 0; i < rows; i++) {
    err = wordCode(readWordItem(f, a->outputSimImageFileName[i], ZARN_FILENAME_LENGTH),
                   -codes::kErrReadingInputAsciiOutputSimImage, -codes::kErrReadingInputAsciiOutputSimImageTooLong);
    if (err) return err;
  }
  if (a->outputSimJob == OUTPUT_SIM_ONE_FILE_PER_REALIZATION && strlen(a->outputSimImageFileName[0]) > prefixLimit)
    return -codes::kErrReadingInputAsciiOutputSimImageTooLong;
  return 0;
}

// A flag and, when it is 1, a file name of at most limit characters.
inline int readFlaggedName(FILE *f, BOOLEAN *flag, char **name, int flagCode, int nameCode, int tooLongCode,
                           size_t limit = ZARN_FILENAME_LENGTH - 1) {
  int err = readFlag(f, flag, flagCode);
  if (err || !*flag) return err;
  err = readName(f, name, ZARN_FILENAME_LENGTH, nameCode, tooLongCode);
  if (err == 0 && strlen(*name) > limit) return tooLongCode;
  return err;
}

// The cell sizes and origin of the grid, the number of variables and the variables.
template <class A>
int readGridGeometryAndVariables(A *a, FILE *f) {
  int err;
  if ((err = readReal(f, &a->simGridSx, -codes::kErrReadingInputAsciiSimGridSx)) != 0) return err;
  if ((err = readReal(f, &a->simGridSy, -codes::kErrReadingInputAsciiSimGridSy)) != 0) return err;
  if ((err = readReal(f, &a->simGridSz, -codes::kErrReadingInputAsciiSimGridSz)) != 0) return err;
  if ((err = readReal(f, &a->simGridOx, -codes::kErrReadingInputAsciiSimGridOx)) != 0) return err;
  if ((err = readReal(f, &a->simGridOy, -codes::kErrReadingInputAsciiSimGridOy)) != 0) return err;
  if ((err = readReal(f, &a->simGridOz, -codes::kErrReadingInputAsciiSimGridOz)) != 0) return err;
  if ((err = readInt(f, &a->nsimVar, -codes::kErrReadingInputAsciiNsimVar)) != 0) return err;
  if (a->nsimVar < 1) return -codes::kErrInvalidNumberSimulationVariableLess;
  return readVariables(a, f);
}

// The training images (at least one) and, with more than one, the pdf image of their choice.
template <class A>
int readTrainImageNames(A *a, FILE *f) {
  int err;
  if ((err = readInt(f, &a->ntrainImage, -codes::kErrReadingInputAsciiNtrainImage)) != 0) return err;
  if (a->ntrainImage < 1) return -codes::kErrReadingInputAsciiNtrainImage;
  if ((err = readNameList(f, &a->ntrainImage, &a->trainImageFileName, -codes::kErrReadingInputAsciiTrainImage,
                          -codes::kErrReadingInputAsciiTrainImageTooLong)) != 0)
    return err;
  if (a->ntrainImage > 1 &&
      (err = readName(f, &a->pdfTrainImageFileName, ZARN_FILENAME_LENGTH, -codes::kErrReadingInputAsciiPdfTrain,
                      -codes::kErrReadingInputAsciiPdfTrainTooLong)) != 0)
    return err;
  return 0;
}

// The conditioning data image files, point set files and the mask image.
template <class A>
int readDataFiles(A *a, FILE *f) {
  int err;
  if ((err = readInt(f, &a->ndataImageFile, -codes::kErrReadingInputAsciiNdataImage)) != 0) return err;
  if ((err = readNameList(f, &a->ndataImageFile, &a->dataImageFileName, -codes::kErrReadingInputAsciiDataImage,
                          -codes::kErrReadingInputAsciiDataImageTooLong)) != 0)
    return err;
  if ((err = readInt(f, &a->ndataPointSetFile, -codes::kErrReadingInputAsciiNdataPoint)) != 0) return err;
  if ((err = readNameList(f, &a->ndataPointSetFile, &a->dataPointSetFileName, -codes::kErrReadingInputAsciiDataPoint,
                          -codes::kErrReadingInputAsciiDataPointTooLong)) != 0)
    return err;
  return readFlaggedName(f, &a->maskImageFlag, &a->maskImageFileName, -codes::kErrReadingInputAsciiMaskImageFlag,
                         -codes::kErrReadingInputAsciiMaskImageFile, -codes::kErrReadingInputAsciiMaskImageFileTooLong);
}

// One axis of homothety or one angle of rotation: image flag, then file name or values.
struct TransformCodes {
  int flag, name, tooLong, value;
};

inline int readTransformAxis(FILE *f, int usage, BOOLEAN *flag, char **name, real **value, const TransformCodes &c) {
  int err = readFlag(f, flag, c.flag);
  if (err) return err;
  if (*flag) return readName(f, name, ZARN_FILENAME_LENGTH, c.name, c.tooLong);
  *value = allocClearedArray<real>(usage, &err);
  if (err) return err;
  for (int k = 0; k < usage; k++)
    if (!readRealItem(f, &(*value)[k])) return c.value;
  return 0;
}

inline int readTransform(FILE *f, int *usage, int usageCode, BOOLEAN *flag[3], char **name[3], real **value[3],
                  const TransformCodes itemCodes[3]) {
  int u;
  if (!readIntItem(f, &u)) return usageCode;
  *usage = u;
  if (u < 0 || u > 2) return usageCode;
  if (u == 0) return 0;
  for (int k = 0; k < 3; k++) {
    int err = readTransformAxis(f, u, flag[k], name[k], value[k], itemCodes[k]);
    if (err) return err;
  }
  return 0;
}

// Homothety, then rotation: usage and, per axis or angle, an image file or values.
template <class A>
int readTransforms(A *a, FILE *f) {
  int err;
  {
    BOOLEAN *flag[3] = {&a->homothetyXRatioImageFlag, &a->homothetyYRatioImageFlag, &a->homothetyZRatioImageFlag};
    char **name[3] = {&a->homothetyXRatioImageFileName, &a->homothetyYRatioImageFileName,
                      &a->homothetyZRatioImageFileName};
    real **value[3] = {&a->homothetyXRatioValue, &a->homothetyYRatioValue, &a->homothetyZRatioValue};
    const TransformCodes itemCodes[3] = {
        {-codes::kErrReadingInputAsciiHomothetyXImageFlag, -codes::kErrReadingInputAsciiHomothetyXImageFile,
         -codes::kErrReadingInputAsciiHomothetyXImageFileTooLong, -codes::kErrReadingInputAsciiHomothetyXValue},
        {-codes::kErrReadingInputAsciiHomothetyYImageFlag, -codes::kErrReadingInputAsciiHomothetyYImageFile,
         -codes::kErrReadingInputAsciiHomothetyYImageFileTooLong, -codes::kErrReadingInputAsciiHomothetyYValue},
        {-codes::kErrReadingInputAsciiHomothetyZImageFlag, -codes::kErrReadingInputAsciiHomothetyZImageFile,
         -codes::kErrReadingInputAsciiHomothetyZImageFileTooLong, -codes::kErrReadingInputAsciiHomothetyZValue}};
    if ((err = readTransform(f, &a->homothetyUsage, -codes::kErrReadingInputAsciiHomothetyUsage, flag, name, value,
                             itemCodes)) != 0)
      return err;
  }
  BOOLEAN *flag[3] = {&a->rotationAzimuthImageFlag, &a->rotationDipImageFlag, &a->rotationPlungeImageFlag};
  char **name[3] = {&a->rotationAzimuthImageFileName, &a->rotationDipImageFileName, &a->rotationPlungeImageFileName};
  real **value[3] = {&a->rotationAzimuthValue, &a->rotationDipValue, &a->rotationPlungeValue};
  const TransformCodes itemCodes[3] = {
      {-codes::kErrReadingInputAsciiRotationAzimuthImageFlag, -codes::kErrReadingInputAsciiRotationAzimuthImageFile,
       -codes::kErrReadingInputAsciiRotationAzimuthImageFileTooLong, -codes::kErrReadingInputAsciiRotationAzimuthValue},
      {-codes::kErrReadingInputAsciiRotationDipImageFlag, -codes::kErrReadingInputAsciiRotationDipImageFile,
       -codes::kErrReadingInputAsciiRotationDipImageFileTooLong, -codes::kErrReadingInputAsciiRotationDipValue},
      {-codes::kErrReadingInputAsciiRotationPlungeImageFlag, -codes::kErrReadingInputAsciiRotationPlungeImageFile,
       -codes::kErrReadingInputAsciiRotationPlungeImageFileTooLong, -codes::kErrReadingInputAsciiRotationPlungeValue}};
  return readTransform(f, &a->rotationUsage, -codes::kErrReadingInputAsciiRotationUsage, flag, name, value, itemCodes);
}

// An array of n values, each read by read(f, &value) and refused with code.
template <class T, class Read>
int readArray(FILE *f, T **array, int n, int code, Read read) {
  int err;
  *array = allocClearedArray<T>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++)
    if (!read(f, &(*array)[i])) return code;
  return 0;
}

inline int readIntArray(FILE *f, int **a, int n, int code) { return readArray(f, a, n, code, readIntItem); }
inline int readRealArray(FILE *f, real **a, int n, int code) { return readArray(f, a, n, code, readRealItem); }

// An array of n sub-records, each initialised before the first is read.
template <class R>
int newRecordArray(R **array, int n, void (*init)(R *)) {
  int err;
  R *a = allocArray<R>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) init(&a[i]);
  *array = a;
  return 0;
}

template <class R>
int readRecordArray(FILE *f, R **array, int n, void (*init)(R *), int (*read)(R *, FILE *)) {
  int err = newRecordArray(array, n, init);
  if (err) return err;
  for (int i = 0; i < n; i++) {
    err = read(&(*array)[i], f);
    if (err) return err;
  }
  return 0;
}

inline int readSearchNeighborhood(ZARN_SEARCHNEIGHBORHOODPARAMETERS *p, FILE *f) {
  return ZARNReadSearchNeighborhoodParameters(p, TRUE, f);
}

// Per variable its search neighbourhood, neighbour count, inequality proportion and density.
template <class A>
int readNeighbourLists(A *a, FILE *f) {
  const int n = a->nsimVar;
  int err = readRecordArray(f, &a->searchNeighborhoodParameters, n, ZARNInitSearchNeighborhoodParameters,
                            readSearchNeighborhood);
  if (err) return err;
  if ((err = readIntArray(f, &a->nneighboringNode, n, -codes::kErrReadingInputAsciiNneighboringNode)) != 0) return err;
  if ((err = readRealArray(f, &a->maxPropInequalityNode, n, -codes::kErrReadingInputAsciiMaxProp)) != 0) return err;
  return readRealArray(f, &a->neighboringNodeDensity, n, -codes::kErrReadingInputAsciiNeighboringNode);
}

// The simulation and path parameters, then per variable its distance threshold.
template <class A>
int readPathAndThresholds(A *a, FILE *f) {
  int err;
  if ((err = newRecord(&a->simAndPathParameters, ZARNInitSimAndPathParameters)) != 0) return err;
  if ((err = ZARNReadSimAndPathParameters(a->simAndPathParameters, f)) != 0) return err;
  return readRealArray(f, &a->distanceThreshold, a->nsimVar, -codes::kErrReadingInputAsciiDistanceThreshold);
}

// Per variable its rescaling keyword and the pair of targets it asks for.
template <class A>
int readRescaling(A *a, FILE *f) {
  const int n = a->nsimVar;
  int err;
  a->rescalingMode = allocClearedArray<ZARN_RESCALINGMODE>(n, &err);
  if (err) return err;
  real **targets[4] = {&a->rescalingTargetMin, &a->rescalingTargetMax, &a->rescalingTargetMean,
                       &a->rescalingTargetLength};
  for (real **t : targets) {
    *t = allocClearedArray<real>(n, &err);
    if (err) return err;
  }
  for (int i = 0; i < n; i++) {
    err = readEnumKeyword(f, kRescalingName, 3, &a->rescalingMode[i], -codes::kErrReadingInputAsciiRescalingMode);
    if (err) return err;
    const int mode = enumValue(a->rescalingMode[i]);
    if (mode == RESCALING_MIN_MAX) {
      if ((err = readReal(f, &a->rescalingTargetMin[i], -codes::kErrReadingInputAsciiRescalingTargetMin)) != 0)
        return err;
      if ((err = readReal(f, &a->rescalingTargetMax[i], -codes::kErrReadingInputAsciiRescalingTargetMax)) != 0)
        return err;
    } else if (mode == RESCALING_MEAN_LENGTH) {
      if ((err = readReal(f, &a->rescalingTargetMean[i], -codes::kErrReadingInputAsciiRescalingTargetMean)) != 0)
        return err;
      if ((err = readReal(f, &a->rescalingTargetLength[i], -codes::kErrReadingInputAsciiRescalingTargetLength)) != 0)
        return err;
    }
  }
  return 0;
}

// Per variable its distance type, followed by p for type 3 only.
template <class A>
int readDistanceTypes(A *a, FILE *f) {
  const int n = a->nsimVar;
  int err;
  a->distanceType = allocClearedArray<int>(n, &err);
  if (err) return err;
  a->powerLpDistance = allocClearedArray<double>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) {
    if ((err = readInt(f, &a->distanceType[i], -codes::kErrReadingInputAsciiDistanceType)) != 0) return err;
    if (a->distanceType[i] == 3 &&
        (err = readReal(f, &a->powerLpDistance[i], -codes::kErrReadingInputAsciiPowerLp)) != 0)
      return err;
  }
  return 0;
}

// Rescaling, then per variable the relative distance flag, the distance type and the
// conditioning weight factor.
template <class A>
int readRescalingAndDistances(A *a, FILE *f) {
  int err;
  if ((err = readRescaling(a, f)) != 0) return err;
  auto readFlagItem = [](FILE *s, BOOLEAN *v) { return readFlag(s, v, -1) == 0; };
  if ((err = readArray(f, &a->relativeDistanceFlag, a->nsimVar, -codes::kErrReadingInputAsciiRelativeDistance,
                       readFlagItem)) != 0)
    return err;
  if ((err = readDistanceTypes(a, f)) != 0) return err;
  return readRealArray(f, &a->conditioningWeightFactor, a->nsimVar, -codes::kErrReadingInputAsciiConditioningWeight);
}

// The pyramid general block, then, with levels, the per-variable blocks.
template <class A>
int readPyramidBlocks(A *a, FILE *f) {
  int err = newRecord(&a->pyramidGeneralParametersASCII, ZARNInitPyramidGeneralParametersASCII);
  if (err) return err;
  err = newRecordArray(&a->pyramidParameters, a->nsimVar, ZARNInitPyramidParameters);
  if (err) return err;
  err = ZARNReadPyramidGeneralParametersASCII(a->pyramidGeneralParametersASCII, f);
  if (err) return err;
  if (a->pyramidGeneralParametersASCII->npyramidLevel <= 0) return 0;
  for (int i = 0; i < a->nsimVar; i++) {
    err = ZARNReadPyramidParameters(&a->pyramidParameters[i], f);
    if (err) return err;
  }
  return 0;
}

// The post-processing count, job and, for the manual job, its lists.
template <class A>
int readPostProcessing(A *a, FILE *f) {
  int err = readInt(f, &a->npostProcessingPathMax, -codes::kErrReadingInputAsciiNpostProcessing);
  if (err || a->npostProcessingPathMax <= 0) return err;
  err = readEnumKeyword(f, kPostProcessingName, 3, &a->postProcessingParametersJob,
                        -codes::kErrReadingInputAsciiPostProcessingParameters);
  if (err || a->postProcessingParametersJob != POST_PROCESSING_PARAMETERS_MANUAL) return err;
  const int n = a->nsimVar, nti = a->ntrainImage;
  if ((err = readIntArray(f, &a->postProcessingNneighboringNode, n,
                          -codes::kErrReadingInputAsciiPostProcessingNneighboring)) != 0)
    return err;
  if ((err = readRealArray(f, &a->postProcessingNeighboringNodeDensity, n,
                           -codes::kErrReadingInputAsciiPostProcessingNeighboring)) != 0)
    return err;
  if ((err = readRealArray(f, &a->postProcessingDistanceThreshold, n,
                           -codes::kErrReadingInputAsciiPostProcessingDistance)) != 0)
    return err;
  if ((err = readRealArray(f, &a->postProcessingMaxScanFraction, nti,
                           -codes::kErrReadingInputAsciiPostProcessingMax)) != 0)
    return err;
  return readReal(f, &a->postProcessingTolerance, -codes::kErrReadingInputAsciiPostProcessingTolerance);
}

// Seed, seed increment, number of realizations, then the closing keyword "END".
template <class A>
int readRunEnd(A *a, FILE *f) {
  int err;
  if ((err = readInt(f, &a->seed, -codes::kErrReadingInputAsciiSeed)) != 0) return err;
  if ((err = readInt(f, &a->seedIncrement, -codes::kErrReadingInputAsciiSeedIncrement)) != 0) return err;
  if ((err = readInt(f, &a->nrealization, -codes::kErrReadingInputAsciiNrealization)) != 0) return err;
  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok || strcmp(word, "END") != 0)
    return -codes::kErrReadingInputAsciiEndExpected;
  return 0;
}

}  // namespace zarn::detail

#endif
