// Distance-based connectivity curves: the signed distance map of the image, then for each
// threshold two labellings (the class up to the threshold and its complement) and their global
// connectivity indicators. The serial form is the OpenMP form's cyclic loop with one thread.
#include "analysis/distance_curves.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "analysis/distance_map.h"
#include "analysis/geobody.h"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::formOf;
using zarn::detail::SimForm;
using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::ThreadErrors;
using zarn::detail::ThreadRows;
using zarn::detail::ThreadSlots;
using zarn::detail::WorkImage;

// Common signature of the geobody labellings, so that one curve body serves every neighbourhood. A
// call fills the int array with a label per node, puts the number of geobodies in the last
// argument and returns 0 or an error code.
typedef int (*Labelling)(ZARN_IMAGE *, int *, int, BOOLEAN, int, real *, real *, BOOLEAN,
                         BOOLEAN, int *);

// Selects both the starting bound and the signed map in distanceCurve, so the two follow the same
// metric.
enum Metric { kL2, kL1 };

const char kProgressLine[] = "Computing Gamma curves: %3d %%\n";

// Largest distance of the metric inside the grid box, the starting extremes of the map.
real distanceBound(const ZARN_GRID &g, Metric metric) {
  // For box sides of 2, 3 and 6 this gives 11, while the Euclidean branch below gives sqrt(4 + 9 +
  // 36) = 7.
  if (metric == kL1) return ((real)g.nx * g.sx + (real)g.ny * g.sy) + (real)g.nz * g.sz;
  return sqrt(((((real)g.nx * (real)g.nx) * g.sx) * g.sx +
               (((real)g.ny * (real)g.ny) * g.sy) * g.sy) +
              (((real)g.nz * (real)g.nz) * g.sz) * g.sz);
}

// Global connectivity indicator of a label array with ng geobodies: the sum of the squared
// sizes over the squared number of labelled nodes, 1 without geobody.
real globalIndicator(const int *label, int64_t nxyz, int *size, int ng) {
  // An empty class has no labelled node, so this return also avoids dividing 0 by 0 below. The
  // curve meets this case at its first threshold.
  if (ng == 0) return 1.0;
  // The caller reuses size for one labelling after another, so the counts must restart from 0. It
  // needs at least ng entries, and no label may exceed ng.
  for (int k = 0; k < ng; k++) size[k] = 0;
  int64_t ncell = 0;
  for (int64_t i = 0; i < nxyz; i++)
    if (label[i] >= 1) {
      // Labels start at 1 and 0 marks a node outside the class, hence the offset of one.
      size[label[i] - 1]++;
      ncell++;
    }
  real sum = 0.0;
  // The factors are converted before the product because an int square overflows from a size of
  // 46341 on. Sizes 3 and 1 give (9 + 1) / 16 = 0.625, and a single geobody gives 1.
  for (int k = 0; k < ng; k++) sum += (real)size[k] * (real)size[k];
  const real c = (real)ncell;
  return sum / (c * c);
}

