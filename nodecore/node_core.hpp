// The node core of the pattern-search simulation kernels: data event, training-image choice,
// stride, scan, candidate error with early drop, fallback to a random node, paste and flags.
//
// Why one core. Every kernel of the library simulates a node the same way; they differ in a
// few places only, and each of those places is a compile-time policy here rather than a copy:
//
//  * Transform: how the event lags map into the training image and which positions the scan
//    visits. FixedTransform maps the lags once per node and scans the window where the whole
//    mapped event lies inside the image. A per-candidate transform scans the whole image and
//    maps the lags anew while it scans: it supplies its own domain, redraws in onCounted
//    (each candidate that passed its tests) and refuses in inWindow the candidates outside
//    the window of the transform in force (VariableTransform, nodecore/variable_transform.hpp).
//    A transform also caps the candidates of a node (scanMax), hears which candidate became
//    the best (onBest) and, after the scan (afterScan), leaves in the slots the mapping the
//    retained node is read with; one transform object serves every node of a pass.
//  * Read: how a neighbour's value and a node status are read, and how a status is flagged.
//    PlainRead reads memory; AtomicRead reads and flags statuses atomically, and a node-parallel
//    kernel derives from it the rule that tells which neighbours its node may see.
//  * Stats: when the per-training-image statistics of a node are merged. DirectStats adds
//    them at once (serial kernels); a parallel kernel adds them under its lock.
//  * Terms: the constraint terms of the candidate error (probability, block data,
//    connectivity). Their hooks sit where the error adds them: a random rejection before
//    the pattern; per variable a term before the candidate mean, one after it and one after
//    the distance; a random rejection when a candidate is about to become the best; and
//    bookkeeping while the event is gathered (with an optional counting-only walk after it
//    is complete), once the node is prepared, when a candidate is retained and at the paste.
//    NoTerms makes them vanish at compile time, so the scan never pays for an unused term.
//    A term that reads the image around a random node asks slotInsideImage first.
//  * Parts: the data event of a node may span several grids (pyramid levels). OnePart, the
//    single grid, compiles away. EventParts (nodecore/event_parts.hpp) gathers every part in a
//    gathering order, scores each candidate over every part at its counterparts in an error
//    order with one early drop, and leaves the paste to the node's own grid; its transforms
//    map every part with the node's factors and angles.
//  * Scan sharing: a transform whose kSharedScan is set runs the scan of a node itself (the
//    threads share the candidates); halt and onBest let it stop a share early and note the
//    candidate index of its best.
//  * Grid and training-image windows: the core works on views (SimGridView, TiView) rather
//    than on image records, so a pyramid level or a cross-section hands in its own grid and
//    images without another code path. The grid of an event part carries its statuses: they
//    cover the simulated variables only (nskipPath and after; statusIndex is the one way to
//    them), the data event takes the variables from nskipCheck on, and a FlagCodec holds
//    the rule by which a status is flagged, restarted for a pass and picked for
//    re-simulation (single grid, pyramid level, step A, coarser level of the all-levels
//    walk). A training image that is the simulation grid is read
//    through SharedValues, single loads that a thread pasting into the grid cannot tear.
//
// The hot loop is the scan. Its work per candidate is: advance a mixed-radix cursor (no
// division), one qualification test, then per variable a loop over contiguous slot arrays
// (value, flat offset) with the early drop against the best error. For a categorical
// variable with uniform weights the floating sum -1 + w + w + ... depends only on the number
// of mismatches, so the core tabulates it once per node and counts mismatches as integers:
// the same additions in the same order, hence the same bits, without a floating add per
// slot; when that variable is alone, a tight loop scans it, on single-precision copies of
// the image and the event when every value converts exactly (equal then means equal).
// Nothing is allocated per node: every buffer is sized once per kernel call.
#ifndef ZARN_NODECORE_NODE_CORE_HPP
#define ZARN_NODECORE_NODE_CORE_HPP

#include <limits.h>
#include <float.h>
#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/random.h"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"
#include "neighbourhood/search_neighborhood.h"
#include "nodecore/scan_lanes.hpp"

namespace zarn::detail::sim {

// The first 10000 primes in increasing order.
extern const int kPrimeTable[10000];
constexpr int kPrimeCount = 10000;
constexpr int kMaxBoundDraws = 10000;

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
  const int *nneigh = nullptr;
  const double *density = nullptr;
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

