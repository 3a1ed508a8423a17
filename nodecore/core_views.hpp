// The views the node core works on: single loads of a training image that is the simulation
// grid, the flag codec of node statuses, the views of the grid, the training images and the
// search neighbourhoods, the settings of a pass and of each variable, the core context and
// the node being simulated.
#ifndef ZARN_NODECORE_CORE_VIEWS_HPP
#define ZARN_NODECORE_CORE_VIEWS_HPP

#include <float.h>
#include <math.h>
#include <stdint.h>

#include "core/random.h"
#include "core/warn.hpp"
#include "core/zarn_constants.h"
#include "neighbourhood/search_neighborhood.h"
#include "nodecore/scan_lanes.hpp"

namespace zarn::detail::sim {

// True when x converts to single precision and back without change.
inline bool fitsFloatExactly(real x) { return fabs(x) <= FLT_MAX && (real)(float)x == x; }

// Seed of a path position: the sum wraps in unsigned arithmetic instead of overflowing.
inline int seedSum(int seed, int add) { return (int)((uint32_t)seed + (uint32_t)add); }

// A training image that is the simulation grid is read while other threads paste into it (a
// timing-dependent read the threaded kernels accept): its values, and the values pasted into
// the grid, are single loads and stores that never tear. On the usual targets they are the
// plain instructions.
inline real loadValue(const real *p) {
  real x;
  __atomic_load(p, &x, __ATOMIC_RELAXED);
  return x;
}
inline void storeValue(real *p, real x) { __atomic_store(p, &x, __ATOMIC_RELAXED); }

// Values of a training image read with loadValue, indexed like a pointer.
struct SharedValues {
  const real *p = nullptr;
  real operator[](ptrdiff_t k) const { return loadValue(p + k); }
  SharedValues operator+(ptrdiff_t k) const { return SharedValues{p + k}; }
};

// Runs body on the values val of a training image as the scan reads them: a plain pointer, or
// SharedValues for an image that is the simulation grid.
template <class Body>
inline auto withImageValues(bool simGrid, const real *val, Body body) {
  return simGrid ? body(SharedValues{val}) : body(val);
}

// ---------------------------------------------------------------------------------------
// Views of the grids the core works on.

// The flag rules of a node status array. Every rule keeps 0 (informed) as it is.
//  * kGrid: the single-grid kernels. 1 flags to 5, and with inequality data -k to -k-4
//    (k = 1..3); a pass starts from the remainder of division by 4.
//  * kLevel: a pyramid level simulated on its own or under a neighbouring level. With
//    inequality data as kGrid; without, 1 flags to 2 (a node itself on the main one-by-one
//    path goes up by one from 1 on) and a pass starts from 1 for every positive status.
//  * kStepA: the spreading of conditioning data to a coarser level: -1 flags to -2, and a
//    pass starts from -1 for every negative status.
//  * kCoarseLevel: a coarser level of the all-levels walk: 1 flags to 2, and a pass starts
//    from 1 for every status that is not 0.
//  * kAllLevels: the finest level of the all-levels walk. With inequality data as kGrid;
//    without, 1 flags to 2 (the node itself too) and a pass starts from 1 for every positive
//    status.
struct FlagCodec {
  enum Rule { kGrid, kLevel, kStepA, kCoarseLevel, kAllLevels };
  Rule rule = kGrid;

