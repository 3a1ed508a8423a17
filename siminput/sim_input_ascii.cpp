// Text-form record of a simulation input: init, release, print and the reader of the text
// input file.
#include "siminput/sim_input_ascii.h"

#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

constexpr size_t kFormatLength = 128;
constexpr int kFirstRows = 16;

const char *const kDefaultFormat = "DEFAULT_FORMAT";
const char *const kPostProcessingName[] = {"POST_PROCESSING_PARAMETERS_DEFAULT", "POST_PROCESSING_PARAMETERS_SAME",
                                           "POST_PROCESSING_PARAMETERS_MANUAL"};

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

int readInt(FILE *f, int *v, int code) { return readIntItem(f, v) ? 0 : code; }
int readReal(FILE *f, real *v, int code) { return readRealItem(f, v) ? 0 : code; }

// A flag: an int that must be 0 or 1.
int readFlag(FILE *f, BOOLEAN *flag, int code) {
  int v;
  if (!readIntItem(f, &v) || (v != 0 && v != 1)) return code;
  *flag = (BOOLEAN)v;
  return 0;
}

int wordCode(WordStatus st, int missingCode, int tooLongCode) {
  return st == WordStatus::ok ? 0 : st == WordStatus::missing ? missingCode : tooLongCode;
}

// A word into a new buffer of `size` bytes.
int readName(FILE *f, char **out, size_t size, int missingCode, int tooLongCode) {
  int err;
  *out = allocArray<char>((int64_t)size, &err);
  if (err) return err;
  (*out)[0] = '\0';
  return wordCode(readWordItem(f, *out, size), missingCode, tooLongCode);
}

// A keyword among n; any other word gives code.
int readKeyword(FILE *f, const char *const *names, int n, int *index, int code) {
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
int newNameTable(char ***table, int64_t rows, size_t width) {
  if (rows <= 0) return -kErrTryAllocateMemory2DSize;
  int err;
  char **t = (char **)ZARNMallocArray2D((size_t)rows, width, 1, &err);
  if (err) return err;
  memset(t[0], 0, (size_t)rows * width);
  *table = t;
  return 0;
}

// Makes room for row `needed` in a name table that will hold at most `total` rows. The
// table grows as rows arrive, so a count that the file does not back costs no memory.
int reserveRow(char ***table, int *capacity, int needed, int total, size_t width) {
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
int readNameList(FILE *f, int *count, char ***table, int missingCode, int tooLongCode) {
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

// Item 6: per variable its name, output flag and (flag 1) format string. The three arrays
// grow together as variables arrive.
int readVariables(ZARN_SIMINPUTASCII *a, FILE *f) {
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
    err = wordCode(readWordItem(f, a->simVarName[i], ZARN_VARNAME_LENGTH), -kErrReadingInputAsciiSimVar,
                   -kErrReadingInputAsciiSimVarTooLong);
    if (err == 0) err = readFlag(f, &a->outputVarFlag[i], -kErrReadingInputAsciiOutputVar);
    if (err) break;
    if (a->outputVarFlag[i])
      err = wordCode(readWordItem(f, a->formatStringVar[i], kFormatLength),
                     -kErrReadingInputAsciiFormatString, -kErrReadingInputAsciiFormatStringTooLong);
    else
      snprintf(a->formatStringVar[i], kFormatLength, "%s", kDefaultFormat);
  }
  if (err) a->nsimVar = capacity;
  return err;
}

// Item 7: the output job and the names it asks for.
int readOutputJob(ZARN_SIMINPUTASCII *a, FILE *f) {
  int err = readEnumKeyword(f, kOutputSimJobName, 4, &a->outputSimJob, -kErrReadingInputAsciiOutputSimJob);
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
                   -kErrReadingInputAsciiOutputSimImage, -kErrReadingInputAsciiOutputSimImageTooLong);
    if (err) return err;
  }
  return 0;
}

