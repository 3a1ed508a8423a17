// What the all-levels simulators share with their callers and tests: their argument lists and
// record, and the candidate window of a node over the training images of every level.
#ifndef ZARN_PYRAMID_LEVEL_SIM_ALL_INTERNAL_HPP
#define ZARN_PYRAMID_LEVEL_SIM_ALL_INTERNAL_HPP

#include "core/arg_table.hpp"
#include "core/warn.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/walk_seams.hpp"
#include "pyramid/level_sim_internal.hpp"
#include "pyramid/level_window.hpp"
#include "pyramid/pyramid_level_sim.h"

// The argument list of the all-levels simulators (the OpenMP ones take the thread count after
// it), as a table of (type, name).
#define ZARN_LEVEL_ALL(X)                                        \
  X(ZARN_SIMINPUT *, simInput)                                   \
  X(ZARN_IMAGE **, trainImagePyramidLevel)                       \
  X(ZARN_IMAGE **, simImagePyramidLevel)                         \
  X(ZARN_IMAGE *, errorImage)                                    \
  X(ZARN_IMAGE *, tiGridNodeIndexImage)                          \
  X(ZARN_IMAGE *, tiIndexImage)                                  \
  X(ZARN_IMAGE **, pdfTrainImagePyramidLevel)                    \
  X(ZARN_IMAGE **, homothetyXRatioImagePyramidLevel)             \
  X(ZARN_IMAGE **, homothetyYRatioImagePyramidLevel)             \
  X(ZARN_IMAGE **, homothetyZRatioImagePyramidLevel)             \
  X(real *, homothetyXRatioValue)                                \
  X(real *, homothetyYRatioValue)                                \
  X(real *, homothetyZRatioValue)                                \
  X(ZARN_IMAGE **, rotationAzimuthImagePyramidLevel)             \
  X(ZARN_IMAGE **, rotationDipImagePyramidLevel)                 \
  X(ZARN_IMAGE **, rotationPlungeImagePyramidLevel)              \
  X(real *, rotationAzimuthValue)                                \
  X(real *, rotationDipValue)                                    \
  X(real *, rotationPlungeValue)                                 \
  X(int *, npostProcessingPathMaxPyramidLevel)                   \
  X(int **, distanceTypePyramidLevel)                            \
  X(BOOLEAN **, relativeDistanceFlagPyramidLevel)                \
  X(double **, powerLpDistancePyramidLevel)                      \
  X(double **, powerLpDistanceInvPyramidLevel)                   \
  X(double **, maxScanFractionPyramidLevel)                      \
  X(double **, postProcessingMaxScanFractionPyramidLevel)        \
  X(real **, distanceThresholdPyramidLevel)                      \
  X(real **, postProcessingDistanceThresholdPyramidLevel)        \
  X(int **, nneighboringNodePyramidLevel)                        \
  X(int **, postProcessingNneighboringNodePyramidLevel)          \
  X(double **, neighboringNodeDensityPyramidLevel)               \
  X(double **, postProcessingNeighboringNodeDensityPyramidLevel) \
  X(real **, conditioningWeightFactorPyramidLevel)               \
  X(double **, maxPropInequalityNodePyramidLevel)                \
  X(int **, nodeStatusPyramidLevel)                              \
  X(BOOLEAN, inequalityDataFlag)                                 \
  X(real **, inequalityMin)                                      \
  X(real **, inequalityMax)                                      \
  X(int *, npathEntryPyramidLevel)                               \
  X(int **, pathPyramidLevel)                                    \
  X(int *, pathStartPyramidLevel)                                \
  X(int *, npathEntryVectorPyramidLevel)                         \
  X(int **, pathVectorPyramidLevel)                              \
  X(int *, pathStartVectorPyramidLevel)                          \
  X(int, nlevelSequence)                                         \
  X(int, nlevelSequenceVector)                                   \
  X(int *, levelSequence)                                        \
  X(int *, levelSequenceVector)                                  \
  X(int, nsearchNeighborhood)                                    \
  X(ZARN_SEARCHNEIGHBORHOOD **, searchNeighborhoodPyramidLevel)  \
  X(int *, nsearchNeighborhoodEntryPyramidLevel)                 \
  X(int **, searchNeighborhoodOffsetPyramidLevel)                \
  X(int ***, searchNeighborhoodOffsetTiPyramidLevel)             \
  X(int **, searchNeighborhoodStartPyramidLevel)                 \
  X(int **, searchNeighborhoodIndexPyramidLevel)                 \
  X(BOOLEAN **, searchNeighborhoodWeightUnifFlagPyramidLevel)    \
  X(real **, dataMeanPyramidLevel)                               \
  X(real ***, trainImageMeanPyramidLevel)                        \
  X(int ***, trainImageNmissingPyramidLevel)                     \
  X(int **, trainImageNnodeMissingPyramidLevel)                  \
  X(BOOLEAN ***, trainImageMissingFlagPyramidLevel)              \
  X(int *, simImageShiftXPyramidLevel)                           \
  X(int *, simImageShiftYPyramidLevel)                           \
  X(int *, simImageShiftZPyramidLevel)                           \
  X(int **, simImageToCoarserIndexPyramidLevel)                  \
  X(int **, simImageToFinerIndexPyramidLevel)                    \
  X(int **, trainImageShiftXPyramidLevel)                        \
  X(int **, trainImageShiftYPyramidLevel)                        \
  X(int **, trainImageShiftZPyramidLevel)                        \
  X(int ***, trainImageToCoarserIndexPyramidLevel)               \
  X(int ***, trainImageToFinerIndexPyramidLevel)                 \
  X(BOOLEAN, simGridAsTiUsedFlag)                                \
  X(ZARN_RANDCONTEXT *, randContext)                             \
  X(int, seed)                                                   \
  X(FILE *, report)                                              \
  X(ZARN_PROGRESSMONITOR *, progressMonitor)                     \
  X(zarn::detail::ProgressCallback, progressCallback)
