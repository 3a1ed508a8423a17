// Validation of a simulation input, serial and OpenMP forms: one pass over the input in a fixed
// order that stops at the first failure and completes the input on the way.
#include "siminput/sim_input_validate.h"

#include <math.h>
#include <string.h>

#include <vector>

#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/pointset.h"
#include "core/text_stream.hpp"
#include "core/warn.hpp"
#include "core/zarn_constants.h"
#include "siminput/search_radius.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

// Code of an array, image or sub-record that the input's counts call for but that is absent.
constexpr int kAbsent = -kErrMemoryNotAllocated;

// Characters a run appends to the file name of a realization or a map: "_real", the
// realization on five digits and ".gslib".
constexpr size_t kRealizationSuffixLength = 16;

bool isMissing(real v) { return v == ZARN_MISSING_VALUE; }

// True when variable name n of a data image or point set gives values or bounds of a
// simulated variable: the same name, or a simulated name that begins with n less its "_min"
// or "_max" suffix.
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

// A per-variable format accepted by the image writers: one numeric conversion, and a single
// format (a ';' would make the writers cycle over pieces the variable does not have).
bool validFormat(const char *fmt) {
  if (fmt == NULL || fmt[0] != '%' || strchr(fmt, ';') != NULL) return false;
  std::vector<ValueFormat> formats;
  return parseFormatList(fmt, 1, &formats) == 0;
}

// The fields of one axis of homothety or one angle of rotation.
struct TransformAxis {
  BOOLEAN imageFlag;
  real *value;
  ZARN_IMAGE *image;
};

// Codes of one transform axis, in the order of the checks.
struct TransformCodes {
  int missingValue, grid, nvar, missingImage, low, high, inverted;
};

class Validator {
 public:
  Validator(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, int nth)
      : in_(in), pm_(pm), cb_(cb), error_(error) {
    approx_.nth = nth;
  }

  int run() {
    int r;
    if ((r = checkNameAndImage()) || *error_) return r;
    if ((r = checkOutputs()) || *error_) return r;
    if ((r = checkMask()) || *error_) return r;
    if ((r = checkTrainImages()) || *error_) return r;
    if ((r = checkTrainImagePdf()) || *error_) return r;
    if ((r = checkData()) || *error_) return r;
    if ((r = checkHomothety()) || *error_) return r;
    if ((r = checkRotation()) || *error_) return r;
    if ((r = checkDistances()) || *error_) return r;
    if ((r = checkSimGridAsTi()) || *error_) return r;
    ext_.rotationIndex = rotationIndex();
    if ((r = completeSearchNeighborhoods(in_, ext_, approx_, pm_, cb_, error_)) || *error_) return r;
    if ((r = checkNeighbours()) || *error_) return r;
    if ((r = checkRescaling()) || *error_) return r;
    if ((r = checkWeightsPathThreshold()) || *error_) return r;
    if ((r = checkSoftProbability()) || *error_) return r;
    if ((r = checkConnectivity()) || *error_) return r;
    if ((r = checkBlockData()) || *error_) return r;
    if ((r = checkScanAndTolerance()) || *error_) return r;
    if ((r = checkPostProcessing()) || *error_) return r;
    if ((r = checkPyramid()) || *error_) return r;
    return checkPyramidDataAndRealizations();
  }

 private:
  ZARN_SIMINPUT *in_;
  ZARN_PROGRESSMONITOR *pm_;
  ProgressCallback cb_;
  int *error_;
  RangeApprox approx_;
  TransformExtremes ext_;
  real rotMin_[3] = {0.0, 0.0, 0.0}, rotMax_[3] = {0.0, 0.0, 0.0};

  // Records an input error; validation then returns 0.
  int fail(int code) {
    *error_ = code;
    return 0;
  }
  bool aborted() const { return pm_ != nullptr && pm_->abortedJobFlag; }
  // After a sub-validation: its return value, then the abort flag; the caller then looks at
  // *error_.
  int afterSub(int ret) {
    if (ret) return ret;
    if (aborted()) return -kErrAbortedJob;
    return 0;
  }
  int warn(int code) { return issueWarning(pm_, cb_, code); }

  int nvar() const { return in_->nvar; }
  int nti() const { return in_->ntrainImage; }
  ZARN_GRID *simGrid() const { return in_->simImage->grid; }
  int nxyz() const { return in_->simImage->grid->nxyz; }
  // A cell is simulated where the mask, when used, is not 0.
  bool simulated(int i) const { return !in_->maskImageFlag || in_->maskImage->var[i] != 0.0; }
  bool anySimGridAsTi() const {
    for (int i = 0; i < nti(); i++)
      if (in_->simGridAsTiFlag[i]) return true;
    return false;
  }

