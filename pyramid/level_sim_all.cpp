// The all-levels simulators of a pyramid run: one realization of every level at once, along a
// shuffled level sequence, on the node core with one event part per level.
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <memory>
#include <new>

#include "core/compare.h"
#include "core/error_codes.hpp"
#include "neighbourhood/paths.h"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/event_parts.hpp"
#include "nodecore/sim_report.hpp"
#include "nodecore/variable_transform.hpp"
#include "pyramid/level_sim_all_internal.hpp"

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

// Work of one level: its arguments and settings as the node core takes them, its set-up, its
// data-event buffers and its status snapshot for the post-processing paths.
struct LevelWork {
  KernelArgs a{};
  LevelSettings ls;
  KernelSetup set;
  EventBuffers evBuf;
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

}  // namespace

int simAllLevels(bool variableTransform, ZARN_LEVEL_ALL_PARAMS) {
  (void)nsearchNeighborhood;
  (void)nsearchNeighborhoodEntryPyramidLevel;
  (void)simImageShiftXPyramidLevel;
  (void)simImageShiftYPyramidLevel;
  (void)simImageShiftZPyramidLevel;
  (void)simGridAsTiUsedFlag;
  (void)randContext;
  if (simInput == nullptr) return -kErrSimInputNull;
  const ZARN_PYRAMIDGENERALPARAMETERS *pgp = simInput->pyramidGeneralParameters;
  if (pgp == nullptr || simInput->simAndPathParameters == nullptr || progressMonitor == nullptr)
    return -kErrMemoryNotAllocated;
  const int nlevel = pgp->npyramidLevel + 1;
  if (nlevel < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
  if (trainImagePyramidLevel == nullptr || simImagePyramidLevel == nullptr ||
      npostProcessingPathMaxPyramidLevel == nullptr || distanceTypePyramidLevel == nullptr ||
      relativeDistanceFlagPyramidLevel == nullptr || powerLpDistancePyramidLevel == nullptr ||
      powerLpDistanceInvPyramidLevel == nullptr || maxScanFractionPyramidLevel == nullptr ||
      distanceThresholdPyramidLevel == nullptr || nneighboringNodePyramidLevel == nullptr ||
      neighboringNodeDensityPyramidLevel == nullptr || conditioningWeightFactorPyramidLevel == nullptr ||
      maxPropInequalityNodePyramidLevel == nullptr || nodeStatusPyramidLevel == nullptr ||
      npathEntryPyramidLevel == nullptr || pathPyramidLevel == nullptr || pathStartPyramidLevel == nullptr ||
      searchNeighborhoodPyramidLevel == nullptr || searchNeighborhoodOffsetPyramidLevel == nullptr ||
      searchNeighborhoodStartPyramidLevel == nullptr || searchNeighborhoodIndexPyramidLevel == nullptr ||
      searchNeighborhoodWeightUnifFlagPyramidLevel == nullptr || trainImageNmissingPyramidLevel == nullptr)
    return -kErrMemoryNotAllocated;
  if (nlevel > 1 &&
      (pgp->kx == nullptr || pgp->ky == nullptr || pgp->kz == nullptr || simImageToCoarserIndexPyramidLevel == nullptr ||
       simImageToFinerIndexPyramidLevel == nullptr || trainImageToCoarserIndexPyramidLevel == nullptr ||
       trainImageToFinerIndexPyramidLevel == nullptr ||
       (!variableTransform && (trainImageShiftXPyramidLevel == nullptr || trainImageShiftYPyramidLevel == nullptr ||
                               trainImageShiftZPyramidLevel == nullptr))))
    return -kErrMemoryNotAllocated;
  const bool vectorMain = simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  if (vectorMain && (npathEntryVectorPyramidLevel == nullptr || pathVectorPyramidLevel == nullptr ||
                     pathStartVectorPyramidLevel == nullptr || trainImageNnodeMissingPyramidLevel == nullptr))
    return -kErrMemoryNotAllocated;
  const int nti = simInput->ntrainImage;
  int npostMax = 0;
  for (int l = 0; l < nlevel; l++)
    if (npostProcessingPathMaxPyramidLevel[l] > npostMax) npostMax = npostProcessingPathMaxPyramidLevel[l];
  const bool post = npostMax > 0;
  if (post && (postProcessingMaxScanFractionPyramidLevel == nullptr ||
               postProcessingDistanceThresholdPyramidLevel == nullptr ||
               postProcessingNneighboringNodePyramidLevel == nullptr ||
               postProcessingNeighboringNodeDensityPyramidLevel == nullptr))
    return -kErrMemoryNotAllocated;

  // One pass over what would make the walk run off a path, write past an event or draw for
  // ever, before anything is allocated.
  {
    int err;
    std::unique_ptr<int[]> count(new (std::nothrow) int[(size_t)nlevel * 2]);
    if (!count) return -kErrMemoryAllocationMalloc;
    int *nentry = count.get() + nlevel;
    for (int l = 0; l < nlevel; l++) {
      const ZARN_IMAGE *img = simImagePyramidLevel[l];
      if (img == nullptr || img->grid == nullptr || img->var == nullptr || trainImagePyramidLevel[l] == nullptr)
        return -kErrMemoryNotAllocated;
      nentry[l] = img->nvar * img->grid->nxyz;
    }
    // the one-by-one family serves the main path, or else only the post-processing paths
    if ((!vectorMain || post) &&
        !sequenceMatches(nlevel, nlevelSequence, levelSequence, npathEntryPyramidLevel, pathPyramidLevel,
                         pathStartPyramidLevel, nentry, count.get()))
      return -kErrPyramidInvalidLevelSequenceSimulation;
    if (vectorMain) {
      for (int l = 0; l < nlevel; l++) nentry[l] = simImagePyramidLevel[l]->grid->nxyz;
      if (!sequenceMatches(nlevel, nlevelSequenceVector, levelSequenceVector, npathEntryVectorPyramidLevel,
                           pathVectorPyramidLevel, pathStartVectorPyramidLevel, nentry, count.get()))
        return -kErrPyramidInvalidLevelSequenceSimulation;
    }
    err = 0;
    for (int l = 0; l < nlevel && err == 0; l++) {
      const ZARN_IMAGE *img = simImagePyramidLevel[l];
      const int nvar = img->nvar;
      if (nneighboringNodePyramidLevel[l] == nullptr || (post && postProcessingNneighboringNodePyramidLevel[l] == nullptr) ||
          trainImageNmissingPyramidLevel[l] == nullptr)
        return -kErrMemoryNotAllocated;
      for (int v = 0; v < nvar; v++) {
        if (nneighboringNodePyramidLevel[l][v] < 1) return -kErrInvalidMaximalNumberNeighboringNodesSmall;
        if (post && postProcessingNneighboringNodePyramidLevel[l][v] < 1)
          return -kErrPostProcessingInvalidMaximalNumberSmall;
      }
      // a level with values to simulate draws from its training images
      const bool oneByOne = npathEntryPyramidLevel[l] > pathStartPyramidLevel[l] && (!vectorMain || post);
      const bool byNode = vectorMain && npathEntryVectorPyramidLevel[l] > pathStartVectorPyramidLevel[l];
      for (int t = 0; t < nti; t++) {
        const ZARN_IMAGE &T = trainImagePyramidLevel[l][t];
        if (T.grid == nullptr || T.var == nullptr || T.nvar != nvar || trainImageNmissingPyramidLevel[l][t] == nullptr)
          return -kErrMemoryNotAllocated;
        for (int v = 0; v < nvar && (oneByOne || byNode); v++)
          if (trainImageNmissingPyramidLevel[l][t][v] >= T.grid->nxyz) return -kErrPyramidInvalidTrainingImageNoInformed;
        if (byNode && (trainImageNnodeMissingPyramidLevel[l] == nullptr ||
                       trainImageNnodeMissingPyramidLevel[l][t] >= T.grid->nxyz))
          return trainImageNnodeMissingPyramidLevel[l] == nullptr ? -kErrMemoryNotAllocated
                                                                   : -kErrPyramidInvalidTrainingImageNoNode;
      }
    }
  }

  // the levels as parts of the node core
  std::unique_ptr<LevelWork[]> lw(new (std::nothrow) LevelWork[nlevel]);
  std::unique_ptr<CoreContext[]> cx(new (std::nothrow) CoreContext[nlevel]);
  std::unique_ptr<Event[]> ev(new (std::nothrow) Event[nlevel]);
  std::unique_ptr<PassParams[]> pp(new (std::nothrow) PassParams[nlevel]);
  std::unique_ptr<Node[]> nd(new (std::nothrow) Node[nlevel]);
  if (!lw || !cx || !ev || !pp || !nd) return -kErrMemoryAllocationMalloc;
  if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
  WorkArray<int> intWork;
  WorkArray<int> sizeWork;
  WorkArray<LevelLagBox> boxWork;
  WorkArray<LagRange> lagWork;
  WorkArray<int> fitWork;
  WorkArray<int> order;
  int err;
  // cursors, counterparts, shifts of the node's image (3 axes), node totals, window scratch
  if ((err = intWork.allocCount((int64_t)nlevel * 8)) != 0 || (err = sizeWork.allocCount((int64_t)nlevel * 3)) != 0 ||
      (err = boxWork.allocCount(nlevel)) != 0 || (err = lagWork.allocCount(nlevel)) != 0 ||
      (err = fitWork.allocCount((int64_t)nlevel * 6)) != 0 || (err = order.allocCount(nlevel)) != 0)
    return err;
  if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
  int *cursor = intWork.get();
  int *cand = cursor + nlevel;
  int *shiftOf[3] = {cursor + 2 * nlevel, cursor + 3 * nlevel, cursor + 4 * nlevel};
  int *nodeTotal = cursor + 5 * nlevel;
  // parts are gathered and scored from the coarsest level down
  for (int q = 0; q < nlevel; q++) order[q] = nlevel - 1 - q;

  int maxNvar = 1;
  for (int l = 0; l < nlevel; l++) {
    LevelWork &w = lw[l];
    KernelArgs &a = w.a;
    a.simInput = simInput;
    a.trainImage = trainImagePyramidLevel[l];
    a.simImage = simImagePyramidLevel[l];
    if (l == 0) {
      a.errorImage = errorImage;
      a.tiGridNodeIndexImage = tiGridNodeIndexImage;
      a.tiIndexImage = tiIndexImage;
      a.inequalityDataFlag = inequalityDataFlag;
      a.ineqMin = inequalityMin;
      a.ineqMax = inequalityMax;
    }
    auto levelImage = [&](ZARN_IMAGE **perLevel) { return perLevel != nullptr ? perLevel[l] : nullptr; };
    a.hxImage = levelImage(homothetyXRatioImagePyramidLevel);
    a.hyImage = levelImage(homothetyYRatioImagePyramidLevel);
    a.hzImage = levelImage(homothetyZRatioImagePyramidLevel);
    a.hxValue = homothetyXRatioValue;
    a.hyValue = homothetyYRatioValue;
    a.hzValue = homothetyZRatioValue;
    a.azimuthImage = levelImage(rotationAzimuthImagePyramidLevel);
    a.dipImage = levelImage(rotationDipImagePyramidLevel);
    a.plungeImage = levelImage(rotationPlungeImagePyramidLevel);
    a.azimuthValue = rotationAzimuthValue;
    a.dipValue = rotationDipValue;
    a.plungeValue = rotationPlungeValue;
    a.nodeStatus = nodeStatusPyramidLevel[l];
    a.pathLength = npathEntryPyramidLevel[l];
    a.path = pathPyramidLevel[l];
    a.pathStart = pathStartPyramidLevel[l];
    if (vectorMain) {
      a.vectorPathLength = npathEntryVectorPyramidLevel[l];
      a.vectorPath = pathVectorPyramidLevel[l];
      a.vectorPathStart = pathStartVectorPyramidLevel[l];
    }
    a.searchNeighborhood = searchNeighborhoodPyramidLevel[l];
    a.neighborOffset = searchNeighborhoodOffsetPyramidLevel[l];
    a.neighborOffsetTI =
        !variableTransform && searchNeighborhoodOffsetTiPyramidLevel != nullptr ? searchNeighborhoodOffsetTiPyramidLevel[l]
                                                                                 : nullptr;
    a.neighborStart = searchNeighborhoodStartPyramidLevel[l];
    a.neighborhoodIndex = searchNeighborhoodIndexPyramidLevel[l];
    a.searchNeighborhoodWeightUnifFlag = searchNeighborhoodWeightUnifFlagPyramidLevel[l];
    a.dataMean = dataMeanPyramidLevel != nullptr ? dataMeanPyramidLevel[l] : nullptr;
    a.tiMean = trainImageMeanPyramidLevel != nullptr ? trainImageMeanPyramidLevel[l] : nullptr;
    a.tiMissingCount = trainImageNmissingPyramidLevel[l];
    a.tiNodeMissingCount = trainImageNnodeMissingPyramidLevel != nullptr ? trainImageNnodeMissingPyramidLevel[l] : nullptr;
    a.tiNodeMissingFlag = trainImageMissingFlagPyramidLevel != nullptr ? trainImageMissingFlagPyramidLevel[l] : nullptr;
    a.seedReal = seed;
    a.report = report;
    a.progressMonitor = progressMonitor;
    a.progressCallback = progressCallback;

    LevelSettings &ls = w.ls;
    ls = settingsOf(*simInput);
    ls.pdfTrainImage = pdfTrainImagePyramidLevel != nullptr ? pdfTrainImagePyramidLevel[l] : nullptr;
    ls.distanceType = distanceTypePyramidLevel[l];
    ls.relativeDistanceFlag = relativeDistanceFlagPyramidLevel[l];
    ls.powerLpDistance = powerLpDistancePyramidLevel[l];
    ls.powerLpDistanceInv = powerLpDistanceInvPyramidLevel[l];
    ls.distanceThreshold = distanceThresholdPyramidLevel[l];
    ls.nneighboringNode = nneighboringNodePyramidLevel[l];
    ls.neighboringNodeDensity = neighboringNodeDensityPyramidLevel[l];
    ls.conditioningWeightFactor = conditioningWeightFactorPyramidLevel[l];
    ls.maxPropInequalityNode = maxPropInequalityNodePyramidLevel[l];
    ls.maxScanFraction = maxScanFractionPyramidLevel[l];
    if (post) {
      ls.postProcessingDistanceThreshold = postProcessingDistanceThresholdPyramidLevel[l];
      ls.postProcessingNneighboringNode = postProcessingNneighboringNodePyramidLevel[l];
      ls.postProcessingNeighboringNodeDensity = postProcessingNeighboringNodeDensityPyramidLevel[l];
      ls.postProcessingMaxScanFraction = postProcessingMaxScanFractionPyramidLevel[l];
    }
    ls.blockData = nullptr;
    // Every level's event is gathered in every post-processing path, whatever the level's own
    // budget: each level sizes its event and keeps a snapshot whenever any level post-processes.
    ls.npostProcessingPathMax = npostMax;
    w.budget = npostProcessingPathMaxPyramidLevel[l];
    ls.flagRule = l == 0 ? FlagCodec::kAllLevels : FlagCodec::kCoarseLevel;
    if ((err = checkCoreArgs(a, ls, variableTransform)) != 0) return err;
    if (a.simImage->nvar > maxNvar) maxNvar = a.simImage->nvar;
  }

  for (int l = 0; l < nlevel; l++) {
    LevelWork &w = lw[l];
    KernelSetup &set = w.set;
    set.begin(w.a, w.ls);
    if ((err = w.evBuf.alloc(set.nvar, set.eventCapacity(w.a), &ev[l])) != 0) return err;
    if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
    if ((err = set.alloc(w.a)) != 0) return err;
    if (post && (err = w.saved.allocCount(set.nstatus)) != 0) return err;
    if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
    if ((err = set.fill(w.a, variableTransform, cx[l])) != 0) return err;
  }
  NodeBounds bounds;
  NodeBoundBuffers boundBuf;
  if ((err = boundBuf.alloc(maxNvar, &bounds)) != 0) return err;
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
  for (int l = 0; l < nlevel; l++) cx[l].rc = &rc;

  WorkArray<int> mapBlock;
  WorkArray<const int *> mapTable;
  if ((err = composeLevelMaps(nlevel, nti, trainImagePyramidLevel, trainImageToCoarserIndexPyramidLevel,
                              trainImageToFinerIndexPyramidLevel, mapBlock, mapTable)) != 0)
    return err;
  if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
  LevelMaps lm;
  lm.nlevel = nlevel;
  lm.composed = mapTable.get();
  lm.shift[0] = trainImageShiftXPyramidLevel;
  lm.shift[1] = trainImageShiftYPyramidLevel;
  lm.shift[2] = trainImageShiftZPyramidLevel;
  lm.factor[0] = pgp->kx;
  lm.factor[1] = pgp->ky;
  lm.factor[2] = pgp->kz;

  // set-up of the main path
  const clock_t mainClock = clock();
  for (int l = 0; l < nlevel; l++) {
    LevelWork &w = lw[l];
    pp[l] = w.set.mainPass(w.a);
    cursor[l] = w.set.mainStart;
    nodeTotal[l] = w.set.nodeCount;
    const FlagCodec codec = cx[l].grid.codec;
    int *status = nodeStatusPyramidLevel[l];
    for (int64_t k = 0; k < w.set.nstatus; k++) status[k] = codec.normalised(status[k], cx[l].inequality);
  }
  const int *seq = vectorMain ? levelSequenceVector : levelSequence;
  const int nseq = vectorMain ? nlevelSequenceVector : nlevelSequence;
  int flagged = 0;
  const OutputMaps &levelZeroMaps = lw[0].set.maps;
  const OutputMaps noMaps;

  ChainGeometry geometry;
  geometry.lm = &lm;
  geometry.size = reinterpret_cast<int(*)[3]>(sizeWork.get());
  for (int a = 0; a < 3; a++) geometry.shiftOf[a] = shiftOf[a];
  geometry.box = boxWork.get();
  geometry.scratchSize = cursor + 6 * nlevel;
  geometry.scratchLags = lagWork.get();
  GridMaps gridMaps;
  gridMaps.toCoarser = simImageToCoarserIndexPyramidLevel;
  gridMaps.toFiner = simImageToFinerIndexPyramidLevel;

  EventParts parts;
  parts.n = nlevel;
  parts.cx = cx.get();
  parts.ev = ev.get();
  parts.pp = pp.get();
  parts.nd = nd.get();
  parts.gatherOrder = order.get();
  parts.errorOrder = order.get();
  parts.tiMapStride = nlevel * nlevel;
  parts.locateNode = locateInLevels;
  parts.locateData = &gridMaps;
  parts.window = chainWindow;
  parts.windowData = &geometry;
  parts.cand = cand;
  parts.fit = fitWork.get();
  TransformSource transformSource;
  transformSource.homothetyUsage = simInput->homothetyUsage;
  transformSource.rotationUsage = simInput->rotationUsage;
  PartsFixedTransform fixedTransform(&parts);
  PartsDrawnTransform drawnTransform(&transformSource, &parts);
  NoTerms noTerms;
  // one node of level l at sequence position pos, path entry e, with the transform of the run
  auto simulate = [&](int l, int pos, int e, bool vector, int *count) {
    decodeNode(cx[l].grid, vector, pos, e, nd[l]);
    parts.simulated = l;
    // the maps from level l's training images: [t nlevel nlevel + j]
    parts.tiMap = mapTable.get() + (size_t)l * nlevel;
    PassStats &stats = lw[l].set.stats;
    const OutputMaps &maps = l == 0 ? levelZeroMaps : noMaps;
    using S = EveryPassMarginalStats;
    return variableTransform ? simulateNode<PartsDrawnTransform, PlainRead, S>(cx[l], pp[l], nd[l], ev[l], bounds,
                                                                              noTerms, stats, maps, count,
                                                                              drawnTransform, parts)
                             : simulateNode<PartsFixedTransform, PlainRead, S>(cx[l], pp[l], nd[l], ev[l], bounds,
                                                                              noTerms, stats, maps, count,
                                                                              fixedTransform, parts);
  };

  // the walk of the level sequence
  const int nreal = progressMonitor->nrealization > 0 ? progressMonitor->nrealization : 1;
  for (int pos = 0; pos < nseq; pos++) {
    const int q = (int)(100.0 * (progressMonitor->currentRealization + (double)pos / (double)nseq) / nreal);
    if (progressMonitor->allRealizationProgress < q) {
      progressMonitor->allRealizationProgress = q;
      const int r = progressCallback != nullptr ? progressCallback(progressMonitor) : 0;
      if (r != 0) return r;
      if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
    }
    const int l = seq[pos];
    const int e = lw[l].set.mainPath[cursor[l]];
    ZARNDoubleRand(seedSum(seed, pos), &rc);
    if ((err = simulate(l, pos, e, vectorMain, &flagged)) != 0) return err;
    cursor[l]++;
  }
  auto writeLevels = [&](bool mainPath, int count, double cpu) {
    for (int l = 0; l < nlevel; l++)
      writeLevelPassStats(report, l, lw[l].set.stats, lw[l].set.ti.get(), nti, nodeTotal[l], count, cpu, mainPath);
  };
  if (report != nullptr) writeLevels(true, flagged, (double)(clock() - mainClock) / CLOCKS_PER_SEC);
  if (!post) return 0;

  // post-processing paths: one-by-one paths and sequence, informed neighbours only
  int64_t prev = 1;
  for (int l = 0; l < nlevel; l++) {
    LevelWork &w = lw[l];
    pp[l] = w.set.postPass(w.a, pp[l]);
    nodeTotal[l] = npathEntryPyramidLevel[l] - pathStartPyramidLevel[l];
    prev += (int64_t)simImagePyramidLevel[l]->nvar * simImagePyramidLevel[l]->grid->nxyz;
  }
  int npath = 0;
  int pathSeed = seed;
  while (npath < npostMax && flagged > 0 && flagged < prev) {
    const clock_t pathClock = clock();
    pathSeed = seedSum(pathSeed, ZARN_POST_PROCESSING_SEED_INCREMENT);
    ZARNDoubleRand(pathSeed, &rc);
    for (int l = 0; l < nlevel; l++) {
      const int n = npathEntryPyramidLevel[l] - pathStartPyramidLevel[l];
      if ((err = ZARNPathRandom(n, pathPyramidLevel[l] + pathStartPyramidLevel[l], &rc)) != 0) return err;
      if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
    }
    if (nlevelSequence > 0) qsort(levelSequence, (size_t)nlevelSequence, sizeof(int), ZARNCmpInt);
    if ((err = ZARNPathRandom(nlevelSequence, levelSequence, &rc)) != 0) return err;
    if (progressMonitor->abortedJobFlag) return -kErrAbortedJob;
    for (int l = 0; l < nlevel; l++) {
      cursor[l] = pathStartPyramidLevel[l];
      int *status = nodeStatusPyramidLevel[l];
      memcpy(lw[l].saved.get(), status, sizeof(int) * (size_t)lw[l].set.nstatus);
      const FlagCodec codec = cx[l].grid.codec;
      for (int k = pathStartPyramidLevel[l]; k < npathEntryPyramidLevel[l]; k++) {
        const int e = pathPyramidLevel[l][k];
        status[e] = codec.normalised(status[e], cx[l].inequality);
      }
      lw[l].set.restartStats(lw[l].a);
    }
    int pathFlagged = 0;
    for (int pos = 0; pos < nlevelSequence; pos++) {
      const int l = levelSequence[pos];
      const int e = pathPyramidLevel[l][cursor[l]++];
      if (npath >= lw[l].budget || !cx[l].grid.codec.resimulated(lw[l].saved[e], cx[l].inequality)) continue;
      ZARNDoubleRand(seedSum(pathSeed, pos), &rc);
      simImagePyramidLevel[l]->var[e] = ZARN_MISSING_VALUE;
      if ((err = simulate(l, pos, e, false, &pathFlagged)) != 0) return err;
    }
    if (report != nullptr) {
      const double cpu = (double)(clock() - pathClock) / CLOCKS_PER_SEC;
      fprintf(report, "Post-processing path %3d of %3d:\n", npath + 1, npostMax);
      writeLevels(false, pathFlagged, cpu);
    }
    prev = flagged;
    flagged = pathFlagged;
    npath++;
  }
  if (report != nullptr) {
    fprintf(report, "%s", ZARN_SEPARATION_LINE_PLUS);
    fprintf(report, "#post-processing path(s) done: %3d\n", npath);
  }
  return 0;
}

}  // namespace zarn::detail::pyramid

extern "C" int ZARNSimPyramidAllLevelOneByOne(ZARN_LEVEL_ALL_PARAMS) {
  try {
    return zarn::detail::pyramid::simAllLevels(false, ZARN_LEVEL_ALL_ARGS);
  } catch (...) {
    return -zarn::codes::kErrMemoryAllocationMalloc;
  }
}

extern "C" int ZARNSimPyramidAllLevelOneByOneWithVariableTransform(ZARN_LEVEL_ALL_PARAMS) {
  try {
    return zarn::detail::pyramid::simAllLevels(true, ZARN_LEVEL_ALL_ARGS);
  } catch (...) {
    return -zarn::codes::kErrMemoryAllocationMalloc;
  }
}
