/* Input records of a cross-section run: the settings of the whole grid, and one sub-input per
   section type for the settings that depend on the kind of section simulated. */
#ifndef ZARN_XSIM_INPUT_H
#define ZARN_XSIM_INPUT_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "core/image.h"
#include "core/pointset.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/soft_probability.h"
#include "xsim/xsection_parameters.h"

ZARN_EXTERN_C_BEGIN

/* Settings of one section type (0 xy, 1 xz, 2 yz, 3 z, 4 y, 5 x). Arrays marked per variable
   have nvar entries, per training image ntrainImage entries. A training image whose
   simGridAsTiFlag is set stands for the simulation grid: it is neither loaded nor owned. */
struct zarn_XSubSimInput {
  int sectionType;
  int nvar;
  int ntrainImage;
  BOOLEAN *simGridAsTiFlag;
  ZARN_IMAGE *trainImage;
  ZARN_IMAGE *pdfTrainImage;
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
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *searchNeighborhoodParameters;
  int *nneighboringNode;
  double *maxPropInequalityNode;
  double *neighboringNodeDensity;
  ZARN_SIMANDPATHPARAMETERS *simAndPathParameters;
  real *distanceThreshold;
  ZARN_SOFTPROBABILITY *softProbability;
  double *maxScanFraction;
  ZARN_PYRAMIDGENERALPARAMETERS *pyramidGeneralParameters;
  ZARN_PYRAMIDPARAMETERS *pyramidParameters;
  real tolerance;
  int npostProcessingPathMax;
  int *postProcessingNneighboringNode;
  double *postProcessingNeighboringNodeDensity;
  real *postProcessingDistanceThreshold;
  double *postProcessingMaxScanFraction;
  real postProcessingTolerance;
};
typedef struct zarn_XSubSimInput ZARN_XSUBSIMINPUT;

/* Input of a cross-section run. It owns everything it points to, the section parameters and
   the six sub-inputs included (each a record of its own; NULL for a type the mode leaves out). */
struct zarn_XSimInput {
  BOOLEAN consoleAppFlag;
  char *simName;
  ZARN_IMAGE *simImage;
  int nvar;
  BOOLEAN *outputVarFlag;
  char **formatStringVar;
  ZARN_OUTPUTSIMJOB outputSimJob;
  char **outputSimImageFileName;
  BOOLEAN outputSectionTypeFlag;
  char *outputSectionTypeFileName;
  BOOLEAN outputSectionStepFlag;
  char *outputSectionStepFileName;
  BOOLEAN outputReportFlag;
  char *outputReportFileName;
  int ndataImage;
  ZARN_IMAGE *dataImage;
  int ndataPointSet;
  ZARN_POINTSET *dataPointSet;
  BOOLEAN maskImageFlag;
  ZARN_IMAGE *maskImage;
  real trainValueRangeExtensionMax;
  ZARN_NORMALIZINGTYPE normalizingType;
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
  ZARN_XSECTIONPARAMETERS *XSectionParameters;
  ZARN_XSUBSIMINPUT *XSubSimInput_xy;
  ZARN_XSUBSIMINPUT *XSubSimInput_xz;
  ZARN_XSUBSIMINPUT *XSubSimInput_yz;
  ZARN_XSUBSIMINPUT *XSubSimInput_z;
  ZARN_XSUBSIMINPUT *XSubSimInput_y;
  ZARN_XSUBSIMINPUT *XSubSimInput_x;
  int seed;
  int seedIncrement;
  int nrealization;
};
typedef struct zarn_XSimInput ZARN_XSIMINPUT;

/* Result of a cross-section run: the realizations and the section-type and section-step maps
   (one variable each when the section path is shared by all realizations, else one per
   realization). */
struct zarn_XSimOutput {
  int nreal;
  int nvarSimPerReal;
  int *originalVarIndex;
  ZARN_IMAGE *outputSimImage;
  int nvarSectionType;
  ZARN_IMAGE *outputSectionTypeImage;
  int nvarSectionStep;
  ZARN_IMAGE *outputSectionStepImage;
  char *outputSectionStepFileName;
};
typedef struct zarn_XSimOutput ZARN_XSIMOUTPUT;

/* Clears the record: counts 0, flags FALSE, pointers NULL. NULL gives -20. */
ZARN_API int ZARNInitXSimInput(ZARN_XSIMINPUT *xSimInput);
/* Releases every member, the section parameters and the six sub-inputs included, never the
   record itself, and leaves the record empty (as Init does): a second Free does nothing. NULL
   gives -20. */
ZARN_API int ZARNFreeXSimInput(ZARN_XSIMINPUT *xSimInput);
/* Writes the record as text, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintXSimInput
ZARN_API int ZARNPrintXSimInput(ZARN_XSIMINPUT *xSimInput, char *prefix, FILE *f);
/* Clears the sub-input: section type 0, counts 0, pointers NULL. NULL gives -20. */
ZARN_API int ZARNInitXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput);
/* Releases the members of the sub-input (not the training images standing for the simulation
   grid), never the record itself, and leaves the record empty. NULL gives -20. */
ZARN_API int ZARNFreeXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput);
/* Writes the sub-input as text, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintXSubSimInput
ZARN_API int ZARNPrintXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, char *prefix, FILE *f);
/* Clears the output record. NULL gives -20. */
ZARN_API int ZARNInitXSimOutput(ZARN_XSIMOUTPUT *xSimOutput);
/* Releases the members of the output record, outputSectionStepFileName included, and leaves the
   record empty. NULL gives -20. */
ZARN_API int ZARNFreeXSimOutput(ZARN_XSIMOUTPUT *xSimOutput);
/* Writes the output record as text, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintXSimOutput
ZARN_API int ZARNPrintXSimOutput(ZARN_XSIMOUTPUT *xSimOutput, char *prefix, FILE *f);

ZARN_EXTERN_C_END

#endif
