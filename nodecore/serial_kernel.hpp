// The serial form of the frame every grid kernel runs in (nodecore/omp_frame.hpp), and what
// every walk of it shares: how progress is counted and reported. The single-grid kernels and
// the pyramid level simulators differ only in their arguments, their settings (those of the
// simulation input or of one level) and how they count progress.
#ifndef ZARN_NODECORE_SERIAL_KERNEL_HPP
#define ZARN_NODECORE_SERIAL_KERNEL_HPP

#include "core/forms.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/walk_seams.hpp"

namespace zarn::detail::sim {

// How the walk reports progress. Without a counter, position p of the path counts as
// (p - first) / (positions to simulate) of the realization; with one, the counter holds the
// nodes done over every call of the realization (levels), out of total, and goes up by one
// after each position.
struct WalkProgress {
  int *counter = nullptr;
  int total = 0;
};

struct EventParts;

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

// Simulates in the serial form the main path, then the post-processing paths, of the grid or
// level the checked arguments a and settings ls describe, on the frame every grid kernel runs in
// (runGridFrame); form.transforms draws homothety and rotation per candidate; other parts (their
// slots allocated, their contexts filled; the kernel's grid is part `simulated`) join the data
// event of the main path; seams are what a test plants in the walk. Returns 0, a negative code,
// or the callback's non-zero value.
int runSerialKernel(const KernelArgs &a, const LevelSettings &ls, const SimForm &form, const WalkProgress &progress,
                    EventParts *parts = nullptr, const WalkSeams &seams = WalkSeams{});

}  // namespace zarn::detail::sim

#endif