  int alloc(int nvar, int capacity, Event *ev) {
    int err;
    const int cap = capacity > 0 ? capacity : 1;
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

// ---------------------------------------------------------------------------------------
// Policies.

// Reads neighbours and statuses as plain memory.
struct PlainRead {
  // value of variable v at node k, as node nd sees it
  static real value(const CoreContext &cx, const Node &, int v, int k) {
    return cx.grid.val[(size_t)v * cx.grid.nxyz + k];
  }
  // status of variable v (a path variable) at node k
  static int status(const EventPart &p, int v, int k) { return p.grid.status[p.grid.statusIndex(v, k)]; }
  // flags variable v at node k by the part's rule (self: the node itself on the main
  // one-by-one path); 1 when its status changed
  static int flag(const EventPart &p, int v, int k, bool self) {
    int *st = p.grid.status + p.grid.statusIndex(v, k);
    const int to = p.grid.codec.flagged(*st, p.inequality, self);
    if (to == *st) return 0;
    *st = to;
    return 1;
  }
};

// Reads statuses another thread may flag at the same time; a flag is a tested change made
// once, so an entry flagged by two threads counts once.
struct AtomicRead {
  static real value(const CoreContext &cx, const Node &, int v, int k) {
    return cx.grid.val[(size_t)v * cx.grid.nxyz + k];
  }
  static int status(const EventPart &p, int v, int k) {
    return __atomic_load_n(p.grid.status + p.grid.statusIndex(v, k), __ATOMIC_RELAXED);
  }
  static int flag(const EventPart &p, int v, int k, bool self) {
    int *st = p.grid.status + p.grid.statusIndex(v, k);
    int s = __atomic_load_n(st, __ATOMIC_RELAXED);
    for (;;) {
      const int to = p.grid.codec.flagged(s, p.inequality, self);
      if (to == s) return 0;
      if (__atomic_compare_exchange_n(st, &s, to, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) return 1;
    }
  }
};

// Issues warning `code` of a node: its stop code, or 0 inside a parallel region, where the
// callback's result is ignored.
inline int nodeWarning(const CoreContext &cx, int code) {
  if (!cx.warnInRegion) return issueWarning(cx.pm, cx.cb, code);
  issueWarningInParallel(cx.pm, cx.cb, code);
  return 0;
}

// Per-training-image statistics of one pass.
struct PassStats {
  int *nsim = nullptr, *nmarg = nullptr, *nabove = nullptr, *scanMin = nullptr, *scanMax = nullptr;
  real *errMin = nullptr, *errMax = nullptr, *errSum = nullptr, *scanSum = nullptr;
  bool enabled = false;
};

// Adds a node's statistics at once.
struct DirectStats {
  static void record(PassStats &s, const Node &nd, bool countMarginal) {
    if (!s.enabled) return;
    const int t = nd.t;
    s.nsim[t]++;
    if (countMarginal && nd.fallback) s.nmarg[t]++;
    int n = nd.scanCount;
    if (nd.error > 0.0) {
      s.nabove[t]++;
      if (nd.error < s.errMin[t]) s.errMin[t] = nd.error;
      if (nd.error > s.errMax[t]) s.errMax[t] = nd.error;
      s.errSum[t] += nd.error;
    } else {
      n++;
    }
    if (n < s.scanMin[t]) s.scanMin[t] = n;
    if (n > s.scanMax[t]) s.scanMax[t] = n;
    s.scanSum[t] += n;
  }
};

// Constraint terms that are not used: every hook is a no-op the compiler removes.
struct NoTerms {
  static constexpr bool kActive = false;
  // Gathering of variable v: its start; every informed neighbour met (entry j, value index
  // k) before it is used; every slot filled or overwritten; the completion of the event at
  // entry j (true goes on walking for counting only, each further informed neighbour going
  // to countOnly until it returns false); the end, where a term prepares v for the node.
  void beginGather(const Node &, int) {}
  void onInformed(const Node &, int, int, int) {}
  void onSlot(const Node &, int, int, int, int) {}
  bool onComplete(const Node &, int, int) { return false; }
  bool countOnly(const Node &, int, int, int) { return false; }
  void endGather(const Node &, int) {}
  // after the event and the training-image choice, before the stride
  void prepareNode(const Node &) {}
  // random test before the pattern of a candidate; true rejects it
  bool rejectFirst(const Node &, int) { return false; }
  // Terms of variable v for candidate m, in the order the error adds them: one before the
  // pattern mean (probability), one after it (block data, which reads the candidate mean
  // muC), then the distance, then one after the distance (connectivity). The first two
  // return false to drop the candidate against best.
  bool beforeMean(const Node &, int, int, real &, real) { return true; }
  bool beforeDistance(const Node &, int, int, real, real &, real) { return true; }
  void afterDistance(const Node &, int, int, real &) {}
  // random test of a candidate about to become the best; true rejects it
  bool rejectLast(const Node &, int) { return false; }
  // the candidate became the best, or the node took a random training-image node
  void onRetained(const Node &, int) {}
  // bookkeeping after the value of variable v was pasted
  void onPaste(const Node &, int, real) {}
  // Threaded kernels: other threads paste at the same time (shared updates under locks,
  // global counts kept pending until merged); the state the scan of a node reads, taken
  // from the terms object that prepared the node.
  void setThreaded(bool) {}
  void mergePending() {}
  void copyNodeState(const NoTerms &) {}
};

// The data event of a single grid: one part, the node's own. Every hook compiles away, and the
// scan keeps its tabulated single-variable path. EventParts (nodecore/event_parts.hpp) is the
// form with several parts.
struct OnePart {
  static constexpr bool kSingle = true;
  // after the training-image choice: the node's counterparts in the other parts
  static void beginNode(const Node &) {}
  // the event of every part, in the gathering order
  template <class Read, class Terms>
  static void gather(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms);
  // the events of the other parts centred and weighted
  static void normalise() {}
  // the counterparts of candidate m of training image t in every other part
  static void locate(int, int) {}
  // error of candidate m over every part, in the error order; false when dropped
  template <class P, class Terms>
  static bool candidateError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms,
                             int m, real best, real &e, P val);
  // the mismatch limits of the other parts for a new best
  static void updateLimits(real) {}
};

// ---------------------------------------------------------------------------------------
// Stride.

// Stride of the scan over N positions with at most M candidates on a Wx x Wy x Wz window.
inline int drawStride(int N, int M, int Wx, int Wy, int Wz, ZARN_RANDCONTEXT *rc) {
  const real t = (real)N / (real)M;
  const real s = ((real)Wx > t ? t : 0.0) + ((real)Wy > t ? (real)Wx * t : 0.0) +
                 ((real)Wz > t ? (real)Wx * (real)Wy * t : 0.0);
  const real tg = s > t ? s : t;
  const int64_t target = (int64_t)tg;
  int k0;
  if (target >= kPrimeTable[kPrimeCount - 1]) {
    k0 = kPrimeCount - 1;
  } else {
    int lo = 0, hi = kPrimeCount - 1;  // first prime >= target
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (kPrimeTable[mid] >= target) hi = mid; else lo = mid + 1;
    }
    k0 = lo;
  }
  int lo = k0, hi = k0 + 1, n = 1;
  int64_t P = kPrimeTable[k0];
  while (P <= N) {
    if (lo > 0) {
      lo--;
      n++;
      P *= kPrimeTable[lo];
      if (P > N) break;
    }
    if (hi < kPrimeCount) {
      n++;
      P *= kPrimeTable[hi];
    }
    hi++;
  }
  int p;
  do {
    p = kPrimeTable[lo + ZARNIntRand(0, n, rc)];
  } while (N % p == 0);
  if (p > N) p %= N;
  return p;
}

// ---------------------------------------------------------------------------------------
// Transform policy: lags mapped once per node, scan over the window of the mapped event.

// Rounds to the nearest integer, exact halves toward zero.
inline int roundHalfTowardZero(real x) {
  int t = (int)x;
  const real f = x - (real)t;
  if (f > 0.5) t++;
  else if (f < -0.5) t--;
  return t;
}

// Factors and angles of a lag transform: mode = (homothety != 0) + 2 (rotation != 0).
struct LagTransform {
  int mode = 0;
  real f[3] = {1.0, 1.0, 1.0};  // homothety factors (reciprocals of the ratios)
  real ang[3] = {0.0, 0.0, 0.0};  // azimuth, dip, plunge in radians
};

// Maps the lag of every slot into training image T by the transform lt (rotation, then
// scaling, each component rounded with exact halves toward zero) and keeps the box of the
// mapped lags, each bound starting at 0. Without a transform the lags stay as they are, read
// from the offsets of the image when the neighbourhood has them.
inline void mapEventLags(const CoreContext &cx_, const TiView &T, int t, const LagTransform &lt, Event &ev) {
  const int nvar = cx_.grid.nvar;
  ev.xmin = ev.xmax = ev.ymin = ev.ymax = ev.zmin = ev.zmax = 0;
  const int mode = lt.mode;
  const real *f = lt.f;
  real R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (mode & 2) {
    const real *ang = lt.ang;
    const real ca = cos(ang[0]), sa = sin(ang[0]), cb = cos(ang[1]), sb = sin(ang[1]);
    const real cc = cos(ang[2]), sc = sin(ang[2]);
    R[0] = ca * cc + sa * sb * sc; R[1] = -sa * cc + ca * sb * sc; R[2] = cb * sc;
    R[3] = sa * cb;                R[4] = ca * cb;                 R[5] = -sb;
    R[6] = -ca * sc + sa * sb * cc; R[7] = sa * sc + ca * sb * cc; R[8] = cb * cc;
  }
  for (int v = 0; v < nvar; v++) {
    const int nbi = cx_.nb.indexOfVar[v];
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx_.nb.sn[nbi];
    const int st = cx_.nb.start[nbi];
    const int *offTi = mode == 0 && cx_.nb.offsetTi != nullptr ? cx_.nb.offsetTi[t] + st : nullptr;
    for (int k = ev.varStart[v]; k < ev.varStart[v + 1]; k++) {
      const int j = ev.entry[k];
      int X = sn.ix[j], Y = sn.iy[j], Z = sn.iz[j];
      if (offTi != nullptr) {
        ev.offset[k] = offTi[j];
      } else {
        if (mode != 0) {
          real x = X, y = Y, z = Z;
          if (mode & 2) {
            const real rx = R[0] * x + R[1] * y + R[2] * z;
            const real ry = R[3] * x + R[4] * y + R[5] * z;
            const real rz = R[6] * x + R[7] * y + R[8] * z;
            x = rx; y = ry; z = rz;
          }
          if (mode & 1) {
            x = f[0] * x; y = f[1] * y; z = f[2] * z;
          }
          X = roundHalfTowardZero(x);
          Y = roundHalfTowardZero(y);
          Z = roundHalfTowardZero(z);
        }
        ev.offset[k] = X + T.nx * Y + T.nxy * Z;
      }
      ev.lagX[k] = X; ev.lagY[k] = Y; ev.lagZ[k] = Z;
      if (X < ev.xmin) ev.xmin = X;
      if (X > ev.xmax) ev.xmax = X;
      if (Y < ev.ymin) ev.ymin = Y;
      if (Y > ev.ymax) ev.ymax = Y;
      if (Z < ev.zmin) ev.zmin = Z;
      if (Z > ev.zmax) ev.zmax = Z;
    }
  }
}

// The fixed transform of node nd: its factors and angles read at the node.
inline LagTransform nodeLagTransform(const CoreContext &cx_, const Node &nd) {
  LagTransform lt;
  lt.mode = cx_.transformMode;
  if (lt.mode & 1)
    for (int a = 0; a < 3; a++)
      lt.f[a] = cx_.hImage[a] != nullptr ? cx_.hImage[a]->var[nd.i] : cx_.hValue[a][0];
  if (lt.mode & 2)
    for (int a = 0; a < 3; a++)
      lt.ang[a] = cx_.angleImage[a] != nullptr ? cx_.angleImage[a]->var[nd.i] : cx_.angleValue[a][0];
  return lt;
}

// Defaults of the scan hooks: the node core scans, never stops a scan early.
struct TransformHooks {
  static constexpr bool kSharedScan = false;
  static constexpr bool halt(int) { return false; }
  static void onBest(int) {}
};

struct FixedTransform : TransformHooks {
  // scan domain of the node
  int N = 0, Wx = 0, Wy = 0, Wz = 0;
  int origin = 0, nx = 0, nxy = 0;
  // mixed-radix cursor and stride split along the window axes
  int cx = 0, cy = 0, cz = 0, px = 0, py = 0, pz = 0;

