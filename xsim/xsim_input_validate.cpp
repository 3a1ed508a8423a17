// Validation of a cross-section input and of its sub-inputs, serial and OpenMP forms: the
// checks of a simulation input applied to the global fields, the section parameters, and each
// sub-input on the grid of its own section type, completed in place.
#include "xsim/xsim_input_validate.h"
#include "xsim/xsim_input_validate.hpp"

#include <string.h>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/parallel.hpp"
#include "core/zarn_constants.h"
#include "siminput/input_checks.hpp"
#include "siminput/record_checks.hpp"
#include "siminput/search_radius.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsim_input_counts.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace {


// Checks and completes one sub-input against its parent. Its fields are named under scope
// `self` (the slot of the parent that holds it; none for a sub-input validated alone), those of
// the parent under scope `parentName` (none when the parent's validation runs this one; the
// parent's record type for a sub-input validated alone, whose paths are its own).
class SubValidator : public InputChecks {
 public:
  SubValidator(ZARN_XSUBSIMINPUT *sub, ZARN_XSIMINPUT *parent, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb,
               int *error, SimForm form, const char *self, const char *parentName)
      : InputChecks(pm, cb, error), sub_(sub), parent_(parent), self_(self), parentName_(parentName) {
    approx_.form = form;
  }

  int run() {
    if (sub_ == nullptr) return refuse(-kErrMemoryNotAllocated, "zarn_XSubSimInput", kNotSet);
    int r;
    {
      FieldScope scope(parentName_);
      // A parent no validation of its own has checked: the counts of what is read of it first.
      if (parentName_ != nullptr)
        if (int e = checkXSimRunCounts(*parent_, Nulls::kept)) return fail(e);
      if ((r = checkParent()) || *error_) return r;
    }
    FieldScope scope(self_);
    if (int e = checkXSubSimInputCounts(*sub_, Nulls::kept)) return fail(e);
    if (int e = checkSubInputHead(*sub_, *parent_)) return fail(e);
    if ((r = checkTrainImages()) || *error_) return r;
    if ((r = checkTrainImagePdf(sub_->pdfTrainImage, nti())) || *error_) return r;
    real rotMin[3] = {0.0, 0.0, 0.0}, rotMax[3] = {0.0, 0.0, 0.0};
    if ((r = checkTransformsOf(*sub_, ext_.hmin, ext_.hmax, rotMin, rotMax)) || *error_) return r;
    ext_.rotationIndex = rotationIndex(sub_->rotationUsage, rotMin, rotMax);
    if ((r = completeRadii()) || *error_) return r;

    if ((r = checkNeighboursOf(*sub_)) || *error_) return r;
    if ((r = checkSimAndPath(sub_->simAndPathParameters)) || *error_) return r;
    if ((r = checkDistanceThresholds(nvar(), sub_->distanceThreshold)) || *error_) return r;
    if ((r = checkSoftProbability(nvar(), sub_->softProbability, parent_->relativeDistanceFlag,
                                  sub_->neighboringNodeDensity)) ||
        *error_)
      return r;
    if ((r = checkScanAndToleranceOf(*sub_)) || *error_) return r;
    if ((r = checkPostProcessingOf(*sub_)) || *error_) return r;
    int nlevelMax = 0;
    if ((r = checkPyramidLevels(nvar(), sub_->pyramidGeneralParameters, sub_->pyramidParameters,
                                parent_->distanceType, &nlevelMax)) ||
        *error_)
      return r;
    if (nlevelMax > 0)
      for (int v = 0; v < nvar(); v++)
        if (sub_->softProbability[v].probabilityConstraintUsage != 0) {
          FieldScope constraint("softProbability", v);
          return refuse(-kErrPyramidUseProbabilityConstraintNot, "probabilityConstraintUsage",
                        "is %d, with pyramid levels", sub_->softProbability[v].probabilityConstraintUsage);
        }
    return 0;
  }

 private:
  ZARN_XSUBSIMINPUT *sub_;
  ZARN_XSIMINPUT *parent_;
  const char *self_, *parentName_;
  RangeApprox approx_;
  TransformExtremes ext_;

  int nvar() const { return sub_->nvar; }
  int nti() const { return sub_->ntrainImage; }

