// The work context of the pyramid driver (serial or OpenMP): the simulation-grid structures of the
// single-grid preparation, and the per-level, per-step, per-variable and output arrays of the
// pyramid, all empty at first and released together on every exit.
#ifndef ZARN_PYRAMID_DRIVER_INTERNAL_HPP
#define ZARN_PYRAMID_DRIVER_INTERNAL_HPP

#include <stdint.h>
#include <stdio.h>

#include "core/forms.hpp"
#include "pyramid/level_sim_all_internal.hpp"
#include "pyramid/level_sim_internal.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid/pyramid_level_sim.h"
#include "sim/sim_run_base.hpp"

namespace zarn::detail::pyrdrv {

using simdrv::kMapCount;
using simdrv::kMapError;
using simdrv::kMapPathIndex;
using simdrv::kMapTiGridNodeIndex;
using simdrv::kMapTiIndex;
using simdrv::PointerTable;
using simdrv::ProgressCallback;

// The level simulators the realizations call, by their argument records with the form of the
// call last: a single level, a level conditioned to the next finer one (step A of the hierarchical
// modes), a level conditioned to the next coarser one (step B of the hierarchical mode), and one
// realization of the all-levels mode.
typedef int (*LevelSingleFn)(const pyramid::SingleLevelArgs &, SimForm form);
typedef int (*LevelCondToFineFn)(const pyramid::CondToFineArgs &, SimForm form);
typedef int (*LevelCondToCoarseFn)(const pyramid::CondToCoarseArgs &, SimForm form);
typedef int (*AllLevelFn)(const pyramid::AllLevelArgs &, SimForm form);

// The level simulators of a run, one entry per kind: [0] the plain simulator, [1] its twin
// that draws homothety and rotation per candidate. A NULL entry refuses the call with -3623.
struct LevelSimulators {
  LevelSingleFn single[2];
  LevelCondToFineFn condToFine[2];
  LevelCondToCoarseFn condToCoarse[2];
  AllLevelFn allLevel[2];
};
// The simulators of the library, each in the form of its call.
LevelSimulators levelSimulators();

// The team of an OpenMP level call that visits the given number of path entries: one thread per
// 256 entries, at least one and at most nth.
int levelTeamSize(int nth, int64_t entries);

// What one level simulator call reads of its level (and a conditioned call of the conditioning
// level) in the run's level tables, by the names of the level simulators' records.
#define ZARN_LEVEL_VIEW(X)       \
  ZARN_LEVEL_TRANSFORM_IMAGES(X) \
  ZARN_LEVEL_KERNEL_OWN(X)       \
  ZARN_LEVEL_SETTINGS_OWN(X)
#define ZARN_LEVEL_COND_VIEW(X)                    \
  X(ZARN_IMAGE *, trainImage)                      \
  X(ZARN_IMAGE *, simImage)                        \
  ZARN_LEVEL_DISTANCE(X)                           \
  X(real *, conditioningWeightFactor)              \
  X(int *, nodeStatus)                             \
  X(ZARN_SEARCHNEIGHBORHOOD *, searchNeighborhood) \
  ZARN_ARGS_OFFSETS(X)                             \
  ZARN_ARGS_MISSING(X)
// What a two-level call reads of the reduction from level s to level s + 1, and the entry of
// the run's reduction tables each field takes (with the factors of the pyramid parameters).
#define ZARN_REDUCTION_VIEW_PAIRS(P, N, S) \
  P(shiftX, simShift[0])                   \
  P(shiftY, simShift[1])                   \
  P(shiftZ, simShift[2])                   \
  P(tiShiftX, tiShift[0])                  \
  P(tiShiftY, tiShift[1])                  \
  P(tiShiftZ, tiShift[2])                  \
  P(simFineToCoarse, simFineToCoarse)      \
  P(simCoarseToFine, simCoarseToFine)      \
  P(tiFineToCoarse, tiFineToCoarse)        \
  P(tiCoarseToFine, tiCoarseToFine)
struct ReductionView {
  ZARN_ARG_FIELDS(ZARN_LEVEL_REDUCTION)
  ZARN_ARG_FIELDS(ZARN_LEVEL_TI_SHIFTS)
  int *simFineToCoarse, *simCoarseToFine, **tiFineToCoarse, **tiCoarseToFine;
};
// The thresholds, neighbour counts and densities of one simulation step at one level, with
// their post-processing forms.
struct StepView {
  ZARN_ARG_FIELDS(ZARN_LEVEL_STEP)
};

// The threshold, neighbour-count and density arrays of one simulation step, one entry per level,
// and the arguments of a level simulator they give, as a step or as its post-processing form
// (pairing tables, see core/arg_table.hpp).
#define ZARN_STEP_PAIRS(P, N, S)  \
  P(distanceThreshold, threshold) \
  P(nneighboringNode, count)      \
  P(neighboringNodeDensity, density)
#define ZARN_POST_STEP_PAIRS(P, N, S)           \
  P(postProcessingDistanceThreshold, threshold) \
  P(postProcessingNneighboringNode, count)      \
  P(postProcessingNeighboringNodeDensity, density)
struct StepParameters {
  PointerTable<real> threshold;
  PointerTable<int> count;
  PointerTable<double> density;
  int alloc(int L) {
    int err;
    if ((err = threshold.alloc(L)) || (err = count.alloc(L)) || (err = density.alloc(L))) return err;
    return 0;
  }
  bool exists() const { return threshold.get() != nullptr; }
};

// The arguments of the level simulators that the run's tables give: the path of each level from
// its step-B start, the level sequences of the all-levels mode, and the shifts and node maps of
// the reductions.
#define ZARN_STEP_B_PATH_PAIRS(P, N, S) \
  P(pathLength, pathLength)             \
  P(pathStart, pathStepBStart)          \
  P(vectorPathLength, vectorPathLength) \
  P(vectorPathStart, vectorPathStepBStart)
#define ZARN_LEVEL_SEQUENCE_PAIRS(P, N, S) \
  P(nlevelSequence, totalOneByOne)         \
  P(nlevelSequenceVector, totalVector)     \
  P(levelSequence, levelSequence)          \
  P(levelSequenceVector, vectorLevelSequence)
#define ZARN_REDUCTION_PAIRS(P, N, S) \
  P(simShiftX, simShift[0])           \
  P(simShiftY, simShift[1])           \
  P(simShiftZ, simShift[2])           \
  P(simFineToCoarse, simFineToCoarse) \
  P(simCoarseToFine, simCoarseToFine) \
  P(tiShiftX, tiShift[0])             \
  P(tiShiftY, tiShift[1])             \
  P(tiShiftZ, tiShift[2])             \
  P(tiFineToCoarse, tiFineToCoarse)   \
  P(tiCoarseToFine, tiCoarseToFine)

// Everything one call of the pyramid driver owns. The level-0 entries of the image arrays are
// the work input's records; every other entry belongs to the context.
struct PyramidRun : simdrv::RunBase {
  int n = 0;  // npyramidLevel; levels 0 .. n
  int mode = 0;
  bool varTransform = false, connectingPath = false, categoryOrder = false;

