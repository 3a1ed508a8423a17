// Checks shared by the validations of simulation inputs.
#include "siminput/input_checks.hpp"

#include <math.h>
#include <string.h>

#include <cmath>
#include <vector>

#include "core/text_stream.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;

namespace zarn::detail {

namespace {

bool isMissing(real v) { return v == ZARN_MISSING_VALUE; }

}  // namespace

bool matchesSimVariable(const char *n, ZARN_IMAGE *sim) {
  const size_t len = strlen(n);
  bool bound = false;
  if (len >= 4) {
    const char *suffix = n + len - 4;
    bound = strcmp(suffix, ZARN_INEQUALITY_DATA_SUFFIX_FOR_MIN) == 0 ||
            strcmp(suffix, ZARN_INEQUALITY_DATA_SUFFIX_FOR_MAX) == 0;
  }
  for (int iv = 0; iv < sim->nvar; iv++) {
    if (strcmp(n, sim->varName[iv]) == 0) return true;
    if (bound && strncmp(sim->varName[iv], n, len - 4) == 0) return true;
  }
  return false;
}

bool pyramidArraysPresent(const ZARN_PYRAMIDGENERALPARAMETERS *g) {
  return g != nullptr &&
         (g->npyramidLevel < 1 || (g->kx != nullptr && g->ky != nullptr && g->kz != nullptr &&
                                   g->factorNneighboringNode != nullptr && g->factorDistanceThreshold != nullptr &&
                                   g->factorMaxScanFraction != nullptr));
}

bool validFormat(const char *fmt) {
  if (fmt == NULL || fmt[0] != '%' || strchr(fmt, ';') != NULL) return false;
  std::vector<ValueFormat> formats;
  return parseFormatList(fmt, 1, &formats) == 0;
}

int InputChecks::validateImage(ZARN_IMAGE *img, int extraNameLength) {
  if (img == NULL) return fail(kAbsentMember);
  return afterSub(ZARNValidateImage(img, extraNameLength, error_));
}

// A point set, with the coordinates, names and values its counts call for.
int InputChecks::validatePointSet(ZARN_POINTSET *ps) {
  if (ps->nvar >= 1 && ps->varName == NULL) return fail(kAbsentMember);
  int r = afterSub(ZARNValidatePointSet(ps, error_));
  if (r || *error_) return r;
  if (ps->npoint < 0 || (ps->npoint > 0 && (ps->x == NULL || ps->y == NULL || ps->z == NULL || ps->var == NULL)))
    return fail(kAbsentMember);
  return 0;
}

int InputChecks::checkNameAndImage(const char *name, ZARN_IMAGE *simImage, int nvar) {
  if (name == NULL) return fail(-kErrSimulationNameNotGivenSim);
  if (strnlen(name, ZARN_VARNAME_LENGTH) > ZARN_VARNAME_LENGTH - 1) return fail(-kErrInvalidSimulationNameSimName);
  // The name becomes a path prefix of output files: a separator is refused outright.
  if (strchr(name, '/') != NULL || strchr(name, '\\') != NULL) return -kErrInvalidSimulationNameCharacterForbidden;
  if (simImage == NULL) return fail(kAbsentMember);
  int r = afterSub(ZARNValidateImage(simImage, 10, error_));
  if (r) return r;
  if (*error_ == -621) return fail(-kErrInvalidNumberSimulationVariableLess);
  if (*error_) return 0;
  grid_ = simImage->grid;
  if (nvar != simImage->nvar) return fail(-kErrInvalidNumberVariableNvarInconsistent);
  if (nvar > ZARN_MAX_NSIMVAR) return fail(-kErrInvalidNumberVariableNvarToo);
  return 0;
}

int InputChecks::checkOutputFiles(int nvar, const BOOLEAN *flag, char **format, int job, char **names,
                                  const ZARN_IMAGE *simImage) {
  if (flag == NULL) return fail(kAbsentMember);
  bool any = false;
  for (int v = 0; v < nvar; v++) any = any || flag[v];
  if (!any) {
    int r = warn(85);
    if (r) return r;
  }
  // Formats are used by every run that writes a file; an absent table means "%.10g".
  if (format != NULL)
    for (int v = 0; v < nvar; v++)
      if (!validFormat(format[v])) return fail(-kErrInvalidFormatStringVarInvalid);
  if ((unsigned)job > 3) return fail(-kErrInvalidOutputSimJob);
  const size_t maxName = ZARN_FILENAME_LENGTH - 1;
  if (job != OUTPUT_SIM_NO_FILE && names == NULL) return fail(kAbsentMember);
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE) {
    if (names[0] == NULL) return fail(kAbsentMember);
    if (strlen(names[0]) > maxName) return fail(-kErrInvalidOutputSimImageFile);
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
    int j = 0;
    for (int v = 0; v < nvar; v++) {
      if (!flag[v]) continue;
      if (names[j] == NULL) return fail(kAbsentMember);
      if (strlen(names[j]) + 6 + strlen(simImage->varName[v]) > maxName) return fail(-kErrInvalidOutputSimImageFile);
      j++;
    }
  } else if (job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    if (names[0] == NULL) return fail(kAbsentMember);
    if (strlen(names[0]) + kRealizationSuffixLength > maxName) return fail(-kErrInvalidOutputSimImageFile);
  }
  return 0;
}

