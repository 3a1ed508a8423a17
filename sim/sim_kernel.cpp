// The serial single-grid simulation kernel: set-up, main path, post-processing paths and the
// statistics report, around the shared node core.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

#include <limits.h>
#include <string.h>
#include <time.h>

#include <type_traits>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "neighbourhood/paths.h"
#include "sim/constraint_terms.hpp"
#include "sim/node_core.hpp"
#include "sim/sim_report.hpp"
#include "sim/variable_transform.hpp"

using namespace zarn::codes;

namespace zarn::detail::sim {

namespace {

// Work space of one kernel call, released on every exit.
struct KernelWork {
  ZARN_RANDCONTEXT rc;
  Event ev;
  EventBuffers evBuf;
  NodeBounds bounds;
  NodeBoundBuffers boundBuf;
  WorkArray<TiView> ti;
  WorkArray<VarSettings> var;
  WorkArray<real> invThreshold;
  WorkArray2D<int> scanLimit;
  WorkArray<int> nsim, nmarg, nabove, scanMin, scanMax;
  WorkArray<real> errMin, errMax, errSum, scanSum;
  WorkArray<int> statusCopy;
  WorkArray<float> tiFloat;
  WorkArray<const float *> tiFloatVar;
  PassStats stats;
};

// Single-precision copies of the images that are not the simulation grid, for the tight
// scan of a single categorical variable, when every value converts exactly; NULL otherwise.
int makeFloatCopies(KernelWork &w, const ZARN_IMAGE *trainImage, int nti, int nvar) {
  if (nvar != 1) return 0;
  int64_t total = 0;
  for (int t = 0; t < nti; t++)
    if (!w.ti[t].isSimGrid) total += (int64_t)nvar * w.ti[t].nxyz;
  bool anyCategorical = false;
  for (int v = 0; v < nvar; v++) anyCategorical = anyCategorical || w.var[v].distanceType == 0;
  if (total == 0 || !anyCategorical) return 0;
  int err;
  if ((err = w.tiFloat.allocCount(total)) != 0 || (err = w.tiFloatVar.allocCount((int64_t)nti * nvar)) != 0)
    return err;
  float *next = w.tiFloat.get();
  for (int t = 0; t < nti; t++) {
    TiView &tv = w.ti[t];
    if (tv.isSimGrid) continue;
    for (int v = 0; v < nvar; v++) {
      const real *src = trainImage[t].var + (size_t)v * tv.nxyz;
      bool exact = w.var[v].distanceType == 0;
      for (int i = 0; i < tv.nxyz && exact; i++) {
        exact = fitsFloatExactly(src[i]);
        if (exact) next[i] = (float)src[i];
      }
      w.tiFloatVar[(size_t)t * nvar + v] = exact ? next : nullptr;
      next += tv.nxyz;
    }
    tv.valFloat = w.tiFloatVar.get() + (size_t)t * nvar;
  }
  return 0;
}

// Calls the progress callback when the overall progress grew; its non-zero result ends the run.
int reportProgress(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int done, double stepInv) {
  const int nreal = pm->nrealization > 0 ? pm->nrealization : 1;
  const int q = (int)(((double)done * stepInv + pm->currentRealization) * 100.0 / nreal);
  if (pm->allRealizationProgress >= q) return 0;
  pm->allRealizationProgress = q;
  if (cb != nullptr) {
    const int r = cb(pm);
    if (r != 0) return r;
  }
  return pm->abortedJobFlag ? -kErrAbortedJob : 0;
}

}  // namespace

}  // namespace zarn::detail::sim

using namespace zarn::detail;
using namespace zarn::detail::sim;

