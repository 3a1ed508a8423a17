// The arrays of the simulation input and of the cross-section records and the counts that size
// them, in three groups by the fields the records share: the run-wide fields (simulation input
// and whole cross-section input), the simulation fields (simulation input and section
// sub-input), and the fields of the simulation input alone.
#ifndef ZARN_SIM_INPUT_COUNTS_HPP
#define ZARN_SIM_INPUT_COUNTS_HPP

#include <stdint.h>
#include <string.h>

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image_counts.hpp"
#include "core/pointset_counts.hpp"
#include "siminput/block_data_counts.hpp"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/pyramid_parameters_counts.hpp"
#include "siminput/sim_input.h"
#include "siminput/soft_probability_counts.hpp"

namespace zarn::detail {

// Values of one homothety axis or rotation angle given by values: the usage (1 or 2), none
// when an image gives them or the usage is none of the two.
inline int64_t transformValueEntries(int usage, BOOLEAN imageFlag) {
  return !imageFlag && (usage == 1 || usage == 2) ? usage : 0;
}

// The code of an nvar above the per-variable arrays in a whole run, the one its validation
// gives first when the arrays are long enough: an nvar that differs from the simulation image's,
// else one above the largest (a section sub-input, whose nvar differs from its run's, has its
// own).
template <class R>
int nvarCountCode(const R &r) {
  if ((r.simImage == nullptr || r.simImage->nvar == r.nvar) && r.nvar > ZARN_MAX_NSIMVAR)
    return codes::kErrInvalidNumberVariableNvarToo;
  return codes::kErrInvalidNumberVariableNvarInconsistent;
}

// Entries of the arrays a count n sizes only when post-processing paths are asked for.
inline int64_t postProcessingEntries(int npath, int n) { return npath > 0 ? n : 0; }

// The output file names the output job of run r reads: one, or one per flagged variable for a
// file per variable, the flags counted only when their block is known to hold them (else one).
// The job is read as an int: a caller may have stored any value in the enumeration.
template <class R>
int64_t outputNameEntries(const R &r) {
  int job;
  memcpy(&job, &r.outputSimJob, sizeof job);
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) return 1;
  if (job != OUTPUT_SIM_ONE_FILE_PER_VARIABLE) return 0;
  const BOOLEAN *flags = r.outputVarFlag;
  if (flags == nullptr || r.nvar <= 0 || ZARNBlockBytes(flags) == 0 || !blockHolds(flags, r.nvar, 1)) return 1;
  int64_t n = 0;
  for (int i = 0; i < r.nvar; i++) n += flags[i] ? 1 : 0;
  return n;
}

}  // namespace zarn::detail

// nvar and the data counts of a whole run.
#define ZARN_RUN_COUNTS(X, r)                                                                \
  X((r).nvar, (r).outputVarFlag, zarn::detail::nvarCountCode(r), 0)                          \
  X((r).nvar, (r).formatStringVar, zarn::detail::nvarCountCode(r), 0)                        \
  X(zarn::detail::outputNameEntries(r), (r).outputSimImageFileName,                          \
    zarn::codes::kErrInvalidOutputSimJob, 0)                                                 \
  X((r).ndataImage, (r).dataImage, zarn::codes::kErrInvalidNumberDataImageNdata, 0)          \
  X((r).ndataPointSet, (r).dataPointSet, zarn::codes::kErrInvalidNumberDataPointSetNdata, 0) \
  X((r).nvar, (r).rescalingMode, zarn::detail::nvarCountCode(r), 0)                          \
  X((r).nvar, (r).rescalingTargetMin, zarn::detail::nvarCountCode(r), 0)                     \
  X((r).nvar, (r).rescalingTargetMax, zarn::detail::nvarCountCode(r), 0)                     \
  X((r).nvar, (r).rescalingTargetMean, zarn::detail::nvarCountCode(r), 0)                    \
  X((r).nvar, (r).rescalingTargetLength, zarn::detail::nvarCountCode(r), 0)                  \
  X((r).nvar, (r).relativeDistanceFlag, zarn::detail::nvarCountCode(r), 0)                   \
  X((r).nvar, (r).distanceType, zarn::detail::nvarCountCode(r), 0)                           \
  X((r).nvar, (r).powerLpDistance, zarn::detail::nvarCountCode(r), 0)                        \
  X((r).nvar, (r).powerLpDistanceInv, zarn::detail::nvarCountCode(r), 0)                     \
  X((r).nvar, (r).conditioningWeightFactor, zarn::detail::nvarCountCode(r), 0)