int InputChecks::checkMask(BOOLEAN maskImageFlag, ZARN_IMAGE *mask) {
  if (!maskImageFlag) return 0;
  int r = validateImage(mask, 0);
  if (r || *error_) return r;
  if (ZARNCmpGrid(mask->grid, grid_) != 0) return fail(-kErrMaskGridImageSimulationGrid);
  if (mask->nvar != 1) return fail(-kErrMaskInvalidNumberVariableShould);
  bool any = false;
  for (int i = 0; i < nxyz(); i++) {
    const real m = mask->var[i];
    if (m != 0.0 && m != 1.0) return fail(-kErrMaskInvalidValueShould0);
    any = any || m == 1.0;
  }
  mask_ = mask;
  if (!any) return warn(90);
  return 0;
}

int InputChecks::checkData(int ndataImage, ZARN_IMAGE *dataImage, int ndataPointSet, ZARN_POINTSET *dataPointSet,
                           ZARN_IMAGE *simImage) {
  if (ndataImage > 0 && dataImage == NULL) return fail(kAbsentMember);
  for (int i = 0; i < ndataImage; i++) {
    int r = validateImage(&dataImage[i], 0);
    if (r || *error_) return r;
  }
  bool ignored = false;
  for (int i = 0; i < ndataImage && !ignored; i++)
    for (int iv = 0; iv < dataImage[i].nvar && !ignored; iv++)
      ignored = !matchesSimVariable(dataImage[i].varName[iv], simImage);
  if (ignored) {
    int r = warn(144);
    if (r) return r;
  }
  if (ndataPointSet > 0 && dataPointSet == NULL) return fail(kAbsentMember);
  for (int i = 0; i < ndataPointSet; i++) {
    int r = validatePointSet(&dataPointSet[i]);
    if (r || *error_) return r;
  }
  ignored = false;
  for (int i = 0; i < ndataPointSet && !ignored; i++)
    for (int iv = 0; iv < dataPointSet[i].nvar && !ignored; iv++)
      ignored = !matchesSimVariable(dataPointSet[i].varName[iv], simImage);
  if (ignored) return warn(143);
  return 0;
}

