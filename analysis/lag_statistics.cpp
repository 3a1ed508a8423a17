// Two-point statistics and connectivity functions over a lag grid: one lag loop, one small
// policy per statistic, run serially or with the lags dealt cyclically to the threads. Lags of
// one lag-grid row are swept together so that their independent sums overlap in time; every
// lag still adds its own pairs in its own order.
#include "analysis/lag_statistics.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/parallel.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::SimForm;

typedef int64_t i64;

const real kMissing = ZARN_MISSING_VALUE;

// ---------------------------------------------------------------------------------------------
// Per-statistic policies. Acc gathers one lag's sums over its pairs (tail a, head b) in pair
// order; value() turns them into the stored value, n being the number of pairs used (n > 0).
// kMissingMode: whether pairs touching a missing value are left out when the variable has one.

struct Variogram {
  static constexpr bool kMissingMode = true;
  struct Acc {
    real s = 0.0;
    void add(real a, real b) {
      real d = a - b;
      s += d * d;
    }
  };
  static real value(const Acc &c, i64 n) { return (0.5 / (real)n) * c.s; }
};

// Sums shared by the covariance and the correlogram.
struct ProductSums {
  real sa = 0.0, sb = 0.0, sab = 0.0;
  void add(real a, real b) {
    sa += a;
    sb += b;
    sab += a * b;
  }
};

struct Covariance {
  static constexpr bool kMissingMode = true;
  typedef ProductSums Acc;
  static real value(const Acc &c, i64 n) {
    real inv = 1.0 / (real)n;
    return (c.sab - c.sa * inv * c.sb) * inv;
  }
};

struct CovarianceNotCentred {
  static constexpr bool kMissingMode = true;
  struct Acc {
    real sab = 0.0;
    void add(real a, real b) { sab += a * b; }
  };
  static real value(const Acc &c, i64 n) { return (1.0 / (real)n) * c.sab; }
};

struct Correlogram {
  static constexpr bool kMissingMode = true;
  struct Acc {
    real sa = 0.0, sb = 0.0, sab = 0.0, saa = 0.0, sbb = 0.0;
    void add(real a, real b) {
      sa += a;
      sb += b;
      sab += a * b;
      saa += a * a;
      sbb += b * b;
    }
  };
  // No guard: a constant tail or head set gives 0/0.
  static real value(const Acc &c, i64 n) {
    real inv = 1.0 / (real)n;
    return (c.sab - c.sa * inv * c.sb) / sqrt((c.sbb - inv * c.sb * c.sb) * (c.saa - c.sa * inv * c.sa));
  }
};

struct Transiogram {
  static constexpr bool kMissingMode = true;
  struct Acc {
    i64 tailPositive = 0, bothPositive = 0;
    void add(real a, real b) {
      if (a > 0.0) {
        tailPositive++;
        if (b > 0.0) bothPositive++;
      }
    }
  };
  static real value(const Acc &c, i64) {
    if (c.tailPositive == 0) return 0.0;
    return (real)c.bothPositive / (real)c.tailPositive;
  }
};

// Counts of the connectivity functions: tail in a geobody, both ends in geobodies, both in
// the same one. Labels are compared exactly; zero, negative, NaN and missing are in none.
struct LabelCounts {
  i64 tail = 0, both = 0, same = 0;
  void add(real a, real b) {
    if (a > 0.0) {
      tail++;
      if (b > 0.0) {
        both++;
        if (a == b) same++;
      }
    }
  }
};

struct ConnectivityFunction0 {
  static constexpr bool kMissingMode = false;
  typedef LabelCounts Acc;
  static real value(const Acc &c, i64 n) { return (1.0 / (real)n) * (real)c.same; }
};

struct ConnectivityFunction1 {
  static constexpr bool kMissingMode = false;
  typedef LabelCounts Acc;
  static real value(const Acc &c, i64) {
    return c.tail == 0 ? 0.0 : (real)c.same / (real)c.tail;
  }
};

struct ConnectivityFunction2 {
  static constexpr bool kMissingMode = false;
  typedef LabelCounts Acc;
  static real value(const Acc &c, i64) {
    return c.both == 0 ? 0.0 : (real)c.same / (real)c.both;
  }
};

// ---------------------------------------------------------------------------------------------
// The lag loop.

struct Field {
  const real *v;  // the nxyz values of the variable
  int n[3];       // nx, ny, nz
};

// Largest number of lags of one lag-grid row swept together.
const int kMaxGroup = 8;

