// Validation of a simulation input, serial and OpenMP forms: one pass over the input in a fixed
// order that stops at the first failure and completes the input on the way.
#include "siminput/sim_input_validate.h"
#include "siminput/sim_input_validate.hpp"

#include <string.h>

#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/parallel.hpp"
#include "core/pointset.h"
#include "core/warn.hpp"
#include "core/zarn_constants.h"
#include "siminput/input_checks.hpp"
#include "siminput/search_radius.hpp"
#include "siminput/sim_input_counts.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::detail;
using namespace zarn::codes;
namespace {

class Validator : public InputChecks {
 public:
  Validator(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, SimForm form)
      : InputChecks(pm, cb, error), in_(in) {
    approx_.form = form;
  }

  int run() {
    int r;
    // Every count is held against its array before any array is read.
    if (int e = checkSimInputCounts(*in_, Nulls::kept)) return fail(e);
    if ((r = checkNameAndImage(in_->simName, in_->simImage, in_->nvar)) || *error_) return r;
    if ((r = checkOutputs()) || *error_) return r;
    if ((r = checkMask(in_->maskImageFlag, in_->maskImage)) || *error_) return r;
    if ((r = checkTrainImages()) || *error_) return r;
    if ((r = checkTrainImagePdf(in_->pdfTrainImage, nti())) || *error_) return r;
    if ((r = checkDataOf(*in_)) || *error_) return r;
    if ((r = checkTransformsOf(*in_, ext_.hmin, ext_.hmax, rotMin_, rotMax_)) || *error_) return r;
    if ((r = checkDistancesOf(*in_)) || *error_) return r;
    if ((r = checkSimGridAsTi()) || *error_) return r;
    ext_.rotationIndex = rotationIndex(in_->rotationUsage, rotMin_, rotMax_);
    if ((r = completeSearchNeighborhoods(in_, ext_, approx_, pm_, cb_, error_)) || *error_) return r;
    if ((r = checkNeighboursOf(*in_)) || *error_) return r;
    if ((r = checkRescalingOf(*in_, anySimGridAsTi())) || *error_) return r;
    if ((r = checkWeightsPathThreshold()) || *error_) return r;
    if ((r = checkSoftProbability(nvar(), in_->softProbability, in_->relativeDistanceFlag,
                                  in_->neighboringNodeDensity)) ||
        *error_)
      return r;
    if ((r = checkConnectivity()) || *error_) return r;
    if ((r = checkBlockData()) || *error_) return r;
    if ((r = checkScanAndToleranceOf(*in_)) || *error_) return r;
    if ((r = checkPostProcessingOf(*in_)) || *error_) return r;
    if ((r = checkPyramid()) || *error_) return r;
    return checkPyramidDataAndRealizations();
  }

 private:
  ZARN_SIMINPUT *in_;
  RangeApprox approx_;
  TransformExtremes ext_;
  real rotMin_[3] = {0.0, 0.0, 0.0}, rotMax_[3] = {0.0, 0.0, 0.0};

  int nvar() const { return in_->nvar; }
  int nti() const { return in_->ntrainImage; }
  bool anySimGridAsTi() const {
    for (int i = 0; i < nti(); i++)
      if (in_->simGridAsTiFlag[i]) return true;
    return false;
  }