  // Maps the lags of every slot into training image nd.t; false when the window is empty.
  bool mapNode(const CoreContext &cx_, const Node &nd, Event &ev) {
    const TiView &T = cx_.ti[nd.t];
    mapEventLags(cx_, T, nd.t, nodeLagTransform(cx_, nd), ev);
    Wx = T.nx + ev.xmin - ev.xmax;
    Wy = T.ny + ev.ymin - ev.ymax;
    Wz = T.nz + ev.zmin - ev.zmax;
    if (Wx < 1 || Wy < 1 || Wz < 1) return false;
    N = Wx * Wy * Wz;
    nx = T.nx;
    nxy = T.nxy;
    origin = -ev.xmin - ev.ymin * T.nx - ev.zmin * T.nxy;
    return true;
  }
  // Places the cursor on window position c and splits the stride along the axes.
  void start(int c, int stride) {
    const int wxy = Wx * Wy;
    cz = c / wxy;
    cy = (c % wxy) / Wx;
    cx = (c % wxy) % Wx;
    pz = stride / wxy;
    py = (stride % wxy) / Wx;
    px = (stride % wxy) % Wx;
  }
  // Training-image node of the cursor; every window position is a candidate.
  int candidateNode() const { return origin + cx + cy * nx + cz * nxy; }
  // Moves the cursor to (c + stride) mod N without dividing.
  void advance() {
    cx += px;
    int carry = cx >= Wx;
    cx -= carry ? Wx : 0;
    cy += py + carry;
    carry = cy >= Wy;
    cy -= carry ? Wy : 0;
    cz += pz + carry;
    cz -= cz >= Wz ? Wz : 0;
  }
  // the lags stay as mapped for the whole node, and every position lies in the window
  void onCounted(const CoreContext &, const Node &, Event &) {}
  static constexpr bool inWindow(int) { return true; }
  static constexpr bool kEveryPositionInWindow = true;
  // candidates of the node: never more than the window holds
  int scanMax(int limit) const { return limit < N ? limit : N; }
  // the lags of the slots are the mapping of the retained candidate already
  void afterScan(const CoreContext &, const Node &, Event &) {}
};

// ---------------------------------------------------------------------------------------
// Data event.

// Gathers the data event of node nd for every variable (main path: with bound slots and
// their replacement; post-processing: informed neighbours only).
template <class Read, class Terms>
void gatherEvent(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms) {
  const SimGridView &g = cx.grid;
  const bool allowBounds = pp.mainPath && cx.inequality;
  ev.varStart[0] = 0;
  for (int v = 0; v < g.nvar; v++) {
    const int base = ev.varStart[v];
    if (v < g.nskipCheck) {
      // a variable before the checked ones stays out of the event
      ev.hasBound[v] = FALSE;
      ev.varStart[v + 1] = base;
      continue;
    }
    const int nbi = cx.nb.indexOfVar[v];
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx.nb.sn[nbi];
    const int *off = cx.nb.offset + cx.nb.start[nbi];
    const bool unif = cx.nb.weightUnifFlag[v] != 0;
    const VarSettings &vs = cx.var[v];
    const double d = pp.density[v];
    const int nmax = pp.nneigh[v];
    const double pmax = vs.maxPropIneq;
    // only a simulated variable has statuses, and with them bounds
    const bool withStatus = g.hasStatus(v);
    const bool boundsOfV = allowBounds && withStatus;
    int c = 0, q = 0, r = -1;
    bool hasBound = false;
    if (pp.mainPath) terms.beginGather(nd, v);
    // Thinning draw of entry j: passes when (j + 1) d - c > u; no draw for j = 0 or d = 1.
    auto passes = [&](int j) -> bool {
      if (d == 1.0 || j == 0) return true;
      const real u = ZARNDoubleRand(0, cx.rc);
      return (real)(j + 1) * d - (real)c > u;
    };
    // The event of v is complete at entry j: true ends the walk, unless a term goes on counting.
    bool countingOnly = false;
    auto complete = [&](int j) {
      if (pp.mainPath && terms.onComplete(nd, v, j)) {
        countingOnly = true;
        return false;
      }
      return true;
    };
    auto lastBoundBelow = [&](int from) {
      int s = from;
      while (s >= 0 && ev.kind[base + s] == 0) s--;
      return s;
    };
    for (int j = 0; j < sn.size; j++) {
      const int ix = nd.ix + sn.ix[j], iy = nd.iy + sn.iy[j], iz = nd.iz + sn.iz[j];
      if (ix < 0 || ix >= g.nx || iy < 0 || iy >= g.ny || iz < 0 || iz >= g.nz) continue;
      const int k = nd.i + off[j];
      const real x = Read::value(cx, nd, v, k);
      if (countingOnly) {
        // after the event is complete, a term may go on counting the informed neighbours
        if (x != ZARN_MISSING_VALUE && !terms.countOnly(nd, v, j, k)) break;
        continue;
      }
      if (pp.mainPath && x != ZARN_MISSING_VALUE) terms.onInformed(nd, v, j, k);
      const int s = boundsOfV ? Read::status(cx, v, k) : 0;
      if (x != ZARN_MISSING_VALUE) {
        if (passes(j)) {
          real w = 0.0;
          if (!unif) {
            w = sn.weight[j];
            if (withStatus && Read::status(cx, v, k) <= 0) w = w * vs.conditioningWeight;
          }
          if (r < 0) {
            const int slot = base + c;
            ev.kind[slot] = 0; ev.value[slot] = x; ev.entry[slot] = j; ev.weight[slot] = w;
            c++;
            if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
            if (c >= nmax) {
              if ((double)q / (double)c > pmax) { r = lastBoundBelow(c - 1); continue; }
              if (complete(j)) break;
              continue;
            }
          } else {
            const int slot = base + r;
            ev.kind[slot] = 0; ev.value[slot] = x; ev.entry[slot] = j; ev.weight[slot] = w;
            q--;
            if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
            if ((double)q / (double)c > pmax) { r = lastBoundBelow(r - 1); continue; }
            if (complete(j)) break;
            continue;
          }
          continue;
        }
        // a simulated bounded node that failed the draw may still enter as a bound
        if (!(boundsOfV && s < 0 && r == -1)) continue;
        if (!passes(j)) continue;
      } else {
        if (!(boundsOfV && s < 0 && r == -1)) continue;
        if (!passes(j)) continue;
      }
      {
        // bound slot
        const int slot = base + c;
        const int kind = (-s) % 4;
        const int node = k;  // value index within variable v
        ev.kind[slot] = kind;
        ev.value[slot] = x;
        ev.lo[slot] = (kind == 1 || kind == 3) ? cx.lower(v, node) : 0.0;
        ev.hi[slot] = (kind == 2 || kind == 3) ? cx.upper(v, node) : 0.0;
        ev.entry[slot] = j;
        ev.weight[slot] = unif ? 0.0 : sn.weight[j] * vs.conditioningWeight;
        hasBound = true;
        q++;
        c++;
        if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
        if (c >= nmax) {
          if ((double)q / (double)c > pmax) { r = c - 1; continue; }
          if (complete(j)) break;
          continue;
        }
      }
    }
    // a replaced bound slot leaves the event: recount whether bounds remain
    if (hasBound) {
      hasBound = false;
      for (int s2 = 0; s2 < c; s2++) hasBound = hasBound || ev.kind[base + s2] != 0;
    }
    ev.hasBound[v] = hasBound;
    ev.varStart[v + 1] = base + c;
    if (pp.mainPath) terms.endGather(nd, v);
  }
}

template <class Read, class Terms>
inline void OnePart::gather(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms) {
  gatherEvent<Read>(cx, pp, nd, ev, terms);
}

// Centres the event values and normalises the weights of every variable.
inline void normaliseEvent(const CoreContext &cx, const PassParams &pp, Event &ev) {
  for (int v = 0; v < cx.grid.nvar; v++) {
    const int b = ev.varStart[v], e = ev.varStart[v + 1], n = e - b;
    const VarSettings &vs = cx.var[v];
    ev.useTable[v] = FALSE;
    ev.valueFloatExact[v] = FALSE;
    ev.mean[v] = 0.0;
    if (n == 0) continue;
    const real invThr = pp.invThreshold[v];
    const real countInv = 1.0 / n;
    if (vs.relative) {
      real s = 0.0;
      for (int k = b; k < e; k++) s += ev.value[k];
      const real mu = countInv * s;
      ev.mean[v] = mu;
      for (int k = b; k < e; k++) ev.value[k] = ev.value[k] - mu;
    }
    const bool thrInside = vs.distanceType == 0 || vs.distanceType == 1 || vs.distanceType == 4;
    if (cx.nb.weightUnifFlag[v]) {
      ev.unifWeight[v] = thrInside ? invThr * countInv : countInv;
      if (vs.distanceType == 0 && !ev.hasBound[v]) {
        // r = -1 + w + ... + w for m mismatches: the sum the slot loop would form
        real *tab = ev.mismatchTable + (size_t)v * (ev.capacity + 1);
        real r = 0.0 - 1.0;
        tab[0] = r;
        for (int m = 1; m <= n; m++) {
          r += ev.unifWeight[v] * 1.0;
          tab[m] = r;
        }
        ev.useTable[v] = TRUE;
        ev.mismatchLimit[v] = n;
        bool exact = true;
        for (int k = b; k < e && exact; k++) {
          exact = fitsFloatExactly(ev.value[k]);
          if (exact) ev.valueFloat[k] = (float)ev.value[k];
        }
        ev.valueFloatExact[v] = exact;
      }
    } else {
      real S = 0.0;
      for (int k = b; k < e; k++) S += ev.weight[k];
      const real Sinv = 1.0 / S;
      for (int k = b; k < e; k++)
        ev.weight[k] = thrInside ? ev.weight[k] * invThr * Sinv : ev.weight[k] * Sinv;
    }
  }
}

// Largest mismatch count whose tabulated error does not exceed best.
inline void updateMismatchLimits(const Event &ev, int nvar, real best) {
  for (int v = 0; v < nvar; v++) {
    if (!ev.useTable[v]) continue;
    const real *tab = ev.mismatchTable + (size_t)v * (ev.capacity + 1);
    const int n = ev.varStart[v + 1] - ev.varStart[v];
    int lim = -1;
    while (lim < n && tab[lim + 1] <= best) lim++;
    ev.mismatchLimit[v] = lim;
  }
}

// ---------------------------------------------------------------------------------------
// Candidate error.

// Pattern mean of the candidate for a relative distance.
template <class P>
inline real candidateMean(const Event &ev, int b, int e, P tp, bool tiHasMissing) {
  if (tiHasMissing) {
    real s = 0.0;
    int n = 0;
    for (int k = b; k < e; k++) {
      const real x = tp[ev.offset[k]];
      if (x != ZARN_MISSING_VALUE) { s += x; n++; }
    }
    return n > 0 ? s / n : 0.0;
  }
  real s = 0.0;
  for (int k = b; k < e; k++) s += tp[ev.offset[k]];
  return (1.0 / (e - b)) * s;
}

// Difference of slot k for a candidate value x: indicator (type 0) or deviation.
inline real slotDeviation(const Event &ev, int k, real x, real muC, bool relative) {
  switch (ev.kind[k]) {
    case 0:
      return relative ? ev.value[k] - x + muC : ev.value[k] - x;
    case 1: {
      const real a = ev.lo[k] - x;
      return a > 0.0 ? a : 0.0;
    }
    case 2: {
      const real a = x - ev.hi[k];
      return a > 0.0 ? a : 0.0;
    }
    default: {
      const real a = ev.lo[k] - x, b = x - ev.hi[k];
      real m = a > b ? a : b;
      return m > 0.0 ? m : 0.0;
    }
  }
}

inline bool slotMismatch(const Event &ev, int k, real x) {
  switch (ev.kind[k]) {
    case 0: return ev.value[k] != x;
    case 1: return ev.lo[k] > x;
    case 2: return x > ev.hi[k];
    default: return x < ev.lo[k] || x > ev.hi[k];
  }
}

// Adds the tabulated categorical term of variable v (uniform weights, exact slots, entered
// with e = 0): mismatches counted as integers, dropped past the count the best allows.
template <class P>
inline bool addMismatchTerm(const Event &ev, int v, P tp, real &e) {
  const int b = ev.varStart[v], end = ev.varStart[v + 1];
  const int *off = ev.offset;
  const real *val = ev.value;
  const int lim = ev.mismatchLimit[v];
  int mm = 0;
  for (int k = b; k < end; k++) {
    mm += tp[off[k]] != val[k];
    if (mm > lim) return false;
  }
  const real r = ev.mismatchTable[(size_t)v * (ev.capacity + 1) + mm];
  if (r > e) e = r;
  return true;
}

// Adds the distance term of variable v for the candidate whose values start at tp (variable
// v of the image, shifted to the candidate node); false when the candidate is dropped.
template <class P>
inline bool addDistanceTerm(const Event &ev, const VarSettings &vs, real invThr, bool unif, int v, P tp, real muC,
                            real &e, real best) {
  const int b = ev.varStart[v], end = ev.varStart[v + 1];
  const int *off = ev.offset;
  const real uw = ev.unifWeight[v];
  switch (vs.distanceType) {
    case 0: {
      real r = e - 1.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        r += w * (slotMismatch(ev, k, tp[off[k]]) ? 1.0 : 0.0);
        if (r > best) return false;
      }
      if (r > e) e = r;
      return true;
    }
    case 1: {
      real r = e - 1.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        r += w * fabs(slotDeviation(ev, k, tp[off[k]], muC, vs.relative));
        if (r > best) return false;
      }
      if (r > e) e = r;
      return true;
    }
    case 2: {
      real S = 0.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        const real d = slotDeviation(ev, k, tp[off[k]], muC, vs.relative);
        S += w * (d * d);
      }
      const real r = e - 1.0 + sqrt(S) * invThr;
      if (r > best) return false;
      if (r > e) e = r;
      return true;
    }
    case 3: {
      real S = 0.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        const real d = fabs(slotDeviation(ev, k, tp[off[k]], muC, vs.relative));
        if (ev.kind[k] != 0 && d == 0.0) continue;
        S += w * pow(d, vs.power);
      }
      const real r = e - 1.0 + pow(S, vs.powerInv) * invThr;
      if (r > best) return false;
      if (r > e) e = r;
      return true;
    }
    default: {
      real D = 0.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        const real a = w * fabs(slotDeviation(ev, k, tp[off[k]], muC, vs.relative));
        if (a > D) D = a;
      }
      const real r = e - 1.0 + D;
      if (r > best) return false;
      if (r > e) e = r;
      return true;
    }
  }
}