// A flag and, when it is 1, a file name.
int readFlaggedName(FILE *f, BOOLEAN *flag, char **name, int flagCode, int nameCode, int tooLongCode) {
  int err = readFlag(f, flag, flagCode);
  if (err || !*flag) return err;
  return readName(f, name, ZARN_FILENAME_LENGTH, nameCode, tooLongCode);
}

// One axis of homothety or one angle of rotation: image flag, then file name or values.
struct TransformCodes {
  int flag, name, tooLong, value;
};

int readTransformAxis(FILE *f, int usage, BOOLEAN *flag, char **name, real **value, const TransformCodes &c) {
  int err = readFlag(f, flag, c.flag);
  if (err) return err;
  if (*flag) return readName(f, name, ZARN_FILENAME_LENGTH, c.name, c.tooLong);
  *value = allocClearedArray<real>(usage, &err);
  if (err) return err;
  for (int k = 0; k < usage; k++)
    if (!readRealItem(f, &(*value)[k])) return c.value;
  return 0;
}

int readTransform(FILE *f, int *usage, int usageCode, BOOLEAN *flag[3], char **name[3], real **value[3],
                  const TransformCodes codes[3]) {
  int u;
  if (!readIntItem(f, &u)) return usageCode;
  *usage = u;
  if (u < 0 || u > 2) return usageCode;
  if (u == 0) return 0;
  for (int k = 0; k < 3; k++) {
    int err = readTransformAxis(f, u, flag[k], name[k], value[k], codes[k]);
    if (err) return err;
  }
  return 0;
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

int readIntArray(FILE *f, int **a, int n, int code) { return readArray(f, a, n, code, readIntItem); }
int readRealArray(FILE *f, real **a, int n, int code) { return readArray(f, a, n, code, readRealItem); }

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

int readSearchNeighborhood(ZARN_SEARCHNEIGHBORHOODPARAMETERS *p, FILE *f) {
  return ZARNReadSearchNeighborhoodParameters(p, TRUE, f);
}

// Item 25: per variable its rescaling keyword and the pair of targets it asks for.
int readRescaling(ZARN_SIMINPUTASCII *a, FILE *f) {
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
    err = readEnumKeyword(f, kRescalingName, 3, &a->rescalingMode[i], -kErrReadingInputAsciiRescalingMode);
    if (err) return err;
    const int mode = enumValue(a->rescalingMode[i]);
    if (mode == RESCALING_MIN_MAX) {
      if ((err = readReal(f, &a->rescalingTargetMin[i], -kErrReadingInputAsciiRescalingTargetMin)) != 0)
        return err;
      if ((err = readReal(f, &a->rescalingTargetMax[i], -kErrReadingInputAsciiRescalingTargetMax)) != 0)
        return err;
    } else if (mode == RESCALING_MEAN_LENGTH) {
      if ((err = readReal(f, &a->rescalingTargetMean[i], -kErrReadingInputAsciiRescalingTargetMean)) != 0)
        return err;
      if ((err = readReal(f, &a->rescalingTargetLength[i], -kErrReadingInputAsciiRescalingTargetLength)) != 0)
        return err;
    }
  }
  return 0;
}

// Item 27: per variable its distance type, followed by p for type 3 only.
int readDistanceTypes(ZARN_SIMINPUTASCII *a, FILE *f) {
  const int n = a->nsimVar;
  int err;
  a->distanceType = allocClearedArray<int>(n, &err);
  if (err) return err;
  a->powerLpDistance = allocClearedArray<double>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) {
    if ((err = readInt(f, &a->distanceType[i], -kErrReadingInputAsciiDistanceType)) != 0) return err;
    if (a->distanceType[i] == 3 &&
        (err = readReal(f, &a->powerLpDistance[i], -kErrReadingInputAsciiPowerLp)) != 0)
      return err;
  }
  return 0;
}

