// What each thread of a walk of the node core holds for itself, whether it simulates one grid or
// the levels of a pyramid at once: its random context, the bounds of the values of its node and
// the transform in force of its drawn transforms; and the statistics a thread gathers over a
// region, merged after it.
#ifndef ZARN_NODECORE_THREAD_WORK_HPP
#define ZARN_NODECORE_THREAD_WORK_HPP

#include "nodecore/node_scan.hpp"
#include "nodecore/sim_report.hpp"
#include "nodecore/variable_transform.hpp"

namespace zarn::detail::sim {

// Per-training-image statistics of one thread for one region (or, when it adds to those of a
// grid, a view of the grid's).
struct ThreadStats {
  PassStatsStore store;
  PassStats s;
};

// The work space every thread of a walk keeps, besides its events and contexts.
struct ThreadWorkBase {
  ZARN_RANDCONTEXT rc;
  NodeBounds bounds;
  NodeBoundBuffers boundBuf;
  TransformSource source;  // the transform in force of this thread's drawn transforms
  const int *heldBy = nullptr;  // the claim word a node put off met, which its contexts point at
};

}  // namespace zarn::detail::sim

#endif