// Training images, transforms given by values, the per-variable settings and post-processing.
#define ZARN_SIMULATION_COUNTS(X, r)                                                                      \
  X((r).ntrainImage, (r).simGridAsTiFlag, zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)   \
  X((r).ntrainImage, (r).trainImage, zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)        \
  X((r).ntrainImage, (r).maxScanFraction, zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)   \
  X(zarn::detail::transformValueEntries((r).homothetyUsage, (r).homothetyXRatioImageFlag),                \
    (r).homothetyXRatioValue, zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety, 0)                  \
  X(zarn::detail::transformValueEntries((r).homothetyUsage, (r).homothetyYRatioImageFlag),                \
    (r).homothetyYRatioValue, zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety, 0)                  \
  X(zarn::detail::transformValueEntries((r).homothetyUsage, (r).homothetyZRatioImageFlag),                \
    (r).homothetyZRatioValue, zarn::codes::kErrHomothetyInvalidIntegerUsageHomothety, 0)                  \
  X(zarn::detail::transformValueEntries((r).rotationUsage, (r).rotationAzimuthImageFlag),                 \
    (r).rotationAzimuthValue, zarn::codes::kErrRotationInvalidIntegerUsageRotation, 0)                    \
  X(zarn::detail::transformValueEntries((r).rotationUsage, (r).rotationDipImageFlag),                     \
    (r).rotationDipValue, zarn::codes::kErrRotationInvalidIntegerUsageRotation, 0)                        \
  X(zarn::detail::transformValueEntries((r).rotationUsage, (r).rotationPlungeImageFlag),                  \
    (r).rotationPlungeValue, zarn::codes::kErrRotationInvalidIntegerUsageRotation, 0)                     \
  X((r).nvar, (r).searchNeighborhoodParameters, zarn::detail::nvarCountCode(r), 0)                        \
  X((r).nvar, (r).nneighboringNode, zarn::detail::nvarCountCode(r), 0)                                    \
  X((r).nvar, (r).maxPropInequalityNode, zarn::detail::nvarCountCode(r), 0)                               \
  X((r).nvar, (r).neighboringNodeDensity, zarn::detail::nvarCountCode(r), 0)                              \
  X((r).nvar, (r).distanceThreshold, zarn::detail::nvarCountCode(r), 0)                                   \
  X((r).nvar, (r).softProbability, zarn::detail::nvarCountCode(r), 0)                                     \
  X((r).nvar, (r).pyramidParameters, zarn::detail::nvarCountCode(r), 0)                                   \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, (r).nvar),                            \
    (r).postProcessingNneighboringNode, zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)       \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, (r).nvar),                            \
    (r).postProcessingNeighboringNodeDensity, zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0) \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, (r).nvar),                            \
    (r).postProcessingDistanceThreshold, zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)      \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, (r).ntrainImage),                     \
    (r).postProcessingMaxScanFraction, zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)

// The whole simulation input: both groups, the constraints of each variable and the data of the
// pyramid.
#define ZARN_SIMINPUT_COUNTS(X, r)                                                                      \
  ZARN_RUN_COUNTS(X, r)                                                                                 \
  ZARN_SIMULATION_COUNTS(X, r)                                                                          \
  X((r).nvar, (r).connectivity, zarn::detail::nvarCountCode(r), 0)                                      \
  X((r).nvar, (r).blockData, zarn::detail::nvarCountCode(r), 0)                                         \
  X((r).ndataImageInPyramid, (r).dataImageInPyramid, zarn::codes::kErrInvalidNumberDataImagePyramid, 0) \
  X((r).ndataPointSetInPyramid, (r).dataPointSetInPyramid,                                              \
    zarn::codes::kErrInvalidNumberDataPointSetPyramid, 0)

namespace zarn::detail {

// The first code of check over the n records of array a. Only an array whose block is known is
// walked, after its table has found it holding the n records: without sizes nothing is read.
template <class T, class Check>
int eachCounted(const T *a, int64_t n, Check check) {
  if (a == nullptr || ZARNBlockBytes(a) == 0) return 0;
  for (int64_t i = 0; i < n; i++)
    if (int e = check(a[i])) return e;
  return 0;
}

inline int imageCounts(const ZARN_IMAGE &img, Nulls nulls) { return ZARN_CHECK_COUNTS(ZARN_IMAGE_COUNTS, img, nulls); }
inline int pointSetCounts(const ZARN_POINTSET &ps, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_POINTSET_COUNTS, ps, nulls);
}
// The classes' own validation names their missing arrays: only their sizes are checked here.
inline int classCounts(const ZARN_CLASSOFVALUES *c, Nulls) {
  return c == nullptr ? 0 : ZARN_CHECK_COUNTS(ZARN_CLASS_OF_VALUES_COUNTS, *c, Nulls::kept);
}