  int validateImage(ZARN_IMAGE *img, int extraNameLength) {
    if (img == NULL) return fail(kAbsent);
    return afterSub(ZARNValidateImage(img, extraNameLength, error_));
  }

  // A point set, with the coordinates, names and values its counts call for.
  int validatePointSet(ZARN_POINTSET *ps) {
    if (ps->nvar >= 1 && ps->varName == NULL) return fail(kAbsent);
    int r = afterSub(ZARNValidatePointSet(ps, error_));
    if (r || *error_) return r;
    if (ps->npoint < 0 || (ps->npoint > 0 && (ps->x == NULL || ps->y == NULL || ps->z == NULL || ps->var == NULL)))
      return fail(kAbsent);
    return 0;
  }

  int checkNameAndImage() {
    const char *name = in_->simName;
    if (name == NULL) return fail(-kErrSimulationNameNotGivenSim);
    if (strnlen(name, ZARN_VARNAME_LENGTH) > ZARN_VARNAME_LENGTH - 1)
      return fail(-kErrInvalidSimulationNameSimName);
    // The name becomes a path prefix of the pyramid files: a separator is refused outright.
    if (strchr(name, '/') != NULL || strchr(name, '\\') != NULL)
      return -kErrInvalidSimulationNameCharacterForbidden;
    if (in_->simImage == NULL) return fail(kAbsent);
    int r = afterSub(ZARNValidateImage(in_->simImage, 10, error_));
    if (r) return r;
    if (*error_ == -621) return fail(-kErrInvalidNumberSimulationVariableLess);
    if (*error_) return 0;
    if (in_->nvar != in_->simImage->nvar) return fail(-kErrInvalidNumberVariableNvarInconsistent);
    if (in_->nvar > ZARN_MAX_NSIMVAR) return fail(-kErrInvalidNumberVariableNvarToo);
    return 0;
  }

  int checkOutputs() {
    const BOOLEAN *flag = in_->outputVarFlag;
    if (flag == NULL) return fail(kAbsent);
    bool any = false;
    for (int v = 0; v < nvar(); v++) any = any || flag[v];
    if (!any) {
      int r = warn(85);
      if (r) return r;
    }
    // Formats are used by every run that writes a file; an absent table means "%.10g".
    if (in_->formatStringVar != NULL)
      for (int v = 0; v < nvar(); v++)
        if (!validFormat(in_->formatStringVar[v])) return fail(-kErrInvalidFormatStringVarInvalid);
    const unsigned job = (unsigned)enumValue(in_->outputSimJob);
    if (job > 3) return fail(-kErrInvalidOutputSimJob);
    char **names = in_->outputSimImageFileName;
    const size_t maxName = ZARN_FILENAME_LENGTH - 1;
    if (job != OUTPUT_SIM_NO_FILE && names == NULL) return fail(kAbsent);
    if (job == OUTPUT_SIM_ALL_IN_ONE_FILE) {
      if (names[0] == NULL) return fail(kAbsent);
      if (strlen(names[0]) > maxName) return fail(-kErrInvalidOutputSimImageFile);
    } else if (job == OUTPUT_SIM_ONE_FILE_PER_VARIABLE) {
      int j = 0;
      for (int v = 0; v < nvar(); v++) {
        if (!flag[v]) continue;
        if (names[j] == NULL) return fail(kAbsent);
        if (strlen(names[j]) + 6 + strlen(in_->simImage->varName[v]) > maxName)
          return fail(-kErrInvalidOutputSimImageFile);
        j++;
      }
    } else if (job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
      if (names[0] == NULL) return fail(kAbsent);
      if (strlen(names[0]) + kRealizationSuffixLength > maxName) return fail(-kErrInvalidOutputSimImageFile);
    }
    // A map file name receives the realization suffix in a buffer of the same size.
    const struct {
      BOOLEAN flag;
      const char *name;
      int code;
    } maps[4] = {
        {in_->outputPathIndexFlag, in_->outputPathIndexFileName, -kErrInvalidOuputPathIndexFile},
        {in_->outputErrorFlag, in_->outputErrorFileName, -kErrInvalidOutputFileNameToo},
        {in_->outputTiGridNodeIndexFlag, in_->outputTiGridNodeIndexFileName, -kErrInvalidOuputTiGridNode},
        {in_->outputTiIndexFlag, in_->outputTiIndexFileName, -kErrInvalidOuputTiIndexFile}};
    for (const auto &m : maps)
      if (m.flag && m.name != NULL && strlen(m.name) + kRealizationSuffixLength > maxName) return fail(m.code);
    if (in_->outputReportFlag && in_->outputReportFileName != NULL && strlen(in_->outputReportFileName) > maxName)
      return fail(-kErrInvalidOutputReportFileNameTooLong_653);
    return 0;
  }