  // The flagged form of status s, or s when it does not flag; inequality: the statuses
  // carry inequality data; self: the node itself on the main one-by-one path.
  int flagged(int s, bool inequality, bool self) const {
    switch (rule) {
      case kStepA: return s == -1 ? -2 : s;
      case kCoarseLevel: return s == 1 ? 2 : s;
      case kAllLevels:
        if (!inequality) return s == 1 ? 2 : s;
        return s == 1 ? 5 : (s < 0 && s > -4 ? s - 4 : s);
      case kLevel:
        // a negative status is the caller's own and never changes
        if (!inequality) return self && s >= 1 ? s + 1 : (s == 1 ? 2 : s);
        [[fallthrough]];
      case kGrid:
      default:
        if (s == 1) return 5;
        return inequality && s < 0 && s > -4 ? s - 4 : s;
    }
  }
  // Status s at the start of a pass, its flags removed.
  int normalised(int s, bool inequality) const {
    switch (rule) {
      case kStepA: return s < 0 ? -1 : s;
      case kCoarseLevel: return s != 0 ? 1 : 0;
      case kAllLevels:
      case kLevel:
        if (!inequality) return s > 0 ? 1 : s;
        [[fallthrough]];
      case kGrid:
      default: return s % 4;
    }
  }
  // Whether a node whose status was s when a post-processing path began is re-simulated.
  bool resimulated(int s, bool inequality) const {
    switch (rule) {
      case kStepA: return s < -1;
      case kCoarseLevel: return s >= 2;
      case kAllLevels:
      case kLevel:
        if (!inequality) return s >= 2;
        return s >= 5 || s <= -5;
      case kGrid:
      default: return s == 5 || s < -4;
    }
  }
};

// The grid of an event part: values (every variable, variable-major) and node statuses. The
// statuses cover the path variables only, nskipPath and after; the variables from nskipCheck
// on enter the data event, those before it are ignored.
struct SimGridView {
  real *val = nullptr;
  int *status = nullptr;
  int nx = 0, ny = 0, nz = 0, nxy = 0, nxyz = 0, nvar = 0;
  int nskipPath = 0, nskipCheck = 0;
  FlagCodec codec = {};

  // Whether variable v carries a status (is simulated).
  bool hasStatus(int v) const { return v >= nskipPath; }
  // Index of the status of variable v at node k.
  size_t statusIndex(int v, int k) const { return (size_t)(v - nskipPath) * nxyz + k; }
  // Number of status entries.
  int64_t statusCount() const { return (int64_t)(nvar - nskipPath) * nxyz; }
};

// One training image with the measures the scan reads.
struct TiView {
  const real *val = nullptr;
  int nx = 0, ny = 0, nz = 0, nxy = 0, nxyz = 0;
  const int *missingCount = nullptr;  // per variable
  int nodeMissingCount = 0;
  BOOLEAN *nodeMissingFlag = nullptr;  // per node
  bool isSimGrid = false;
  // per variable, a single-precision copy of the values when each converts exactly, or NULL
  const float *const *valFloat = nullptr;
  // per variable, byte codes of the values (code NULL when the image has none), or NULL
  const CategoryCodes *codes = nullptr;
};

// The view of training image T with the missing counts of its variables.
inline TiView tiViewOf(const ZARN_IMAGE &T, const int *missingCount) {
  TiView tv;
  tv.val = T.var;
  tv.nx = T.grid->nx;
  tv.ny = T.grid->ny;
  tv.nz = T.grid->nz;
  tv.nxy = T.grid->nxy;
  tv.nxyz = T.grid->nxyz;
  tv.missingCount = missingCount;
  return tv;
}

// The search neighbourhoods with their flat offsets.
struct NeighbourhoodView {
  const ZARN_SEARCHNEIGHBORHOOD *sn = nullptr;
  const int *offset = nullptr;           // flat offsets in the simulation grid
  int *const *offsetTi = nullptr;        // per training image, or NULL with transforms
  const int *start = nullptr;            // first entry of each neighbourhood
  const int *indexOfVar = nullptr;       // neighbourhood of each variable
  const BOOLEAN *weightUnifFlag = nullptr;
};

// What differs between the main path and a post-processing path.
struct PassParams {
  const int *nneighboringNode = nullptr;
  const double *neighboringNodeDensity = nullptr;
  const real *invThreshold = nullptr;  // per variable
  int *const *scanLimit = nullptr;     // [ti][var]
  real tolerance = 0.0;
  bool mainPath = true;      // inequality slots, constraint terms, output maps, marginal counts
  int warnEmptyWindow = 38;
  int warnNoCandidate = 20;
  int warnBounds = 70;
};

// Per-variable settings of the distance, fixed for the kernel call.
struct VarSettings {
  int distanceType = 0;
  bool relative = false;
  real powerInv = 1.0;  // 1/p of the L-p distance
  double power = 1.0;
  real conditioningWeight = 1.0;
  double maxPropIneq = 1.0;
  bool blockData = false;  // the variable has block data (relative-distance paste)
};

// Block-data arrays the relative-distance paste reads for an empty event.
struct BlockView {
  real *const *target = nullptr;     // [var][block]
  int *const *nodeStart = nullptr;   // [var][node], nxyz + 1 entries
  int *const *nodeList = nullptr;    // [var][...]
};

// ---------------------------------------------------------------------------------------
// Everything the node core reads during one kernel call.

// One part of a data event: the grid its neighbours are read from, with its statuses and
// their flag rules, the search neighbourhoods that walk it, the training images its lags are
// scanned in with the distance settings of its variables, and its inequality data. The
// single-grid kernels and a level simulated on its own have one part, which is the core
// context itself.
struct EventPart {
  SimGridView grid;
  NeighbourhoodView nb;
  const TiView *ti = nullptr;
  int nti = 0;
  const VarSettings *var = nullptr;
  bool inequality = false;   // the part takes inequality slots and bounds
  real *const *ineqMin = nullptr;  // [v - nskipPath][node]
  real *const *ineqMax = nullptr;