  int checkOutputs() {
    int r = checkOutputFiles(nvar(), in_->outputVarFlag, in_->formatStringVar, enumValue(in_->outputSimJob),
                             in_->outputSimImageFileName, in_->simImage);
    if (r || *error_) return r;
    const size_t maxName = ZARN_FILENAME_LENGTH - 1;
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

  int checkTrainImages() {
    if (nti() < 1) return fail(-kErrInvalidNumberTrainingImageNtrainLess1);
    if (nti() > ZARN_MAX_NTRAINIMAGE) return fail(-kErrInvalidNumberTrainingImageNtrainTooLarge);
    if (in_->simGridAsTiFlag == NULL || in_->trainImage == NULL) return fail(kAbsentMember);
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

  int checkSimGridAsTi() {
    if (in_->searchNeighborhoodParameters == NULL) return fail(kAbsentMember);
    if (!anySimGridAsTi()) return 0;
    for (int v = 0; v < nvar(); v++) {
      const int mode = in_->searchNeighborhoodParameters[v].radiusMode;
      if (mode >= SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT && mode <= SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ)
        return fail(-kErrInvalidSearchNeighborhoodParametersRadiusSet);
    }
    return 0;
  }

  int checkWeightsPathThreshold() {
    if (in_->conditioningWeightFactor == NULL || in_->distanceThreshold == NULL) return fail(kAbsentMember);
    int r = checkWeights(nvar(), in_->conditioningWeightFactor);
    if (r || *error_) return r;
    if ((r = checkSimAndPath(in_->simAndPathParameters)) || *error_) return r;
    return checkDistanceThresholds(nvar(), in_->distanceThreshold);
  }

  int checkConnectivity() {
    if (in_->connectivity == NULL) return fail(kAbsentMember);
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
    if (in_->blockData == NULL) return fail(kAbsentMember);
    ZARN_GRID *g = grid_;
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
        if (b->value[k] == ZARN_MISSING_VALUE) return fail(-kErrBlockDataInvalidBlockData);
      }
    }
    return 0;
  }

  int checkPyramid() {
    int nlevelMax = 0;
    int r = checkPyramidLevels(nvar(), in_->pyramidGeneralParameters, in_->pyramidParameters, in_->distanceType,
                               &nlevelMax);
    if (r || *error_) return r;
    if (nlevelMax == 0) {
      if (in_->ndataImageInPyramid > 0 || in_->ndataPointSetInPyramid > 0)
        return fail(-kErrPyramidUseConditioningDataPyramid);
      return 0;
    }
    for (int v = 0; v < nvar(); v++)
      if (in_->connectivity[v].connectivityConstraintUsage > 2)
        return fail(-kErrPyramidUseConnectivityConstraintConnectivity);
    for (int v = 0; v < nvar(); v++)
      if (in_->softProbability[v].probabilityConstraintUsage != 0) return fail(-kErrPyramidUseProbabilityConstraintNot);
    for (int v = 0; v < nvar(); v++)
      if (in_->blockData[v].blockDataUsage != 0) return fail(-kErrPyramidUseBlockDataNot);
    return 0;
  }

  int checkPyramidDataAndRealizations() {
    if (in_->ndataImageInPyramid > 0 && in_->dataImageInPyramid == NULL) return fail(kAbsentMember);
    for (int i = 0; i < in_->ndataImageInPyramid; i++) {
      int r = validateImage(&in_->dataImageInPyramid[i], 0);
      if (r || *error_) return r;
    }
    if (in_->ndataPointSetInPyramid > 0 && in_->dataPointSetInPyramid == NULL) return fail(kAbsentMember);
    for (int i = 0; i < in_->ndataPointSetInPyramid; i++) {
      int r = validatePointSet(&in_->dataPointSetInPyramid[i]);
      if (r || *error_) return r;
    }
    if (in_->nrealization > ZARN_MAX_NREALIZATION) return fail(-kErrInvalidNumberRealizationsNrealizationToo);
    // A negative count would give an output record that no reader accepts; zero stays a run
    // that simulates nothing.
    if (in_->nrealization < 0) return fail(-kErrInvalidNumberRealizationsNrealizationLess);
    return 0;
  }
};

// The serial and OpenMP forms, which compute the variogram ranges in the form given.
int validate(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error, SimForm form) {
  return runValidation<Validator>(in, -kErrSimInputNull, pm, cb, error, form);
}

}  // namespace

int zarn::detail::validateSimInput(ZARN_SIMINPUT *in, ZARN_PROGRESSMONITOR *pm, int (*cb)(ZARN_PROGRESSMONITOR *),
                                   int *error, SimForm form) {
  return validate(in, pm, cb, error, form);
}

extern "C" {

int ZARNValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                         int (*callback)(ZARN_PROGRESSMONITOR *), int *error) {
  return validate(simInput, progressMonitor, callback, error, SimForm::serial(false));
}

int ZARNOMPValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                            int (*callback)(ZARN_PROGRESSMONITOR *), int *error, int nth) {
  if (int e = zarn::detail::threadCountCode(nth)) return refuseThreads(error, e);
  return validate(simInput, progressMonitor, callback, error, SimForm::omp(false, nth));
}

}  // extern "C"