int InputChecks::checkTrainImagePdf(ZARN_IMAGE *pdf, int nti) {
  if (nti <= 1) return 0;
  int r = validateImage(pdf, 0);
  if (r || *error_) return r;
  if (ZARNCmpGrid(pdf->grid, grid_) != 0) return fail(-kErrGridImagePdfTrainImage);
  if (pdf->nvar != nti) return fail(-kErrInvalidNumberVariableImagePdf);
  const int n = nxyz();
  for (int i = 0; i < n; i++) {
    if (!simulated(i)) continue;
    real s = 0.0;
    for (int t = 0; t < nti; t++) {
      const real p = pdf->var[(int64_t)t * n + i];
      if (p < 0.0) return fail(-kErrInvalidValueImagePdfTrainLess0);
      if (p > 1.0) return fail(-kErrInvalidValueImagePdfTrainGreater1);
      s += p;
    }
    if (fabs(s - 1.0) > ZARN_EPSILON_SOFT) return fail(-kErrInvalidImagePdfTrainImage);
  }
  return 0;
}

// One axis of homothety (withRange) or one angle of rotation: value or image form, with the
// masked cells of an image set to missing; *lo and *hi receive the extremes. The codes are, in
// order: missing value, grid, nvar, missing in image, too low, too high, inverted bounds.
int InputChecks::checkTransformAxis(int usage, const TransformAxis &a, const int c[7], bool withRange, real *lo,
                                    real *hi) {
  enum { kMissingValue, kGrid, kNvar, kMissingImage, kLow, kHigh, kInverted };
  // Written so that a NaN ratio is refused as out of range.
  auto tooLow = [&](real v) { return withRange && !(v >= ZARN_MIN_HOMOTHETY_RATIO); };
  auto tooHigh = [&](real v) { return withRange && !(v <= ZARN_MAX_HOMOTHETY_RATIO); };
  if (!a.imageFlag) {
    if (a.value == NULL) return fail(kAbsentMember);
    // An angle has no range to catch a NaN or an infinity: it is refused like a missing value.
    auto noValue = [&](real v) { return isMissing(v) || (!withRange && !std::isfinite(v)); };
    if (usage == 1) {
      const real v = a.value[0];
      if (noValue(v)) return fail(c[kMissingValue]);
      if (tooLow(v)) return fail(c[kLow]);
      if (tooHigh(v)) return fail(c[kHigh]);
      *lo = *hi = v;
    } else {
      const real l = a.value[0], h = a.value[1];
      if (noValue(l) || noValue(h)) return fail(c[kMissingValue]);
      if (tooLow(l)) return fail(c[kLow]);
      if (tooHigh(h)) return fail(c[kHigh]);
      if (l > h) return fail(c[kInverted]);
      *lo = l;
      *hi = h;
    }
    return 0;
  }
  ZARN_IMAGE *img = a.image;
  int r = validateImage(img, 0);
  if (r || *error_) return r;
  if (ZARNCmpGrid(img->grid, grid_) != 0) return fail(c[kGrid]);
  if (img->nvar != usage) return fail(c[kNvar]);
  real smallest = withRange ? ZARN_MAX_HOMOTHETY_RATIO : ZARN_INFINITY;
  real largest = withRange ? ZARN_MIN_HOMOTHETY_RATIO : -ZARN_INFINITY;
  const int n = nxyz();
  real *v0 = img->var, *v1 = usage == 2 ? img->var + n : NULL;
  for (int i = 0; i < n; i++) {
    if (!simulated(i)) {
      v0[i] = ZARN_MISSING_VALUE;
      if (v1 != NULL) v1[i] = ZARN_MISSING_VALUE;
      continue;
    }
    const real l = v0[i], h = v1 != NULL ? v1[i] : v0[i];
    if (isMissing(l) || isMissing(h)) return fail(c[kMissingImage]);
    if (tooLow(l)) return fail(c[kLow]);
    if (tooHigh(h)) return fail(c[kHigh]);
    if (v1 != NULL && l > h) return fail(c[kInverted]);
    smallest = fmin(smallest, l);
    largest = fmax(largest, h);
  }
  *lo = smallest;
  *hi = largest;
  return 0;
}