  int checkMask() {
    if (!in_->maskImageFlag) return 0;
    ZARN_IMAGE *mask = in_->maskImage;
    int r = validateImage(mask, 0);
    if (r || *error_) return r;
    if (ZARNCmpGrid(mask->grid, simGrid()) != 0) return fail(-kErrMaskGridImageSimulationGrid);
    if (mask->nvar != 1) return fail(-kErrMaskInvalidNumberVariableShould);
    bool any = false;
    for (int i = 0; i < nxyz(); i++) {
      const real m = mask->var[i];
      if (m != 0.0 && m != 1.0) return fail(-kErrMaskInvalidValueShould0);
      any = any || m == 1.0;
    }
    if (!any) return warn(90);
    return 0;
  }

  int checkTrainImages() {
    if (nti() < 1) return fail(-kErrInvalidNumberTrainingImageNtrainLess1);
    if (nti() > ZARN_MAX_NTRAINIMAGE) return fail(-kErrInvalidNumberTrainingImageNtrainTooLarge);
    if (in_->simGridAsTiFlag == NULL || in_->trainImage == NULL) return fail(kAbsent);
    int nflagged = 0;
    for (int i = 0; i < nti(); i++) {
      if (in_->simGridAsTiFlag[i]) {
        nflagged++;
        continue;
      }
      int r = validateImage(&in_->trainImage[i], 0);
      if (r || *error_) return r;
      if (in_->trainImage[i].nvar != nvar()) return fail(-kErrNumberVariableSimulationGridTraining);
    }
    if (nflagged > 1) return fail(-kErrSimulationGridUsedTrainingImage);
    return 0;
  }

  int checkTrainImagePdf() {
    if (nti() <= 1) return 0;
    ZARN_IMAGE *pdf = in_->pdfTrainImage;
    int r = validateImage(pdf, 0);
    if (r || *error_) return r;
    if (ZARNCmpGrid(pdf->grid, simGrid()) != 0) return fail(-kErrGridImagePdfTrainImage);
    if (pdf->nvar != nti()) return fail(-kErrInvalidNumberVariableImagePdf);
    const int n = nxyz();
    for (int i = 0; i < n; i++) {
      if (!simulated(i)) continue;
      real s = 0.0;
      for (int t = 0; t < nti(); t++) {
        const real p = pdf->var[(int64_t)t * n + i];
        if (p < 0.0) return fail(-kErrInvalidValueImagePdfTrainLess0);
        if (p > 1.0) return fail(-kErrInvalidValueImagePdfTrainGreater1);
        s += p;
      }
      if (fabs(s - 1.0) > ZARN_EPSILON_SOFT) return fail(-kErrInvalidImagePdfTrainImage);
    }
    return 0;
  }

  int checkData() {
    if (in_->ndataImage > 0 && in_->dataImage == NULL) return fail(kAbsent);
    for (int i = 0; i < in_->ndataImage; i++) {
      int r = validateImage(&in_->dataImage[i], 0);
      if (r || *error_) return r;
    }
    bool ignored = false;
    for (int i = 0; i < in_->ndataImage && !ignored; i++)
      for (int iv = 0; iv < in_->dataImage[i].nvar && !ignored; iv++)
        ignored = !matchesSimVariable(in_->dataImage[i].varName[iv], in_->simImage);
    if (ignored) {
      int r = warn(144);
      if (r) return r;
    }

    if (in_->ndataPointSet > 0 && in_->dataPointSet == NULL) return fail(kAbsent);
    for (int i = 0; i < in_->ndataPointSet; i++) {
      int r = validatePointSet(&in_->dataPointSet[i]);
      if (r || *error_) return r;
    }
    ignored = false;
    for (int i = 0; i < in_->ndataPointSet && !ignored; i++)
      for (int iv = 0; iv < in_->dataPointSet[i].nvar && !ignored; iv++)
        ignored = !matchesSimVariable(in_->dataPointSet[i].varName[iv], in_->simImage);
    if (ignored) return warn(143);
    return 0;
  }

