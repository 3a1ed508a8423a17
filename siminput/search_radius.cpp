// Search radii and anisotropy ratios of the simulated variables, completed during validation.
#include "siminput/search_radius.hpp"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "analysis/variogram_range.h"
#include "core/abort_check.hpp"
#include "core/compare.h"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"
#include "siminput/input_checks.hpp"

namespace zarn::detail {

namespace {

constexpr int X = 0, Y = 1, Z = 2;

// The axes that share one radius and one window under a rotation index: an azimuth mixes x
// and y, a dip y and z, a plunge x and z, and any two of them all three axes.
struct Pooling {
  bool pooled[3] = {false, false, false};  // axis belongs to the pool
  int npooled = 0;
  int warning = 0;                         // warning of the pool's window
};

Pooling poolingOf(int rotationIndex) {
  Pooling p;
  auto pool = [&](std::initializer_list<int> axes, int warning) {
    for (int a : axes) p.pooled[a] = true;
    p.npooled = (int)axes.size();
    p.warning = warning;
  };
  switch (rotationIndex) {
    case 0: break;
    case 1: pool({X, Y}, 33); break;
    case 2: pool({Y, Z}, 35); break;
    case 4: pool({X, Z}, 34); break;
    default: pool({X, Y, Z}, 36); break;
  }
  return p;
}

// The radius mode a variable is completed with: the training-image range default follows the
// axes the rotation mixes.
int effectiveRadiusMode(int mode, int rotationIndex) {
  if (mode != SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_DEFAULT) return mode;
  switch (rotationIndex) {
    case 0: return SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE;
    case 1: return SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY;
    case 2: return SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ;
    case 4: return SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ;
    default: return SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XYZ;
  }
}

real minOf(real a, real b) { return b < a ? b : a; }
real maxOf(real a, real b) { return b > a ? b : a; }

// A stage of the validation pass: its input errors go to the pass's error slot.
class RadiusCompletion : public InputChecks {
 public:
  RadiusCompletion(const RadiusInput &in, const TransformExtremes &ext, const RangeApprox &approx,
                   ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error)
      : InputChecks(pm, cb, error), in_(&in), ext_(ext), approx_(approx), pool_(poolingOf(ext.rotationIndex)) {
    for (int a = 0; a < 3; a++) simSize_[a] = in.gridSize[a];
    hminAll_ = minOf(minOf(ext.hmin[X], ext.hmin[Y]), ext.hmin[Z]);
    hmaxAll_ = maxOf(maxOf(ext.hmax[X], ext.hmax[Y]), ext.hmax[Z]);
  }

  int run() {
    for (int v = 0; v < in_->nvar; v++) {
      int r = completeVariable(v);
      if (r || *error_) return r;
    }
    return warnLargeWindows();
  }

 private:
  const RadiusInput *in_;
  const TransformExtremes &ext_;
  const RangeApprox &approx_;
  Pooling pool_;
  int simSize_[3];
  real hminAll_, hmaxAll_;

  // The image scanned for training image t: the simulation image when t stands for it.
  bool simGridAsTi(int t) const { return in_->simGridAsTiFlag != nullptr && in_->simGridAsTiFlag[t]; }
  ZARN_IMAGE *trainImage(int t) const { return simGridAsTi(t) ? in_->simImage : &in_->trainImage[t]; }
  int tiSize(int t, int axis) const {
    const ZARN_GRID *g = trainImage(t)->grid;
    return axis == X ? g->nx : axis == Y ? g->ny : g->nz;
  }
  // Smallest size of training image t along the pooled axes.
  int pooledTiSize(int t) const {
    int m = 0;
    bool first = true;
    for (int a = 0; a < 3; a++)
      if (pool_.pooled[a] && (first || tiSize(t, a) < m)) {
        m = tiSize(t, a);
        first = false;
      }
    return m;
  }
  // Smallest homothety ratio over the pooled axes.
  real pooledHmin() const {
    if (pool_.npooled == 3) return hminAll_;
    real h = ZARN_INFINITY;
    for (int a = 0; a < 3; a++)
      if (pool_.pooled[a]) h = minOf(h, ext_.hmin[a]);
    return h;
  }