int InputChecks::checkTransforms(bool homothety, int usage, const TransformAxis axes[3], real lo[3], real hi[3]) {
  if ((unsigned)usage > 2)
    return fail(homothety ? -kErrHomothetyInvalidIntegerUsageHomothety : -kErrRotationInvalidIntegerUsageRotation);
  if (usage == 0) return 0;
  for (int a = 0; a < 3; a++) {
    const int homothetyCodes[7] = {-1725 - a, -1703 - a, -1706 - a, -1720 - a, -1709 - a, -1712 - a, -1715 - a};
    const int rotationCodes[7] = {-1825 - a, -1803 - a, -1806 - a, -1820 - a, 0, 0, -1815 - a};
    int r = checkTransformAxis(usage, axes[a], homothety ? homothetyCodes : rotationCodes, homothety, &lo[a], &hi[a]);
    if (r || *error_) return r;
  }
  return 0;
}

int InputChecks::rotationIndex(int usage, const real lo[3], const real hi[3]) {
  if (usage == 0) return 0;
  int index = 0;
  for (int a = 0; a < 3; a++)
    if (lo[a] != 0.0 || hi[a] != 0.0) index += 1 << a;
  return index;
}

int InputChecks::checkDistances(int nvar, real trainValueRangeExtensionMax, int normalizingType,
                                const int *distanceType, const BOOLEAN *relativeDistanceFlag,
                                const double *powerLpDistance, const double *powerLpDistanceInv) {
  if (!(trainValueRangeExtensionMax <= ZARN_MAX_TRAINVALUERANGEEXTENSIONMAX) ||
      !std::isfinite(trainValueRangeExtensionMax))
    return fail(-kErrInvalidMaximalExtensionTrainingValues);
  if ((unsigned)normalizingType > 2) return fail(-kErrInvalidNormalizingType);
  if (distanceType == NULL || relativeDistanceFlag == NULL || powerLpDistance == NULL || powerLpDistanceInv == NULL)
    return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++) {
    const int type = distanceType[v];
    if ((unsigned)type >= ZARN_NB_AVAILABLE_DISTANCE) return fail(-kErrInvalidDistanceType);
    if (type == 0 && relativeDistanceFlag[v]) return fail(-kErrInvalidDistanceTypeRelativeDistance);
    if (type == 3) {
      const double p = powerLpDistance[v];
      if (!(p > 0.0) || !std::isfinite(p)) return fail(-kErrInvalidPowerLPDistance);
      // Written so that a NaN inverse is refused too.
      if (!(fabs(p * powerLpDistanceInv[v] - 1.0) <= ZARN_EPSILON)) return fail(-kErrInvalidPowerInverseLP);
    }
  }
  return 0;
}

