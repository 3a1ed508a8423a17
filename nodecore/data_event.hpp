// The data event of a node: its contiguous slot arrays and the buffers that hold them, sized
// once per kernel call.
#ifndef ZARN_NODECORE_DATA_EVENT_HPP
#define ZARN_NODECORE_DATA_EVENT_HPP

#include <limits.h>

#include "core/work_array.hpp"
#include "core/zarn_constants.h"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// The data event: contiguous slot arrays, sized once per kernel call.

struct Event {
  int capacity = 0;
  int *varStart = nullptr;  // nvar + 1
  real *value = nullptr;
  real *weight = nullptr;
  real *lo = nullptr;
  real *hi = nullptr;
  int *kind = nullptr;
  int *entry = nullptr;
  int *offset = nullptr;          // mapped lag as flat offset in the chosen image
  int *lagX = nullptr, *lagY = nullptr, *lagZ = nullptr;  // mapped lags
  int xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
  // per variable
  real *unifWeight = nullptr;
  real *mean = nullptr;          // event mean (relative distance)
  real *candMean = nullptr;      // pattern mean of the current candidate
  real *bestCandMean = nullptr;  // pattern mean of the retained candidate
  BOOLEAN *hasBound = nullptr;   // some slot of the variable is a bound
  // mismatch tables of categorical variables with uniform weights: per variable capacity + 1
  real *mismatchTable = nullptr;
  int *mismatchLimit = nullptr;
  BOOLEAN *useTable = nullptr;
  // single-precision event values of tabulated variables, and whether each converted exactly
  float *valueFloat = nullptr;
  BOOLEAN *valueFloatExact = nullptr;
};

// Buffers of an event for nvar variables and `capacity` slots.
struct EventBuffers {
  WorkArray<int> varStart, kind, entry, offset, lagX, lagY, lagZ, mismatchLimit;
  WorkArray<real> value, weight, lo, hi, unifWeight, mean, candMean, bestCandMean, mismatchTable;
  WorkArray<BOOLEAN> hasBound, useTable, valueFloatExact;
  WorkArray<float> valueFloat;

  int alloc(int nvar, int64_t capacity, Event *ev) {
    int err;
    // the slots are counted in ints, and a table row holds one more than the slots
    if (capacity > INT_MAX - 1) return -kErrMemoryAllocationMalloc;
    const int cap = capacity > 0 ? (int)capacity : 1;
    if ((err = varStart.allocCount(nvar + 1)) || (err = kind.allocCount(cap)) ||
        (err = entry.allocCount(cap)) || (err = offset.allocCount(cap)) ||
        (err = lagX.allocCount(cap)) || (err = lagY.allocCount(cap)) || (err = lagZ.allocCount(cap)) ||
        (err = value.allocCount(cap)) || (err = weight.allocCount(cap)) || (err = lo.allocCount(cap)) ||
        (err = hi.allocCount(cap)) || (err = unifWeight.allocCount(nvar)) || (err = mean.allocCount(nvar)) ||
        (err = candMean.allocCount(nvar)) || (err = bestCandMean.allocCount(nvar)) ||
        (err = hasBound.allocCount(nvar)) || (err = useTable.allocCount(nvar)) ||
        (err = valueFloatExact.allocCount(nvar)) || (err = valueFloat.allocCount(cap)) ||
        (err = mismatchLimit.allocCount(nvar)) || (err = mismatchTable.allocCount((int64_t)nvar * (cap + 1))))
      return err;
    ev->capacity = cap;
    ev->varStart = varStart.get();
    ev->kind = kind.get();
    ev->entry = entry.get();
    ev->offset = offset.get();
    ev->lagX = lagX.get();
    ev->lagY = lagY.get();
    ev->lagZ = lagZ.get();
    ev->value = value.get();
    ev->weight = weight.get();
    ev->lo = lo.get();
    ev->hi = hi.get();
    ev->unifWeight = unifWeight.get();
    ev->mean = mean.get();
    ev->candMean = candMean.get();
    ev->bestCandMean = bestCandMean.get();
    ev->hasBound = hasBound.get();
    ev->useTable = useTable.get();
    ev->valueFloat = valueFloat.get();
    ev->valueFloatExact = valueFloatExact.get();
    ev->mismatchLimit = mismatchLimit.get();
    ev->mismatchTable = mismatchTable.get();
    for (int i = 0; i < cap; i++) ev->kind[i] = 0;
    return 0;
  }
};

}  // namespace zarn::detail::sim

#endif
