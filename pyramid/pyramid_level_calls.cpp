// The level simulator calls of the pyramid driver: the serial and OpenMP tables of simulators,
// the team of each call, the per-level and per-reduction views gathered once per run, and one
// marshalling of each argument list.
#include "core/error_codes.hpp"
#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/level_sim_all_internal.hpp"
#include "pyramid/level_sim_internal.hpp"
#include "pyramid/pyramid_level_sim.h"
#include "sim/sim_prepare_internal.hpp"

using namespace zarn::codes;
using zarn::detail::pyramid::AllLevelArgs;
using zarn::detail::pyramid::CondToCoarseArgs;
using zarn::detail::pyramid::CondToFineArgs;
using zarn::detail::pyramid::SingleLevelArgs;

namespace zarn::detail::pyrdrv {

LevelSimulators serialLevelSimulators() {
  LevelSimulators s{};
  s.single[0] = SerialForm<ZARNSimPyramidSingleLevel>::call;
  s.single[1] = SerialForm<ZARNSimPyramidSingleLevelWithVariableTransform>::call;
  s.condToFine[0] = SerialForm<ZARNSimPyramidLevelCondToFine>::call;
  s.condToFine[1] = SerialForm<ZARNSimPyramidLevelCondToFineWithVariableTransform>::call;
  s.condToCoarse[0] = SerialForm<ZARNSimPyramidLevelCondToCoarse>::call;
  s.condToCoarse[1] = SerialForm<ZARNSimPyramidLevelCondToCoarseWithVariableTransform>::call;
  s.allLevel[0] = SerialForm<ZARNSimPyramidAllLevelOneByOne>::call;
  s.allLevel[1] = SerialForm<ZARNSimPyramidAllLevelOneByOneWithVariableTransform>::call;
  return s;
}

LevelSimulators ompLevelSimulators() {
  LevelSimulators s{};
  s.single[0] = ZARNOMPSimPyramidSingleLevel;
  s.single[1] = ZARNOMPSimPyramidSingleLevelWithVariableTransform;
  s.condToFine[0] = ZARNOMPSimPyramidLevelCondToFine;
  s.condToFine[1] = ZARNOMPSimPyramidLevelCondToFineWithVariableTransform;
  s.condToCoarse[0] = ZARNOMPSimPyramidLevelCondToCoarse;
  s.condToCoarse[1] = ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform;
  s.allLevel[0] = ZARNOMPSimPyramidAllLevelOneByOne;
  s.allLevel[1] = ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform;
  return s;
}

int levelTeamSize(int nth, int64_t entries) {
  if (nth < 1) return 0;
  // a thread pays for its start and its waits only with enough positions to share
  const int64_t t = entries / 256;
  return t < 1 ? 1 : (t < nth ? (int)t : nth);
}

bool pyramidArraysPresent(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  return g != nullptr &&
         (g->npyramidLevel < 1 || (g->kx != nullptr && g->ky != nullptr && g->kz != nullptr &&
                                   g->factorNneighboringNode != nullptr && g->factorDistanceThreshold != nullptr &&
                                   g->factorMaxScanFraction != nullptr));
}

int buildLevelViews(PyramidRun &run) {
  const int n = run.n;
  int err;
  if ((err = checked(run.levView.allocCount(run.L()), run.pm)) || (err = checked(run.stepView.allocCount(n), run.pm)))
    return err;
  for (int l = 0; l <= n; l++) {
    LevelView &v = run.levView[l];
    v.trainImage = run.levTrainImage[l];
    v.simImage = run.levSimImage[l];
    v.pdfTrainImage = run.levPdfTrainImage[l];
    for (int a = 0; a < 3; a++) {
      v.homothety[a] = run.levHomothety[a][l];
      v.rotation[a] = run.levRotation[a][l];
    }
    v.npostProcessingPathMax = run.levNpostProcessingPathMax[l];
    v.distanceType = run.levDistanceType[l];
    v.relativeDistanceFlag = run.levRelativeDistanceFlag[l];
    v.powerLpDistance = run.levPowerLpDistance[l];
    v.powerLpDistanceInv = run.levPowerLpDistanceInv[l];
    v.maxScanFraction = run.levTiMaxScanFraction[l];
    v.ppMaxScanFraction = run.levTiPpMaxScanFraction[l];
    v.conditioningWeightFactor = run.levConditioningWeightFactor[l];
    v.maxPropInequalityNode = run.levMaxPropInequalityNode[l];
    v.nodeStatus = run.levNodeStatus[l];
    v.path = run.levPath[l];
    v.vectorPath = run.levVectorPath[l];
    v.searchNeighborhood = run.levSearchNeighborhood[l];
    v.nsnEntry = run.levNsnEntry[l];
    v.snOffset = run.levSnOffset[l];
    v.snTiOffset = run.levSnTiOffset[l];
    v.snStart = run.levSnStart[l];
    v.snIndexOfVar = run.levSnIndexOfVar[l];
    v.snWeightUnifFlag = run.levSnWeightUnifFlag[l];
    v.dataMean = run.levDataMean[l];
    v.tiMean = run.levTiMean[l];
    v.tiNmissing = run.levTiNmissing[l];
    v.tiNnodeMissing = run.levTiNnodeMissing[l];
    v.tiMissingFlag = run.levTiMissingFlag[l];
  }
  const ZARN_PYRAMIDGENERALPARAMETERS *gp = run.in->pyramidGeneralParameters;
  for (int s = 0; s < n; s++) {
    ReductionView &r = run.stepView[s];
    r.k[0] = gp->kx[s];
    r.k[1] = gp->ky[s];
    r.k[2] = gp->kz[s];
    for (int a = 0; a < 3; a++) {
      r.simShift[a] = run.levSimShift[a][s];
      r.tiShift[a] = run.levTiShift[a][s];
    }
    r.simFineToCoarse = run.levSimFineToCoarse[s];
    r.simCoarseToFine = run.levSimCoarseToFine[s];
    r.tiFineToCoarse = run.levTiFineToCoarse[s];
    r.tiCoarseToFine = run.levTiCoarseToFine[s];
  }
  return 0;
}

namespace {

// The settings of step p at level l.
StepView stepOf(const StepParameters &p, const StepParameters *pp, int l) {
  StepView s{};
  s.threshold = p.threshold[l];
  s.count = p.count[l];
  s.density = p.density[l];
  if (pp != nullptr) {
    s.ppThreshold = pp->threshold[l];
    s.ppCount = pp->count[l];
    s.ppDensity = pp->density[l];
  }
  return s;
}

inline int transformTwin(const PyramidRun &run) { return run.varTransform ? 1 : 0; }

// The team of a call that simulates the path of level l from its step-B start to its end.
int stepBTeam(const PyramidRun &run, int l) {
  const int64_t entries = run.vector ? run.levVectorPathLength[l] - run.levVectorPathStepBStart[l]
                                     : run.levPathLength[l] - run.levPathStepBStart[l];
  return levelTeamSize(run.nth, entries);
}

// The simulated level's images, transforms, distance settings, statuses and neighbourhoods and
// training-image measures, from its view v and step settings s, into the arguments p of a
// level simulator.
template <class Args>
void levelArgs(Args &p, const PyramidRun &run, const LevelView &v, const StepView &s) {
  p.simInput = run.in;
  p.trainImage = v.trainImage;
  p.simImage = v.simImage;
  p.pdfTrainImage = v.pdfTrainImage;
  p.homothetyXRatioImage = v.homothety[0];
  p.homothetyYRatioImage = v.homothety[1];
  p.homothetyZRatioImage = v.homothety[2];
  p.homothetyXRatioValue = run.hValue[0];
  p.homothetyYRatioValue = run.hValue[1];
  p.homothetyZRatioValue = run.hValue[2];
  p.rotationAzimuthImage = v.rotation[0];
  p.rotationDipImage = v.rotation[1];
  p.rotationPlungeImage = v.rotation[2];
  p.rotationAzimuthValue = run.aValue[0];
  p.rotationDipValue = run.aValue[1];
  p.rotationPlungeValue = run.aValue[2];
  p.npostProcessingPathMax = v.npostProcessingPathMax;
  p.distanceType = v.distanceType;
  p.relativeDistanceFlag = v.relativeDistanceFlag;
  p.powerLpDistance = v.powerLpDistance;
  p.powerLpDistanceInv = v.powerLpDistanceInv;
  p.maxScanFraction = v.maxScanFraction;
  p.postProcessingMaxScanFraction = v.ppMaxScanFraction;
  p.distanceThreshold = s.threshold;
  p.postProcessingDistanceThreshold = s.ppThreshold;
  p.nneighboringNode = s.count;
  p.postProcessingNneighboringNode = s.ppCount;
  p.neighboringNodeDensity = s.density;
  p.postProcessingNeighboringNodeDensity = s.ppDensity;
  p.conditioningWeightFactor = v.conditioningWeightFactor;
  p.nodeStatus = v.nodeStatus;
  p.path = v.path;
  p.pathVector = v.vectorPath;
  p.nsearchNeighborhood = run.nsn;
  p.searchNeighborhood = v.searchNeighborhood;
  p.searchNeighborhoodOffsetSize = v.nsnEntry;
  p.searchNeighborhoodOffset = v.snOffset;
  p.searchNeighborhoodOffsetTI = v.snTiOffset;
  p.searchNeighborhoodStart = v.snStart;
  p.searchNeighborhoodIndex = v.snIndexOfVar;
  p.searchNeighborhoodWeightUnifFlag = v.snWeightUnifFlag;
  p.dataMean = v.dataMean;
  p.trainImageMean = v.tiMean;
  p.trainImageNmissing = v.tiNmissing;
  p.trainImageNnodeMissing = v.tiNnodeMissing;
  p.trainImageMissingFlag = v.tiMissingFlag;
}

// The path of level l from its step-B start to its end.
template <class Args>
void stepBPath(Args &p, const PyramidRun &run, int l) {
  p.npathEntry = run.levPathLength[l];
  p.pathStart = run.levPathStepBStart[l];
  p.npathEntryVector = run.levVectorPathLength[l];
  p.pathStartVector = run.levVectorPathStepBStart[l];
}

// The reduction r between the simulated and the conditioning level.
template <class Args>
void reduction(Args &p, const ReductionView &r) {
  p.kx = r.k[0];
  p.ky = r.k[1];
  p.kz = r.k[2];
  p.shiftX = r.simShift[0];
  p.shiftY = r.simShift[1];
  p.shiftZ = r.simShift[2];
  p.tiShiftX = r.tiShift[0];
  p.tiShiftY = r.tiShift[1];
  p.tiShiftZ = r.tiShift[2];
}

// The conditioning level of view c and step settings sc.
template <class Args>
void condLevel(Args &p, const LevelView &c, const StepView &sc) {
  p.condTrainImage = c.trainImage;
  p.condImage = c.simImage;
  p.condDistanceType = c.distanceType;
  p.condRelativeDistanceFlag = c.relativeDistanceFlag;
  p.condPowerLpDistance = c.powerLpDistance;
  p.condPowerLpDistanceInv = c.powerLpDistanceInv;
  p.condDistanceThreshold = sc.threshold;
  p.condNneighboringNode = sc.count;
  p.condNeighboringNodeDensity = sc.density;
  p.condConditioningWeightFactor = c.conditioningWeightFactor;
  p.condNodeStatus = c.nodeStatus;
  p.condSearchNeighborhood = c.searchNeighborhood;
  p.condSearchNeighborhoodOffset = c.snOffset;
  p.condSearchNeighborhoodOffsetTI = c.snTiOffset;
  p.condSearchNeighborhoodStart = c.snStart;
  p.condSearchNeighborhoodIndex = c.snIndexOfVar;
  p.condSearchNeighborhoodWeightUnifFlag = c.snWeightUnifFlag;
  p.condTrainImageNmissing = c.tiNmissing;
  p.condTrainImageNnodeMissing = c.tiNnodeMissing;
  p.condTrainImageMissingFlag = c.tiMissingFlag;
}

// The flag, random context, seed, progress counter, report and progress of a level call.
template <class Args>
void levelTail(Args &p, PyramidRun &run, int seed) {
  p.unusedFlag = run.simGridAsTiAny ? TRUE : FALSE;
  p.randContext = run.rc.get();
  p.seed = seed;
  p.nnodeDone = &run.nsimulationStepDone;
  p.nnodeTotal = run.nsimulationStep;
  p.report = run.report;
  p.progressMonitor = run.pm;
  p.progressCallback = run.cb;
}

}  // namespace

int callSingleLevel(PyramidRun &run, int l, ZARN_IMAGE *const maps[3], int nskipPath, BOOLEAN inequality,
                    int seed) {
  const LevelSingleFn f = run.sims.single[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  const LevelView &v = run.levView[l];
  const StepView s = stepOf(run.stepBS, &run.ppStepBS, l);
  const bool expansion = run.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  SingleLevelArgs p{};
  p.errorImage = maps[0];
  p.tiGridNodeIndexImage = maps[1];
  p.tiIndexImage = maps[2];
  levelArgs(p, run, v, s);
  p.maxPropInequalityNode = v.maxPropInequalityNode;
  p.nskipPath = nskipPath;
  p.nskipCheck = 0;
  p.inequalityDataFlag = inequality;
  p.inequalityMin = expansion ? run.ineqMin.get() : nullptr;
  p.inequalityMax = expansion ? run.ineqMax.get() : nullptr;
  stepBPath(p, run, l);
  levelTail(p, run, seed);
  return p.pass(f, stepBTeam(run, l));
}

int callCondToFine(PyramidRun &run, int l, int seed) {
  const LevelCondToFineFn f = run.sims.condToFine[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  const LevelView &v = run.levView[l], &c = run.levView[l - 1];
  const ReductionView &r = run.stepView[l - 1];
  const StepView s = stepOf(run.stepAS, &run.ppStepAS, l), sc = stepOf(run.stepAC, nullptr, l - 1);
  const int e = run.varOffset(l), ec = run.varOffset(l - 1);
  CondToFineArgs p{};
  levelArgs(p, run, v, s);
  p.nskipPath = p.nskipCheck = e;
  // step A simulates the part of the path after the informed nodes
  p.npathEntry = run.levNpathInformed[l] + run.levNpathStepA[l];
  p.pathStart = run.levNpathInformed[l];
  p.npathEntryVector = run.levNvectorPathInformed[l] + run.levNvectorPathStepA[l];
  p.pathStartVector = run.levNvectorPathInformed[l];
  reduction(p, r);
  p.coarseToFineNodeMap = r.simCoarseToFine;
  p.tiCoarseToFineNodeMap = r.tiCoarseToFine;
  condLevel(p, c, sc);
  p.condMaxPropInequalityNode = c.maxPropInequalityNode;
  p.condNskipPath = p.condNskipCheck = ec;
  p.condInequalityDataFlag = (l == 1 && run.inequality) ? TRUE : FALSE;
  p.condInequalityMin = run.ineqMin.get();
  p.condInequalityMax = run.ineqMax.get();
  p.condSearchNeighborhoodOffsetSize = c.nsnEntry;
  levelTail(p, run, seed);
  return p.pass(f, levelTeamSize(run.nth, run.vector ? run.levNvectorPathStepA[l] : run.levNpathStepA[l]));
}

int callCondToCoarse(PyramidRun &run, int l, ZARN_IMAGE *const maps[3], int seed) {
  const LevelCondToCoarseFn f = run.sims.condToCoarse[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  const LevelView &v = run.levView[l], &c = run.levView[l + 1];
  const ReductionView &r = run.stepView[l];
  const StepView s = stepOf(run.stepBS, &run.ppStepBS, l), sc = stepOf(run.stepBC, nullptr, l + 1);
  CondToCoarseArgs p{};
  p.errorImage = maps[0];
  p.tiGridNodeIndexImage = maps[1];
  p.tiIndexImage = maps[2];
  levelArgs(p, run, v, s);
  p.maxPropInequalityNode = v.maxPropInequalityNode;
  p.nskipPath = p.nskipCheck = 0;
  p.inequalityDataFlag = (l == 0 && run.inequality) ? TRUE : FALSE;
  p.inequalityMin = run.ineqMin.get();
  p.inequalityMax = run.ineqMax.get();
  stepBPath(p, run, l);
  reduction(p, r);
  p.fineToCoarseNodeMap = r.simFineToCoarse;
  p.tiFineToCoarseNodeMap = r.tiFineToCoarse;
  condLevel(p, c, sc);
  p.condNskipPath = p.condNskipCheck = 0;
  p.condNsearchNeighborhood = c.nsnEntry;
  levelTail(p, run, seed);
  return p.pass(f, stepBTeam(run, l));
}

int callAllLevel(PyramidRun &run, int seed) {
  const AllLevelFn f = run.sims.allLevel[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  AllLevelArgs p{};
  p.simInput = run.in;
  p.trainImagePyramidLevel = run.levTrainImage.get();
  p.simImagePyramidLevel = run.levSimImage.get();
  p.errorImage = run.map[1].img;
  p.tiGridNodeIndexImage = run.map[2].img;
  p.tiIndexImage = run.map[3].img;
  p.pdfTrainImagePyramidLevel = run.levPdfTrainImage.get();
  p.homothetyXRatioImagePyramidLevel = run.levHomothety[0].get();
  p.homothetyYRatioImagePyramidLevel = run.levHomothety[1].get();
  p.homothetyZRatioImagePyramidLevel = run.levHomothety[2].get();
  p.homothetyXRatioValue = run.hValue[0];
  p.homothetyYRatioValue = run.hValue[1];
  p.homothetyZRatioValue = run.hValue[2];
  p.rotationAzimuthImagePyramidLevel = run.levRotation[0].get();
  p.rotationDipImagePyramidLevel = run.levRotation[1].get();
  p.rotationPlungeImagePyramidLevel = run.levRotation[2].get();
  p.rotationAzimuthValue = run.aValue[0];
  p.rotationDipValue = run.aValue[1];
  p.rotationPlungeValue = run.aValue[2];
  p.npostProcessingPathMaxPyramidLevel = run.levNpostProcessingPathMax.get();
  p.distanceTypePyramidLevel = run.levDistanceType.get();
  p.relativeDistanceFlagPyramidLevel = run.levRelativeDistanceFlag.get();
  p.powerLpDistancePyramidLevel = run.levPowerLpDistance.get();
  p.powerLpDistanceInvPyramidLevel = run.levPowerLpDistanceInv.get();
  p.maxScanFractionPyramidLevel = run.levTiMaxScanFraction.get();
  p.postProcessingMaxScanFractionPyramidLevel = run.levTiPpMaxScanFraction.get();
  p.distanceThresholdPyramidLevel = run.allLevel.threshold.get();
  p.postProcessingDistanceThresholdPyramidLevel = run.ppAllLevel.threshold.get();
  p.nneighboringNodePyramidLevel = run.allLevel.count.get();
  p.postProcessingNneighboringNodePyramidLevel = run.ppAllLevel.count.get();
  p.neighboringNodeDensityPyramidLevel = run.allLevel.density.get();
  p.postProcessingNeighboringNodeDensityPyramidLevel = run.ppAllLevel.density.get();
  p.conditioningWeightFactorPyramidLevel = run.levConditioningWeightFactor.get();
  p.maxPropInequalityNodePyramidLevel = run.levMaxPropInequalityNode.get();
  p.nodeStatusPyramidLevel = run.levNodeStatus.get();
  p.inequalityDataFlag = run.inequality ? TRUE : FALSE;
  p.inequalityMin = run.ineqMin.get();
  p.inequalityMax = run.ineqMax.get();
  p.npathEntryPyramidLevel = run.levPathLength.get();
  p.pathPyramidLevel = run.levPath.get();
  p.pathStartPyramidLevel = run.levPathStepBStart.get();
  p.npathEntryVectorPyramidLevel = run.levVectorPathLength.get();
  p.pathVectorPyramidLevel = run.levVectorPath.get();
  p.pathStartVectorPyramidLevel = run.levVectorPathStepBStart.get();
  p.nlevelSequence = run.totalOneByOne;
  p.nlevelSequenceVector = run.totalVector;
  p.levelSequence = run.levelSequence;
  p.levelSequenceVector = run.vectorLevelSequence;
  p.nsearchNeighborhood = run.nsn;
  p.searchNeighborhoodPyramidLevel = run.levSearchNeighborhood.get();
  p.nsearchNeighborhoodEntryPyramidLevel = run.levNsnEntry.get();
  p.searchNeighborhoodOffsetPyramidLevel = run.levSnOffset.get();
  p.searchNeighborhoodOffsetTiPyramidLevel = run.levSnTiOffset.get();
  p.searchNeighborhoodStartPyramidLevel = run.levSnStart.get();
  p.searchNeighborhoodIndexPyramidLevel = run.levSnIndexOfVar.get();
  p.searchNeighborhoodWeightUnifFlagPyramidLevel = run.levSnWeightUnifFlag.get();
  p.dataMeanPyramidLevel = run.levDataMean.get();
  p.trainImageMeanPyramidLevel = run.levTiMean.get();
  p.trainImageNmissingPyramidLevel = run.levTiNmissing.get();
  p.trainImageNnodeMissingPyramidLevel = run.levTiNnodeMissing.get();
  p.trainImageMissingFlagPyramidLevel = run.levTiMissingFlag.get();
  p.simImageShiftXPyramidLevel = run.levSimShift[0].get();
  p.simImageShiftYPyramidLevel = run.levSimShift[1].get();
  p.simImageShiftZPyramidLevel = run.levSimShift[2].get();
  p.simImageToCoarserIndexPyramidLevel = run.levSimFineToCoarse.get();
  p.simImageToFinerIndexPyramidLevel = run.levSimCoarseToFine.get();
  p.trainImageShiftXPyramidLevel = run.levTiShift[0].get();
  p.trainImageShiftYPyramidLevel = run.levTiShift[1].get();
  p.trainImageShiftZPyramidLevel = run.levTiShift[2].get();
  p.trainImageToCoarserIndexPyramidLevel = run.levTiFineToCoarse.get();
  p.trainImageToFinerIndexPyramidLevel = run.levTiCoarseToFine.get();
  p.simGridAsTiUsedFlag = run.simGridAsTiAny ? TRUE : FALSE;
  p.randContext = run.rc.get();
  p.seed = seed;
  p.report = run.report;
  p.progressMonitor = run.pm;
  p.progressCallback = run.cb;
  return p.pass(f, levelTeamSize(run.nth, run.nsimulationStep));
}

}  // namespace zarn::detail::pyrdrv
