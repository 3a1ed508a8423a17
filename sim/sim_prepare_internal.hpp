// Internal helpers shared by the preparation steps of a simulation run.
#ifndef ZARN_SIM_PREPARE_INTERNAL_HPP
#define ZARN_SIM_PREPARE_INTERNAL_HPP

#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/progress.h"
#include "core/zarn_constants.h"

namespace zarn::detail {

// -1000 when the monitor's abort flag is set, else 0.
inline int aborted(const ZARN_PROGRESSMONITOR *pm) {
  return (pm != nullptr && pm->abortedJobFlag) ? -kErrAbortedJob : 0;
}

// A call's code, or -1000 when it succeeded but the job was aborted meanwhile.
inline int checked(int err, const ZARN_PROGRESSMONITOR *pm) { return err ? err : aborted(pm); }

inline bool informed(real v) { return v != ZARN_MISSING_VALUE; }

// A node is masked out only where the mask value is exactly 0 (a NaN mask value does not mask).
inline bool maskedOut(const real *mask, int64_t node) { return mask != nullptr && mask[node] == 0.0; }

}  // namespace zarn::detail

#endif