// The same as a parameter list and as the names that pass it on.
#define ZARN_LEVEL_ALL_PARAMS ZARN_PARAMS(ZARN_LEVEL_ALL)
// Parameters and forwarded names both expand from ZARN_LEVEL_ALL, so a function that declares the
// first and passes on the second keeps the two in step. The order matters because the call is
// positional and neighbours often share a type: homothetyXRatioValue, homothetyYRatioValue and
// homothetyZRatioValue are all real *, so a hand-written call that swapped two of them would still
// compile. A new entry also needs a field in ZARN_LEVEL_ALL_INNER and a pair in
// ZARN_LEVEL_ALL_PAIRS, or its value stops at the parameter list. The thread count of the OpenMP
// simulators is not in the table and has to be passed after these names.
#define ZARN_LEVEL_ALL_ARGS ZARN_ARGS(ZARN_LEVEL_ALL)

// The fields of the record below the exported simulators, by the names the node core reads
// (per level where the exported list has one entry per level).
#define ZARN_LEVEL_ALL_INNER(X)                      \
  X(ZARN_SIMINPUT *, simInput)                       \
  X(ZARN_IMAGE **, trainImage)                       \
  X(ZARN_IMAGE **, simImage)                         \
  X(ZARN_IMAGE *, errorImage)                        \
  X(ZARN_IMAGE *, tiGridNodeIndexImage)              \
  X(ZARN_IMAGE *, tiIndexImage)                      \
  X(ZARN_IMAGE **, pdfTrainImage)                    \
  X(ZARN_IMAGE **, hxImage)                          \
  X(ZARN_IMAGE **, hyImage)                          \
  X(ZARN_IMAGE **, hzImage)                          \
  X(real *, hxValue)                                 \
  X(real *, hyValue)                                 \
  X(real *, hzValue)                                 \
  X(ZARN_IMAGE **, azimuthImage)                     \
  X(ZARN_IMAGE **, dipImage)                         \
  X(ZARN_IMAGE **, plungeImage)                      \
  X(real *, azimuthValue)                            \
  X(real *, dipValue)                                \
  X(real *, plungeValue)                             \
  X(int *, npostProcessingPathMax)                   \
  X(int **, distanceType)                            \
  X(BOOLEAN **, relativeDistanceFlag)                \
  X(double **, powerLpDistance)                      \
  X(double **, powerLpDistanceInv)                   \
  X(double **, maxScanFraction)                      \
  X(double **, postProcessingMaxScanFraction)        \
  X(real **, distanceThreshold)                      \
  X(real **, postProcessingDistanceThreshold)        \
  X(int **, nneighboringNode)                        \
  X(int **, postProcessingNneighboringNode)          \
  X(double **, neighboringNodeDensity)               \
  X(double **, postProcessingNeighboringNodeDensity) \
  X(real **, conditioningWeightFactor)               \
  X(double **, maxPropInequalityNode)                \
  X(int **, nodeStatus)                              \
  X(BOOLEAN, inequalityDataFlag)                     \
  X(real **, ineqMin)                                \
  X(real **, ineqMax)                                \
  X(int *, pathLength)                               \
  X(int **, path)                                    \
  X(int *, pathStart)                                \
  X(int *, vectorPathLength)                         \
  X(int **, vectorPath)                              \
  X(int *, vectorPathStart)                          \
  X(int, nlevelSequence)                             \
  X(int, nlevelSequenceVector)                       \
  X(int *, levelSequence)                            \
  X(int *, levelSequenceVector)                      \
  X(int, nsearchNeighborhood)                        \
  X(ZARN_SEARCHNEIGHBORHOOD **, searchNeighborhood)  \
  X(int *, neighborOffsetTotalSize)                  \
  X(int **, neighborOffset)                          \
  X(int ***, neighborOffsetTI)                       \
  X(int **, neighborStart)                           \
  X(int **, neighborhoodIndex)                       \
  X(BOOLEAN **, searchNeighborhoodWeightUnifFlag)    \
  X(real **, dataMean)                               \
  X(real ***, tiMean)                                \
  X(int ***, tiMissingCount)                         \
  X(int **, tiNodeMissingCount)                      \
  X(BOOLEAN ***, tiNodeMissingFlag)                  \
  X(int *, simShiftX)                                \
  X(int *, simShiftY)                                \
  X(int *, simShiftZ)                                \
  X(int **, simFineToCoarse)                         \
  X(int **, simCoarseToFine)                         \
  X(int **, tiShiftX)                                \
  X(int **, tiShiftY)                                \
  X(int **, tiShiftZ)                                \
  X(int ***, tiFineToCoarse)                         \
  X(int ***, tiCoarseToFine)                         \
  ZARN_ARGS_RANDOM(X)                                \
  ZARN_ARGS_REPORT(X)

