// The level simulator calls of the pyramid driver: the serial and OpenMP tables of simulators,
// the team of each call, the per-level and per-reduction views gathered once per run, and one
// marshalling of each argument list.
#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/pyramid_level_sim.h"

using namespace zarn::codes;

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

}  // namespace

int callSingleLevel(PyramidRun &run, int l, ZARN_IMAGE *const maps[3], int nskipPath, BOOLEAN inequality,
                    int seed) {
  const LevelSingleFn f = run.sims.single[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  LevelView &v = run.levView[l];
  const StepView s = stepOf(run.stepBS, &run.ppStepBS, l);
  real **imin = run.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION ? run.ineqMin.get() : nullptr;
  real **imax = run.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION ? run.ineqMax.get() : nullptr;
  return f(run.in, v.trainImage, v.simImage, maps[0], maps[1], maps[2], v.pdfTrainImage, v.homothety[0],
           v.homothety[1], v.homothety[2], run.hValue[0], run.hValue[1], run.hValue[2], v.rotation[0], v.rotation[1],
           v.rotation[2], run.aValue[0], run.aValue[1], run.aValue[2], v.npostProcessingPathMax, v.distanceType,
           v.relativeDistanceFlag, v.powerLpDistance, v.powerLpDistanceInv, v.maxScanFraction, v.ppMaxScanFraction,
           s.threshold, s.ppThreshold, s.count, s.ppCount, s.density, s.ppDensity, v.conditioningWeightFactor,
           v.maxPropInequalityNode, nskipPath, 0, v.nodeStatus, inequality, imin, imax, run.levPathLength[l], v.path,
           run.levPathStepBStart[l], run.levVectorPathLength[l], v.vectorPath, run.levVectorPathStepBStart[l],
           run.nsn, v.searchNeighborhood, v.nsnEntry, v.snOffset, v.snTiOffset, v.snStart, v.snIndexOfVar,
           v.snWeightUnifFlag, v.dataMean, v.tiMean, v.tiNmissing, v.tiNnodeMissing, v.tiMissingFlag,
           run.simGridAsTiAny ? TRUE : FALSE, run.rc.get(), seed, &run.nsimulationStepDone, run.nsimulationStep,
           run.report, run.pm, run.cb, stepBTeam(run, l));
}

int callCondToFine(PyramidRun &run, int l, int seed) {
  const LevelCondToFineFn f = run.sims.condToFine[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  LevelView &v = run.levView[l], &c = run.levView[l - 1];
  const ReductionView &r = run.stepView[l - 1];
  const StepView s = stepOf(run.stepAS, &run.ppStepAS, l), sc = stepOf(run.stepAC, nullptr, l - 1);
  const int e = run.varOffset(l), ec = run.varOffset(l - 1);
  const int end = run.levNpathInformed[l] + run.levNpathStepA[l];
  const int vectorEnd = run.levNvectorPathInformed[l] + run.levNvectorPathStepA[l];
  return f(run.in, v.trainImage, v.simImage, v.pdfTrainImage, v.homothety[0], v.homothety[1], v.homothety[2],
           run.hValue[0], run.hValue[1], run.hValue[2], v.rotation[0], v.rotation[1], v.rotation[2], run.aValue[0],
           run.aValue[1], run.aValue[2], v.npostProcessingPathMax, v.distanceType, v.relativeDistanceFlag,
           v.powerLpDistance, v.powerLpDistanceInv, v.maxScanFraction, v.ppMaxScanFraction, s.threshold,
           s.ppThreshold, s.count, s.ppCount, s.density, s.ppDensity, v.conditioningWeightFactor, e, e, v.nodeStatus,
           end, v.path, run.levNpathInformed[l], vectorEnd, v.vectorPath, run.levNvectorPathInformed[l], run.nsn,
           v.searchNeighborhood, v.nsnEntry, v.snOffset, v.snTiOffset, v.snStart, v.snIndexOfVar, v.snWeightUnifFlag,
           v.dataMean, v.tiMean, v.tiNmissing, v.tiNnodeMissing, v.tiMissingFlag, r.k[0], r.k[1], r.k[2],
           r.simShift[0], r.simShift[1], r.simShift[2], r.simCoarseToFine, r.tiShift[0], r.tiShift[1], r.tiShift[2],
           r.tiCoarseToFine, c.trainImage, c.simImage, c.distanceType, c.relativeDistanceFlag, c.powerLpDistance,
           c.powerLpDistanceInv, sc.threshold, sc.count, sc.density, c.conditioningWeightFactor,
           c.maxPropInequalityNode, ec, ec, c.nodeStatus, (l == 1 && run.inequality) ? TRUE : FALSE, run.ineqMin.get(),
           run.ineqMax.get(), c.searchNeighborhood, c.nsnEntry, c.snOffset, c.snTiOffset, c.snStart, c.snIndexOfVar,
           c.snWeightUnifFlag, c.tiNmissing, c.tiNnodeMissing, c.tiMissingFlag, run.simGridAsTiAny ? TRUE : FALSE,
           run.rc.get(), seed, &run.nsimulationStepDone, run.nsimulationStep, run.report, run.pm, run.cb,
           levelTeamSize(run.nth, run.vector ? run.levNvectorPathStepA[l] : run.levNpathStepA[l]));
}

int callCondToCoarse(PyramidRun &run, int l, ZARN_IMAGE *const maps[3], int seed) {
  const LevelCondToCoarseFn f = run.sims.condToCoarse[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  LevelView &v = run.levView[l], &c = run.levView[l + 1];
  const ReductionView &r = run.stepView[l];
  const StepView s = stepOf(run.stepBS, &run.ppStepBS, l), sc = stepOf(run.stepBC, nullptr, l + 1);
  return f(run.in, v.trainImage, v.simImage, maps[0], maps[1], maps[2], v.pdfTrainImage, v.homothety[0],
           v.homothety[1], v.homothety[2], run.hValue[0], run.hValue[1], run.hValue[2], v.rotation[0], v.rotation[1],
           v.rotation[2], run.aValue[0], run.aValue[1], run.aValue[2], v.npostProcessingPathMax, v.distanceType,
           v.relativeDistanceFlag, v.powerLpDistance, v.powerLpDistanceInv, v.maxScanFraction, v.ppMaxScanFraction,
           s.threshold, s.ppThreshold, s.count, s.ppCount, s.density, s.ppDensity, v.conditioningWeightFactor,
           v.maxPropInequalityNode, 0, 0, v.nodeStatus, (l == 0 && run.inequality) ? TRUE : FALSE, run.ineqMin.get(),
           run.ineqMax.get(), run.levPathLength[l], v.path, run.levPathStepBStart[l], run.levVectorPathLength[l],
           v.vectorPath, run.levVectorPathStepBStart[l], run.nsn, v.searchNeighborhood, v.nsnEntry, v.snOffset,
           v.snTiOffset, v.snStart, v.snIndexOfVar, v.snWeightUnifFlag, v.dataMean, v.tiMean, v.tiNmissing,
           v.tiNnodeMissing, v.tiMissingFlag, r.k[0], r.k[1], r.k[2], r.simShift[0], r.simShift[1], r.simShift[2],
           r.simFineToCoarse, r.tiShift[0], r.tiShift[1], r.tiShift[2], r.tiFineToCoarse, c.trainImage, c.simImage,
           c.distanceType, c.relativeDistanceFlag, c.powerLpDistance, c.powerLpDistanceInv, sc.threshold, sc.count,
           sc.density, c.conditioningWeightFactor, 0, 0, c.nodeStatus, c.searchNeighborhood, c.nsnEntry, c.snOffset,
           c.snTiOffset, c.snStart, c.snIndexOfVar, c.snWeightUnifFlag, c.tiNmissing, c.tiNnodeMissing,
           c.tiMissingFlag, run.simGridAsTiAny ? TRUE : FALSE, run.rc.get(), seed, &run.nsimulationStepDone,
           run.nsimulationStep, run.report, run.pm, run.cb, stepBTeam(run, l));
}

int callAllLevel(PyramidRun &run, int seed) {
  const AllLevelFn f = run.sims.allLevel[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  return f(run.in, run.levTrainImage.get(), run.levSimImage.get(), run.map[1].img, run.map[2].img, run.map[3].img,
           run.levPdfTrainImage.get(), run.levHomothety[0].get(), run.levHomothety[1].get(),
           run.levHomothety[2].get(), run.hValue[0], run.hValue[1], run.hValue[2], run.levRotation[0].get(),
           run.levRotation[1].get(), run.levRotation[2].get(), run.aValue[0], run.aValue[1], run.aValue[2],
           run.levNpostProcessingPathMax.get(), run.levDistanceType.get(), run.levRelativeDistanceFlag.get(),
           run.levPowerLpDistance.get(), run.levPowerLpDistanceInv.get(), run.levTiMaxScanFraction.get(),
           run.levTiPpMaxScanFraction.get(), run.allLevel.threshold.get(), run.ppAllLevel.threshold.get(),
           run.allLevel.count.get(), run.ppAllLevel.count.get(), run.allLevel.density.get(),
           run.ppAllLevel.density.get(), run.levConditioningWeightFactor.get(), run.levMaxPropInequalityNode.get(),
           run.levNodeStatus.get(), run.inequality ? TRUE : FALSE, run.ineqMin.get(), run.ineqMax.get(),
           run.levPathLength.get(), run.levPath.get(), run.levPathStepBStart.get(), run.levVectorPathLength.get(),
           run.levVectorPath.get(), run.levVectorPathStepBStart.get(), run.totalOneByOne, run.totalVector,
           run.levelSequence, run.vectorLevelSequence, run.nsn, run.levSearchNeighborhood.get(),
           run.levNsnEntry.get(), run.levSnOffset.get(), run.levSnTiOffset.get(), run.levSnStart.get(),
           run.levSnIndexOfVar.get(), run.levSnWeightUnifFlag.get(), run.levDataMean.get(), run.levTiMean.get(),
           run.levTiNmissing.get(), run.levTiNnodeMissing.get(), run.levTiMissingFlag.get(), run.levSimShift[0].get(),
           run.levSimShift[1].get(), run.levSimShift[2].get(), run.levSimFineToCoarse.get(),
           run.levSimCoarseToFine.get(), run.levTiShift[0].get(), run.levTiShift[1].get(), run.levTiShift[2].get(),
           run.levTiFineToCoarse.get(), run.levTiCoarseToFine.get(), run.simGridAsTiAny ? TRUE : FALSE, run.rc.get(),
           seed, run.report, run.pm, run.cb, levelTeamSize(run.nth, run.nsimulationStep));
}

}  // namespace zarn::detail::pyrdrv
