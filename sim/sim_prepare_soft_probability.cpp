// Probability-constraint preparation of a simulation run: class maps and class proportions of
// the training images, class map and class counts of the simulation grid, and the optimal
// target intervals of the likelihood-ratio comparison.
#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "sim/optimal_interval.hpp"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::aborted;
using zarn::detail::allocInto;
using zarn::detail::fill;
using zarn::detail::informed;
using zarn::detail::FieldScope;
using zarn::detail::maskedOut;
using zarn::detail::NodeText;
using zarn::detail::RealText;
using zarn::detail::refuse;
using zarn::detail::WorkArray;

constexpr int kNoClass = ZARN_MISSING_VALUE;

// Index of the first class of values holding x (interval order within a class), or -1.
int classOfValue(const ZARN_CLASSOFVALUES *c, real x) {
  for (int k = 0; k < c->nclass; k++)
    for (int j = 0; j < c->ninterval[k]; j++)
      if (c->intervalInf[k][j] <= x && x < c->intervalSup[k][j]) return k;
  return -1;
}

// Mask values of the simulation grid, or NULL when the run has no mask.
const real *maskOf(const ZARN_SIMINPUT *in) {
  return in->maskImageFlag && in->maskImage != nullptr ? in->maskImage->var : nullptr;
}

// Classes of the informed, unmasked nodes of variable v into the map and the counts that exist.
// Returns 0 or errorCode for a value outside every class, recorded with the classes.
int scanSimGrid(const ZARN_SIMINPUT *in, const ZARN_IMAGE *sim, int v, int *map, int *count, int *total,
                int errorCode) {
  const ZARN_CLASSOFVALUES *c = in->softProbability[v].classOfValues;
  const int64_t nxyz = sim->grid->nxyz;
  const real *val = sim->var + (int64_t)v * nxyz;
  const real *mask = maskOf(in);
  for (int64_t i = 0; i < nxyz; i++) {
    if (!informed(val[i]) || maskedOut(mask, i)) continue;
    const int k = classOfValue(c, val[i]);
    if (k < 0) {
      FieldScope constraint("softProbability", v);
      return refuse(errorCode, "classOfValues",
                    "holds no class of the value %s of variable \"%.200s\" informed in the simulation grid, at node %s",
                    RealText(val[i]).s, zarn::detail::varNameOf(sim, v), NodeText(sim->grid, i).s);
    }
    if (map != nullptr) map[i] = k;
    if (count != nullptr) {
      count[k]++;
      (*total)++;
    }
  }
  return 0;
}

// The arguments of one probability-constraint preparation, by name.
struct SoftProbRun {
  ZARN_SIMINPUT *in;
  ZARN_IMAGE *trainImage, *simImage;
  int ***softProbTiClassMap;
  real ***softProbTiPdf;
  int **softProbSimClassMap, **softProbSimClassCount, *softProbSimCount;
  real ***softProbOptLowerWidth, ***softProbOptUpperWidth, ***softProbOptLowerWidthMap, ***softProbOptUpperWidthMap;
  ZARN_PROGRESSMONITOR *pm;
};

// The simulation-grid class map and counts of variable v of usage u that the run records.
int simGridArrays(const SoftProbRun &r, int v, int u, int nclass, bool simGridAsTi) {
  const int64_t nxyz = r.simImage->grid->nxyz;
  int err;
  if (u == 2 || ((u == 1 || u == 3) && simGridAsTi)) {
    if ((err = allocInto(&r.softProbSimClassMap[v], nxyz, r.pm))) return err;
    fill(r.softProbSimClassMap[v], nxyz, kNoClass);
  }
  if (u == 1) {
    if ((err = allocInto(&r.softProbSimClassCount[v], nclass, r.pm))) return err;
    fill(r.softProbSimClassCount[v], nclass, 0);
    r.softProbSimCount[v] = 0;
  }
  return 0;
}

