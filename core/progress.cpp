// Progress monitor: the standard callbacks that print and record warnings and progress.
#include "core/progress.h"

#include <stdio.h>

#include "core/error_codes.hpp"
#include "core/messages.h"

using namespace zarn::codes;

namespace {

enum class Line { None, Realization, Done, Percent };

// Shared body of every callback: abort test, warning bookkeeping, progress line.
int update(ZARN_PROGRESSMONITOR *pm, bool printWarnings, Line line) {
  if (pm == NULL) return -kErrMemoryNotAllocated;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  if (pm->warningNumber != 0) {
    if (printWarnings) {
      fputs(ZARNGetWarningMessage(pm->warningNumber), stdout);
      fflush(stdout);
    }
    pm->nwarning++;
    int i = 0;
    while (i < pm->nwarningNumber && pm->warningNumberList[i] != pm->warningNumber) i++;
    // A full list keeps counting but records no new code.
    if (i == pm->nwarningNumber && pm->nwarningNumber < ZARN_MAX_NWARNING)
      pm->warningNumberList[pm->nwarningNumber++] = pm->warningNumber;
    return 0;
  }
  if (pm->nrealization == 0 || line == Line::None) return 0;
  switch (line) {
    case Line::Realization:
      printf("%srealization %5d of %5d: %3d %%, over all: %7.3f %%\n", pm->progressName,
             pm->currentRealization + 1, pm->nrealization, pm->currentRealizationProgress,
             (double)(100 * pm->currentRealization + pm->currentRealizationProgress) /
                 (double)pm->nrealization);
      break;
    case Line::Done:
      printf("%s%3d %%     /     Realization(s) done: %5d of %5d\n", pm->progressName,
             pm->allRealizationProgress, pm->currentRealization, pm->nrealization);
      break;
    case Line::Percent:
      printf("%s%3d %%\n", pm->progressName, pm->allRealizationProgress);
      break;
    case Line::None:
      break;
  }
  fflush(stdout);
  return 0;
}

}  // namespace

extern "C" {

void ZARNInitProgressMonitor(ZARN_PROGRESSMONITOR *pm) {
  if (pm == NULL) return;
  pm->progressName[0] = '\0';
  pm->warningNumber = 0;
  pm->nrealization = 0;
  pm->currentRealization = 0;
  pm->currentRealizationProgress = 0;
  pm->allRealizationProgress = 0;
  pm->abortedJobFlag = FALSE;
  pm->nwarningNumber = 0;
  pm->nwarning = 0;
}

int ZARNUpdateProgressMonitor0(ZARN_PROGRESSMONITOR *pm) { return update(pm, false, Line::None); }
int ZARNUpdateProgressMonitor1(ZARN_PROGRESSMONITOR *pm) { return update(pm, true, Line::None); }
int ZARNUpdateProgressMonitor2(ZARN_PROGRESSMONITOR *pm) { return update(pm, true, Line::Realization); }
int ZARNUpdateProgressMonitor3(ZARN_PROGRESSMONITOR *pm) { return update(pm, true, Line::Done); }
int ZARNUpdateProgressMonitor4(ZARN_PROGRESSMONITOR *pm) { return update(pm, true, Line::Percent); }
int ZARNUpdateProgressMonitor1GI(ZARN_PROGRESSMONITOR *pm) { return ZARNUpdateProgressMonitor1(pm); }
int ZARNUpdateProgressMonitor2GI(ZARN_PROGRESSMONITOR *pm) { return ZARNUpdateProgressMonitor2(pm); }
int ZARNUpdateProgressMonitor3GI(ZARN_PROGRESSMONITOR *pm) { return ZARNUpdateProgressMonitor3(pm); }
int ZARNUpdateProgressMonitor4GI(ZARN_PROGRESSMONITOR *pm) { return ZARNUpdateProgressMonitor4(pm); }

}  // extern "C"
