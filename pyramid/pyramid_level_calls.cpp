// The level simulator calls of the pyramid driver: the table of simulators by record, the form
// and team of each call, the per-reduction views gathered once per run,
// and the record of each call filled by group from the run's level tables.
#include "core/abort_check.hpp"
#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "pyramid/level_sim_all_internal.hpp"
#include "pyramid/level_sim_internal.hpp"
#include "pyramid/pyramid_driver_internal.hpp"

using namespace zarn::codes;
using zarn::detail::pyramid::AllLevelArgs;
using zarn::detail::pyramid::CondToCoarseArgs;
using zarn::detail::pyramid::CondToFineArgs;
using zarn::detail::pyramid::SingleLevelArgs;

namespace zarn::detail::pyrdrv {

namespace {

// The level simulators by record, in the form of the call (which names the twin).
int singleLevel(const SingleLevelArgs &p, SimForm form) { return pyramid::simSingleLevel(form, p); }
int condToFine(const CondToFineArgs &p, SimForm form) { return pyramid::simCondToFine(form, p); }
int condToCoarse(const CondToCoarseArgs &p, SimForm form) { return pyramid::simCondToCoarse(form, p); }
int allLevels(const AllLevelArgs &p, SimForm form) {
  return guarded(-kErrMemoryAllocationMalloc, [&] { return pyramid::simAllLevels(form, p); });
}

}  // namespace

LevelSimulators levelSimulators() {
  LevelSimulators s{};
  s.single[0] = s.single[1] = singleLevel;
  s.condToFine[0] = s.condToFine[1] = condToFine;
  s.condToCoarse[0] = s.condToCoarse[1] = condToCoarse;
  s.allLevel[0] = s.allLevel[1] = allLevels;
  return s;
}

int levelTeamSize(int nth, int64_t entries) {
  // a thread pays for its start and its waits only with enough positions to share
  const int64_t t = entries / 256;
  return t < 1 ? 1 : (t < nth ? (int)t : nth);
}

int buildLevelViews(PyramidRun &run) {
  const int n = run.n;
  int err;
  if ((err = checked(run.stepView.allocCount(n), run.pm))) return err;
  const ZARN_PYRAMIDGENERALPARAMETERS *gp = run.in->pyramidGeneralParameters;
  for (int s = 0; s < n; s++) {
    ReductionView &r = run.stepView[s];
    r.kx = gp->kx[s];
    r.ky = gp->ky[s];
    r.kz = gp->kz[s];
    ZARN_COPY_PAIRS_AT(r, run.red, s, ZARN_REDUCTION_VIEW_PAIRS);
  }
  return 0;
}

namespace {

// The settings of step p at level l, with those of its post-processing pp when given.
StepView stepOf(const StepParameters &p, const StepParameters *pp, int l) {
  StepView s{};
  ZARN_COPY_PAIRS_AT(s, p, l, ZARN_STEP_PAIRS);
  if (pp != nullptr) ZARN_COPY_PAIRS_AT(s, *pp, l, ZARN_POST_STEP_PAIRS);
  return s;
}

inline int transformTwin(const PyramidRun &run) { return run.varTransform ? 1 : 0; }

// The form of a call that visits the given number of path entries: the run's, on the team the
// entries pay for, the plain simulator or its twin drawing homothety and rotation per candidate.
SimForm callForm(const PyramidRun &run, int64_t entries) {
  return run.form.withTransforms(run.varTransform).onTeam(levelTeamSize(run.form.nth, entries));
}

// The form of a call that simulates the path of level l from its step-B start to its end.
SimForm stepBForm(const PyramidRun &run, int l) {
  return callForm(run, run.vector ? run.lev.vectorPathLength[l] - run.lev.vectorPathStepBStart[l]
                                  : run.lev.pathLength[l] - run.lev.pathStepBStart[l]);
}

// Level l of the level tables and its step settings s, with the run's transform values and its
// random context, progress, report and seed, into the arguments p of a level simulator.
void levelArgs(SingleLevelArgs &p, PyramidRun &run, int l, const StepView &s, int seed) {
  p.simInput = run.in;
  ZARN_COPY_ARGS_AT(p, run.lev, l, ZARN_LEVEL_VIEW);
  ZARN_COPY_ARGS(p, s, ZARN_LEVEL_STEP);
  simdrv::setTransformValues(p, run);
  p.nsearchNeighborhood = run.nsn;
  p.nnodeDone = &run.nsimulationStepDone;
  p.nnodeTotal = run.nsimulationStep;
  simdrv::setRunTail(p, run, seed);
}

// The path of level l from its step-B start to its end.
void stepBPath(SingleLevelArgs &p, const PyramidRun &run, int l) {
  ZARN_COPY_PAIRS_AT(p, run.lev, l, ZARN_STEP_B_PATH_PAIRS);
}

// The conditioning level c of the level tables, its step settings sc, across the reduction r,
// with its skip counts.
void condLevel(pyramid::CondLevel &q, const PyramidRun &run, int c, const StepView &sc, const ReductionView &r,
               int nskip) {
  ZARN_COPY_ARGS(q, r, ZARN_LEVEL_REDUCTION);
  ZARN_COPY_ARGS(q, r, ZARN_LEVEL_TI_SHIFTS);
  ZARN_COPY_ARGS_AT(q, run.lev, c, ZARN_LEVEL_COND_VIEW);
  q.distanceThreshold = sc.distanceThreshold;
  q.nneighboringNode = sc.nneighboringNode;
  q.neighboringNodeDensity = sc.neighboringNodeDensity;
  q.nskipPath = q.nskipCheck = nskip;
}

}  // namespace

// The fields of the path split that the level tables of a run give.
#define ZARN_PATH_SPLIT_LEVEL_PAIRS(P, N, S)    \
  P(simLevel, lev.simImage)                     \
  P(maskLevel, lev.maskImage)                   \
  P(nodeStatus, lev.nodeStatus)                 \
  P(nvarLevel, lev.nvar)                        \
  P(pathLength, lev.pathLength)                 \
  P(path, lev.path)                             \
  P(nNotSim, lev.npathInformed)                 \
  P(nStepA, lev.npathStepA)                     \
  P(firstStepB, lev.pathStepBStart)             \
  P(nStepB, lev.npathStepB)                     \
  P(vectorPathLength, lev.vectorPathLength)     \
  P(vectorPath, lev.vectorPath)                 \
  P(nNotSimVector, lev.nvectorPathInformed)     \
  P(nStepAVector, lev.nvectorPathStepA)         \
  P(firstStepBVector, lev.vectorPathStepBStart) \
  P(nStepBVector, lev.nvectorPathStepB)

PathSplitArgs pathSplitOf(PyramidRun &run) {
  PathSplitArgs a{};
  a.simInput = run.in;
  ZARN_COPY_PAIRS(a, run, ZARN_PATH_SPLIT_LEVEL_PAIRS);
  a.totalSim = &run.totalOneByOne;
  a.totalSimVector = &run.totalVector;
  a.levelSequence = &run.levelSequence;
  a.levelSequenceVector = &run.vectorLevelSequence;
  a.progressMonitor = run.pm;
  a.callback = run.cb;
  return a;
}

// The fields of the initial content of the levels that the tables of a run give.
#define ZARN_INITIAL_CONTENT_RUN_PAIRS(P, N, S) \
  P(ncategory, nTiValue)                        \
  P(categoryValue, tiValue)                     \
  P(simCategoryIndex, simCategoryIndex)         \
  P(categoryRank, categoryNewIndex)             \
  P(nvarPyr, npyramidVar)                       \
  P(nvarLevel, lev.nvar)                        \
  P(originalVarIndex, lev.originalVarIndex)     \
  P(weightX, red.weight[0])                     \
  P(weightY, red.weight[1])                     \
  P(weightZ, red.weight[2])                     \
  P(simLevel, lev.simImage)                     \
  P(simShiftX, red.simShift[0])                 \
  P(simShiftY, red.simShift[1])                 \
  P(simShiftZ, red.simShift[2])                 \
  P(simMean, lev.dataMean)                      \
  P(nodeStatus, lev.nodeStatus)                 \
  P(ninformed, lev.ndata)                       \
  P(maskLevel, lev.maskImage)

InitialContentArgs initialContentOf(PyramidRun &run) {
  InitialContentArgs a{};
  a.simInput = run.in;
  ZARN_COPY_PAIRS(a, run, ZARN_INITIAL_CONTENT_RUN_PAIRS);
  a.progressMonitor = run.pm;
  a.callback = run.cb;
  return a;
}

// The fields of the construction of the pyramid that the tables of a run give: those of the
// initial content and the training-image levels (the transform levels by axis are set by hand).
#define ZARN_CONSTRUCTION_RUN_PAIRS(P, N, S)    \
  ZARN_INITIAL_CONTENT_RUN_PAIRS(P, N, S)       \
  P(tiCategoryIndex, tiCategoryIndex)           \
  P(tiLevel, lev.trainImage)                    \
  P(tiShiftX, red.tiShift[0])                   \
  P(tiShiftY, red.tiShift[1])                   \
  P(tiShiftZ, red.tiShift[2])                   \
  P(tiFineToCoarse, red.tiFineToCoarse)         \
  P(tiCoarseToFine, red.tiCoarseToFine)         \
  P(tiMissingCount, lev.tiMissingCount)         \
  P(tiNodeMissingCount, lev.tiNodeMissingCount) \
  P(tiNodeMissingFlag, lev.tiNodeMissingFlag)   \
  P(tiMean, lev.tiMean)                         \
  P(valueRange, lev.tiValueRangeMax)            \
  P(valueMin, lev.tiValueMin)                   \
  P(valueMax, lev.tiValueMax)                   \
  P(simFineToCoarse, red.simFineToCoarse)       \
  P(simCoarseToFine, red.simCoarseToFine)       \
  P(pdfLevel, lev.pdfTrainImage)

ConstructionArgs constructionOf(PyramidRun &run) {
  ConstructionArgs a{};
  a.simInput = run.in;
  ZARN_COPY_PAIRS(a, run, ZARN_CONSTRUCTION_RUN_PAIRS);
  a.homothetyXLevel = run.lev.homothety(0).get();
  a.homothetyYLevel = run.lev.homothety(1).get();
  a.homothetyZLevel = run.lev.homothety(2).get();
  a.rotationAzimuthLevel = run.lev.rotation(0).get();
  a.rotationDipLevel = run.lev.rotation(1).get();
  a.rotationPlungeLevel = run.lev.rotation(2).get();
  a.reduceSimFlag = TRUE;
  a.progressMonitor = run.pm;
  a.callback = run.cb;
  return a;
}

// The fields of the per-level search parameters that the level tables and the step roles of a
// run give.
#define ZARN_LEVEL_PARAMETER_PAIRS(P, N, S)                                         \
  P(tiLevel, lev.trainImage)                                                        \
  P(simLevel, lev.simImage)                                                         \
  P(nvarLevel, lev.nvar)                                                            \
  P(originalVarIndex, lev.originalVarIndex)                                         \
  P(valueRange, lev.tiValueRangeMax)                                                \
  P(valueMin, lev.tiValueMin)                                                       \
  P(valueMax, lev.tiValueMax)                                                       \
  P(npostProcessingPath, lev.npostProcessingPathMax)                                \
  P(relativeDistanceFlag, lev.relativeDistanceFlag)                                 \
  P(distanceType, lev.distanceType)                                                 \
  P(powerLpDistance, lev.powerLpDistance)                                           \
  P(powerLpDistanceInv, lev.powerLpDistanceInv)                                     \
  P(maxScanFraction, lev.maxScanFraction)                                           \
  P(postProcessingMaxScanFraction, lev.postProcessingMaxScanFraction)               \
  P(stepACondDistanceThreshold, stepA.conditioning.threshold)                       \
  P(stepBCondDistanceThreshold, stepB.conditioning.threshold)                       \
  P(stepASimDistanceThreshold, stepA.simulated.threshold)                           \
  P(stepBSimDistanceThreshold, stepB.simulated.threshold)                           \
  P(allLevelDistanceThreshold, allLevels.simulated.threshold)                       \
  P(postProcessingStepASimDistanceThreshold, stepA.postProcessing.threshold)        \
  P(postProcessingStepBSimDistanceThreshold, stepB.postProcessing.threshold)        \
  P(postProcessingAllLevelDistanceThreshold, allLevels.postProcessing.threshold)    \
  P(stepACondNneighboringNode, stepA.conditioning.count)                            \
  P(stepBCondNneighboringNode, stepB.conditioning.count)                            \
  P(stepASimNneighboringNode, stepA.simulated.count)                                \
  P(stepBSimNneighboringNode, stepB.simulated.count)                                \
  P(allLevelNneighboringNode, allLevels.simulated.count)                            \
  P(postProcessingStepASimNneighboringNode, stepA.postProcessing.count)             \
  P(postProcessingStepBSimNneighboringNode, stepB.postProcessing.count)             \
  P(postProcessingAllLevelNneighboringNode, allLevels.postProcessing.count)         \
  P(stepACondNeighboringNodeDensity, stepA.conditioning.density)                    \
  P(stepBCondNeighboringNodeDensity, stepB.conditioning.density)                    \
  P(stepASimNeighboringNodeDensity, stepA.simulated.density)                        \
  P(stepBSimNeighboringNodeDensity, stepB.simulated.density)                        \
  P(allLevelNeighboringNodeDensity, allLevels.simulated.density)                    \
  P(postProcessingStepASimNeighboringNodeDensity, stepA.postProcessing.density)     \
  P(postProcessingStepBSimNeighboringNodeDensity, stepB.postProcessing.density)     \
  P(postProcessingAllLevelNeighboringNodeDensity, allLevels.postProcessing.density)

LevelParameterArgs levelParametersOf(PyramidRun &run) {
  LevelParameterArgs a{};
  a.simInput = run.in;
  ZARN_COPY_PAIRS(a, run, ZARN_LEVEL_PARAMETER_PAIRS);
  a.progressMonitor = run.pm;
  a.callback = run.cb;
  return a;
}

int callSingleLevel(PyramidRun &run, int l, bool maps, int nskipPath, BOOLEAN inequality, int seed) {
  const LevelSingleFn f = run.sims.single[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  const bool expansion = run.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  SingleLevelArgs p{};
  levelArgs(p, run, l, stepOf(run.stepB.simulated, &run.stepB.postProcessing, l), seed);
  if (maps) simdrv::setOutputMaps(p, run.map);
  p.nskipPath = nskipPath;
  p.nskipCheck = 0;
  p.inequalityDataFlag = inequality;
  p.ineqMin = expansion ? run.ineqMin.get() : nullptr;
  p.ineqMax = expansion ? run.ineqMax.get() : nullptr;
  stepBPath(p, run, l);
  return f(p, stepBForm(run, l));
}

int callCondToFine(PyramidRun &run, int l, int seed) {
  const LevelCondToFineFn f = run.sims.condToFine[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  CondToFineArgs p{};
  SingleLevelArgs &q = p.level;
  levelArgs(q, run, l, stepOf(run.stepA.simulated, &run.stepA.postProcessing, l), seed);
  q.nskipPath = q.nskipCheck = run.varOffset(l);
  // step A simulates the part of the path after the informed nodes
  q.pathLength = run.lev.npathInformed[l] + run.lev.npathStepA[l];
  q.pathStart = run.lev.npathInformed[l];
  q.vectorPathLength = run.lev.nvectorPathInformed[l] + run.lev.nvectorPathStepA[l];
  q.vectorPathStart = run.lev.nvectorPathInformed[l];
  const ReductionView &r = run.stepView[l - 1];
  condLevel(p.cond, run, l - 1, stepOf(run.stepA.conditioning, nullptr, l - 1), r, run.varOffset(l - 1));
  p.cond.nodeMap = r.simCoarseToFine;
  p.cond.tiNodeMap = r.tiCoarseToFine;
  p.cond.maxPropInequalityNode = run.lev.maxPropInequalityNode[l - 1];
  p.cond.inequalityDataFlag = (l == 1 && run.inequality) ? TRUE : FALSE;
  p.cond.ineqMin = run.ineqMin.get();
  p.cond.ineqMax = run.ineqMax.get();
  return f(p, callForm(run, run.vector ? run.lev.nvectorPathStepA[l] : run.lev.npathStepA[l]));
}

int callCondToCoarse(PyramidRun &run, int l, bool maps, int seed) {
  const LevelCondToCoarseFn f = run.sims.condToCoarse[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  CondToCoarseArgs p{};
  SingleLevelArgs &q = p.level;
  levelArgs(q, run, l, stepOf(run.stepB.simulated, &run.stepB.postProcessing, l), seed);
  if (maps) simdrv::setOutputMaps(q, run.map);
  q.nskipPath = q.nskipCheck = 0;
  q.inequalityDataFlag = (l == 0 && run.inequality) ? TRUE : FALSE;
  q.ineqMin = run.ineqMin.get();
  q.ineqMax = run.ineqMax.get();
  stepBPath(q, run, l);
  const ReductionView &r = run.stepView[l];
  condLevel(p.cond, run, l + 1, stepOf(run.stepB.conditioning, nullptr, l + 1), r, 0);
  p.cond.nodeMap = r.simFineToCoarse;
  p.cond.tiNodeMap = r.tiFineToCoarse;
  return f(p, stepBForm(run, l));
}

int callAllLevel(PyramidRun &run, int seed) {
  const AllLevelFn f = run.sims.allLevel[transformTwin(run)];
  if (f == nullptr) return -kErrPyramidGeneralParametersInvalidSimulation;
  AllLevelArgs p{};
  p.simInput = run.in;
  ZARN_COPY_VIEWS(p, run.lev, ZARN_LEVEL_VIEW);
  simdrv::setOutputMaps(p, run.map);
  simdrv::setTransformValues(p, run);
  ZARN_COPY_PAIRS(p, run.allLevels.simulated, ZARN_STEP_PAIRS);
  ZARN_COPY_PAIRS(p, run.allLevels.postProcessing, ZARN_POST_STEP_PAIRS);
  p.inequalityDataFlag = run.inequality ? TRUE : FALSE;
  p.ineqMin = run.ineqMin.get();
  p.ineqMax = run.ineqMax.get();
  ZARN_COPY_PAIRS(p, run.lev, ZARN_STEP_B_PATH_PAIRS);
  ZARN_COPY_PAIRS(p, run, ZARN_LEVEL_SEQUENCE_PAIRS);
  p.nsearchNeighborhood = run.nsn;
  ZARN_COPY_PAIRS(p, run.red, ZARN_REDUCTION_PAIRS);
  simdrv::setRunTail(p, run, seed);
  return f(p, callForm(run, run.nsimulationStep));
}

}  // namespace zarn::detail::pyrdrv
