// The arrays of the simulation input and of the cross-section records and the counts that size
// them, in three groups by the fields the records share: the run-wide fields (simulation input
// and whole cross-section input), the simulation fields (simulation input and section
// sub-input), and the fields of the simulation input alone; the same three groups for the text
// forms, whose name tables stand for the loaded records.
#ifndef ZARN_SIM_INPUT_COUNTS_HPP
#define ZARN_SIM_INPUT_COUNTS_HPP

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "core/image_counts.hpp"
#include "core/pointset_counts.hpp"
#include "neighbourhood/neighbourhood_counts.hpp"
#include "siminput/block_data_counts.hpp"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/connectivity_counts.hpp"
#include "siminput/pyramid_parameters_counts.hpp"
#include "siminput/sim_input.h"
#include "siminput/sim_input_ascii.h"
#include "siminput/soft_probability_counts.hpp"
#include "siminput/transform_axes.hpp"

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

// The text forms have no simulation image: their nsimVar gives the image the loader builds.
template <>
inline int nvarCountCode(const ZARN_SIMINPUTASCII &r) {
  return r.nsimVar > ZARN_MAX_NSIMVAR ? codes::kErrInvalidNumberVariableNvarToo
                                      : codes::kErrInvalidNumberVariableNvarInconsistent;
}

// The output file names an output job reads with nvar variables flagged by flags: one, or one
// per flagged variable for a file per variable, the flags counted only when their block is
// known to hold them (else one). The job is read as an int: a caller may have stored any value
// in the enumeration.
inline int64_t outputNameEntries(const ZARN_OUTPUTSIMJOB &outputSimJob, const BOOLEAN *flags, int nvar) {
  int job;
  memcpy(&job, &outputSimJob, sizeof job);
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) return 1;
  if (job != OUTPUT_SIM_ONE_FILE_PER_VARIABLE) return 0;
  if (flags == nullptr || nvar <= 0 || !knownBlockHolds(flags, nvar, sizeof(BOOLEAN))) return 1;
  int64_t n = 0;
  for (int i = 0; i < nvar; i++) n += flags[i] ? 1 : 0;
  return n;
}

}  // namespace zarn::detail

// The per-variable rescaling settings of a run of n variables.
#define ZARN_RESCALING_COUNTS(X, r, n, nName)                                                    \
  X(n, nName, (r).rescalingMode, "rescalingMode", zarn::detail::nvarCountCode(r), 0)             \
  X(n, nName, (r).rescalingTargetMin, "rescalingTargetMin", zarn::detail::nvarCountCode(r), 0)   \
  X(n, nName, (r).rescalingTargetMax, "rescalingTargetMax", zarn::detail::nvarCountCode(r), 0)   \
  X(n, nName, (r).rescalingTargetMean, "rescalingTargetMean", zarn::detail::nvarCountCode(r), 0) \
  X(n, nName, (r).rescalingTargetLength, "rescalingTargetLength", zarn::detail::nvarCountCode(r), 0)

// The values of the homothety and rotation transforms not given by images.
#define ZARN_TRANSFORM_VALUE_COUNT(usage, axis, usageCode, note, X, r)                                    \
  X(zarn::detail::transformValueEntries((r).usage, (r).axis##ImageFlag), "", (r).axis##Value, #axis "Value", \
    zarn::codes::usageCode, 0)
#define ZARN_TRANSFORM_VALUE_COUNTS(X, r) ZARN_TRANSFORM_AXES(ZARN_TRANSFORM_VALUE_COUNT, X, r)

// The per-variable neighbourhood settings of a run of n variables.
#define ZARN_NEIGHBOURHOOD_SETTING_COUNTS(X, r, n, nName)                                                          \
  X(n, nName, (r).searchNeighborhoodParameters, "searchNeighborhoodParameters", zarn::detail::nvarCountCode(r), 0) \
  X(n, nName, (r).nneighboringNode, "nneighboringNode", zarn::detail::nvarCountCode(r), 0)                         \
  X(n, nName, (r).maxPropInequalityNode, "maxPropInequalityNode", zarn::detail::nvarCountCode(r), 0)               \
  X(n, nName, (r).neighboringNodeDensity, "neighboringNodeDensity", zarn::detail::nvarCountCode(r), 0)             \
  X(n, nName, (r).distanceThreshold, "distanceThreshold", zarn::detail::nvarCountCode(r), 0)

// The post-processing settings of a run of n variables.
#define ZARN_POST_PROCESSING_COUNTS(X, r, n)                                              \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, n), "",               \
    (r).postProcessingNneighboringNode, "postProcessingNneighboringNode",                 \
    zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)                           \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, n), "",               \
    (r).postProcessingNeighboringNodeDensity, "postProcessingNeighboringNodeDensity",     \
    zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)                           \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, n), "",               \
    (r).postProcessingDistanceThreshold, "postProcessingDistanceThreshold",               \
    zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)                           \
  X(zarn::detail::postProcessingEntries((r).npostProcessingPathMax, (r).ntrainImage), "", \
    (r).postProcessingMaxScanFraction, "postProcessingMaxScanFraction",                   \
    zarn::codes::kErrInvalidNumberMaximalNumberPostTooLarge, 0)