// Loops over the lags of a group are unrolled so that each lag's sums stay in registers.
#if defined(__GNUC__) && !defined(__clang__)
#define ZARN_UNROLL_GROUP _Pragma("GCC unroll 8")
#else
#define ZARN_UNROLL_GROUP
#endif

// Statistics of the G lags (hx[q], hy, hz), q < G, in one sweep over the tail rows they share.
// Each lag keeps its own sums and visits its pairs with the tail in increasing node index, as
// if alone: per row, first the low tails that only some lags have, then the x range common to
// all of them (each tail once, for every lag), then the high tails. With SkipMissing, pairs
// with a missing end are left out and a lag without pairs gets the missing value.
template <class Stat, bool SkipMissing, int G>
void lagGroup(const Field &f, const int *hx, int hy, int hz, real *value) {
  const i64 nx = f.n[0], nxy = nx * f.n[1];
  const i64 y0 = hy < 0 ? -(i64)hy : 0, y1 = y0 + f.n[1] - (hy < 0 ? -(i64)hy : (i64)hy);
  const i64 z0 = hz < 0 ? -(i64)hz : 0, z1 = z0 + f.n[2] - (hz < 0 ? -(i64)hz : (i64)hz);
  i64 x0[G], x1[G], off[G];
  i64 common0 = 0, common1 = nx;
  for (int q = 0; q < G; q++) {
    x0[q] = hx[q] < 0 ? -(i64)hx[q] : 0;
    x1[q] = nx - (hx[q] > 0 ? (i64)hx[q] : 0);
    off[q] = hx[q] + nx * hy + nxy * hz;
    if (x0[q] > common0) common0 = x0[q];
    if (x1[q] < common1) common1 = x1[q];
  }
  // Without a common range every lag runs its whole row in the low part.
  if (common0 >= common1) common0 = common1 = nx;
  typename Stat::Acc acc[G];
  i64 used[G] = {};
  auto pair = [&](int q, real a, real b) {
    if (SkipMissing) {
      if (a == kMissing || b == kMissing) return;
      used[q]++;
    }
    acc[q].add(a, b);
  };
  for (i64 z = z0; z < z1; z++) {
    for (i64 y = y0; y < y1; y++) {
      const real *row = f.v + nx * y + nxy * z;
      for (int q = 0; q < G; q++) {
        const i64 end = x1[q] < common0 ? x1[q] : common0;
        for (i64 x = x0[q]; x < end; x++) pair(q, row[x], row[x + off[q]]);
      }
      for (i64 x = common0; x < common1; x++) {
        const real a = row[x];
        ZARN_UNROLL_GROUP
        for (int q = 0; q < G; q++) pair(q, a, row[x + off[q]]);
      }
      for (int q = 0; q < G; q++) {
        for (i64 x = x0[q] > common1 ? x0[q] : common1; x < x1[q]; x++) pair(q, row[x], row[x + off[q]]);
      }
    }
  }
  for (int q = 0; q < G; q++) {
    if (!SkipMissing)
      value[q] = Stat::value(acc[q], (x1[q] - x0[q]) * (y1 - y0) * (z1 - z0));
    else
      value[q] = used[q] == 0 ? kMissing : Stat::value(acc[q], used[q]);
  }
}

template <class Stat, bool SkipMissing>
void lagGroupOf(int g, const Field &f, const int *hx, int hy, int hz, real *value) {
  switch (g) {
    case 1: return lagGroup<Stat, SkipMissing, 1>(f, hx, hy, hz, value);
    case 2: return lagGroup<Stat, SkipMissing, 2>(f, hx, hy, hz, value);
    case 3: return lagGroup<Stat, SkipMissing, 3>(f, hx, hy, hz, value);
    case 4: return lagGroup<Stat, SkipMissing, 4>(f, hx, hy, hz, value);
    case 5: return lagGroup<Stat, SkipMissing, 5>(f, hx, hy, hz, value);
    case 6: return lagGroup<Stat, SkipMissing, 6>(f, hx, hy, hz, value);
    case 7: return lagGroup<Stat, SkipMissing, 7>(f, hx, hy, hz, value);
    default: return lagGroup<Stat, SkipMissing, kMaxGroup>(f, hx, hy, hz, value);
  }
}

struct LagRequest {
  ZARN_IMAGE *in, *out;
  int iv;
  int hMin[3], hMax[3], hStep[3];
  BOOLEAN verbose;
};

i64 absolute(int v) { return v < 0 ? -(i64)v : (i64)v; }