// Adds the distance term of variable v, tabulated when it can be; false when dropped.
template <class P>
inline bool addVariableTerm(const Event &ev, const VarSettings &vs, real invThr, bool unif, int v, P tp, real muC,
                            real &e, real best) {
  if (ev.useTable[v] && e == 0.0) return addMismatchTerm(ev, v, tp, e);
  return addDistanceTerm(ev, vs, invThr, unif, v, tp, muC, e, best);
}

// Adds to e the error of candidate m over every variable of the part cx (the error of the
// parts before it already in e), the image's values read through val (a plain pointer or
// SharedValues); false when the candidate is dropped.
template <class P, class Terms>
inline bool addPartError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms,
                         int m, real best, real &e, P val) {
  const TiView &T = cx.ti[nd.t];
  for (int v = 0; v < cx.grid.nvar; v++) {
    const VarSettings &vs = cx.var[v];
    const P tp = val + ((ptrdiff_t)v * T.nxyz + m);
    const int n = ev.varStart[v + 1] - ev.varStart[v];
    if (pp.mainPath && !terms.beforeMean(nd, v, m, e, best)) return false;
    real muC = 0.0;
    if (vs.relative && n > 0) {
      muC = candidateMean(ev, ev.varStart[v], ev.varStart[v + 1], tp, T.missingCount[v] > 0);
      ev.candMean[v] = muC;
    }
    if (pp.mainPath && !terms.beforeDistance(nd, v, m, muC, e, best)) return false;
    if (n > 0 && !addVariableTerm(ev, vs, pp.invThreshold[v], cx.nb.weightUnifFlag[v] != 0, v, tp, muC, e, best))
      return false;
    if (pp.mainPath) terms.afterDistance(nd, v, m, e);
  }
  return true;
}

