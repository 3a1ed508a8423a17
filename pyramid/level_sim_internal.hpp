// What the level simulators share: their argument tables and the records they fill, and the
// checks and settings of the level they simulate, handed to the serial frame of the node core.
#ifndef ZARN_PYRAMID_LEVEL_SIM_INTERNAL_HPP
#define ZARN_PYRAMID_LEVEL_SIM_INTERNAL_HPP

#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "nodecore/kernel_setup.hpp"
#include "pyramid/pyramid_level_sim.h"

// The argument lists of the exported level simulators, as tables of (type, name), in pieces the
// simulators share: the level's transform sources and distance settings (positions 8 to 33 of
// the single-level simulators), its paths, neighbourhoods and training-image measures (41 to
// 59), and seed, progress and report (60 to 67).
#define ZARN_LEVEL_SETTINGS(X)                      \
  X(ZARN_IMAGE *, homothetyXRatioImage)             \
  X(ZARN_IMAGE *, homothetyYRatioImage)             \
  X(ZARN_IMAGE *, homothetyZRatioImage)             \
  X(real *, homothetyXRatioValue)                   \
  X(real *, homothetyYRatioValue)                   \
  X(real *, homothetyZRatioValue)                   \
  X(ZARN_IMAGE *, rotationAzimuthImage)             \
  X(ZARN_IMAGE *, rotationDipImage)                 \
  X(ZARN_IMAGE *, rotationPlungeImage)              \
  X(real *, rotationAzimuthValue)                   \
  X(real *, rotationDipValue)                       \
  X(real *, rotationPlungeValue)                    \
  X(int, npostProcessingPathMax)                    \
  X(int *, distanceType)                            \
  X(BOOLEAN *, relativeDistanceFlag)                \
  X(double *, powerLpDistance)                      \
  X(double *, powerLpDistanceInv)                   \
  X(double *, maxScanFraction)                      \
  X(double *, postProcessingMaxScanFraction)        \
  X(real *, distanceThreshold)                      \
  X(real *, postProcessingDistanceThreshold)        \
  X(int *, nneighboringNode)                        \
  X(int *, postProcessingNneighboringNode)          \
  X(double *, neighboringNodeDensity)               \
  X(double *, postProcessingNeighboringNodeDensity) \
  X(real *, conditioningWeightFactor)
#define ZARN_LEVEL_PATHS(X)                        \
  X(int, npathEntry)                               \
  X(int *, path)                                   \
  X(int, pathStart)                                \
  X(int, npathEntryVector)                         \
  X(int *, pathVector)                             \
  X(int, pathStartVector)                          \
  X(int, nsearchNeighborhood)                      \
  X(ZARN_SEARCHNEIGHBORHOOD *, searchNeighborhood) \
  X(int, searchNeighborhoodOffsetSize)             \
  X(int *, searchNeighborhoodOffset)               \
  X(int **, searchNeighborhoodOffsetTI)            \
  X(int *, searchNeighborhoodStart)                \
  X(int *, searchNeighborhoodIndex)                \
  X(BOOLEAN *, searchNeighborhoodWeightUnifFlag)   \
  X(real *, dataMean)                              \
  X(real **, trainImageMean)                       \
  X(int **, trainImageNmissing)                    \
  X(int *, trainImageNnodeMissing)                 \
  X(BOOLEAN **, trainImageMissingFlag)
#define ZARN_LEVEL_HEAD(X)              \
  X(ZARN_SIMINPUT *, simInput)          \
  X(ZARN_IMAGE *, trainImage)           \
  X(ZARN_IMAGE *, simImage)             \
  X(ZARN_IMAGE *, errorImage)           \
  X(ZARN_IMAGE *, tiGridNodeIndexImage) \
  X(ZARN_IMAGE *, tiIndexImage)         \
  X(ZARN_IMAGE *, pdfTrainImage)        \
  ZARN_LEVEL_SETTINGS(X)                \
  X(double *, maxPropInequalityNode)    \
  X(int, nskipPath)                     \
  X(int, nskipCheck)                    \
  X(int *, nodeStatus)                  \
  X(BOOLEAN, inequalityDataFlag)        \
  X(real **, inequalityMin)             \
  X(real **, inequalityMax)             \
  ZARN_LEVEL_PATHS(X)
