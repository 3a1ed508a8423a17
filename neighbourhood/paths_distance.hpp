// The distance-guided path orders as the simulation drivers call them: the arguments of the
// exported builders in one record, the builder named by its order, and the form of the run.
#ifndef ZARN_PATHS_DISTANCE_HPP
#define ZARN_PATHS_DISTANCE_HPP

#include "core/forms.hpp"
#include "core/random.h"
#include "core/zarn_types.h"

namespace zarn::detail {

// The arguments of a distance-guided builder (pow is read by the summed-distance orders only).
struct DistancePathArgs {
  int n;
  int *path;
  int *status;
  int nx, ny, nz, nvar;
  real sx, sy, sz;
  real pow;
  real strength;
  ZARN_RANDCONTEXT *randContext;
};

// Which builder: entries per node (vector) or per variable, distance to the nearest datum or
// summed over the data, weighted draws (pdf) or a noisy sort.
struct DistancePathOrder {
  bool vector;
  bool sum;
  bool pdf;
};

// Orders a.path as the exported builder of that order does, in the form of the run (the OpenMP
// form refusing a bad thread count as its twin does).
int distancePath(const DistancePathArgs &a, DistancePathOrder order, SimForm form);

}  // namespace zarn::detail

#endif