  // One axis of homothety (withRange) or one angle of rotation: value or image form, with the
  // masked cells of an image set to missing; *lo and *hi receive the extremes.
  int checkTransformAxis(int usage, const TransformAxis &a, const TransformCodes &c, bool withRange, real *lo,
                         real *hi) {
    // Written so that a NaN ratio is refused as out of range.
    auto tooLow = [&](real v) { return withRange && !(v >= ZARN_MIN_HOMOTHETY_RATIO); };
    auto tooHigh = [&](real v) { return withRange && !(v <= ZARN_MAX_HOMOTHETY_RATIO); };
    if (!a.imageFlag) {
      if (a.value == NULL) return fail(kAbsent);
      if (usage == 1) {
        const real v = a.value[0];
        if (isMissing(v)) return fail(c.missingValue);
        if (tooLow(v)) return fail(c.low);
        if (tooHigh(v)) return fail(c.high);
        *lo = *hi = v;
      } else {
        const real l = a.value[0], h = a.value[1];
        if (isMissing(l) || isMissing(h)) return fail(c.missingValue);
        if (tooLow(l)) return fail(c.low);
        if (tooHigh(h)) return fail(c.high);
        if (l > h) return fail(c.inverted);
        *lo = l;
        *hi = h;
      }
      return 0;
    }
    ZARN_IMAGE *img = a.image;
    int r = validateImage(img, 0);
    if (r || *error_) return r;
    if (ZARNCmpGrid(img->grid, simGrid()) != 0) return fail(c.grid);
    if (img->nvar != usage) return fail(c.nvar);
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
      if (isMissing(l) || isMissing(h)) return fail(c.missingImage);
      if (tooLow(l)) return fail(c.low);
      if (tooHigh(h)) return fail(c.high);
      if (v1 != NULL && l > h) return fail(c.inverted);
      smallest = fmin(smallest, l);
      largest = fmax(largest, h);
    }
    *lo = smallest;
    *hi = largest;
    return 0;
  }

  int checkHomothety() {
    const int usage = in_->homothetyUsage;
    if ((unsigned)usage > 2) return fail(-kErrHomothetyInvalidIntegerUsageHomothety);
    if (usage == 0) return 0;
    const TransformAxis axes[3] = {
        {in_->homothetyXRatioImageFlag, in_->homothetyXRatioValue, in_->homothetyXRatioImage},
        {in_->homothetyYRatioImageFlag, in_->homothetyYRatioValue, in_->homothetyYRatioImage},
        {in_->homothetyZRatioImageFlag, in_->homothetyZRatioValue, in_->homothetyZRatioImage}};
    for (int a = 0; a < 3; a++) {
      const TransformCodes c = {-1725 - a, -1703 - a, -1706 - a, -1720 - a, -1709 - a, -1712 - a, -1715 - a};
      int r = checkTransformAxis(usage, axes[a], c, true, &ext_.hmin[a], &ext_.hmax[a]);
      if (r || *error_) return r;
    }
    return 0;
  }

  int checkRotation() {
    const int usage = in_->rotationUsage;
    if ((unsigned)usage > 2) return fail(-kErrRotationInvalidIntegerUsageRotation);
    if (usage == 0) return 0;
    const TransformAxis axes[3] = {
        {in_->rotationAzimuthImageFlag, in_->rotationAzimuthValue, in_->rotationAzimuthImage},
        {in_->rotationDipImageFlag, in_->rotationDipValue, in_->rotationDipImage},
        {in_->rotationPlungeImageFlag, in_->rotationPlungeValue, in_->rotationPlungeImage}};
    for (int a = 0; a < 3; a++) {
      const TransformCodes c = {-1825 - a, -1803 - a, -1806 - a, -1820 - a, 0, 0, -1815 - a};
      int r = checkTransformAxis(usage, axes[a], c, false, &rotMin_[a], &rotMax_[a]);
      if (r || *error_) return r;
    }
    return 0;
  }

  // A + 2 D + 4 P: which angles may differ from 0 (a NaN counts as not 0).
  int rotationIndex() const {
    if (in_->rotationUsage == 0) return 0;
    int index = 0;
    for (int a = 0; a < 3; a++)
      if (rotMin_[a] != 0.0 || rotMax_[a] != 0.0) index += 1 << a;
    return index;
  }

  int checkDistances() {
    if (in_->trainValueRangeExtensionMax > ZARN_MAX_TRAINVALUERANGEEXTENSIONMAX)
      return fail(-kErrInvalidMaximalExtensionTrainingValues);
    if ((unsigned)enumValue(in_->normalizingType) > 2) return fail(-kErrInvalidNormalizingType);
    if (in_->distanceType == NULL || in_->relativeDistanceFlag == NULL || in_->powerLpDistance == NULL ||
        in_->powerLpDistanceInv == NULL)
      return fail(kAbsent);
    for (int v = 0; v < nvar(); v++) {
      const int type = in_->distanceType[v];
      if ((unsigned)type >= ZARN_NB_AVAILABLE_DISTANCE) return fail(-kErrInvalidDistanceType);
      if (type == 0 && in_->relativeDistanceFlag[v]) return fail(-kErrInvalidDistanceTypeRelativeDistance);
      if (type == 3) {
        const double p = in_->powerLpDistance[v];
        if (!(p > 0.0)) return fail(-kErrInvalidPowerLPDistance);
        if (fabs(p * in_->powerLpDistanceInv[v] - 1.0) > ZARN_EPSILON)
          return fail(-kErrInvalidPowerInverseLP);
      }
    }
    return 0;
  }

  int checkSimGridAsTi() {
    if (in_->searchNeighborhoodParameters == NULL) return fail(kAbsent);
    if (!anySimGridAsTi()) return 0;
    for (int v = 0; v < nvar(); v++) {
      const int mode = in_->searchNeighborhoodParameters[v].radiusMode;
      if (mode >= SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT && mode <= SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ)
        return fail(-kErrInvalidSearchNeighborhoodParametersRadiusSet);
    }
    return 0;
  }

  int checkNeighbours() {
    if (in_->nneighboringNode == NULL || in_->maxPropInequalityNode == NULL || in_->neighboringNodeDensity == NULL)
      return fail(kAbsent);
    for (int v = 0; v < nvar(); v++) {
      if (in_->nneighboringNode[v] < ZARN_MIN_NNEIGHBORINGNODE)
        return fail(-kErrInvalidMaximalNumberNeighboringNodesSmall);
      if (in_->nneighboringNode[v] > ZARN_MAX_NNEIGHBORINGNODE)
        return fail(-kErrInvalidMaximalNumberNeighboringNodesLarge);
    }
    for (int v = 0; v < nvar(); v++) {
      if (!(in_->maxPropInequalityNode[v] >= ZARN_MIN_MAX_PROP_INEQUALITY_NODE))
        return fail(-kErrInvalidMaximalProportionNodesInequalitySmall);
      if (in_->maxPropInequalityNode[v] > ZARN_MAX_MAX_PROP_INEQUALITY_NODE)
        return fail(-kErrInvalidMaximalProportionNodesInequalityLarge);
    }
    for (int v = 0; v < nvar(); v++) {
      if (!(in_->neighboringNodeDensity[v] >= ZARN_MIN_NEIGHBORINGNODE_DENSITY))
        return fail(-kErrInvalidDensityNeighboringNodesTooSmall);
      if (in_->neighboringNodeDensity[v] > ZARN_MAX_NEIGHBORINGNODE_DENSITY)
        return fail(-kErrInvalidDensityNeighboringNodesTooLarge);
    }
    return 0;
  }

  int checkRescaling() {
    if (in_->rescalingMode == NULL || in_->rescalingTargetMin == NULL || in_->rescalingTargetMax == NULL ||
        in_->rescalingTargetMean == NULL || in_->rescalingTargetLength == NULL)
      return fail(kAbsent);
    const bool simGridAsTi = anySimGridAsTi();
    for (int v = 0; v < nvar(); v++) {
      const int mode = enumValue(in_->rescalingMode[v]);
      const bool categorical = in_->distanceType[v] == 0, relative = in_->relativeDistanceFlag[v] != 0;
      if (mode == RESCALING_MIN_MAX) {
        if (categorical) return fail(-kErrInvalidRescalingModeRescalingMinCompatibleDistance);
        if (relative) return fail(-kErrInvalidRescalingModeRescalingMinCompatibleRelative);
        if (simGridAsTi) return fail(-kErrInvalidRescalingModeRescalingMinAllowed);
        if (!(in_->rescalingTargetMax[v] - in_->rescalingTargetMin[v] >= ZARN_MIN_TARGET_INTERVAL_LENGTH))
          return fail(-kErrInvalidTargetIntervalRescalingModeMin);
      } else if (mode == RESCALING_MEAN_LENGTH) {
        if (categorical) return fail(-kErrInvalidRescalingModeRescalingMeanCompatibleDistance);
        if (relative) return fail(-kErrInvalidRescalingModeRescalingMeanCompatibleRelative);
        if (simGridAsTi) return fail(-kErrInvalidRescalingModeRescalingMeanAllowed);
        if (!(in_->rescalingTargetLength[v] >= ZARN_MIN_TARGET_INTERVAL_LENGTH))
          return fail(-kErrInvalidTargetIntervalRescalingModeMean);
      } else if (mode != RESCALING_NONE) {
        return fail(-kErrInvalidRescalingMode);
      }
    }
    return 0;
  }

  int checkWeightsPathThreshold() {
    if (in_->conditioningWeightFactor == NULL || in_->distanceThreshold == NULL) return fail(kAbsent);
    for (int v = 0; v < nvar(); v++)
      if (!(in_->conditioningWeightFactor[v] > 0.0)) return fail(-kErrInvalidWeightFactorConditioningData);
    if (in_->simAndPathParameters == NULL) return fail(kAbsent);
    int r = afterSub(ZARNValidateSimAndPathParameters(in_->simAndPathParameters, error_));
    if (r || *error_) return r;
    for (int v = 0; v < nvar(); v++) {
      if (!(in_->distanceThreshold[v] >= ZARN_MIN_DISTANCETHRESHOLD))
        return fail(-kErrInvalidDistanceThresholdDistanceThresholdSmall);
      if (in_->distanceThreshold[v] > ZARN_MAX_DISTANCETHRESHOLD)
        return fail(-kErrInvalidDistanceThresholdDistanceThresholdLarge);
    }
    return 0;
  }

  // The local pdf of one variable at every simulated cell: all missing, or proportions in
  // [0, 1] summing to 1 (a sum within 0.01 of 1 is renormalised).
  int checkLocalPdf(ZARN_IMAGE *img) {
    if (ZARNCmpGrid(img->grid, simGrid()) != 0) return fail(-kErrProbabilityConstraintGridImageLocal);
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
      if (fabs(d) > ZARN_TOLEREANCE_ON_SUM_SOFT_PROBABILITY)
        return fail(-kErrProbabilityConstraintInvalidImageLocal);
      const real inv = 1.0 / s;
      for (int k = 0; k < c; k++) p(k) *= inv;
    }
    return 0;
  }

  int checkSoftProbability() {
    if (in_->softProbability == NULL) return fail(kAbsent);
    for (int v = 0; v < nvar(); v++) {
      ZARN_SOFTPROBABILITY *sp = &in_->softProbability[v];
      int r = afterSub(ZARNValidateSoftProbability(sp, pm_, cb_, error_));
      if (r || *error_) return r;
      const int usage = sp->probabilityConstraintUsage;
      if (usage == 0) continue;
      if (in_->relativeDistanceFlag[v]) return fail(-kErrProbabilityConstraintCanNotUsedRelative);
      if (in_->neighboringNodeDensity[v] != 1.0) return fail(-kErrProbabilityConstraintCanNotUsedNeighboring);
      if (usage == 2 || usage == 3) {
        r = checkLocalPdf(sp->localPdfImage);
        if (r || *error_) return r;
      }
    }
    return 0;
  }

  int checkConnectivity() {
    if (in_->connectivity == NULL) return fail(kAbsent);
    bool any = false;
    for (int v = 0; v < nvar(); v++) {
      ZARN_CONNECTIVITY *c = &in_->connectivity[v];
      int r = afterSub(ZARNValidateConnectivity(c, error_));
      if (r || *error_) return r;
      if (c->connectivityConstraintUsage == 0) continue;
      any = true;
      for (int iv = 0; iv < in_->simImage->nvar; iv++)
        if (strcmp(c->varName, in_->simImage->varName[iv]) == 0)
          return fail(-kErrConnectivityConstraintInvalidVarNameSame);
      if (in_->relativeDistanceFlag[v]) return fail(-kErrConnectivityConstraintCanNotUsedVariable);
    }
    if (nti() > 1 && any) return fail(-kErrConnectivityConstraintCanNotUsedMultiple);
    return 0;
  }

  int checkBlockData() {
    if (in_->blockData == NULL) return fail(kAbsent);
    ZARN_GRID *g = simGrid();
    for (int v = 0; v < nvar(); v++) {
      ZARN_BLOCKDATA *b = &in_->blockData[v];
      int r = afterSub(ZARNValidateBlockData(b, pm_, cb_, error_));
      if (r || *error_) return r;
      if (b->blockDataUsage == 0) continue;
      if (in_->distanceType[v] == 0) {
        if ((r = warn(150)) != 0) return r;
      } else if (enumValue(in_->normalizingType) != NORMALIZING_LINEAR) {
        return fail(-kErrBlockDataUseBlockData);
      }
      for (int k = 0; k < b->nblock; k++) {
        for (int j = 0; j < b->nnode[k]; j++) {
          const int ix = b->ix[k][j], iy = b->iy[k][j], iz = b->iz[k][j];
          if (ix < 0) return fail(-kErrBlockDataInvalidXIndexNegative);
          if (ix >= g->nx) return fail(-kErrBlockDataInvalidXIndexGreaterEqual);
          if (iy < 0) return fail(-kErrBlockDataInvalidYIndexNegative);
          if (iy >= g->ny) return fail(-kErrBlockDataInvalidYIndexGreaterEqual);
          if (iz < 0) return fail(-kErrBlockDataInvalidZIndexNegative);
          if (iz >= g->nz) return fail(-kErrBlockDataInvalidZIndexGreaterEqual);
          if (!simulated((int)(ix + (int64_t)g->nx * (iy + (int64_t)g->ny * iz))))
            return fail(-kErrBlockDataInvalidNodeBlock);
        }
        if (isMissing(b->value[k])) return fail(-kErrBlockDataInvalidBlockData);
      }
    }
    return 0;
  }

  int checkScanAndTolerance() {
    if (in_->maxScanFraction == NULL) return fail(kAbsent);
    const bool perNode = in_->homothetyUsage == 2 || in_->rotationUsage == 2;
    for (int t = 0; t < nti(); t++) {
      const double f = in_->maxScanFraction[t];
      if (perNode) {
        if (!(f >= ZARN_MIN_MAXSCANFRACTION_VARIABLE_TRANSFORM))
          return fail(-kErrInvalidMaximalScanFractionVariableSmall);
        if (f > ZARN_MAX_MAXSCANFRACTION_VARIABLE_TRANSFORM)
          return fail(-kErrInvalidMaximalScanFractionVariableLarge);
      } else {
        if (!(f >= ZARN_MIN_MAXSCANFRACTION)) return fail(-kErrInvalidMaximalScanFractionMaxSmall);
        if (f > ZARN_MAX_MAXSCANFRACTION) return fail(-kErrInvalidMaximalScanFractionMaxLarge);
      }
    }
    if (!(in_->tolerance >= ZARN_MIN_TOLERANCE)) return fail(-kErrInvalidToleranceToleranceTooSmall);
    if (in_->tolerance > ZARN_MAX_TOLERANCE) return fail(-kErrInvalidToleranceToleranceTooLarge);
    return 0;
  }

  int checkPostProcessing() {
    const int n = in_->npostProcessingPathMax;
    if (n < 0) return fail(-kErrInvalidNumberMaximalNumberPostLess0);
    if (n > ZARN_MAX_NPOSTPROCESSINGPATHMAX) return fail(-kErrInvalidNumberMaximalNumberPostTooLarge);
    if (n == 0) return 0;
    if (in_->postProcessingNneighboringNode == NULL || in_->postProcessingNeighboringNodeDensity == NULL ||
        in_->postProcessingDistanceThreshold == NULL || in_->postProcessingMaxScanFraction == NULL)
      return fail(kAbsent);
    for (int v = 0; v < nvar(); v++) {
      if (in_->postProcessingNneighboringNode[v] < ZARN_MIN_NNEIGHBORINGNODE)
        return fail(-kErrPostProcessingInvalidMaximalNumberSmall);
      if (in_->postProcessingNneighboringNode[v] > ZARN_MAX_NNEIGHBORINGNODE)
        return fail(-kErrPostProcessingInvalidMaximalNumberLarge);
    }
    for (int v = 0; v < nvar(); v++) {
      if (!(in_->postProcessingNeighboringNodeDensity[v] >= ZARN_MIN_NEIGHBORINGNODE_DENSITY))
        return fail(-kErrPostProcessingInvalidDensityNeighboringSmall);
      if (in_->postProcessingNeighboringNodeDensity[v] > ZARN_MAX_NEIGHBORINGNODE_DENSITY)
        return fail(-kErrPostProcessingInvalidDensityNeighboringLarge);
    }
    for (int v = 0; v < nvar(); v++) {
      if (!(in_->postProcessingDistanceThreshold[v] >= ZARN_MIN_DISTANCETHRESHOLD))
        return fail(-kErrPostProcessingInvalidDistanceThresholdSmall);
      if (in_->postProcessingDistanceThreshold[v] > ZARN_MAX_DISTANCETHRESHOLD)
        return fail(-kErrPostProcessingInvalidDistanceThresholdLarge);
    }
    for (int t = 0; t < nti(); t++) {
      if (!(in_->postProcessingMaxScanFraction[t] >= ZARN_MIN_MAXSCANFRACTION))
        return fail(-kErrPostProcessingInvalidMaximalScanSmall);
      if (in_->postProcessingMaxScanFraction[t] > ZARN_MAX_MAXSCANFRACTION)
        return fail(-kErrPostProcessingInvalidMaximalScanLarge);
    }
    if (!(in_->postProcessingTolerance >= ZARN_MIN_TOLERANCE))
      return fail(-kErrPostProcessingInvalidTolerancePostSmall);
    if (in_->postProcessingTolerance > ZARN_MAX_TOLERANCE)
      return fail(-kErrPostProcessingInvalidTolerancePostLarge);
    return 0;
  }

  int checkPyramid() {
    if (in_->pyramidGeneralParameters == NULL || in_->pyramidParameters == NULL) return fail(kAbsent);
    int r = afterSub(ZARNValidatePyramidGeneralParameters(in_->pyramidGeneralParameters, pm_, cb_, error_));
    if (r || *error_) return r;
    int nlevelMax = 0;
    for (int v = 0; v < nvar(); v++) {
      r = afterSub(ZARNValidatePyramidParameters(&in_->pyramidParameters[v], pm_, cb_, error_));
      if (r || *error_) return r;
      if (in_->pyramidParameters[v].nlevel > nlevelMax) nlevelMax = in_->pyramidParameters[v].nlevel;
    }
    if (nlevelMax != in_->pyramidGeneralParameters->npyramidLevel)
      return fail(-kErrPyramidMaxNumberLevelOver);
    if (nlevelMax == 0) {
      if (in_->ndataImageInPyramid > 0 || in_->ndataPointSetInPyramid > 0)
        return fail(-kErrPyramidUseConditioningDataPyramid);
      return 0;
    }
    for (int v = 0; v < nvar(); v++) {
      const ZARN_PYRAMIDPARAMETERS &pp = in_->pyramidParameters[v];
      if (pp.nlevel <= 0) continue;
      const int type = enumValue(pp.pyramidType);
      if (type == PYRAMID_CONTINUOUS && in_->distanceType[v] == 0)
        return fail(-kErrPyramidPyramidTypeNotConsistentContinuous);
      if ((type == PYRAMID_CATEGORICAL_AUTO || type == PYRAMID_CATEGORICAL_CUSTOM ||
           type == PYRAMID_CATEGORICAL_TO_CONTINUOUS) &&
          in_->distanceType[v] > 0)
        return fail(-kErrPyramidPyramidTypeNotConsistentCategorical);
    }
    for (int v = 0; v < nvar(); v++)
      if (in_->connectivity[v].connectivityConstraintUsage > 2)
        return fail(-kErrPyramidUseConnectivityConstraintConnectivity);
    for (int v = 0; v < nvar(); v++)
      if (in_->softProbability[v].probabilityConstraintUsage != 0)
        return fail(-kErrPyramidUseProbabilityConstraintNot);
    for (int v = 0; v < nvar(); v++)
      if (in_->blockData[v].blockDataUsage != 0) return fail(-kErrPyramidUseBlockDataNot);
    return 0;
  }

  int checkPyramidDataAndRealizations() {
    if (in_->ndataImageInPyramid > 0 && in_->dataImageInPyramid == NULL) return fail(kAbsent);
    for (int i = 0; i < in_->ndataImageInPyramid; i++) {
      int r = validateImage(&in_->dataImageInPyramid[i], 0);
      if (r || *error_) return r;
    }
    if (in_->ndataPointSetInPyramid > 0 && in_->dataPointSetInPyramid == NULL) return fail(kAbsent);
    for (int i = 0; i < in_->ndataPointSetInPyramid; i++) {
      int r = validatePointSet(&in_->dataPointSetInPyramid[i]);
      if (r || *error_) return r;
    }
    if (in_->nrealization > ZARN_MAX_NREALIZATION) return fail(-kErrInvalidNumberRealizationsNrealizationToo);
    return 0;
  }
};

// The serial and OpenMP forms: nth 0 computes the variogram ranges serially.
int validate(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, int nth) {
  if (error == NULL) return -kErrMemoryNotAllocated;
  *error = 0;
  if (in == NULL) {
    *error = -kErrSimInputNull;
    return 0;
  }
  try {
    return Validator(in, pm, cb, error, nth).run();
  } catch (...) {
    return -kErrMemoryAllocationMalloc;
  }
}

}  // namespace

extern "C" {

int ZARNValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                         int (*callback)(ZARN_PROGRESSMONITOR *), int *error) {
  return validate(simInput, progressMonitor, callback, error, 0);
}

int ZARNOMPValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                            int (*callback)(ZARN_PROGRESSMONITOR *), int *error, int nth) {
  // The entry point has refused nth < 1 already; a direct caller still gets one thread.
  return validate(simInput, progressMonitor, callback, error, nth < 1 ? 1 : nth);
}

}  // extern "C"