  WorkArray<int> npyramidVar;

  // per level (n + 1 entries): the arrays the level simulators take, by the names of their
  // records, then the level's variables, data, training-image ranges, path parts and outputs
  struct LevelTables {
    WorkArray<ZARN_IMAGE *> simImage, trainImage, pdfTrainImage;
    WorkArray<ZARN_IMAGE *> hxImage, hyImage, hzImage, azimuthImage, dipImage, plungeImage;
    PointerTable<int> nodeStatus;
    WorkArray<int **> tiMissingCount;
    PointerTable<int> tiNodeMissingCount;
    WorkArray<BOOLEAN **> tiNodeMissingFlag;
    WorkArray<real **> tiMean;
    PointerTable<real> dataMean;
    WorkArray<ZARN_SEARCHNEIGHBORHOOD *> searchNeighborhood;
    WorkArray<int> neighborOffsetTotalSize;
    PointerTable<int> neighborStart, neighborOffset, neighborhoodIndex;
    WorkArray<int **> neighborOffsetTI;
    PointerTable<BOOLEAN> searchNeighborhoodWeightUnifFlag;
    PointerTable<real> conditioningWeightFactor;
    PointerTable<double> maxPropInequalityNode;
    WorkArray<int> pathLength, vectorPathLength;
    PointerTable<int> path, vectorPath;
    PointerTable<BOOLEAN> relativeDistanceFlag;
    PointerTable<int> distanceType;
    PointerTable<double> powerLpDistance, powerLpDistanceInv, maxScanFraction, postProcessingMaxScanFraction;
    WorkArray<int> npostProcessingPathMax;

