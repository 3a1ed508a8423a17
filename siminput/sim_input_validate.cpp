// Validation of a simulation input, serial and OpenMP forms: one pass over the input in a fixed
// order that stops at the first failure and completes the input on the way.
#include "siminput/sim_input_validate.h"

#include <string.h>

#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/parallel.hpp"
#include "core/pointset.h"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "core/zarn_constants.h"
#include "siminput/input_checks.hpp"
#include "siminput/search_radius.hpp"
#include "siminput/sim_input_counts.hpp"
#include "siminput/sim_input_validate.hpp"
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
      const char *field;
    } maps[4] = {
        {in_->outputPathIndexFlag, in_->outputPathIndexFileName, -kErrInvalidOuputPathIndexFile,
         "outputPathIndexFileName"},
        {in_->outputErrorFlag, in_->outputErrorFileName, -kErrInvalidOutputFileNameToo, "outputErrorFileName"},
        {in_->outputTiGridNodeIndexFlag, in_->outputTiGridNodeIndexFileName, -kErrInvalidOuputTiGridNode,
         "outputTiGridNodeIndexFileName"},
        {in_->outputTiIndexFlag, in_->outputTiIndexFileName, -kErrInvalidOuputTiIndexFile, "outputTiIndexFileName"}};
    for (const auto &m : maps)
      if (m.flag && m.name != NULL && strlen(m.name) + kRealizationSuffixLength > maxName)
        return refuseRealizationName(m.code, m.field, m.name);
    if (in_->outputReportFlag && in_->outputReportFileName != NULL && strlen(in_->outputReportFileName) > maxName)
      return refuse(-kErrInvalidOutputReportFileNameTooLong_653, "outputReportFileName",
                    "is %zu characters long, above %zu", strlen(in_->outputReportFileName), maxName);
    return 0;
  }

  int checkTrainImages() {
    if (int r = checkTrainImageCount(nti()); r || *error_) return r;
    if (in_->simGridAsTiFlag == NULL) return refuse(kAbsentMember, "simGridAsTiFlag", kNotSet);
    if (in_->trainImage == NULL) return refuse(kAbsentMember, "trainImage", kNotSet);
    int nflagged = 0;
    for (int i = 0; i < nti(); i++) {
      if (in_->simGridAsTiFlag[i]) {
        nflagged++;
        continue;
      }
      FieldScope scope("trainImage", i);
      int r = validateImage(&in_->trainImage[i], 0);
      if (r || *error_) return r;
      if (in_->trainImage[i].nvar != nvar())
        return refuse(-kErrNumberVariableSimulationGridTraining, "nvar", "is %d, not nvar (%d)",
                      in_->trainImage[i].nvar, nvar());
    }
    if (nflagged > 1)
      return refuse(-kErrSimulationGridUsedTrainingImage, "simGridAsTiFlag", "is set for %d training images", nflagged);
    return 0;
  }

  int checkSimGridAsTi() {
    if (in_->searchNeighborhoodParameters == NULL)
      return refuse(kAbsentMember, "searchNeighborhoodParameters", kNotSet);
    if (!anySimGridAsTi()) return 0;
    for (int v = 0; v < nvar(); v++) {
      const int mode = in_->searchNeighborhoodParameters[v].radiusMode;
      if (mode >= SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT && mode <= SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ) {
        FieldScope scope("searchNeighborhoodParameters", v);
        return refuse(-kErrInvalidSearchNeighborhoodParametersRadiusSet, "radiusMode",
                      "is %d, a training-image range, with the simulation grid as a training image", mode);
      }
    }
    return 0;
  }

  int checkWeightsPathThreshold() {
    int r = checkPresent(in_->conditioningWeightFactor, "conditioningWeightFactor");
    if (r || *error_) return r;
    if ((r = checkPresent(in_->distanceThreshold, "distanceThreshold")) || *error_) return r;
    r = checkWeights(nvar(), in_->conditioningWeightFactor);
    if (r || *error_) return r;
    if ((r = checkSimAndPath(in_->simAndPathParameters)) || *error_) return r;
    return checkDistanceThresholds(nvar(), in_->distanceThreshold);
  }

  int checkConnectivity() {
    if (int r = checkPresent(in_->connectivity, "connectivity"); r || *error_) return r;
    int first = -1;
    for (int v = 0; v < nvar(); v++) {
      FieldScope scope("connectivity", v);
      ZARN_CONNECTIVITY *c = &in_->connectivity[v];
      int r = afterSub(ZARNValidateConnectivity(c, error_));
      if (r || *error_) return r;
      if (c->connectivityConstraintUsage == 0) continue;
      if (first < 0) first = v;
      for (int iv = 0; iv < in_->simImage->nvar; iv++)
        if (strcmp(c->varName, in_->simImage->varName[iv]) == 0)
          return refuse(-kErrConnectivityConstraintInvalidVarNameSame, "varName",
                        "is \"%.200s\", the name of a simulated variable", c->varName);
      if (in_->relativeDistanceFlag[v])
        return refuse(-kErrConnectivityConstraintCanNotUsedVariable, "connectivityConstraintUsage",
                      "is %d, for a variable simulated with a relative distance", c->connectivityConstraintUsage);
    }
    if (nti() > 1 && first >= 0)
      return refuse(-kErrConnectivityConstraintCanNotUsedMultiple, "ntrainImage",
                    "is %d, with the connectivity constraint of variable %d", nti(), first);
    return 0;
  }

  int checkBlockData() {
    if (int r = checkPresent(in_->blockData, "blockData"); r || *error_) return r;
    ZARN_GRID *g = grid_;
    for (int v = 0; v < nvar(); v++) {
      FieldScope scope("blockData", v);
      ZARN_BLOCKDATA *b = &in_->blockData[v];
      int r = afterSub(ZARNValidateBlockData(b, pm_, cb_, error_));
      if (r || *error_) return r;
      if (b->blockDataUsage == 0) continue;
      if (in_->distanceType[v] == 0) {
        if ((r = warn(150)) != 0) return r;
      } else if (enumValue(in_->normalizingType) != NORMALIZING_LINEAR) {
        return refuse(-kErrBlockDataUseBlockData, "blockDataUsage", "is %d, with normalizingType %d, not linear",
                      b->blockDataUsage, enumValue(in_->normalizingType));
      }
      for (int k = 0; k < b->nblock; k++) {
        for (int j = 0; j < b->nnode[k]; j++) {
          const int ix = b->ix[k][j], iy = b->iy[k][j], iz = b->iz[k][j];
          // Index j of block k of the node table of each axis, against the grid's size along it.
          const struct {
            int index;
            const char *table, *size;
            int n, negative, beyond;
          } axes[3] = {{ix, "ix", "nx", g->nx, -kErrBlockDataInvalidXIndexNegative,
                        -kErrBlockDataInvalidXIndexGreaterEqual},
                       {iy, "iy", "ny", g->ny, -kErrBlockDataInvalidYIndexNegative,
                        -kErrBlockDataInvalidYIndexGreaterEqual},
                       {iz, "iz", "nz", g->nz, -kErrBlockDataInvalidZIndexNegative,
                        -kErrBlockDataInvalidZIndexGreaterEqual}};
          for (const auto &a : axes) {
            if (a.index >= 0 && a.index < a.n) continue;
            FieldScope block(a.table, k);
            if (a.index < 0) return refuse(a.negative, {"", j}, "is %d", a.index);
            return refuse(a.beyond, {"", j}, "is %d, not below %s (%d)", a.index, a.size, a.n);
          }
          if (!simulated((int)(ix + (int64_t)g->nx * (iy + (int64_t)g->ny * iz)))) {
            FieldScope block("ix", k);
            return refuse(-kErrBlockDataInvalidNodeBlock, {"", j},
                          "is %d, with iy %d and iz %d a node that the mask leaves out", ix, iy, iz);
          }
        }
        if (b->value[k] == ZARN_MISSING_VALUE)
          return refuse(-kErrBlockDataInvalidBlockData, {"value", k}, "is %s, the missing value",
                        RealText(b->value[k]).s);
      }
    }
    return 0;
  }

  int checkPyramid() {
    int nlevelMax = 0;
    int r = checkPyramidLevels(nvar(), in_->pyramidGeneralParameters, in_->pyramidParameters, in_->distanceType,
                               &nlevelMax);
    if (r || *error_) return r;
    const char *const withLevels = "is %d, with pyramid levels";
    if (nlevelMax == 0) {
      const char *const withoutLevels = "is %d, without pyramid levels";
      if (in_->ndataImageInPyramid > 0)
        return refuse(-kErrPyramidUseConditioningDataPyramid, "ndataImageInPyramid", withoutLevels,
                      in_->ndataImageInPyramid);
      if (in_->ndataPointSetInPyramid > 0)
        return refuse(-kErrPyramidUseConditioningDataPyramid, "ndataPointSetInPyramid", withoutLevels,
                      in_->ndataPointSetInPyramid);
      return 0;
    }
    for (int v = 0; v < nvar(); v++)
      if (in_->connectivity[v].connectivityConstraintUsage > 2) {
        FieldScope scope("connectivity", v);
        return refuse(-kErrPyramidUseConnectivityConstraintConnectivity, "connectivityConstraintUsage", withLevels,
                      in_->connectivity[v].connectivityConstraintUsage);
      }
    for (int v = 0; v < nvar(); v++)
      if (in_->softProbability[v].probabilityConstraintUsage != 0) {
        FieldScope scope("softProbability", v);
        return refuse(-kErrPyramidUseProbabilityConstraintNot, "probabilityConstraintUsage", withLevels,
                      in_->softProbability[v].probabilityConstraintUsage);
      }
    for (int v = 0; v < nvar(); v++)
      if (in_->blockData[v].blockDataUsage != 0) {
        FieldScope scope("blockData", v);
        return refuse(-kErrPyramidUseBlockDataNot, "blockDataUsage", withLevels, in_->blockData[v].blockDataUsage);
      }
    return 0;
  }

  int checkPyramidDataAndRealizations() {
    int r = checkDataRecords(in_->ndataImageInPyramid, in_->dataImageInPyramid, -kErrInvalidNumberDataImagePyramid,
                             "ndataImageInPyramid", "dataImageInPyramid");
    if (r || *error_) return r;
    for (int i = 0; i < in_->ndataImageInPyramid; i++) {
      FieldScope scope("dataImageInPyramid", i);
      int r = validateImage(&in_->dataImageInPyramid[i], 0);
      if (r || *error_) return r;
    }
    r = checkDataRecords(in_->ndataPointSetInPyramid, in_->dataPointSetInPyramid, -kErrInvalidNumberDataPointSetPyramid,
                         "ndataPointSetInPyramid", "dataPointSetInPyramid");
    if (r || *error_) return r;
    for (int i = 0; i < in_->ndataPointSetInPyramid; i++) {
      FieldScope scope("dataPointSetInPyramid", i);
      int r = validatePointSet(&in_->dataPointSetInPyramid[i]);
      if (r || *error_) return r;
    }
    return checkRealizationCount(in_->nrealization, 0);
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
  RefusalCall call;
  return validate(simInput, progressMonitor, callback, error, SimForm::serial(false));
}

int ZARNOMPValidateSimInput(ZARN_SIMINPUT *simInput, ZARN_PROGRESSMONITOR *progressMonitor,
                            int (*callback)(ZARN_PROGRESSMONITOR *), int *error, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return refuseThreads(error, e);
  return validate(simInput, progressMonitor, callback, error, SimForm::omp(false, nth));
}

}  // extern "C"