#define ZARN_LEVEL_TAIL(X)                            \
  X(BOOLEAN, unusedFlag)                              \
  X(ZARN_RANDCONTEXT *, randContext)                  \
  X(int, seed)                                        \
  X(int *, nnodeDone)                                 \
  X(int, nnodeTotal)                                  \
  X(FILE *, report)                                   \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)          \
  X(zarn::detail::ProgressCallback, progressCallback)
// The single-level simulators (the OpenMP ones take the thread count after them).
#define ZARN_LEVEL_SINGLE(X) ZARN_LEVEL_HEAD(X) ZARN_LEVEL_TAIL(X)

// Pieces both conditioned simulators take: the reduction factors and shifts between the two
// levels, the shifts of the training images, the conditioning level's images and distance
// settings, its skip counts and statuses, and its neighbourhoods and training-image measures.
#define ZARN_LEVEL_REDUCTION(X) \
  X(int, kx)                    \
  X(int, ky)                    \
  X(int, kz)                    \
  X(int, shiftX)                \
  X(int, shiftY)                \
  X(int, shiftZ)
#define ZARN_LEVEL_TI_SHIFTS(X) \
  X(int *, tiShiftX)            \
  X(int *, tiShiftY)            \
  X(int *, tiShiftZ)
#define ZARN_LEVEL_COND_DISTANCE(X)       \
  X(ZARN_IMAGE *, condTrainImage)         \
  X(ZARN_IMAGE *, condImage)              \
  X(int *, condDistanceType)              \
  X(BOOLEAN *, condRelativeDistanceFlag)  \
  X(double *, condPowerLpDistance)        \
  X(double *, condPowerLpDistanceInv)     \
  X(real *, condDistanceThreshold)        \
  X(int *, condNneighboringNode)          \
  X(double *, condNeighboringNodeDensity) \
  X(real *, condConditioningWeightFactor)
#define ZARN_LEVEL_COND_STATUS(X) \
  X(int, condNskipPath)           \
  X(int, condNskipCheck)          \
  X(int *, condNodeStatus)
#define ZARN_LEVEL_COND_MEASURES(X)                  \
  X(int *, condSearchNeighborhoodOffset)             \
  X(int **, condSearchNeighborhoodOffsetTI)          \
  X(int *, condSearchNeighborhoodStart)              \
  X(int *, condSearchNeighborhoodIndex)              \
  X(BOOLEAN *, condSearchNeighborhoodWeightUnifFlag) \
  X(int **, condTrainImageNmissing)                  \
  X(int *, condTrainImageNnodeMissing)               \
  X(BOOLEAN **, condTrainImageMissingFlag)

// Positions 60 to 93 of the simulators conditioned to the coarser level.
#define ZARN_LEVEL_COND_COARSE(X)                      \
  ZARN_LEVEL_REDUCTION(X)                              \
  X(int *, fineToCoarseNodeMap)                        \
  ZARN_LEVEL_TI_SHIFTS(X)                              \
  X(int **, tiFineToCoarseNodeMap)                     \
  ZARN_LEVEL_COND_DISTANCE(X)                          \
  ZARN_LEVEL_COND_STATUS(X)                            \
  X(ZARN_SEARCHNEIGHBORHOOD *, condSearchNeighborhood) \
  X(int, condNsearchNeighborhood)                      \
  ZARN_LEVEL_COND_MEASURES(X)
// The simulators conditioned to the coarser level.
#define ZARN_LEVEL_COND_TO_COARSE(X) ZARN_LEVEL_HEAD(X) ZARN_LEVEL_COND_COARSE(X) ZARN_LEVEL_TAIL(X)

// Positions 1 to 90 of the simulators conditioned to the finer level.
#define ZARN_LEVEL_COND_FINE(X)                        \
  X(ZARN_SIMINPUT *, simInput)                         \
  X(ZARN_IMAGE *, trainImage)                          \
  X(ZARN_IMAGE *, simImage)                            \
  X(ZARN_IMAGE *, pdfTrainImage)                       \
  ZARN_LEVEL_SETTINGS(X)                               \
  X(int, nskipPath)                                    \
  X(int, nskipCheck)                                   \
  X(int *, nodeStatus)                                 \
  ZARN_LEVEL_PATHS(X)                                  \
  ZARN_LEVEL_REDUCTION(X)                              \
  X(int *, coarseToFineNodeMap)                        \
  ZARN_LEVEL_TI_SHIFTS(X)                              \
  X(int **, tiCoarseToFineNodeMap)                     \
  ZARN_LEVEL_COND_DISTANCE(X)                          \
  X(double *, condMaxPropInequalityNode)               \
  ZARN_LEVEL_COND_STATUS(X)                            \
  X(BOOLEAN, condInequalityDataFlag)                   \
  X(real **, condInequalityMin)                        \
  X(real **, condInequalityMax)                        \
  X(ZARN_SEARCHNEIGHBORHOOD *, condSearchNeighborhood) \
  X(int, condSearchNeighborhoodOffsetSize)             \
  ZARN_LEVEL_COND_MEASURES(X)
