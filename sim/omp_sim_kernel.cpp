// The OpenMP single-grid simulation kernel: per-thread work space, the scan-parallel phase
// (one node at a time, the threads sharing its training-image scan), the node-parallel phase
// (threads claim path positions and wait for earlier neighbours), parallel post-processing
// and the statistics report, around the node core of the serial kernel.
#include "sim/omp_sim_kernel.h"

#include <limits.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "neighbourhood/paths.h"
#include "sim/node_core.hpp"
#include "sim/omp_node_policies.hpp"
#include "sim/sim_report.hpp"

using namespace zarn::codes;

namespace zarn::detail::sim {

namespace {

// Per-thread work space of the node core.
struct ThreadWork {
  ZARN_RANDCONTEXT rc;
  Event ev;
  EventBuffers evBuf;
  NodeBounds bounds;
  NodeBoundBuffers boundBuf;
};

// Work space of one kernel call, released on every exit.
struct KernelWork {
  std::unique_ptr<ThreadWork[]> thread;
  WorkArray<TiView> ti;
  WorkArray<VarSettings> var;
  WorkArray<real> invThreshold;
  WorkArray2D<int> scanLimit;
  WorkArray<int> nsim, nmarg, nabove, scanMin, scanMax;
  WorkArray<real> errMin, errMax, errSum, scanSum;
  WorkArray<int> postStatus, claim, vectorClaim, pathPosition;
  WorkArray<real> postValue;
  WorkArray<int> bestNode, mismatchLimit;
  WorkArray<real> bestError, bestMean, candMean;
  std::unique_ptr<std::atomic<int>[]> bestIndex;
  std::unique_ptr<std::atomic<bool>[]> found;
  WorkArray<float> tiFloat;
  WorkArray<const float *> tiFloatVar;
  PassStats stats;
};

// Single-precision copies of the images that are not the simulation grid, for the tight scan
// of a single categorical variable, when every value converts exactly; NULL otherwise.
int makeFloatCopies(KernelWork &w, const ZARN_IMAGE *trainImage, int nti, int nvar) {
  if (nvar != 1 || w.var[0].distanceType != 0) return 0;
  int64_t total = 0;
  for (int t = 0; t < nti; t++)
    if (!w.ti[t].isSimGrid) total += w.ti[t].nxyz;
  if (total == 0) return 0;
  int err;
  if ((err = w.tiFloat.allocCount(total)) != 0 || (err = w.tiFloatVar.allocCount(nti)) != 0) return err;
  float *next = w.tiFloat.get();
  for (int t = 0; t < nti; t++) {
    TiView &tv = w.ti[t];
    if (tv.isSimGrid) continue;
    const real *src = trainImage[t].var;
    bool exact = true;
    for (int i = 0; i < tv.nxyz && exact; i++) {
      exact = fitsFloatExactly(src[i]);
      if (exact) next[i] = (float)src[i];
    }
    w.tiFloatVar[t] = exact ? next : nullptr;
    next += tv.nxyz;
    tv.valFloat = w.tiFloatVar.get() + t;
  }
  return 0;
}

// Progress of position `done` of the path; the callback's result, 0 when not called.
int progressResult(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int done, double step) {
  const int nreal = pm->nrealization > 0 ? pm->nrealization : 1;
  const int q = (int)(((double)done * step + pm->currentRealization) * 100.0 / nreal);
  if (pm->allRealizationProgress >= q) return 0;
  pm->allRealizationProgress = q;
  return cb != nullptr ? cb(pm) : 0;
}

// Records the first stop code of a region; later ones are dropped.
void setStop(std::atomic<int> &word, int code) {
  int zero = 0;
  word.compare_exchange_strong(zero, code, std::memory_order_acq_rel);
}

// The set-up regions: statuses reduced modulo 4 (flags of an earlier realization cleared),
// claims from the statuses, and the path position of every entry to simulate.
void setUpClaims(int *status, int *claim, int *vectorClaim, int *pathPosition, int nvar, int nxyz, bool vector,
                 const int *path, int length, int start, int nth) {
  const int64_t nxyzv = (int64_t)nvar * nxyz;
  parallelBlocks(nxyzv, nth, [&](int64_t lo, int64_t hi, int) {
    for (int64_t k = lo; k < hi; k++) {
      status[k] = status[k] % 4;
      claim[k] = status[k] != 0 ? kToSimulate : kDone;
      pathPosition[k] = -1;
    }
  });
  if (!vector) {
    parallelBlocks(length, nth, [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) pathPosition[path[i]] = (int)i;
    });
    return;
  }
  parallelBlocks(start, nth, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++) vectorClaim[path[i]] = kDone;
  });
  parallelBlocks(length - start, nth, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = start + lo; i < start + hi; i++) {
      const int n = path[i];
      vectorClaim[n] = kToSimulate;
      for (int v = 0; v < nvar; v++)
        if (status[(size_t)v * nxyz + n] != 0) pathPosition[(size_t)v * nxyz + n] = (int)i;
    }
  });
}

}  // namespace

}  // namespace zarn::detail::sim