  // What the sub-input reads of its parent: the simulation grid, the mask and the per-variable
  // distances. A parent validated first has them all; a direct call may not.
  int checkParent() {
    ZARN_IMAGE *sim = parent_->simImage;
    if (sim == NULL) return refuse(kAbsentMember, "simImage", kNotSet);
    if (sim->grid == NULL) return refuse(kAbsentMember, "simImage.grid", kNotSet);
    if (parent_->distanceType == NULL) return refuse(kAbsentMember, "distanceType", kNotSet);
    if (parent_->relativeDistanceFlag == NULL) return refuse(kAbsentMember, "relativeDistanceFlag", kNotSet);
    grid_ = sim->grid;
    if (parent_->maskImageFlag) {
      ZARN_IMAGE *mask = parent_->maskImage;
      if (mask == NULL) return refuse(kAbsentMember, "maskImage", kNotSet);
      if (mask->grid == NULL) return refuse(kAbsentMember, "maskImage.grid", kNotSet);
      if (mask->var == NULL) return refuse(kAbsentMember, "maskImage.var", kNotSet);
      if (mask->grid->nxyz != grid_->nxyz)
        return refuse(kAbsentMember, "maskImage.grid.nxyz", "is %d, not simImage.grid.nxyz (%d)", mask->grid->nxyz,
                      grid_->nxyz);
      mask_ = mask;
    }
    return 0;
  }

  int checkTrainImages() {
    if (int e = checkSubInputTrainImageCount(*sub_)) return fail(e);
    if (sub_->trainImage == NULL) return refuse(kAbsentMember, "trainImage", kNotSet);
    for (int t = 0; t < nti(); t++) {
      // A section is simulated from other images only: the grid being filled is no pattern source.
      if (sub_->simGridAsTiFlag[t])
        return refuse(-kErrXSimSubSimSimulation, {"simGridAsTiFlag", t}, "is set");
      FieldScope scope("trainImage", t);
      int r = validateImage(&sub_->trainImage[t], 0);
      if (r || *error_) return r;
      if (sub_->trainImage[t].nvar != nvar())
        return refuse(-kErrNumberVariableSimulationGridTraining, "nvar", "is %d, not nvar (%d)",
                      sub_->trainImage[t].nvar, nvar());
    }
    return 0;
  }

  // Radii and anisotropy ratios on the grid of the section type.
  int completeRadii() {
    if (sub_->searchNeighborhoodParameters == NULL)
      return refuse(kAbsentMember, "searchNeighborhoodParameters", kNotSet);
    const int t = sub_->sectionType;
    const int nx = grid_->nx, ny = grid_->ny, nz = grid_->nz;
    const bool alongX = t == 0 || t == 1 || t == 5, alongY = t == 0 || t == 2 || t == 4,
               alongZ = t == 1 || t == 2 || t == 3;
    const RadiusInput view = {{alongX ? nx : 1, alongY ? ny : 1, alongZ ? nz : 1},
                              nvar(),
                              nti(),
                              sub_->trainImage,
                              NULL,
                              parent_->simImage,
                              parent_->distanceType,
                              sub_->searchNeighborhoodParameters};
    return completeSearchNeighborhoods(view, ext_, approx_, pm_, cb_, error_);
  }
};

// The sub-input of slot `slot` of its validated parent.
int validateSlot(ZARN_XSUBSIMINPUT *sub, ZARN_XSIMINPUT *parent, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb,
                 int *error, SimForm form, int slot) {
  *error = 0;
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    return SubValidator(sub, parent, pm, cb, error, form, kSubInputField[slot], nullptr).run();
  });
}

// A sub-input validated on its own: its fields named from the sub-input, its parent's under
// the parent's argument name.
int validateSub(ZARN_XSUBSIMINPUT *sub, ZARN_XSIMINPUT *parent, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb,
                int *error, SimForm form) {
  if (error == NULL) return -kErrMemoryNotAllocated;
  *error = 0;
  if (parent == NULL) {
    *error = -kErrXSimInputNull;
    return 0;
  }
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    return SubValidator(sub, parent, pm, cb, error, form, nullptr, "zarn_XSimInput").run();
  });
}

