// Probability-constraint preparation of a simulation run: class maps and class proportions of
// the training images, class map and class counts of the simulation grid, and the optimal
// target intervals of the likelihood-ratio comparison.
#include <math.h>
#include <stdint.h>

#include "core/memory.h"
#include "core/work_array.hpp"
#include "sim/optimal_interval.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"

namespace {

using zarn::detail::aborted;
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

// n elements from ZARNMalloc into *p; the allocation code, or -1000 when the job was aborted.
template <class T>
int allocInto(T **p, int64_t n, const ZARN_PROGRESSMONITOR *pm) {
  int err;
  *p = (T *)ZARNMalloc((size_t)(n > 0 ? n : 1), sizeof(T), &err);
  if (err) return err;
  return aborted(pm);
}

template <class T>
void fill(T *p, int64_t n, T x) {
  for (int64_t i = 0; i < n; i++) p[i] = x;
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

extern "C" {

int ZARNSimPrepareSoftProbability(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage,
                                  int ***softProbTiClassMap, real ***softProbTiPdf, int **softProbSimClassMap,
                                  int **softProbSimClassCount, int *softProbSimCount,
                                  real ***softProbOptLowerWidth, real ***softProbOptUpperWidth,
                                  real ***softProbOptLowerWidthMap, real ***softProbOptUpperWidthMap,
                                  ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  if (simInput == nullptr || trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || softProbTiClassMap == nullptr || softProbTiPdf == nullptr ||
      softProbSimClassMap == nullptr || softProbSimClassCount == nullptr || softProbSimCount == nullptr ||
      softProbOptLowerWidth == nullptr || softProbOptUpperWidth == nullptr || softProbOptLowerWidthMap == nullptr ||
      softProbOptUpperWidthMap == nullptr || simInput->softProbability == nullptr ||
      simInput->simGridAsTiFlag == nullptr)
    return -20;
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
    if (cls == nullptr || cls->nclass < 1) return -20;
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
                           &softProbSimCount[v], -1929)))
      return err;

    // 3. class maps and proportions of the training images
    for (int t = 0; t < nti; t++) {
      if ((err = allocInto(&softProbTiPdf[t][v], nclass, pm))) return err;
      real *pdf = softProbTiPdf[t][v];
      fill(pdf, nclass, 0.0);
      if (!simInput->simGridAsTiFlag[t]) {
        const ZARN_IMAGE &T = trainImage[t];
        if (T.grid == nullptr || T.var == nullptr) return -20;
        const int64_t n = T.grid->nxyz;
        if ((err = allocInto(&softProbTiClassMap[t][v], n, pm))) return err;
        int *map = softProbTiClassMap[t][v];
        fill(map, n, kNoClass);
        const real *val = T.var + (int64_t)v * n;
        int64_t count = 0;
        for (int64_t i = 0; i < n; i++) {
          if (!informed(val[i])) continue;
          const int k = classOfValue(cls, val[i]);
          if (k < 0) return -1928;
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
        return -20;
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
    for (int t = 0; t < nti; t++) {
      for (int k = 0; k < nclass; k++) {
        const real p = softProbTiPdf[t][v][k];
        const real pq = p * (1.0 - p);
        const real s = sqrt(pq > 1e-16 ? pq : 1e-16);
        if (u == 1) {
          const real L = zarn::detail::sim::optimalLowerWidth(sp.globalPdf[k], p, s, w);
          softProbOptLowerWidth[t][v][k] = L;
          softProbOptUpperWidth[t][v][k] = w - L;
          continue;
        }
        for (int j = 0; j <= 1000; j++) table[j] = zarn::detail::sim::optimalLowerWidth(0.001 * j, p, s, w);
        const real *q = sp.localPdfImage->var + (int64_t)k * nxyz;
        real *lower = softProbOptLowerWidthMap[t][v] + (int64_t)k * nxyz;
        real *upper = softProbOptUpperWidthMap[t][v] + (int64_t)k * nxyz;
        for (int64_t i = 0; i < nxyz; i++) {
          if (!informed(q[i])) continue;
          const real r = q[i] / 0.001;
          int j = (int)floor(r);
          // a probability checked into [0, 1] by the validation; the clamp keeps the index safe
          if (j < 0) j = 0;
          if (j > 1000) j = 1000;
          const real f = r - j;
          const int j1 = j > 998 ? 1000 : j + 1;
          const real L = f * table[j1] + (1.0 - f) * table[j];
          lower[i] = L;
          upper[i] = w - L;
        }
      }
    }
  }
  return 0;
}

int ZARNSimPrepareSoftProbabilityInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage,
                                            int **softProbSimClassMap, int **softProbSimClassCount,
                                            int *softProbSimCount, ZARN_PROGRESSMONITOR *monitor,
                                            int (*callback)(ZARN_PROGRESSMONITOR *)) {
  if (simInput == nullptr || simImage == nullptr || simImage->grid == nullptr || simImage->var == nullptr ||
      softProbSimClassMap == nullptr || softProbSimClassCount == nullptr || softProbSimCount == nullptr ||
      simInput->softProbability == nullptr)
    return -20;
  const int64_t nxyz = simImage->grid->nxyz;
  for (int v = 0; v < simImage->nvar; v++) {
    const ZARN_SOFTPROBABILITY &sp = simInput->softProbability[v];
    if (sp.probabilityConstraintUsage == 0) continue;
    int *map = softProbSimClassMap[v];
    int *count = softProbSimClassCount[v];
    if (map == nullptr && count == nullptr) continue;
    if (sp.classOfValues == nullptr) return -20;
    if (map != nullptr) fill(map, nxyz, kNoClass);
    if (count != nullptr) {
      fill(count, sp.classOfValues->nclass, 0);
      softProbSimCount[v] = 0;
    }
    int err = scanSimGrid(simInput, simImage, v, map, count, &softProbSimCount[v], -1930);
    if (err) return err;
  }
  return 0;
}

}  // extern "C"
