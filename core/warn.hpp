// Internal C++ helpers to issue a warning through a progress monitor and its callback.
#ifndef ZARN_WARN_HPP
#define ZARN_WARN_HPP

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/progress.h"

namespace zarn::detail {

typedef int (*ProgressCallback)(ZARN_PROGRESSMONITOR *);

// Issues warning `code`; a non-zero result (the callback's, or -1000 on abort) ends the run.
inline int issueWarning(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int code) {
  if (pm == nullptr) return 0;
  pm->warningNumber = code;
  if (cb != nullptr) {
    int r = cb(pm);
    if (r != 0) return r;
  }
  if (int e = aborted(pm)) return e;
  pm->warningNumber = 0;
  return 0;
}

// Issues a warning from inside a parallel region: the callback's return is ignored.
inline void issueWarningInParallel(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int code) {
#pragma omp critical(UpdateErrorAndProgress)
  {
    if (pm != nullptr) {
      pm->warningNumber = code;
      if (cb != nullptr) cb(pm);
      pm->warningNumber = 0;
    }
  }
}

}  // namespace zarn::detail

#endif
