// The start input and the section-step inputs of a cross-section run: built from the
// cross-section input and a sub-input, sharing what the engines only read and owning what they
// change (images transformed in place, the data set they release, the mask of the step).
#include "xsim/xsim_step_input.h"

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "siminput/class_of_values.h"
#include "siminput/sim_input_shared.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/xsim_core_internal.hpp"

using namespace zarn::detail;
using namespace zarn::codes;

namespace zarn::detail {

// Gives the cleared image img nvar variables on a copy of grid, values left to the caller.
int allocImageOnGrid(ZARN_IMAGE *img, ZARN_GRID *grid, int nvar) {
  int err;
  if ((err = ZARNMallocImage(img, grid->nxyz, nvar)) != 0) return err;
  ZARNCopyGrid(img->grid, grid);
  img->nvar = nvar;
  img->nxyzv = grid->nxyz * nvar;
  return 0;
}

int newImageOnGrid(ZARN_IMAGE **dst, ZARN_GRID *grid, int nvar, bool missing) {
  ZARN_IMAGE *img;
  int err = newRecord(&img, ZARNInitImage);
  if (err) return err;
  *dst = img;
  if ((err = allocImageOnGrid(img, grid, nvar)) != 0) return err;
  if (missing)
    for (int64_t i = 0; i < (int64_t)img->nxyzv; i++) img->var[i] = ZARN_MISSING_VALUE;
  return 0;
}

}  // namespace zarn::detail

