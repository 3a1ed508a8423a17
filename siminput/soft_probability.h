/* Probability constraint of one simulated variable, and its text-file form. */
#ifndef ZARN_SOFT_PROBABILITY_H
#define ZARN_SOFT_PROBABILITY_H

#include <stdio.h>
#include "core/zarn_types.h"
#include "core/image.h"
#include "core/progress.h"
#include "siminput/class_of_values.h"

ZARN_EXTERN_C_BEGIN

/* Usage 0 none, 1 global pdf, 2 local pdf on a support, 3 local pdf by rejection. The record
   owns its class record, arrays and local pdf image; each may be NULL when the usage does
   not need it. */
struct zarn_softProbability {
  int probabilityConstraintUsage;
  ZARN_CLASSOFVALUES *classOfValues;
  real *globalPdf;
  ZARN_IMAGE *localPdfImage;
  real *localPdfSupportRadius;
  int localCurrentPdfComputation;
  int comparingPdfMethod;
  int rejectionMode;
  real deactivationDistance;
  int probabilityConstraintThresholdType;
  real constantThreshold;
  real *dynamicThresholdParameters;
};
typedef struct zarn_softProbability ZARN_SOFTPROBABILITY;

/* The text-file form: the local pdf image is given by its file name (512-byte buffer). */
struct zarn_softProbabilityASCII {
  int probabilityConstraintUsage;
  ZARN_CLASSOFVALUES *classOfValues;
  real *globalPdf;
  char *localPdfImageFileName;
  real *localPdfSupportRadius;
  int localCurrentPdfComputation;
  int comparingPdfMethod;
  int rejectionMode;
  real deactivationDistance;
  int probabilityConstraintThresholdType;
  real constantThreshold;
  real *dynamicThresholdParameters;
};
typedef struct zarn_softProbabilityASCII ZARN_SOFTPROBABILITYASCII;

ZARN_API void ZARNInitSoftProbability(ZARN_SOFTPROBABILITY *p);
ZARN_API void ZARNFreeSoftProbability(ZARN_SOFTPROBABILITY *p);
#define ZARN_COUNTS_CHECKED_ZARNPrintSoftProbability
ZARN_API int ZARNPrintSoftProbability(ZARN_SOFTPROBABILITY *p, const char *prefix, FILE *f);
#define ZARN_COUNTS_CHECKED_ZARNValidateSoftProbability
ZARN_API int ZARNValidateSoftProbability(ZARN_SOFTPROBABILITY *p, ZARN_PROGRESSMONITOR *progressMonitor,
                                         int (*callback)(ZARN_PROGRESSMONITOR *), int *error);

ZARN_API void ZARNInitSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p);
ZARN_API void ZARNFreeSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p);
ZARN_API int ZARNPrintSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p, const char *prefix, FILE *f);
ZARN_API int ZARNReadSoftProbabilityASCII(ZARN_SOFTPROBABILITYASCII *p, FILE *f);
ZARN_API int ZARNSoftProbabilityASCIIToSoftProbability(ZARN_SOFTPROBABILITYASCII *a, ZARN_SOFTPROBABILITY *p);

ZARN_EXTERN_C_END

#endif
