/* Text-form records of a cross-section input, as read from the text input file (grid numbers
   and file names in place of loaded images), and their converters to the working records. */
#ifndef ZARN_XSIM_INPUT_ASCII_H
#define ZARN_XSIM_INPUT_ASCII_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "neighbourhood/search_neighborhood.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/pyramid_parameters.h"
#include "siminput/soft_probability.h"
#include "xsim/xsection_parameters.h"
#include "xsim/xsim_input.h"

ZARN_EXTERN_C_BEGIN

/* One section-type block of the text input. A training-image name "_DATA_" stands for the
   simulation grid. */
struct zarn_XSubSimInputASCII {
  int sectionType;
  int nsimVar;
  int ntrainImage;
  char **trainImageFileName;
  char *pdfTrainImageFileName;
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
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *searchNeighborhoodParameters;
  int *nneighboringNode;
  double *maxPropInequalityNode;
  double *neighboringNodeDensity;
  ZARN_SIMANDPATHPARAMETERS *simAndPathParameters;
  real *distanceThreshold;
  ZARN_SOFTPROBABILITYASCII *softProbabilityASCII;
  double *maxScanFraction;
  ZARN_PYRAMIDGENERALPARAMETERSASCII *pyramidGeneralParametersASCII;
  ZARN_PYRAMIDPARAMETERS *pyramidParameters;
  real tolerance;
  int npostProcessingPathMax;
  ZARN_POSTPROCESSINGPARAMETERSJOB postProcessingParametersJob;
  int *postProcessingNneighboringNode;
  double *postProcessingNeighboringNodeDensity;
  real *postProcessingDistanceThreshold;
  double *postProcessingMaxScanFraction;
  real postProcessingTolerance;
};
typedef struct zarn_XSubSimInputASCII ZARN_XSUBSIMINPUTASCII;

/* The cross-section input as read from the text input file. It owns everything it points to,
   the section parameters and the six section-type blocks included. */
struct zarn_XSimInputASCII {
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
  BOOLEAN outputSectionTypeFlag;
  char *outputSectionTypeFileName;
  BOOLEAN outputSectionStepFlag;
  char *outputSectionStepFileName;
  BOOLEAN outputReportFlag;
  char *outputReportFileName;
  int ndataImageFile;
  char **dataImageFileName;
  int ndataPointSetFile;
  char **dataPointSetFileName;
  BOOLEAN maskImageFlag;
  char *maskImageFileName;
  real trainValueRangeExtensionMax;
  ZARN_NORMALIZINGTYPE normalizingType;
  BOOLEAN *relativeDistanceFlag;
  ZARN_RESCALINGMODE *rescalingMode;
  real *rescalingTargetMin;
  real *rescalingTargetMax;
  real *rescalingTargetMean;
  real *rescalingTargetLength;
  int *distanceType;
  double *powerLpDistance;
  real *conditioningWeightFactor;
  ZARN_XSECTIONPARAMETERS *XSectionParameters;
  ZARN_XSUBSIMINPUTASCII *XSubSimInputASCII_xy;
  ZARN_XSUBSIMINPUTASCII *XSubSimInputASCII_xz;
  ZARN_XSUBSIMINPUTASCII *XSubSimInputASCII_yz;
  ZARN_XSUBSIMINPUTASCII *XSubSimInputASCII_z;
  ZARN_XSUBSIMINPUTASCII *XSubSimInputASCII_y;
  ZARN_XSUBSIMINPUTASCII *XSubSimInputASCII_x;
  int seed;
  int seedIncrement;
  int nrealization;
};
typedef struct zarn_XSimInputASCII ZARN_XSIMINPUTASCII;

/* Clears the record: counts 0, pointers NULL, OUTPUT_SIM_NO_FILE. NULL gives -20. */
ZARN_API int ZARNInitXSimInputASCII(ZARN_XSIMINPUTASCII *text);
/* Releases every member, the section parameters and the six blocks included, never the
   record itself, and leaves the record empty. NULL gives -20. */