    WorkArray<int> nvar, ndata;
    PointerTable<int> originalVarIndex;
    PointerTable<real> dataValue;
    WorkArray<ZARN_IMAGE *> maskImage;
    PointerTable<real> tiValueRangeMax, tiValueMin, tiValueMax;
    // the parts of the one-by-one and the variable-vector paths: informed, step A, step B
    WorkArray<int> npathInformed, npathStepA, pathStepBStart, npathStepB;
    WorkArray<int> nvectorPathInformed, nvectorPathStepA, vectorPathStepBStart, nvectorPathStepB;
    PointerTable<char> varNameSaved;
    // the outputs of levels 1 to n (n entries)
    WorkArray<int> noutputVar;
    PointerTable<int> outputVarIndex;
    WorkArray<ZARN_IMAGE *> outputImage;

    // The homothety ratio images of the levels along axis a (x, y, z), and their rotation
    // angle images (azimuth, dip, plunge).
    WorkArray<ZARN_IMAGE *> &homothety(int a) { return a == 0 ? hxImage : a == 1 ? hyImage : hzImage; }
    WorkArray<ZARN_IMAGE *> &rotation(int a) { return a == 0 ? azimuthImage : a == 1 ? dipImage : plungeImage; }
  } lev;

  // per reduction step (n entries): weights, shifts per axis, and node maps
  struct ReductionTables {
    PointerTable<real> weight[3];
    WorkArray2D<int> tiShift[3];
    WorkArray<int> simShift[3];
    simdrv::PointerGrid<int> tiFineToCoarse, tiCoarseToFine;  // a simulation-grid slot shares the grid's
    PointerTable<int> simFineToCoarse, simCoarseToFine;
  } red;

  // per-level simulation parameters of each step: of the conditioning level, of the simulated
  // level and of its post-processing (step A of the hierarchical modes, step B, and the
  // all-levels mode, which has no conditioning level)
  struct StepSet {
    StepParameters conditioning, simulated, postProcessing;
  } stepA, stepB, allLevels;

  // category order of the variables of categorical-to-continuous pyramids
  PointerTable<int> categoryNewIndex, simCategoryIndex;
  simdrv::PointerGrid<int> tiCategoryIndex;  // a simulation-grid slot shares the grid's

  // set-up
  int nsimulationStep = 0;
  int *levelSequence = nullptr, *vectorLevelSequence = nullptr;
  int level0VarOffset = 0;

  // outputs
  int nOutVar = 0, nFileImage = 0;
  int *outVarIndex = nullptr;
  ZARN_IMAGE *fileImage = nullptr;
  simdrv::ImageHolder map[kMapCount];
  char outputFormatString[256] = {0};

  // realizations
  LevelSimulators sims{};
  WorkArray<ReductionView> stepView;
  int realizationSeed = 0, nsimulationStepDone = 0;
  int totalOneByOne = 0, totalVector = 0;

  PyramidRun() = default;
  ~PyramidRun();