// The field of the record each entry of the exported list fills, in the order of the list.
#define ZARN_LEVEL_ALL_PAIRS(P, N, S)                                                       \
  P(simInput, simInput)                                                                     \
  P(trainImage, trainImagePyramidLevel)                                                     \
  P(simImage, simImagePyramidLevel)                                                         \
  P(errorImage, errorImage)                                                                 \
  P(tiGridNodeIndexImage, tiGridNodeIndexImage)                                             \
  P(tiIndexImage, tiIndexImage)                                                             \
  P(pdfTrainImage, pdfTrainImagePyramidLevel)                                               \
  P(hxImage, homothetyXRatioImagePyramidLevel)                                              \
  P(hyImage, homothetyYRatioImagePyramidLevel)                                              \
  P(hzImage, homothetyZRatioImagePyramidLevel)                                              \
  P(hxValue, homothetyXRatioValue)                                                          \
  P(hyValue, homothetyYRatioValue)                                                          \
  P(hzValue, homothetyZRatioValue)                                                          \
  P(azimuthImage, rotationAzimuthImagePyramidLevel)                                         \
  P(dipImage, rotationDipImagePyramidLevel)                                                 \
  P(plungeImage, rotationPlungeImagePyramidLevel)                                           \
  P(azimuthValue, rotationAzimuthValue)                                                     \
  P(dipValue, rotationDipValue)                                                             \
  P(plungeValue, rotationPlungeValue)                                                       \
  P(npostProcessingPathMax, npostProcessingPathMaxPyramidLevel)                             \
  P(distanceType, distanceTypePyramidLevel)                                                 \
  P(relativeDistanceFlag, relativeDistanceFlagPyramidLevel)                                 \
  P(powerLpDistance, powerLpDistancePyramidLevel)                                           \
  P(powerLpDistanceInv, powerLpDistanceInvPyramidLevel)                                     \
  P(maxScanFraction, maxScanFractionPyramidLevel)                                           \
  P(postProcessingMaxScanFraction, postProcessingMaxScanFractionPyramidLevel)               \
  P(distanceThreshold, distanceThresholdPyramidLevel)                                       \
  P(postProcessingDistanceThreshold, postProcessingDistanceThresholdPyramidLevel)           \
  P(nneighboringNode, nneighboringNodePyramidLevel)                                         \
  P(postProcessingNneighboringNode, postProcessingNneighboringNodePyramidLevel)             \
  P(neighboringNodeDensity, neighboringNodeDensityPyramidLevel)                             \
  P(postProcessingNeighboringNodeDensity, postProcessingNeighboringNodeDensityPyramidLevel) \
  P(conditioningWeightFactor, conditioningWeightFactorPyramidLevel)                         \
  P(maxPropInequalityNode, maxPropInequalityNodePyramidLevel)                               \
  P(nodeStatus, nodeStatusPyramidLevel)                                                     \
  P(inequalityDataFlag, inequalityDataFlag)                                                 \
  P(ineqMin, inequalityMin)                                                                 \
  P(ineqMax, inequalityMax)                                                                 \
  P(pathLength, npathEntryPyramidLevel)                                                     \
  P(path, pathPyramidLevel)                                                                 \
  P(pathStart, pathStartPyramidLevel)                                                       \
  P(vectorPathLength, npathEntryVectorPyramidLevel)                                         \
  P(vectorPath, pathVectorPyramidLevel)                                                     \
  P(vectorPathStart, pathStartVectorPyramidLevel)                                           \
  P(nlevelSequence, nlevelSequence)                                                         \
  P(nlevelSequenceVector, nlevelSequenceVector)                                             \
  P(levelSequence, levelSequence)                                                           \
  P(levelSequenceVector, levelSequenceVector)                                               \
  P(nsearchNeighborhood, nsearchNeighborhood)                                               \
  P(searchNeighborhood, searchNeighborhoodPyramidLevel)                                     \
  P(neighborOffsetTotalSize, nsearchNeighborhoodEntryPyramidLevel)                          \
  P(neighborOffset, searchNeighborhoodOffsetPyramidLevel)                                   \
  P(neighborOffsetTI, searchNeighborhoodOffsetTiPyramidLevel)                               \
  P(neighborStart, searchNeighborhoodStartPyramidLevel)                                     \
  P(neighborhoodIndex, searchNeighborhoodIndexPyramidLevel)                                 \
  P(searchNeighborhoodWeightUnifFlag, searchNeighborhoodWeightUnifFlagPyramidLevel)         \
  P(dataMean, dataMeanPyramidLevel)                                                         \
  P(tiMean, trainImageMeanPyramidLevel)                                                     \
  P(tiMissingCount, trainImageNmissingPyramidLevel)                                         \
  P(tiNodeMissingCount, trainImageNnodeMissingPyramidLevel)                                 \
  P(tiNodeMissingFlag, trainImageMissingFlagPyramidLevel)                                   \
  P(simShiftX, simImageShiftXPyramidLevel)                                                  \
  P(simShiftY, simImageShiftYPyramidLevel)                                                  \
  P(simShiftZ, simImageShiftZPyramidLevel)                                                  \
  P(simFineToCoarse, simImageToCoarserIndexPyramidLevel)                                    \
  P(simCoarseToFine, simImageToFinerIndexPyramidLevel)                                      \
  P(tiShiftX, trainImageShiftXPyramidLevel)                                                 \
  P(tiShiftY, trainImageShiftYPyramidLevel)                                                 \
  P(tiShiftZ, trainImageShiftZPyramidLevel)                                                 \
  P(tiFineToCoarse, trainImageToCoarserIndexPyramidLevel)                                   \
  P(tiCoarseToFine, trainImageToFinerIndexPyramidLevel)                                     \
  P(simGridAsTiAnyFlag, simGridAsTiUsedFlag)                                                \
  P(randContext, randContext)                                                               \
  P(seedReal, seed)                                                                         \
  ZARN_ARGS_REPORT(S)