int InputChecks::checkRescaling(int nvar, const ZARN_RESCALINGMODE *rescalingMode, const real *targetMin,
                                const real *targetMax, const real *targetMean, const real *targetLength,
                                const int *distanceType,
                                const BOOLEAN *relativeDistanceFlag, bool simGridAsTi) {
  if (rescalingMode == NULL || targetMin == NULL || targetMax == NULL || targetLength == NULL)
    return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++) {
    const int mode = enumValue(rescalingMode[v]);
    const bool categorical = distanceType[v] == 0, relative = relativeDistanceFlag[v] != 0;
    if (mode == RESCALING_MIN_MAX) {
      if (categorical) return fail(-kErrInvalidRescalingModeRescalingMinCompatibleDistance);
      if (relative) return fail(-kErrInvalidRescalingModeRescalingMinCompatibleRelative);
      if (simGridAsTi) return fail(-kErrInvalidRescalingModeRescalingMinAllowed);
      // The interval must be a finite one: its length enters the rescaling coefficients.
      if (!(targetMax[v] - targetMin[v] >= ZARN_MIN_TARGET_INTERVAL_LENGTH) || !std::isfinite(targetMin[v]) ||
          !std::isfinite(targetMax[v] - targetMin[v]))
        return fail(-kErrInvalidTargetIntervalRescalingModeMin);
    } else if (mode == RESCALING_MEAN_LENGTH) {
      if (categorical) return fail(-kErrInvalidRescalingModeRescalingMeanCompatibleDistance);
      if (relative) return fail(-kErrInvalidRescalingModeRescalingMeanCompatibleRelative);
      if (simGridAsTi) return fail(-kErrInvalidRescalingModeRescalingMeanAllowed);
      // The interval around the mean must be a finite one as well.
      if (targetMean == NULL) return fail(kAbsentMember);
      const real mean = targetMean[v], length = targetLength[v];
      if (!(length >= ZARN_MIN_TARGET_INTERVAL_LENGTH) || !std::isfinite(mean - length) ||
          !std::isfinite(mean + length))
        return fail(-kErrInvalidTargetIntervalRescalingModeMean);
    } else if (mode != RESCALING_NONE) {
      return fail(-kErrInvalidRescalingMode);
    }
  }
  return 0;
}

int InputChecks::checkWeights(int nvar, const real *conditioningWeightFactor) {
  if (conditioningWeightFactor == NULL) return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++)
    if (!(conditioningWeightFactor[v] > 0.0) || !std::isfinite(conditioningWeightFactor[v]))
      return fail(-kErrInvalidWeightFactorConditioningData);
  return 0;
}

int InputChecks::checkNeighbours(int nvar, const int *nneighboringNode, const double *maxPropInequalityNode,
                                 const double *neighboringNodeDensity) {
  if (nneighboringNode == NULL || maxPropInequalityNode == NULL || neighboringNodeDensity == NULL)
    return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++) {
    if (nneighboringNode[v] < ZARN_MIN_NNEIGHBORINGNODE) return fail(-kErrInvalidMaximalNumberNeighboringNodesSmall);
    if (nneighboringNode[v] > ZARN_MAX_NNEIGHBORINGNODE) return fail(-kErrInvalidMaximalNumberNeighboringNodesLarge);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(maxPropInequalityNode[v] >= ZARN_MIN_MAX_PROP_INEQUALITY_NODE))
      return fail(-kErrInvalidMaximalProportionNodesInequalitySmall);
    if (maxPropInequalityNode[v] > ZARN_MAX_MAX_PROP_INEQUALITY_NODE)
      return fail(-kErrInvalidMaximalProportionNodesInequalityLarge);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(neighboringNodeDensity[v] >= ZARN_MIN_NEIGHBORINGNODE_DENSITY))
      return fail(-kErrInvalidDensityNeighboringNodesTooSmall);
    if (neighboringNodeDensity[v] > ZARN_MAX_NEIGHBORINGNODE_DENSITY)
      return fail(-kErrInvalidDensityNeighboringNodesTooLarge);
  }
  return 0;
}

int InputChecks::checkSimAndPath(ZARN_SIMANDPATHPARAMETERS *p) {
  if (p == NULL) return fail(kAbsentMember);
  return afterSub(ZARNValidateSimAndPathParameters(p, error_));
}

int InputChecks::checkDistanceThresholds(int nvar, const real *distanceThreshold) {
  if (distanceThreshold == NULL) return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++) {
    if (!(distanceThreshold[v] >= ZARN_MIN_DISTANCETHRESHOLD))
      return fail(-kErrInvalidDistanceThresholdDistanceThresholdSmall);
    if (distanceThreshold[v] > ZARN_MAX_DISTANCETHRESHOLD)
      return fail(-kErrInvalidDistanceThresholdDistanceThresholdLarge);
  }
  return 0;
}