// Error of candidate m over every variable, the image's values read through val (a plain
// pointer or SharedValues); false when the candidate is dropped.
template <class P, class Terms>
inline bool candidateError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev,
                           Terms &terms, int m, real best, real &e, P val) {
  e = 0.0;
  return addPartError(cx, pp, nd, ev, terms, m, best, e, val);
}

template <class P, class Terms>
inline bool OnePart::candidateError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev,
                                    Terms &terms, int m, real best, real &e, P val) {
  return zarn::detail::sim::candidateError(cx, pp, nd, ev, terms, m, best, e, val);
}

// ---------------------------------------------------------------------------------------
// Qualification of candidates and random nodes.

// Bounds the retained value of the node must honour: the node's own variable (one-by-one)
// or every uninformed bounded variable of the node (vector). Sized nvar once per call.
struct NodeBounds {
  int count = 0;
  int *var = nullptr;
  int *kind = nullptr;
  real *lo = nullptr;
  real *hi = nullptr;
};

struct NodeBoundBuffers {
  WorkArray<int> var, kind;
  WorkArray<real> lo, hi;
  int alloc(int nvar, NodeBounds *nb) {
    int err;
    if ((err = var.allocCount(nvar)) || (err = kind.allocCount(nvar)) || (err = lo.allocCount(nvar)) ||
        (err = hi.allocCount(nvar)))
      return err;
    nb->var = var.get();
    nb->kind = kind.get();
    nb->lo = lo.get();
    nb->hi = hi.get();
    return 0;
  }
};