class Validator : public InputChecks {
 public:
  Validator(ZARN_XSIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, SimForm form)
      : InputChecks(pm, cb, error), in_(in), form_(form) {}

  int run() {
    int r;
    // Every count is held against its array before any array is read.
    if (int e = checkXSimInputCounts(*in_, Nulls::kept)) return fail(e);
    if ((r = checkNameAndImage(in_->simName, in_->simImage, in_->nvar)) || *error_) return r;
    if ((r = checkOutputs()) || *error_) return r;
    if ((r = checkMask(in_->maskImageFlag, in_->maskImage)) || *error_) return r;
    if ((r = checkDataOf(*in_)) || *error_) return r;
    if ((r = checkDistancesOf(*in_)) || *error_) return r;
    if ((r = checkRescalingOf(*in_, anySimGridAsTi())) || *error_) return r;
    if ((r = checkWeights(nvar(), in_->conditioningWeightFactor)) || *error_) return r;
    if ((r = checkSections()) || *error_) return r;
    return checkRealizationCount(in_->nrealization, 1);
  }

 private:
  ZARN_XSIMINPUT *in_;
  SimForm form_;

  int nvar() const { return in_->nvar; }

  int checkOutputs() {
    int r = checkOutputFiles(nvar(), in_->outputVarFlag, in_->formatStringVar, enumValue(in_->outputSimJob),
                             in_->outputSimImageFileName, in_->simImage);
    if (r || *error_) return r;
    const size_t maxName = ZARN_FILENAME_LENGTH - 1;
    // A random section path writes one map per realization: the name receives the realization
    // suffix in a buffer of the same size.
    if (in_->outputSectionTypeFlag && in_->outputSectionTypeFileName != NULL &&
        strlen(in_->outputSectionTypeFileName) + kRealizationSuffixLength > maxName)
      return refuseRealizationName(-kErrInvalidOutputSectionTypeFile, "outputSectionTypeFileName",
                                   in_->outputSectionTypeFileName);
    if (in_->outputSectionStepFlag && in_->outputSectionStepFileName != NULL &&
        strlen(in_->outputSectionStepFileName) + kRealizationSuffixLength > maxName)
      return refuseRealizationName(-kErrInvalidOutputSectionStepFile, "outputSectionStepFileName",
                                   in_->outputSectionStepFileName);
    if (in_->outputReportFlag && in_->outputReportFileName != NULL && strlen(in_->outputReportFileName) > maxName)
      return refuse(-kErrInvalidOutputReportFileNameTooLong_653, "outputReportFileName",
                    "is %zu characters long, above %zu", strlen(in_->outputReportFileName), maxName);
    return 0;
  }

  // Whether a training image of a sub-input is the simulation grid. Only flags whose count their
  // sub-input's check would pass are read: that check refuses the others in its turn.
  bool anySimGridAsTi() const {
    for (int k = 0; k < kNSectionType; k++) {
      const ZARN_XSUBSIMINPUT *s = subInputOf(*in_, k);
      if (s == NULL || !trainImageCountFits(s->ntrainImage) || s->simGridAsTiFlag == NULL) continue;
      for (int t = 0; t < s->ntrainImage; t++)
        if (s->simGridAsTiFlag[t]) return true;
    }
    return false;
  }

  int checkSections() {
    if (int e = checkSectionParametersSet(*in_)) return fail(e);
    int r;
    {
      FieldScope scope("XSectionParameters");
      r = afterSub(ZARNValidateXSectionParameters(in_->XSectionParameters, grid_->nx, grid_->ny, grid_->nz, error_));
      if (r || *error_) return r;
    }
    if (int e = checkSlotsOfMode(*in_)) return fail(e);
    const int mode = enumValue(in_->XSectionParameters->XSectionMode);
    for (int k = 0; k < kNSectionType; k++) {
      ZARN_XSUBSIMINPUT *sub = subInputOf(*in_, k);
      if (sub == NULL) continue;
      const bool needed = sectionModeHasType(mode, k);
      if (needed) {
        FieldScope scope(kSubInputField[k]);
        if (int e = checkSlotType(*sub, k)) return fail(e);
      }
      r = afterSub(validateSlot(sub, in_, pm_, cb_, error_, form_, k));
      if (r || *error_) return r;
      if (!needed && (r = warn(1010 + k)) != 0) return r;
    }
    return 0;
  }
};