// The entries of the list given per level that a level's kernel arguments take (those a level
// simulator takes of its level, the transform images, the path lengths and starts), and those
// of its settings.
#define ZARN_LEVEL_ALL_OWN(X)    \
  ZARN_LEVEL_KERNEL_OWN(X)       \
  ZARN_LEVEL_TRANSFORM_IMAGES(X) \
  X(int, pathLength)             \
  X(int, pathStart)              \
  X(int, vectorPathLength)       \
  X(int, vectorPathStart)
// Built wholly from two lists defined elsewhere, so an entry added to either of them turns up here
// without an edit, and the macro given as X must cope with the types of both. Settings are kept
// apart from ZARN_LEVEL_ALL_OWN so that the two groups can be expanded with different macros. In
// both groups one level takes its own element of a per-level array, which costs the type one
// pointer: pathLength is int * in ZARN_LEVEL_ALL_INNER and plain int in ZARN_LEVEL_ALL_OWN. Code
// that picks entries from the record by name needs the same spelling in both places.
#define ZARN_LEVEL_ALL_SETTINGS(X) \
  ZARN_LEVEL_SETTINGS_OWN(X)       \
  ZARN_LEVEL_STEP(X)
// The output maps and the inequality data, which only level 0 takes.
#define ZARN_LEVEL_ALL_MAPS(X)          \
  X(ZARN_IMAGE *, errorImage)           \
  X(ZARN_IMAGE *, tiGridNodeIndexImage) \
  X(ZARN_IMAGE *, tiIndexImage)
