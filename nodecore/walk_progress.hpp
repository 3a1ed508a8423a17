// How a node walk counts and reports its progress, for every grid kernel (the single-grid
// kernels count the positions of their path, the pyramid level simulators the nodes of a
// realization over every level).
#ifndef ZARN_NODECORE_WALK_PROGRESS_HPP
#define ZARN_NODECORE_WALK_PROGRESS_HPP

#include "core/progress.h"
#include "core/warn.hpp"

namespace zarn::detail::sim {

// How the walk reports progress. Without a counter, position p of the path counts as
// (p - first) / (positions to simulate) of the realization; with one, the counter holds the
// nodes done over every call of the realization (levels), out of total, and goes up by one
// after each position.
struct WalkProgress {
  int *counter = nullptr;
  int total = 0;
};

// The overall percentage at the start of position `done` of the walk, step being 1 / (positions
// to simulate).
inline int walkPercent(const ZARN_PROGRESSMONITOR *pm, const WalkProgress &wp, int done, double step) {
  const int nreal = pm->nrealization > 0 ? pm->nrealization : 1;
  if (wp.counter == nullptr) return (int)(((double)done * step + pm->currentRealization) * 100.0 / nreal);
  const double part = wp.total > 0 ? (double)*wp.counter / (double)wp.total : 0.0;
  return (int)((pm->currentRealization + part) * 100.0 / nreal);
}

// The progress step of a walk at q percent: when the percentage grew, sets it in pm, calls cb
// (its value, or 0 without a callback, in *result) and returns true; else *result is 0.
inline bool progressStep(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int q, int *result) {
  *result = 0;
  if (pm->allRealizationProgress >= q) return false;
  pm->allRealizationProgress = q;
  if (cb != nullptr) *result = cb(pm);
  return true;
}

}  // namespace zarn::detail::sim

#endif