  int L() const { return n + 1; }
  bool simGridTi(int t) const { return in->simGridAsTiFlag[t] != 0; }
  // The offset of the level's own variables in its image: the expansion variables come first.
  int varOffset(int l) const {
    return (mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION && l < n) ? lev.nvar[l + 1] : 0;
  }
};

// The work context of the mode, empty; -3623 for an unknown mode.
int allocateContext(PyramidRun &run);
// Preparation of level 0 and of the original variables.
int prepareLevelZero(PyramidRun &run);
// The pyramid: variables, levels, transforms, neighbourhoods, paths and parameters.
int setUpPyramid(PyramidRun &run);
// The pyramid report.
int writePyramidReport(PyramidRun &run);
// The saved names and hard values of every level, the output record and images, and the
// format of the output files.
int prepareOutputs(PyramidRun &run);
// The per-reduction views of the level simulator calls.
int buildLevelViews(PyramidRun &run);
// The fields of the search neighbourhoods of the levels that the level tables of a run give.
#define ZARN_LEVEL_NEIGHBORHOOD_PAIRS(P, N, S)                              \
  P(tiLevel, lev.trainImage)                                                \
  P(simLevel, lev.simImage)                                                 \
  P(nodeStatus, lev.nodeStatus)                                             \
  P(nvarLevel, lev.nvar)                                                    \
  P(originalVarIndex, lev.originalVarIndex)                                 \
  P(sn, lev.searchNeighborhood)                                             \
  P(nentry, lev.neighborOffsetTotalSize)                                    \
  P(neighborStart, lev.neighborStart)                                       \
  P(neighborOffset, lev.neighborOffset)                                     \
  P(neighborOffsetTI, lev.neighborOffsetTI)                                 \
  P(neighborhoodIndex, lev.neighborhoodIndex)                               \
  P(searchNeighborhoodWeightUnifFlag, lev.searchNeighborhoodWeightUnifFlag) \
  P(conditioningWeightFactor, lev.conditioningWeightFactor)                 \
  P(maxPropInequalityNode, lev.maxPropInequalityNode)

// The arguments of the split of the level paths from the level tables of the run, with its
// totals and level sequences.
PathSplitArgs pathSplitOf(PyramidRun &run);
// The arguments of the construction of the pyramid from the tables of the run.
ConstructionArgs constructionOf(PyramidRun &run);
// The arguments of the initial content of the levels from the tables of the run.
InitialContentArgs initialContentOf(PyramidRun &run);
// The arguments of the per-level search parameters from the level tables and step roles of the
// run.
LevelParameterArgs levelParametersOf(PyramidRun &run);

// The level simulator calls, each marshalled from the views: whether the call writes the
// output maps of the run, skip counts, inequality data and seed. A NULL simulator gives -3623.
int callSingleLevel(PyramidRun &run, int l, bool maps, int nskipPath, BOOLEAN inequality, int seed);
int callCondToFine(PyramidRun &run, int l, int seed);
int callCondToCoarse(PyramidRun &run, int l, bool maps, int seed);
int callAllLevel(PyramidRun &run, int seed);
// Sorts the part of the level-l paths of the given length from first (the vector path: from
// vectorFirst), then reorders the path of the simulation type by the path type.
int orderPart(PyramidRun &run, int l, int first, int length, int vectorFirst, int vectorLength);
// The back-transform of the own variables of level 0.
int backTransformLevelZero(PyramidRun &run);
// The realizations, then the files that gather them.
int simulateRealizations(PyramidRun &run);
// The checks a caller of the exported drivers gets, before anything is sized from the input:
// the counts against their arrays, the members the driver reads and the simulation name.
int pyramidInputCode(const ZARN_SIMINPUT *simInput, const ZARN_SIMOUTPUT *simOutput,
                     const ZARN_PROGRESSMONITOR *progressMonitor);

// The driver, on an input that passed pyramidInputCode or the full validation, on the given
// level simulators in the given form: the serial preparation helpers,
// or their OpenMP twins on the form's threads (the same prepared data), the simulators getting
// the form of each level call on its team.
int runPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
               ZARN_PROGRESSMONITOR *progressMonitor, ProgressCallback callback, const LevelSimulators &sims,
               SimForm form);

}  // namespace zarn::detail::pyrdrv

#endif