// Collects the bounds of node nd.
template <class Read = PlainRead>
void collectNodeBounds(const CoreContext &cx, const Node &nd, NodeBounds &b) {
  b.count = 0;
  if (!nd.ineq) return;
  const SimGridView &g = cx.grid;
  const int v0 = nd.vector ? g.nskipPath : nd.v, v1 = nd.vector ? g.nvar : nd.v + 1;
  for (int v = v0; v < v1; v++) {
    const int s = Read::status(cx, v, nd.i);
    if (s >= 0) continue;
    if (nd.vector && g.val[(size_t)v * g.nxyz + nd.i] != ZARN_MISSING_VALUE) continue;
    const int kind = (-s) % 4;
    if (kind == 0) continue;
    b.var[b.count] = v;
    b.kind[b.count] = kind;
    // a variable bounded on one side only has no array for the other side
    b.lo[b.count] = (kind == 1 || kind == 3) ? cx.lower(v, nd.i) : 0.0;
    b.hi[b.count] = (kind == 2 || kind == 3) ? cx.upper(v, nd.i) : 0.0;
    b.count++;
  }
}

// True when every bound holds at training-image node m, the image's values read through val.
template <class P>
inline bool boundsHold(const TiView &T, P val, const NodeBounds &b, int m) {
  for (int q = 0; q < b.count; q++) {
    const real y = val[(ptrdiff_t)b.var[q] * T.nxyz + m];
    const int kind = b.kind[q];
    if ((kind == 1 || kind == 3) && b.lo[q] > y) return false;
    if ((kind == 2 || kind == 3) && y > b.hi[q]) return false;
  }
  return true;
}

// Draws a random training-image node for node nd; the code of a warning that ends the run,
// or -547/-548 when the image has no informed node to draw.
inline int drawRandomNode(const CoreContext &cx, const PassParams &pp, const Node &nd,
                          const NodeBounds &b, int *out) {
  const TiView &T = cx.ti[nd.t];
  const bool bounded = b.count > 0;
  int m = 0;
  bool ok = true;
  // the draws below stop only on an informed node, so one must exist
  auto informed = [&](int node) {
    return nd.vector ? !(T.nodeMissingFlag != nullptr && __atomic_load_n(T.nodeMissingFlag + node, __ATOMIC_RELAXED))
                     : loadValue(T.val + (size_t)nd.v * T.nxyz + node) != ZARN_MISSING_VALUE;
  };
  const bool hasMissing = nd.vector ? T.nodeMissingCount > 0 : T.missingCount[nd.v] > 0;
  if (!hasMissing) {
    m = ZARNIntRand(0, T.nxyz, cx.rc);
    if (bounded) {
      int draws = 1;
      while (!(ok = boundsHold(T, SharedValues{T.val}, b, m)) && draws < kMaxBoundDraws) {
        m = ZARNIntRand(0, T.nxyz, cx.rc);
        draws++;
      }
    }
  } else {
    const int empty = nd.vector ? -kErrInvalidTrainingImageNoNode : -kErrInvalidTrainingImageNoInformed;
    if (nd.vector ? T.nodeMissingCount >= T.nxyz : T.missingCount[nd.v] >= T.nxyz) return empty;
    int draws = 0, misses = 0;
    for (;;) {
      m = ZARNIntRand(0, T.nxyz, cx.rc);
      draws++;
      if (!informed(m)) {
        // counts that promise an informed node the image lacks would keep the draws going for
        // ever: after many misses, one look at the whole image settles it
        if (++misses == kMaxBoundDraws) {
          int k = 0;
          while (k < T.nxyz && !informed(k)) k++;
          if (k == T.nxyz) return empty;
        }
        continue;
      }
      if (!bounded || (ok = boundsHold(T, SharedValues{T.val}, b, m))) break;
      if (draws >= kMaxBoundDraws) break;
    }
  }
  *out = m;
  if (bounded && !ok) return nodeWarning(cx, pp.warnBounds);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Scan.

// Scan of one tabulated categorical variable with nothing else to test: the decisions of
// the general scan, with the error's drop bound folded into an integer mismatch limit,
// tightened to the counts that could still improve on the best (a candidate that cannot
// changes nothing either way). Blocks of candidates are counted in vector lanes when the
// form f has them. Returns the number of candidates counted.
template <class V, class Transform>
int scanMismatchOnly(const V *tiv, const V *val, const int *off, int n, const real *tab, Transform &tr, int M,
                     real &best, int &bestNode, LaneForm f = scanLaneForm()) {
  if (f != LaneForm::kScalar && n > 0) return scanMismatchLanes(f, tiv, val, off, n, tab, tr, M, best, bestNode);
  int lim = n;
  int k = 0;
  for (; k < M; k++, tr.advance()) {
    if (tr.halt(k)) break;
    const V *tp = tiv + tr.candidateNode();
    int mm = 0, j = 0;
    for (; j < n; j++) {
      mm += tp[off[j]] != val[j];
      if (mm > lim) break;
    }
    if (j < n) continue;
    const real e = tab[mm] > 0.0 ? tab[mm] : 0.0;
    if (!(e < best)) continue;
    best = e;
    bestNode = (int)(tp - tiv);
    tr.onBest(k);
    if (e == 0.0) break;
    while (lim >= 0 && !((tab[lim] > 0.0 ? tab[lim] : 0.0) < best)) lim--;
  }
  return k;
}

// Scans node nd, its event made of the parts `parts`; best is ZARN_INFINITY on return when no
// candidate was kept.
template <class Transform, class Terms, class Parts>
void scanNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, const NodeBounds &b,
              Transform &tr, Terms &terms, Parts &parts, int M, real &best, int &bestNode) {
  const TiView &T = cx.ti[nd.t];
  const int nvar = cx.grid.nvar;
  const bool vectorTest = nd.vector && T.nodeMissingCount > 0;
  const bool varTest = !nd.vector && T.missingCount[nd.v] > 0;
  const bool anyRelative = [&] {
    for (int v = 0; v < nvar; v++)
      if (cx.var[v].relative) return true;
    return false;
  }();
  best = ZARN_INFINITY;
  bestNode = 0;
  int k = 0;
  if (Parts::kSingle && nvar == 1 && ev.useTable[0] && !Terms::kActive && !vectorTest && !varTest &&
      b.count == 0 && Transform::kEveryPositionInWindow && !T.isSimGrid) {
    // One tabulated categorical variable and nothing else. Single-precision copies compare
    // alike when every value they hold converts exactly, and halve the bytes the scan reads.
    const int n = ev.varStart[1];
    const float *tivF = T.valFloat != nullptr ? T.valFloat[0] : nullptr;
    RowPlan plan;
    if (T.codes != nullptr && T.codes[0].code != nullptr && n > 0 &&
        planRows(T.codes[0], ev.value, ev.offset, ev.lagX, ev.lagY, ev.lagZ, n, plan)) {
      // the rows follow the window cursor of a transform that maps the lags once per node
      if constexpr (Transform::kEveryPositionInWindow)
        k = scanMismatchRows(T.codes[0].code, plan, n, ev.mismatchTable, tr, M, best, bestNode);
    } else if (tivF != nullptr && ev.valueFloatExact[0])
      k = scanMismatchOnly(tivF, ev.valueFloat, ev.offset, n, ev.mismatchTable, tr, M, best, bestNode);
    else
      k = scanMismatchOnly(T.val, ev.value, ev.offset, n, ev.mismatchTable, tr, M, best, bestNode);
    nd.scanCount = k;
    return;
  }
  // the general scan, on the image's values as a plain pointer or as SharedValues
  k = withImageValues(T.isSimGrid, T.val, [&](auto val) {
    const auto varVal = val + (ptrdiff_t)nd.v * T.nxyz;
    int c = 0;
    for (; c < M; c++, tr.advance()) {
      if (tr.halt(c)) break;
      const int m = tr.candidateNode();
      if (vectorTest && __atomic_load_n(T.nodeMissingFlag + m, __ATOMIC_RELAXED)) continue;
      if (varTest && varVal[m] == ZARN_MISSING_VALUE) continue;
      if (b.count > 0 && !boundsHold(T, val, b, m)) continue;
      if (pp.mainPath && terms.rejectFirst(nd, m)) continue;
      tr.onCounted(cx, nd, ev);
      if (!tr.inWindow(m)) continue;
      parts.locate(nd.t, m);
      real e;
      if (!parts.candidateError(cx, pp, nd, ev, terms, m, best, e, val)) continue;
      if (!(e < best)) continue;
      if (pp.mainPath && terms.rejectLast(nd, m)) continue;
      if (pp.mainPath) terms.onRetained(nd, m);
      if (anyRelative)
        for (int v = 0; v < nvar; v++) ev.bestCandMean[v] = ev.candMean[v];
      bestNode = m;
      best = e;
      tr.onBest(c);
      if (e == 0.0) break;
      updateMismatchLimits(ev, nvar, best);
      parts.updateLimits(best);
    }
    return c;
  });
  nd.scanCount = k;
}