// These types are the same as in ZARN_LEVEL_ALL_INNER, with no pointer taken off, unlike the
// entries given per level. The outer index of ineqMin and ineqMax is therefore not a level, though
// real ** looks just like dataMean, which does have one entry per level; indexing them by level
// would read the wrong array. Level 0 is the finest grid, since a reduction step leads from level
// j to the coarser j + 1. The flag and the two arrays stand in one list so that a level gets the
// three together or none of them.
#define ZARN_LEVEL_ALL_INEQUALITY(X) \
  X(BOOLEAN, inequalityDataFlag)     \
  X(real **, ineqMin)                \
  X(real **, ineqMax)
// The entries the levels share.
#define ZARN_LEVEL_ALL_SHARED(X) \
  X(ZARN_SIMINPUT *, simInput)   \
  X(real *, hxValue)             \
  X(real *, hyValue)             \
  X(real *, hzValue)             \
  X(real *, azimuthValue)        \
  X(real *, dipValue)            \
  X(real *, plungeValue)         \
  ZARN_ARGS_RANDOM(X)            \
  ZARN_ARGS_REPORT(X)

namespace zarn::detail::pyramid {

// The arguments of an all-levels simulator, by name.
struct AllLevelArgs {
  // Expands to one member per entry of ZARN_LEVEL_ALL_INNER, including those brought in by
  // ZARN_ARGS_RANDOM and ZARN_ARGS_REPORT, which is where members such as simGridAsTiAnyFlag and
  // seedReal come from. The images and arrays are held as raw pointers that the record borrows:
  // copying it copies addresses, and destroying it frees none of them. The caller's arrays, the
  // per-level pointer tables included, must therefore outlive each use of the record. Members
  // declared with a pointer per level are indexed by level first, so trainImage[0] is the image at
  // the finest level.
  ZARN_ARG_FIELDS(ZARN_LEVEL_ALL_INNER)
  // The record of the exported list.
  static AllLevelArgs of(ZARN_LEVEL_ALL_PARAMS) {
    // The empty braces matter: they set plain pointers to null and plain numbers to zero before
    // the pairs are copied in. A field added to ZARN_LEVEL_ALL_INNER without a matching line in
    // ZARN_LEVEL_ALL_PAIRS still compiles, and then holds null or zero on each call instead of an
    // indeterminate value. That makes a forgotten pair repeatable and easier to track down, but
    // the compiler will not point it out.
    AllLevelArgs r{};
    // Each pair gives the field first and the parameter second, so the copy goes by name and not
    // by position: trainImage receives trainImagePyramidLevel, pathLength receives
    // npathEntryPyramidLevel. Some names change more than their suffix: simGridAsTiUsedFlag lands
    // in simGridAsTiAnyFlag, seed in seedReal, and the index arrays ToCoarser and ToFiner become
    // FineToCoarse and CoarseToFine. ZARN_LEVEL_ALL_PAIRS is thus the place to look up where an
    // argument went. Crossing two pairs of equal type, such as dipImage and plungeImage, compiles
    // without complaint and swaps the data, so compare both columns after an edit.
    ZARN_FILL_PAIRS(r, ZARN_LEVEL_ALL_PAIRS);
    // Returned by value, yet the result still points at the caller's own images and arrays, so a
    // write through simImage or errorImage reaches the caller directly. Nothing is examined on the
    // way: a null pointer, a negative count or an inconsistent set of arrays passes into the
    // record as it came, and there is no status to report it. Checks belong to the code that takes
    // the record.
    return r;
  }
};

// Simulates one realization of every level at once in the given form: the plain simulator or
// its twin that draws homothety and rotation per candidate, serially or with the form's threads
// that give the serial result; seams are what a test plants in the walk (its claimed hook is
// called by a thread of the threaded walk with each position of the main sequence it claims).
// The form's thread count is the caller's to check: exportedAllLevels refuses it (-99 below 1,
// -98 above 1024) where the exported simulators do, right after the input.
int simAllLevels(SimForm form, const AllLevelArgs &args, const sim::WalkSeams &seams = sim::WalkSeams{});
// Takes no seams, so a caller of this function cannot plant test hooks; a test that needs them
// goes through simAllLevels. The limits on the thread count include both ends: 0 gives -99, 1 and
// 1024 are accepted, 1025 gives -98. Because the count is looked at after the input, a call with
// both a bad input and a bad count reports the input. Code that calls simAllLevels directly gets
// no such refusal and has to bring a count already checked.
int exportedAllLevels(SimForm form, const AllLevelArgs &args);

// The lag box of the data event of one level, per axis x, y, z (lo <= 0 <= hi).
struct LevelLagBox {
  // Lags are signed offsets from the node being simulated, counted in nodes of the level's own
  // grid, with index 0, 1, 2 for x, y, z. The lower bound never rises above 0, even if the
  // neighbours all lie on the positive side: x lags 2 and 5 give lo[0] = 0 and hi[0] = 5, not 2
  // and 5. Keeping 0 in the box means that the position itself must also fall inside the image,
  // and not just its neighbours.
  int lo[3];
  // Together with lo this bounds the usable positions along an axis. With lo = -3, hi = 2 and an
  // image of 10 nodes, p - 3 >= 0 and p + 2 <= 9 leave positions 3 to 7 as far as that level alone
  // is concerned; the boxes of other levels can narrow this further. A level without neighbours
  // needs 0 in both bounds. Neither array has a default, so a box declared without an initializer
  // holds indeterminate values, and allLevelsWindow takes one box per level.
  int hi[3];
};

// Training-image geometry of the levels for one training image: per level its sizes, per
// reduction step (level j into j + 1) and axis the factor and the shift of the coarser image
// in the finer one.
struct LevelChain {
  // Also fixes the length of the arrays below and of those handed to allLevelsWindow. With nlevel
  // = 3, size has 3 rows, for levels 0 to 2, while factor[axis] and shift[axis] need only 2
  // entries: step 0 ties level 0 to 1, step 1 ties level 1 to 2. A single level has no step at
  // all. Mind the index order, which is level then axis for size but axis then step for the other
  // two. The chain only borrows these arrays, and the defaults describe an empty chain with null
  // pointers, so fill it before use.
  int nlevel = 0;
  const int (*size)[3] = nullptr;   // [level][axis]
  const int *factor[3] = {};        // [axis][step]
  const int *shift[3] = {};         // [axis][step]
};

// Window, per axis, of the training-image positions of `level` at which every lag of every
// level's box falls inside that level's image at the position's counterpart; scratch holds
// two arrays of nlevel entries.
void allLevelsWindow(const LevelChain &chain, int level, const LevelLagBox *box, int *scratchSize,
                     LagRange *scratchLags, TiWindow out[3]);

}  // namespace zarn::detail::pyramid

#endif