// The local pdf of one variable at every simulated cell: all missing, or proportions in
// [0, 1] summing to 1 (a sum within 0.01 of 1 is renormalised).
int InputChecks::checkLocalPdf(ZARN_IMAGE *img) {
  if (img == NULL) return fail(kAbsentMember);
  if (ZARNCmpGrid(img->grid, grid_) != 0) return fail(-kErrProbabilityConstraintGridImageLocal);
  const int n = nxyz(), c = img->nvar;
  for (int i = 0; i < n; i++) {
    if (!simulated(i)) continue;
    auto p = [&](int k) -> real & { return img->var[(int64_t)k * n + i]; };
    if (isMissing(p(0))) {
      for (int k = 1; k < c; k++)
        if (!isMissing(p(k))) return fail(-kErrProbabilityConstraintInvalidValueImageMissing);
      continue;
    }
    real s = 0.0;
    for (int k = 0; k < c; k++) {
      if (p(k) < 0.0)
        return fail(isMissing(p(k)) ? -kErrProbabilityConstraintInvalidValueImageMissing
                                    : -kErrProbabilityConstraintInvalidValueImageValueLess0);
      if (p(k) > 1.0) return fail(-kErrProbabilityConstraintInvalidValueImageValueGreater1);
      s += p(k);
    }
    const real d = s - 1.0;
    if (fabs(d) <= ZARN_EPSILON_SOFT) continue;
    if (fabs(d) > ZARN_TOLEREANCE_ON_SUM_SOFT_PROBABILITY) return fail(-kErrProbabilityConstraintInvalidImageLocal);
    const real inv = 1.0 / s;
    for (int k = 0; k < c; k++) p(k) *= inv;
  }
  return 0;
}

int InputChecks::checkSoftProbability(int nvar, ZARN_SOFTPROBABILITY *sp, const BOOLEAN *relativeDistanceFlag,
                                      const double *neighboringNodeDensity) {
  if (sp == NULL) return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++) {
    int r = afterSub(ZARNValidateSoftProbability(&sp[v], pm_, cb_, error_));
    if (r || *error_) return r;
    const int usage = sp[v].probabilityConstraintUsage;
    if (usage == 0) continue;
    if (relativeDistanceFlag[v]) return fail(-kErrProbabilityConstraintCanNotUsedRelative);
    if (neighboringNodeDensity[v] != 1.0) return fail(-kErrProbabilityConstraintCanNotUsedNeighboring);
    if (usage == 2 || usage == 3) {
      r = checkLocalPdf(sp[v].localPdfImage);
      if (r || *error_) return r;
    }
  }
  return 0;
}

int InputChecks::checkScanAndTolerance(int nti, const double *maxScanFraction, bool perNode, real tolerance) {
  if (maxScanFraction == NULL) return fail(kAbsentMember);
  for (int t = 0; t < nti; t++) {
    const double f = maxScanFraction[t];
    if (perNode) {
      if (!(f >= ZARN_MIN_MAXSCANFRACTION_VARIABLE_TRANSFORM)) return fail(-kErrInvalidMaximalScanFractionVariableSmall);
      if (f > ZARN_MAX_MAXSCANFRACTION_VARIABLE_TRANSFORM) return fail(-kErrInvalidMaximalScanFractionVariableLarge);
    } else {
      if (!(f >= ZARN_MIN_MAXSCANFRACTION)) return fail(-kErrInvalidMaximalScanFractionMaxSmall);
      if (f > ZARN_MAX_MAXSCANFRACTION) return fail(-kErrInvalidMaximalScanFractionMaxLarge);
    }
  }
  if (!(tolerance >= ZARN_MIN_TOLERANCE)) return fail(-kErrInvalidToleranceToleranceTooSmall);
  if (tolerance > ZARN_MAX_TOLERANCE) return fail(-kErrInvalidToleranceToleranceTooLarge);
  return 0;
}