// The class map and the class proportions of variable v in training image t: of its own
// values, or for the simulation grid those of the grid's class map or counts.
int tiClasses(const SoftProbRun &r, int v, int t, const ZARN_CLASSOFVALUES *cls) {
  const int nclass = cls->nclass;
  int err;
  if ((err = allocInto(&r.softProbTiPdf[t][v], nclass, r.pm))) return err;
  real *pdf = r.softProbTiPdf[t][v];
  fill(pdf, nclass, 0.0);
  if (!r.in->simGridAsTiFlag[t]) {
    const ZARN_IMAGE &T = r.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr) return -kErrMemoryNotAllocated;
    const int64_t n = T.grid->nxyz;
    if ((err = allocInto(&r.softProbTiClassMap[t][v], n, r.pm))) return err;
    int *map = r.softProbTiClassMap[t][v];
    fill(map, n, kNoClass);
    const real *val = T.var + (int64_t)v * n;
    int64_t count = 0;
    for (int64_t i = 0; i < n; i++) {
      if (!informed(val[i])) continue;
      const int k = classOfValue(cls, val[i]);
      if (k < 0) {
        FieldScope constraint("softProbability", v);
        return refuse(-kErrProbabilityConstraintClassesInconsistentTraining, "classOfValues",
                      "holds no class of the value %s of variable \"%.200s\" in trainImage[%d], at node %s",
                      RealText(val[i]).s, zarn::detail::varNameOf(r.simImage, v), t, NodeText(T.grid, i).s);
      }
      map[i] = k;
      pdf[k] += 1.0;
      count++;
    }
    if (count != 0)
      for (int k = 0; k < nclass; k++) pdf[k] /= (real)count;
    return 0;
  }
  r.softProbTiClassMap[t][v] = r.softProbSimClassMap[v];
  if (r.softProbSimClassCount[v] != nullptr) {
    if (r.softProbSimCount[v] != 0)
      for (int k = 0; k < nclass; k++) pdf[k] = (real)r.softProbSimClassCount[v][k] / (real)r.softProbSimCount[v];
    return 0;
  }
  const int *map = r.softProbSimClassMap[v];
  const int64_t nxyz = r.simImage->grid->nxyz;
  int64_t count = 0;
  for (int64_t i = 0; i < nxyz; i++)
    if (map[i] != kNoClass) {
      pdf[map[i]] += 1.0;
      count++;
    }
  if (count != 0)
    for (int k = 0; k < nclass; k++) pdf[k] /= (real)count;
  return 0;
}

// The spread of a class proportion p.
real spreadOf(real p) {
  const real pq = p * (1.0 - p);
  return sqrt(pq > 1e-16 ? pq : 1e-16);
}

// The arrays of the optimal target intervals of variable v of usage u over every training
// image (nmap entries per map), zero when the threshold is.
int allocIntervals(const SoftProbRun &r, int v, int u, int nclass, int64_t nmap, bool zero) {
  int err;
  for (int t = 0; t < r.in->ntrainImage; t++) {
    real **lower = u == 1 ? &r.softProbOptLowerWidth[t][v] : &r.softProbOptLowerWidthMap[t][v];
    real **upper = u == 1 ? &r.softProbOptUpperWidth[t][v] : &r.softProbOptUpperWidthMap[t][v];
    const int64_t n = u == 1 ? nclass : nmap;
    if ((err = allocInto(lower, n, r.pm)) || (err = allocInto(upper, n, r.pm))) return err;
  }
  for (int t = 0; zero && t < r.in->ntrainImage; t++) {
    if (u == 1) {
      fill(r.softProbOptLowerWidth[t][v], nclass, 0.0);
      fill(r.softProbOptUpperWidth[t][v], nclass, 0.0);
    } else {
      fill(r.softProbOptLowerWidthMap[t][v], nmap, 0.0);
      fill(r.softProbOptUpperWidthMap[t][v], nmap, 0.0);
    }
  }
  return 0;
}

}  // namespace

