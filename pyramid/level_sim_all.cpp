// The all-levels simulators of a pyramid run: one realization of every level at once, along a
// shuffled level sequence, on the node core with one event part per level.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <new>

#include "core/abort_check.hpp"
#include "core/c_guard.hpp"
#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "neighbourhood/paths.h"
#include "nodecore/claimed_walk.hpp"
#include "nodecore/event_parts.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"
#include "nodecore/omp_node_policies.hpp"
#include "nodecore/post_paths.hpp"
#include "nodecore/sim_report.hpp"
#include "nodecore/thread_work.hpp"
#include "nodecore/variable_transform.hpp"
#include "pyramid/level_sim_all_internal.hpp"
#include "pyramid/level_sim_internal.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

namespace zarn::detail::pyramid {

void allLevelsWindow(const LevelChain &chain, int level, const LevelLagBox *box, int *scratchSize,
                     LagRange *scratchLags, TiWindow out[3]) {
  for (int a = 0; a < 3; a++) {
    for (int j = 0; j < chain.nlevel; j++) {
      scratchSize[j] = chain.size[j][a];
      scratchLags[j] = LagRange{box[j].lo[a], box[j].hi[a]};
    }
    out[a] = levelWindowAllLevels(level, chain.nlevel, scratchSize, scratchLags, chain.factor[a], chain.shift[a]);
  }
}

namespace {

// Work of one level: its arguments and settings as the node core takes them, its set-up, the
// shared fields of its context and its status snapshot for the post-processing paths.
struct LevelWork {
  KernelArgs a{};
  LevelSettings ls;
  KernelSetup set;
  CoreContext proto;  // the fields every thread's context of the level shares
  WorkArray<int> saved;
  int budget = 0;  // post-processing paths the level takes part in
};

// The training-image node maps between the levels, composed, and the geometry of every
// training image.
struct LevelMaps {
  int nlevel = 0;
  // [(ti nlevel + s) nlevel + j]: for each node of the image of level s, its counterpart in the
  // image of level j (NULL for j = s)
  const int *const *composed = nullptr;
  int **shift[3] = {};        // [step][ti] per axis
  const int *factor[3] = {};  // [step] per axis

  const int *map(int t, int s, int j) const { return composed[((size_t)t * nlevel + s) * nlevel + j]; }
};

// Composes, once per call, the maps between neighbouring levels (toCoarser[step][ti][finer
// node], toFiner[step][ti][coarser node]) into a map from every level to every other level of
// each training image, so that a candidate finds each counterpart in one look-up.
int composeLevelMaps(int nlevel, int nti, ZARN_IMAGE *const *ti, int ***toCoarser, int ***toFiner,
                     WorkArray<int> &block, WorkArray<const int *> &table) {
  int err;
  if ((err = table.allocCount((int64_t)nti * nlevel * nlevel)) != 0) return err;
  int64_t total = 0;
  for (int t = 0; t < nti; t++)
    for (int s = 0; s < nlevel; s++) total += (int64_t)(nlevel - 1) * ti[s][t].grid->nxyz;
  if (total == 0) {
    for (int64_t k = 0; k < (int64_t)nti * nlevel * nlevel; k++) table[k] = nullptr;
    return 0;
  }
  if ((err = block.allocCount(total)) != 0) return err;
  int *next = block.get();
  for (int t = 0; t < nti; t++)
    for (int s = 0; s < nlevel; s++) {
      const int n = ti[s][t].grid->nxyz;
      const int **row = table.get() + ((size_t)t * nlevel + s) * nlevel;
      row[s] = nullptr;
      for (int j = s - 1; j >= 0; j--, next += n) {
        const int *via = row[j + 1], *step = toFiner[j][t];
        for (int m = 0; m < n; m++) next[m] = step[via != nullptr ? via[m] : m];
        row[j] = next;
      }
      for (int j = s + 1; j < nlevel; j++, next += n) {
        const int *via = row[j - 1], *step = toCoarser[j - 1][t];
        for (int m = 0; m < n; m++) next[m] = step[via != nullptr ? via[m] : m];
        row[j] = next;
      }
    }
  return 0;
}

// Lag box of the event of a part as mapped last.
inline LevelLagBox boxOf(const Event &ev) { return {{ev.xmin, ev.ymin, ev.zmin}, {ev.xmax, ev.ymax, ev.zmax}}; }

// Geometry of the levels the window of a node is worked out from, with its scratch.
struct ChainGeometry {
  const LevelMaps *lm = nullptr;
  int (*size)[3] = nullptr;  // [level][axis], per training image in turn
  int *shiftOf[3] = {};      // [axis][step] for the node's training image
  LevelLagBox *box = nullptr;
  int *scratchSize = nullptr;
  LagRange *scratchLags = nullptr;
};

// The window of the node's level at which the events of all levels, their lags mapped once, lie
// in their images at the candidate's counterparts.
bool chainWindow(const void *data, const EventParts &parts, const CoreContext &cx, const Node &nd, const Event &ev,
                 int first[3], int width[3]) {
  const ChainGeometry &g = *static_cast<const ChainGeometry *>(data);
  const int s = parts.simulated, t = nd.t;
  for (int j = 0; j < parts.n; j++) {
    const TiView &T = (j == s ? cx : parts.cx[j]).ti[t];
    g.box[j] = boxOf(j == s ? ev : parts.ev[j]);
    g.size[j][0] = T.nx;
    g.size[j][1] = T.ny;
    g.size[j][2] = T.nz;
  }
  LevelChain chain;
  chain.nlevel = parts.n;
  chain.size = g.size;
  for (int a = 0; a < 3; a++) {
    chain.factor[a] = g.lm->factor[a];
    for (int j = 0; j + 1 < parts.n; j++) g.shiftOf[a][j] = g.lm->shift[a][j][t];
    chain.shift[a] = g.shiftOf[a];
  }
  TiWindow w[3];
  allLevelsWindow(chain, s, g.box, g.scratchSize, g.scratchLags, w);
  for (int a = 0; a < 3; a++) {
    first[a] = w[a].first;
    width[a] = w[a].width();
  }
  return true;
}

// Grid node maps between neighbouring levels.
struct GridMaps {
  int **toCoarser = nullptr;
  int **toFiner = nullptr;
};

// Locates the node of the simulated level in every other level through the grid node maps.
void locateInLevels(const void *data, EventParts &parts, const Node &node) {
  const GridMaps &gm = *static_cast<const GridMaps *>(data);
  const int s = parts.simulated;
  int i = node.i;
  for (int j = s - 1; j >= 0; j--) placeNode(parts.cx[j].grid, i = gm.toFiner[j][i], parts.nd[j]);
  i = node.i;
  for (int j = s + 1; j < parts.n; j++) placeNode(parts.cx[j].grid, i = gm.toCoarser[j - 1][i], parts.nd[j]);
}

// Whether seq holds every level exactly as often as the level has path entries from its start
// on, and every such entry is a value (or node) of its level.
bool sequenceMatches(int nlevel, int nseq, const int *seq, const int *length, int *const *path, const int *start,
                     const int *nentry, int *count) {
  if (nseq < 0 || (nseq > 0 && seq == nullptr)) return false;
  for (int l = 0; l < nlevel; l++) count[l] = 0;
  for (int p = 0; p < nseq; p++) {
    if (seq[p] < 0 || seq[p] >= nlevel) return false;
    count[seq[p]]++;
  }
  for (int l = 0; l < nlevel; l++) {
    if (start[l] < 0 || length[l] < start[l] || count[l] != length[l] - start[l]) return false;
    if (count[l] > 0 && path[l] == nullptr) return false;
    for (int k = start[l]; k < length[l]; k++)
      if (path[l][k] < 0 || path[l][k] >= nentry[l]) return false;
  }
  return true;
}

// One thread's work space: its copy of every level's context, its events, nodes, node bounds,
// event parts with their transforms and window scratch, and its statistics.
struct LevelsWorker : ThreadWorkBase {
  std::unique_ptr<CoreContext[]> cx;
  std::unique_ptr<Event[]> ev;
  std::unique_ptr<EventBuffers[]> evBuf;
  std::unique_ptr<Node[]> nd;
  // per level, the statistics its nodes add to: its own (threaded walk with a report) or the
  // level's
  std::unique_ptr<ThreadStats[]> stats;
  bool ownStats = false;
  WorkArray<int> intWork, sizeWork, fitWork;
  WorkArray<LevelLagBox> boxWork;
  WorkArray<LagRange> lagWork;
  ChainGeometry geometry;
  EventParts parts;
  PartsFixedTransform fixedTransform{&parts};
  PartsDrawnTransform drawnTransform{&source, &parts};
  const int *const *tiMaps = nullptr;  // the composed training-image maps of the levels
  NoTerms noTerms;

