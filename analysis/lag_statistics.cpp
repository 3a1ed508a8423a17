// Two-point statistics and connectivity functions over a lag grid: one lag loop, one small
// policy per statistic, run serially or with the lags dealt cyclically to the threads.
#include "analysis/lag_statistics.h"

#include <limits.h>
#include <math.h>
#include <omp.h>
#include <stdint.h>
#include <stdio.h>

#include "core/zarn_constants.h"

namespace {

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

// Statistic of lag h over its pairs, tails in increasing node index. With SkipMissing, pairs
// with a missing end are left out and a lag without pairs gets the missing value.
template <class Stat, bool SkipMissing>
real lagValue(const Field &f, const int h[3]) {
  const i64 nx = f.n[0], nxy = nx * f.n[1];
  i64 start[3], len[3];
  for (int a = 0; a < 3; a++) {
    start[a] = h[a] < 0 ? -(i64)h[a] : 0;
    len[a] = f.n[a] - (h[a] < 0 ? -(i64)h[a] : (i64)h[a]);
  }
  const i64 headOffset = h[0] + nx * h[1] + nxy * h[2];
  typename Stat::Acc acc;
  i64 used = 0;
  for (i64 z = start[2]; z < start[2] + len[2]; z++) {
    for (i64 y = start[1]; y < start[1] + len[1]; y++) {
      const real *tail = f.v + start[0] + nx * y + nxy * z;
      const real *head = tail + headOffset;
      for (i64 x = 0; x < len[0]; x++) {
        real a = tail[x], b = head[x];
        if (SkipMissing) {
          if (a == kMissing || b == kMissing) continue;
          used++;
        }
        acc.add(a, b);
      }
    }
  }
  if (!SkipMissing) return Stat::value(acc, len[0] * len[1] * len[2]);
  if (used == 0) return kMissing;
  return Stat::value(acc, used);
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
    return -20;
  if (r->iv < 0 || r->iv >= in->nvar) return -1100;
  const int n[3] = {in->grid->nx, in->grid->ny, in->grid->nz};
  for (int a = 0; a < 3; a++) {
    if (absolute(r->hMin[a]) >= n[a]) return -2012 - a;
    if (absolute(r->hMax[a]) >= n[a]) return -2015 - a;
  }
  for (int a = 0; a < 3; a++)
    if (r->hMax[a] < r->hMin[a]) return -2018 - a;
  for (int a = 0; a < 3; a++) {
    if (r->hMin[a] == r->hMax[a])
      r->hStep[a] = 1;
    else if (r->hStep[a] < 1)
      return -2021 - a;
  }
  return 0;
}

// Allocates the one-variable image on the lag grid, named after the variable plus suffix.
int prepareLagGrid(const LagRequest &r, const char *suffix, i64 count[3]) {
  const ZARN_GRID *g = r.in->grid;
  for (int a = 0; a < 3; a++) count[a] = ((i64)r.hMax[a] - r.hMin[a]) / r.hStep[a] + 1;
  const i64 nxyz = count[0] * count[1] * count[2];
  if (nxyz > INT_MAX) return -1;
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

// Whole frame of one statistic. Serially (parallel false) the lags run in output order;
// otherwise the lags with output index t, t + nth, ... go to thread t of one parallel region.
template <class Stat>
int runLagGrid(LagRequest r, const char *suffix, bool parallel, int nth) {
  int err = checkRequest(&r);
  if (err) return err;
  if (parallel && nth < 1) return -99;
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
  auto compute = [&](i64 k) {
    int h[3] = {r.hMin[0] + (int)(k % count[0]) * r.hStep[0],
                r.hMin[1] + (int)((k / count[0]) % count[1]) * r.hStep[1],
                r.hMin[2] + (int)(k / (count[0] * count[1])) * r.hStep[2]};
    res[k] = anyMissing ? lagValue<Stat, true>(f, h) : lagValue<Stat, false>(f, h);
  };
  const real factor = 100.0 / (real)nlag;

  if (!parallel) {
    int last = 0;
    for (i64 k = 0; k < nlag; k++) {
      compute(k);
      if (r.verbose) {
        int p = (int)((real)(k + 1) * factor);
        if (p > last) {
          printProgress(p);
          last = p;
        }
      }
    }
    return 0;
  }

#pragma omp parallel num_threads(nth)
  {
    // The stride is the team size, which is nth unless the runtime grants fewer threads.
    const int t = omp_get_thread_num(), team = omp_get_num_threads();
    int last = 0;
    for (i64 k = t; k < nlag; k += team) {
      compute(k);
      if (r.verbose && t == 0) {
        int p = (int)((real)k * factor);
        if (p > last) {
          printProgress(p);
          last = p;
        }
      }
    }
    if (r.verbose && t == 0 && last < 100) printProgress(100);
  }
  return 0;
}

template <class Stat>
int serialLagGrid(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, int hxMin, int hxMax, int hxStep,
                  int hyMin, int hyMax, int hyStep, int hzMin, int hzMax, int hzStep,
                  BOOLEAN verbose, const char *suffix) {
  LagRequest r{in, out, iv, {hxMin, hyMin, hzMin}, {hxMax, hyMax, hzMax}, {hxStep, hyStep, hzStep},
               verbose};
  return runLagGrid<Stat>(r, suffix, false, 1);
}

template <class Stat>
int ompLagGrid(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, int hxMin, int hxMax, int hxStep,
               int hyMin, int hyMax, int hyStep, int hzMin, int hzMax, int hzStep,
               BOOLEAN verbose, int nth, const char *suffix) {
  LagRequest r{in, out, iv, {hxMin, hyMin, hzMin}, {hxMax, hyMax, hzMax}, {hxStep, hyStep, hzStep},
               verbose};
  return runLagGrid<Stat>(r, suffix, true, nth);
}

}  // namespace

#define ZARN_LAG_ARGS                                                                      \
  ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, int hxMin, int hxMax, int hxStep, int hyMin,    \
      int hyMax, int hyStep, int hzMin, int hzMax, int hzStep, BOOLEAN verbose
#define ZARN_LAG_PASS in, out, iv, hxMin, hxMax, hxStep, hyMin, hyMax, hyStep, hzMin, hzMax, hzStep, verbose

extern "C" {

int ZARNImageVariogram(ZARN_LAG_ARGS) {
  return serialLagGrid<Variogram>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_VARIOGRAM);
}
int ZARNImageCovariance(ZARN_LAG_ARGS) {
  return serialLagGrid<Covariance>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_COVARIANCE);
}
int ZARNImageCovarianceNotCentred(ZARN_LAG_ARGS) {
  return serialLagGrid<CovarianceNotCentred>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_COVARIANCE_NOT_CENTRED);
}
int ZARNImageCorrelogram(ZARN_LAG_ARGS) {
  return serialLagGrid<Correlogram>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_CORRELOGRAM);
}
int ZARNImageTransiogram(ZARN_LAG_ARGS) {
  return serialLagGrid<Transiogram>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_TRANSIOGRAM);
}
int ZARNImageConnectivityFunction0(ZARN_LAG_ARGS) {
  return serialLagGrid<ConnectivityFunction0>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION);
}
int ZARNImageConnectivityFunction1(ZARN_LAG_ARGS) {
  return serialLagGrid<ConnectivityFunction1>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION);
}
int ZARNImageConnectivityFunction2(ZARN_LAG_ARGS) {
  return serialLagGrid<ConnectivityFunction2>(ZARN_LAG_PASS, ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION);
}

int ZARNOMPImageVariogram(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<Variogram>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_VARIOGRAM);
}
int ZARNOMPImageCovariance(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<Covariance>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_COVARIANCE);
}
int ZARNOMPImageCovarianceNotCentred(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<CovarianceNotCentred>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_COVARIANCE_NOT_CENTRED);
}
int ZARNOMPImageCorrelogram(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<Correlogram>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_CORRELOGRAM);
}
int ZARNOMPImageTransiogram(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<Transiogram>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_TRANSIOGRAM);
}
int ZARNOMPImageConnectivityFunction0(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<ConnectivityFunction0>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION);
}
int ZARNOMPImageConnectivityFunction1(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<ConnectivityFunction1>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION);
}
int ZARNOMPImageConnectivityFunction2(ZARN_LAG_ARGS, int nth) {
  return ompLagGrid<ConnectivityFunction2>(ZARN_LAG_PASS, nth, ZARN_SUFFIX_FOR_CONNECTIVITY_FUNCTION);
}

}  // extern "C"
