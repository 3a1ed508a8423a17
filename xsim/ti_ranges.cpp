// Approximate variogram ranges of the variables of a training image.
#include "xsim/ti_ranges.hpp"

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "core/error_codes.hpp"
#include "core/work_array.hpp"

namespace zarn::detail {

namespace {

// Number of categories from which ranges are announced as costly.
constexpr int kManyCategories = 20;

// Raises each axis on its own, so the three maxima may come from different variables or
// categories. The caller must set maxRange before the first call, since its old values take part
// in the comparison.
void raise(real maxRange[3], real rx, real ry, real rz) {
  if (rx > maxRange[0]) maxRange[0] = rx;
  if (ry > maxRange[1]) maxRange[1] = ry;
  if (rz > maxRange[2]) maxRange[2] = rz;
}

template <class Range>
int variableRanges(const ZARN_IMAGE *ti, int v, bool categorical, ZARN_PROGRESSMONITOR *monitor,
                   ProgressCallback callback, const Range &range, real maxRange[3]) {
  if (ti == nullptr || ti->grid == nullptr || ti->var == nullptr) return -kErrMemoryNotAllocated;
  if (v < 0 || v >= ti->nvar) return -kErrNumberVariableTwoImagesDiffers;
  const int nx = ti->grid->nx, ny = ti->grid->ny, nz = ti->grid->nz;
  if (nx < 1 || ny < 1 || nz < 1) return -kErrComputationTiVariogramRangesNot;
  // Widened before multiplying: 2000 x 2000 x 2000 nodes already exceed a 32-bit int.
  const int64_t n = (int64_t)nx * ny * nz;
  // Variables lie one after another, n nodes each: on a 20 x 20 x 20 grid, variable 1 starts at
  // offset 8000.
  real *values = ti->var + (int64_t)v * n;
  real rx, ry, rz;
  int err;
  if (!categorical) {
    if ((err = range(nx, ny, nz, values, &rx, &ry, &rz)) != 0) return err;
    raise(maxRange, rx, ry, rz);
    return 0;
  }

  // Categories: the distinct informed values, ascending. NaN is no category (and not in the
  // sorted part, so the order stays a strict weak one).
  WorkArray<real> cat;
  // Room for n values, as every node may hold a different one; m counts those kept.
  if ((err = cat.allocCount(n)) != 0) return err;
  int64_t m = 0;
  for (int64_t k = 0; k < n; k++)
    if (values[k] != ZARN_MISSING_VALUE && !isnan(values[k])) cat[m++] = values[k];
  std::sort(cat.get(), cat.get() + m);
  const int64_t ncat = std::unique(cat.get(), cat.get() + m) - cat.get();
  if (ncat == 0) return -kErrComputationTiVariogramRangesNot;
  // Each category costs one range computation over the whole grid, so the callback can stop the
  // work before the first.
  if (ncat >= kManyCategories &&
      (err = issueWarning(monitor, callback, kWarnComputationTiVariogramRangesLarge)) != 0)
    return err;

  WorkArray<real> indicator;
  if ((err = indicator.allocCount(n)) != 0) return err;
  // With values 0, 2, 2, missing, the pass for category 2 gives 0, 1, 1, missing. The buffer is
  // refilled whole for each category. If a later category fails, maxRange keeps what earlier ones
  // raised.
  for (int64_t c = 0; c < ncat; c++) {
    for (int64_t k = 0; k < n; k++)
      indicator[k] = values[k] == ZARN_MISSING_VALUE ? ZARN_MISSING_VALUE : values[k] == cat[c] ? 1.0 : 0.0;
    if ((err = range(nx, ny, nz, indicator.get(), &rx, &ry, &rz)) != 0) return err;
    raise(maxRange, rx, ry, rz);
  }
  return 0;
}

}  // namespace

int trainImageVariableRanges(const ZARN_IMAGE *ti, int v, bool categorical, ZARN_PROGRESSMONITOR *monitor,
                             ProgressCallback callback, const SerialRangeApprox &range, real maxRange[3]) {
  return variableRanges(ti, v, categorical, monitor, callback, range, maxRange);
}

// The thread count travels inside range; categories are still handled one after another.
int trainImageVariableRanges(const ZARN_IMAGE *ti, int v, bool categorical, ZARN_PROGRESSMONITOR *monitor,
                             ProgressCallback callback, const OmpRangeApprox &range, real maxRange[3]) {
  return variableRanges(ti, v, categorical, monitor, callback, range, maxRange);
}

}  // namespace zarn::detail
