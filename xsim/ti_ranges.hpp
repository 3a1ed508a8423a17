// Internal C++ helper of the cross-section simulation: approximate variogram ranges of the
// variables of a training image, continuous or categorical, with a serial or OpenMP range
// routine.
#ifndef ZARN_XSIM_TI_RANGES_HPP
#define ZARN_XSIM_TI_RANGES_HPP

#include "analysis/variogram_range.h"
#include "core/image.h"
#include "core/progress.h"
#include "core/warn.hpp"
#include "core/zarn_constants.h"

namespace zarn::detail {

// The serial range routine with the tolerance of training-image ranges.
struct SerialRangeApprox {
  int operator()(int nx, int ny, int nz, real *v, real *rx, real *ry, real *rz) const {
    return ZARNComputeVariogramRangeApprox(nx, ny, nz, v, ZARN_APPROX_RANGE_TOLERANCE, rx, ry, rz);
  }
};

// The OpenMP range routine with nth threads.
struct OmpRangeApprox {
  int nth;
  int operator()(int nx, int ny, int nz, real *v, real *rx, real *ry, real *rz) const {
    return ZARNOMPComputeVariogramRangeApprox(nx, ny, nz, v, ZARN_APPROX_RANGE_TOLERANCE, rx, ry, rz, nth);
  }
};

// Raises maxRange[0..2] to the ranges (in cells along x, y, z) of variable v of training image
// ti: one set of ranges for a continuous variable, one per category (its indicator) for a
// categorical one. Twenty categories or more issue warning 80. Returns 0, -1061 when the
// variable has no category, the code of the range routine, an allocation code, or the
// callback's non-zero answer to the warning.
int trainImageVariableRanges(const ZARN_IMAGE *ti, int v, bool categorical, ZARN_PROGRESSMONITOR *monitor,
                             ProgressCallback callback, const SerialRangeApprox &range, real maxRange[3]);
int trainImageVariableRanges(const ZARN_IMAGE *ti, int v, bool categorical, ZARN_PROGRESSMONITOR *monitor,
                             ProgressCallback callback, const OmpRangeApprox &range, real maxRange[3]);

}  // namespace zarn::detail

#endif
