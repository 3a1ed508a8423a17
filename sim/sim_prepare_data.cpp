// Data preparation of a simulation run: consistency of the conditioning data with the
// training-image values, normalisation into working units, and the means and standard
// deviations that the kernel reads.
#include <stdint.h>
#include <stdio.h>

#include <initializer_list>

#include "core/error_codes.hpp"
#include "core/numeric.h"
#include "core/refusal_site.hpp"
#include "core/image_stats.h"
#include "core/memory.h"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "siminput/input_checks.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::aborted;
using zarn::detail::checked;
using zarn::detail::informed;
using zarn::detail::issueWarning;
using zarn::detail::RealText;
using zarn::detail::ProgressCallback;
using zarn::detail::refuse;

// Distinct informed values of each variable of the simulation image, with their proportions.
struct DataPdf {
  int nvar = 0;
  zarn::detail::WorkArray<int> n;
  zarn::detail::WorkArray<real *> value;
  zarn::detail::WorkArray<double *> prop;
  ~DataPdf() {
    for (int iv = 0; iv < nvar; iv++) {
      ZARNFree(value[iv]);
      ZARNFree(prop[iv]);
    }
  }
  int alloc(int nv) {
    int err;
    if ((err = n.allocCount(nv)) || (err = value.allocCount(nv)) || (err = prop.allocCount(nv)))
      return err;
    for (int iv = 0; iv < nv; iv++) {
      n[iv] = 0;
      value[iv] = NULL;
      prop[iv] = NULL;
    }
    nvar = nv;
    return 0;
  }
};

// Everything one run of the preparation reads and writes.
struct Context {
  ZARN_SIMINPUT *in;
  ZARN_IMAGE *ti;
  ZARN_IMAGE *sim;
  real **ineqMin, **ineqMax;
  real *tiValueRange;
  int *nTiValue;
  real **tiValue;
  real **tiValueProp;
  ZARN_PROGRESSMONITOR *pm;
  ProgressCallback cb;
  int nti, nvar;
  int64_t nxyz;

  bool isSimGrid(int t) const { return in->simGridAsTiFlag != NULL && in->simGridAsTiFlag[t]; }
  bool relative(int iv) const { return in->relativeDistanceFlag[iv] != 0; }
  bool categorical(int iv) const { return in->distanceType[iv] == 0; }
  real *bound(real **b, int iv) const { return b != NULL ? b[iv] : NULL; }
  // The reference connectivity image of a constrained variable, or NULL.
  ZARN_IMAGE *refImage(int iv) const {
    if (in->connectivity == NULL || in->connectivity[iv].connectivityConstraintUsage == 0)
      return NULL;
    return in->connectivity[iv].refConnectivityImage;
  }
  const char *name(int iv) const { return sim->varName[iv]; }
  real tMin(int iv) const { return tiValue[iv][0]; }
  real tMax(int iv) const { return tiValue[iv][nTiValue[iv] - 1]; }
};

// The first node whose informed bound in b lies beyond limit, below it or above it; -1 for none.
int64_t boundBeyond(const real *b, int64_t n, real limit, bool below) {
  if (b == NULL) return -1;
  for (int64_t i = 0; i < n; i++)
    if (informed(b[i]) && (below ? b[i] < limit : b[i] > limit)) return i;
  return -1;
}

// The bound checks of variable iv: no lower bound above the largest training value, no upper
// bound below the smallest; the codes of the categorical or the continuous case.
int checkBounds(const Context &c, int iv, int lowCode, int highCode) {
  const int64_t low = boundBeyond(c.bound(c.ineqMin, iv), c.nxyz, c.tMax(iv), false);
  if (low >= 0)
    return refuse(lowCode, "trainImage",
                  "values of variable \"%.200s\" end at %s, below the lower bound %s of the inequality data at node "
                  "%lld",
                  c.name(iv), RealText(c.tMax(iv)).s, RealText(c.ineqMin[iv][low]).s, (long long)low);
  const int64_t high = boundBeyond(c.bound(c.ineqMax, iv), c.nxyz, c.tMin(iv), true);
  if (high >= 0)
    return refuse(highCode, "trainImage",
                  "values of variable \"%.200s\" start at %s, above the upper bound %s of the inequality data at "
                  "node %lld",
                  c.name(iv), RealText(c.tMin(iv)).s, RealText(c.ineqMax[iv][high]).s, (long long)high);
  return 0;
}