// Argument checks in their fixed order; a step is taken as 1 on an axis of a single lag.
int checkRequest(LagRequest *r) {
  ZARN_IMAGE *in = r->in;
  if (in == NULL || r->out == NULL || r->out == in || in->grid == NULL || in->var == NULL ||
      in->varName == NULL)
    return -kErrMemoryNotAllocated;
  if (r->iv < 0 || r->iv >= in->nvar) return -kErrIndexVariableOutRange;
  const int n[3] = {in->grid->nx, in->grid->ny, in->grid->nz};
  for (int a = 0; a < 3; a++) {
    if (absolute(r->hMin[a]) >= n[a]) return -kErrInvalidLagMinLagX - a;
    if (absolute(r->hMax[a]) >= n[a]) return -kErrInvalidLagMaxLagX - a;
  }
  for (int a = 0; a < 3; a++)
    if (r->hMax[a] < r->hMin[a]) return -kErrInvalidLagMinLagGreaterX - a;
  for (int a = 0; a < 3; a++) {
    if (r->hMin[a] == r->hMax[a])
      r->hStep[a] = 1;
    else if (r->hStep[a] < 1)
      return -kErrInvalidLagStepXDirectionLag - a;
  }
  return 0;
}

// Allocates the one-variable image on the lag grid, named after the variable plus suffix.
int prepareLagGrid(const LagRequest &r, const char *suffix, i64 count[3]) {
  const ZARN_GRID *g = r.in->grid;
  for (int a = 0; a < 3; a++) count[a] = ((i64)r.hMax[a] - r.hMin[a]) / r.hStep[a] + 1;
  const i64 nxyz = count[0] * count[1] * count[2];
  if (nxyz > INT_MAX) return -kErrMemoryAllocationMalloc;
  int err = ZARNMallocImage(r.out, (int)nxyz, 1);
  if (err) return err;
  ZARN_GRID *lg = r.out->grid;
  lg->nx = (int)count[0];
  lg->ny = (int)count[1];
  lg->nz = (int)count[2];
  lg->sx = r.hStep[0] * g->sx;
  lg->sy = r.hStep[1] * g->sy;
  lg->sz = r.hStep[2] * g->sz;
  lg->ox = r.hMin[0] * g->sx - lg->sx / 2.0;
  lg->oy = r.hMin[1] * g->sy - lg->sy / 2.0;
  lg->oz = r.hMin[2] * g->sz - lg->sz / 2.0;
  lg->nxy = (int)(count[0] * count[1]);
  lg->nxyz = (int)nxyz;
  r.out->nvar = 1;
  r.out->nxyzv = (int)nxyz;
  snprintf(r.out->varName[0], ZARN_VARNAME_LENGTH, "%s%s", r.in->varName[r.iv], suffix);
  return 0;
}

void printProgress(int p) { printf("Progress: %3d %%\n", p); }

// Whole frame of one statistic, the image checked first. Serially the lags run in output order;
// in the OpenMP form the lags with output index t, t + nth, ... go to thread t of one parallel
// region.
template <class Stat>
int runLagGrid(LagRequest r, const char *suffix, SimForm form) {
  if (int bad = zarn::detail::checkImage(r.in)) return bad;
  int err = checkRequest(&r);
  if (err) return err;
  if (form.parallel && (err = zarn::detail::threadCountCode(form.nth))) return err;
  const bool parallel = form.parallel;
  const int nth = form.nth;
  i64 count[3];
  err = prepareLagGrid(r, suffix, count);
  if (err) return err;

  const ZARN_GRID *g = r.in->grid;
  const i64 nxyz = g->nxyz;
  Field f{r.in->var + (i64)r.iv * nxyz, {g->nx, g->ny, g->nz}};
  bool anyMissing = false;
  if (Stat::kMissingMode)
    for (i64 i = 0; i < nxyz && !anyMissing; i++) anyMissing = f.v[i] == kMissing;

  const i64 nlag = count[0] * count[1] * count[2];
  real *res = r.out->var;
  // Computes the lags k, k + stride, ... (g of them, all on one row of the lag grid) and
  // returns g; a group stops at the end of the row, of the lags, or at kMaxGroup.
  auto computeGroup = [&](i64 k, i64 stride) -> int {
    const i64 row = k / count[0];
    int g = 0;
    int hx[kMaxGroup];
    real value[kMaxGroup];
    for (i64 j = k; g < kMaxGroup && j < nlag && j / count[0] == row; j += stride)
      hx[g++] = r.hMin[0] + (int)(j % count[0]) * r.hStep[0];
    const int hy = r.hMin[1] + (int)(row % count[1]) * r.hStep[1];
    const int hz = r.hMin[2] + (int)(row / count[1]) * r.hStep[2];
    if (anyMissing)
      lagGroupOf<Stat, true>(g, f, hx, hy, hz, value);
    else
      lagGroupOf<Stat, false>(g, f, hx, hy, hz, value);
    for (int q = 0; q < g; q++) res[k + q * stride] = value[q];
    return g;
  };
  const real factor = 100.0 / (real)nlag;

  // Lags dealt cyclically, groups of a thread's lags on one row at a time. Only thread 0
  // reports: serially after each lag k the share k + 1 of the lags; in the OpenMP form the
  // share k and, at the end, the line for 100.
  const int done = parallel ? 0 : 1;
  auto deal = [&](int t, int nt) {
    int last = 0;
    for (i64 k = t; k < nlag;) {
      const int g = computeGroup(k, nt);
      for (int q = 0; q < g; q++, k += nt) {
        if (!r.verbose || t != 0) continue;
        int p = (int)((real)(k + done) * factor);
        if (p > last) {
          printProgress(p);
          last = p;
        }
      }
    }
    if (parallel && r.verbose && t == 0 && last < 100) printProgress(100);
  };
  if (parallel)
    OmpSplit{nth}.team(deal);
  else
    SerialSplit().team(deal);
  return 0;
}

}  // namespace

