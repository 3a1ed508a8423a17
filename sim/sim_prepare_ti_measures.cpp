// Training-image measures of a simulation run: uninformed counts and flags, pooled value
// distributions, means and value ranges.
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/image_stats.h"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::aborted;
using zarn::detail::checked;
using zarn::detail::issueWarning;
using zarn::detail::refuse;

// " (the simulation grid)" for a training image that is the simulation grid, else "".
const char *gridNote(const ZARN_SIMINPUT *in, int t) {
  // A null flag array counts as no training image being the simulation grid, so the note is then
  // empty.
  return in->simGridAsTiFlag != NULL && in->simGridAsTiFlag[t] ? " (the simulation grid)" : "";
}

// A proportion of uninformed nodes above which a warning is issued.
inline bool largeProportion(int64_t count, int64_t n) {
  // The test is strict: a proportion equal to the threshold raises no warning. The caller has
  // already refused images with fewer than one node, so n is never zero here.
  return (double)count * (1.0 / (double)n) > ZARN_MAX_TRAIN_MISSING_VALUE_PROPORTION_FOR_WARNING;
}

}  // namespace

extern "C" {

// Works in two passes: first over the training images to count uninformed values and nodes, then
// over the variables to pool distributions or find ranges. A variable gets either a value range or
// a distribution, not both, so the caller must preset the entries that stay unwritten. Returns 0
// on success.
int ZARNSimGetTIMeasures(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, int **tiMissingCount,
                         int *tiNodeMissingCount, BOOLEAN **tiNodeMissingFlag,
                         real *tiValueRange, real *tiValueMean, int *nTiValue, real **tiValue,
                         real **tiValueProp, ZARN_PROGRESSMONITOR *monitor,
                         int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || trainImage == NULL || tiMissingCount == NULL ||
      tiValueRange == NULL || tiValueMean == NULL || nTiValue == NULL || tiValue == NULL ||
      tiValueProp == NULL || simInput->simImage == NULL ||
      simInput->simAndPathParameters == NULL || simInput->relativeDistanceFlag == NULL ||
      simInput->rescalingMode == NULL)
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = monitor;
  const int nti = simInput->ntrainImage;
  const int nvar = simInput->simImage->nvar;
  const bool vector = simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  // The node counts and flags are read and written only for vector simulation, so they may be null
  // otherwise.
  if (vector && (tiNodeMissingCount == NULL || tiNodeMissingFlag == NULL)) return -kErrMemoryNotAllocated;
  // Every image is checked before any count is written, so a bad last image leaves the output
  // tables untouched.
  for (int t = 0; t < nti; t++) {
    if (trainImage[t].grid == NULL || trainImage[t].var == NULL || trainImage[t].grid->nxyz < 1)
      return -kErrMemoryNotAllocated;
    // The per-image tables hold nvar entries: a training image must carry the same variables.
    if (trainImage[t].nvar != nvar) return -kErrNumberVariableTwoImagesDiffers;
  }
  int err;
  // Images without an uninformed value skip the node pass below, so their count has to be zero
  // beforehand.
  if (vector)
    for (int t = 0; t < nti; t++) tiNodeMissingCount[t] = 0;

  // Gathered over all images and variables, so that each kind of warning is issued at most once
  // per call.
  bool someUninformed = false, largeVar = false, largeVector = false;
  for (int t = 0; t < nti; t++) {
    ZARN_IMAGE *ti = &trainImage[t];
    const int64_t n = ti->grid->nxyz;
    if ((err = checked(ZARNGetImageNumberVarValueMissing(ti, tiMissingCount[t]), pm))) return err;
    bool anyMissing = false;
    for (int iv = 0; iv < nvar; iv++) {
      const int m = tiMissingCount[t][iv];
      if (m == 0) continue;
      if (m == n)
        return refuse(-kErrInvalidTrainingImageNoInformed, {"trainImage", t},
                      "holds no informed value of variable %d (\"%.200s\")%s", iv,
                      zarn::detail::varNameOf(simInput->simImage, iv), gridNote(simInput, t));
      anyMissing = true;
      someUninformed = true;
      largeVar = largeVar || largeProportion(m, n);
    }
    // The flag array is allocated only for an image that lacks some value; for the others the
    // entry stays as the caller passed it. The array belongs to the caller, also when a later step
    // fails.
    if (anyMissing && vector) {
      tiNodeMissingFlag[t] = (BOOLEAN *)ZARNMalloc((size_t)n, sizeof(BOOLEAN), &err);
      if ((err = checked(err, pm))) return err;
      err = ZARNGetImageVarVectorMissing(ti, tiNodeMissingFlag[t], &tiNodeMissingCount[t]);
      if ((err = checked(err, pm))) return err;
      // This can happen although each variable passed the test above: with one variable informed
      // only in the first half of the nodes and another only in the second half, no node has both.
      if (tiNodeMissingCount[t] == n)
        return refuse(-kErrInvalidTrainingImageNoNode, {"trainImage", t},
                      "holds no node where every variable is informed, which simType %d reads%s",
                      simInput->simAndPathParameters->simType, gridNote(simInput, t));
      largeVector = largeVector || largeProportion(tiNodeMissingCount[t], n);
    }
  }
  if (someUninformed && (err = issueWarning(pm, callback, kWarnVariableTrainingImageNotExhaustively)))
    return err;
  if (largeVar && (err = issueWarning(pm, callback, kWarnTrainingImageVariableHavingLarge))) return err;
  if (largeVector && (err = issueWarning(pm, callback, kWarnTrainingImageLargeProportionNodes))) return err;

  for (int iv = 0; iv < nvar; iv++) {
    // Variables compared by absolute distance need the distribution pooled over all images; those
    // compared by relative distance need only a range.
    if (!simInput->relativeDistanceFlag[iv]) {
      int nmissing;
      err = ZARNGetNImageOneVarValuePdf(nti, trainImage, iv, &nTiValue[iv], &tiValue[iv],
                                        &tiValueProp[iv], &nmissing);
      if ((err = checked(err, pm))) return err;
      if (enumValue(simInput->rescalingMode[iv]) == RESCALING_MEAN_LENGTH) {
        // The mean weights each distinct value by its proportion: values 1 and 3 with proportions
        // 0.25 and 0.75 give 2.5. rescalingCoefficients reads it for this mode only.
        real mean = 0.0;
        for (int k = 0; k < nTiValue[iv]; k++) mean += tiValue[iv][k] * tiValueProp[iv][k];
        tiValueMean[iv] = mean;
      }
    } else {
      // Keeps the widest range found within a single image, not the range of the pooled values:
      // images spanning 0 to 4 and 10 to 12 give 4, not 12.
      real largest = 0.0;
      for (int t = 0; t < nti; t++) {
        int n;
        real vmin, vmax, range;
        err = ZARNGetImageOneVarValueRange(&trainImage[t], iv, &n, &vmin, &vmax, &range);
        if ((err = checked(err, pm))) return err;
        // A missing range is skipped so that the marker value cannot be taken for a width.
        if (range != ZARN_MISSING_VALUE && range > largest) largest = range;
      }
      tiValueRange[iv] = largest;
    }
  }
  return 0;
}

}  // extern "C"
