// The arrays of the pyramid records and the counts that size them. The general record: the
// reduction steps one per level, the neighbour-count and distance-threshold factors 4n + 1 (n + 1
// in the one-by-one mode, none outside the simulation modes), the scan-fraction factors n + 1.
// The record of a variable: one output flag per level. Absent factors are a setting of their
// own (the exporter writes their default rule), absent steps are not.
#ifndef ZARN_PYRAMID_PARAMETERS_COUNTS_HPP
#define ZARN_PYRAMID_PARAMETERS_COUNTS_HPP

#include <stdint.h>
#include <string.h>

#include "core/counted_arrays.hpp"
#include "core/error_codes.hpp"
#include "siminput/class_of_values_counts.hpp"
#include "siminput/pyramid_parameters.h"

namespace zarn::detail {

// Entries of the neighbour-count and distance-threshold factor arrays of record p: none when
// there are no levels or the simulation mode is none of the three.
template <class P>
int64_t pyramidFactorCount(const P &p) {
  int mode;
  // the mode is read as an int: a caller may have stored any value in the enumeration
  memcpy(&mode, &p.pyramidSimulationMode, sizeof mode);
  if (p.npyramidLevel <= 0 || mode < PYRAMID_SIM_HIERARCHICAL || mode > PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE) return 0;
  return mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE ? (int64_t)p.npyramidLevel + 1 : 4 * (int64_t)p.npyramidLevel + 1;
}

// Entries of the scan-fraction factor array: n + 1 when there are levels.
template <class P>
int64_t pyramidScanFactorCount(const P &p) {
  return p.npyramidLevel > 0 ? (int64_t)p.npyramidLevel + 1 : 0;
}

// Entries of a factor array of the text form: only factors given by hand (setting mode 1)
// are held; a default rule leaves the array empty.
inline int64_t givenFactors(int settingMode, int64_t entries) { return settingMode == 1 ? entries : 0; }

}  // namespace zarn::detail

// The reduction steps of each level.
#define ZARN_PYRAMID_STEP_COUNTS(X, r)                                  \
  X((r).npyramidLevel, "npyramidLevel", (r).kx, "kx",                   \
    zarn::codes::kErrPyramidGeneralParametersInvalidNumberTooLarge,     \
    zarn::codes::kErrPyramidGeneralParametersInvalidReductionXLessZero) \
  X((r).npyramidLevel, "npyramidLevel", (r).ky, "ky",                   \
    zarn::codes::kErrPyramidGeneralParametersInvalidNumberTooLarge,     \
    zarn::codes::kErrPyramidGeneralParametersInvalidReductionYLessZero) \
  X((r).npyramidLevel, "npyramidLevel", (r).kz, "kz",                   \
    zarn::codes::kErrPyramidGeneralParametersInvalidNumberTooLarge,     \
    zarn::codes::kErrPyramidGeneralParametersInvalidReductionZLessZero)

#define ZARN_PYRAMID_GENERAL_COUNTS(X, r)                                                            \
  ZARN_PYRAMID_STEP_COUNTS(X, r)                                                                     \
  X(zarn::detail::pyramidFactorCount(r), "", (r).factorNneighboringNode, "factorNneighboringNode",   \
    zarn::codes::kErrPyramidGeneralParametersInvalidSimulation, 0)                                   \
  X(zarn::detail::pyramidFactorCount(r), "", (r).factorDistanceThreshold, "factorDistanceThreshold", \
    zarn::codes::kErrPyramidGeneralParametersInvalidSimulation, 0)                                   \
  X(zarn::detail::pyramidScanFactorCount(r), "", (r).factorMaxScanFraction, "factorMaxScanFraction", \
    zarn::codes::kErrPyramidGeneralParametersInvalidNumberTooLarge, 0)

// The text form: the same steps, the factors given by hand.
#define ZARN_PYRAMID_GENERAL_ASCII_COUNTS(X, r)                                                                    \
  ZARN_PYRAMID_STEP_COUNTS(X, r)                                                                                   \
  X(zarn::detail::givenFactors((r).factorNneighboringNodeSettingMode, zarn::detail::pyramidFactorCount(r)), "",    \
    (r).factorNneighboringNode, "factorNneighboringNode",                                                          \
    zarn::codes::kErrPyramidGeneralParametersInvalidSimulation, 0)                                                 \
  X(zarn::detail::givenFactors((r).factorDistanceThresholdSettingMode, zarn::detail::pyramidFactorCount(r)), "",   \
    (r).factorDistanceThreshold, "factorDistanceThreshold",                                                        \
    zarn::codes::kErrPyramidGeneralParametersInvalidSimulation, 0)                                                 \
  X(zarn::detail::givenFactors((r).factorMaxScanFractionSettingMode, zarn::detail::pyramidScanFactorCount(r)), "", \
    (r).factorMaxScanFraction, "factorMaxScanFraction",                                                            \
    zarn::codes::kErrPyramidGeneralParametersInvalidNumberTooLarge, 0)

#define ZARN_PYRAMID_PARAMETERS_COUNTS(X, r)                      \
  X((r).nlevel, "nlevel", (r).outputLevelFlag, "outputLevelFlag", \
    zarn::codes::kErrPyramidParametersOneVariableInvalidNumberTooLarge, 0)

namespace zarn::detail {

inline int recordCounts(const ZARN_PYRAMIDGENERALPARAMETERS &p, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_PYRAMID_GENERAL_COUNTS, p, nulls);
}

inline int recordCounts(const ZARN_PYRAMIDGENERALPARAMETERSASCII &p, Nulls nulls) {
  return ZARN_CHECK_COUNTS(ZARN_PYRAMID_GENERAL_ASCII_COUNTS, p, nulls);
}

// The record of one variable and its classes.
inline int recordCounts(const ZARN_PYRAMIDPARAMETERS &p, Nulls nulls) {
  if (int e = ZARN_CHECK_COUNTS(ZARN_PYRAMID_PARAMETERS_COUNTS, p, nulls)) return e;
  return fieldCounts("classOfValues", p.classOfValues, nulls);
}

// The code the validation of a pyramid record gives a code of its classes: the classes' own
// codes moved into the pyramid's range, any other as classes invalid. The checks of the classes
// run under CodeScope(pyramidClassCode), so that the field they name keeps its name under the
// pyramid's code.
inline int pyramidClassCode(int classError) {
  if (classError == 0) return 0;
  return classError <= -codes::kErrClassValuesInvalidNumberClassSmall &&
                 classError >= -codes::kErrClassValuesNullPointerIntervalSup
             ? classError + 400
             : -codes::kErrPyramidParametersOneVariableClassInvalid;
}

// 0, or the code of the first bound row of its classes, printed whenever present, that is
// missing.
inline int printedRows(const ZARN_PYRAMIDPARAMETERS &p) {
  CodeScope pyramidCodes(pyramidClassCode);
  return classRows(p.classOfValues, Nulls::kept);
}

}  // namespace zarn::detail

#endif
