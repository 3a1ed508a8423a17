/* The text input file of a simulation: its text-form record, the reader, the loader that
   turns it into a simulation input, and the exporter that writes an input back as files. */
#ifndef ZARN_SIM_INPUT_ASCII_H
#define ZARN_SIM_INPUT_ASCII_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/soft_probability.h"
#include "siminput/connectivity.h"
#include "siminput/block_data.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/sim_input.h"

ZARN_EXTERN_C_BEGIN

/* What a text input file gives: the grid as nine numbers, file names in place of images,
   point sets and block data, and the post-processing job. Name tables (made by
   ZARNMallocArray2D) hold rows of ZARN_VARNAME_LENGTH bytes for names, 128 bytes for format
   strings and ZARN_FILENAME_LENGTH bytes for file names. The record owns everything it points
   to; absent members are NULL. */
struct zarn_simInputASCII {
  char *simName;
  int simGridNx;
  int simGridNy;
  int simGridNz;
  real simGridSx;
  real simGridSy;
  real simGridSz;
  real simGridOx;
  real simGridOy;
  real simGridOz;
  int nsimVar;
  char **simVarName;
  BOOLEAN *outputVarFlag;
  char **formatStringVar;
  ZARN_OUTPUTSIMJOB outputSimJob;
  char **outputSimImageFileName;
  BOOLEAN outputPathIndexFlag;
  char *outputPathIndexFileName;
  BOOLEAN outputErrorFlag;
  char *outputErrorFileName;
  BOOLEAN outputTiGridNodeIndexFlag;
  char *outputTiGridNodeIndexFileName;
  BOOLEAN outputTiIndexFlag;
  char *outputTiIndexFileName;
  BOOLEAN outputReportFlag;
  char *outputReportFileName;
  int ntrainImage;
  char **trainImageFileName;
  char *pdfTrainImageFileName;
  int ndataImageFile;
  char **dataImageFileName;
  int ndataPointSetFile;
  char **dataPointSetFileName;
  BOOLEAN maskImageFlag;
  char *maskImageFileName;
  int homothetyUsage;
  BOOLEAN homothetyXRatioImageFlag;
  BOOLEAN homothetyYRatioImageFlag;
  BOOLEAN homothetyZRatioImageFlag;
  char *homothetyXRatioImageFileName;
  char *homothetyYRatioImageFileName;
  char *homothetyZRatioImageFileName;
  real *homothetyXRatioValue;
  real *homothetyYRatioValue;
  real *homothetyZRatioValue;
  int rotationUsage;
  BOOLEAN rotationAzimuthImageFlag;
  BOOLEAN rotationDipImageFlag;
  BOOLEAN rotationPlungeImageFlag;
  char *rotationAzimuthImageFileName;
  char *rotationDipImageFileName;
  char *rotationPlungeImageFileName;
  real *rotationAzimuthValue;
  real *rotationDipValue;
  real *rotationPlungeValue;
  real trainValueRangeExtensionMax;
  ZARN_NORMALIZINGTYPE normalizingType;
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *searchNeighborhoodParameters;
  int *nneighboringNode;
  double *maxPropInequalityNode;
  double *neighboringNodeDensity;
  BOOLEAN *relativeDistanceFlag;
  ZARN_RESCALINGMODE *rescalingMode;
  real *rescalingTargetMin;
  real *rescalingTargetMax;
  real *rescalingTargetMean;
  real *rescalingTargetLength;
  int *distanceType;
  double *powerLpDistance;
  real *conditioningWeightFactor;
  ZARN_SIMANDPATHPARAMETERS *simAndPathParameters;
  real *distanceThreshold;
  ZARN_SOFTPROBABILITYASCII *softProbabilityASCII;
  ZARN_CONNECTIVITYASCII *connectivityASCII;
  ZARN_BLOCKDATAASCII *blockDataASCII;
  double *maxScanFraction;
  ZARN_PYRAMIDGENERALPARAMETERSASCII *pyramidGeneralParametersASCII;
  ZARN_PYRAMIDPARAMETERS *pyramidParameters;
  int ndataImageInPyramidFile;
  char **dataImageInPyramidFileName;
  int ndataPointSetInPyramidFile;
  char **dataPointSetInPyramidFileName;
  real tolerance;
  int npostProcessingPathMax;
  ZARN_POSTPROCESSINGPARAMETERSJOB postProcessingParametersJob;
  int *postProcessingNneighboringNode;
  double *postProcessingNeighboringNodeDensity;
  real *postProcessingDistanceThreshold;
  double *postProcessingMaxScanFraction;
  real postProcessingTolerance;
  int seed;
  int seedIncrement;
  int nrealization;
};
typedef struct zarn_simInputASCII ZARN_SIMINPUTASCII;

/* Clears every field (flags FALSE, counts 0, pointers NULL); allocates nothing; returns 0. */
ZARN_API int ZARNInitSimInputASCII(ZARN_SIMINPUTASCII *ascii);
/* Releases every member present, also of a record left half filled by a failed read, and leaves
   the record empty. */
ZARN_API void ZARNFreeSimInputASCII(ZARN_SIMINPUTASCII *ascii);
/* Prints the text-form record, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintSimInputASCII
ZARN_API int ZARNPrintSimInputASCII(ZARN_SIMINPUTASCII *ascii, const char *prefix, FILE *f);
/* Reads a text input file up to "END" into a freshly initialised record. */
ZARN_API int ZARNReadSimInputASCII(ZARN_SIMINPUTASCII *ascii, FILE *f);

/* Fills a freshly initialised simulation input from the text-form record, reading every
   file it names. */
#define ZARN_COUNTS_CHECKED_ZARNSimInputASCIIToSimInput
ZARN_API int ZARNSimInputASCIIToSimInput(ZARN_SIMINPUTASCII *ascii, ZARN_SIMINPUT *simInput);
/* Reads a text input file and loads it into a new simulation input (*simInput), which the
   caller releases with ZARNFreeSimInput and ZARNFree. */
ZARN_API int ZARNImportSimInput(const char *fileName, ZARN_SIMINPUT **simInput);
/* Writes the input as the text input file dir/prefix.in with all its data files beside it,
   at comment level 0 (the file's header alone), 1 (headers and notes) or 2 (explanatory blocks
   too); every line of the input file ends with eol. */
#define ZARN_COUNTS_CHECKED_ZARNExportSimInput
ZARN_API int ZARNExportSimInput(ZARN_SIMINPUT *simInput, const char *dir, const char *prefix, const char *eol,
                                int commentLevel);

ZARN_EXTERN_C_END

#endif