  // Lower and upper bound of variable v (a path variable) at node k.
  real lower(int v, int k) const { return ineqMin[v - grid.nskipPath][k]; }
  real upper(int v, int k) const { return ineqMax[v - grid.nskipPath][k]; }
};

struct GridClaims;
class InformedIndex;

struct CoreContext : EventPart {
  const ZARN_IMAGE *pdfTrainImage = nullptr;
  BlockView block;
  const real *dataMean = nullptr;
  real *const *tiMean = nullptr;
  bool vectorPath = false;  // the main path is the variable-vector path
  ZARN_RANDCONTEXT *rc = nullptr;
  ZARN_PROGRESSMONITOR *pm = nullptr;
  ProgressCallback cb = nullptr;
  bool warnInRegion = false;  // inside a parallel region: warnings go through its lock, results ignored
  // claims and path positions of this grid's entries when the threads of a parallel frame
  // claim them, which a neighbour is read through; NULL for a grid the call only reads
  const GridClaims *claims = nullptr;
  // while a node may be put off (AheadRead): where a read that would wait for an earlier
  // neighbour not done yet leaves that neighbour's claim word instead
  const int **heldBy = nullptr;
  // the nodes the main path may find informed, which a gathering searches while they are few;
  // NULL: the offset list is walked
  const InformedIndex *informed = nullptr;
  // transform of the lags: mode (homothety != 0) + 2 (rotation != 0) and its sources
  int transformMode = 0;
  const ZARN_IMAGE *hImage[3] = {nullptr, nullptr, nullptr};
  const real *hValue[3] = {nullptr, nullptr, nullptr};
  const ZARN_IMAGE *angleImage[3] = {nullptr, nullptr, nullptr};
  const real *angleValue[3] = {nullptr, nullptr, nullptr};
};

// The node being simulated and what its simulation produced.
struct Node {
  int pos = 0;        // path position
  int entry = 0;      // path entry
  int v = 0;          // variable (0 for the vector path)
  int i = 0;          // node index in the grid
  int ix = 0, iy = 0, iz = 0;
  int t = 0;          // training image
  bool vector = false;
  bool ineq = false;  // the node carries inequality data
  // outcome
  int m = 0;          // retained training-image node
  real error = 0.0;
  int scanCount = 0;
  bool fallback = false;
};

}  // namespace zarn::detail::sim

#endif
