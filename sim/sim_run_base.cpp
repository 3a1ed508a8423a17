// The level-0 preparation shared by the single-grid and the pyramid drivers: random context,
// conditioning data, training-image measures, rescaling, connectivity labels, normalisation
// and the search neighbourhoods of the simulation grid.
#include <stdint.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/numeric.h"
#include "core/image.h"
#include "core/pointset.h"
#include "core/refusal_site.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_run_base.hpp"
#include "siminput/class_of_values.h"
#include "siminput/input_checks.hpp"
#include "siminput/siminput_io.hpp"

namespace zarn::detail::simdrv {

namespace {

// A null connectivity array means that no variable has a constraint.
bool anyConnectivity(const ZARN_SIMINPUT *in) {
  for (int v = 0; in->connectivity != nullptr && v < in->nvar; v++)
    if (in->connectivity[v].connectivityConstraintUsage != 0) return true;
  return false;
}

// Releases the data images and point sets of the input, now merged into the simulation image.
void consumeDataSets(ZARN_SIMINPUT *in) {
  // The contents of each image go before the array that holds them. Clearing the pointers and
  // counts leaves the input in a consistent empty state, so a later release finds nothing to free
  // twice.
  for (int k = 0; in->dataImage != nullptr && k < in->ndataImage; k++) ZARNFreeImage(&in->dataImage[k]);
  ZARNFree(in->dataImage);
  in->dataImage = nullptr;
  in->ndataImage = 0;
  for (int k = 0; in->dataPointSet != nullptr && k < in->ndataPointSet; k++)
    ZARNFreePointSet(&in->dataPointSet[k]);
  ZARNFree(in->dataPointSet);
  in->dataPointSet = nullptr;
  in->ndataPointSet = 0;
}

// Coefficients (a, b) of the map from target values to training-image values, per variable.
int rescalingCoefficients(RunBase &run) {
  const ZARN_SIMINPUT *in = run.in;
  int err;
  if ((err = run.rescaleA.allocCount(run.nvar)) || (err = run.rescaleB.allocCount(run.nvar))) return err;
  for (int v = 0; v < run.nvar; v++) {
    // Variables without rescaling keep the identity map, a = 1 and b = 0.
    run.rescaleA[v] = 1.0;
    run.rescaleB[v] = 0.0;
    const int mode = enumValue(in->rescalingMode[v]);
    if (mode != RESCALING_MIN_MAX && mode != RESCALING_MEAN_LENGTH) continue;
    // the rescaling maps the training range onto the target interval: it needs one
    const char *const name = in->simImage->varName[v];
    // Without pooled values the reads of the first and last entry below would fall outside the
    // array.
    if (run.nTiValue[v] < 1)
      return refuse(-kErrInvalidSetTrainingImageRange, "trainImage",
                    "values of variable \"%.200s\" are all missing, with rescalingMode[%d] %d", name, v, mode);
    const real vmin = run.tiValue[v][0], vmax = run.tiValue[v][run.nTiValue[v] - 1];
    // A near-zero span would make the factor a almost zero, and backTransform divides by it.
    if (vmax - vmin < 1e-10) {
      return refuse(-kErrInvalidSetTrainingImageRange, "trainImage",
                    "values of variable \"%.200s\" span %s, below 1e-10, with rescalingMode[%d] %d", name,
                    RealText(vmax - vmin).s, v, mode);
    }
    if (mode == RESCALING_MIN_MAX) {
      // The target minimum lands on vmin and the target maximum on vmax. With training values 0 to
      // 10 and a target of 100 to 300, a = 10 / 200 = 0.05 and b = 0 - 0.05 * 100 = -5, so 100
      // gives 0 and 300 gives 10.
      run.rescaleA[v] = (vmax - vmin) / (in->rescalingTargetMax[v] - in->rescalingTargetMin[v]);
      run.rescaleB[v] = vmin - run.rescaleA[v] * in->rescalingTargetMin[v];
    } else {
      // Here the lengths fix the factor and the means fix the shift. A training span of 10 and
      // target length of 5 give a = 2; with training mean 4 and target mean 1, b = 4 - 2 * 1 = 2,
      // so 1 maps to 4.
      run.rescaleA[v] = (vmax - vmin) / in->rescalingTargetLength[v];
      run.rescaleB[v] = run.tiValueMean[v] - run.rescaleA[v] * in->rescalingTargetMean[v];
    }
  }
  return 0;
}

// Brings the conditioning values, bounds and constraint targets of the rescaled variables into
// training-image units.
int applyRescaling(RunBase &run) {
  // Works in place on the simulation image and on the input, so it must run exactly once per run:
  // a second call would apply a and b again.
  ZARN_SIMINPUT *in = run.in;
  int err;
  for (int v = 0; v < run.nvar; v++) {
    const int mode = enumValue(in->rescalingMode[v]);
    if (mode != RESCALING_MIN_MAX && mode != RESCALING_MEAN_LENGTH) continue;
    const real a = run.rescaleA[v], b = run.rescaleB[v];
    if ((err = run.linearImageVar(run.sim, v, a, b))) return err;
    if (run.inequality) {
      // Only variables with inequality data have bound arrays, so each pointer is tested even when
      // the run has inequalities.
      if (run.ineqMin[v] != nullptr && (err = run.linearVector(run.ineqMin[v], run.nxyz, a, b))) return err;
      if (run.ineqMax[v] != nullptr && (err = run.linearVector(run.ineqMax[v], run.nxyz, a, b))) return err;
    }
    if (in->connectivity != nullptr && in->connectivity[v].connectivityConstraintUsage != 0 &&
        (err = ZARNTransformLinearClassOfValues(in->connectivity[v].classOfValues, a, b)))
      return err;
    if (in->softProbability != nullptr && in->softProbability[v].probabilityConstraintUsage != 0 &&
        (err = ZARNTransformLinearClassOfValues(in->softProbability[v].classOfValues, a, b)))
      return err;
    if (in->blockData != nullptr && in->blockData[v].blockDataUsage != 0) {
      ZARN_BLOCKDATA &bd = in->blockData[v];
      for (int k = 0; k < bd.nblock; k++) {
        bd.value[k] = a * bd.value[k] + b;
        // A tolerance is a width, so it takes the factor but not the shift: with a = 0.05 and b =
        // -5, a value of 200 with tolerance 20 becomes 5 with tolerance 1.
        bd.tolerance[k] = a * bd.tolerance[k];
      }
    }
  }
  return 0;
}

}  // namespace

// Releases the raw arrays that buildNeighborhoods had filled in through their addresses. Each
// search neighbourhood is freed before the array holding it, and nsn is used only when that array
// exists.
RunBase::~RunBase() {
  if (sn != nullptr)
    for (int k = 0; k < nsn; k++) ZARNFreeSearchNeighborhood(&sn[k]);
  ZARNFree(sn);
  ZARNFree(neighborStart);
  ZARNFree(neighborOffset);
  ZARNFreeArray2D((void **)neighborOffsetTI);
  ZARNFree(neighborhoodIndex);
  ZARNFree(searchNeighborhoodWeightUnifFlag);
}

// Creates the random context that buildNeighborhoods later passes on, so it has to run before that
// step.
int startRun(RunBase &run) {
  int err;
  if ((err = checked(run.rc.allocCount(1), run.pm))) return err;
  ZARNInitRandContext(run.rc.get());
  return 0;
}

// Copies the sizes and settings that the later steps read from the run, so it must come before
// integrateConditioning, which allocates by nxyzv. It returns no error and follows the input
// pointers directly; absentRunMember is the check that reports the main ones when they are null.
void takeLevelZero(RunBase &run) {
  ZARN_SIMINPUT *in = run.in;
  run.sim = in->simImage;
  run.nvar = in->nvar;
  run.nti = in->ntrainImage;
  run.nxyz = run.sim->grid->nxyz;
  run.nxyzv = run.nvar * run.nxyz;
  run.vector = in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  // The ratio images and values are taken over only when homothety is in use; otherwise the
  // entries of the run stay as they were. Rotation below works the same way.
  if (in->homothetyUsage != 0) {
    ZARN_IMAGE *img[3] = {in->homothetyXRatioImage, in->homothetyYRatioImage, in->homothetyZRatioImage};
    real *val[3] = {in->homothetyXRatioValue, in->homothetyYRatioValue, in->homothetyZRatioValue};
    for (int a = 0; a < 3; a++) {
      run.hImage[a] = img[a];
      run.hValue[a] = val[a];
    }
  }
  if (in->rotationUsage != 0) {
    ZARN_IMAGE *img[3] = {in->rotationAzimuthImage, in->rotationDipImage, in->rotationPlungeImage};
    real *val[3] = {in->rotationAzimuthValue, in->rotationDipValue, in->rotationPlungeValue};
    for (int a = 0; a < 3; a++) {
      run.aImage[a] = img[a];
      run.aValue[a] = val[a];
    }
  }
  // training images that are the simulation grid share its storage
  for (int t = 0; t < run.nti; t++) {
    if (in->simGridAsTiFlag[t]) {
      // This copies the structure, not the arrays: grid and var then point to the storage of the
      // simulation image, so a value written there is also seen through this training image.
      // Freeing both would release the same arrays twice.
      in->trainImage[t] = *run.sim;
      run.simGridAsTiAny = true;
    }
  }
}

// Merges the data sets into the simulation image and fills the node status and the inequality
// bounds, with a separate route when some variable has a connectivity constraint. Needs the sizes
// set by takeLevelZero.
int integrateConditioning(RunBase &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int nvar = run.nvar;
  int err;
  if ((err = checked(run.nodeStatus.allocCount(run.nxyzv), pm))) return err;
  if ((err = checked(run.ineqMin.alloc(nvar), pm)) || (err = checked(run.ineqMax.alloc(nvar), pm))) return err;
  if (anyConnectivity(in)) {
    if ((err = integrateWithConnectivity(run))) return err;
  } else {
    err = ZARNSimIntegrateConditioningData(in, run.sim, run.ineqMin.get(), run.ineqMax.get(), run.nodeStatus.get(),
                                           &run.ndata, pm, run.cb);
    if ((err = checked(err, pm))) return err;
  }
  // One variable with a lower or upper bound is enough to set the flag, which applyRescaling tests
  // before it looks at the bound arrays.
  for (int v = 0; v < nvar; v++) run.inequality = run.inequality || run.ineqMin[v] || run.ineqMax[v];
  // Done only after the merge has succeeded; on an earlier return the data sets still belong to
  // the input.
  consumeDataSets(in);
  return 0;
}

// Allocates the tables that ZARNSimGetTIMeasures fills and presets them, since that function
// leaves some entries unwritten.
int measureTrainImages(RunBase &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int nvar = run.nvar, nti = run.nti;
  int err;
  if ((err = checked(run.tiMissingCount.alloc(nti, nvar), pm))) return err;
  // The node tables are allocated only for vector simulation, the one case in which they are
  // required.
  if (run.vector) {
    if ((err = checked(run.tiNodeMissingCount.allocCount(nti), pm))) return err;
    if ((err = checked(run.tiNodeMissingFlag.alloc(nti), pm))) return err;
    for (int t = 0; t < nti; t++) run.tiNodeMissingCount[t] = 0;
  }
  if ((err = run.tiValueRange.allocCount(nvar)) || (err = run.tiValueMean.allocCount(nvar)) ||
      (err = run.nTiValue.allocCount(nvar)) || (err = run.tiValue.alloc(nvar)) || (err = run.tiValueProp.alloc(nvar)))
    return err;
  if ((err = aborted(pm))) return err;
  // A relative variable gets no distribution and an absolute one no range, so zeros mark what was
  // not measured. A zero nTiValue also makes rescalingCoefficients refuse instead of reading an
  // empty array.
  for (int v = 0; v < nvar; v++) {
    run.tiValueRange[v] = 0.0;
    run.tiValueMean[v] = 0.0;
    run.nTiValue[v] = 0;
  }
  err = ZARNSimGetTIMeasures(in, in->trainImage, run.tiMissingCount.get(), run.tiNodeMissingCount.get(),
                             run.tiNodeMissingFlag.get(), run.tiValueRange.get(), run.tiValueMean.get(),
                             run.nTiValue.get(), run.tiValue.get(), run.tiValueProp.get(), pm, run.cb);
  return checked(err, pm);
}

// The order is fixed: the coefficients come from the training measures, the data are then
// converted with them, and the labels are prepared last, once the values and the connectivity
// classes are in the same units.
int rescaleAndLabel(RunBase &run) {
  ZARN_PROGRESSMONITOR *pm = run.pm;
  int err;
  if ((err = checked(rescalingCoefficients(run), pm))) return err;
  if ((err = checked(applyRescaling(run), pm))) return err;
  if ((run.connect.joining || run.connect.check) && (err = prepareConnectivityLabels(run))) return err;
  return 0;
}

// Allocates and zeroes the means and deviations, then hands them over with the images to the
// serial or the OpenMP form of the preparation, as run.form selects.
int normalizeData(RunBase &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int nvar = run.nvar, nti = run.nti;
  int err;
  if ((err = run.tiMean.alloc(nti, nvar)) || (err = run.tiSD.alloc(nti, nvar)) ||
      (err = run.dataMean.allocCount(nvar)) || (err = run.tiNormalizedValue.alloc(nvar)))
    return err;
  if ((err = aborted(pm))) return err;
  for (int t = 0; t < nti; t++)
    for (int v = 0; v < nvar; v++) run.tiMean[t][v] = run.tiSD[t][v] = 0.0;
  for (int v = 0; v < nvar; v++) run.dataMean[v] = 0.0;
  PrepareDataArgs a{};
  a.simInput = in;
  a.trainImage = in->trainImage;
  a.simImage = run.sim;
  ZARN_COPY_VIEWS(a, run, ZARN_RUN_DATA_MEASURES);
  a.simGridAsTiUsed = run.simGridAsTiAny ? TRUE : FALSE;
  a.monitor = pm;
  a.callback = run.cb;
  err = a.pass(formOf<ZARNSimPrepareData, ZARNOMPSimPrepareData>(run.form), run.form.nth);
  return checked(err, pm);
}

// Passes the addresses of the run's own pointers, so the arrays built here belong to the run and
// are freed by its destructor. Needs the context from startRun and the node status from
// integrateConditioning.
int buildNeighborhoods(RunBase &run) {
  NeighborhoodArgs a{};
  a.simInput = run.in;
  a.nodeStatus = run.nodeStatus.get();
  a.nsn = &run.nsn;
  a.sn = &run.sn;
  a.nentry = &run.nentry;
  a.neighborStart = &run.neighborStart;
  a.neighborOffset = &run.neighborOffset;
  a.neighborOffsetTI = &run.neighborOffsetTI;
  a.neighborhoodIndex = &run.neighborhoodIndex;
  a.searchNeighborhoodWeightUnifFlag = &run.searchNeighborhoodWeightUnifFlag;
  a.rc = run.rc.get();
  a.progressMonitor = run.pm;
  a.callback = run.cb;
  const int err = a.pass(ZARNSimPrepareSearchNeighborhood);
  return checked(err, run.pm);
}

}  // namespace zarn::detail::simdrv
