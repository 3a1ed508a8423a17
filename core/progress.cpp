// Progress monitor: the standard callbacks that print and record warnings and progress.
#include "core/progress.h"

#include <stdint.h>
#include <stdio.h>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/messages.h"
#include "core/refusal_site.hpp"

using namespace zarn::codes;

namespace {

enum class Line { None, Realization, Done, Percent };

int clampPercent(int p) { return p < 0 ? 0 : p > 100 ? 100 : p; }

// The realization a line names (from 0) and its percentage. The drivers advance
// currentRealization past the last one when the run ends, and the kernels advance only the
// whole-run percentage during a realization: when the realization's own percentage is not
// kept (0), it follows from the whole-run one. So a line never names a realization beyond the
// count, and its percentage moves.
void realizationOfLine(const ZARN_PROGRESSMONITOR *pm, int *r, int *p) {
  const int n = pm->nrealization;
  *r = pm->currentRealization < 0 ? 0 : pm->currentRealization;
  *p = clampPercent(pm->currentRealizationProgress);
  if (*r >= n) {
    *r = n - 1;
    *p = 100;
    return;
  }
  const int64_t share = (int64_t)clampPercent(pm->allRealizationProgress) * n - 100 * (int64_t)*r;
  if (*p == 0 && share > 0) *p = share > 100 ? 100 : (int)share;
}

// Shared body of every callback: abort test, warning bookkeeping, progress line.
int update(ZARN_PROGRESSMONITOR *pm, bool printWarnings, Line line) {
  if (pm == NULL) return -kErrMemoryNotAllocated;
  if (int e = zarn::detail::aborted(pm)) return e;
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
  if (pm->nrealization <= 0 || line == Line::None) return 0;
  const int n = pm->nrealization;
  const int done = pm->currentRealization < 0 ? 0 : pm->currentRealization > n ? n : pm->currentRealization;
  switch (line) {
    case Line::Realization: {
      int r, p;
      realizationOfLine(pm, &r, &p);
      printf("%srealization %5d of %5d: %3d %%, over all: %7.3f %%\n", pm->progressName, r + 1, n, p,
             (double)(100 * r + p) / (double)n);
      break;
    }
    case Line::Done:
      printf("%s%3d %%     /     Realization(s) done: %5d of %5d\n", pm->progressName,
             clampPercent(pm->allRealizationProgress), done, n);
      break;
    case Line::Percent:
      printf("%s%3d %%\n", pm->progressName, clampPercent(pm->allRealizationProgress));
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

int ZARNUpdateProgressMonitor0(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return update(pm, false, Line::None);
}
int ZARNUpdateProgressMonitor1(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return update(pm, true, Line::None);
}
int ZARNUpdateProgressMonitor2(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return update(pm, true, Line::Realization);
}
int ZARNUpdateProgressMonitor3(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return update(pm, true, Line::Done);
}
int ZARNUpdateProgressMonitor4(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return update(pm, true, Line::Percent);
}
int ZARNUpdateProgressMonitor1GI(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return ZARNUpdateProgressMonitor1(pm);
}
int ZARNUpdateProgressMonitor2GI(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return ZARNUpdateProgressMonitor2(pm);
}
int ZARNUpdateProgressMonitor3GI(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return ZARNUpdateProgressMonitor3(pm);
}
int ZARNUpdateProgressMonitor4GI(ZARN_PROGRESSMONITOR *pm) {
  zarn::detail::RefusalCall call;
  return ZARNUpdateProgressMonitor4(pm);
}

}  // extern "C"