namespace zarn::detail {

namespace {

// The optimal lower and upper widths of class k at every node of the local proportions q, for
// interval width w and training-image proportion p: interpolated in a table of 1001 targets.
template <class Split>
void intervalMap(const Split &split, real p, real w, const real *q, int64_t nxyz, real *tab, real *lower, real *upper) {
  const real s = spreadOf(p);
  split(1001, [&](int64_t lo, int64_t hi, int) {
    for (int64_t j = lo; j < hi; j++) tab[j] = zarn::detail::sim::optimalLowerWidth(0.001 * j, p, s, w);
  });
  split(nxyz, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++) {
      if (!informed(q[i])) continue;
      const real r = q[i] / 0.001;
      int j = (int)floor(r);
      // a probability checked into [0, 1] by the validation; the clamp keeps the index safe
      if (j < 0) j = 0;
      if (j > 1000) j = 1000;
      const real f = r - j;
      const int j1 = j > 998 ? 1000 : j + 1;
      const real L = f * tab[j1] + (1.0 - f) * tab[j];
      lower[i] = L;
      upper[i] = w - L;
    }
  });
}

// The optimal target intervals of the likelihood-ratio comparison of variable v of usage u (1
// or 2). The split deals the classes, the table entries and the nodes among the threads of the
// OpenMP form; every entry depends on its own inputs only.
template <class Split>
int optimalIntervals(const Split &split, const SoftProbRun &r, int v, int u) {
  const ZARN_SOFTPROBABILITY &sp = r.in->softProbability[v];
  const int nclass = sp.classOfValues->nclass, nti = r.in->ntrainImage;
  const int64_t nxyz = r.simImage->grid->nxyz;
  const real thr = sp.constantThreshold;
  const real w = 2.0 * thr;
  int64_t nmap = 0;
  if (u == 2) {
    if (sp.localPdfImage == nullptr || sp.localPdfImage->var == nullptr || sp.localPdfImage->grid == nullptr)
      return -kErrMemoryNotAllocated;
    nmap = (int64_t)sp.localPdfImage->nvar * sp.localPdfImage->grid->nxyz;
  }
  int err;
  const bool zero = fabs(thr) < 1e-10;
  if ((err = allocIntervals(r, v, u, nclass, nmap, zero)) || zero) return err;
  WorkArray<real> table;
  if (u == 2 && (err = table.allocCount(1001))) return err;
  if ((err = aborted(r.pm))) return err;
  for (int t = 0; t < nti; t++) {
    const real *pdf = r.softProbTiPdf[t][v];
    if (u == 1) {
      real *lower = r.softProbOptLowerWidth[t][v], *upper = r.softProbOptUpperWidth[t][v];
      split(nclass, [&](int64_t lo, int64_t hi, int) {
        for (int64_t k = lo; k < hi; k++) {
          const real L = zarn::detail::sim::optimalLowerWidth(sp.globalPdf[k], pdf[k], spreadOf(pdf[k]), w);
          lower[k] = L;
          upper[k] = w - L;
        }
      });
      continue;
    }
    for (int k = 0; k < nclass; k++)
      intervalMap(split, pdf[k], w, sp.localPdfImage->var + (int64_t)k * nxyz, nxyz, table.get(),
                  r.softProbOptLowerWidthMap[t][v] + (int64_t)k * nxyz,
                  r.softProbOptUpperWidthMap[t][v] + (int64_t)k * nxyz);
  }
  return 0;
}