// The counts of the records a run holds in its arrays: data images and point sets.
template <class R>
int checkRunRecordCounts(const R &r, Nulls nulls) {
  int e;
  if (r.simImage != nullptr && (e = imageCounts(*r.simImage, nulls)) != 0) return e;
  if (r.maskImage != nullptr && (e = imageCounts(*r.maskImage, nulls)) != 0) return e;
  if ((e = eachCounted(r.dataImage, r.ndataImage, [&](const ZARN_IMAGE &i) { return imageCounts(i, nulls); })))
    return e;
  return eachCounted(r.dataPointSet, r.ndataPointSet, [&](const ZARN_POINTSET &p) { return pointSetCounts(p, nulls); });
}

// The counts of the records the simulation fields hold: training images, the pyramid records
// and the probability constraints with their classes.
template <class R>
int checkSimulationRecordCounts(const R &r, Nulls nulls) {
  int e;
  if ((e = eachCounted(r.trainImage, r.ntrainImage, [&](const ZARN_IMAGE &i) { return imageCounts(i, nulls); })))
    return e;
  if (r.pyramidGeneralParameters != nullptr &&
      (e = ZARN_CHECK_COUNTS(ZARN_PYRAMID_GENERAL_COUNTS, *r.pyramidGeneralParameters, nulls)) != 0)
    return e;
  if ((e = eachCounted(r.pyramidParameters, r.nvar, [&](const ZARN_PYRAMIDPARAMETERS &p) {
         int c = ZARN_CHECK_COUNTS(ZARN_PYRAMID_PARAMETERS_COUNTS, p, nulls);
         return c != 0 ? c : classCounts(p.classOfValues, nulls);
       })))
    return e;
  return eachCounted(r.softProbability, r.nvar, [&](const ZARN_SOFTPROBABILITY &p) {
    int c = classCounts(p.classOfValues, nulls);
    return c != 0 ? c : ZARN_CHECK_COUNTS(ZARN_SOFT_PROBABILITY_COUNTS, p, nulls);
  });
}

// 0, or the code of the first count of the simulation input, or of a record in its arrays, that
// its array does not hold (with Nulls::refused also the first array missing while it is read).
inline int checkSimInputCounts(const ZARN_SIMINPUT &in, Nulls nulls) {
  int e;
  if ((e = ZARN_CHECK_COUNTS(ZARN_SIMINPUT_COUNTS, in, nulls)) != 0) return e;
  if ((e = checkRunRecordCounts(in, nulls)) != 0 || (e = checkSimulationRecordCounts(in, nulls)) != 0) return e;
  if ((e = eachCounted(in.blockData, in.nvar, [&](const ZARN_BLOCKDATA &b) {
         return ZARN_CHECK_COUNTS(ZARN_BLOCK_DATA_COUNTS, b, Nulls::kept);
       })))
    return e;
  if ((e = eachCounted(in.connectivity, in.nvar,
                       [&](const ZARN_CONNECTIVITY &c) { return classCounts(c.classOfValues, nulls); })))
    return e;
  if ((e = eachCounted(in.dataImageInPyramid, in.ndataImageInPyramid,
                       [&](const ZARN_IMAGE &i) { return imageCounts(i, nulls); })))
    return e;
  return eachCounted(in.dataPointSetInPyramid, in.ndataPointSetInPyramid,
                     [&](const ZARN_POINTSET &p) { return pointSetCounts(p, nulls); });
}

// -3622 for a pyramid of more levels than the library builds, whose work arrays would be sized
// from the count before any array is read; else 0.
inline int pyramidLevelCountCode(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  return g != nullptr && g->npyramidLevel > ZARN_PYRAMID_NLEVEL_MAX
             ? -codes::kErrPyramidGeneralParametersInvalidNumberTooLarge
             : 0;
}

// The first checks of a driver that may be sent an unvalidated input, before it sizes anything
// from it: a level count within its range, and every count held by its array (the drivers
// name absent arrays themselves).
inline int checkDriverInputCounts(const ZARN_SIMINPUT *in) {
  if (in == nullptr) return 0;
  if (int e = pyramidLevelCountCode(in->pyramidGeneralParameters)) return e;
  return checkSimInputCounts(*in, Nulls::kept);
}

}  // namespace zarn::detail

#endif