// The serial and OpenMP forms, which compute the variogram ranges in the form given.
int validate(ZARN_XSIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, SimForm form) {
  return runValidation<Validator>(in, -kErrXSimInputNull, pm, cb, error, form);
}

}  // namespace

int zarn::detail::checkSectionParametersSet(const ZARN_XSIMINPUT &in) {
  if (in.XSectionParameters == NULL) return refuse(-kErrXSimSectionParametersNull, "XSectionParameters", kNotSet);
  return 0;
}

int zarn::detail::checkSlotsOfMode(const ZARN_XSIMINPUT &in) {
  const int mode = enumValue(in.XSectionParameters->XSectionMode);
  for (int k = 0; k < kNSectionType; k++)
    if (sectionModeHasType(mode, k) && subInputOf(in, k) == NULL)
      return refuse(-kErrXSimParametersXySection - k, kSubInputField[k], kNotSet);
  return 0;
}

int zarn::detail::checkSlotType(const ZARN_XSUBSIMINPUT &sub, int slot) {
  // The slot chooses the steps a sub-input serves and its section type the grid it is checked
  // on: in a slot the mode reads the two must agree. A slot the mode ignores serves no step, and
  // its sub-input is checked on its own type. A type outside the six is the sub-input's own
  // refusal.
  const int type = sub.sectionType;
  if ((unsigned)type <= 5 && type != slot)
    return refuse(-kErrXSimSubSimInvalid, "sectionType", "is %d (%s), not the type of its slot (%d, %s)", type,
                  kSectionTypeName[type], slot, kSectionTypeName[slot]);
  return 0;
}

int zarn::detail::checkSubInputHead(const ZARN_XSUBSIMINPUT &sub, const ZARN_XSIMINPUT &parent) {
  if ((unsigned)sub.sectionType > 5) return refuse(-kErrXSimSubSimInvalid, "sectionType", "is %d", sub.sectionType);
  if (sub.nvar != parent.nvar)
    return refuse(-kErrXSimSubSimNumber, "nvar", "is %d, not the nvar of the cross-section input (%d)", sub.nvar,
                  parent.nvar);
  return 0;
}

int zarn::detail::checkSubInputTrainImageCount(const ZARN_XSUBSIMINPUT &sub) {
  if (int e = trainImageCountRefusal(sub.ntrainImage)) return e;
  if (sub.simGridAsTiFlag == NULL) return refuse(kAbsentMember, "simGridAsTiFlag", kNotSet);
  return 0;
}

int zarn::detail::validateXSimInput(ZARN_XSIMINPUT *in, ZARN_PROGRESSMONITOR *pm, int (*cb)(ZARN_PROGRESSMONITOR *),
                                    int *error, SimForm form) {
  return validate(in, pm, cb, error, form);
}

extern "C" {

int ZARNValidateXSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_PROGRESSMONITOR *progressMonitor,
                          int (*callback)(ZARN_PROGRESSMONITOR *), int *inputError) {
  RefusalCall call;
  return validate(xSimInput, progressMonitor, callback, inputError, SimForm::serial(false));
}

int ZARNOMPValidateXSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_PROGRESSMONITOR *progressMonitor,
                             int (*callback)(ZARN_PROGRESSMONITOR *), int *inputError, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return refuseThreads(inputError, e);
  return validate(xSimInput, progressMonitor, callback, inputError, SimForm::omp(false, nth));
}

int ZARNValidateXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, ZARN_XSIMINPUT *xSimInput,
                             ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                             int *inputError) {
  RefusalCall call;
  return validateSub(xSubSimInput, xSimInput, progressMonitor, callback, inputError, SimForm::serial(false));
}

int ZARNOMPValidateXSubSimInput(ZARN_XSUBSIMINPUT *xSubSimInput, ZARN_XSIMINPUT *xSimInput,
                                ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                int *inputError, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return refuseThreads(inputError, e);
  return validateSub(xSubSimInput, xSimInput, progressMonitor, callback, inputError, SimForm::omp(false, nth));
}

}  // extern "C"