// The serial form uses one slot, the serial signed map and no parallel region; the OpenMP form
// one slot per thread.
int distanceCurve(ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
                  real **gammaComplement, BOOLEAN verbose, Metric metric, Labelling labelling,
                  SimForm form) {
  // Only the first nxyz values of the signed map are read below, which is the whole map just for a
  // one-variable image.
  if (in->nvar != 1) return -kErrNumberVariableNotEqualOne;
  // The number of thresholds is derived by dividing by step: a step that is not positive
  // gives no usable count.
  if (!(step > 0.0)) return -kErrTryAllocateMemoryVectorHavingNumber;
  // The output pointers are checked before the working arrays and the distance map are paid for.
  if (nthreshold == nullptr || threshold == nullptr || gamma == nullptr || gammaComplement == nullptr)
    return -kErrMemoryNotAllocated;
  const int nslot = form.threads();
  const ZARN_GRID &g = *in->grid;
  const int64_t nxyz = g.nxyz;
  // Separate geobodies of one class cannot hold adjacent nodes, so a checkerboard is the worst
  // case: 3 x 3 x 3 = 27 nodes give at most 14, which is 27 / 2 + 1.
  const int64_t nsize = nxyz / 2 + 1;

  int err;
  ThreadRows<int> label, size;
  ThreadSlots<real> upper;
  ThreadErrors code;
  // Each slot gets its own labels, sizes and upper bound, so slots share no scratch. The label
  // rows dominate the memory, with nslot times nxyz ints.
  if ((err = label.alloc(nslot, nxyz))) return err;
  if ((err = size.alloc(nslot, nsize))) return err;
  if ((err = upper.alloc(nslot, 0.0))) return err;
  if ((err = code.alloc(nslot))) return err;
  WorkImage sign;  // signed distance map of in
  const auto signedMap = metric == kL2
                             ? formOf<ZARNImageDistanceEuclideanSign, ZARNOMPImageDistanceEuclideanSign>(form)
                             : formOf<ZARNImageDistanceL1Sign, ZARNOMPImageDistanceL1Sign>(form);
  // The map is finished before the thresholds are dealt out, so its own parallel region is never
  // nested in theirs.
  err = signedMap(in, &sign.img, form.nth);
  if (err) return err;

  const real bound = distanceBound(g, metric);
  // The extremes start swapped, lo at the top of the range and hi at the bottom, so that informed
  // nodes pull them into place.
  real lo = bound, hi = -bound;
  for (int64_t i = 0; i < nxyz; i++) {
    const real v = sign.img.var[i];
    // The missing value is a marker and no distance; letting it in would stretch the range of
    // thresholds.
    if (v == ZARN_MISSING_VALUE) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  // Whole steps on either side of zero. With lo = -2.5, hi = 3.2 and step = 1, qMax is 3 and qMin
  // is 2.
  const real qMax = trunc(hi / step), qMin = trunc(-lo / step);
  // One more step is added when hi lies beyond the last whole step, so that the last threshold
  // reaches every informed node. The 2 stands for the threshold at zero and one below lo. The
  // example gives 2 + 3 + 1 + 2 = 8.
  const real count = qMin + qMax + (hi > qMax * step ? 1.0 : 0.0) + 2.0;
  // The test is made on reals, before the conversions below, because converting a value outside
  // the int range is undefined. Its negated form also refuses a NaN.
  if (!(count <= (real)INT_MAX)) return -kErrMemoryAllocationMalloc;  // more thresholds than an int can count
  // The rounding up of kMax must stay the same as in count, or the check above would no longer
  // cover n. In the example kMin = 2 and kMax = 4.
  const int kMin = (int)qMin, kMax = (int)qMax + (hi > qMax * step ? 1 : 0);
  const int n = kMin + kMax + 2;
  *nthreshold = n;
  *threshold = (real *)ZARNMalloc((size_t)(int64_t)n, sizeof(real), &err);
  // From here on the results belong to the caller, and a failing return leaves in place what was
  // already allocated.
  if (err) return err;
  *gamma = (real *)ZARNMalloc((size_t)n, sizeof(real), &err);
  if (err) return err;
  *gammaComplement = (real *)ZARNMalloc((size_t)n, sizeof(real), &err);
  if (err) return err;

  int last = 0;
  if (verbose) printf(kProgressLine, 0);
  // Lower end of the class, one step under the first threshold -(kMin + 1) * step and so below
  // every informed distance. In the example the thresholds run from -3 to 4 and low is -4. It is
  // shared by all slots and not changed afterwards.
  real low = -((real)(kMin + 2) * step);
  const real pct = 100.0 * (1.0 / (real)n);
  real *thr = *threshold, *gam = *gamma, *gamC = *gammaComplement;

  // Thresholds t, t + stride, ... of slot t; returns 0 or the first failure.
  auto run = [&](int t, int stride, real *tUpper) -> int {
    // The rows of slot t are reused for all its thresholds.
    int *lab = label.row(t), *sz = size.row(t);
    for (int i = t; i < n; i += stride) {
      // Only slot 0 prints, which keeps last free of races. The percentage comes from the global
      // index i: with 8 thresholds and 4 slots, slot 0 reaches i = 4 and prints 50.
      if (verbose && t == 0) {
        const int p = (int)(pct * (real)i);
        if (p > last) {
          printf(kProgressLine, p);
          last = p;
        }
      }
      *tUpper = (real)(i - kMin - 1) * step;
      // The threshold is computed from i and not accumulated, so it does not depend on which slot
      // handles it or on the number of slots. Each index belongs to one slot, so the writes to the
      // three result arrays need no lock.
      thr[i] = *tUpper;
      int ng, e;
      if ((e = labelling(&sign.img, lab, 0, FALSE, 1, &low, tUpper, FALSE, FALSE, &ng))) return e;
      // This must come before globalIndicator, which writes ng entries into a row of nsize.
      if (ng > nsize) return -kErrMemoryAllocationMalloc;  // cannot happen: no grid holds more geobodies
      gam[i] = globalIndicator(lab, nxyz, sz, ng);
      // The TRUE flag asks for the complement of the same class. The call overwrites lab, so
      // gam[i] has to be computed first.
      if ((e = labelling(&sign.img, lab, 0, TRUE, 1, &low, tUpper, FALSE, FALSE, &ng))) return e;
      if (ng > nsize) return -kErrMemoryAllocationMalloc;
      gamC[i] = globalIndicator(lab, nxyz, sz, ng);
    }
    // A failure ends only the slot that met it; the other slots go on with their own thresholds.
    return 0;
  };

  // The thresholds dealt cyclically; the first failure in thread order is reported.
  auto deal = [&](int t, int nt) { code.set(t, run(t, nt, &upper[t])); };
  // The parallelism is across thresholds, with each labelling running inside one slot. Dealing
  // them cyclically spreads neighbouring thresholds over the slots.
  if (form.parallel)
    OmpSplit{form.nth}.team(deal);
  else
    SerialSplit().team(deal);
  // The codes are read once the whole team has finished. After a failure the result arrays may be
  // only partly filled.
  if ((err = code.first())) return err;
  // The loop stops at index n - 1 and so stays below 100, which leaves the closing line to be
  // printed here.
  if (verbose && last <= 99) printf(kProgressLine, 100);
  return 0;
}

}  // namespace