ZARN_API int ZARNFreeXSimInputASCII(ZARN_XSIMINPUTASCII *text);
/* Writes the record as text, each line behind prefix; missing members say NOT ALLOCATED. */
#define ZARN_COUNTS_CHECKED_ZARNPrintXSimInputASCII
ZARN_API int ZARNPrintXSimInputASCII(ZARN_XSIMINPUTASCII *text, char *prefix, FILE *f);
/* Clears one section-type block: POST_PROCESSING_PARAMETERS_DEFAULT, pointers NULL. NULL gives -20. */
ZARN_API int ZARNInitXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *textSub);
/* Releases the members of the block, never the record itself, and leaves it empty. NULL gives
   -20. */
ZARN_API int ZARNFreeXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *textSub);
/* Writes the block as text, each line behind prefix. */
#define ZARN_COUNTS_CHECKED_ZARNPrintXSubSimInputASCII
ZARN_API int ZARNPrintXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *textSub, char *prefix, FILE *f);
/* Fills the cleared input from the text record: the simulation image with every value
   missing, every named file read, the console run marked, defaults applied. On failure what
   was built stays in input for ZARNFreeXSimInput. */
#define ZARN_COUNTS_CHECKED_ZARNXSimInputASCIIToXSimInput
ZARN_API int ZARNXSimInputASCIIToXSimInput(ZARN_XSIMINPUTASCII *text, ZARN_XSIMINPUT *input);
/* Fills the cleared sub-input from one block; text is the whole text record, dimension the
   number of dimensions of the section (2 for planes, 1 for lines). */
#define ZARN_COUNTS_CHECKED_ZARNXSubSimInputASCIIToXSubSimInput
ZARN_API int ZARNXSubSimInputASCIIToXSubSimInput(ZARN_XSUBSIMINPUTASCII *textSub, ZARN_XSIMINPUTASCII *text,
                                                 ZARN_XSUBSIMINPUT *sub, int dimension);

/* Reads a whole cross-section text input file, from the current position of f up to "END",
   into a cleared record; returns 0 or the code of the first item that fails, leaving what was
   read in the record for ZARNFreeXSimInputASCII. */
ZARN_API int ZARNReadXSimInputASCII(ZARN_XSIMINPUTASCII *xSimInputASCII, FILE *f);
/* Reads the body of one section block (training images to post-processing) into a cleared
   block whose sectionType and nsimVar (at least 1) are set. */
ZARN_API int ZARNReadXSubSimInputASCII(ZARN_XSUBSIMINPUTASCII *xSubSimInputASCII, FILE *f);
/* Reads the text input file fileName and loads it into a new cross-section input
   (*xSimInput), which the caller releases with ZARNFreeXSimInput and ZARNFree. File names in it
   are opened as written, relative to the working folder. On failure *xSimInput is untouched; a
   reading error prints the partly read text record on standard output. */
ZARN_API int ZARNImportXSimInput(const char *fileName, ZARN_XSIMINPUT **xSimInput);
/* Writes the input as the text input file dir/prefix.in with its data files beside it, all
   named after prefix (no '/' or '\\'), at comment level 0 (the file's header alone), 1 (headings
   and notes) or 2 (explanatory blocks too); every line ends with eol. Only the section blocks
   that the section mode uses are written. */
#define ZARN_COUNTS_CHECKED_ZARNExportXSimInput
ZARN_API int ZARNExportXSimInput(ZARN_XSIMINPUT *xSimInput, const char *dir, const char *prefix, const char *eol,
                                 int commentLevel);
/* Writes one section block, from its start to END_PARAMETERS_SECTION and an empty line, into
   f, and its data files into dir, named after the block prefix. */
#define ZARN_COUNTS_CHECKED_ZARNExportXSubSimInput
ZARN_API int ZARNExportXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, const char *dir, const char *prefix,
                                    const char *eol, int commentLevel, FILE *f);

ZARN_EXTERN_C_END

#endif
