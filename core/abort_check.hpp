// The abort test every step of a run makes through its progress monitor.
#ifndef ZARN_ABORT_CHECK_HPP
#define ZARN_ABORT_CHECK_HPP

#include "core/error_codes.hpp"
#include "core/progress.h"

namespace zarn::detail {

// -1000 when the monitor's abort flag is set, else 0.
inline int aborted(const ZARN_PROGRESSMONITOR *pm) {
  return (pm != nullptr && pm->abortedJobFlag) ? -kErrAbortedJob : 0;
}

// A call's code, or -1000 when it succeeded but the job was aborted meanwhile.
inline int checked(int err, const ZARN_PROGRESSMONITOR *pm) { return err ? err : aborted(pm); }

}  // namespace zarn::detail

#endif