namespace {

// A new image record holding a copy of src; NULL src gives NULL.
int copyImageRecord(ZARN_IMAGE **dst, ZARN_IMAGE *src) {
  if (src == nullptr) return 0;
  ZARN_IMAGE *img;
  int err = newRecord(&img, ZARNInitImage);
  if (err) return err;
  *dst = img;  // owned from here: a failed copy is released with the step input
  return ZARNCopyImage(img, src);
}

// The first n values of src when both are given and n > 0.
int copyValues(real **dst, const real *src, int n) {
  if (src == nullptr || n <= 0) return 0;
  return copyArray(dst, src, n);
}

// The three per-axis value arrays (n values each) and then the three per-axis images of a
// homothety or a rotation of the sub-input, copied for the step input.
int copyAxes(real **const (&dstValue)[3], real *const (&srcValue)[3], ZARN_IMAGE **const (&dstImage)[3],
             ZARN_IMAGE *const (&srcImage)[3], int n) {
  int err;
  for (int a = 0; a < 3; a++)
    if ((err = copyValues(dstValue[a], srcValue[a], n)) != 0) return err;
  for (int a = 0; a < 3; a++)
    if ((err = copyImageRecord(dstImage[a], srcImage[a])) != 0) return err;
  return 0;
}

// n records each cleared by init, released with the step input.
template <class R>
int clearedRecords(R **dst, int n, void (*init)(R *)) {
  if (n <= 0) return 0;
  int err;
  R *a = allocArray<R>(n, &err);
  if (err) return err;
  for (int i = 0; i < n; i++) init(&a[i]);
  *dst = a;
  return 0;
}

// Whether the engine rescales the classes of the probability constraint of variable v in place
// (a rescaled variable with a constraint). Such classes are the step input's own copies, so
// that every step, and the sub-input, keep them in target units.
bool rescaledClasses(const ZARN_RESCALINGMODE *rescalingMode, const ZARN_SOFTPROBABILITY *sp, int v) {
  return rescalingMode != nullptr && sp != nullptr &&
         (enumValue(rescalingMode[v]) == RESCALING_MIN_MAX || enumValue(rescalingMode[v]) == RESCALING_MEAN_LENGTH) &&
         sp[v].probabilityConstraintUsage != 0;
}

// Whether a step input of nvar variables holds its own array of probability constraints.
bool ownsSoftProbability(const ZARN_RESCALINGMODE *rescalingMode, const ZARN_SOFTPROBABILITY *sp, int nvar) {
  for (int v = 0; v < nvar; v++)
    if (rescaledClasses(rescalingMode, sp, v)) return true;
  return false;
}

// The probability constraints of the step input: the sub-input's records, with copies of the
// classes that the engine rescales. Every other member stays shared.
int stepSoftProbability(ZARN_SIMINPUT *s, const ZARN_XSUBSIMINPUT *sub) {
  if (!ownsSoftProbability(s->rescalingMode, sub->softProbability, s->nvar)) {
    s->softProbability = sub->softProbability;
    return 0;
  }
  int err;
  ZARN_SOFTPROBABILITY *sp = allocArray<ZARN_SOFTPROBABILITY>(s->nvar, &err);
  if (err) return err;
  memcpy(sp, sub->softProbability, sizeof(ZARN_SOFTPROBABILITY) * (size_t)s->nvar);
  // no shared class may be released with the step input, whatever fails below
  for (int v = 0; v < s->nvar; v++)
    if (rescaledClasses(s->rescalingMode, sub->softProbability, v)) sp[v].classOfValues = nullptr;
  s->softProbability = sp;
  for (int v = 0; v < s->nvar; v++) {
    if (!rescaledClasses(s->rescalingMode, sub->softProbability, v) || sub->softProbability[v].classOfValues == nullptr)
      continue;
    if ((err = newRecord(&sp[v].classOfValues, ZARNInitClassOfValues)) != 0 ||
        (err = ZARNCopyClassOfValues(sp[v].classOfValues, sub->softProbability[v].classOfValues)) != 0)
      return err;
  }
  return 0;
}

// Fills the cleared step input s in the order of its fields.
int buildStepInput(ZARN_XSIMINPUT *x, ZARN_XSUBSIMINPUT *sub, ZARN_SIMINPUT *s) {
  int err;
  s->consoleAppFlag = FALSE;
  s->simName = x->simName;
  if ((err = copyImageRecord(&s->simImage, x->simImage)) != 0) return err;
  s->nvar = s->simImage->nvar;
  if (s->nvar > 0) {
    if ((s->outputVarFlag = allocArray<BOOLEAN>(s->nvar, &err)) == nullptr) return err;
    for (int v = 0; v < s->nvar; v++) s->outputVarFlag[v] = TRUE;
  }
  s->formatStringVar = x->formatStringVar;
  s->outputSimJob = OUTPUT_SIM_NO_FILE;

  s->ntrainImage = sub->ntrainImage;
  s->simGridAsTiFlag = sub->simGridAsTiFlag;
  if ((err = clearedRecords(&s->trainImage, sub->ntrainImage, ZARNInitImage)) != 0) return err;
  for (int t = 0; t < sub->ntrainImage; t++) {
    // an entry standing for the simulation grid is filled by the engine, never copied
    if (sub->simGridAsTiFlag != nullptr && sub->simGridAsTiFlag[t]) continue;
    if ((err = ZARNCopyImage(&s->trainImage[t], &sub->trainImage[t])) != 0) return err;
  }
  s->pdfTrainImage = sub->pdfTrainImage;

  ZARN_GRID *grid = s->simImage->grid;
  if ((err = clearedRecords(&s->dataImage, 1, ZARNInitImage)) != 0) return err;
  s->ndataImage = 1;
  if ((err = allocImageOnGrid(&s->dataImage[0], grid, s->nvar)) != 0) return err;

  s->maskImageFlag = TRUE;
  if ((err = newImageOnGrid(&s->maskImage, grid, 1, false)) != 0) return err;
  snprintf(s->maskImage->varName[0], ZARN_VARNAME_LENGTH, "%s", "tmpMask");

  s->homothetyUsage = sub->homothetyUsage;
  s->homothetyXRatioImageFlag = sub->homothetyXRatioImageFlag;
  s->homothetyYRatioImageFlag = sub->homothetyYRatioImageFlag;
  s->homothetyZRatioImageFlag = sub->homothetyZRatioImageFlag;
  if ((err = copyAxes({&s->homothetyXRatioValue, &s->homothetyYRatioValue, &s->homothetyZRatioValue},
                      {sub->homothetyXRatioValue, sub->homothetyYRatioValue, sub->homothetyZRatioValue},
                      {&s->homothetyXRatioImage, &s->homothetyYRatioImage, &s->homothetyZRatioImage},
                      {sub->homothetyXRatioImage, sub->homothetyYRatioImage, sub->homothetyZRatioImage},
                      sub->homothetyUsage)) != 0)
    return err;
  s->rotationUsage = sub->rotationUsage;
  s->rotationAzimuthImageFlag = sub->rotationAzimuthImageFlag;
  s->rotationDipImageFlag = sub->rotationDipImageFlag;
  s->rotationPlungeImageFlag = sub->rotationPlungeImageFlag;
  if ((err = copyAxes({&s->rotationAzimuthValue, &s->rotationDipValue, &s->rotationPlungeValue},
                      {sub->rotationAzimuthValue, sub->rotationDipValue, sub->rotationPlungeValue},
                      {&s->rotationAzimuthImage, &s->rotationDipImage, &s->rotationPlungeImage},
                      {sub->rotationAzimuthImage, sub->rotationDipImage, sub->rotationPlungeImage},
                      sub->rotationUsage)) != 0)
    return err;

  s->trainValueRangeExtensionMax = x->trainValueRangeExtensionMax;
  setEnumValue(&s->normalizingType, enumValue(x->normalizingType));
  s->searchNeighborhoodParameters = sub->searchNeighborhoodParameters;
  s->nneighboringNode = sub->nneighboringNode;
  s->maxPropInequalityNode = sub->maxPropInequalityNode;
  s->neighboringNodeDensity = sub->neighboringNodeDensity;
  s->rescalingMode = x->rescalingMode;
  s->rescalingTargetMin = x->rescalingTargetMin;
  s->rescalingTargetMax = x->rescalingTargetMax;
  s->rescalingTargetMean = x->rescalingTargetMean;
  s->rescalingTargetLength = x->rescalingTargetLength;
  s->relativeDistanceFlag = x->relativeDistanceFlag;
  s->distanceType = x->distanceType;
  s->powerLpDistance = x->powerLpDistance;
  s->powerLpDistanceInv = x->powerLpDistanceInv;
  s->conditioningWeightFactor = x->conditioningWeightFactor;
  s->simAndPathParameters = sub->simAndPathParameters;
  s->distanceThreshold = sub->distanceThreshold;
  if ((err = stepSoftProbability(s, sub)) != 0) return err;
  if ((err = clearedRecords(&s->connectivity, s->nvar, ZARNInitConnectivity)) != 0 ||
      (err = clearedRecords(&s->blockData, s->nvar, ZARNInitBlockData)) != 0)
    return err;
  s->maxScanFraction = sub->maxScanFraction;
  s->pyramidGeneralParameters = sub->pyramidGeneralParameters;
  s->pyramidParameters = sub->pyramidParameters;
  s->tolerance = sub->tolerance;
  s->npostProcessingPathMax = sub->npostProcessingPathMax;
  s->postProcessingNneighboringNode = sub->postProcessingNneighboringNode;
  s->postProcessingNeighboringNodeDensity = sub->postProcessingNeighboringNodeDensity;
  s->postProcessingDistanceThreshold = sub->postProcessingDistanceThreshold;
  s->postProcessingMaxScanFraction = sub->postProcessingMaxScanFraction;
  s->postProcessingTolerance = sub->postProcessingTolerance;
  s->seed = 1;
  s->seedIncrement = 1;
  s->nrealization = 1;
  return 0;
}

}  // namespace