  // Allocates the work space for the levels lw (their events sized by their set-ups), with
  // statistics of its own when own; 0, an allocation code or -1000.
  int alloc(const LevelWork *lw, int nlevel, int maxNvar, bool own, const ZARN_PROGRESSMONITOR *pm) {
    cx.reset(new (std::nothrow) CoreContext[nlevel]);
    ev.reset(new (std::nothrow) Event[nlevel]);
    evBuf.reset(new (std::nothrow) EventBuffers[nlevel]);
    nd.reset(new (std::nothrow) Node[nlevel]);
    stats.reset(new (std::nothrow) ThreadStats[nlevel]);
    if (!cx || !ev || !evBuf || !nd || !stats) return -kErrMemoryAllocationMalloc;
    if (int e = aborted(pm)) return e;
    int err;
    for (int l = 0; l < nlevel; l++)
      if ((err = evBuf[l].alloc(lw[l].set.nvar, lw[l].set.eventCapacity(lw[l].a), &ev[l])) != 0) return err;
    if (int e = aborted(pm)) return e;
    // counterparts, shifts of the node's image (3 axes), window scratch; fit windows
    if ((err = boundBuf.alloc(maxNvar, &bounds)) != 0 || (err = intWork.allocCount((int64_t)nlevel * 5)) != 0 ||
        (err = sizeWork.allocCount((int64_t)nlevel * 3)) != 0 || (err = boxWork.allocCount(nlevel)) != 0 ||
        (err = lagWork.allocCount(nlevel)) != 0 || (err = fitWork.allocCount((int64_t)nlevel * 6)) != 0)
      return err;
    if (int e = aborted(pm)) return e;
    ownStats = own;
    if (own) {
      for (int l = 0; l < nlevel; l++)
        if ((err = stats[l].store.alloc(lw[l].set.nti, stats[l].s)) != 0) return err;
      if (int e = aborted(pm)) return e;
    }
    return 0;
  }