// Scans node nd of a single grid.
template <class Transform, class Terms>
void scanNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, const NodeBounds &b,
              Transform &tr, Terms &terms, int M, real &best, int &bestNode) {
  OnePart one;
  scanNode(cx, pp, nd, ev, b, tr, terms, one, M, best, bestNode);
}

// Whether training-image node m shifted by the mapped lag of slot k lies inside image T.
// Around a random node the event need not fit, so a term that reads the image at a slot's
// offset from the retained node (connectivity labels at the paste) asks this first and
// counts a slot outside as unmatched.
inline bool slotInsideImage(const TiView &T, const Event &ev, int k, int m) {
  const int x = m % T.nxy % T.nx + ev.lagX[k], y = (m % T.nxy) / T.nx + ev.lagY[k], z = m / T.nxy + ev.lagZ[k];
  return x >= 0 && x < T.nx && y >= 0 && y < T.ny && z >= 0 && z < T.nz;
}

// ---------------------------------------------------------------------------------------
// Paste and flags.

// Output maps of the main path (NULL when not asked for).
struct OutputMaps {
  real *error = nullptr;
  real *tiNode = nullptr;
  real *tiIndex = nullptr;
};

// Weighted mean of the block targets around node nd (inverse squared node distance).
inline real blockTargetMean(const CoreContext &cx, int v, const Node &nd) {
  const SimGridView &g = cx.grid;
  const int *start = cx.block.nodeStart[v];
  const int *list = cx.block.nodeList[v];
  const real *target = cx.block.target[v];
  real sw = 0.0, s = 0.0;
  for (int j = 0; j < g.nxyz; j++) {
    if (start[j] == start[j + 1]) continue;
    const int dz = j / g.nxy - nd.iz, dy = (j % g.nxy) / g.nx - nd.iy, dx = j % g.nxy % g.nx - nd.ix;
    const real d2 = (real)dx * dx + (real)dy * dy + (real)dz * dz;
    const real w = j == nd.i ? 1.0 / 0.2 : 1.0 / d2;
    for (int q = start[j]; q < start[j + 1]; q++) {
      s += w * target[list[q]];
      sw += w;
    }
  }
  return sw > 0.0 ? s / sw : 0.0;
}

// Value of variable v pasted at node nd from training-image node nd.m.
inline real pasteValue(const CoreContext &cx, const Node &nd, const Event &ev, int v) {
  const TiView &T = cx.ti[nd.t];
  const real y = loadValue(T.val + (size_t)v * T.nxyz + nd.m);
  const VarSettings &vs = cx.var[v];
  if (!vs.relative) return y;
  real muC, muE;
  if (ev.varStart[v + 1] > ev.varStart[v]) {
    muE = ev.mean[v];
    muC = !nd.fallback ? ev.bestCandMean[v] : (vs.blockData ? y : cx.tiMean[nd.t][v]);
  } else if (vs.blockData) {
    muC = y;
    muE = blockTargetMean(cx, v, nd);
  } else {
    muC = cx.tiMean[nd.t][v];
    muE = cx.dataMean[v] == ZARN_MISSING_VALUE ? 0.0 : cx.dataMean[v];
  }
  return y - muC + muE;
}

// Pastes the retained value(s) of node nd, writes the maps and flags a badly matched node.
template <class Terms, class Read = PlainRead>
int pasteNode(const CoreContext &cx, const PassParams &pp, const Node &nd, const Event &ev, Terms &terms,
              const OutputMaps &maps) {
  const SimGridView &g = cx.grid;
  const TiView &T = cx.ti[nd.t];
  if (!nd.vector) {
    const size_t e = (size_t)nd.v * g.nxyz + nd.i;
    const real x = pasteValue(cx, nd, ev, nd.v);
    storeValue(g.val + e, x);
    if (pp.mainPath) {
      terms.onPaste(nd, nd.v, x);
      // the maps are indexed like the path entries
      if (maps.error != nullptr) maps.error[nd.entry] = nd.error;
      if (maps.tiNode != nullptr) maps.tiNode[nd.entry] = nd.m;
    }
  } else {
    for (int v = g.nskipPath; v < g.nvar; v++) {
      const size_t e = (size_t)v * g.nxyz + nd.i;
      if (Read::status(cx, v, nd.i) == 0) continue;
      const real x = pasteValue(cx, nd, ev, v);
      storeValue(g.val + e, x);
      if (pp.mainPath) terms.onPaste(nd, v, x);
    }
    if (T.isSimGrid && T.nodeMissingFlag != nullptr) __atomic_store_n(T.nodeMissingFlag + nd.i, (BOOLEAN)FALSE, __ATOMIC_RELAXED);
    if (pp.mainPath) {
      if (maps.error != nullptr) maps.error[nd.i] = nd.error;
      if (maps.tiNode != nullptr) maps.tiNode[nd.i] = nd.m;
    }
  }
  if (!(nd.error > pp.tolerance)) return 0;
  int flagged = 0;
  if (!nd.vector) {
    flagged += Read::flag(cx, nd.v, nd.i, pp.mainPath);
  } else {
    for (int v = g.nskipPath; v < g.nvar; v++) flagged += Read::flag(cx, v, nd.i, false);
  }
  // the neighbours of the event, of the simulated variables only
  for (int v = g.nskipPath; v < g.nvar; v++) {
    const int nbi = cx.nb.indexOfVar[v];
    const int *off = cx.nb.offset + cx.nb.start[nbi];
    for (int k = ev.varStart[v]; k < ev.varStart[v + 1]; k++)
      flagged += Read::flag(cx, v, nd.i + off[ev.entry[k]], false);
  }
  return flagged;
}

