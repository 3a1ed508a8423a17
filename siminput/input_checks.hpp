// Internal C++ checks shared by the validations of simulation inputs (the standard input and the
// cross-section input with its sub-inputs): each check takes the fields it looks at, so that
// every input form runs the same rule in its own order.
#ifndef ZARN_INPUT_CHECKS_HPP
#define ZARN_INPUT_CHECKS_HPP

#include "core/abort_check.hpp"
#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/grid.h"
#include "core/image.h"
#include "core/pointset.h"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "core/zarn_constants.h"
#include "core/zarn_types.h"
#include "neighbourhood/sim_and_path_parameters.h"
#include "siminput/siminput_io.hpp"
#include "siminput/pyramid_parameters.h"
#include "siminput/soft_probability.h"
#include "siminput/transform_axes.hpp"

namespace zarn::detail {

// Code of an array, image or sub-record that the input's counts call for but that is absent.
constexpr int kAbsentMember = -codes::kErrMemoryNotAllocated;

// Characters a run appends to the file name of a realization or a map: "_real", the
// realization on five digits and ".gslib".
constexpr size_t kRealizationSuffixLength = 16;

// A per-variable format accepted by the image writers: one numeric conversion, and a single
// format (a ';' would make the writers cycle over pieces the variable does not have).
bool validFormat(const char *fmt);

// True when variable name n of a data image or point set gives values or bounds of a
// simulated variable of sim.
bool matchesSimVariable(const char *n, ZARN_IMAGE *sim);

// Whether the reduction steps and the per-level factors a run with pyramid levels reads are
// there (always true without levels).
bool pyramidArraysPresent(const ZARN_PYRAMIDGENERALPARAMETERS *g);

// The fields of one axis of homothety or one angle of rotation, with the names of the value
// array and of the image in the record.
struct TransformAxis {
  BOOLEAN imageFlag;
  real *value;
  ZARN_IMAGE *image;
  const char *valueName;
  const char *imageName;
};

// The six transform axes of a record, homothety along x, y, z then rotation by azimuth, dip and
// plunge.
#define ZARN_TRANSFORM_AXIS_OF(usage, axis, usageCode, note, r) \
  {(r).axis##ImageFlag, (r).axis##Value, (r).axis##Image, #axis "Value", #axis "Image"},
template <class R>
void transformAxesOf(R &in, TransformAxis axes[6]) {
  const TransformAxis all[6] = {ZARN_TRANSFORM_AXES(ZARN_TRANSFORM_AXIS_OF, in)};
  for (int k = 0; k < 6; k++) axes[k] = all[k];
}
#undef ZARN_TRANSFORM_AXIS_OF

// One validation pass: the monitor, its callback and the error slot, and the simulation grid
// with the mask that tells the simulated cells. A check records the first input error in
// *error and returns 0; a non-zero return is a system failure that ends the validation.
class InputChecks {
 public:
  InputChecks(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error) : pm_(pm), cb_(cb), error_(error) {}

 protected:
  ZARN_PROGRESSMONITOR *pm_;
  ProgressCallback cb_;
  int *error_;
  ZARN_GRID *grid_ = nullptr;        // simulation grid, set once the simulation image is valid
  const ZARN_IMAGE *mask_ = nullptr; // mask of the simulated cells, NULL without mask

  // Keeps code, recorded by a sub-check, as the pass's input error; returns 0.
  int fail(int code) {
    *error_ = code;
    return 0;
  }
  // The way a check of the pass records its refusal: as zarn::detail::refuse, the code kept as
  // the pass's input error; returns 0, so that a check reads `return refuse(code, "nvar", ...)`.
  // Declared with printf's format check, as the free refuse (argument 1 is this).
  int refuse(int code, Field field, const char *what, ...) __attribute__((format(printf, 4, 5)));
  // Refuses a grid g (field "grid" of the image in scope) that differs from the simulation
  // grid, naming the first member that differs.
  int refuseGrid(int code, const ZARN_GRID *g);
  // Refuses a map or realization file name (field) too long for the realization suffix.
  int refuseRealizationName(int code, Field field, const char *fileName);
  // After a sub-validation: its return value, then the abort flag; the caller then looks at
  // *error_.
  int afterSub(int ret) { return checked(ret, pm_); }
  int warn(int code) { return issueWarning(pm_, cb_, code); }
  int nxyz() const { return grid_->nxyz; }
  // A cell is simulated where the mask, when used, is not 0.
  bool simulated(int i) const { return mask_ == nullptr || mask_->var[i] != 0.0; }

  // An image or a point set of the input, its fields named under the scope the caller opens
  // for it; an absent image is the scope itself.
  int validateImage(ZARN_IMAGE *img, int extraNameLength);
  int validatePointSet(ZARN_POINTSET *ps);

  // Name, simulation image and variable count; sets the simulation grid.
  int checkNameAndImage(const char *name, ZARN_IMAGE *simImage, int nvar);
  // The simulation image and the variable count, as checkNameAndImage checks them after the name.
  int checkSimImage(ZARN_IMAGE *simImage, int nvar);
  // Output flags (warning 85), formats and the realization file names of the output job.
  int checkOutputFiles(int nvar, const BOOLEAN *flag, char **format, int job, char **names,
                       const ZARN_IMAGE *simImage);
  // An array of the input or its per-variable records (field), present.
  int checkPresent(const void *array, const char *field);
  // The number of realizations, least .. ZARN_MAX_NREALIZATION: a single-grid run takes 0 (a
  // negative count would give an output record that no reader accepts; zero stays a run that
  // simulates nothing), a cross-section run 1 (without realization it would report success
  // having simulated nothing).
  int checkRealizationCount(int n, int least);
  // The number of training images, 1 .. ZARN_MAX_NTRAINIMAGE.
  int checkTrainImageCount(int nti);
  // A count n of data images or point sets (field), not below 0 (code, its code above the records
  // given), and their array (recordsField) present when n is positive.
  int checkDataRecords(int n, const void *records, int code, const char *field, const char *recordsField);
  // The range extension of the training values and the normalizing type.
  int checkRangeAndNormalizing(real trainValueRangeExtensionMax, int normalizingType);
  // The mask on the simulation grid; sets the mask of the simulated cells.
  int checkMask(BOOLEAN maskImageFlag, ZARN_IMAGE *mask);
  // Data images and point sets, with warnings 144 and 143 for ignored variables.
  int checkData(int ndataImage, ZARN_IMAGE *dataImage, int ndataPointSet, ZARN_POINTSET *dataPointSet,
                ZARN_IMAGE *simImage);
  // The probability maps that choose the training image at every simulated cell.
  int checkTrainImagePdf(ZARN_IMAGE *pdf, int nti);
  // The usage of homothety (homothety) or rotation.
  int checkTransformUsage(bool homothety, int usage);
  // The values of an axis given by values, present.
  int checkTransformValues(const TransformAxis &a);
  // Homothety (withRange) or rotation: usage, then each axis; lo and hi receive the extremes.
  int checkTransforms(bool homothety, int usage, const TransformAxis axes[3], real lo[3], real hi[3]);
  // A + 2 D + 4 P: which angles may differ from 0 (a NaN counts as not 0).
  static int rotationIndex(int usage, const real lo[3], const real hi[3]);
  // Range extension, normalizing type and the distance of every variable.
  int checkDistances(int nvar, real trainValueRangeExtensionMax, int normalizingType, const int *distanceType,
                     const BOOLEAN *relativeDistanceFlag, const double *powerLpDistance,
                     const double *powerLpDistanceInv);
  // Rescaling modes and targets; simGridAsTi tells whether a training image is the grid itself.
  int checkRescaling(int nvar, const ZARN_RESCALINGMODE *rescalingMode, const real *targetMin, const real *targetMax,
                     const real *targetMean, const real *targetLength, const int *distanceType,
                     const BOOLEAN *relativeDistanceFlag, bool simGridAsTi);
  int checkWeights(int nvar, const real *conditioningWeightFactor);
  int checkNeighbours(int nvar, const int *nneighboringNode, const double *maxPropInequalityNode,
                      const double *neighboringNodeDensity);
  int checkSimAndPath(ZARN_SIMANDPATHPARAMETERS *p);
  int checkDistanceThresholds(int nvar, const real *distanceThreshold);
  // Probability constraints of every variable, their local pdfs renormalised in place.
  int checkSoftProbability(int nvar, ZARN_SOFTPROBABILITY *sp, const BOOLEAN *relativeDistanceFlag,
                           const double *neighboringNodeDensity);
  int checkScanAndTolerance(int nti, const double *maxScanFraction, bool perNodeTransform, real tolerance);
  int checkPostProcessing(int n, int nvar, int nti, const int *nneighbor, const double *density,
                          const real *threshold, const double *scan, real tolerance);
  // Pyramid settings, the level count over the variables and the pyramid types against the
  // distance types; *nlevelMax receives the level count.
  int checkPyramidLevels(int nvar, ZARN_PYRAMIDGENERALPARAMETERS *general, ZARN_PYRAMIDPARAMETERS *params,
                         const int *distanceType, int *nlevelMax);

  // The checks above on the fields that the simulation input and the cross-section records
  // hold under the same names.

  // Data images and point sets of a run-wide record.
  template <class R>
  int checkDataOf(R &in) {
    return checkData(in.ndataImage, in.dataImage, in.ndataPointSet, in.dataPointSet, in.simImage);
  }
  // Range extension, normalizing type and distances of a run-wide record.
  template <class R>
  int checkDistancesOf(R &in) {
    return checkDistances(in.nvar, in.trainValueRangeExtensionMax, enumValue(in.normalizingType), in.distanceType,
                          in.relativeDistanceFlag, in.powerLpDistance, in.powerLpDistanceInv);
  }
  // Rescaling of a run-wide record.
  template <class R>
  int checkRescalingOf(R &in, bool simGridAsTi) {
    return checkRescaling(in.nvar, in.rescalingMode, in.rescalingTargetMin, in.rescalingTargetMax,
                          in.rescalingTargetMean, in.rescalingTargetLength, in.distanceType, in.relativeDistanceFlag,
                          simGridAsTi);
  }
  // Homothety, then rotation; hlo/hhi and rlo/rhi receive the extremes of each.
  template <class R>
  int checkTransformsOf(R &in, real hlo[3], real hhi[3], real rlo[3], real rhi[3]) {
    TransformAxis axes[6];
    transformAxesOf(in, axes);
    int r = checkTransforms(true, in.homothetyUsage, axes, hlo, hhi);
    if (r || *error_) return r;
    return checkTransforms(false, in.rotationUsage, axes + 3, rlo, rhi);
  }
  template <class R>
  int checkNeighboursOf(R &in) {
    return checkNeighbours(in.nvar, in.nneighboringNode, in.maxPropInequalityNode, in.neighboringNodeDensity);
  }
  // Scan fractions and tolerance of a record.
  template <class R>
  int checkScanAndToleranceOf(R &in) {
    return checkScanAndTolerance(in.ntrainImage, in.maxScanFraction, in.homothetyUsage == 2 || in.rotationUsage == 2,
                                 in.tolerance);
  }
  template <class R>
  int checkPostProcessingOf(R &in) {
    return checkPostProcessing(in.npostProcessingPathMax, in.nvar, in.ntrainImage, in.postProcessingNneighboringNode,
                               in.postProcessingNeighboringNodeDensity, in.postProcessingDistanceThreshold,
                               in.postProcessingMaxScanFraction, in.postProcessingTolerance);
  }

 private:
  int checkTransformAxis(int usage, const TransformAxis &a, const int codes[7], bool withRange, real *lo, real *hi);
  // The local pdf image of the probability constraint in scope.
  int checkLocalPdf(ZARN_IMAGE *img);
};

// The answer of an OpenMP validation to a thread count outside 1 .. kMaxThreads: no verdict on
// the input (*error 0) and the thread-count code, before anything is read or completed.
inline int refuseThreads(int *error, int code) {
  if (error != nullptr) *error = 0;
  return code;
}

// Runs one validation pass of Checks over in: a NULL error slot gives -20, a NULL input records
// nullCode as its input error, and a failed allocation inside the pass gives the allocation code.
template <class Checks, class R>
int runValidation(R *in, int nullCode, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, SimForm form) {
  if (error == nullptr) return -codes::kErrMemoryNotAllocated;
  *error = 0;
  if (in == nullptr) {
    *error = nullCode;
    return 0;
  }
  return guarded(-codes::kErrMemoryAllocationMalloc, [&] { return Checks(in, pm, cb, error, form).run(); });
}

}  // namespace zarn::detail

#endif