// True when the ascending list s of n values holds x exactly.
bool holds(const real *s, int n, real x) {
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    if (x < s[mid]) hi = mid - 1;
    else if (x > s[mid]) lo = mid + 1;
    else return x == s[mid];
  }
  return false;
}

// The range tests that guard a normalisation factor: 2/R for a relative distance and
// 1/(t_max - t_min) for an absolute one. They run whether or not a training image is the
// simulation grid, so that no factor is infinite or NaN.
int rangeCheck(const Context &c, int iv) {
  if (c.categorical(iv)) return 0;
  const int code = -kErrInvalidSetTrainingImageRange;
  if (c.relative(iv))
    return c.tiValueRange[iv] < 1e-10 ? refuse(code, "trainImage",
                                               "values of variable \"%.200s\" span at most %s, below 1e-10",
                                               c.name(iv), RealText(c.tiValueRange[iv]).s)
                                      : 0;
  if (c.nTiValue[iv] < 1)
    return refuse(code, "trainImage", "values of variable \"%.200s\" are all missing", c.name(iv));
  if (c.tMax(iv) - c.tMin(iv) < 1e-10)
    return refuse(code, "trainImage", "values of variable \"%.200s\" span %s, below 1e-10", c.name(iv),
                  RealText(c.tMax(iv) - c.tMin(iv)).s);
  return 0;
}

// Checks of a categorical variable: data values among the training values, bounds within them.
int checkCategorical(const Context &c, int iv, const DataPdf &d) {
  int err;
  const int nt = c.nTiValue[iv];
  int missing = -1;  // the first data value no training image holds
  for (int k = 0; k < d.n[iv] && missing < 0; k++)
    if (nt < 1 || !holds(c.tiValue[iv], nt, d.value[iv][k])) missing = k;
  if (missing >= 0) {
    // The training images are refused with the category they lack: outright when the range may
    // extend, and in a pyramid whose levels make the variable continuous.
    const ZARN_PYRAMIDPARAMETERS *pp =
        c.in->pyramidParameters != NULL ? &c.in->pyramidParameters[iv] : NULL;
    const int code = c.in->trainValueRangeExtensionMax >= 0.0 ? -kErrInvalidDataValueSimulationGrid
                     : pp != NULL && pp->nlevel > 0 && enumValue(pp->pyramidType) == PYRAMID_CATEGORICAL_TO_CONTINUOUS
                         ? -kErrInvalidDataValueSimulationGridPyramid
                         : 0;
    if (code != 0)
      return refuse(code, "trainImage", "holds no category %s of variable \"%.200s\" of the conditioning data",
                    RealText(d.value[iv][missing]).s, c.name(iv));
    if ((err = issueWarning(c.pm, c.cb, kWarnConditioningDataValueCategoricalVariable))) return err;
  }
  if (nt < 1) return 0;  // no training value to hold the bounds against
  return checkBounds(c, iv, -kErrInvalidMinDataValueInequalityCategorical, -kErrInvalidMaxDataValueInequalityCategorical);
}

// Checks of a continuous variable with an absolute distance: data beyond the training range
// widen it (training images, training values and reference image mapped linearly) when the
// extension allowed is enough; then the bounds must lie within the range.
template <class T>
int checkContinuous(const Context &c, const T &tr, int iv, const DataPdf &d) {
  int err;
  const real tmin = c.tMin(iv), tmax = c.tMax(iv);
  if (d.n[iv] > 0) {
    const real dmin = d.value[iv][0], dmax = d.value[iv][d.n[iv] - 1];
    if (dmin < tmin || dmax > tmax) {
      const real extMax = c.in->trainValueRangeExtensionMax;
      if (extMax >= 0.0) {
        const real m = dmin < tmin ? dmin : tmin, M = dmax > tmax ? dmax : tmax;
        const real a = (M - m) * (1.0 / (tmax - tmin));
        if (a > extMax + 1.0)
          return refuse(-kErrInvalidDataSimulationGridToo, "trainImage",
                        "values of variable \"%.200s\" span [%s, %s], the conditioning data [%s, %s]: %s times as "
                        "wide, beyond 1 + trainValueRangeExtensionMax (%s)",
                        c.name(iv), RealText(tmin).s, RealText(tmax).s, RealText(dmin).s, RealText(dmax).s,
                        RealText(a).s, RealText(extMax).s);
        if ((err = issueWarning(c.pm, c.cb, kWarnTrainingImageValuesVariableRescaled))) return err;
        const real b = m - tmin * a;
        for (int t = 0; t < c.nti; t++)
          if ((err = checked(tr.linearImage(&c.ti[t], iv, a, b), c.pm))) return err;
        if ((err = checked(tr.linearVector(c.tiValue[iv], c.nTiValue[iv], a, b), c.pm)))
          return err;
        ZARN_IMAGE *ref = c.refImage(iv);
        if (ref != NULL && (err = checked(tr.linearImage(ref, 0, a, b), c.pm))) return err;
      } else if ((err = issueWarning(c.pm, c.cb, kWarnConditioningDataValueContinuousVariable))) {
        return err;
      }
    }
  }
  return checkBounds(c, iv, -kErrInvalidMinDataValueInequalityContinuous, -kErrInvalidMaxDataValueInequalityCcontinuous);
}