// nvar and the data counts of a whole run.
#define ZARN_RUN_COUNTS(X, r)                                                                                  \
  X((r).nvar, "nvar", (r).outputVarFlag, "outputVarFlag", zarn::detail::nvarCountCode(r), 0)                   \
  X((r).nvar, "nvar", (r).formatStringVar, "formatStringVar", zarn::detail::nvarCountCode(r), 0)               \
  X(zarn::detail::outputNameEntries((r).outputSimJob, (r).outputVarFlag, (r).nvar), "",                        \
    (r).outputSimImageFileName, "outputSimImageFileName",                                                      \
    zarn::codes::kErrInvalidOutputSimJob, 0)                                                                   \
  X((r).ndataImage, "ndataImage", (r).dataImage, "dataImage", zarn::codes::kErrInvalidNumberDataImageNdata, 0) \
  X((r).ndataPointSet, "ndataPointSet", (r).dataPointSet, "dataPointSet",                                      \
    zarn::codes::kErrInvalidNumberDataPointSetNdata, 0)                                                        \
  ZARN_RESCALING_COUNTS(X, r, (r).nvar, "nvar")                                                                \
  X((r).nvar, "nvar", (r).relativeDistanceFlag, "relativeDistanceFlag", zarn::detail::nvarCountCode(r), 0)     \
  X((r).nvar, "nvar", (r).distanceType, "distanceType", zarn::detail::nvarCountCode(r), 0)                     \
  X((r).nvar, "nvar", (r).powerLpDistance, "powerLpDistance", zarn::detail::nvarCountCode(r), 0)               \
  X((r).nvar, "nvar", (r).powerLpDistanceInv, "powerLpDistanceInv", zarn::detail::nvarCountCode(r), 0)         \
  X((r).nvar, "nvar", (r).conditioningWeightFactor, "conditioningWeightFactor", zarn::detail::nvarCountCode(r), 0)

// Training images, transforms given by values, the per-variable settings and post-processing.
#define ZARN_SIMULATION_COUNTS(X, r)                                                                 \
  X((r).ntrainImage, "ntrainImage", (r).simGridAsTiFlag, "simGridAsTiFlag",                          \
    zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)                                    \
  X((r).ntrainImage, "ntrainImage", (r).trainImage, "trainImage",                                    \
    zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)                                    \
  X((r).ntrainImage, "ntrainImage", (r).maxScanFraction, "maxScanFraction",                          \
    zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)                                    \
  ZARN_TRANSFORM_VALUE_COUNTS(X, r)                                                                  \
  ZARN_NEIGHBOURHOOD_SETTING_COUNTS(X, r, (r).nvar, "nvar")                                          \
  X((r).nvar, "nvar", (r).softProbability, "softProbability", zarn::detail::nvarCountCode(r), 0)     \
  X((r).nvar, "nvar", (r).pyramidParameters, "pyramidParameters", zarn::detail::nvarCountCode(r), 0) \
  ZARN_POST_PROCESSING_COUNTS(X, r, (r).nvar)