// The simulators conditioned to the finer level.
#define ZARN_LEVEL_COND_TO_FINE(X) ZARN_LEVEL_COND_FINE(X) ZARN_LEVEL_TAIL(X)

// The arguments of a level simulator below its exported form, by the names the node core
// reads them: the single level's, in the order of its exported list.
#define ZARN_LEVEL_ARGS(X)           \
  ZARN_ARGS_IMAGES(X)                \
  X(ZARN_IMAGE *, pdfTrainImage)     \
  ZARN_ARGS_TRANSFORMS(X)            \
  ZARN_LEVEL_SEARCH(X)               \
  X(double *, maxPropInequalityNode) \
  X(int, nskipPath)                  \
  X(int, nskipCheck)                 \
  ZARN_ARGS_STATUS(X)                \
  ZARN_ARGS_PATHS(X)                 \
  ZARN_ARGS_NEIGHBOURHOOD(X)         \
  ZARN_ARGS_OFFSETS(X)               \
  ZARN_ARGS_MEANS(X)                 \
  ZARN_ARGS_MISSING(X)               \
  ZARN_LEVEL_ARGS_TAIL(X)
#define ZARN_LEVEL_ARGS_TAIL(X) \
  ZARN_ARGS_RANDOM(X)           \
  X(int *, nnodeDone)           \
  X(int, nnodeTotal)            \
  ZARN_ARGS_REPORT(X)

// What a level simulator takes of one level among the arrays kept per level: the kernel
// arguments (images, statuses, paths, neighbourhoods and training-image measures), the transform
// images, and the level's settings.
#define ZARN_LEVEL_KERNEL_OWN(X)                   \
  X(ZARN_IMAGE *, trainImage)                      \
  X(ZARN_IMAGE *, simImage)                        \
  X(int *, nodeStatus)                             \
  X(int *, path)                                   \
  X(int *, vectorPath)                             \
  X(ZARN_SEARCHNEIGHBORHOOD *, searchNeighborhood) \
  X(int, neighborOffsetTotalSize)                  \
  ZARN_ARGS_OFFSETS(X)                             \
  ZARN_ARGS_MEANS(X)                               \
  ZARN_ARGS_MISSING(X)
#define ZARN_LEVEL_TRANSFORM_IMAGES(X) \
  X(ZARN_IMAGE *, hxImage)             \
  X(ZARN_IMAGE *, hyImage)             \
  X(ZARN_IMAGE *, hzImage)             \
  X(ZARN_IMAGE *, azimuthImage)        \
  X(ZARN_IMAGE *, dipImage)            \
  X(ZARN_IMAGE *, plungeImage)
#define ZARN_LEVEL_SETTINGS_OWN(X)           \
  X(ZARN_IMAGE *, pdfTrainImage)             \
  X(int, npostProcessingPathMax)             \
  ZARN_LEVEL_DISTANCE(X)                     \
  X(double *, maxScanFraction)               \
  X(double *, postProcessingMaxScanFraction) \
  X(real *, conditioningWeightFactor)        \
  X(double *, maxPropInequalityNode)

// The fields of the conditioning level of a conditioned simulator: the reduction factors and
// the shifts of the training images between the two levels, the conditioning level's images,
// distance and step settings, skip counts, statuses, and neighbourhood offsets and missing
// counts. Of the shifts of the level grids and of the step's post-processing forms nothing is
// read.
#define ZARN_COND_LEVEL_ARGS(X)       \
  ZARN_LEVEL_REDUCTION(X)             \
  ZARN_LEVEL_TI_SHIFTS(X)             \
  X(ZARN_IMAGE *, trainImage)         \
  X(ZARN_IMAGE *, simImage)           \
  ZARN_LEVEL_DISTANCE(X)              \
  X(real *, distanceThreshold)        \
  X(int *, nneighboringNode)          \
  X(double *, neighboringNodeDensity) \
  X(real *, conditioningWeightFactor) \
  X(int, nskipPath)                   \
  X(int, nskipCheck)                  \
  X(int *, nodeStatus)                \
  ZARN_ARGS_OFFSETS(X)                \
  ZARN_ARGS_MISSING(X)