// Items 35 and 36: the pyramid general block, then, with levels, the per-variable blocks and
// the pyramid data files.
int readPyramid(ZARN_SIMINPUTASCII *a, FILE *f) {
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

// Item 38: the post-processing count, job and, for the manual job, its lists.
int readPostProcessing(ZARN_SIMINPUTASCII *a, FILE *f) {
  int err = readInt(f, &a->npostProcessingPathMax, -kErrReadingInputAsciiNpostProcessing);
  if (err || a->npostProcessingPathMax <= 0) return err;
  err = readEnumKeyword(f, kPostProcessingName, 3, &a->postProcessingParametersJob,
                        -kErrReadingInputAsciiPostProcessingParameters);
  if (err || a->postProcessingParametersJob != POST_PROCESSING_PARAMETERS_MANUAL) return err;
  const int n = a->nsimVar, nti = a->ntrainImage;
  if ((err = readIntArray(f, &a->postProcessingNneighboringNode, n,
                          -kErrReadingInputAsciiPostProcessingNneighboring)) != 0)
    return err;
  if ((err = readRealArray(f, &a->postProcessingNeighboringNodeDensity, n,
                           -kErrReadingInputAsciiPostProcessingNeighboring)) != 0)
    return err;
  if ((err = readRealArray(f, &a->postProcessingDistanceThreshold, n,
                           -kErrReadingInputAsciiPostProcessingDistance)) != 0)
    return err;
  if ((err = readRealArray(f, &a->postProcessingMaxScanFraction, nti,
                           -kErrReadingInputAsciiPostProcessingMax)) != 0)
    return err;
  return readReal(f, &a->postProcessingTolerance, -kErrReadingInputAsciiPostProcessingTolerance);
}

int readAll(ZARN_SIMINPUTASCII *a, FILE *f) {
  int err;
  if ((err = readName(f, &a->simName, ZARN_VARNAME_LENGTH, -kErrReadingInputAsciiSimName,
                      -kErrReadingInputAsciiSimNameTooLong)) != 0)
    return err;
  if ((err = readInt(f, &a->simGridNx, -kErrReadingInputAsciiSimGridNx)) != 0) return err;
  if ((err = readInt(f, &a->simGridNy, -kErrReadingInputAsciiSimGridNy)) != 0) return err;
  if ((err = readInt(f, &a->simGridNz, -kErrReadingInputAsciiSimGridNz)) != 0) return err;
  if ((err = readReal(f, &a->simGridSx, -kErrReadingInputAsciiSimGridSx)) != 0) return err;
  if ((err = readReal(f, &a->simGridSy, -kErrReadingInputAsciiSimGridSy)) != 0) return err;
  if ((err = readReal(f, &a->simGridSz, -kErrReadingInputAsciiSimGridSz)) != 0) return err;
  if ((err = readReal(f, &a->simGridOx, -kErrReadingInputAsciiSimGridOx)) != 0) return err;
  if ((err = readReal(f, &a->simGridOy, -kErrReadingInputAsciiSimGridOy)) != 0) return err;
  if ((err = readReal(f, &a->simGridOz, -kErrReadingInputAsciiSimGridOz)) != 0) return err;
  if ((err = readInt(f, &a->nsimVar, -kErrReadingInputAsciiNsimVar)) != 0) return err;
  if (a->nsimVar < 1) return -kErrInvalidNumberSimulationVariableLess;
  if ((err = readVariables(a, f)) != 0) return err;
  if ((err = readOutputJob(a, f)) != 0) return err;

  if ((err = readFlaggedName(f, &a->outputPathIndexFlag, &a->outputPathIndexFileName,
                             -kErrReadingInputAsciiOutputPathFlag, -kErrReadingInputAsciiOutputPathFile,
                             -kErrReadingInputAsciiOutputPathFileTooLong)) != 0)
    return err;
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

  if ((err = readInt(f, &a->ntrainImage, -kErrReadingInputAsciiNtrainImage)) != 0) return err;
  if (a->ntrainImage < 1) return -kErrReadingInputAsciiNtrainImage;
  if ((err = readNameList(f, &a->ntrainImage, &a->trainImageFileName, -kErrReadingInputAsciiTrainImage,
                          -kErrReadingInputAsciiTrainImageTooLong)) != 0)
    return err;
  if (a->ntrainImage > 1 &&
      (err = readName(f, &a->pdfTrainImageFileName, ZARN_FILENAME_LENGTH, -kErrReadingInputAsciiPdfTrain,
                      -kErrReadingInputAsciiPdfTrainTooLong)) != 0)
    return err;
  if ((err = readInt(f, &a->ndataImageFile, -kErrReadingInputAsciiNdataImage)) != 0) return err;
  if ((err = readNameList(f, &a->ndataImageFile, &a->dataImageFileName, -kErrReadingInputAsciiDataImage,
                          -kErrReadingInputAsciiDataImageTooLong)) != 0)
    return err;
  if ((err = readInt(f, &a->ndataPointSetFile, -kErrReadingInputAsciiNdataPoint)) != 0) return err;
  if ((err = readNameList(f, &a->ndataPointSetFile, &a->dataPointSetFileName, -kErrReadingInputAsciiDataPoint,
                          -kErrReadingInputAsciiDataPointTooLong)) != 0)
    return err;
  if ((err = readFlaggedName(f, &a->maskImageFlag, &a->maskImageFileName, -kErrReadingInputAsciiMaskImageFlag,
                             -kErrReadingInputAsciiMaskImageFile,
                             -kErrReadingInputAsciiMaskImageFileTooLong)) != 0)
    return err;

  {
    BOOLEAN *flag[3] = {&a->homothetyXRatioImageFlag, &a->homothetyYRatioImageFlag, &a->homothetyZRatioImageFlag};
    char **name[3] = {&a->homothetyXRatioImageFileName, &a->homothetyYRatioImageFileName,
                      &a->homothetyZRatioImageFileName};
    real **value[3] = {&a->homothetyXRatioValue, &a->homothetyYRatioValue, &a->homothetyZRatioValue};
    const TransformCodes codes[3] = {
        {-811, -kErrReadingInputAsciiHomothetyXImageFile, -kErrReadingInputAsciiHomothetyXImageFileTooLong,
         -kErrReadingInputAsciiHomothetyXValue},
        {-815, -kErrReadingInputAsciiHomothetyYImageFile, -kErrReadingInputAsciiHomothetyYImageFileTooLong,
         -kErrReadingInputAsciiHomothetyYValue},
        {-819, -kErrReadingInputAsciiHomothetyZImageFile, -kErrReadingInputAsciiHomothetyZImageFileTooLong,
         -kErrReadingInputAsciiHomothetyZValue}};
    if ((err = readTransform(f, &a->homothetyUsage, -kErrReadingInputAsciiHomothetyUsage, flag, name, value,
                             codes)) != 0)
      return err;
  }
  {
    BOOLEAN *flag[3] = {&a->rotationAzimuthImageFlag, &a->rotationDipImageFlag, &a->rotationPlungeImageFlag};
    char **name[3] = {&a->rotationAzimuthImageFileName, &a->rotationDipImageFileName,
                      &a->rotationPlungeImageFileName};
    real **value[3] = {&a->rotationAzimuthValue, &a->rotationDipValue, &a->rotationPlungeValue};
    const TransformCodes codes[3] = {
        {-831, -kErrReadingInputAsciiRotationAzimuthImageFile,
         -kErrReadingInputAsciiRotationAzimuthImageFileTooLong, -kErrReadingInputAsciiRotationAzimuthValue},
        {-835, -kErrReadingInputAsciiRotationDipImageFile, -kErrReadingInputAsciiRotationDipImageFileTooLong,
         -kErrReadingInputAsciiRotationDipValue},
        {-839, -kErrReadingInputAsciiRotationPlungeImageFile,
         -kErrReadingInputAsciiRotationPlungeImageFileTooLong, -kErrReadingInputAsciiRotationPlungeValue}};
    if ((err = readTransform(f, &a->rotationUsage, -kErrReadingInputAsciiRotationUsage, flag, name, value,
                             codes)) != 0)
      return err;
  }

  if ((err = readReal(f, &a->trainValueRangeExtensionMax, -kErrReadingInputAsciiTrainValue)) != 0) return err;
  if ((err = readEnumKeyword(f, kNormalizingName, 3, &a->normalizingType,
                             -kErrReadingInputAsciiNormalizingType)) != 0)
    return err;

  const int n = a->nsimVar;
  err = readRecordArray(f, &a->searchNeighborhoodParameters, n, ZARNInitSearchNeighborhoodParameters,
                        readSearchNeighborhood);
  if (err) return err;
  if ((err = readIntArray(f, &a->nneighboringNode, n, -kErrReadingInputAsciiNneighboringNode)) != 0)
    return err;
  if ((err = readRealArray(f, &a->maxPropInequalityNode, n, -kErrReadingInputAsciiMaxProp)) != 0) return err;
  if ((err = readRealArray(f, &a->neighboringNodeDensity, n, -kErrReadingInputAsciiNeighboringNode)) != 0)
    return err;
  if ((err = readRescaling(a, f)) != 0) return err;
  {
    auto readFlagItem = [](FILE *s, BOOLEAN *v) { return readFlag(s, v, -1) == 0; };
    if ((err = readArray(f, &a->relativeDistanceFlag, n, -kErrReadingInputAsciiRelativeDistance,
                         readFlagItem)) != 0)
      return err;
  }
  if ((err = readDistanceTypes(a, f)) != 0) return err;
  if ((err = readRealArray(f, &a->conditioningWeightFactor, n, -kErrReadingInputAsciiConditioningWeight)) !=
      0)
    return err;

  if ((err = newRecord(&a->simAndPathParameters, ZARNInitSimAndPathParameters)) != 0) return err;
  if ((err = ZARNReadSimAndPathParameters(a->simAndPathParameters, f)) != 0) return err;
  if ((err = readRealArray(f, &a->distanceThreshold, n, -kErrReadingInputAsciiDistanceThreshold)) != 0)
    return err;

  err = readRecordArray(f, &a->softProbabilityASCII, n, ZARNInitSoftProbabilityASCII, ZARNReadSoftProbabilityASCII);
  if (err) return err;
  err = readRecordArray(f, &a->connectivityASCII, n, ZARNInitConnectivityASCII, ZARNReadConnectivityASCII);
  if (err) return err;
  err = readRecordArray(f, &a->blockDataASCII, n, ZARNInitBlockDataASCII, ZARNReadBlockDataASCII);
  if (err) return err;
  if ((err = readRealArray(f, &a->maxScanFraction, a->ntrainImage, -kErrReadingInputAsciiMaxScan)) != 0)
    return err;

  if ((err = readPyramid(a, f)) != 0) return err;
  if ((err = readReal(f, &a->tolerance, -kErrReadingInputAsciiTolerance)) != 0) return err;
  if ((err = readPostProcessing(a, f)) != 0) return err;
  if ((err = readInt(f, &a->seed, -kErrReadingInputAsciiSeed)) != 0) return err;
  if ((err = readInt(f, &a->seedIncrement, -kErrReadingInputAsciiSeedIncrement)) != 0) return err;
  if ((err = readInt(f, &a->nrealization, -kErrReadingInputAsciiNrealization)) != 0) return err;

  char word[ZARN_WORD_LENGTH];
  if (readWordItem(f, word, sizeof(word)) != WordStatus::ok || strcmp(word, "END") != 0)
    return -kErrReadingInputAsciiEndExpected;
  return 0;
}

// ---------------------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------------------

// A single file name behind its label, bounded by its buffer.
void printName(FILE *f, const char *p, const char *label, const char *name) {
  printTextName(f, p, label, name, 511);
}

// File names bounded as above; absent transform values after a blank; one value per usage 1,
// two per usage 2.
const TextPrintStyle kTextStyle = {511, " NOT ALLOCATED\n", transformValueCountExact};

// A count of files and, when positive, one line per file name.
void printFileList(FILE *f, const char *p, const char *s, const char *label, int n, char **table) {
  fprintf(f, "%s%s: %3d\n", p, label, n);
  if (n > 0) {
    if (table == nullptr)
      fprintf(f, "%sNOT ALLOCATED\n", s);
    else
      for (int i = 0; i < n; i++) fprintf(f, "%sFile %3d: %.511s\n", s, i, table[i]);
  }
  fputc('\n', f);
}

int printAll(ZARN_SIMINPUTASCII *a, const char *p, char *s, FILE *f) {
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

  printInputList(f, p, s, "simVarName:", a->simVarName, nvar,
            [&](int i) { fprintf(f, "%sname for variable %3d: %.255s\n", s, i, a->simVarName[i]); });
  printInputList(f, p, s, "outputVarFlag:", a->outputVarFlag, nvar,
            [&](int i) { fprintf(f, "%soutputVarFlag for variable %3d: %d\n", s, i, a->outputVarFlag[i]); });
  printInputList(f, p, s, "formatStringVar:", a->formatStringVar, nvar,
            [&](int i) { fprintf(f, "%sformat string for variable %3d: %.127s\n", s, i, a->formatStringVar[i]); });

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
          fprintf(f, "%soutputSimImageFileName %3d (for variable %3d): %.511s\n", s, k, i, names[k]);
          k++;
        }
    }
  }
  fputc('\n', f);

  struct OutputFile {
    const char *flagLabel, *nameLabel;
    BOOLEAN flag;
    const char *name;
  };
  const OutputFile outputs[5] = {
      {"outputPathIndexFlag", "outputPathIndexFileName: ", a->outputPathIndexFlag, a->outputPathIndexFileName},
      {"outputErrorFlag", "outputErrorFileName: ", a->outputErrorFlag, a->outputErrorFileName},
      {"outputTiGridNodeIndexFlag", "outputTiGridNodeIndexFileName: ", a->outputTiGridNodeIndexFlag,
       a->outputTiGridNodeIndexFileName},
      {"outputTiIndexFlag", "outputTiIndexFileName: ", a->outputTiIndexFlag, a->outputTiIndexFileName},
      {"outputReportFlag", "outputReportFileName: ", a->outputReportFlag, a->outputReportFileName}};
  for (const OutputFile &o : outputs) {
    fprintf(f, "%s%s: %d\n", p, o.flagLabel, o.flag);
    if (o.flag) printName(f, p, o.nameLabel, o.name);
    fputc('\n', f);
  }

  fprintf(f, "%sntrainImage: %3d\n", p, nti);
  if (a->trainImageFileName == nullptr)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else
    for (int i = 0; i < nti; i++) fprintf(f, "%sFile %3d: %.511s\n", s, i, a->trainImageFileName[i]);
  printName(f, p, "pdfTrainImageFileName: ", a->pdfTrainImageFileName);
  fputc('\n', f);
  printFileList(f, p, s, "ndataImageFile", a->ndataImageFile, a->dataImageFileName);
  printFileList(f, p, s, "ndataPointSetFile", a->ndataPointSetFile, a->dataPointSetFileName);
  fprintf(f, "%smaskImageFlag: %d\n", p, a->maskImageFlag);
  printName(f, p, "maskImageFileName: ", a->maskImageFileName);
  fputc('\n', f);

  printSharedTextTransforms(*a, p, f, kTextStyle);

  fprintf(f, "%strainValueRangeExtensionMax: %14.6f\n", p, a->trainValueRangeExtensionMax);
  fprintf(f, "%snormalizingType: %s\n\n", p, keywordOf(kNormalizingName, 3, enumValue(a->normalizingType)));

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
  if ((err = printSharedTextPathAndThreshold(*a, p, s, f)) != 0) return err;

  if ((err = printTextRecordList(f, p, s, "softProbabilityASCII", "", a->softProbabilityASCII, nvar,
                             ZARNPrintSoftProbabilityASCII)) != 0)
    return err;
  if ((err = printTextRecordList(f, p, s, "connectivityASCII", "", a->connectivityASCII, nvar,
                             ZARNPrintConnectivityASCII)) != 0)
    return err;
  if ((err = printTextRecordList(f, p, s, "blockDataASCII", "", a->blockDataASCII, nvar, ZARNPrintBlockDataASCII)) != 0)
    return err;

  printInputList(f, p, s, "maxScanFraction:", a->maxScanFraction, nti, [&](int i) {
    fprintf(f, "%smaxScanFraction for training image %3d: %14.6f\n", s, i, a->maxScanFraction[i]);
  });
  fprintf(f, "%spyramidGeneralParametersASCII:\n", p);
  if (a->pyramidGeneralParametersASCII == nullptr)
    fprintf(f, "%sNOT ALLOCATED\n", s);
  else if ((err = ZARNPrintPyramidGeneralParametersASCII(a->pyramidGeneralParametersASCII, s, f)) != 0)
    return err;
  if ((err = printTextRecordList(f, p, s, "pyramidParameters", ":", a->pyramidParameters, nvar,
                                 ZARNPrintPyramidParameters)) != 0)
    return err;
  printFileList(f, p, s, "ndataImageInPyramidFile", a->ndataImageInPyramidFile, a->dataImageInPyramidFileName);
  printFileList(f, p, s, "ndataPointSetInPyramidFile", a->ndataPointSetInPyramidFile,
                a->dataPointSetInPyramidFileName);

  fprintf(f, "%stolerance: %14.6f\n\n", p, a->tolerance);
  fprintf(f, "%snpostProcessingPathMax: %3d\n", p, a->npostProcessingPathMax);
  if (a->npostProcessingPathMax != 0) {
    const int job = enumValue(a->postProcessingParametersJob);
    fprintf(f, "%spostProcessingParametersJob: %s\n", p, keywordOf(kPostProcessingName, 3, job));
    if (job == POST_PROCESSING_PARAMETERS_MANUAL) {
      printInputList(f, p, s, "postProcessingNneighboringNode:", a->postProcessingNneighboringNode, nvar, [&](int i) {
        fprintf(f, "%spostProcessingNneighboringNode for variable %3d: %4d\n", s, i,
                a->postProcessingNneighboringNode[i]);
      });
      printInputList(f, p, s, "postProcessingNeighboringNodeDensity:", a->postProcessingNeighboringNodeDensity, nvar,
                [&](int i) {
                  fprintf(f, "%spostProcessingNeighboringNodeDensity for variable %3d: %10.8E\n", s, i,
                          a->postProcessingNeighboringNodeDensity[i]);
                });
      printInputList(f, p, s, "postProcessingDistanceThreshold:", a->postProcessingDistanceThreshold, nvar,
                [&](int i) {
                  fprintf(f, "%spostProcessingDistanceThreshold for variable %3d: %14.6f\n", s, i,
                          a->postProcessingDistanceThreshold[i]);
                });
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
  return clearRecord(a);
}

void ZARNFreeSimInputASCII(ZARN_SIMINPUTASCII *a) {
  if (a == NULL) return;
  const int nvar = a->nsimVar;
  freeSharedTextRunFields(*a);
  freeSharedTextSimulationFields(*a);
  ZARNFree(a->outputPathIndexFileName);
  ZARNFree(a->outputErrorFileName);
  ZARNFree(a->outputTiGridNodeIndexFileName);
  ZARNFree(a->outputTiIndexFileName);
  freeRecordArray(a->connectivityASCII, nvar, ZARNFreeConnectivityASCII);
  freeRecordArray(a->blockDataASCII, nvar, ZARNFreeBlockDataASCII);
  ZARNFreeArray2D((void **)a->dataImageInPyramidFileName);
  ZARNFreeArray2D((void **)a->dataPointSetInPyramidFileName);
  // A freed record is an empty one: a second Free finds nothing to release.
  clearRecord(a);
}

int ZARNPrintSimInputASCII(ZARN_SIMINPUTASCII *a, const char *prefix, FILE *f) {
  return withSubPrefix(a, prefix, f, printAll);
}

int ZARNReadSimInputASCII(ZARN_SIMINPUTASCII *a, FILE *f) {
  if (a == NULL || f == NULL) return -kErrMemoryNotAllocated;
  try {
    return readAll(a, f);
  } catch (...) {
    return -kErrMemoryAllocationMalloc;
  }
}

}  // extern "C"
