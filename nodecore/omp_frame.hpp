// The frame every grid kernel runs in, serial or threaded: per-thread work space, the claim
// arrays of a threaded run, the scan-parallel phase, the node phase of the main path (threads
// claim path positions and wait for earlier neighbours or work ahead of them; one thread walks
// alone), the post-processing paths and the statistics report, around the node core. The
// single-grid kernels and the pyramid level simulators differ only in their form, their
// arguments, their settings (those of the simulation input or of one level) and how they count
// progress.
#ifndef ZARN_NODECORE_OMP_FRAME_HPP
#define ZARN_NODECORE_OMP_FRAME_HPP

#include <atomic>

#include "core/forms.hpp"
#include "nodecore/claimed_walk.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/walk_progress.hpp"
#include "nodecore/walk_seams.hpp"

namespace zarn::detail::sim {

struct EventParts;

// What a threaded run is given besides its form: the path positions simulated one at a time
// with the threads sharing each scan (before scanParallelCount), and the positions where the
// threads merge the global pdf counts of a synchronised probability constraint.
struct OmpRun {
  int scanParallelCount = 0;
  bool globalPdfSyncFlag = false;
  const int *globalPdfSyncNodePath = nullptr;
  // per thread t (one for the serial form), the parts of the data event of its nodes on the main path when they span
  // several grids (the frame's grid is part `simulated`; the others' slots allocated, their
  // contexts filled, each thread's own; the frame gives them the thread's random context);
  // NULL: the frame's grid alone
  EventParts *threadParts = nullptr;
  // what a test plants in the walk (nothing outside tests)
  WalkSeams seams;
};

// The set-up of a grid's main path, in regions of up to nth threads: statuses of grid g
// normalised (flags of an earlier realization cleared) and, when pathPosition is given, the path
// position of every entry to simulate (-1 off the path); when claim is given too (a threaded
// run), the claims from the statuses (vectorClaim: per node, vector path). Claims and positions
// are indexed like the statuses.
void setUpMainPath(const SimGridView &g, bool inequality, int *claim, int *vectorClaim, int *pathPosition,
                   bool vector, const int *path, int length, int start, int nth);

// The frame every grid kernel runs in, serial or threaded: simulates in the given form the
// main path, then the post-processing paths, of the grid or level the checked arguments a
// describe, with the settings of the level (level), or those of the simulation input when
// level is NULL; form.transforms draws homothety and rotation per candidate (node phase only).
// A run of one thread walks on the calling thread with no claims, board or parallel region.
// The values, statuses, maps and flagged counts of the threaded form do not depend on its
// thread count. Returns 0, a negative code, or the callback's non-zero value.
int runGridFrame(const SimForm &form, const KernelArgs &a, const LevelSettings *level, const WalkProgress &progress,
                 const OmpRun &run);

}  // namespace zarn::detail::sim

#endif
