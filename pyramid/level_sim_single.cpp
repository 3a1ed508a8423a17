// The single-level simulators of a pyramid run: the skip counts and the level's settings
// checked, then the serial frame of the node core on the level image with the level's flag
// codes.
#include "pyramid/level_sim_internal.hpp"

#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/serial_kernel.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

namespace zarn::detail::pyramid {

// A checked variable with no neighbour to take, a training image without an informed value of
// a simulated variable, or (variable-vector path) without a node informed everywhere.
int checkLevel(const KernelArgs &a, const LevelSettings &ls) {
  const int nvar = a.simImage->nvar;
  for (int v = ls.nskipCheck; v < nvar; v++) {
    if (ls.nneighboringNode[v] < 1) return -kErrInvalidMaximalNumberNeighboringNodesSmall;
    if (ls.npostProcessingPathMax != 0 && ls.postProcessingNneighboringNode[v] < 1)
      return -kErrPostProcessingInvalidMaximalNumberSmall;
  }
  for (int t = 0; t < ls.ntrainImage; t++) {
    const ZARN_IMAGE &T = a.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr || T.nvar != nvar || a.tiMissingCount[t] == nullptr)
      return -kErrMemoryNotAllocated;
    for (int v = ls.nskipPath; v < nvar; v++)
      if (a.tiMissingCount[t][v] >= T.grid->nxyz) return -kErrInvalidTrainingImageNoInformed;
    if (ls.vectorPath && a.tiNodeMissingCount[t] >= T.grid->nxyz) return -kErrInvalidTrainingImageNoNode;
  }
  return 0;
}