#define ZARN_LAG_ARGS                                                                      \
  ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, int hxMin, int hxMax, int hxStep, int hyMin,    \
      int hyMax, int hyStep, int hzMin, int hzMax, int hzStep, BOOLEAN verbose
// The request an exported lag function's arguments make.
#define ZARN_LAG_REQUEST \
  LagRequest{in, out, iv, {hxMin, hyMin, hzMin}, {hxMax, hyMax, hzMax}, {hxStep, hyStep, hzStep}, verbose}

extern "C" {

int ZARNImageVariogram(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Variogram>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_VARIOGRAM, SimForm::serial(false));
}
int ZARNImageCovariance(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Covariance>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_COVARIANCE, SimForm::serial(false));
}
int ZARNImageCovarianceNotCentred(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<CovarianceNotCentred>(ZARN_LAG_REQUEST,
                                          ZARN_SUFFIX_FOR_COVARIANCE_NOT_CENTRED, SimForm::serial(false));
}
int ZARNImageCorrelogram(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Correlogram>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_CORRELOGRAM, SimForm::serial(false));
}
int ZARNImageTransiogram(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Transiogram>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_TRANSIOGRAM, SimForm::serial(false));
}
int ZARNImageConnectivityFunction0(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<ConnectivityFunction0>(ZARN_LAG_REQUEST,
                                           ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION, SimForm::serial(false));
}
int ZARNImageConnectivityFunction1(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<ConnectivityFunction1>(ZARN_LAG_REQUEST,
                                           ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION, SimForm::serial(false));
}
int ZARNImageConnectivityFunction2(ZARN_LAG_ARGS) {
  zarn::detail::RefusalCall call;
  return runLagGrid<ConnectivityFunction2>(ZARN_LAG_REQUEST,
                                           ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION, SimForm::serial(false));
}

int ZARNOMPImageVariogram(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Variogram>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_VARIOGRAM, SimForm::omp(false, nth));
}
int ZARNOMPImageCovariance(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Covariance>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_COVARIANCE, SimForm::omp(false, nth));
}
int ZARNOMPImageCovarianceNotCentred(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<CovarianceNotCentred>(ZARN_LAG_REQUEST,
                                          ZARN_SUFFIX_FOR_COVARIANCE_NOT_CENTRED, SimForm::omp(false, nth));
}
int ZARNOMPImageCorrelogram(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Correlogram>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_CORRELOGRAM, SimForm::omp(false, nth));
}
int ZARNOMPImageTransiogram(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<Transiogram>(ZARN_LAG_REQUEST, ZARN_SUFFIX_FOR_TRANSIOGRAM, SimForm::omp(false, nth));
}
int ZARNOMPImageConnectivityFunction0(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<ConnectivityFunction0>(ZARN_LAG_REQUEST,
                                           ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION, SimForm::omp(false, nth));
}
int ZARNOMPImageConnectivityFunction1(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<ConnectivityFunction1>(ZARN_LAG_REQUEST,
                                           ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION, SimForm::omp(false, nth));
}
int ZARNOMPImageConnectivityFunction2(ZARN_LAG_ARGS, int nth) {
  zarn::detail::RefusalCall call;
  return runLagGrid<ConnectivityFunction2>(ZARN_LAG_REQUEST,
                                           ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION, SimForm::omp(false, nth));
}

}  // extern "C"
