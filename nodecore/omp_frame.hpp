// The OpenMP frame every parallel kernel runs in: per-thread work space, the claim arrays, the
// scan-parallel phase, the node-parallel main path (threads claim path positions and wait for
// earlier neighbours or work ahead of them), the parallel post-processing paths and the statistics report, around the
// node core. The single-grid kernels and the pyramid level simulators differ only in their
// arguments, their settings (those of the simulation input or of one level) and how they
// count progress, as in the serial frame.
#ifndef ZARN_NODECORE_OMP_FRAME_HPP
#define ZARN_NODECORE_OMP_FRAME_HPP

#include <atomic>

#include "nodecore/claimed_walk.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/serial_kernel.hpp"

namespace zarn::detail::sim {

// What only a threaded run is given: its thread count, the path positions simulated one at a
// time with the threads sharing each scan (before scanParallelCount), and the positions where
// the threads merge the global pdf counts of a synchronised probability constraint.
struct OmpRun {
  int nth = 1;
  int scanParallelCount = 0;
  bool globalPdfSyncFlag = false;
  const int *globalPdfSyncNodePath = nullptr;
  // per thread t, the parts of the data event of its nodes on the main path when they span
  // several grids (the frame's grid is part `simulated`; the others' slots allocated, their
  // contexts filled, each thread's own; the frame gives them the thread's random context);
  // NULL: the frame's grid alone
  EventParts *threadParts = nullptr;
  // what a test plants in the walk (nothing outside tests)
  WalkSeams seams;
};

// The set-up regions of a grid's main path with nth threads: statuses of grid g normalised
// (flags of an earlier realization cleared), claims from the statuses, and the path position
// of every entry to simulate. Claims and positions are indexed like the statuses.
void setUpClaims(const SimGridView &g, bool inequality, int *claim, int *vectorClaim, int *pathPosition, bool vector,
                 const int *path, int length, int start, int nth);

// Simulates with run.nth threads the main path, then the post-processing paths, of the grid or
// level the checked arguments a and settings ls describe; variableTransform draws homothety and
// rotation per candidate (node-parallel only). The values, statuses, maps and flagged counts do
// not depend on the thread count. Returns 0, a negative code, or the callback's non-zero value.
int runOmpKernel(const KernelArgs &a, const LevelSettings &ls, bool variableTransform, const WalkProgress &progress,
                 const OmpRun &run);

}  // namespace zarn::detail::sim

#endif