// The whole simulation input: both groups, the constraints of each variable and the data of the
// pyramid.
#define ZARN_SIMINPUT_COUNTS(X, r)                                                                            \
  ZARN_RUN_COUNTS(X, r)                                                                                       \
  ZARN_SIMULATION_COUNTS(X, r)                                                                                \
  X((r).nvar, "nvar", (r).connectivity, "connectivity", zarn::detail::nvarCountCode(r), 0)                    \
  X((r).nvar, "nvar", (r).blockData, "blockData", zarn::detail::nvarCountCode(r), 0)                          \
  X((r).ndataImageInPyramid, "ndataImageInPyramid", (r).dataImageInPyramid, "dataImageInPyramid",             \
    zarn::codes::kErrInvalidNumberDataImagePyramid, 0)                                                        \
  X((r).ndataPointSetInPyramid, "ndataPointSetInPyramid", (r).dataPointSetInPyramid, "dataPointSetInPyramid", \
    zarn::codes::kErrInvalidNumberDataPointSetPyramid, 0)

// The text forms, field by field as the loader reads them: nvar and the file names of the data
// of a whole run; the training-image names, transforms given by values, the per-variable
// settings and post-processing; and the rest of the simulation input.
#define ZARN_RUN_ASCII_COUNTS(X, r)                                                                              \
  X((r).nsimVar, "nsimVar", (r).simVarName, "simVarName", zarn::detail::nvarCountCode(r), 0)                     \
  X((r).nsimVar, "nsimVar", (r).outputVarFlag, "outputVarFlag", zarn::detail::nvarCountCode(r), 0)               \
  X((r).nsimVar, "nsimVar", (r).formatStringVar, "formatStringVar", zarn::detail::nvarCountCode(r), 0)           \
  X(zarn::detail::outputNameEntries((r).outputSimJob, (r).outputVarFlag, (r).nsimVar), "",                       \
    (r).outputSimImageFileName, "outputSimImageFileName",                                                        \
    zarn::codes::kErrInvalidOutputSimJob, 0)                                                                     \
  X((r).ndataImageFile, "ndataImageFile", (r).dataImageFileName, "dataImageFileName",                            \
    zarn::codes::kErrInvalidNumberDataImageNdata, 0)                                                             \
  X((r).ndataPointSetFile, "ndataPointSetFile", (r).dataPointSetFileName, "dataPointSetFileName",                \
    zarn::codes::kErrInvalidNumberDataPointSetNdata, 0)                                                          \
  X((r).nsimVar, "nsimVar", (r).relativeDistanceFlag, "relativeDistanceFlag", zarn::detail::nvarCountCode(r), 0) \
  ZARN_RESCALING_COUNTS(X, r, (r).nsimVar, "nsimVar")                                                            \
  X((r).nsimVar, "nsimVar", (r).distanceType, "distanceType", zarn::detail::nvarCountCode(r), 0)                 \
  X((r).nsimVar, "nsimVar", (r).powerLpDistance, "powerLpDistance", zarn::detail::nvarCountCode(r), 0)           \
  X((r).nsimVar, "nsimVar", (r).conditioningWeightFactor, "conditioningWeightFactor",                            \
    zarn::detail::nvarCountCode(r), 0)

#define ZARN_SIMULATION_ASCII_COUNTS(X, r)                                                                       \
  X((r).ntrainImage, "ntrainImage", (r).trainImageFileName, "trainImageFileName",                                \
    zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)                                                \
  X((r).ntrainImage, "ntrainImage", (r).maxScanFraction, "maxScanFraction",                                      \
    zarn::codes::kErrInvalidNumberTrainingImageNtrainTooLarge, 0)                                                \
  ZARN_TRANSFORM_VALUE_COUNTS(X, r)                                                                              \
  ZARN_NEIGHBOURHOOD_SETTING_COUNTS(X, r, (r).nsimVar, "nsimVar")                                                \
  X((r).nsimVar, "nsimVar", (r).softProbabilityASCII, "softProbabilityASCII", zarn::detail::nvarCountCode(r), 0) \
  X((r).nsimVar, "nsimVar", (r).pyramidParameters, "pyramidParameters", zarn::detail::nvarCountCode(r), 0)       \
  ZARN_POST_PROCESSING_COUNTS(X, r, (r).nsimVar)