  // The longest radii the simulation grid can hold along the three axes of the neighbourhood.
  void crossingLengths(const ZARN_SEARCHNEIGHBORHOODPARAMETERS &p, real L[3]) const {
    int k = 0;
    for (int a = 0; a < 3; a++) k += simSize_[a] > 1;
    const real s = sqrt((real)k);
    if (!p.rotationFlag) {
      for (int a = 0; a < 3; a++) L[a] = (simSize_[a] - 1) * s + 1e-5;
      return;
    }
    const real f = 0.017453292519943295;
    const real ca = cos(p.angle1 * f), sa = sin(p.angle1 * f);
    const real cd = cos(p.angle2 * f), sd = sin(p.angle2 * f);
    const real cp = cos(p.angle3 * f), sp = sin(p.angle3 * f);
    const real comp[3][3] = {{ca * cp + sa * sd * sp, ca * sd * sp - sa * cp, cd * sp},
                             {sa * cd, ca * cd, -sd},
                             {sa * sd * cp - ca * sp, sa * sp + ca * sd * cp, cd * cp}};
    for (int a = 0; a < 3; a++) {
      real c = ZARN_INFINITY;
      for (int g = 0; g < 3; g++) {
        const real w = fabs(comp[a][g]);
        if (w > ZARN_EPSILON) c = minOf(c, (simSize_[g] - 1) / w);
      }
      L[a] = c * s + 1e-5;
    }
  }

  // The large default: crossing lengths capped by half of every training image, scaled by the
  // smallest homothety ratio; pooled axes share one radius.
  void largeDefaultRadii(const real L[3], real r[3]) const {
    for (int a = 0; a < 3; a++) {
      if (pool_.pooled[a]) continue;
      r[a] = L[a];
      for (int t = 0; t < in_->ntrainImage; t++) r[a] = minOf(r[a], 0.5 * (tiSize(t, a) - 1) * ext_.hmin[a]);
    }
    if (pool_.npooled == 0) return;
    real common = ZARN_INFINITY;
    for (int a = 0; a < 3; a++)
      if (pool_.pooled[a]) common = minOf(common, L[a]);
    const real h = pooledHmin();
    for (int t = 0; t < in_->ntrainImage; t++) common = minOf(common, 0.5 * (pooledTiSize(t) - 1) * h);
    for (int a = 0; a < 3; a++)
      if (pool_.pooled[a]) r[a] = common;
  }

  // Takes the ranges of one set of values of training image t into R.
  int addRanges(int t, real *values, real R[3]) {
    real rx, ry, rz;
    int ret = approx_(tiSize(t, X), tiSize(t, Y), tiSize(t, Z), values, &rx, &ry, &rz);
    if (ret) return ret;
    if (int e = aborted(pm_)) return e;
    R[X] = maxOf(R[X], rx);
    R[Y] = maxOf(R[Y], ry);
    R[Z] = maxOf(R[Z], rz);
    return 0;
  }

  // The largest approximate variogram ranges of variable v over the training images, in
  // nodes; a categorical variable takes those of the indicators of its categories.
  int trainingRanges(int v, real R[3]) {
    R[X] = R[Y] = R[Z] = 0.0;
    for (int t = 0; t < in_->ntrainImage; t++) {
      ZARN_IMAGE *ti = trainImage(t);
      const int n = ti->grid->nxyz;
      real *values = ti->var + (int64_t)v * n;
      if (in_->distanceType[v] != 0) {
        int r = addRanges(t, values, R);
        if (r) return r;
        continue;
      }
      WorkArray<real> sorted, indicator;
      int r = sorted.allocCount(n);
      if (r) return r;
      if (int e = aborted(pm_)) return e;
      if ((r = indicator.allocCount(n)) != 0) return r;
      if (int e = aborted(pm_)) return e;
      // Training values are free of NaN (validated), so the comparator orders them totally.
      memcpy(sorted.get(), values, (size_t)n * sizeof(real));
      qsort(sorted.get(), (size_t)n, sizeof(real), ZARNCmpReal);
      int ncat = 0;
      real running = sorted[0] - 1.0;
      for (int i = 0; i < n; i++) {
        if (sorted[i] > running && sorted[i] != ZARN_MISSING_VALUE) {
          sorted[ncat++] = sorted[i];
          running = sorted[i];
        }
      }
      if (ncat == 0) {
        // Named as a field of the input the top-level call was given.
        FieldScope image(simGridAsTi(t) ? "simImage" : "trainImage", simGridAsTi(t) ? -1 : t);
        return refuse(-codes::kErrComputationTiVariogramRangesNot, "var", "holds only missing values for variable %d",
                      v);
      }
      if (ncat >= ZARN_MAX_NB_VALUE) {
        if ((r = issueWarning(pm_, cb_, kWarnComputationTiVariogramRangesLarge)) != 0) return r;
      }
      for (int c = 0; c < ncat; c++) {
        const real cat = sorted[c];
        for (int i = 0; i < n; i++)
          indicator[i] = values[i] == ZARN_MISSING_VALUE ? ZARN_MISSING_VALUE : values[i] == cat ? 1.0 : 0.0;
        if ((r = addRanges(t, indicator.get(), R)) != 0) return r;
      }
    }
    return 0;
  }