int InputChecks::checkPostProcessing(int n, int nvar, int nti, const int *nneighbor, const double *density,
                                     const real *threshold, const double *scan, real tolerance) {
  if (n < 0) return fail(-kErrInvalidNumberMaximalNumberPostLess0);
  if (n > ZARN_MAX_NPOSTPROCESSINGPATHMAX) return fail(-kErrInvalidNumberMaximalNumberPostTooLarge);
  if (n == 0) return 0;
  if (nneighbor == NULL || density == NULL || threshold == NULL || scan == NULL) return fail(kAbsentMember);
  for (int v = 0; v < nvar; v++) {
    if (nneighbor[v] < ZARN_MIN_NNEIGHBORINGNODE) return fail(-kErrPostProcessingInvalidMaximalNumberSmall);
    if (nneighbor[v] > ZARN_MAX_NNEIGHBORINGNODE) return fail(-kErrPostProcessingInvalidMaximalNumberLarge);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(density[v] >= ZARN_MIN_NEIGHBORINGNODE_DENSITY)) return fail(-kErrPostProcessingInvalidDensityNeighboringSmall);
    if (density[v] > ZARN_MAX_NEIGHBORINGNODE_DENSITY) return fail(-kErrPostProcessingInvalidDensityNeighboringLarge);
  }
  for (int v = 0; v < nvar; v++) {
    if (!(threshold[v] >= ZARN_MIN_DISTANCETHRESHOLD)) return fail(-kErrPostProcessingInvalidDistanceThresholdSmall);
    if (threshold[v] > ZARN_MAX_DISTANCETHRESHOLD) return fail(-kErrPostProcessingInvalidDistanceThresholdLarge);
  }
  for (int t = 0; t < nti; t++) {
    if (!(scan[t] >= ZARN_MIN_MAXSCANFRACTION)) return fail(-kErrPostProcessingInvalidMaximalScanSmall);
    if (scan[t] > ZARN_MAX_MAXSCANFRACTION) return fail(-kErrPostProcessingInvalidMaximalScanLarge);
  }
  if (!(tolerance >= ZARN_MIN_TOLERANCE)) return fail(-kErrPostProcessingInvalidTolerancePostSmall);
  if (tolerance > ZARN_MAX_TOLERANCE) return fail(-kErrPostProcessingInvalidTolerancePostLarge);
  return 0;
}

int InputChecks::checkPyramidLevels(int nvar, ZARN_PYRAMIDGENERALPARAMETERS *general, ZARN_PYRAMIDPARAMETERS *params,
                                    const int *distanceType, int *nlevelMax) {
  if (general == NULL || params == NULL) return fail(kAbsentMember);
  int r = afterSub(ZARNValidatePyramidGeneralParameters(general, pm_, cb_, error_));
  if (r || *error_) return r;
  int levels = 0;
  for (int v = 0; v < nvar; v++) {
    r = afterSub(ZARNValidatePyramidParameters(&params[v], pm_, cb_, error_));
    if (r || *error_) return r;
    if (params[v].nlevel > levels) levels = params[v].nlevel;
  }
  *nlevelMax = levels;
  if (levels != general->npyramidLevel) return fail(-kErrPyramidMaxNumberLevelOver);
  if (levels == 0) return 0;
  for (int v = 0; v < nvar; v++) {
    const ZARN_PYRAMIDPARAMETERS &pp = params[v];
    if (pp.nlevel <= 0) continue;
    const int type = enumValue(pp.pyramidType);
    if (type == PYRAMID_CONTINUOUS && distanceType[v] == 0) return fail(-kErrPyramidPyramidTypeNotConsistentContinuous);
    if ((type == PYRAMID_CATEGORICAL_AUTO || type == PYRAMID_CATEGORICAL_CUSTOM ||
         type == PYRAMID_CATEGORICAL_TO_CONTINUOUS) &&
        distanceType[v] > 0)
      return fail(-kErrPyramidPyramidTypeNotConsistentCategorical);
  }
  return 0;
}

}  // namespace zarn::detail
