// Moving box sums and averages, each in a serial form and an OpenMP form over one shared body.
#include "analysis/moving_average.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "analysis/moving_average_images.hpp"
#include "core/arg_table.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/vector_forms.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

// The arguments of the box sum, as ZARNMovingBoxSum takes them (its OpenMP twin then takes the
// thread count), the arrays read only.
#define ZARN_BOX_SUM(X)       \
  X(int, nx)                  \
  X(int, ny)                  \
  X(int, nz)                  \
  X(int, nvar)                \
  X(int, bx)                  \
  X(int, by)                  \
  X(int, bz)                  \
  X(const real *, wx)         \
  X(const real *, wy)         \
  X(const real *, wz)         \
  X(const real *, in)         \
  X(real *, out)              \
  X(real, minWeightFraction)

namespace {

typedef int64_t i64;
using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::VectorForm;
using zarn::detail::VectorPiece;
using zarn::detail::pieceForm;
using zarn::detail::WorkArray;
using zarn::detail::badAverageImages;
using zarn::detail::prepareSameGrid;

const real kMissing = ZARN_MISSING_VALUE;

bool anyMissing(const real *v, i64 n) {
  for (i64 i = 0; i < n; i++)
    if (v[i] == kMissing) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Box sum.

// The box as a flat list of weights and index offsets (z slowest, x fastest), with the sum S
// of its weights and the informed weight a window with missing values needs.
struct BoxList {
  WorkArray<real> weight;
  WorkArray<i64> offset;
  i64 size = 0;
  real sum = 0.0;
  real threshold = 0.0;
};

int buildBoxList(int nx, int ny, int bx, int by, int bz, const real *wx, const real *wy,
                 const real *wz, real minWeightFraction, BoxList *b) {
  const i64 size = (i64)bx * by * bz;
  if (bx < 1 || by < 1 || bz < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
  int err = b->weight.alloc((size_t)size);
  if (err) return err;
  err = b->offset.alloc((size_t)size);
  if (err) return err;
  const i64 hx = (bx - 1) / 2, hy = (by - 1) / 2, hz = (bz - 1) / 2, nxy = (i64)nx * ny;
  i64 m = 0;
  real s = 0.0;
  for (int pz = 0; pz < bz; pz++)
    for (int py = 0; py < by; py++)
      for (int px = 0; px < bx; px++, m++) {
        b->weight[m] = (wy[py] * wz[pz]) * wx[px];
        b->offset[m] = (pz - hz) * nxy + (py - hy) * nx + (px - hx);
        s += b->weight[m];
      }
  b->size = size;
  b->sum = s;
  // A window whose informed share is exactly minWeightFraction keeps its value, though the two
  // sums that measure it are rounded: S and the informed sum run over at most `size` terms and
  // each lies within (size - 1) u of its exact value (u = eps / 2), every term (a product of
  // three axis weights) within 2 u, and the fraction times S adds 2 u, so at such a share the
  // informed sum can fall below the rounded bound by up to (2 size + 3) u < (size + 2) eps of
  // it. Two eps more cover the rounding of the axis weights of a box average (1 / q and its end
  // parts). A share below the bound by more than this is a share below the bound.
  const real bound = minWeightFraction * s;
  b->threshold = bound - ((real)size + 4.0) * DBL_EPSILON * fabs(bound);
  return 0;
}

// Lanes. The box sums of consecutive nodes of a row are carried side by side, one lane per
// node: every lane runs over the list in order on its own sums, so the nodes share loads but
// never mix their values, and a node gets the same bits in any lane width. A lane pack holds
// N nodes: N = 1 is a plain real; with GCC-compatible compilers N = 2, 4 or 8 is a vector.
#if defined(__GNUC__)
// Packs never cross a call boundary (everything here is inlined), so their ABI is irrelevant.
#pragma GCC diagnostic ignored "-Wpsabi"
#define ZARN_BOX_PACKS 1
#define ZARN_INLINE inline __attribute__((always_inline))
// The packs of a chunk are unrolled so that their sums stay in registers.
#if !defined(__clang__)
#define ZARN_UNROLL_LANES _Pragma("GCC unroll 8")
#endif
#else
#define ZARN_INLINE inline
#endif
#ifndef ZARN_UNROLL_LANES
#define ZARN_UNROLL_LANES
#endif

template <int N> struct Lanes;

#ifdef ZARN_BOX_PACKS
template <int N> struct PackOf;
template <> struct PackOf<2> { typedef real type __attribute__((vector_size(2 * sizeof(real)))); };
template <> struct PackOf<4> { typedef real type __attribute__((vector_size(4 * sizeof(real)))); };
template <> struct PackOf<8> { typedef real type __attribute__((vector_size(8 * sizeof(real)))); };

template <int N> struct Lanes {
  typedef typename PackOf<N>::type V;
  static ZARN_INLINE V load(const real *p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static ZARN_INLINE void store(real *p, const V &v) { __builtin_memcpy(p, &v, sizeof v); }
  static ZARN_INLINE V splat(real x) {
    V v;
    for (int i = 0; i < N; i++) v[i] = x;
    return v;
  }
  static ZARN_INLINE real get(const V &v, int i) { return v[i]; }
  // x where v is informed, +0 where it is missing, and the reverse.
  static ZARN_INLINE V ifInformed(const V &v, const V &x) { return v != splat(kMissing) ? x : V{}; }
  static ZARN_INLINE V ifMissing(const V &v, const V &x) { return v != splat(kMissing) ? V{} : x; }
};
#endif

template <> struct Lanes<1> {
  typedef real V;
  static ZARN_INLINE real load(const real *p) { return *p; }
  static ZARN_INLINE void store(real *p, real v) { *p = v; }
  static ZARN_INLINE real splat(real x) { return x; }
  static ZARN_INLINE real get(real v, int) { return v; }
  static ZARN_INLINE real ifInformed(real v, real x) { return v != kMissing ? x : 0.0; }
  static ZARN_INLINE real ifMissing(real v, real x) { return v != kMissing ? 0.0 : x; }
};

// Box sums of U packs of N consecutive nodes (src and dst at the first node). Adding +0 for a
// missing entry leaves the sums unchanged bit for bit: they start at +0 and so never become -0.
template <int N, int U, bool Missing>
ZARN_INLINE void boxChunk(const BoxList &b, const real *src, real *dst) {
  typedef Lanes<N> L;
  typedef typename L::V V;
  const real *w = b.weight.get();
  const i64 *off = b.offset.get();
  V total[U], informed[U], nmissing[U];
  ZARN_UNROLL_LANES
  for (int u = 0; u < U; u++) total[u] = informed[u] = nmissing[u] = L::splat(0.0);
  for (i64 e = 0; e < b.size; e++) {
    const real *p = src + off[e];
    const V we = L::splat(w[e]);
    ZARN_UNROLL_LANES
    for (int u = 0; u < U; u++) {
      const V v = L::load(p + u * N);
      if (Missing) {
        total[u] += L::ifInformed(v, v * we);
        informed[u] += L::ifInformed(v, we);
        nmissing[u] += L::ifMissing(v, L::splat(1.0));
      } else {
        total[u] += v * we;
      }
    }
  }
  for (int u = 0; u < U; u++) {
    if (!Missing) {
      L::store(dst + u * N, total[u]);
      continue;
    }
    for (int i = 0; i < N; i++) {
      const real t = L::get(total[u], i), ws = L::get(informed[u], i);
      real r = t;
      if (L::get(nmissing[u], i) != 0.0) r = b.threshold <= ws ? t * b.sum / ws : kMissing;
      dst[u * N + i] = r;
    }
  }
}

// Box sums of the nodes whose box fits, numbered lo .. hi-1 in node order among them.
struct BoxRun {
  const BoxList *b;
  i64 nx, nxy;
  i64 mx, my;      // fitting nodes along x and y
  i64 hx, hy, hz;  // box reach below the centre
};

// Packs of N nodes, U of them carried together (how many independent sums are in flight),
// both chosen to fit the vector registers of the target.
template <bool Missing, int N, int U>
ZARN_INLINE void boxRange(const BoxRun &r, const real *in, real *out, i64 lo, i64 hi) {
  const BoxList &b = *r.b;
  for (i64 k = lo; k < hi;) {
    const i64 fx = k % r.mx, fy = (k / r.mx) % r.my, fz = k / (r.mx * r.my);
    const i64 run = (r.mx - fx < hi - k) ? r.mx - fx : hi - k;
    const i64 node = (fx + r.hx) + r.nx * (fy + r.hy) + r.nxy * (fz + r.hz);
    const real *src = in + node;
    real *dst = out + node;
    i64 i = 0;
    if (N > 1) {
      for (; i + N * U <= run; i += N * U) boxChunk<N, U, Missing>(b, src + i, dst + i);
      for (; i + N <= run; i += N) boxChunk<N, 1, Missing>(b, src + i, dst + i);
      // The last nodes of a long enough segment: one more pack ending at the segment's end,
      // recomputing a few nodes of this segment to the same bits.
      if (i < run && run >= N) {
        boxChunk<N, 1, Missing>(b, src + run - N, dst + run - N);
        i = run;
      }
    }
    for (; i < run; i++) boxChunk<1, 1, Missing>(b, src + i, dst + i);
    k += run;
  }
}

// The same range compiled for the widest vector unit the processor has; the operations, and
// so the results, are the same on every path.
typedef void (*BoxRangeFn)(const BoxRun &, const real *, real *, i64, i64);

template <bool Missing>
void boxRangeBase(const BoxRun &r, const real *in, real *out, i64 lo, i64 hi) {
#ifdef ZARN_BOX_PACKS
  boxRange<Missing, 2, Missing ? 2 : 4>(r, in, out, lo, hi);
#else
  boxRange<Missing, 1, 1>(r, in, out, lo, hi);
#endif
}

#if defined(ZARN_BOX_PACKS) && defined(__x86_64__)
#define ZARN_BOX_TARGETS 1
template <bool Missing>
__attribute__((target("avx2"))) void boxRangeAvx2(const BoxRun &r, const real *in, real *out,
                                                  i64 lo, i64 hi) {
  boxRange<Missing, 4, Missing ? 2 : 4>(r, in, out, lo, hi);
}
template <bool Missing>
__attribute__((target("avx512f"))) void boxRangeAvx512(const BoxRun &r, const real *in,
                                                       real *out, i64 lo, i64 hi) {
  boxRange<Missing, 8, Missing ? 4 : 8>(r, in, out, lo, hi);
}
#endif

template <bool Missing>
BoxRangeFn pickBoxRange() {
#ifdef ZARN_BOX_TARGETS
  const VectorForm f = pieceForm(VectorPiece::kBoxFilter);
  if (f == VectorForm::kAvx512) return boxRangeAvx512<Missing>;
  if (f == VectorForm::kAvx2) return boxRangeAvx2<Missing>;
#endif
  return boxRangeBase<Missing>;
}

struct BoxSumArgs {
  ZARN_ARG_RECORD(BoxSumArgs, ZARN_BOX_SUM)
};

template <class Split>
int boxSum(ZARN_PARAMS(ZARN_BOX_SUM), Split split) {
  if (wx == NULL || wy == NULL || wz == NULL || in == NULL || out == NULL || in == out)
    return -kErrMemoryNotAllocated;
  if (int e = zarn::detail::checkNodeCount(nx, ny, nz, nvar)) return e;
  BoxList b;
  int err = buildBoxList(nx, ny, bx, by, bz, wx, wy, wz, minWeightFraction, &b);
  if (err) return err;
  const i64 nxyz = (nx < 0 || ny < 0 || nz < 0) ? 0 : (i64)nx * ny * nz;
  const i64 nall = nvar < 0 ? 0 : nxyz * nvar;
  split(nall, [&](i64 lo, i64 hi, int) {
    for (i64 i = lo; i < hi; i++) out[i] = kMissing;
  });
  if (nx < bx || ny < by || nz < bz) return 0;
  const BoxRun run{&b, nx, (i64)nx * ny, (i64)nx - bx + 1, (i64)ny - by + 1,
                   (bx - 1) / 2, (by - 1) / 2, (bz - 1) / 2};
  const i64 nfit = run.mx * run.my * ((i64)nz - bz + 1);
  const BoxRangeFn withMissing = pickBoxRange<true>();
  const BoxRangeFn plain = pickBoxRange<false>();
  for (int v = 0; v < nvar; v++) {
    const real *vin = in + v * nxyz;
    real *vout = out + v * nxyz;
    if (anyMissing(vin, nxyz)) {
      split(nfit, [&](i64 lo, i64 hi, int) { withMissing(run, vin, vout, lo, hi); });
    } else {
      split(nfit, [&](i64 lo, i64 hi, int) { plain(run, vin, vout, lo, hi); });
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Box average of an image.

// Per-axis weights of a box of length l over cells of size s: whole half-extents give equal
// weights; otherwise the end cells count by the part of them that the box covers.
int boxAxisWeights(real l, real s, int n, int axis, BOOLEAN verbose, WorkArray<real> *w,
                   int *count) {
  static const char *const kAxis[3] = {"x", "y", "z"};
  const int tooLarge = -3703 - axis;
  const real q = l / s;
  const real L = (q - 1.0) * 0.5;
  // A box wider than twice the grid can never fit; NaN lengths cannot either.
  if (!(L <= (real)n)) return tooLarge;
  const real tr = trunc(L);
  const int t = (int)tr;
  const int e = (L - tr > 0.5) ? t + 1 : ((L - tr < -0.5) ? t - 1 : t);
  const real J = L - (real)e;
  int err;
  if (fabs(J) < 1e-5 && e >= 0) {
    *count = 2 * e + 1;
    if (*count > n) return tooLarge;
    if ((err = w->alloc((size_t)*count))) return err;
    for (int i = 0; i < *count; i++) (*w)[i] = 1.0 / (real)(2 * e + 1);
  } else if (L < 0.0) {
    if (verbose) printf("Warning: box size in %s direction less than image grid node size!\n", kAxis[axis]);
    *count = 1;
    if (1 > n) return tooLarge;
    if ((err = w->alloc(1))) return err;
    (*w)[0] = 1.0;
  } else {
    *count = 2 * t + 3;
    if (*count > n) return tooLarge;
    if ((err = w->alloc((size_t)*count))) return err;
    const real inner = 1.0 / q;
    const real end = (L - tr) * inner;
    (*w)[0] = end;
    for (int i = 1; i <= 2 * t + 1; i++) (*w)[i] = inner;
    (*w)[2 * t + 2] = end;
  }
  return 0;
}

template <class Split>
int boxAverageImage(real boxSizeX, real boxSizeY, real boxSizeZ, ZARN_IMAGE *in,
                    ZARN_IMAGE *out, BOOLEAN indicatorFlag, real indicatorValue,
                    BOOLEAN verbose, Split split) {
  if (badAverageImages(in, out)) return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = in->grid;
  const real size[3] = {boxSizeX, boxSizeY, boxSizeZ};
  const real cell[3] = {g->sx, g->sy, g->sz};
  const int n[3] = {g->nx, g->ny, g->nz};
  WorkArray<real> w[3];
  int count[3];
  for (int a = 0; a < 3; a++) {
    int err = boxAxisWeights(size[a], cell[a], n[a], a, verbose, &w[a], &count[a]);
    if (err) return err;
  }
  int err = prepareSameGrid(in, out, ZARN_SUFFIX_FOR_MOVING_BOX_AVERAGE);
  if (err) return err;
  const i64 nall = (i64)g->nxyz * in->nvar;
  const real *values = in->var;
  WorkArray<real> indicator;
  if (indicatorFlag) {
    if ((err = indicator.alloc((size_t)nall))) return err;
    real *ind = indicator.get();
    split(nall, [&](i64 lo, i64 hi, int) {
      for (i64 i = lo; i < hi; i++) ind[i] = in->var[i] == indicatorValue ? 1.0 : 0.0;
    });
    values = ind;
  }
  BoxSumArgs a{};
  a.nx = n[0];
  a.ny = n[1];
  a.nz = n[2];
  a.nvar = in->nvar;
  a.bx = count[0];
  a.by = count[1];
  a.bz = count[2];
  a.wx = w[0].get();
  a.wy = w[1].get();
  a.wz = w[2].get();
  a.in = values;
  a.out = out->var;
  a.minWeightFraction = 0.8;
  return a.pass(boxSum<Split>, split);
}

}  // namespace

extern "C" {

int ZARNMovingBoxSum(int nx, int ny, int nz, int nvar, int bx, int by, int bz, real *wx,
                     real *wy, real *wz, real *in, real *out, real minWeightFraction) {
  zarn::detail::RefusalCall call;
  return BoxSumArgs::of(ZARN_ARGS(ZARN_BOX_SUM)).pass(boxSum<SerialSplit>, SerialSplit{});
}

int ZARNOMPMovingBoxSum(int nx, int ny, int nz, int nvar, int bx, int by, int bz, real *wx,
                        real *wy, real *wz, real *in, real *out, real minWeightFraction,
                        int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return BoxSumArgs::of(ZARN_ARGS(ZARN_BOX_SUM)).pass(boxSum<OmpSplit>, OmpSplit{nth});
}

int ZARNMovingBoxAverageImage(real boxSizeX, real boxSizeY, real boxSizeZ, ZARN_IMAGE *in,
                              ZARN_IMAGE *out, BOOLEAN indicatorFlag, real indicatorValue,
                              BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return boxAverageImage(boxSizeX, boxSizeY, boxSizeZ, in, out, indicatorFlag, indicatorValue,
                         verbose, SerialSplit{});
}

int ZARNOMPMovingBoxAverageImage(real boxSizeX, real boxSizeY, real boxSizeZ, ZARN_IMAGE *in,
                                 ZARN_IMAGE *out, BOOLEAN indicatorFlag, real indicatorValue,
                                 BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return boxAverageImage(boxSizeX, boxSizeY, boxSizeZ, in, out, indicatorFlag, indicatorValue,
                         verbose, OmpSplit{nth});
}

}  // extern "C"
