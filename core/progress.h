/* Progress monitor record and the standard progress callbacks. */
#ifndef ZARN_PROGRESS_H
#define ZARN_PROGRESS_H

#include "core/zarn_types.h"
#include "core/zarn_constants.h"

/* A run's state sits in one record, which the callbacks read: they test for an abort first, then
   either book a pending warning or print a progress line. */
ZARN_EXTERN_C_BEGIN

struct zarn_progressMonitor {
  char progressName[ZARN_MAX_PROGRESS_NAME_LENGTH];
  /* 0 means no warning. The callbacks do not reset it, so while it stays set each call counts it
     again and prints no progress line. */
  int warningNumber;
  int nrealization;
  int currentRealization;
  int currentRealizationProgress;
  int allRealizationProgress;
  BOOLEAN abortedJobFlag;
  int warningNumberList[ZARN_MAX_NWARNING];
  /* Number of distinct codes in warningNumberList; entries beyond it are not initialised. */
  int nwarningNumber;
  int nwarning;
};
typedef struct zarn_progressMonitor ZARN_PROGRESSMONITOR;

ZARN_API void ZARNInitProgressMonitor(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor0(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor1(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor2(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor3(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor4(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor1GI(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor2GI(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor3GI(ZARN_PROGRESSMONITOR *pm);
ZARN_API int ZARNUpdateProgressMonitor4GI(ZARN_PROGRESSMONITOR *pm);

ZARN_EXTERN_C_END

#endif