// Applies v -> a v + b, or the table map, to every object of variable iv in working units:
// the training images that are not the simulation grid, the simulation image, the reference
// connectivity image (when withRef) and the bound arrays.
template <class T>
int mapVariable(const Context &c, const T &tr, int iv, bool withRef, bool linear, real a, real b,
                int n, real *from, real *to) {
  int err;
  auto image = [&](ZARN_IMAGE *img, int v) {
    return linear ? tr.linearImage(img, v, a, b) : tr.explicitImage(img, v, n, from, to);
  };
  for (int t = 0; t < c.nti; t++)
    if (!c.isSimGrid(t) && (err = checked(image(&c.ti[t], iv), c.pm))) return err;
  if ((err = checked(image(c.sim, iv), c.pm))) return err;
  ZARN_IMAGE *ref = withRef ? c.refImage(iv) : NULL;
  if (ref != NULL && (err = checked(image(ref, 0), c.pm))) return err;
  for (real **bounds : {c.ineqMin, c.ineqMax}) {
    real *x = c.bound(bounds, iv);
    if (x == NULL) continue;
    err = linear ? tr.linearVector(x, (int)c.nxyz, a, b)
                 : tr.explicitVector(x, (int)c.nxyz, n, from, to);
    if ((err = checked(err, c.pm))) return err;
  }
  return 0;
}

// Normalisation of variable iv into working units (categorical variables keep their values).
template <class T>
int normalize(const Context &c, const T &tr, int iv, real **tiNormalizedValue) {
  if (c.categorical(iv)) return 0;
  if (c.relative(iv))
    return mapVariable(c, tr, iv, false, true, 2.0 / c.tiValueRange[iv], 0.0, 0, NULL, NULL);
  const int type = enumValue(c.in->normalizingType);
  if (type == NORMALIZING_LINEAR) {
    const real a = 1.0 / (c.tMax(iv) - c.tMin(iv));
    return mapVariable(c, tr, iv, true, true, a, -a * c.tMin(iv), 0, NULL, NULL);
  }
  if (type != NORMALIZING_UNIFORM && type != NORMALIZING_NORMAL) return 0;
  const int n = c.nTiValue[iv];
  int err;
  if (n < 1) return -kErrTryAllocateMemoryVectorHavingNumber;  // no training value to build the table from
  real *table = (real *)ZARNMalloc((size_t)n, sizeof(real), &err);
  if (err) return err;
  tiNormalizedValue[iv] = table;  // the caller's from here on, also after a failure
  if ((err = aborted(c.pm))) return err;
  err = type == NORMALIZING_UNIFORM
            ? ZARNComputeNewVarValueUniform(n, c.tiValue[iv], c.tiValueProp[iv], table)
            : ZARNComputeNewVarValueNormal(n, c.tiValue[iv], c.tiValueProp[iv], table);
  if ((err = checked(err, c.pm))) return err;
  return mapVariable(c, tr, iv, true, false, 0.0, 0.0, n, c.tiValue[iv], table);
}

// Means of variable iv in the simulation image and each training image (a training image that
// is the simulation grid takes the data mean).
int means(const Context &c, int iv, real **tiMean, real *dataMean) {
  int err;
  if ((err = checked(ZARNGetImageOneVarValueMean(c.sim, iv, &dataMean[iv]), c.pm))) return err;
  for (int t = 0; t < c.nti; t++) {
    if (c.isSimGrid(t)) tiMean[t][iv] = dataMean[iv];
    else if ((err = checked(ZARNGetImageOneVarValueMean(&c.ti[t], iv, &tiMean[t][iv]), c.pm)))
      return err;
  }
  return 0;
}