  // Sets the contexts from the levels' shared fields and wires the event parts; the statistics
  // are the levels' own unless the worker has its own. In the threaded form every node starts
  // its drawn transforms from the identity, whichever thread takes it, and the walk ignores the
  // result of a warning.
  void wire(LevelWork *lw, int nlevel, const LevelMaps *lm, const GridMaps *gridMaps, const PassParams *pp,
            const int *order, const ZARN_SIMINPUT *in, const GridClaims *claims, bool threadedForm) {
    ZARNInitRandContext(&rc);
    for (int l = 0; l < nlevel; l++) {
      cx[l] = lw[l].proto;
      cx[l].rc = &rc;
      // the threaded walk reads every level through its claims
      cx[l].claims = claims != nullptr ? claims + l : nullptr;
      cx[l].warnInRegion = threadedForm;
      cx[l].heldBy = claims != nullptr ? &heldBy : nullptr;
      if (!ownStats) stats[l].s = lw[l].set.stats;
    }
    int *at = intWork.get();
    geometry.lm = lm;
    geometry.size = reinterpret_cast<int(*)[3]>(sizeWork.get());
    for (int a = 0; a < 3; a++) geometry.shiftOf[a] = at + (1 + a) * nlevel;
    geometry.box = boxWork.get();
    geometry.scratchSize = at + 4 * nlevel;
    geometry.scratchLags = lagWork.get();
    source.homothetyUsage = in->homothetyUsage;
    source.rotationUsage = in->rotationUsage;
    source.freshPerNode = threadedForm;
    tiMaps = lm->composed;
    parts.n = nlevel;
    parts.cx = cx.get();
    parts.ev = ev.get();
    parts.pp = pp;
    parts.nd = nd.get();
    parts.gatherOrder = order;
    parts.errorOrder = order;
    parts.tiMapStride = nlevel * nlevel;
    parts.locateNode = locateInLevels;
    parts.locateData = gridMaps;
    parts.window = chainWindow;
    parts.windowData = &geometry;
    parts.cand = at;
    parts.fit = fitWork.get();
  }