extern "C" {

// The twelve entry points differ only in metric, labelling and form; the work is in distanceCurve.
int ZARNImageDistanceEuclideanConnectivity6GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  // distanceCurve reads in->nvar and in->grid at once, so the image has to be checked first.
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL2,
                       ZARNImageGeobody6Vector, SimForm::serial(false));
}

// With 18 neighbours, nodes sharing an edge join as well as those sharing a face. Joining
// geobodies can only raise the sum of squares, so Gamma is at no threshold lower than with 6.
int ZARNImageDistanceEuclideanConnectivity18GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL2,
                       ZARNImageGeobody18Vector, SimForm::serial(false));
}

// The 26 neighbours add the nodes that share only a corner.
int ZARNImageDistanceEuclideanConnectivity26GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL2,
                       ZARNImageGeobody26Vector, SimForm::serial(false));
}

// The L1 forms change the map and therefore the range and number of thresholds, while the
// labellings stay the same.
int ZARNImageDistanceL1Connectivity6GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL1,
                       ZARNImageGeobody6Vector, SimForm::serial(false));
}

int ZARNImageDistanceL1Connectivity18GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL1,
                       ZARNImageGeobody18Vector, SimForm::serial(false));
}

int ZARNImageDistanceL1Connectivity26GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL1,
                       ZARNImageGeobody26Vector, SimForm::serial(false));
}

// The OpenMP forms use nth for the signed map as well as for the thresholds.
int ZARNOMPImageDistanceEuclideanConnectivity6GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  // The thread count is tested before the image, so its code is the one returned when both are
  // bad.
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  // The labelling is the one the serial form uses, since each thread labels whole thresholds by
  // itself.
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL2,
                       ZARNImageGeobody6Vector, SimForm::omp(false, nth));
}

int ZARNOMPImageDistanceEuclideanConnectivity18GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL2,
                       ZARNImageGeobody18Vector, SimForm::omp(false, nth));
}

int ZARNOMPImageDistanceEuclideanConnectivity26GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL2,
                       ZARNImageGeobody26Vector, SimForm::omp(false, nth));
}

// Each thread needs a label row of nxyz ints, so memory grows with nth here too.
int ZARNOMPImageDistanceL1Connectivity6GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL1,
                       ZARNImageGeobody6Vector, SimForm::omp(false, nth));
}

int ZARNOMPImageDistanceL1Connectivity18GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL1,
                       ZARNImageGeobody18Vector, SimForm::omp(false, nth));
}

int ZARNOMPImageDistanceL1Connectivity26GlobalIndicatorCurve(
    ZARN_IMAGE *in, real step, int *nthreshold, real **threshold, real **gamma,
    real **gammaComplement, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return distanceCurve(in, step, nthreshold, threshold, gamma, gammaComplement, verbose, kL1,
                       ZARNImageGeobody26Vector, SimForm::omp(false, nth));
}

}  // extern "C"