#define ZARN_SIMINPUT_ASCII_COUNTS(X, r)                                                                   \
  ZARN_RUN_ASCII_COUNTS(X, r)                                                                              \
  ZARN_SIMULATION_ASCII_COUNTS(X, r)                                                                       \
  X((r).nsimVar, "nsimVar", (r).connectivityASCII, "connectivityASCII", zarn::detail::nvarCountCode(r), 0) \
  X((r).nsimVar, "nsimVar", (r).blockDataASCII, "blockDataASCII", zarn::detail::nvarCountCode(r), 0)       \
  X((r).ndataImageInPyramidFile, "ndataImageInPyramidFile",                                                \
    (r).dataImageInPyramidFileName, "dataImageInPyramidFileName",                                          \
    zarn::codes::kErrInvalidNumberDataImagePyramid, 0)                                                     \
  X((r).ndataPointSetInPyramidFile, "ndataPointSetInPyramidFile",                                          \
    (r).dataPointSetInPyramidFileName, "dataPointSetInPyramidFileName",                                    \
    zarn::codes::kErrInvalidNumberDataPointSetPyramid, 0)

namespace zarn::detail {

// The first code of the n records of array a, the records of field `name` of the record walked:
// record i is checked in scope name[i].
template <class T>
int eachRecord(const char *name, const T *a, int64_t n, Nulls nulls) {
  return eachCounted(name, a, n, [&](const T &r) { return recordCounts(r, nulls); });
}

// The counts of the records a run holds: the simulation and mask images, data images and point
// sets.
template <class R>
int checkRunRecordCounts(const R &r, Nulls nulls) {
  int e;
  if ((e = fieldCounts("simImage", r.simImage, nulls)) != 0 || (e = fieldCounts("maskImage", r.maskImage, nulls)) != 0)
    return e;
  if ((e = eachRecord("dataImage", r.dataImage, r.ndataImage, nulls)) != 0) return e;
  return eachRecord("dataPointSet", r.dataPointSet, r.ndataPointSet, nulls);
}

// The counts of the records the simulation fields hold: training images and the images of the
// transforms, the path parameters, the pyramid records and the probability constraints with
// their classes.
template <class R>
int checkSimulationRecordCounts(const R &r, Nulls nulls) {
  int e;
  if ((e = eachRecord("trainImage", r.trainImage, r.ntrainImage, nulls)) != 0) return e;
  const struct {
    const char *name;
    const ZARN_IMAGE *image;
  } images[] = {{"pdfTrainImage", r.pdfTrainImage},
                {"homothetyXRatioImage", r.homothetyXRatioImage},
                {"homothetyYRatioImage", r.homothetyYRatioImage},
                {"homothetyZRatioImage", r.homothetyZRatioImage},
                {"rotationAzimuthImage", r.rotationAzimuthImage},
                {"rotationDipImage", r.rotationDipImage},
                {"rotationPlungeImage", r.rotationPlungeImage}};
  for (const auto &f : images)
    if ((e = fieldCounts(f.name, f.image, nulls)) != 0) return e;
  if ((e = fieldCounts("simAndPathParameters", r.simAndPathParameters, nulls)) != 0) return e;
  if ((e = fieldCounts("pyramidGeneralParameters", r.pyramidGeneralParameters, nulls)) != 0) return e;
  if ((e = eachRecord("pyramidParameters", r.pyramidParameters, r.nvar, nulls)) != 0) return e;
  return eachRecord("softProbability", r.softProbability, r.nvar, nulls);
}

// 0, or the code of the first count of the simulation input, or of a record in its arrays, that
// its array does not hold (with Nulls::refused also the first array missing while it is read).
inline int checkSimInputCounts(const ZARN_SIMINPUT &in, Nulls nulls) {
  int e;
  if ((e = ZARN_CHECK_COUNTS(ZARN_SIMINPUT_COUNTS, in, nulls)) != 0) return e;
  if ((e = checkRunRecordCounts(in, nulls)) != 0 || (e = checkSimulationRecordCounts(in, nulls)) != 0) return e;
  // The block data name their missing arrays in their own validation.
  if ((e = eachRecord("blockData", in.blockData, in.nvar, Nulls::kept)) != 0) return e;
  if ((e = eachRecord("connectivity", in.connectivity, in.nvar, nulls)) != 0) return e;
  if ((e = eachRecord("dataImageInPyramid", in.dataImageInPyramid, in.ndataImageInPyramid, nulls)) != 0) return e;
  return eachRecord("dataPointSetInPyramid", in.dataPointSetInPyramid, in.ndataPointSetInPyramid, nulls);
}

inline int recordCounts(const ZARN_SIMINPUT &in, Nulls nulls) { return checkSimInputCounts(in, nulls); }

// The records the simulation fields of a text form hold: the path parameters, the pyramid
// records and the probability constraints with their classes.
template <class R>
int checkSimulationASCIIRecordCounts(const R &r, Nulls nulls) {
  int e;
  if ((e = fieldCounts("simAndPathParameters", r.simAndPathParameters, nulls)) != 0) return e;
  if ((e = fieldCounts("pyramidGeneralParametersASCII", r.pyramidGeneralParametersASCII, nulls)) != 0) return e;
  if ((e = eachRecord("pyramidParameters", r.pyramidParameters, r.nsimVar, nulls)) != 0) return e;
  return eachRecord("softProbabilityASCII", r.softProbabilityASCII, r.nsimVar, nulls);
}

// 0, or the code of the first count of the text form, or of a record in its arrays, that its
// array (a name table included) does not hold.
inline int recordCounts(const ZARN_SIMINPUTASCII &a, Nulls nulls) {
  int e;
  if ((e = ZARN_CHECK_COUNTS(ZARN_SIMINPUT_ASCII_COUNTS, a, nulls)) != 0) return e;
  if ((e = checkSimulationASCIIRecordCounts(a, nulls)) != 0) return e;
  return eachRecord("connectivityASCII", a.connectivityASCII, a.nsimVar, nulls);
}

// 0, or the code of the first bound row of the classes a printer of the simulation fields of r
// reads that is missing: the probability constraints and the pyramid records of its variables.
template <class R>
int printedSimulationRows(const R &r) {
  auto rows = [](const auto &record) { return printedRows(record); };
  if (int e = eachWalked("softProbability", r.softProbability, r.nvar, rows)) return e;
  return eachWalked("pyramidParameters", r.pyramidParameters, r.nvar, rows);
}

// The same for a text form, whose probability constraints are in their text form.
template <class R>
int printedSimulationTextRows(const R &r) {
  auto rows = [](const auto &record) { return printedRows(record); };
  if (int e = eachWalked("softProbabilityASCII", r.softProbabilityASCII, r.nsimVar, rows)) return e;
  return eachWalked("pyramidParameters", r.pyramidParameters, r.nsimVar, rows);
}

// The same for the whole simulation input and its text form: their connectivity constraints too.
inline int printedRows(const ZARN_SIMINPUT &in) {
  if (int e = printedSimulationRows(in)) return e;
  return eachWalked("connectivity", in.connectivity, in.nvar,
                    [](const ZARN_CONNECTIVITY &c) { return printedRows(c); });
}

inline int printedRows(const ZARN_SIMINPUTASCII &a) {
  if (int e = printedSimulationTextRows(a)) return e;
  return eachWalked("connectivityASCII", a.connectivityASCII, a.nsimVar,
                    [](const ZARN_CONNECTIVITYASCII &c) { return printedRows(c); });
}

// -3622 for a pyramid of more levels than the library builds, whose work arrays would be sized
// from the count before any array is read; else 0.
inline int pyramidLevelCountCode(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  if (g == nullptr || g->npyramidLevel <= ZARN_PYRAMID_NLEVEL_MAX) return 0;
  return refuse(-codes::kErrPyramidGeneralParametersInvalidNumberTooLarge, "pyramidGeneralParameters.npyramidLevel",
                "is %d, above %d", g->npyramidLevel, ZARN_PYRAMID_NLEVEL_MAX);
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