  // Simulates path entry e of level l at sequence position pos (reseeded) with the transform of
  // the run, its neighbours read through Read, its statistics added to s; 0, a warning's stop
  // code or -547/-548.
  template <class Read>
  int simulate(bool variableTransform, int l, int pos, int e, bool vector, const OutputMaps &maps, int *count,
               PassStats &s) {
    const int nlevel = parts.n;
    decodeNode(cx[l].grid, vector, pos, e, nd[l]);
    // every part's node reads its neighbours as seen from this position
    for (int j = 0; j < nlevel; j++) nd[j].pos = pos;
    parts.simulated = l;
    // the maps from level l's training images: [t nlevel nlevel + j]
    parts.tiMap = tiMaps + (size_t)l * nlevel;
    using S = EveryPassMarginalStats;
    return variableTransform
               ? simulateNode<PartsDrawnTransform, Read, S>(cx[l], parts.pp[l], nd[l], ev[l], bounds, noTerms, s,
                                                            maps, count, drawnTransform, parts)
               : simulateNode<PartsFixedTransform, Read, S>(cx[l], parts.pp[l], nd[l], ev[l], bounds, noTerms, s,
                                                            maps, count, fixedTransform, parts);
  }
};

// Claims and positions of one level in the threaded walk.
struct LevelClaims {
  WorkArray<int> claim, nodeClaim, position;
  WorkArray<real> postValue;
};

// Checks, in one pass before anything is allocated, the arguments of an all-levels simulator past
// its input and thread count and what would make the walk run off a path, write past an event or
// draw for ever: 0 or a code.
int checkAllLevelArgs(SimForm form, const AllLevelArgs &args) {
  if (int e = drawnRangeCode(form, args.simInput->homothetyUsage, args.simInput->rotationUsage)) return e;
  const ZARN_PYRAMIDGENERALPARAMETERS *pgp = args.simInput->pyramidGeneralParameters;
  if (pgp == nullptr || args.simInput->simAndPathParameters == nullptr || args.progressMonitor == nullptr)
    return -kErrMemoryNotAllocated;
  const int nlevel = pgp->npyramidLevel + 1;
  if (nlevel < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
  if (args.trainImage == nullptr || args.simImage == nullptr || args.npostProcessingPathMax == nullptr ||
      args.distanceType == nullptr || args.relativeDistanceFlag == nullptr || args.powerLpDistance == nullptr ||
      args.powerLpDistanceInv == nullptr || args.maxScanFraction == nullptr || args.distanceThreshold == nullptr ||
      args.nneighboringNode == nullptr || args.neighboringNodeDensity == nullptr ||
      args.conditioningWeightFactor == nullptr || args.maxPropInequalityNode == nullptr || args.nodeStatus == nullptr ||
      args.pathLength == nullptr || args.path == nullptr || args.pathStart == nullptr ||
      args.searchNeighborhood == nullptr || args.neighborOffset == nullptr || args.neighborStart == nullptr ||
      args.neighborhoodIndex == nullptr || args.searchNeighborhoodWeightUnifFlag == nullptr ||
      args.tiMissingCount == nullptr)
    return -kErrMemoryNotAllocated;
  if (nlevel > 1 &&
      (pgp->kx == nullptr || pgp->ky == nullptr || pgp->kz == nullptr || args.simFineToCoarse == nullptr ||
       args.simCoarseToFine == nullptr || args.tiFineToCoarse == nullptr || args.tiCoarseToFine == nullptr ||
       (!form.transforms && (args.tiShiftX == nullptr || args.tiShiftY == nullptr || args.tiShiftZ == nullptr))))
    return -kErrMemoryNotAllocated;
  const bool vectorMain = args.simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  if (vectorMain && (args.vectorPathLength == nullptr || args.vectorPath == nullptr ||
                     args.vectorPathStart == nullptr || args.tiNodeMissingCount == nullptr))
    return -kErrMemoryNotAllocated;
  const int nti = args.simInput->ntrainImage;
  int npostMax = 0;
  for (int l = 0; l < nlevel; l++)
    if (args.npostProcessingPathMax[l] > npostMax) npostMax = args.npostProcessingPathMax[l];
  const bool post = npostMax > 0;
  if (post && (args.postProcessingMaxScanFraction == nullptr || args.postProcessingDistanceThreshold == nullptr ||
               args.postProcessingNneighboringNode == nullptr || args.postProcessingNeighboringNodeDensity == nullptr))
    return -kErrMemoryNotAllocated;

  int err;
  std::unique_ptr<int[]> count(new (std::nothrow) int[(size_t)nlevel * 2]);
  if (!count) return -kErrMemoryAllocationMalloc;
  if (int e = aborted(args.progressMonitor)) return e;
  int *nentry = count.get() + nlevel;
  for (int l = 0; l < nlevel; l++) {
    const ZARN_IMAGE *img = args.simImage[l];
    if (img == nullptr || img->grid == nullptr || img->var == nullptr || args.trainImage[l] == nullptr)
      return -kErrMemoryNotAllocated;
    nentry[l] = img->nvar * img->grid->nxyz;
  }
  // the one-by-one family serves the main path, or else only the post-processing paths
  if ((!vectorMain || post) && !sequenceMatches(nlevel, args.nlevelSequence, args.levelSequence, args.pathLength,
                                                args.path, args.pathStart, nentry, count.get()))
    return -kErrPyramidInvalidLevelSequenceSimulation;
  if (vectorMain) {
    for (int l = 0; l < nlevel; l++) nentry[l] = args.simImage[l]->grid->nxyz;
    if (!sequenceMatches(nlevel, args.nlevelSequenceVector, args.levelSequenceVector, args.vectorPathLength,
                         args.vectorPath, args.vectorPathStart, nentry, count.get()))
      return -kErrPyramidInvalidLevelSequenceSimulation;
  }
  err = 0;
  for (int l = 0; l < nlevel && err == 0; l++) {
    const ZARN_IMAGE *img = args.simImage[l];
    const int nvar = img->nvar;
    if (args.nneighboringNode[l] == nullptr || (post && args.postProcessingNneighboringNode[l] == nullptr) ||
        args.tiMissingCount[l] == nullptr)
      return -kErrMemoryNotAllocated;
    for (int v = 0; v < nvar; v++) {
      if (args.nneighboringNode[l][v] < 1) return -kErrInvalidMaximalNumberNeighboringNodesSmall;
      if (post && args.postProcessingNneighboringNode[l][v] < 1) return -kErrPostProcessingInvalidMaximalNumberSmall;
    }
    // a level with values to simulate draws from its training images
    const bool oneByOne = args.pathLength[l] > args.pathStart[l] && (!vectorMain || post);
    const bool byNode = vectorMain && args.vectorPathLength[l] > args.vectorPathStart[l];
    for (int t = 0; t < nti; t++) {
      const ZARN_IMAGE &T = args.trainImage[l][t];
      if (T.grid == nullptr || T.var == nullptr || T.nvar != nvar || args.tiMissingCount[l][t] == nullptr)
        return -kErrMemoryNotAllocated;
      for (int v = 0; v < nvar && (oneByOne || byNode); v++)
        if (args.tiMissingCount[l][t][v] >= T.grid->nxyz) return -kErrPyramidInvalidTrainingImageNoInformed;
      if (byNode && (args.tiNodeMissingCount[l] == nullptr || args.tiNodeMissingCount[l][t] >= T.grid->nxyz))
        return args.tiNodeMissingCount[l] == nullptr ? -kErrMemoryNotAllocated
                                                     : -kErrPyramidInvalidTrainingImageNoNode;
    }
  }
  return 0;
}


// The statistics of the threads of a region, merged into those of the levels.
struct LevelStats {
  LevelsWorker *worker;
  LevelWork *lw;
  PassStats &threadStats(int t, int l) const { return worker[t].stats[l].s; }
  PassStats &stats(int l) const { return lw[l].set.stats; }
  const TiView *ti(int l) const { return lw[l].set.ti.get(); }
};

// One call of an all-levels simulator, in the steps it runs: the levels set up as parts of the
// node core, the work space of the walkers, the claims of the threaded walk, the maps between
// the levels, the main level sequence and the post-processing paths. Serial or threaded, every
// sequence is the one walk of the node core; one thread walks alone, with no claims, board or
// region, whatever the form.
class AllLevelsRun {
 public:
  AllLevelsRun(SimForm form, const AllLevelArgs &args, const WalkSeams &seams)
      : form_(form), args_(args), seams_(seams), threaded_(form.threads() > 1),
        pm_(args.progressMonitor), nlevel_(args.simInput->pyramidGeneralParameters->npyramidLevel + 1),
        nti_(args.simInput->ntrainImage),
        vectorMain_(args.simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR),
        nworker_(form.threads()), tally_(threadTally(LevelStats{nullptr, nullptr}, rec_, nlevel_, nti_)) {
    for (int l = 0; l < nlevel_; l++)
      if (args.npostProcessingPathMax[l] > npostMax_) npostMax_ = args.npostProcessingPathMax[l];
    nseq_ = vectorMain_ ? args.nlevelSequenceVector : args.nlevelSequence;
    seq_ = vectorMain_ ? args.levelSequenceVector : args.levelSequence;
  }

  int run() {
    int err;
    if ((err = setUpLevels()) != 0 || (err = allocWorkers()) != 0 || (err = allocClaims()) != 0 ||
        (err = wireWorkers()) != 0 || (err = mainPath()) != 0)
      return err;
    return npostMax_ > 0 ? postPaths() : 0;
  }

 private:
  // The levels as parts of the node core: their arguments, settings and set-ups.
  int setUpLevels() {
    const AllLevelArgs &args = args_;
    const int nlevel = nlevel_;
    const bool variableTransform = form_.transforms, post = npostMax_ > 0;
    const int npostMax = npostMax_;
    lw_.reset(new (std::nothrow) LevelWork[nlevel]);
    pp_.reset(new (std::nothrow) PassParams[nlevel]);
    if (!lw_ || !pp_) return -kErrMemoryAllocationMalloc;
    if (int e = aborted(pm_)) return e;
    // the scan limits of a level hold one row per training image: none is an empty array
    if (nti_ < 1) return -kErrTryAllocateMemory2DSize;
    int err;
    LevelWork *lw = lw_.get();
    for (int l = 0; l < nlevel; l++) {
      LevelWork &w = lw[l];
      KernelArgs &a = w.a;
      ZARN_COPY_ARGS(a, args, ZARN_LEVEL_ALL_SHARED);
      ZARN_COPY_ARGS_AT(a, args, l, ZARN_LEVEL_ALL_OWN);
      // the output maps and the inequality data are level 0's
      if (l == 0) {
        ZARN_COPY_ARGS(a, args, ZARN_LEVEL_ALL_MAPS);
        ZARN_COPY_ARGS(a, args, ZARN_LEVEL_ALL_INEQUALITY);
      }
      // a drawn transform maps every lag itself
      if (variableTransform) a.neighborOffsetTI = nullptr;

      LevelSettings &ls = w.ls;
      ls = settingsOf(*args.simInput);
      ZARN_COPY_ARGS_AT(ls, args, l, ZARN_LEVEL_ALL_SETTINGS);
      ls.blockData = nullptr;
      // Every level's event is gathered in every post-processing path, whatever the level's own
      // budget: each level sizes its event and keeps a snapshot whenever any level post-processes.
      ls.npostProcessingPathMax = npostMax;
      w.budget = args.npostProcessingPathMax[l];
      ls.flagRule = l == 0 ? FlagCodec::kAllLevels : FlagCodec::kCoarseLevel;
      if ((err = checkCoreArgs(a, ls, variableTransform)) != 0) return err;
      if (a.simImage->nvar > maxNvar_) maxNvar_ = a.simImage->nvar;
    }

    for (int l = 0; l < nlevel; l++) {
      LevelWork &w = lw[l];
      KernelSetup &set = w.set;
      set.begin(w.a, w.ls);
      if ((err = set.alloc(w.a)) != 0) return err;
      if (post && (err = w.saved.allocCount(set.nstatus)) != 0) return err;
      if (int e = aborted(pm_)) return e;
      if ((err = set.fill(w.a, variableTransform, w.proto)) != 0) return err;
    }
    return 0;
  }

  // The work space of every thread (one for the serial walk), the entry of every sequence
  // position and the frame's cursors and node totals of the levels.
  int allocWorkers() {
    worker_.reset(new (std::nothrow) LevelsWorker[nworker_]);
    if (!worker_) return -kErrMemoryAllocationMalloc;
    if (int e = aborted(pm_)) return e;
    int err;
    for (int t = 0; t < nworker_; t++)
      if ((err = worker_[t].alloc(lw_.get(), nlevel_, maxNvar_, threaded_ && args_.report != nullptr, pm_)) != 0)
        return err;
    tally_.access = LevelStats{worker_.get(), lw_.get()};
    const int npositions = nseq_ > args_.nlevelSequence ? nseq_ : args_.nlevelSequence;
    if ((err = seqEntry_.allocCount(npositions > 0 ? npositions : 1)) != 0 ||
        (err = levelInts_.allocCount((int64_t)nlevel_ * 2)) != 0)
      return err;
    cursor_ = levelInts_.get();
    nodeTotal_ = levelInts_.get() + nlevel_;
    return aborted(pm_);
  }

  // The threaded walk: per level its claims, positions and values at the start of a
  // post-processing path, the board of the nodes put off on the main path and, with a report,
  // the training image and error of the node at each position.
  int allocClaims() {
    if (!threaded_) return 0;
    const bool post = npostMax_ > 0;
    int err;
    claims_.reset(new (std::nothrow) LevelClaims[nlevel_]);
    shared_.reset(new (std::nothrow) GridClaims[nlevel_]);
    if (!claims_ || !shared_) return -kErrMemoryAllocationMalloc;
    for (int l = 0; l < nlevel_; l++) {
      const KernelSetup &set = lw_[l].set;
      LevelClaims &c = claims_[l];
      if ((err = c.claim.allocCount(set.nstatus)) != 0 || (err = c.position.allocCount(set.nstatus)) != 0 ||
          (vectorMain_ && (err = c.nodeClaim.allocCount(set.nxyz)) != 0) ||
          (post && (err = c.postValue.allocCount(set.nstatus)) != 0))
        return err;
      GridClaims &s = shared_[l];
      s.claim = c.claim.get();
      s.vectorClaim = c.nodeClaim.get();
      s.pathPosition = c.position.get();
      s.postValue = c.postValue.get();
    }
    if (int e = aborted(pm_)) return e;
    {
      const int64_t nslot = (int64_t)form_.nth * kMostPutOff;
      if ((err = putOffPos_.allocCount(nslot)) != 0 || (err = putOffHeld_.allocCount(nslot)) != 0) return err;
      for (int64_t k = 0; k < nslot; k++) {
        putOffPos_[k] = -1;
        putOffHeld_[k] = nullptr;
      }
      board_ = PutOffBoard{putOffPos_.get(), putOffHeld_.get(), form_.nth};
    }
    rec_.on = args_.report != nullptr;
    const int npositions = nseq_ > args_.nlevelSequence ? nseq_ : args_.nlevelSequence;
    if (rec_.on && npositions > 0 && (err = rec_.alloc(npositions)) != 0) return err;
    return aborted(pm_);
  }

  // The training-image maps composed between the levels, the grid maps, the gathering order
  // and every worker's contexts and parts.
  int wireWorkers() {
    const AllLevelArgs &args = args_;
    const int nlevel = nlevel_;
    int err;
    if ((err = composeLevelMaps(nlevel, nti_, args.trainImage, args.tiFineToCoarse, args.tiCoarseToFine, mapBlock_,
                                mapTable_)) != 0 ||
        (err = order_.allocCount(nlevel)) != 0)
      return err;
    if (int e = aborted(pm_)) return e;
    const ZARN_PYRAMIDGENERALPARAMETERS *pgp = args.simInput->pyramidGeneralParameters;
    lm_.nlevel = nlevel;
    lm_.composed = mapTable_.get();
    lm_.shift[0] = args.tiShiftX;
    lm_.shift[1] = args.tiShiftY;
    lm_.shift[2] = args.tiShiftZ;
    lm_.factor[0] = pgp->kx;
    lm_.factor[1] = pgp->ky;
    lm_.factor[2] = pgp->kz;
    // parts are gathered and scored from the coarsest level down
    for (int q = 0; q < nlevel; q++) order_[q] = nlevel - 1 - q;
    gridMaps_.toCoarser = args.simFineToCoarse;
    gridMaps_.toFiner = args.simCoarseToFine;
    for (int t = 0; t < nworker_; t++)
      worker_[t].wire(lw_.get(), nlevel, &lm_, &gridMaps_, pp_.get(), order_.get(), args.simInput, shared_.get(),
                      form_.parallel);
    return 0;
  }

  // Sets up the main path: the pass of every level, its statuses (one thread) or claims (threaded),
  // the entry of every sequence position and, threaded, the position of every entry.
  void setUpMain() {
    for (int l = 0; l < nlevel_; l++) {
      LevelWork &w = lw_[l];
      pp_[l] = w.set.mainPass(w.a);
      cursor_[l] = w.set.mainStart;
      nodeTotal_[l] = w.set.nodeCount;
      const CoreContext &c = w.proto;
      if (!threaded_) {
        setUpMainPath(c.grid, c.inequality, nullptr, nullptr, nullptr, vectorMain_, w.set.mainPath, w.set.mainLength,
                      w.set.mainStart, 1);
        continue;
      }
      GridClaims &s = shared_[l];
      setUpMainPath(c.grid, c.inequality, s.claim, s.vectorClaim, s.pathPosition, vectorMain_, w.set.mainPath,
                    w.set.mainLength, w.set.mainStart, form_.nth);
      // an entry before the first position to simulate is read as it is, never waited for
      if (!vectorMain_)
        for (int k = 0; k < w.set.mainStart; k++) s.pathPosition[w.set.mainPath[k]] = -1;
    }
    for (int pos = 0; pos < nseq_; pos++) {
      const int l = seq_[pos];
      const int e = lw_[l].set.mainPath[cursor_[l]++];
      seqEntry_[pos] = e;
      if (!threaded_) continue;
      // the position of every entry (every simulated variable of a node) in the sequence
      const SimGridView &g = lw_[l].proto.grid;
      if (!vectorMain_) {
        shared_[l].pathPosition[e] = pos;
        continue;
      }
      for (int v = g.nskipPath; v < g.nvar; v++)
        if (g.status[g.statusIndex(v, e)] != 0) shared_[l].pathPosition[g.statusIndex(v, e)] = pos;
    }
  }

  // The path entry of sequence position pos of seq, as worker w sees it.
  WalkEntry entryAt(const LevelsWorker &w, const int *seq, int pos) const {
    const int l = seq[pos];
    return WalkEntry{threaded_ ? &shared_[l] : nullptr, &w.cx[l].grid, seqEntry_[pos], l};
  }

  const OutputMaps &mapsOf(int l) const { return l == 0 ? lw_[0].set.maps : noMaps_; }

  int percentAt(int pos) const {
    const int nreal = pm_->nrealization > 0 ? pm_->nrealization : 1;
    return (int)(100.0 * (pm_->currentRealization + (double)pos / (double)nseq_) / nreal);
  }

  // The main level sequence and its report.
  int mainPath() {
    const clock_t mainClock = clock();
    setUpMain();
    if (nseq_ > 0) {
      const FrameWalk fw{0, nseq_, args_.seedReal, nworker_, threaded_, vectorMain_, threaded_ ? &board_ : nullptr,
                         seams_.claimedHook};
      LevelsWalk walk{*this, seq_, false};
      runFrameWalk<false>(fw, walk, stopCode_, &flagged_);
      if (int e = stopCode_.load()) return e;
      if (int e = aborted(pm_)) return e;
    }
    if (args_.report != nullptr) writeLevels(true, flagged_, (double)(clock() - mainClock) / CLOCKS_PER_SEC);
    return 0;
  }

  // One walk of a level sequence as the one walk set-up takes it: the sequence (the main one, or
  // that of a post-processing path).
  struct LevelsWalk {
    static constexpr bool kTeam = true;
    AllLevelsRun &r;
    const int *seq;
    bool post;
    ThreadTally<LevelStats> &tally = r.tally_;

    int partOf(int pos) const { return seq[pos]; }
    bool redone(const WalkEntry &e) const { return r.redone(e.part, e.entry); }
    template <bool kTeamed>
    auto thread(int t) {
      return LevelsThread{*this, r.worker_[t], t, kTeamed};
    }
  };

  // Thread t's state for a walk of a level sequence: its worker, which holds its contexts,
  // events and nodes.
  struct LevelsThread {
    LevelsWalk &w;
    LevelsWorker &lw;
    const int t;
    const bool team;

    ZARN_RANDCONTEXT *rc() { return &lw.rc; }
    const int *&heldBy() { return lw.heldBy; }
    WalkEntry at(int pos) const { return w.r.entryAt(lw, w.seq, pos); }
    bool pass(int pos, const WalkShared &ws) { return w.r.passAt(*this, pos, ws); }
    // the node of entry e at position pos, its statistics the thread's own in a team
    template <class Read>
    WalkNode node(int pos, const WalkEntry &e, int *fl) {
      AllLevelsRun &r = w.r;
      const int l = e.part;
      PassStats &s = team ? lw.stats[l].s : r.lw_[l].set.stats;
      const int code = lw.simulate<Read>(r.form_.transforms, l, pos, e.entry, !w.post && r.vectorMain_,
                                         w.post ? r.noMaps_ : r.mapsOf(l), fl, s);
      return WalkNode{code, &lw.nd[l]};
    }
  };

  // Thread th at position pos of a walk: on a post-processing path the stop test; on the main
  // sequence the progress too (thread 0 of a team; alone the callback and the job are looked at
  // whenever the percentage grows). False leaves the walk.
  bool passAt(const LevelsThread &th, int pos, const WalkShared &ws) {
    if (th.w.post) return ws.stop.load(std::memory_order_relaxed) == 0;
    if (th.team) {
      if (th.t == 0) progressInRegion(pm_, args_.progressCallback, percentAt(pos), ws.stop);
      return ws.stop.load(std::memory_order_relaxed) == 0;
    }
    if (ws.stop.load(std::memory_order_relaxed) != 0) return false;
    int r;
    if (progressStep(pm_, args_.progressCallback, percentAt(pos), &r)) {
      if (r == 0) r = aborted(pm_);
      if (r != 0) {
        setStop(ws.stop, r);
        return false;
      }
    }
    return true;
  }

  void writeLevels(bool mainPath, int count, double cpu) {
    for (int l = 0; l < nlevel_; l++)
      writeLevelPassStats(args_.report, l, lw_[l].set.stats, lw_[l].set.ti.get(), nti_, nodeTotal_[l], count, cpu,
                          mainPath);
  }

  // An entry is redone when it was flagged as the path began and its level has paths left.
  bool redone(int l, int e) const {
    return npath_ < lw_[l].budget && lw_[l].proto.grid.codec.resimulated(lw_[l].saved[e], lw_[l].proto.inequality);
  }

  // The post-processing paths: one-by-one paths and sequence, informed neighbours only.
  int postPaths() {
    const AllLevelArgs &args = args_;
    int64_t prev = 1;
    for (int l = 0; l < nlevel_; l++) {
      LevelWork &w = lw_[l];
      pp_[l] = w.set.postPass();
      nodeTotal_[l] = args.pathLength[l] - args.pathStart[l];
      prev += (int64_t)args.simImage[l]->nvar * args.simImage[l]->grid->nxyz;
      if (threaded_) shared_[l].post = true;
    }
    // every level's path from its first position to simulate, then the sequence, sorted first so
    // that its order depends on the random stream alone
    auto shuffle = [&](ZARN_RANDCONTEXT *r) {
      int e;
      for (int l = 0; l < nlevel_; l++) {
        const int n = args.pathLength[l] - args.pathStart[l];
        if ((e = ZARNPathRandom(n, args.path[l] + args.pathStart[l], r)) != 0) return e;
        if (int e = aborted(pm_)) return e;
      }
      if (args.nlevelSequence > 0) qsort(args.levelSequence, (size_t)args.nlevelSequence, sizeof(int), ZARNCmpInt);
      if ((e = ZARNPathRandom(args.nlevelSequence, args.levelSequence, r)) != 0) return e;
      return aborted(pm_);
    };
    auto begin = [&](int p) {
      npath_ = p;
      for (int l = 0; l < nlevel_; l++) {
        int *status = args.nodeStatus[l];
        memcpy(lw_[l].saved.get(), status, sizeof(int) * (size_t)lw_[l].set.nstatus);
        const CoreContext &c = lw_[l].proto;
        for (int k = args.pathStart[l]; k < args.pathLength[l]; k++) {
          const int e = args.path[l][k];
          status[e] = c.grid.codec.normalised(status[e], c.inequality);
        }
        lw_[l].set.restartStats(lw_[l].a);
      }
    };
    auto run = [&](int, int P0, int *pathFlagged) { return postPath(P0, pathFlagged); };
    auto writePath = [&](int p, int pathFlagged, double cpu) {
      fprintf(args.report, "Post-processing path %3d of %3d:\n", p + 1, npostMax_);
      writeLevels(false, pathFlagged, cpu);
    };
    return runPostPaths(npostMax_, prev, flagged_, args.seedReal, &worker_[0].rc, args.report, shuffle, begin, run,
                        writePath);
  }

  // Sets up one post-processing path: the entry of every sequence position and, threaded, the
  // values as the path begins (for the neighbours at later positions), the claims of the entries
  // the path redoes and every entry's position in the sequence.
  void setUpPostPath() {
    const AllLevelArgs &args = args_;
    for (int l = 0; l < nlevel_; l++) {
      cursor_[l] = args.pathStart[l];
      if (!threaded_) continue;
      GridClaims &s = shared_[l];
      memcpy(claims_[l].postValue.get(), args.simImage[l]->var, sizeof(real) * (size_t)lw_[l].set.nstatus);
      for (int k = 0; k < args.pathStart[l]; k++) {
        const int e = args.path[l][k];
        s.pathPosition[e] = -1;
        s.claim[e] = kDone;
      }
    }
    for (int pos = 0; pos < args.nlevelSequence; pos++) {
      const int l = args.levelSequence[pos];
      const int e = args.path[l][cursor_[l]++];
      seqEntry_[pos] = e;
      if (!threaded_) continue;
      shared_[l].pathPosition[e] = pos;
      shared_[l].claim[e] = redone(l, e) ? kToRedo : kDone;
    }
  }

  // One post-processing path seeded with P0: the entries flagged as it began redone along the
  // sequence, on this thread alone or by the threads of a team (one thread when a training
  // image is the simulation grid: it alone writes it).
  int postPath(int P0, int *pathFlagged) {
    const int nseq = args_.nlevelSequence;
    if (threaded_ && nseq == 0) return 0;
    setUpPostPath();
    const int team = args_.simGridAsTiAnyFlag ? 1 : nworker_;
    const FrameWalk fw{0, nseq, P0, team, threaded_ && team > 1, false, nullptr, nullptr};
    LevelsWalk walk{*this, args_.levelSequence, true};
    runFrameWalk<true>(fw, walk, stopCode_, pathFlagged);
    if (int e = stopCode_.load()) return e;
    return aborted(pm_);
  }

  const SimForm form_;
  const AllLevelArgs &args_;
  const WalkSeams seams_;
  const bool threaded_;  // more than one thread: claims, a board and regions
  ZARN_PROGRESSMONITOR *const pm_;
  const int nlevel_, nti_;
  const bool vectorMain_;
  const int nworker_;
  int npostMax_ = 0;
  int nseq_ = 0;
  const int *seq_ = nullptr;
  int maxNvar_ = 1;
  int npath_ = 0;  // the post-processing path under way
  std::unique_ptr<LevelWork[]> lw_;
  std::unique_ptr<PassParams[]> pp_;
  std::unique_ptr<LevelsWorker[]> worker_;
  std::unique_ptr<LevelClaims[]> claims_;
  std::unique_ptr<GridClaims[]> shared_;
  WorkArray<int> seqEntry_;  // the path entry of every position of the sequence under way
  WorkArray<int> levelInts_;
  int *cursor_ = nullptr;     // per level, the next path position the sequence takes
  int *nodeTotal_ = nullptr;  // per level, the nodes of the pass
  WorkArray<int> putOffPos_;
  WorkArray<const int *> putOffHeld_;
  PutOffBoard board_;
  PositionRecord rec_;
  WorkArray<int> mapBlock_;
  WorkArray<const int *> mapTable_;
  WorkArray<int> order_;
  LevelMaps lm_;
  GridMaps gridMaps_;
  int flagged_ = 0;
  std::atomic<int> stopCode_{0};
  const OutputMaps noMaps_;
  ThreadTally<LevelStats> tally_;
};

// Simulates all levels, the input of args named and the form's thread count checked.
int simNamedInput(SimForm form, const AllLevelArgs &args, const WalkSeams &seams) {
  if (int e = checkAllLevelArgs(form, args)) return e;
  AllLevelsRun run(form, args, seams);
  return run.run();
}

}  // namespace

int simAllLevels(SimForm form, const AllLevelArgs &args, const WalkSeams &seams) {
  if (args.simInput == nullptr) return -kErrSimInputNull;
  return simNamedInput(form, args, seams);
}

int exportedAllLevels(SimForm form, const AllLevelArgs &args) {
  if (args.simInput == nullptr) return -kErrSimInputNull;
  if (int e = threadCountCode(form.threads())) return e;
  return simNamedInput(form, args, WalkSeams{});
}

}  // namespace zarn::detail::pyramid

using zarn::detail::pyramid::AllLevelArgs;

// The exported lists pass their arguments by position to the record of the names below.
extern "C" int ZARNSimPyramidAllLevelOneByOne(ZARN_LEVEL_ALL_PARAMS) {
  zarn::detail::RefusalCall call;
  return zarn::detail::guarded(-zarn::codes::kErrMemoryAllocationMalloc, [&] {
    return zarn::detail::pyramid::exportedAllLevels(zarn::detail::SimForm::serial(false),
                                                    AllLevelArgs::of(ZARN_LEVEL_ALL_ARGS));
  });
}

extern "C" int ZARNSimPyramidAllLevelOneByOneWithVariableTransform(ZARN_LEVEL_ALL_PARAMS) {
  zarn::detail::RefusalCall call;
  return zarn::detail::guarded(-zarn::codes::kErrMemoryAllocationMalloc, [&] {
    return zarn::detail::pyramid::exportedAllLevels(zarn::detail::SimForm::serial(true),
                                                    AllLevelArgs::of(ZARN_LEVEL_ALL_ARGS));
  });
}