// ---------------------------------------------------------------------------------------
// One node, from the training-image choice to the flags.

// Splits path entry `entry` at position pos into variable, node and coordinates (a
// one-by-one entry counts the variables from the first simulated one).
inline void decodeNode(const SimGridView &g, bool vector, int pos, int entry, Node &nd) {
  nd.pos = pos;
  nd.entry = entry;
  nd.vector = vector;
  nd.v = vector ? 0 : entry / g.nxyz + g.nskipPath;
  nd.i = vector ? entry : entry % g.nxyz;
  nd.iz = nd.i / g.nxy;
  nd.iy = (nd.i % g.nxy) / g.nx;
  nd.ix = nd.i % g.nxy % g.nx;
}

// Chooses the training image of node nd from the pdf of the images at the node.
inline int chooseTrainingImage(const CoreContext &cx, const Node &nd) {
  if (cx.nti <= 1) return 0;
  const real u = ZARNDoubleRand(0, cx.rc);
  const real *pdf = cx.pdfTrainImage->var;
  const int n = cx.pdfTrainImage->grid->nxyz;
  real sum = 0.0;
  for (int t = 0; t < cx.nti - 1; t++) {
    sum += pdf[(size_t)t * n + nd.i];
    if (u < sum) return t;
  }
  return cx.nti - 1;
}

// Whether node nd carries inequality data.
template <class Read = PlainRead>
bool nodeHasInequality(const CoreContext &cx, const Node &nd) {
  if (!cx.inequality) return false;
  const SimGridView &g = cx.grid;
  if (!nd.vector) return Read::status(cx, nd.v, nd.i) < 0;
  for (int v = g.nskipPath; v < g.nvar; v++)
    if (Read::status(cx, v, nd.i) < 0) return true;
  return false;
}

// Simulates node nd (already decoded and reseeded) of the part cx of the data event `parts`:
// training image, event, scan or random node, paste, flags and statistics. Returns 0, a
// warning's stop code or -547/-548. The transform tr may keep state from node to node (a
// transform drawn per candidate). Only the grid of cx receives the value.
template <class Transform, class Read, class Stats, class Terms, class Parts>
int simulateNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, NodeBounds &bounds,
                 Terms &terms, PassStats &stats, const OutputMaps &maps, int *flaggedCount, Transform &tr,
                 Parts &parts) {
  nd.t = chooseTrainingImage(cx, nd);
  if (pp.mainPath && maps.tiIndex != nullptr) maps.tiIndex[nd.vector ? nd.i : nd.entry] = nd.t;
  parts.beginNode(nd);
  nd.ineq = nodeHasInequality<Read>(cx, nd);
  parts.template gather<Read>(cx, pp, nd, ev, terms);
  collectNodeBounds<Read>(cx, nd, bounds);
  // normalised before the window test so that a random node's paste sees this node's means
  normaliseEvent(cx, pp, ev);
  parts.normalise();
  nd.fallback = false;
  nd.scanCount = 0;
  nd.error = 0.0;
  int err;
  if (!tr.mapNode(cx, nd, ev)) {
    if ((err = nodeWarning(cx, pp.warnEmptyWindow)) != 0) return err;
    nd.fallback = true;
  } else {
    const int limit = pp.scanLimit[nd.t][nd.vector ? 0 : nd.v];
    const int M = tr.scanMax(limit);
    const int stride = drawStride(tr.N, M, tr.Wx, tr.Wy, tr.Wz, cx.rc);
    if (pp.mainPath) terms.prepareNode(nd);
    const int c0 = ZARNIntRand(0, tr.N, cx.rc);
    tr.start(c0, stride);
    real best;
    int bestNode;
    // a shared scan reads the simulated part only
    static_assert(!Transform::kSharedScan || Parts::kSingle, "a shared scan takes a single-part event");
    if constexpr (Transform::kSharedScan)
      tr.scan(cx, pp, nd, ev, bounds, terms, M, best, bestNode);
    else
      scanNode(cx, pp, nd, ev, bounds, tr, terms, parts, M, best, bestNode);
    tr.afterScan(cx, nd, ev);
    if (best == ZARN_INFINITY) {
      if ((err = nodeWarning(cx, pp.warnNoCandidate)) != 0) return err;
      nd.fallback = true;
    } else {
      nd.m = bestNode;
      nd.error = best;
    }
  }
  if (nd.fallback) {
    if ((err = drawRandomNode(cx, pp, nd, bounds, &nd.m)) != 0) return err;
    nd.error = 0.0;
    if (pp.mainPath) terms.onRetained(nd, nd.m);
  }
  *flaggedCount += pasteNode<Terms, Read>(cx, pp, nd, ev, terms, maps);
  Stats::record(stats, nd, pp.mainPath);
  return 0;
}

// Simulates node nd of a single grid.
template <class Transform, class Read, class Stats, class Terms>
int simulateNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, NodeBounds &bounds,
                 Terms &terms, PassStats &stats, const OutputMaps &maps, int *flaggedCount, Transform &tr) {
  OnePart one;
  return simulateNode<Transform, Read, Stats>(cx, pp, nd, ev, bounds, terms, stats, maps, flaggedCount, tr, one);
}

template <class Transform, class Read, class Stats, class Terms>
int simulateNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, NodeBounds &bounds,
                 Terms &terms, PassStats &stats, const OutputMaps &maps, int *flaggedCount) {
  Transform tr;
  return simulateNode<Transform, Read, Stats>(cx, pp, nd, ev, bounds, terms, stats, maps, flaggedCount, tr);
}

// The serial kernels' choice of policies.
struct SerialPolicy {
  using Transform = FixedTransform;
  using Read = PlainRead;
  using Stats = DirectStats;
  using Terms = NoTerms;
};
// Scan limits of every image and variable for the given fractions.
inline void setScanLimits(int **limit, const TiView *ti, int nti, int nvar, const double *fraction) {
  for (int t = 0; t < nti; t++) {
    const double x = ti[t].nxyz * fraction[t];
    int n = x >= (double)INT_MAX ? INT_MAX : (int)x;
    if (n < 1) n = 1;
    for (int v = 0; v < nvar; v++) limit[t][v] = n;
  }
}

}  // namespace zarn::detail::sim

#endif