extern "C" {

int ZARNXSimPrepareStartSimInput(ZARN_XSIMINPUT *x, ZARN_SIMINPUT *s) {
  zarn::detail::RefusalCall call;
  if (x == nullptr) return -kErrXSimInputNull;
  if (s == nullptr) return -kErrMemoryNotAllocated;
  s->consoleAppFlag = x->consoleAppFlag;
  s->simName = x->simName;
  s->simImage = x->simImage;
  s->nvar = x->nvar;
  s->outputVarFlag = x->outputVarFlag;
  s->formatStringVar = x->formatStringVar;
  setEnumValue(&s->outputSimJob, enumValue(x->outputSimJob));
  s->outputSimImageFileName = x->outputSimImageFileName;
  s->outputPathIndexFlag = FALSE;
  s->outputPathIndexFileName = nullptr;
  s->outputErrorFlag = FALSE;
  s->outputErrorFileName = nullptr;
  s->outputTiGridNodeIndexFlag = FALSE;
  s->outputTiGridNodeIndexFileName = nullptr;
  s->outputTiIndexFlag = FALSE;
  s->outputTiIndexFileName = nullptr;
  s->outputReportFlag = x->outputReportFlag;
  s->outputReportFileName = x->outputReportFileName;
  s->ndataImage = x->ndataImage;
  s->dataImage = x->dataImage;
  s->ndataPointSet = x->ndataPointSet;
  s->dataPointSet = x->dataPointSet;
  s->maskImageFlag = x->maskImageFlag;
  s->maskImage = x->maskImage;
  s->rescalingMode = x->rescalingMode;
  s->rescalingTargetMin = x->rescalingTargetMin;
  s->rescalingTargetMax = x->rescalingTargetMax;
  s->rescalingTargetMean = x->rescalingTargetMean;
  s->rescalingTargetLength = x->rescalingTargetLength;
  s->relativeDistanceFlag = x->relativeDistanceFlag;
  s->distanceType = x->distanceType;
  s->powerLpDistance = x->powerLpDistance;
  s->powerLpDistanceInv = x->powerLpDistanceInv;
  s->conditioningWeightFactor = x->conditioningWeightFactor;
  s->seed = x->seed;
  s->seedIncrement = x->seedIncrement;
  s->nrealization = x->nrealization;
  return 0;
}

int ZARNXSimPrepareSectionSimInput(ZARN_XSIMINPUT *xSimInput, ZARN_XSUBSIMINPUT *xSubSimInput,
                                   ZARN_SIMINPUT **simInput) {
  zarn::detail::RefusalCall call;
  if (xSubSimInput == nullptr) return 0;
  if (xSimInput == nullptr) return -kErrXSimInputNull;
  if (simInput == nullptr || xSimInput->simImage == nullptr || xSimInput->simImage->grid == nullptr ||
      (xSubSimInput->ntrainImage > 0 && xSubSimInput->trainImage == nullptr))
    return -kErrMemoryNotAllocated;
  int err;
  ZARN_SIMINPUT *s = allocArray<ZARN_SIMINPUT>(1, &err);
  if (err) return err;
  ZARNInitSimInput(s);
  err = guarded(-kErrMemoryAllocationMalloc, [&] { return buildStepInput(xSimInput, xSubSimInput, s); });
  if (err) {
    ZARNXSimFreeSectionSimInput(s);
    ZARNFree(s);
    return err;
  }
  *simInput = s;
  return 0;
}

void ZARNXSimFreeSectionSimInput(ZARN_SIMINPUT *s) {
  if (s == nullptr) return;
  deleteRecord(s->simImage, ZARNFreeImage);
  ZARNFree(s->outputVarFlag);
  ZARNFreeArray2D((void **)s->outputSimImageFileName);
  ZARNFree(s->outputPathIndexFileName);
  ZARNFree(s->outputErrorFileName);
  ZARNFree(s->outputTiGridNodeIndexFileName);
  ZARNFree(s->outputTiIndexFileName);
  ZARNFree(s->outputReportFileName);
  if (s->trainImage != nullptr) {
    // An entry standing for the simulation grid shares the engine's work image; an entry past a
    // known block of flags has no flag, and is kept since it may stand for the grid. A count
    // above its array is released to the end of the array's block, never past it.
    const int64_t n = heldEntries(s->trainImage, s->ntrainImage, sizeof(ZARN_IMAGE));
    const int64_t nflag = heldEntries(s->simGridAsTiFlag, n, sizeof(BOOLEAN));
    for (int64_t t = 0; t < n; t++)
      if (s->simGridAsTiFlag == nullptr || (t < nflag && !s->simGridAsTiFlag[t])) ZARNFreeImage(&s->trainImage[t]);
    ZARNFree(s->trainImage);
  }
  freeRecordArray(s->dataImage, s->ndataImage, ZARNFreeImage);
  freeRecordArray(s->dataPointSet, s->ndataPointSet, ZARNFreePointSet);
  deleteRecord(s->maskImage, ZARNFreeImage);
  ZARNFree(s->homothetyXRatioValue);
  ZARNFree(s->homothetyYRatioValue);
  ZARNFree(s->homothetyZRatioValue);
  deleteRecord(s->homothetyXRatioImage, ZARNFreeImage);
  deleteRecord(s->homothetyYRatioImage, ZARNFreeImage);
  deleteRecord(s->homothetyZRatioImage, ZARNFreeImage);
  ZARNFree(s->rotationAzimuthValue);
  ZARNFree(s->rotationDipValue);
  ZARNFree(s->rotationPlungeValue);
  deleteRecord(s->rotationAzimuthImage, ZARNFreeImage);
  deleteRecord(s->rotationDipImage, ZARNFreeImage);
  deleteRecord(s->rotationPlungeImage, ZARNFreeImage);
  // The modes and the constraints are read only as far as both their blocks hold them.
  const int64_t nsp = heldEntries(s->softProbability, s->nvar, sizeof(ZARN_SOFTPROBABILITY));
  const int nheld = (int)heldEntries(s->rescalingMode, nsp, sizeof(ZARN_RESCALINGMODE));
  if (ownsSoftProbability(s->rescalingMode, s->softProbability, nheld)) {
    for (int v = 0; v < nheld; v++)
      if (rescaledClasses(s->rescalingMode, s->softProbability, v))
        deleteRecord(s->softProbability[v].classOfValues, ZARNFreeClassOfValues);
    ZARNFree(s->softProbability);
  }
  freeRecordArray(s->connectivity, s->nvar, ZARNFreeConnectivity);
  freeRecordArray(s->blockData, s->nvar, ZARNFreeBlockData);
  freeRecordArray(s->dataImageInPyramid, s->ndataImageInPyramid, ZARNFreeImage);
  freeRecordArray(s->dataPointSetInPyramid, s->ndataPointSetInPyramid, ZARNFreePointSet);
}

}  // extern "C"
