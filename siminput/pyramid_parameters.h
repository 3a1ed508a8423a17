/* Pyramid (multi-resolution) settings: the general record of a run, its text-file form, and
   the record of one simulated variable. */
#ifndef ZARN_PYRAMID_PARAMETERS_H
#define ZARN_PYRAMID_PARAMETERS_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/zarn_constants.h"
#include "core/progress.h"
#include "siminput/class_of_values.h"

ZARN_EXTERN_C_BEGIN

/* npyramidLevel reductions, each with steps kx, ky, kz; the simulation mode; and the factors
   applied per level to the neighbour count, the distance threshold (4n + 1 entries for the
   hierarchical modes, n + 1 for the one-by-one mode) and the scan fraction (n + 1 entries). */
struct zarn_pyramidGeneralParameters {
  int npyramidLevel;
  int *kx;
  int *ky;
  int *kz;
  ZARN_PYRAMIDSIMULATIONMODE pyramidSimulationMode;
  double *factorNneighboringNode;
  real *factorDistanceThreshold;
  double *factorMaxScanFraction;
};
typedef struct zarn_pyramidGeneralParameters ZARN_PYRAMIDGENERALPARAMETERS;

/* How one variable is turned into pyramid variables, and which of its levels are output. */
struct zarn_pyramidParameters {
  int nlevel;
  ZARN_PYRAMIDTYPE pyramidType;
  ZARN_CLASSOFVALUES *classOfValues;
  BOOLEAN *outputLevelFlag;
};
typedef struct zarn_pyramidParameters ZARN_PYRAMIDPARAMETERS;

/* The text-file form of the general record: each factor array is set by a default rule
   (setting mode 0, array empty) or given by hand (setting mode 1). */
struct zarn_pyramidGeneralParametersASCII {
  int npyramidLevel;
  int *kx;
  int *ky;
  int *kz;
  ZARN_PYRAMIDSIMULATIONMODE pyramidSimulationMode;
  int factorNneighboringNodeSettingMode;
  double *factorNneighboringNode;
  int factorDistanceThresholdSettingMode;
  real *factorDistanceThreshold;
  int factorMaxScanFractionSettingMode;
  double *factorMaxScanFraction;
};
typedef struct zarn_pyramidGeneralParametersASCII ZARN_PYRAMIDGENERALPARAMETERSASCII;

ZARN_API void ZARNInitPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p);
ZARN_API void ZARNFreePyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p);
#define ZARN_COUNTS_CHECKED_ZARNCopyPyramidGeneralParameters
ZARN_API int ZARNCopyPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *dst, ZARN_PYRAMIDGENERALPARAMETERS *src);
#define ZARN_COUNTS_CHECKED_ZARNPrintPyramidGeneralParameters
ZARN_API int ZARNPrintPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p, const char *prefix, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidatePyramidGeneralParameters
ZARN_API int ZARNValidatePyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERS *p, ZARN_PROGRESSMONITOR *progressMonitor,
                                                  int (*callback)(ZARN_PROGRESSMONITOR *), int *error);

ZARN_API void ZARNInitPyramidParameters(ZARN_PYRAMIDPARAMETERS *p);
ZARN_API void ZARNFreePyramidParameters(ZARN_PYRAMIDPARAMETERS *p);
#define ZARN_COUNTS_CHECKED_ZARNCopyPyramidParameters
ZARN_API int ZARNCopyPyramidParameters(ZARN_PYRAMIDPARAMETERS *dst, ZARN_PYRAMIDPARAMETERS *src);
#define ZARN_COUNTS_CHECKED_ZARNPrintPyramidParameters
ZARN_API int ZARNPrintPyramidParameters(ZARN_PYRAMIDPARAMETERS *p, const char *prefix, FILE *f);
ZARN_API int ZARNReadPyramidParameters(ZARN_PYRAMIDPARAMETERS *p, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidatePyramidParameters
ZARN_API int ZARNValidatePyramidParameters(ZARN_PYRAMIDPARAMETERS *p, ZARN_PROGRESSMONITOR *progressMonitor,
                                           int (*callback)(ZARN_PROGRESSMONITOR *), int *error);

ZARN_API void ZARNInitPyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p);
ZARN_API void ZARNFreePyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p);
ZARN_API int ZARNPrintPyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p, const char *prefix, FILE *f);
ZARN_API int ZARNReadPyramidGeneralParametersASCII(ZARN_PYRAMIDGENERALPARAMETERSASCII *p, FILE *f);
ZARN_API int ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(ZARN_PYRAMIDGENERALPARAMETERSASCII *a,
                                                                         ZARN_PYRAMIDGENERALPARAMETERS *p);

ZARN_EXTERN_C_END

#endif
