/* The simulation input record: the complete parameter set of one multiple-point simulation run. */
#ifndef ZARN_SIM_INPUT_H
#define ZARN_SIM_INPUT_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "core/image.h"
#include "core/pointset.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/soft_probability.h"
#include "siminput/connectivity.h"
#include "siminput/block_data.h"
#include "siminput/pyramid_parameters.h"

ZARN_EXTERN_C_BEGIN

/* nvar simulated variables, ntrainImage training images. Per-variable arrays hold nvar
   entries, per-training-image arrays ntrainImage entries; name tables are made by
   ZARNMallocArray2D. The record owns everything it points to, except a training image whose
   simGridAsTiFlag entry is set: that entry stands for simImage and is never released through
   trainImage. */
struct zarn_simInput {
  BOOLEAN consoleAppFlag;
  char *simName;
  ZARN_IMAGE *simImage;
  int nvar;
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
  BOOLEAN *simGridAsTiFlag;
  ZARN_IMAGE *trainImage;
  ZARN_IMAGE *pdfTrainImage;
  int ndataImage;
  ZARN_IMAGE *dataImage;
  int ndataPointSet;
  ZARN_POINTSET *dataPointSet;
  BOOLEAN maskImageFlag;
  ZARN_IMAGE *maskImage;
  int homothetyUsage;
  BOOLEAN homothetyXRatioImageFlag;
  BOOLEAN homothetyYRatioImageFlag;
  BOOLEAN homothetyZRatioImageFlag;
  real *homothetyXRatioValue;
  real *homothetyYRatioValue;
  real *homothetyZRatioValue;
  ZARN_IMAGE *homothetyXRatioImage;
  ZARN_IMAGE *homothetyYRatioImage;
  ZARN_IMAGE *homothetyZRatioImage;
  int rotationUsage;
  BOOLEAN rotationAzimuthImageFlag;
  BOOLEAN rotationDipImageFlag;
  BOOLEAN rotationPlungeImageFlag;
  real *rotationAzimuthValue;
  real *rotationDipValue;
  real *rotationPlungeValue;
  ZARN_IMAGE *rotationAzimuthImage;
  ZARN_IMAGE *rotationDipImage;
  ZARN_IMAGE *rotationPlungeImage;
  real trainValueRangeExtensionMax;
  ZARN_NORMALIZINGTYPE normalizingType;
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *searchNeighborhoodParameters;
  int *nneighboringNode;
  double *maxPropInequalityNode;
  double *neighboringNodeDensity;
  ZARN_RESCALINGMODE *rescalingMode;
  real *rescalingTargetMin;
  real *rescalingTargetMax;
  real *rescalingTargetMean;
  real *rescalingTargetLength;
  BOOLEAN *relativeDistanceFlag;
  int *distanceType;
  double *powerLpDistance;
  double *powerLpDistanceInv;
  real *conditioningWeightFactor;
  ZARN_SIMANDPATHPARAMETERS *simAndPathParameters;
  real *distanceThreshold;
  ZARN_SOFTPROBABILITY *softProbability;
  ZARN_CONNECTIVITY *connectivity;
  ZARN_BLOCKDATA *blockData;
  double *maxScanFraction;
  ZARN_PYRAMIDGENERALPARAMETERS *pyramidGeneralParameters;
  ZARN_PYRAMIDPARAMETERS *pyramidParameters;
  int ndataImageInPyramid;
  ZARN_IMAGE *dataImageInPyramid;
  int ndataPointSetInPyramid;
  ZARN_POINTSET *dataPointSetInPyramid;
  real tolerance;
  int npostProcessingPathMax;
  int *postProcessingNneighboringNode;
  double *postProcessingNeighboringNodeDensity;
  real *postProcessingDistanceThreshold;
  double *postProcessingMaxScanFraction;
  real postProcessingTolerance;
  int seed;
  int seedIncrement;
  int nrealization;
};
typedef struct zarn_simInput ZARN_SIMINPUT;

/* Clears every field (flags FALSE, counts 0, pointers NULL); allocates nothing; returns 0. */
ZARN_API int ZARNInitSimInput(ZARN_SIMINPUT *in);
/* Releases every member the record owns and leaves the record empty (as Init does), so that a
   second Free does nothing; the record itself stays. NULL does nothing. */
ZARN_API void ZARNFreeSimInput(ZARN_SIMINPUT *in);
/* Prints the whole input, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintSimInput
ZARN_API int ZARNPrintSimInput(ZARN_SIMINPUT *in, const char *prefix, FILE *f);

ZARN_EXTERN_C_END

#endif