// The fields of the records that the entries of the exported lists fill (pairing tables, see
// core/arg_table.hpp), piece by piece in the order of the pieces above.
#define ZARN_LEVEL_SETTINGS_PAIRS(P, N, S)                        \
  P(hxImage, homothetyXRatioImage)                                \
  P(hyImage, homothetyYRatioImage)                                \
  P(hzImage, homothetyZRatioImage)                                \
  P(hxValue, homothetyXRatioValue)                                \
  P(hyValue, homothetyYRatioValue)                                \
  P(hzValue, homothetyZRatioValue)                                \
  P(azimuthImage, rotationAzimuthImage)                           \
  P(dipImage, rotationDipImage)                                   \
  P(plungeImage, rotationPlungeImage)                             \
  P(azimuthValue, rotationAzimuthValue)                           \
  P(dipValue, rotationDipValue)                                   \
  P(plungeValue, rotationPlungeValue)                             \
  P(npostProcessingPathMax, npostProcessingPathMax)               \
  ZARN_LEVEL_DISTANCE(S)                                          \
  P(maxScanFraction, maxScanFraction)                             \
  P(postProcessingMaxScanFraction, postProcessingMaxScanFraction) \
  ZARN_LEVEL_STEP(S)                                              \
  P(conditioningWeightFactor, conditioningWeightFactor)
#define ZARN_LEVEL_PATHS_PAIRS(P, N, S)                                 \
  P(pathLength, npathEntry)                                             \
  P(path, path)                                                         \
  P(pathStart, pathStart)                                               \
  P(vectorPathLength, npathEntryVector)                                 \
  P(vectorPath, pathVector)                                             \
  P(vectorPathStart, pathStartVector)                                   \
  P(nsearchNeighborhood, nsearchNeighborhood)                           \
  P(searchNeighborhood, searchNeighborhood)                             \
  P(neighborOffsetTotalSize, searchNeighborhoodOffsetSize)              \
  P(neighborOffset, searchNeighborhoodOffset)                           \
  P(neighborOffsetTI, searchNeighborhoodOffsetTI)                       \
  P(neighborStart, searchNeighborhoodStart)                             \
  P(neighborhoodIndex, searchNeighborhoodIndex)                         \
  P(searchNeighborhoodWeightUnifFlag, searchNeighborhoodWeightUnifFlag) \
  P(dataMean, dataMean)                                                 \
  P(tiMean, trainImageMean)                                             \
  P(tiMissingCount, trainImageNmissing)                                 \
  P(tiNodeMissingCount, trainImageNnodeMissing)                         \
  P(tiNodeMissingFlag, trainImageMissingFlag)
#define ZARN_LEVEL_HEAD_PAIRS(P, N, S)            \
  P(simInput, simInput)                           \
  P(trainImage, trainImage)                       \
  P(simImage, simImage)                           \
  P(errorImage, errorImage)                       \
  P(tiGridNodeIndexImage, tiGridNodeIndexImage)   \
  P(tiIndexImage, tiIndexImage)                   \
  P(pdfTrainImage, pdfTrainImage)                 \
  ZARN_LEVEL_SETTINGS_PAIRS(P, N, S)              \
  P(maxPropInequalityNode, maxPropInequalityNode) \
  P(nskipPath, nskipPath)                         \
  P(nskipCheck, nskipCheck)                       \
  P(nodeStatus, nodeStatus)                       \
  P(inequalityDataFlag, inequalityDataFlag)       \
  P(ineqMin, inequalityMin)                       \
  P(ineqMax, inequalityMax)                       \
  ZARN_LEVEL_PATHS_PAIRS(P, N, S)
// the flag of the list, unused by its callers, is the one read for a training image that is
// the simulation grid
#define ZARN_LEVEL_TAIL_PAIRS(P, N, S) \
  P(simGridAsTiAnyFlag, unusedFlag)    \
  P(randContext, randContext)          \
  P(seedReal, seed)                    \
  P(nnodeDone, nnodeDone)              \
  P(nnodeTotal, nnodeTotal)            \
  ZARN_ARGS_REPORT(S)