int levelKernelArgs(KernelArgs &a, LevelSettings &ls, const SingleLevelArgs &p, int nth) {
  if (p.simInput == nullptr) return -kErrSimInputNull;
  if (p.simImage == nullptr) return -kErrMemoryNotAllocated;
  // the skip counts first, before anything is read or allocated; -3691 wins
  if (p.nskipCheck < 0 || p.nskipCheck > p.nskipPath) return -kErrPyramidSimulationSingleLevelInvalidCheck;
  if (p.nskipPath < 0 || p.nskipPath > p.simImage->nvar - 1) return -kErrPyramidSimulationSingleLevelInvalidPath;
  if (int e = threadCountCode(nth)) return e;
  if (p.simInput->simAndPathParameters == nullptr || p.nnodeDone == nullptr) return -kErrMemoryNotAllocated;

  a = KernelArgs{};
  a.simInput = p.simInput;
  a.trainImage = p.trainImage;
  a.simImage = p.simImage;
  a.errorImage = p.errorImage;
  a.tiGridNodeIndexImage = p.tiGridNodeIndexImage;
  a.tiIndexImage = p.tiIndexImage;
  a.hxImage = p.homothetyXRatioImage;
  a.hyImage = p.homothetyYRatioImage;
  a.hzImage = p.homothetyZRatioImage;
  a.hxValue = p.homothetyXRatioValue;
  a.hyValue = p.homothetyYRatioValue;
  a.hzValue = p.homothetyZRatioValue;
  a.azimuthImage = p.rotationAzimuthImage;
  a.dipImage = p.rotationDipImage;
  a.plungeImage = p.rotationPlungeImage;
  a.azimuthValue = p.rotationAzimuthValue;
  a.dipValue = p.rotationDipValue;
  a.plungeValue = p.rotationPlungeValue;
  a.nodeStatus = p.nodeStatus;
  a.inequalityDataFlag = p.inequalityDataFlag;
  a.ineqMin = p.inequalityMin;
  a.ineqMax = p.inequalityMax;
  a.pathLength = p.npathEntry;
  a.path = p.path;
  a.pathStart = p.pathStart;
  a.vectorPathLength = p.npathEntryVector;
  a.vectorPath = p.pathVector;
  a.vectorPathStart = p.pathStartVector;
  a.nsearchNeighborhood = p.nsearchNeighborhood;
  a.searchNeighborhood = p.searchNeighborhood;
  a.neighborOffsetTotalSize = p.searchNeighborhoodOffsetSize;
  a.neighborOffset = p.searchNeighborhoodOffset;
  a.neighborOffsetTI = p.searchNeighborhoodOffsetTI;
  a.neighborStart = p.searchNeighborhoodStart;
  a.neighborhoodIndex = p.searchNeighborhoodIndex;
  a.searchNeighborhoodWeightUnifFlag = p.searchNeighborhoodWeightUnifFlag;
  a.dataMean = p.dataMean;
  a.tiMean = p.trainImageMean;
  a.tiMissingCount = p.trainImageNmissing;
  a.tiNodeMissingCount = p.trainImageNnodeMissing;
  a.tiNodeMissingFlag = p.trainImageMissingFlag;
  a.randContext = p.randContext;
  a.seedReal = p.seed;
  a.report = p.report;
  a.progressMonitor = p.progressMonitor;
  a.progressCallback = p.progressCallback;

  ls = settingsOf(*p.simInput);
  ls.pdfTrainImage = p.pdfTrainImage;
  ls.distanceType = p.distanceType;
  ls.relativeDistanceFlag = p.relativeDistanceFlag;
  ls.powerLpDistance = p.powerLpDistance;
  ls.powerLpDistanceInv = p.powerLpDistanceInv;
  ls.distanceThreshold = p.distanceThreshold;
  ls.postProcessingDistanceThreshold = p.postProcessingDistanceThreshold;
  ls.nneighboringNode = p.nneighboringNode;
  ls.postProcessingNneighboringNode = p.postProcessingNneighboringNode;
  ls.neighboringNodeDensity = p.neighboringNodeDensity;
  ls.postProcessingNeighboringNodeDensity = p.postProcessingNeighboringNodeDensity;
  ls.conditioningWeightFactor = p.conditioningWeightFactor;
  ls.maxPropInequalityNode = p.maxPropInequalityNode;
  ls.blockData = nullptr;
  ls.maxScanFraction = p.maxScanFraction;
  ls.postProcessingMaxScanFraction = p.postProcessingMaxScanFraction;
  ls.npostProcessingPathMax = p.npostProcessingPathMax;
  ls.nskipPath = p.nskipPath;
  ls.nskipCheck = p.nskipCheck;
  ls.flagRule = FlagCodec::kLevel;
  return 0;
}

int singleLevelSetup(bool variableTransform, int nth, KernelArgs &a, LevelSettings &ls, const SingleLevelArgs &p) {
  int err;
  if ((err = levelKernelArgs(a, ls, p, nth)) != 0) return err;
  if ((err = drawnRangeCode(variableTransform, ls.homothetyUsage, ls.rotationUsage)) != 0) return err;
  // the OpenMP forms read the flag as "a training image is the level itself"
  a.simGridAsTiAnyFlag = p.unusedFlag;
  if ((err = checkCoreArgs(a, ls, variableTransform)) != 0) return err;
  return checkLevel(a, ls);
}

int simSingleLevel(bool variableTransform, const SingleLevelArgs &p) {
  KernelArgs a;
  LevelSettings ls;
  int err;
  if ((err = singleLevelSetup(variableTransform, 1, a, ls, p)) != 0) return err;
  return runSerialKernel(a, ls, variableTransform, WalkProgress{p.nnodeDone, p.nnodeTotal});
}

}  // namespace zarn::detail::pyramid

using zarn::detail::pyramid::SingleLevelArgs;

extern "C" int ZARNSimPyramidSingleLevel(ZARN_PARAMS(ZARN_LEVEL_SINGLE)) {
  return zarn::detail::pyramid::simSingleLevel(false, SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}

extern "C" int ZARNSimPyramidSingleLevelWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_SINGLE)) {
  return zarn::detail::pyramid::simSingleLevel(true, SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}
