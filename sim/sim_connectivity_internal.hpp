// Internal helpers of the connectivity constraint shared by its preparation, the driver and
// the kernel's term.
#ifndef ZARN_SIM_CONNECTIVITY_INTERNAL_HPP
#define ZARN_SIM_CONNECTIVITY_INTERNAL_HPP

#include <stdint.h>

#include "core/arg_table.hpp"
#include "siminput/sim_input.h"

namespace zarn::detail::simconnect {

// Index of the first class of values holding x (interval order within a class), or -1.
int classOfValue(const ZARN_CLASSOFVALUES *cv, real x);

// Whether x lies in one of the intervals of class c.
bool inClass(const ZARN_CLASSOFVALUES *cv, int c, real x);

// Step distance between two nodes in 6- (type 0), 18- (type 1) or 26-connectivity (type 2):
// the fewest steps between neighbours that lead from one to the other in an unbounded grid.
inline int64_t stepDistance(int type, int64_t dx, int64_t dy, int64_t dz) {
  int64_t a = dx < 0 ? -dx : dx, b = dy < 0 ? -dy : dy, c = dz < 0 ? -dz : dz, t;
  if (a < b) { t = a; a = b; b = t; }
  if (b < c) { t = b; b = c; c = t; }
  if (a < b) { t = a; a = b; b = t; }
  if (type == 0) return a + b + c;
  if (type == 2) return a;
  const int64_t half = (a + b + c + 1) / 2;
  return a > half ? a : half;
}

// The label groups of the data and the label maps of the pattern check, per variable, by the
// names a run's connectivity work holds them under.
#define ZARN_LABEL_MAPS(X)           \
  X(const int *, ngroup)             \
  X(int *const *, groupStart)        \
  X(int *const *, groupNode)         \
  X(int *const *, groupLabel)        \
  X(int *const *, groupClass)        \
  X(const int *, dataLabelMax)       \
  X(const int *, freeNodeCount)      \
  X(int *const *, freeNodeList)      \
  X(int *, simLabelMax)              \
  X(int *const *, simLabelMap)       \
  X(int *const *, simClassIdMap)
struct LabelMaps {
  ZARN_ARG_FIELDS(ZARN_LABEL_MAPS)
};

// Puts the simulation-grid label maps of the pattern check in their state at the start of a
// realization: the counter from the data labels, the group labels and classes at the group
// nodes, 0 (not connected) at the free nodes and -1 (unknown) elsewhere.
void startLabelMaps(const ZARN_SIMINPUT *in, int nxyz, const LabelMaps &m);

}  // namespace zarn::detail::simconnect

#endif