  // Radii of the training-image range modes: ranges stretched by the largest homothety ratio
  // and capped by the crossing lengths.
  static void rangeRadii(int mode, const real L[3], const real R[3], const real hmax[3], real hmaxAll, real r[3]) {
    switch (mode) {
      case SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE:
        for (int a = 0; a < 3; a++) r[a] = minOf(L[a], R[a] * hmax[a]);
        break;
      case SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XY:
        r[X] = r[Y] = minOf(minOf(L[X], L[Y]), maxOf(R[X], R[Y]) * maxOf(hmax[X], hmax[Y]));
        r[Z] = minOf(L[Z], R[Z] * hmax[Z]);
        break;
      case SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_XZ:
        r[X] = r[Z] = minOf(minOf(L[X], L[Z]), maxOf(R[X], R[Z]) * maxOf(hmax[X], hmax[Z]));
        r[Y] = minOf(L[Y], R[Y] * hmax[Y]);
        break;
      case SEARCHNEIGHBORHOOD_RADIUS_TI_RANGE_YZ:
        r[X] = minOf(L[X], R[X] * hmax[X]);
        r[Y] = r[Z] = minOf(minOf(L[Y], L[Z]), maxOf(R[Y], R[Z]) * maxOf(hmax[Y], hmax[Z]));
        break;
      default:
        r[X] = r[Y] = r[Z] = minOf(minOf(minOf(L[X], L[Y]), L[Z]), maxOf(maxOf(R[X], R[Y]), R[Z]) * hmaxAll);
        break;
    }
  }

  static real floored(real v) { return v > ZARN_MIN_ANISOTROPY_RATIO ? v : ZARN_MIN_ANISOTROPY_RATIO; }

  static void anisotropyRatios(ZARN_SEARCHNEIGHBORHOODPARAMETERS *p) {
    const real rx = p->rx, ry = p->ry, rz = p->rz;
    switch (p->anisotropyRatioMode) {
      case SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE: p->ax = p->ay = p->az = 1.0; break;
      case SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS:
        p->ax = floored(rx);
        p->ay = floored(ry);
        p->az = floored(rz);
        break;
      case SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XY:
        p->ax = p->ay = floored(maxOf(rx, ry));
        p->az = floored(rz);
        break;
      case SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XZ:
        p->ax = p->az = floored(maxOf(rx, rz));
        p->ay = floored(ry);
        break;
      case SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_YZ:
        p->ax = floored(rx);
        p->ay = p->az = floored(maxOf(ry, rz));
        break;
      case SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_RADIUS_XYZ:
        p->ax = p->ay = p->az = floored(maxOf(maxOf(rx, ry), rz));
        break;
      default: break;  // manual ratios stay as given
    }
  }