using namespace zarn::detail;
using namespace zarn::detail::sim;

extern "C" int ZARNOMPSimOneReal(
    ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, ZARN_IMAGE *errorImage,
    ZARN_IMAGE *tiGridNodeIndexImage, ZARN_IMAGE *tiIndexImage, ZARN_IMAGE *hxImage,
    ZARN_IMAGE *hyImage, ZARN_IMAGE *hzImage, real *hxValue, real *hyValue, real *hzValue,
    ZARN_IMAGE *azimuthImage, ZARN_IMAGE *dipImage, ZARN_IMAGE *plungeImage, real *azimuthValue,
    real *dipValue, real *plungeValue, BOOLEAN probabilityConstraintUsed,
    BOOLEAN globalPdfSyncFlag, int *globalPdfSyncNodePath,
    int ***softProbTiClassMap, real ***softProbTiPdf, int **softProbSimClassMap,
    int **softProbSimClassCount, int *softProbSimCount, real ***softProbOptLowerWidth,
    real ***softProbOptUpperWidth, real ***softProbOptLowerWidthMap,
    real ***softProbOptUpperWidthMap, BOOLEAN connectivityCheckUsed, int ***tiRefLabel,
    int ***tiRefClassLabelStart, int *connectSimLabelMax, int **connectSimLabelMap,
    int **connectSimClassIdMap, BOOLEAN blockDataUsed, real **blockTarget, real ***blockTolLow,
    real ***blockTolHigh, real **blockSum, int **blockCount, int **blockNodeStart,
    int **blockNodeList, real ***blockSD, int *nodeStatus, BOOLEAN inequalityDataFlag,
    real **ineqMin, real **ineqMax, int pathLength, int *path, int pathStart,
    int vectorPathLength, int *vectorPath, int vectorPathStart, int nsearchNeighborhood,
    ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood, int neighborOffsetTotalSize,
    int *neighborOffset, int **neighborOffsetTI, int *neighborStart, int *neighborhoodIndex,
    BOOLEAN *searchNeighborhoodWeightUnifFlag, real *dataMean, real **tiMean, real **tiSD,
    int **tiMissingCount, int *tiNodeMissingCount, BOOLEAN **tiNodeMissingFlag,
    BOOLEAN simGridAsTiAnyFlag, ZARN_RANDCONTEXT *randContext, int seedReal, FILE *report,
    ZARN_PROGRESSMONITOR *progressMonitor, int (*progressCallback)(ZARN_PROGRESSMONITOR *),
    int scanParallelCount, int nth) {
  if (simInput == nullptr) return -kErrSimInputNull;
  if (nth < 1) return -kErrInvalidNumberThreadsLessEqual;
  if (trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr || simImage->var == nullptr ||
      nodeStatus == nullptr || path == nullptr || searchNeighborhood == nullptr || neighborOffset == nullptr ||
      neighborStart == nullptr || neighborhoodIndex == nullptr || searchNeighborhoodWeightUnifFlag == nullptr ||
      tiMissingCount == nullptr || tiNodeMissingCount == nullptr || progressMonitor == nullptr ||
      simInput->simAndPathParameters == nullptr)
    return -kErrMemoryNotAllocated;
  const bool vectorMain = simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  const int transformMode = (simInput->homothetyUsage != 0) + 2 * (simInput->rotationUsage != 0);
  if ((vectorMain && vectorPath == nullptr) || (transformMode == 0 && neighborOffsetTI == nullptr) ||
      (inequalityDataFlag && (ineqMin == nullptr || ineqMax == nullptr)))
    return -kErrMemoryNotAllocated;

  // a probability constraint by rejection draws per candidate: it cannot share a scan
  const int mainLengthArg = vectorMain ? vectorPathLength : pathLength;
  const int mainStartArg = vectorMain ? vectorPathStart : pathStart;
  if (probabilityConstraintUsed && simInput->softProbability != nullptr && scanParallelCount > mainStartArg &&
      mainStartArg < mainLengthArg)
    for (int v = 0; v < simImage->nvar; v++)
      if (simInput->softProbability[v].probabilityConstraintUsage == 3)
        return -kErrLocalProbabilityConstraintBasedRejection;
  // the constraint terms do not run on threads yet: refused rather than ignored
  if (probabilityConstraintUsed) return -kErrProbabilityConstraintInvalidIntegerUsage;
  if (connectivityCheckUsed) return -kErrConnectivityConstraintInvalidIntegerUsage;
  if (blockDataUsed) return -kErrBlockDataInvalidIntegerUsage;

  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  const ProgressCallback cb = progressCallback;
  const ZARN_GRID *sg = simImage->grid;
  const int nvar = simImage->nvar;
  const int nxyz = sg->nxyz;
  const int64_t nxyzv = (int64_t)nvar * nxyz;
  const int nti = simInput->ntrainImage;
  const bool post = simInput->npostProcessingPathMax != 0;
  int err;

  KernelWork w;
  int64_t capacity = 0;
  for (int v = 0; v < nvar; v++) {
    int n = simInput->nneighboringNode[v];
    if (post && simInput->postProcessingNneighboringNode[v] > n) n = simInput->postProcessingNneighboringNode[v];
    capacity += n;
  }
  w.thread.reset(new (std::nothrow) ThreadWork[nth]);
  if (!w.thread) return -kErrMemoryAllocationMalloc;
  for (int t = 0; t < nth; t++) {
    ThreadWork &tw = w.thread[t];
    if ((err = tw.evBuf.alloc(nvar, (int)capacity, &tw.ev)) != 0) return err;
    if (pm->abortedJobFlag) return -kErrAbortedJob;
    if ((err = tw.boundBuf.alloc(nvar, &tw.bounds)) != 0) return err;
    ZARNInitRandContext(&tw.rc);
  }
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  if (globalPdfSyncFlag && globalPdfSyncNodePath == nullptr) return -kErrVectorSynchronisingGlobalPdfRequired;
  if ((err = w.ti.allocCount(nti)) != 0 || (err = w.var.allocCount(nvar)) != 0 ||
      (err = w.invThreshold.allocCount(nvar)) != 0 || (err = w.scanLimit.alloc(nti, nvar)) != 0)
    return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  if (post && ((err = w.postStatus.allocCount(nxyzv)) != 0 || (err = w.postValue.allocCount(nxyzv)) != 0)) return err;
  if ((err = w.claim.allocCount(nxyzv)) != 0 || (vectorMain && (err = w.vectorClaim.allocCount(nxyz)) != 0) ||
      (err = w.pathPosition.allocCount(nxyzv)) != 0)
    return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  if ((err = w.bestNode.allocCount(nth)) != 0 || (err = w.bestError.allocCount(nth)) != 0 ||
      (err = w.bestMean.allocCount((int64_t)nth * nvar)) != 0 || (err = w.candMean.allocCount((int64_t)nth * nvar)) != 0 ||
      (err = w.mismatchLimit.allocCount((int64_t)nth * nvar)) != 0)
    return err;
  w.bestIndex.reset(new (std::nothrow) std::atomic<int>[nth]);
  w.found.reset(new (std::nothrow) std::atomic<bool>[nth]);
  if (!w.bestIndex || !w.found) return -kErrMemoryAllocationMalloc;
  if (report != nullptr) {
    if ((err = w.nsim.allocCount(nti)) || (err = w.nmarg.allocCount(nti)) || (err = w.nabove.allocCount(nti)) ||
        (err = w.scanMin.allocCount(nti)) || (err = w.scanMax.allocCount(nti)) ||
        (err = w.errMin.allocCount(nti)) || (err = w.errMax.allocCount(nti)) ||
        (err = w.errSum.allocCount(nti)) || (err = w.scanSum.allocCount(nti)))
      return err;
    w.stats = PassStats{w.nsim.get(), w.nmarg.get(), w.nabove.get(), w.scanMin.get(), w.scanMax.get(),
                        w.errMin.get(), w.errMax.get(), w.errSum.get(), w.scanSum.get(), true};
  }
  if (pm->abortedJobFlag) return -kErrAbortedJob;

  // views of the images and the per-variable settings
  for (int t = 0; t < nti; t++) {
    const ZARN_IMAGE &T = trainImage[t];
    if (T.grid == nullptr || T.var == nullptr || tiMissingCount[t] == nullptr) return -kErrMemoryNotAllocated;
    TiView &tv = w.ti[t];
    tv = TiView{};
    tv.val = T.var;
    tv.nx = T.grid->nx;
    tv.ny = T.grid->ny;
    tv.nz = T.grid->nz;
    tv.nxy = T.grid->nxy;
    tv.nxyz = T.grid->nxyz;
    tv.missingCount = tiMissingCount[t];
    tv.nodeMissingCount = tiNodeMissingCount[t];
    tv.nodeMissingFlag = tiNodeMissingFlag != nullptr ? tiNodeMissingFlag[t] : nullptr;
    tv.isSimGrid = simInput->simGridAsTiFlag != nullptr && simInput->simGridAsTiFlag[t];
    if (vectorMain && tv.nodeMissingCount > 0 && tv.nodeMissingFlag == nullptr) return -kErrMemoryNotAllocated;
  }
  for (int v = 0; v < nvar; v++) {
    VarSettings &vs = w.var[v];
    vs = VarSettings{};
    vs.distanceType = simInput->distanceType[v];
    vs.relative = simInput->relativeDistanceFlag[v] != 0;
    vs.power = simInput->powerLpDistance[v];
    vs.powerInv = simInput->powerLpDistanceInv[v];
    vs.conditioningWeight = simInput->conditioningWeightFactor[v];
    vs.maxPropIneq = simInput->maxPropInequalityNode[v];
    vs.blockData = simInput->blockData != nullptr && simInput->blockData[v].blockDataUsage != 0;
    if (vs.relative && (tiMean == nullptr || dataMean == nullptr)) return -kErrMemoryNotAllocated;
    if (vs.relative && vs.blockData && (blockTarget == nullptr || blockNodeStart == nullptr || blockNodeList == nullptr))
      return -kErrMemoryNotAllocated;
  }
  if ((err = makeFloatCopies(w, trainImage, nti, nvar)) != 0) return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;

  OmpShared sh;
  sh.nth = nth;
  sh.claim = w.claim.get();
  sh.vectorClaim = w.vectorClaim.get();
  sh.pathPosition = w.pathPosition.get();
  sh.postValue = w.postValue.get();
  sh.bestNode = w.bestNode.get();
  sh.bestError = w.bestError.get();
  sh.bestIndex = w.bestIndex.get();
  sh.found = w.found.get();
  sh.bestMean = w.bestMean.get();
  sh.candMean = w.candMean.get();
  sh.mismatchLimit = w.mismatchLimit.get();

  OmpCoreContext base;
  base.sh = &sh;
  base.grid = SimGridView{simImage->var, nodeStatus, sg->nx, sg->ny, sg->nz, sg->nxy, nxyz, nvar};
  base.ti = w.ti.get();
  base.nti = nti;
  base.pdfTrainImage = simInput->pdfTrainImage;
  if (nti > 1 && (base.pdfTrainImage == nullptr || base.pdfTrainImage->var == nullptr)) return -kErrMemoryNotAllocated;
  base.nb = NeighbourhoodView{searchNeighborhood, neighborOffset, neighborOffsetTI, neighborStart, neighborhoodIndex,
                              searchNeighborhoodWeightUnifFlag};
  base.var = w.var.get();
  base.block = BlockView{blockTarget, blockNodeStart, blockNodeList};
  base.dataMean = dataMean;
  base.tiMean = tiMean;
  base.inequality = inequalityDataFlag != 0;
  base.ineqMin = ineqMin;
  base.ineqMax = ineqMax;
  base.vectorPath = vectorMain;
  base.pm = pm;
  base.cb = cb;
  base.transformMode = transformMode;
  const ZARN_IMAGE *hImg[3] = {hxImage, hyImage, hzImage};
  const real *hVal[3] = {hxValue, hyValue, hzValue};
  const BOOLEAN hFlag[3] = {simInput->homothetyXRatioImageFlag, simInput->homothetyYRatioImageFlag,
                            simInput->homothetyZRatioImageFlag};
  const ZARN_IMAGE *aImg[3] = {azimuthImage, dipImage, plungeImage};
  const real *aVal[3] = {azimuthValue, dipValue, plungeValue};
  const BOOLEAN aFlag[3] = {simInput->rotationAzimuthImageFlag, simInput->rotationDipImageFlag,
                            simInput->rotationPlungeImageFlag};
  for (int a = 0; a < 3; a++) {
    if (transformMode & 1) {
      if (hFlag[a] ? hImg[a] == nullptr : hVal[a] == nullptr) return -kErrMemoryNotAllocated;
      base.hImage[a] = hFlag[a] ? hImg[a] : nullptr;
      base.hValue[a] = hVal[a];
    }
    if (transformMode & 2) {
      if (aFlag[a] ? aImg[a] == nullptr : aVal[a] == nullptr) return -kErrMemoryNotAllocated;
      base.angleImage[a] = aFlag[a] ? aImg[a] : nullptr;
      base.angleValue[a] = aVal[a];
    }
  }
  OutputMaps maps;
  maps.error = errorImage != nullptr ? errorImage->var : nullptr;
  maps.tiNode = tiGridNodeIndexImage != nullptr ? tiGridNodeIndexImage->var : nullptr;
  maps.tiIndex = tiIndexImage != nullptr ? tiIndexImage->var : nullptr;

  NoTerms terms;

  // set-up
  const clock_t mainClock = clock();
  for (int v = 0; v < nvar; v++) w.invThreshold[v] = 1.0 / simInput->distanceThreshold[v];
  setScanLimits(w.scanLimit.get(), w.ti.get(), nti, nvar, simInput->maxScanFraction);
  const int *mainPath = vectorMain ? vectorPath : path;
  const int mainLength = vectorMain ? vectorPathLength : pathLength;
  const int mainStart = vectorMain ? vectorPathStart : pathStart;
  const int nodeCount = mainLength - mainStart;
  const double step = nodeCount > 0 ? 1.0 / nodeCount : 0.0;
  setUpClaims(nodeStatus, w.claim.get(), w.vectorClaim.get(), w.pathPosition.get(), nvar, nxyz, vectorMain, mainPath,
              mainLength, mainStart, nth);
  if (report != nullptr) resetPassStats(w.stats, w.ti.get(), nti);
  const int scanBegin = mainStart;
  const int nodeBegin = scanParallelCount > mainStart ? scanParallelCount : mainStart;
  const int scanEnd = nodeBegin < mainLength ? nodeBegin : mainLength;

  PassParams pp;
  pp.nneigh = simInput->nneighboringNode;
  pp.density = simInput->neighboringNodeDensity;
  pp.invThreshold = w.invThreshold.get();
  pp.scanLimit = w.scanLimit.get();
  pp.tolerance = simInput->tolerance;
  pp.mainPath = true;

  int flagged = 0;
  // scan-parallel phase: the calling thread simulates each node on context 0, a team of
  // threads kept for the whole phase shares its scan
  if (scanBegin < scanEnd) {
    OmpCoreContext cx = base;
    cx.rc = &w.thread[0].rc;
    ThreadWork &tw = w.thread[0];
    err = runScanTeam(sh, nvar, [&]() -> int {
      int e;
      for (int i = scanBegin; i < scanEnd; i++) {
        if ((e = progressResult(pm, cb, i - mainStart, step)) != 0) return e;
        if (pm->abortedJobFlag) return -kErrAbortedJob;
        ZARNDoubleRand(seedSum(seedReal, i), cx.rc);
        Node nd;
        decodeNode(cx.grid, vectorMain, i, mainPath[i], nd);
        if ((e = simulateNode<SharedScanTransform, PlainRead, DirectStats>(cx, pp, nd, tw.ev, tw.bounds, terms,
                                                                           w.stats, maps, &flagged)) != 0)
          return e;
        if (!vectorMain) {
          w.claim[nd.entry] = kDone;
        } else {
          w.vectorClaim[nd.i] = kDone;
          for (int v = 0; v < nvar; v++)
            if (nodeStatus[(size_t)v * nxyz + nd.i] != 0) w.claim[(size_t)v * nxyz + nd.i] = kDone;
        }
      }
      return 0;
    });
    if (err != 0) return err;
  }

  // node-parallel phase: every thread walks the rest of the path and claims what no thread holds
  std::atomic<int> stopCode{0};
  std::atomic<int> flaggedShared{flagged};
  if (nodeBegin < mainLength) {
#pragma omp parallel num_threads(nth)
    {
      const int t = omp_get_thread_num();
      ThreadWork &tw = w.thread[t];
      OmpCoreContext cx = base;
      cx.rc = &tw.rc;
      cx.warnInRegion = true;
      NoTerms threadTerms;
      int sync = 0;
      for (int i = nodeBegin; i < mainLength; i++) {
        if (t == 0) {
          int r = 0;
#pragma omp critical(UpdateErrorAndProgress)
          r = progressResult(pm, cb, i - mainStart, step);
          if (r != 0) setStop(stopCode, r);
        }
        if (!globalPdfSyncFlag) {
          if (stopCode.load(std::memory_order_acquire) != 0) break;
        } else if (i >= globalPdfSyncNodePath[sync]) {
          // every thread passes every point: stop together, merge between the two barriers
#pragma omp barrier
          const bool stop = stopCode.load(std::memory_order_acquire) != 0;
#pragma omp barrier
          if (stop) break;
          sync++;
        }
        const int entry = mainPath[i];
        int *word = vectorMain ? w.vectorClaim.get() + entry : w.claim.get() + entry;
        // a look before the exchange keeps the claimed words shared in the caches
        if (__atomic_load_n(word, __ATOMIC_RELAXED) != kToSimulate) continue;
        int expected = kToSimulate;
        if (!vectorMain) {
          if (!__atomic_compare_exchange_n(w.claim.get() + entry, &expected, t, false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE))
            continue;
        } else {
          if (!__atomic_compare_exchange_n(w.vectorClaim.get() + entry, &expected, t, false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE))
            continue;
          for (int v = 0; v < nvar; v++) {
            int *c = w.claim.get() + (size_t)v * nxyz + entry;
            if (__atomic_load_n(c, __ATOMIC_RELAXED) == kToSimulate) __atomic_store_n(c, t, __ATOMIC_RELAXED);
          }
        }
        ZARNDoubleRand(seedSum(seedReal, i), cx.rc);
        Node nd;
        decodeNode(cx.grid, vectorMain, i, entry, nd);
        int fl = 0;
        const int e = simulateNode<FixedTransform, ClaimRead, LockedStats>(cx, pp, nd, tw.ev, tw.bounds, threadTerms,
                                                                           w.stats, maps, &fl);
        if (e != 0) setStop(stopCode, e);
        flaggedShared.fetch_add(fl, std::memory_order_relaxed);
        if (!vectorMain) {
          __atomic_store_n(w.claim.get() + entry, kDone, __ATOMIC_RELEASE);
        } else {
          __atomic_store_n(w.vectorClaim.get() + entry, kDone, __ATOMIC_RELEASE);
          for (int v = 0; v < nvar; v++) {
            int *c = w.claim.get() + (size_t)v * nxyz + entry;
            if (__atomic_load_n(c, __ATOMIC_RELAXED) == t) __atomic_store_n(c, kDone, __ATOMIC_RELEASE);
          }
        }
      }
    }
    flagged = flaggedShared.load();
    if ((err = stopCode.load()) != 0) return err;
    if (pm->abortedJobFlag) return -kErrAbortedJob;
  }

  if (report != nullptr)
    writePassStats(report, w.stats, w.ti.get(), nti, nodeCount, flagged,
                   (double)(clock() - mainClock) / CLOCKS_PER_SEC, -1, 0);
  if (!post) return 0;

  // post-processing paths: one-by-one, informed neighbours only, distance terms only
  const int T = simGridAsTiAnyFlag ? 1 : nth;
  for (int v = 0; v < nvar; v++) w.invThreshold[v] = 1.0 / simInput->postProcessingDistanceThreshold[v];
  setScanLimits(w.scanLimit.get(), w.ti.get(), nti, nvar, simInput->postProcessingMaxScanFraction);
  PassParams ppp = pp;
  ppp.nneigh = simInput->postProcessingNneighboringNode;
  ppp.density = simInput->postProcessingNeighboringNodeDensity;
  ppp.tolerance = simInput->postProcessingTolerance;
  ppp.mainPath = false;
  ppp.warnEmptyWindow = 39;
  ppp.warnNoCandidate = 21;
  ppp.warnBounds = 71;
  const int postCount = pathLength - pathStart;
  int prev = (int)nxyzv + 1;
  int npath = 0;
  OutputMaps noMaps;
  sh.post = true;
  while (npath < simInput->npostProcessingPathMax && flagged > 0 && flagged < prev) {
    const clock_t pathClock = clock();
    const int P0 = seedSum(seedReal, ZARN_POST_PROCESSING_SEED_INCREMENT * (npath + 1));
    ZARNDoubleRand(P0, &w.thread[0].rc);
    if (postCount > 0 && (err = ZARNPathRandom(postCount, path + pathStart, &w.thread[0].rc)) != 0) return err;
    if (pm->abortedJobFlag) return -kErrAbortedJob;
    int *saved = w.postStatus.get();
    memcpy(saved, nodeStatus, sizeof(int) * (size_t)nxyzv);
    memcpy(w.postValue.get(), simImage->var, sizeof(real) * (size_t)nxyzv);
    for (int k = pathStart; k < pathLength; k++) {
      const int e = path[k];
      w.pathPosition[e] = k;
      nodeStatus[e] = nodeStatus[e] % 4;
      w.claim[e] = (saved[e] == 5 || saved[e] < -4) ? kToRedo : kDone;
    }
    if (report != nullptr) resetPassStats(w.stats, w.ti.get(), nti);
    std::atomic<int> pathFlagged{0};
#pragma omp parallel num_threads(T)
    {
      const int t = omp_get_thread_num();
      ThreadWork &tw = w.thread[t];
      OmpCoreContext cx = base;
      cx.rc = &tw.rc;
      cx.warnInRegion = true;
      NoTerms threadTerms;
      for (int k = pathStart; k < pathLength; k++) {
        const int e = path[k];
        if (!(saved[e] == 5 || saved[e] < -4)) continue;
        if (stopCode.load(std::memory_order_acquire) != 0) break;
        int expected = kToRedo;
        if (__atomic_load_n(w.claim.get() + e, __ATOMIC_RELAXED) != kToRedo ||
            !__atomic_compare_exchange_n(w.claim.get() + e, &expected, t, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
          continue;
        ZARNDoubleRand(seedSum(P0, k), cx.rc);
        simImage->var[e] = ZARN_MISSING_VALUE;
        Node nd;
        decodeNode(cx.grid, false, k, e, nd);
        int fl = 0;
        const int r = simulateNode<FixedTransform, ClaimRead, LockedStats>(cx, ppp, nd, tw.ev, tw.bounds, threadTerms,
                                                                           w.stats, noMaps, &fl);
        if (r != 0) setStop(stopCode, r);
        __atomic_store_n(w.claim.get() + e, kToSimulate, __ATOMIC_RELEASE);
        pathFlagged.fetch_add(fl, std::memory_order_relaxed);
      }
    }
    if ((err = stopCode.load()) != 0) return err;
    if (pm->abortedJobFlag) return -kErrAbortedJob;
    if (report != nullptr)
      writePassStats(report, w.stats, w.ti.get(), nti, postCount, pathFlagged.load(),
                     (double)(clock() - pathClock) / CLOCKS_PER_SEC, npath, simInput->npostProcessingPathMax);
    prev = flagged;
    flagged = pathFlagged.load();
    npath++;
  }
  if (report != nullptr) {
    fprintf(report, "%s", ZARN_SEPARATION_LINE_PLUS);
    fprintf(report, "#post-processing path(s) done: %3d\n", npath);
  }
  return 0;
}