#define ZARN_LEVEL_COND_DISTANCE_PAIRS(P, N, S)         \
  P(trainImage, condTrainImage)                         \
  P(simImage, condImage)                                \
  P(distanceType, condDistanceType)                     \
  P(relativeDistanceFlag, condRelativeDistanceFlag)     \
  P(powerLpDistance, condPowerLpDistance)               \
  P(powerLpDistanceInv, condPowerLpDistanceInv)         \
  P(distanceThreshold, condDistanceThreshold)           \
  P(nneighboringNode, condNneighboringNode)             \
  P(neighboringNodeDensity, condNeighboringNodeDensity) \
  P(conditioningWeightFactor, condConditioningWeightFactor)
#define ZARN_LEVEL_COND_STATUS_PAIRS(P, N, S) \
  P(nskipPath, condNskipPath)                 \
  P(nskipCheck, condNskipCheck)               \
  P(nodeStatus, condNodeStatus)
#define ZARN_LEVEL_COND_MEASURES_PAIRS(P, N, S)                             \
  P(neighborOffset, condSearchNeighborhoodOffset)                           \
  P(neighborOffsetTI, condSearchNeighborhoodOffsetTI)                       \
  P(neighborStart, condSearchNeighborhoodStart)                             \
  P(neighborhoodIndex, condSearchNeighborhoodIndex)                         \
  P(searchNeighborhoodWeightUnifFlag, condSearchNeighborhoodWeightUnifFlag) \
  P(tiMissingCount, condTrainImageNmissing)                                 \
  P(tiNodeMissingCount, condTrainImageNnodeMissing)                         \
  P(tiNodeMissingFlag, condTrainImageMissingFlag)
// The conditioning level of the simulators conditioned to the coarser level (its entry count
// of the neighbourhood is not read).
#define ZARN_LEVEL_COND_COARSE_PAIRS(P, N, S)   \
  ZARN_LEVEL_REDUCTION(S)                       \
  P(nodeMap, fineToCoarseNodeMap)               \
  ZARN_LEVEL_TI_SHIFTS(S)                       \
  P(tiNodeMap, tiFineToCoarseNodeMap)           \
  ZARN_LEVEL_COND_DISTANCE_PAIRS(P, N, S)       \
  ZARN_LEVEL_COND_STATUS_PAIRS(P, N, S)         \
  P(searchNeighborhood, condSearchNeighborhood) \
  N(condNsearchNeighborhood)                    \
  ZARN_LEVEL_COND_MEASURES_PAIRS(P, N, S)
// The simulated level of the simulators conditioned to the finer level (no output maps, no
// inequality data), then its conditioning level (its entry count of the neighbourhood is not
// read).
#define ZARN_LEVEL_COND_FINE_LEVEL_PAIRS(P, N, S) \
  P(simInput, simInput)                           \
  P(trainImage, trainImage)                       \
  P(simImage, simImage)                           \
  P(pdfTrainImage, pdfTrainImage)                 \
  ZARN_LEVEL_SETTINGS_PAIRS(P, N, S)              \
  P(nskipPath, nskipPath)                         \
  P(nskipCheck, nskipCheck)                       \
  P(nodeStatus, nodeStatus)                       \
  ZARN_LEVEL_PATHS_PAIRS(P, N, S)
#define ZARN_LEVEL_COND_FINE_PAIRS(P, N, S)           \
  ZARN_LEVEL_REDUCTION(S)                             \
  P(nodeMap, coarseToFineNodeMap)                     \
  ZARN_LEVEL_TI_SHIFTS(S)                             \
  P(tiNodeMap, tiCoarseToFineNodeMap)                 \
  ZARN_LEVEL_COND_DISTANCE_PAIRS(P, N, S)             \
  P(maxPropInequalityNode, condMaxPropInequalityNode) \
  ZARN_LEVEL_COND_STATUS_PAIRS(P, N, S)               \
  P(inequalityDataFlag, condInequalityDataFlag)       \
  P(ineqMin, condInequalityMin)                       \
  P(ineqMax, condInequalityMax)                       \
  P(searchNeighborhood, condSearchNeighborhood)       \
  N(condSearchNeighborhoodOffsetSize)                 \
  ZARN_LEVEL_COND_MEASURES_PAIRS(P, N, S)