int zarn::detail::sim::simOneReal(bool variableTransform, ZARN_SIM_ONE_REAL_PARAMS) {
  if (simInput == nullptr) return -kErrSimInputNull;
  if (trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr || simImage->var == nullptr ||
      nodeStatus == nullptr || path == nullptr || searchNeighborhood == nullptr || neighborOffset == nullptr ||
      neighborStart == nullptr || neighborhoodIndex == nullptr || searchNeighborhoodWeightUnifFlag == nullptr ||
      tiMissingCount == nullptr || progressMonitor == nullptr ||
      simInput->simAndPathParameters == nullptr)
    return -kErrMemoryNotAllocated;
  const bool vectorMain = simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  const int transformMode = (simInput->homothetyUsage != 0) + 2 * (simInput->rotationUsage != 0);
  // the node counts of the training images are measured for variable-vector runs only; the
  // twin that draws its transforms maps every lag itself and never reads the image offsets
  if ((vectorMain && (vectorPath == nullptr || tiNodeMissingCount == nullptr)) ||
      (!variableTransform && transformMode == 0 && neighborOffsetTI == nullptr) ||
      (inequalityDataFlag && (ineqMin == nullptr || ineqMax == nullptr)))
    return -kErrMemoryNotAllocated;

  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  const ProgressCallback cb = progressCallback;
  const ZARN_GRID *sg = simImage->grid;
  const int nvar = simImage->nvar;
  const int nxyz = sg->nxyz;
  const int nti = simInput->ntrainImage;
  const bool post = simInput->npostProcessingPathMax != 0;
  int err;

  KernelWork w;
  // event capacity: the largest event of the main and the post-processing paths
  int64_t capacity = 0;
  for (int v = 0; v < nvar; v++) {
    int n = simInput->nneighboringNode[v];
    if (post && simInput->postProcessingNneighboringNode[v] > n) n = simInput->postProcessingNneighboringNode[v];
    capacity += n;
  }
  if ((err = w.evBuf.alloc(nvar, (int)capacity, &w.ev)) != 0) return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  if ((err = w.boundBuf.alloc(nvar, &w.bounds)) != 0) return err;
  if ((err = w.ti.allocCount(nti)) != 0 || (err = w.var.allocCount(nvar)) != 0 ||
      (err = w.invThreshold.allocCount(nvar)) != 0 || (err = w.scanLimit.alloc(nti, nvar)) != 0)
    return err;
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  ZARNInitRandContext(&w.rc);
  if (report != nullptr) {
    if ((err = w.nsim.allocCount(nti)) || (err = w.nmarg.allocCount(nti)) || (err = w.nabove.allocCount(nti)) ||
        (err = w.scanMin.allocCount(nti)) || (err = w.scanMax.allocCount(nti)) ||
        (err = w.errMin.allocCount(nti)) || (err = w.errMax.allocCount(nti)) ||
        (err = w.errSum.allocCount(nti)) || (err = w.scanSum.allocCount(nti)))
      return err;
    w.stats = PassStats{w.nsim.get(), w.nmarg.get(), w.nabove.get(), w.scanMin.get(), w.scanMax.get(),
                        w.errMin.get(), w.errMax.get(), w.errSum.get(), w.scanSum.get(), true};
  }
  if (post && (err = w.statusCopy.allocCount((int64_t)nvar * nxyz)) != 0) return err;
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
    tv.nodeMissingCount = tiNodeMissingCount != nullptr ? tiNodeMissingCount[t] : 0;
    tv.nodeMissingFlag = tiNodeMissingFlag != nullptr ? tiNodeMissingFlag[t] : nullptr;
    tv.isSimGrid = simInput->simGridAsTiFlag != nullptr && simInput->simGridAsTiFlag[t];
    if (vectorMain && tv.nodeMissingCount > 0 && tv.nodeMissingFlag == nullptr)
      return -kErrMemoryNotAllocated;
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

  CoreContext cx;
  cx.grid = SimGridView{simImage->var, nodeStatus, sg->nx, sg->ny, sg->nz, sg->nxy, nxyz, nvar};
  cx.ti = w.ti.get();
  cx.nti = nti;
  cx.pdfTrainImage = simInput->pdfTrainImage;
  if (nti > 1 && (cx.pdfTrainImage == nullptr || cx.pdfTrainImage->var == nullptr))
    return -kErrMemoryNotAllocated;
  cx.nb = NeighbourhoodView{searchNeighborhood, neighborOffset, neighborOffsetTI, neighborStart, neighborhoodIndex,
                            searchNeighborhoodWeightUnifFlag};
  cx.var = w.var.get();
  cx.block = BlockView{blockTarget, blockNodeStart, blockNodeList};
  cx.dataMean = dataMean;
  cx.tiMean = tiMean;
  cx.inequality = inequalityDataFlag != 0;
  cx.ineqMin = ineqMin;
  cx.ineqMax = ineqMax;
  cx.vectorPath = vectorMain;
  cx.rc = &w.rc;
  cx.pm = pm;
  cx.cb = cb;
  cx.transformMode = transformMode;
  const ZARN_IMAGE *hImg[3] = {hxImage, hyImage, hzImage};
  const real *hVal[3] = {hxValue, hyValue, hzValue};
  const BOOLEAN hFlag[3] = {simInput->homothetyXRatioImageFlag, simInput->homothetyYRatioImageFlag,
                            simInput->homothetyZRatioImageFlag};
  const ZARN_IMAGE *aImg[3] = {azimuthImage, dipImage, plungeImage};
  const real *aVal[3] = {azimuthValue, dipValue, plungeValue};
  const BOOLEAN aFlag[3] = {simInput->rotationAzimuthImageFlag, simInput->rotationDipImageFlag,
                            simInput->rotationPlungeImageFlag};
  // a range holds two numbers: two image variables
  const int hCount = variableTransform && simInput->homothetyUsage == 2 ? 2 : 1;
  const int aCount = variableTransform && simInput->rotationUsage == 2 ? 2 : 1;
  for (int a = 0; a < 3; a++) {
    if (transformMode & 1) {
      if (hFlag[a] ? hImg[a] == nullptr || hImg[a]->nvar < hCount : hVal[a] == nullptr) return -kErrMemoryNotAllocated;
      cx.hImage[a] = hFlag[a] ? hImg[a] : nullptr;
      cx.hValue[a] = hVal[a];
    }
    if (transformMode & 2) {
      if (aFlag[a] ? aImg[a] == nullptr || aImg[a]->nvar < aCount : aVal[a] == nullptr) return -kErrMemoryNotAllocated;
      cx.angleImage[a] = aFlag[a] ? aImg[a] : nullptr;
      cx.angleValue[a] = aVal[a];
    }
  }

  OutputMaps maps;
  maps.error = errorImage != nullptr ? errorImage->var : nullptr;
  maps.tiNode = tiGridNodeIndexImage != nullptr ? tiGridNodeIndexImage->var : nullptr;
  maps.tiIndex = tiIndexImage != nullptr ? tiIndexImage->var : nullptr;

  using P = SerialPolicy;
  // The constraint terms only when some constraint is used, so that a run without any keeps
  // the scan of the plain core.
  const bool anyTerm = probabilityConstraintUsed || blockDataUsed || connectivityCheckUsed;
  ConstraintTerms constraintTerms;
  if (probabilityConstraintUsed) {
    if (simInput->softProbability == nullptr) return -kErrMemoryNotAllocated;
    const ProbabilityArrays pa{softProbTiClassMap, softProbTiPdf, softProbSimClassMap, softProbSimClassCount,
                               softProbSimCount, softProbOptLowerWidth, softProbOptUpperWidth,
                               softProbOptLowerWidthMap, softProbOptUpperWidthMap};
    if ((err = constraintTerms.get<ProbabilityTerm>().init(cx, simInput->softProbability, pa)) != 0) return err;
  }
  if (blockDataUsed) {
    if (simInput->blockData == nullptr) return -kErrMemoryNotAllocated;
    const BlockArrays ba{blockTarget, blockTolLow,    blockTolHigh,  blockSum, blockCount,
                         blockNodeStart, blockNodeList, blockSD, tiSD};
    if ((err = constraintTerms.get<BlockDataTerm>().init(cx, w.ev, simInput->blockData, ba)) != 0) return err;
  }
  if (connectivityCheckUsed) {
    const ConnectivityLabels labels{tiRefLabel, tiRefClassLabelStart, connectSimLabelMax, connectSimLabelMap,
                                    connectSimClassIdMap};
    if ((err = constraintTerms.get<ConnectivityTerms>().init(simInput, cx, w.ev, labels)) != 0) return err;
  }
  if (pm->abortedJobFlag) return -kErrAbortedJob;
  NoTerms noTerms;

  // main path
  const clock_t mainStart = clock();
  for (int v = 0; v < nvar; v++) w.invThreshold[v] = 1.0 / simInput->distanceThreshold[v];
  setScanLimits(w.scanLimit.get(), w.ti.get(), nti, nvar, simInput->maxScanFraction);
  const int *mainPath = vectorMain ? vectorPath : path;
  const int mainLength = vectorMain ? vectorPathLength : pathLength;
  const int mainStartPos = vectorMain ? vectorPathStart : pathStart;
  const int nodeCount = mainLength - mainStartPos;
  const double stepInv = nodeCount > 0 ? 1.0 / nodeCount : 0.0;
  for (int64_t k = 0; k < (int64_t)nvar * nxyz; k++) nodeStatus[k] = nodeStatus[k] % 4;
  if (report != nullptr) resetPassStats(w.stats, w.ti.get(), nti);
  int flagged = 0;

  PassParams pp;
  pp.nneigh = simInput->nneighboringNode;
  pp.density = simInput->neighboringNodeDensity;
  pp.invThreshold = w.invThreshold.get();
  pp.scanLimit = w.scanLimit.get();
  pp.tolerance = simInput->tolerance;
  pp.mainPath = true;

  // the lags mapped once per node, or homothety and rotation drawn per candidate
  FixedTransform fixedTransform;
  TransformSource transformSource;
  transformSource.homothetyUsage = simInput->homothetyUsage;
  transformSource.rotationUsage = simInput->rotationUsage;
  VariableTransform drawnTransform(&transformSource);

  // the main path, with the constraint terms the run uses
  auto mainPass = [&](auto &mainTerms, auto &tr) {
    using Tr = std::decay_t<decltype(tr)>;
    for (int p = mainStartPos; p < mainLength; p++) {
      int e;
      if ((e = reportProgress(pm, cb, p - mainStartPos, stepInv)) != 0) return e;
      ZARNDoubleRand(seedSum(seedReal, p), &w.rc);
      Node nd;
      decodeNode(cx.grid, vectorMain, p, mainPath[p], nd);
      if ((e = simulateNode<Tr, P::Read, P::Stats>(cx, pp, nd, w.ev, w.bounds, mainTerms, w.stats, maps, &flagged,
                                                   tr)) != 0)
        return e;
    }
    return 0;
  };
  auto runMain = [&](auto &mainTerms) {
    return variableTransform ? mainPass(mainTerms, drawnTransform) : mainPass(mainTerms, fixedTransform);
  };
  if ((err = anyTerm ? runMain(constraintTerms) : runMain(noTerms)) != 0) return err;
  if (report != nullptr)
    writePassStats(report, w.stats, w.ti.get(), nti, nodeCount, flagged,
                   (double)(clock() - mainStart) / CLOCKS_PER_SEC, -1, 0);

  if (!post) return 0;

  // post-processing paths: one-by-one, informed neighbours only, distance terms only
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
  int prev = nvar * nxyz + 1;
  int npath = 0;
  OutputMaps noMaps;
  // one node of a post-processing path, re-simulated with the run's transform
  auto postNode = [&](Node &nd, int *pathFlagged) {
    return variableTransform
               ? simulateNode<VariableTransform, P::Read, P::Stats>(cx, ppp, nd, w.ev, w.bounds, noTerms, w.stats,
                                                                    noMaps, pathFlagged, drawnTransform)
               : simulateNode<FixedTransform, P::Read, P::Stats>(cx, ppp, nd, w.ev, w.bounds, noTerms, w.stats, noMaps,
                                                                 pathFlagged, fixedTransform);
  };
  while (npath < simInput->npostProcessingPathMax && flagged > 0 && flagged < prev) {
    const clock_t pathClock = clock();
    const int P0 = seedSum(seedReal, ZARN_POST_PROCESSING_SEED_INCREMENT * (npath + 1));
    ZARNDoubleRand(P0, &w.rc);
    if (postCount > 0 && (err = ZARNPathRandom(postCount, path + pathStart, &w.rc)) != 0) return err;
    if (pm->abortedJobFlag) return -kErrAbortedJob;
    int *saved = w.statusCopy.get();
    memcpy(saved, nodeStatus, sizeof(int) * (size_t)nvar * nxyz);
    for (int k = pathStart; k < pathLength; k++) nodeStatus[path[k]] = nodeStatus[path[k]] % 4;
    if (report != nullptr) resetPassStats(w.stats, w.ti.get(), nti);
    int pathFlagged = 0;
    for (int k = pathStart; k < pathLength; k++) {
      const int e = path[k];
      if (!(saved[e] == 5 || saved[e] < -4)) continue;
      ZARNDoubleRand(seedSum(P0, k), &w.rc);
      simImage->var[e] = ZARN_MISSING_VALUE;
      Node nd;
      decodeNode(cx.grid, false, k, e, nd);
      if ((err = postNode(nd, &pathFlagged)) != 0) return err;
    }
    if (report != nullptr)
      writePassStats(report, w.stats, w.ti.get(), nti, postCount, pathFlagged,
                     (double)(clock() - pathClock) / CLOCKS_PER_SEC, npath, simInput->npostProcessingPathMax);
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

extern "C" int ZARNSimOneReal(ZARN_SIM_ONE_REAL_PARAMS) { return simOneReal(false, ZARN_SIM_ONE_REAL_ARGS); }
