// Probability-constraint preparation of a simulation run: class maps and class proportions of
// the training images, class map and class counts of the simulation grid, and the optimal
// target intervals of the likelihood-ratio comparison.
#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/work_array.hpp"
#include "sim/optimal_interval.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::aborted;
using zarn::detail::allocInto;
using zarn::detail::fill;
using zarn::detail::informed;
using zarn::detail::maskedOut;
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
// Returns 0 or errorCode for a value outside every class.
int scanSimGrid(const ZARN_SIMINPUT *in, const ZARN_IMAGE *sim, int v, int *map, int *count, int *total,
                int errorCode) {
  const ZARN_CLASSOFVALUES *c = in->softProbability[v].classOfValues;
  const int64_t nxyz = sim->grid->nxyz;
  const real *val = sim->var + (int64_t)v * nxyz;
  const real *mask = maskOf(in);
  for (int64_t i = 0; i < nxyz; i++) {
    if (!informed(val[i]) || maskedOut(mask, i)) continue;
    const int k = classOfValue(c, val[i]);
    if (k < 0) return errorCode;
    if (map != nullptr) map[i] = k;
    if (count != nullptr) {
      count[k]++;
      (*total)++;
    }
  }
  return 0;
}

}  // namespace

namespace zarn::detail {

template <class Split>
int prepareSoftProbability(const Split &split, ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                           ZARN_IMAGE *simImage, int ***softProbTiClassMap, real ***softProbTiPdf,
                           int **softProbSimClassMap, int **softProbSimClassCount,
                           int *softProbSimCount, real ***softProbOptLowerWidth,
                           real ***softProbOptUpperWidth, real ***softProbOptLowerWidthMap,
                           real ***softProbOptUpperWidthMap, ZARN_PROGRESSMONITOR *monitor) {
  if (simInput == nullptr || trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || softProbTiClassMap == nullptr || softProbTiPdf == nullptr ||
      softProbSimClassMap == nullptr || softProbSimClassCount == nullptr || softProbSimCount == nullptr ||
      softProbOptLowerWidth == nullptr || softProbOptUpperWidth == nullptr || softProbOptLowerWidthMap == nullptr ||
      softProbOptUpperWidthMap == nullptr || simInput->softProbability == nullptr ||
      simInput->simGridAsTiFlag == nullptr)
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = monitor;
  const int nti = simInput->ntrainImage;
  const int nvar = simImage->nvar;
  const int64_t nxyz = simImage->grid->nxyz;
  bool simGridAsTi = false;
  for (int t = 0; t < nti; t++) simGridAsTi = simGridAsTi || simInput->simGridAsTiFlag[t];
  int err;

  for (int v = 0; v < nvar; v++) {
    const ZARN_SOFTPROBABILITY &sp = simInput->softProbability[v];
    const int u = sp.probabilityConstraintUsage;
    if (u == 0) continue;
    const ZARN_CLASSOFVALUES *cls = sp.classOfValues;
    if (cls == nullptr || cls->nclass < 1) return -kErrMemoryNotAllocated;
    const int nclass = cls->nclass;

    // 1. simulation-grid arrays
    if (u == 2 || ((u == 1 || u == 3) && simGridAsTi)) {
      if ((err = allocInto(&softProbSimClassMap[v], nxyz, pm))) return err;
      fill(softProbSimClassMap[v], nxyz, kNoClass);
    }
    if (u == 1) {
      if ((err = allocInto(&softProbSimClassCount[v], nclass, pm))) return err;
      fill(softProbSimClassCount[v], nclass, 0);
      softProbSimCount[v] = 0;
    }

    // 2. scan of the simulation grid, whatever is recorded
    if ((err = scanSimGrid(simInput, simImage, v, softProbSimClassMap[v], softProbSimClassCount[v],
                           &softProbSimCount[v],
                           -kErrProbabilityConstraintClassesInconsistentConditioningData_1929)))
      return err;

    // 3. class maps and proportions of the training images
    for (int t = 0; t < nti; t++) {
      if ((err = allocInto(&softProbTiPdf[t][v], nclass, pm))) return err;
      real *pdf = softProbTiPdf[t][v];
      fill(pdf, nclass, 0.0);
      if (!simInput->simGridAsTiFlag[t]) {
        const ZARN_IMAGE &T = trainImage[t];
        if (T.grid == nullptr || T.var == nullptr) return -kErrMemoryNotAllocated;
        const int64_t n = T.grid->nxyz;
        if ((err = allocInto(&softProbTiClassMap[t][v], n, pm))) return err;
        int *map = softProbTiClassMap[t][v];
        fill(map, n, kNoClass);
        const real *val = T.var + (int64_t)v * n;
        int64_t count = 0;
        for (int64_t i = 0; i < n; i++) {
          if (!informed(val[i])) continue;
          const int k = classOfValue(cls, val[i]);
          if (k < 0) return -kErrProbabilityConstraintClassesInconsistentTraining;
          map[i] = k;
          pdf[k] += 1.0;
          count++;
        }
        if (count != 0)
          for (int k = 0; k < nclass; k++) pdf[k] /= (real)count;
      } else {
        softProbTiClassMap[t][v] = softProbSimClassMap[v];
        if (softProbSimClassCount[v] != nullptr) {
          if (softProbSimCount[v] != 0)
            for (int k = 0; k < nclass; k++) pdf[k] = (real)softProbSimClassCount[v][k] / (real)softProbSimCount[v];
        } else {
          const int *map = softProbSimClassMap[v];
          int64_t count = 0;
          for (int64_t i = 0; i < nxyz; i++)
            if (map[i] != kNoClass) {
              pdf[map[i]] += 1.0;
              count++;
            }
          if (count != 0)
            for (int k = 0; k < nclass; k++) pdf[k] /= (real)count;
        }
      }
    }

    // 4. optimal target intervals of the likelihood-ratio comparison
    if (sp.comparingPdfMethod != 5 || (u != 1 && u != 2)) continue;
    const real thr = sp.constantThreshold;
    const real w = 2.0 * thr;
    int64_t nmap = 0;
    if (u == 2) {
      if (sp.localPdfImage == nullptr || sp.localPdfImage->var == nullptr || sp.localPdfImage->grid == nullptr)
        return -kErrMemoryNotAllocated;
      nmap = (int64_t)sp.localPdfImage->nvar * sp.localPdfImage->grid->nxyz;
    }
    for (int t = 0; t < nti; t++) {
      if (u == 1) {
        if ((err = allocInto(&softProbOptLowerWidth[t][v], nclass, pm)) ||
            (err = allocInto(&softProbOptUpperWidth[t][v], nclass, pm)))
          return err;
      } else {
        if ((err = allocInto(&softProbOptLowerWidthMap[t][v], nmap, pm)) ||
            (err = allocInto(&softProbOptUpperWidthMap[t][v], nmap, pm)))
          return err;
      }
    }
    if (fabs(thr) < 1e-10) {
      for (int t = 0; t < nti; t++) {
        if (u == 1) {
          fill(softProbOptLowerWidth[t][v], nclass, 0.0);
          fill(softProbOptUpperWidth[t][v], nclass, 0.0);
        } else {
          fill(softProbOptLowerWidthMap[t][v], nmap, 0.0);
          fill(softProbOptUpperWidthMap[t][v], nmap, 0.0);
        }
      }
      continue;
    }
    WorkArray<real> table;
    if (u == 2 && (err = table.allocCount(1001))) return err;
    if ((err = aborted(pm))) return err;
    // The split deals the classes, the table entries and the nodes among the threads of the
    // OpenMP form; every entry depends on its own inputs only.
    auto spreadOf = [](real p) {
      const real pq = p * (1.0 - p);
      return sqrt(pq > 1e-16 ? pq : 1e-16);
    };
    for (int t = 0; t < nti; t++) {
      const real *pdf = softProbTiPdf[t][v];
      if (u == 1) {
        real *lower = softProbOptLowerWidth[t][v], *upper = softProbOptUpperWidth[t][v];
        split(nclass, [&](int64_t lo, int64_t hi, int) {
          for (int64_t k = lo; k < hi; k++) {
            const real L = zarn::detail::sim::optimalLowerWidth(sp.globalPdf[k], pdf[k], spreadOf(pdf[k]), w);
            lower[k] = L;
            upper[k] = w - L;
          }
        });
        continue;
      }
      for (int k = 0; k < nclass; k++) {
        const real p = pdf[k], s = spreadOf(p);
        real *tab = table.get();
        split(1001, [&](int64_t lo, int64_t hi, int) {
          for (int64_t j = lo; j < hi; j++) tab[j] = zarn::detail::sim::optimalLowerWidth(0.001 * j, p, s, w);
        });
        const real *q = sp.localPdfImage->var + (int64_t)k * nxyz;
        real *lower = softProbOptLowerWidthMap[t][v] + (int64_t)k * nxyz;
        real *upper = softProbOptUpperWidthMap[t][v] + (int64_t)k * nxyz;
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
    }
  }
  return 0;
}

template int prepareSoftProbability(const SerialSplit &, ZARN_SIMINPUT *, ZARN_IMAGE *, ZARN_IMAGE *,
                                    int ***, real ***, int **, int **, int *, real ***, real ***, real ***,
                                    real ***, ZARN_PROGRESSMONITOR *);
template int prepareSoftProbability(const OmpSplit &, ZARN_SIMINPUT *, ZARN_IMAGE *, ZARN_IMAGE *, int ***,
                                    real ***, int **, int **, int *, real ***, real ***, real ***, real ***,
                                    ZARN_PROGRESSMONITOR *);

}  // namespace zarn::detail

extern "C" {

int ZARNSimPrepareSoftProbability(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage,
                                  int ***softProbTiClassMap, real ***softProbTiPdf, int **softProbSimClassMap,
                                  int **softProbSimClassCount, int *softProbSimCount,
                                  real ***softProbOptLowerWidth, real ***softProbOptUpperWidth,
                                  real ***softProbOptLowerWidthMap, real ***softProbOptUpperWidthMap,
                                  ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  return zarn::detail::prepareSoftProbability(zarn::detail::SerialSplit{}, simInput, trainImage, simImage,
                                              softProbTiClassMap, softProbTiPdf, softProbSimClassMap,
                                              softProbSimClassCount, softProbSimCount, softProbOptLowerWidth,
                                              softProbOptUpperWidth, softProbOptLowerWidthMap,
                                              softProbOptUpperWidthMap, monitor);
}

int ZARNSimPrepareSoftProbabilityInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage,
                                            int **softProbSimClassMap, int **softProbSimClassCount,
                                            int *softProbSimCount, ZARN_PROGRESSMONITOR *monitor,
                                            int (*callback)(ZARN_PROGRESSMONITOR *)) {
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
