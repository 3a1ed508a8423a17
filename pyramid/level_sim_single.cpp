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

int levelKernelArgs(KernelArgs &a, LevelSettings &ls, ZARN_LEVEL_SINGLE_PARAMS, int nth) {
  if (simInput == nullptr) return -kErrSimInputNull;
  if (simImage == nullptr) return -kErrMemoryNotAllocated;
  // the skip counts first, before anything is read or allocated; -3691 wins
  if (nskipCheck < 0 || nskipCheck > nskipPath) return -kErrPyramidSimulationSingleLevelInvalidCheck;
  if (nskipPath < 0 || nskipPath > simImage->nvar - 1) return -kErrPyramidSimulationSingleLevelInvalidPath;
  if (int e = threadCountCode(nth)) return e;
  if (simInput->simAndPathParameters == nullptr || nnodeDone == nullptr) return -kErrMemoryNotAllocated;

  a = KernelArgs{};
  a.simInput = simInput;
  a.trainImage = trainImage;
  a.simImage = simImage;
  a.errorImage = errorImage;
  a.tiGridNodeIndexImage = tiGridNodeIndexImage;
  a.tiIndexImage = tiIndexImage;
  a.hxImage = homothetyXRatioImage;
  a.hyImage = homothetyYRatioImage;
  a.hzImage = homothetyZRatioImage;
  a.hxValue = homothetyXRatioValue;
  a.hyValue = homothetyYRatioValue;
  a.hzValue = homothetyZRatioValue;
  a.azimuthImage = rotationAzimuthImage;
  a.dipImage = rotationDipImage;
  a.plungeImage = rotationPlungeImage;
  a.azimuthValue = rotationAzimuthValue;
  a.dipValue = rotationDipValue;
  a.plungeValue = rotationPlungeValue;
  a.nodeStatus = nodeStatus;
  a.inequalityDataFlag = inequalityDataFlag;
  a.ineqMin = inequalityMin;
  a.ineqMax = inequalityMax;
  a.pathLength = npathEntry;
  a.path = path;
  a.pathStart = pathStart;
  a.vectorPathLength = npathEntryVector;
  a.vectorPath = pathVector;
  a.vectorPathStart = pathStartVector;
  a.nsearchNeighborhood = nsearchNeighborhood;
  a.searchNeighborhood = searchNeighborhood;
  a.neighborOffsetTotalSize = searchNeighborhoodOffsetSize;
  a.neighborOffset = searchNeighborhoodOffset;
  a.neighborOffsetTI = searchNeighborhoodOffsetTI;
  a.neighborStart = searchNeighborhoodStart;
  a.neighborhoodIndex = searchNeighborhoodIndex;
  a.searchNeighborhoodWeightUnifFlag = searchNeighborhoodWeightUnifFlag;
  a.dataMean = dataMean;
  a.tiMean = trainImageMean;
  a.tiMissingCount = trainImageNmissing;
  a.tiNodeMissingCount = trainImageNnodeMissing;
  a.tiNodeMissingFlag = trainImageMissingFlag;
  a.randContext = randContext;
  a.seedReal = seed;
  a.report = report;
  a.progressMonitor = progressMonitor;
  a.progressCallback = progressCallback;

  ls = settingsOf(*simInput);
  ls.pdfTrainImage = pdfTrainImage;
  ls.distanceType = distanceType;
  ls.relativeDistanceFlag = relativeDistanceFlag;
  ls.powerLpDistance = powerLpDistance;
  ls.powerLpDistanceInv = powerLpDistanceInv;
  ls.distanceThreshold = distanceThreshold;
  ls.postProcessingDistanceThreshold = postProcessingDistanceThreshold;
  ls.nneighboringNode = nneighboringNode;
  ls.postProcessingNneighboringNode = postProcessingNneighboringNode;
  ls.neighboringNodeDensity = neighboringNodeDensity;
  ls.postProcessingNeighboringNodeDensity = postProcessingNeighboringNodeDensity;
  ls.conditioningWeightFactor = conditioningWeightFactor;
  ls.maxPropInequalityNode = maxPropInequalityNode;
  ls.blockData = nullptr;
  ls.maxScanFraction = maxScanFraction;
  ls.postProcessingMaxScanFraction = postProcessingMaxScanFraction;
  ls.npostProcessingPathMax = npostProcessingPathMax;
  ls.nskipPath = nskipPath;
  ls.nskipCheck = nskipCheck;
  ls.flagRule = FlagCodec::kLevel;
  (void)unusedFlag;
  return 0;
}

int singleLevelSetup(bool variableTransform, int nth, KernelArgs &a, LevelSettings &ls, ZARN_LEVEL_SINGLE_PARAMS) {
  int err;
  if ((err = levelKernelArgs(a, ls, ZARN_LEVEL_SINGLE_ARGS, nth)) != 0) return err;
  if ((err = drawnRangeCode(variableTransform, ls.homothetyUsage, ls.rotationUsage)) != 0) return err;
  // the OpenMP forms read the flag as "a training image is the level itself"
  a.simGridAsTiAnyFlag = unusedFlag;
  if ((err = checkCoreArgs(a, ls, variableTransform)) != 0) return err;
  return checkLevel(a, ls);
}

int simSingleLevel(bool variableTransform, ZARN_LEVEL_SINGLE_PARAMS) {
  KernelArgs a;
  LevelSettings ls;
  int err;
  if ((err = singleLevelSetup(variableTransform, 1, a, ls, ZARN_LEVEL_SINGLE_ARGS)) != 0) return err;
  return runSerialKernel(a, ls, variableTransform, WalkProgress{nnodeDone, nnodeTotal});
}

}  // namespace zarn::detail::pyramid

extern "C" int ZARNSimPyramidSingleLevel(ZARN_LEVEL_SINGLE_PARAMS) {
  return zarn::detail::pyramid::simSingleLevel(false, ZARN_LEVEL_SINGLE_ARGS);
}

extern "C" int ZARNSimPyramidSingleLevelWithVariableTransform(ZARN_LEVEL_SINGLE_PARAMS) {
  return zarn::detail::pyramid::simSingleLevel(true, ZARN_LEVEL_SINGLE_ARGS);
}