  int completeVariable(int v) {
    ZARN_SEARCHNEIGHBORHOODPARAMETERS *p = &in_->searchNeighborhoodParameters[v];
    int r;
    {
      FieldScope parameters("searchNeighborhoodParameters", v);
      r = ZARNValidateSearchNeighborhoodParameters(p, error_);
    }
    if (r) return r;
    if (int e = aborted(pm_)) return e;
    if (*error_) return 0;

    const int mode = effectiveRadiusMode(p->radiusMode, ext_.rotationIndex);
    real L[3];
    crossingLengths(*p, L);
    real radius[3];
    if (mode == SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT) {
      largeDefaultRadii(L, radius);
      p->rx = radius[X];
      p->ry = radius[Y];
      p->rz = radius[Z];
    } else if (mode == SEARCHNEIGHBORHOOD_RADIUS_MANUAL) {
      real *given[3] = {&p->rx, &p->ry, &p->rz};
      for (int a = 0; a < 3; a++) {
        if (L[a] < *given[a]) {
          *given[a] = L[a];
          if ((r = issueWarning(pm_, cb_, 25 + a)) != 0) return r;
        }
      }
    } else {
      real R[3];
      if ((r = trainingRanges(v, R)) != 0 || *error_) return r;
      for (int a = 0; a < 3; a++) R[a] *= ZARN_SEARCHNEIGHBORHOOD_RADIUS_RANGE_FACTOR;
      rangeRadii(mode, L, R, ext_.hmax, hmaxAll_, radius);
      p->rx = radius[X];
      p->ry = radius[Y];
      p->rz = radius[Z];
    }
    anisotropyRatios(p);
    return 0;
  }

  // Warns, once each over all variables, of search windows wider than a training image.
  int warnLargeWindows() {
    bool raised[7] = {false, false, false, false, false, false, false};  // warnings 30 to 36
    for (int v = 0; v < in_->nvar; v++) {
      int b[3];
      int r = ZARNSearchNeighborhoodApproxBound(&in_->searchNeighborhoodParameters[v], &b[X], &b[Y], &b[Z]);
      if (r) return r;
      if (int e = aborted(pm_)) return e;
      real width[3];
      for (int a = 0; a < 3; a++)
        if (!pool_.pooled[a]) width[a] = 2 * b[a] / ext_.hmin[a] + 1;
      real poolWidth = 0.0;
      if (pool_.npooled > 0) {
        int bmax = 0;
        for (int a = 0; a < 3; a++)
          if (pool_.pooled[a] && b[a] > bmax) bmax = b[a];
        poolWidth = 2 * bmax / pooledHmin() + 1;
      }
      const real limit = ZARN_MAX_RATIO_SEARCHNEIGHBORHOOD_SIZE_OVER_TI_SIZE + ZARN_EPSILON;
      for (int t = 0; t < in_->ntrainImage; t++) {
        for (int a = 0; a < 3; a++)
          if (!pool_.pooled[a] && width[a] > 1 && width[a] / tiSize(t, a) > limit) raised[a] = true;
        if (pool_.npooled > 0 && poolWidth > 1 && poolWidth / pooledTiSize(t) > limit)
          raised[pool_.warning - 30] = true;
      }
    }
    for (int w = 0; w < 7; w++) {
      if (!raised[w]) continue;
      int r = issueWarning(pm_, cb_, 30 + w);
      if (r) return r;
    }
    return 0;
  }
};

}  // namespace

int RangeApprox::operator()(int nx, int ny, int nz, real *v, real *rx, real *ry, real *rz) const {
  return formOf<ZARNComputeVariogramRangeApprox, ZARNOMPComputeVariogramRangeApprox>(form)(
      nx, ny, nz, v, ZARN_APPROX_RANGE_TOLERANCE, rx, ry, rz, form.nth);
}

int completeSearchNeighborhoods(const RadiusInput &in, const TransformExtremes &ext, const RangeApprox &approx,
                                ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error) {
  return RadiusCompletion(in, ext, approx, pm, cb, error).run();
}

int completeSearchNeighborhoods(ZARN_SIMINPUT *in, const TransformExtremes &ext, const RangeApprox &approx,
                                ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error) {
  const ZARN_GRID *g = in->simImage->grid;
  const RadiusInput view = {{g->nx, g->ny, g->nz}, in->nvar, in->ntrainImage, in->trainImage, in->simGridAsTiFlag,
                            in->simImage, in->distanceType, in->searchNeighborhoodParameters};
  return completeSearchNeighborhoods(view, ext, approx, pm, cb, error);
}

}  // namespace zarn::detail