// The probability-constraint preparation over the arguments of the list, the optimal
// intervals dealt by the split.
template <class Split>
int prepareListedSoftProbability(ZARN_PARAMS(ZARN_SIM_PREPARE_SOFT_PROBABILITY), const Split &split) {
  (void)callback;  // the preparation issues no warning
  if (simInput == nullptr || trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || softProbTiClassMap == nullptr || softProbTiPdf == nullptr ||
      softProbSimClassMap == nullptr || softProbSimClassCount == nullptr || softProbSimCount == nullptr ||
      softProbOptLowerWidth == nullptr || softProbOptUpperWidth == nullptr || softProbOptLowerWidthMap == nullptr ||
      softProbOptUpperWidthMap == nullptr || simInput->softProbability == nullptr ||
      simInput->simGridAsTiFlag == nullptr)
    return -kErrMemoryNotAllocated;
  SoftProbRun r{};
  r.in = simInput;
  r.trainImage = trainImage;
  r.simImage = simImage;
  r.softProbTiClassMap = softProbTiClassMap;
  r.softProbTiPdf = softProbTiPdf;
  r.softProbSimClassMap = softProbSimClassMap;
  r.softProbSimClassCount = softProbSimClassCount;
  r.softProbSimCount = softProbSimCount;
  r.softProbOptLowerWidth = softProbOptLowerWidth;
  r.softProbOptUpperWidth = softProbOptUpperWidth;
  r.softProbOptLowerWidthMap = softProbOptLowerWidthMap;
  r.softProbOptUpperWidthMap = softProbOptUpperWidthMap;
  r.pm = monitor;
  const int nti = simInput->ntrainImage;
  bool simGridAsTi = false;
  for (int t = 0; t < nti; t++) simGridAsTi = simGridAsTi || simInput->simGridAsTiFlag[t];
  int err;
  for (int v = 0; v < simImage->nvar; v++) {
    const ZARN_SOFTPROBABILITY &sp = simInput->softProbability[v];
    const int u = sp.probabilityConstraintUsage;
    if (u == 0) continue;
    const ZARN_CLASSOFVALUES *cls = sp.classOfValues;
    if (cls == nullptr || cls->nclass < 1) return -kErrMemoryNotAllocated;
    if ((err = simGridArrays(r, v, u, cls->nclass, simGridAsTi))) return err;
    // the simulation grid is scanned whatever is recorded
    if ((err = scanSimGrid(simInput, simImage, v, softProbSimClassMap[v], softProbSimClassCount[v],
                           &softProbSimCount[v], -kErrProbabilityConstraintClassesInconsistentConditioningData_1929)))
      return err;
    for (int t = 0; t < nti; t++)
      if ((err = tiClasses(r, v, t, cls))) return err;
    if (sp.comparingPdfMethod != 5 || (u != 1 && u != 2)) continue;
    if ((err = optimalIntervals(split, r, v, u))) return err;
  }
  return 0;
}

}  // namespace

template <class Split>
int prepareSoftProbability(const Split &split, const simdrv::SoftProbabilityArgs &a) {
  return a.pass(prepareListedSoftProbability<Split>, split);
}

template int prepareSoftProbability(const SerialSplit &, const simdrv::SoftProbabilityArgs &);
template int prepareSoftProbability(const OmpSplit &, const simdrv::SoftProbabilityArgs &);

}  // namespace zarn::detail

extern "C" {

int ZARNSimPrepareSoftProbability(ZARN_PARAMS(ZARN_SIM_PREPARE_SOFT_PROBABILITY)) {
  zarn::detail::RefusalCall call;
  using zarn::detail::simdrv::SoftProbabilityArgs;
  return zarn::detail::prepareSoftProbability(zarn::detail::SerialSplit{},
                                              SoftProbabilityArgs::of(ZARN_ARGS(ZARN_SIM_PREPARE_SOFT_PROBABILITY)));
}

int ZARNSimPrepareSoftProbabilityInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage,
                                            int **softProbSimClassMap, int **softProbSimClassCount,
                                            int *softProbSimCount, ZARN_PROGRESSMONITOR *monitor,
                                            int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (simInput == nullptr || simImage == nullptr || simImage->grid == nullptr || simImage->var == nullptr ||
      softProbSimClassMap == nullptr || softProbSimClassCount == nullptr || softProbSimCount == nullptr ||
      simInput->softProbability == nullptr)
    return -kErrMemoryNotAllocated;
  const int64_t nxyz = simImage->grid->nxyz;
  for (int v = 0; v < simImage->nvar; v++) {
    const ZARN_SOFTPROBABILITY &sp = simInput->softProbability[v];
    if (sp.probabilityConstraintUsage == 0) continue;
    int *map = softProbSimClassMap[v];
    int *count = softProbSimClassCount[v];
    if (map == nullptr && count == nullptr) continue;
    if (sp.classOfValues == nullptr) return -kErrMemoryNotAllocated;
    if (map != nullptr) fill(map, nxyz, kNoClass);
    if (count != nullptr) {
      fill(count, sp.classOfValues->nclass, 0);
      softProbSimCount[v] = 0;
    }
    int err = scanSimGrid(simInput, simImage, v, map, count, &softProbSimCount[v],
                          -kErrProbabilityConstraintClassesInconsistentConditioningData_1930);
    if (err) return err;
  }
  return 0;
}

}  // extern "C"