namespace zarn::detail::pyramid {

// The arguments of a single-level simulator by name.
struct SingleLevelArgs {
  ZARN_ARG_FIELDS(ZARN_LEVEL_ARGS)
  // The record of the exported list.
  static SingleLevelArgs of(ZARN_PARAMS(ZARN_LEVEL_SINGLE)) {
    SingleLevelArgs r{};
    ZARN_FILL_PAIRS(r, ZARN_LEVEL_HEAD_PAIRS);
    ZARN_FILL_PAIRS(r, ZARN_LEVEL_TAIL_PAIRS);
    return r;
  }
};

// The conditioning level of a conditioned simulator, with what differs between the directions:
// the node maps into it (the grid's and, per training image, the training images'), its
// neighbourhood, and, conditioned to the finer level, its inequality data and proportions.
struct CondLevel {
  ZARN_ARG_FIELDS(ZARN_COND_LEVEL_ARGS)
  bool finer;  // the conditioning level is the finer one
  int *nodeMap;
  int **tiNodeMap;
  ZARN_SEARCHNEIGHBORHOOD *searchNeighborhood;
  double *maxPropInequalityNode;  // NULL: no inequality nodes, no proportion rule
  BOOLEAN inequalityDataFlag;
  real **ineqMin, **ineqMax;
};

// The arguments of a simulator conditioned to a neighbouring level: the simulated level's (to
// the finer level without output maps nor inequality data) and the conditioning level's.
struct CondLevelArgs {
  SingleLevelArgs level;
  CondLevel cond;
};
typedef CondLevelArgs CondToCoarseArgs;
typedef CondLevelArgs CondToFineArgs;

// The arguments of the exported simulators, by the names of their lists, as those of the
// simulators below them.
CondToCoarseArgs condToCoarseOf(ZARN_PARAMS(ZARN_LEVEL_COND_TO_COARSE));
CondToFineArgs condToFineOf(ZARN_PARAMS(ZARN_LEVEL_COND_TO_FINE));

// Simulates one level by itself in the given form: the plain simulator or its twin that draws
// homothety and rotation per candidate (which needs homothety or rotation given as a range),
// serially or by the OpenMP frame with the form's threads. The form's thread count is the
// caller's to check: exportedSingleLevel checks it where the exported simulators refuse it,
// after the head.
int simSingleLevel(SimForm form, const SingleLevelArgs &p);
int exportedSingleLevel(SimForm form, const SingleLevelArgs &p);

// The refusal of a twin that draws homothety and rotation per candidate (form.transforms)
// when neither is given as a range: -1701, the same in every level simulator; else 0.
inline int drawnRangeCode(SimForm form, int homothetyUsage, int rotationUsage) {
  const bool noRange = homothetyUsage != 2 && rotationUsage != 2;
  return form.transforms && noRange ? -kErrHomothetyInvalidIntegerUsageHomothety : 0;
}

// The head of a level simulator's checks, before anything is read or allocated: the input, the
// level image, then the skip counts of the simulated level (-3691 wins); 0 or the first code.
int levelHeadCode(const SingleLevelArgs &p);

// Fills the arguments a and settings ls of the level for the node core, past the head of p and
// the thread count: the arrays the settings are read from checked; 0 or the first code.
int levelArgsPastHead(sim::KernelArgs &a, sim::LevelSettings &ls, const SingleLevelArgs &p);

// Refuses, before the run, what would make the walk write past its event or draw forever.
int checkLevel(const sim::KernelArgs &a, const sim::LevelSettings &ls);

// The checked arguments a and level settings ls of a single-level simulator run in the given
// form, its head and thread count checked: the arrays and the level's settings; 0 or the first
// code, nothing allocated.
int singleLevelSetup(SimForm form, sim::KernelArgs &a, sim::LevelSettings &ls, const SingleLevelArgs &p);

// Simulates a level conditioned to the coarser level (step B), or to the finer level (step A),
// with its conditioning level as the other part of the data event, in the given form: serially
// or by the OpenMP frame with the form's threads, the plain simulator or the twin drawing
// homothety and rotation per candidate. Both forms share every check and the set-up of the
// conditioning level. The form's thread count is the caller's to check: the exported forms
// check it where the exported simulators refuse it, after the skip counts of both levels and
// the head of the simulated level.
int simCondToCoarse(SimForm form, const CondToCoarseArgs &p);
int simCondToFine(SimForm form, const CondToFineArgs &p);
int exportedCondToCoarse(SimForm form, const CondToCoarseArgs &p);
int exportedCondToFine(SimForm form, const CondToFineArgs &p);

}  // namespace zarn::detail::pyramid

#endif