template <class T>
int prepareData(const Context &c, const T &tr, BOOLEAN simGridAsTiUsed, real **tiNormalizedValue,
                real **tiMean, real **tiSD, real *dataMean) {
  int err;
  DataPdf d;
  if ((err = checked(d.alloc(c.nvar), c.pm))) return err;
  for (int iv = 0; iv < c.nvar; iv++) {
    if (c.relative(iv)) continue;
    int nmissing;
    err = ZARNGetImageOneVarValuePdf(c.sim, iv, &d.n[iv], &d.value[iv], &d.prop[iv], &nmissing);
    if ((err = checked(err, c.pm))) return err;
  }

  for (int iv = 0; iv < c.nvar; iv++) {
    if ((err = rangeCheck(c, iv))) return err;
    if (simGridAsTiUsed) continue;
    if (c.categorical(iv)) err = checkCategorical(c, iv, d);
    else if (!c.relative(iv)) err = checkContinuous(c, tr, iv, d);
    if (err) return err;
  }

  for (int iv = 0; iv < c.nvar; iv++)
    if ((err = normalize(c, tr, iv, tiNormalizedValue))) return err;

  for (int iv = 0; iv < c.nvar; iv++)
    if (c.relative(iv) && (err = means(c, iv, tiMean, dataMean))) return err;

  for (int iv = 0; iv < c.nvar; iv++) {
    if (c.in->blockData == NULL || c.in->blockData[iv].blockDataUsage == 0) continue;
    if (!c.relative(iv) && (err = means(c, iv, tiMean, dataMean))) return err;
    for (int t = 0; t < c.nti; t++) {
      ZARN_IMAGE *img = c.isSimGrid(t) ? c.sim : &c.ti[t];
      if ((err = checked(ZARNGetImageOneVarValueSD(img, iv, &tiMean[t][iv], &tiSD[t][iv]), c.pm)))
        return err;
    }
  }
  return 0;
}

}  // namespace

namespace zarn::detail {

namespace {

// The data preparation over the arguments of the list, with the value transforms of tr.
template <class Transforms>
int prepareListedData(ZARN_PARAMS(ZARN_SIM_PREPARE_DATA), const Transforms &tr) {
  if (simInput == NULL || trainImage == NULL || simImage == NULL || simImage->grid == NULL ||
      tiValueRange == NULL || nTiValue == NULL || tiValue == NULL || tiValueProp == NULL ||
      tiNormalizedValue == NULL || tiMean == NULL || tiSD == NULL || dataMean == NULL ||
      simInput->relativeDistanceFlag == NULL || simInput->distanceType == NULL)
    return -kErrMemoryNotAllocated;
  Context c{};
  c.in = simInput;
  c.ti = trainImage;
  c.sim = simImage;
  c.ineqMin = ineqMin;
  c.ineqMax = ineqMax;
  c.tiValueRange = tiValueRange;
  c.nTiValue = nTiValue;
  c.tiValue = tiValue;
  c.tiValueProp = tiValueProp;
  c.pm = monitor;
  c.cb = callback;
  c.nti = simInput->ntrainImage;
  c.nvar = simImage->nvar;
  c.nxyz = simImage->grid->nxyz;
  for (int iv = 0; iv < c.nvar; iv++)
    if (!c.relative(iv) && c.nTiValue[iv] > 0 && (tiValue[iv] == NULL || tiValueProp[iv] == NULL))
      return -kErrMemoryNotAllocated;
  return prepareData(c, tr, simGridAsTiUsed, tiNormalizedValue, tiMean, tiSD, dataMean);
}

}  // namespace

template <class Transforms>
int prepareSimData(const Transforms &tr, const simdrv::PrepareDataArgs &a) {
  return a.pass(prepareListedData<Transforms>, tr);
}

template int prepareSimData(const SerialValueTransforms &, const simdrv::PrepareDataArgs &);
template int prepareSimData(const OmpValueTransforms &, const simdrv::PrepareDataArgs &);

}  // namespace zarn::detail

extern "C" {

int ZARNSimPrepareData(ZARN_PARAMS(ZARN_SIM_PREPARE_DATA)) {
  zarn::detail::RefusalCall call;
  using zarn::detail::simdrv::PrepareDataArgs;
  return zarn::detail::prepareSimData(zarn::detail::SerialValueTransforms{},
                                      PrepareDataArgs::of(ZARN_ARGS(ZARN_SIM_PREPARE_DATA)));
}

}  // extern "C"
