// Gaussian-pyramid reduce and expand kernels over raw value arrays, in a serial form and an
// OpenMP form that share one body: every step runs over a range of grid lines or nodes, split
// into contiguous blocks per thread in the OpenMP form.
#include "analysis/pyramid_kernels.h"
#include "analysis/pyramid_pass_buffers.hpp"

#include <stdint.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

typedef int64_t i64;
using zarn::detail::OmpSplit;
using zarn::detail::PyramidPassBuffers;
using zarn::detail::SerialSplit;

const real kMissing = ZARN_MISSING_VALUE;

using Axis = zarn::detail::PyramidAxis;

// Checks the lengths and offsets handed to a kernel against what the dimension functions give
// for the input grid, so that no line is read or written beyond its end.
int checkReduceAxis(const Axis &a) {
  if (a.k < 0) return -kErrGaussianPyramidReductionInvalidStep;
  if (a.n < 1) return -kErrGaussianPyramidReductionInputDimensionTooSmall;
  if (a.k == 0)
    return (a.nOut == a.n && a.off == 0) ? 0 : -kErrGaussianPyramidReductionInputDimensionTooSmall;
  int nOut, off;
  int err = ZARNPyramidReduceDimension(a.n, a.k, &nOut, &off);
  if (err) return err;
  if (a.nOut != nOut || a.off != off) return -kErrGaussianPyramidReductionInputDimensionTooSmall;
  return a.w == NULL ? -kErrMemoryNotAllocated : 0;
}

int checkExpandAxis(const Axis &a) {
  if (a.k < 0) return -kErrGaussianPyramidExpansionInvalidStep;
  if (a.n < 1) return -kErrGaussianPyramidExpansionInputDimensionTooSmall;
  if (a.k == 0) return a.nOut == a.n ? 0 : -kErrGaussianPyramidExpansionInputDimensionTooSmall;
  int nOut;
  int err = ZARNPyramidExpandDimension(a.n, a.k, &nOut);
  if (err) return err;
  if (a.nOut != nOut) return -kErrGaussianPyramidExpansionInputDimensionTooSmall;
  return a.w == NULL ? -kErrMemoryNotAllocated : 0;
}

// Weighted sums of one output node: s over the informed values, t over their incoming weights.
// The first pass reads the input grid, whose every node weighs 1 (Unit): its weights are the
// taps themselves, with no array of ones to allocate and read.
template <bool Unit>
struct Acc {
  const real *v, *W;
  i64 stride;
  real s = 0.0, t = 0.0;
  bool any = false;
  void tap(real wj, i64 p) {
    real x = v[p * stride];
    if (x != kMissing) {
      s += wj * x;
      t += Unit ? wj : wj * W[p * stride];
      any = true;
    }
  }
};

// Output node i of the grid lines reduced along an axis (input stride sIn). The taps are
// accumulated in a fixed order: centre, then +j before -j; at the first and last node the taps
// clamped onto the end node come before the remaining inner taps.
struct ReduceNode {
  const Axis &a;
  i64 sIn;
  int i = 0;
  void select(int i_) { i = i_; }
  template <bool Unit>
  void run(const real *v, const real *W, real *ov, real *oW) const {
    const int k = a.k, n = a.n, nOut = a.nOut;
    const real *w = a.w;
    const i64 c = a.off + (i64)i * k;
    Acc<Unit> acc{v, W, sIn};
    acc.tap(w[0], c);
    if (i > 0 && i < nOut - 1) {
      for (int j = 1; j <= k; j++) {
        acc.tap(w[j], c + j);
        acc.tap(w[j], c - j);
      }
    } else if (i == 0) {
      const int off = a.off;
      for (int j = 1; j <= off; j++) {
        acc.tap(w[j], c + j);
        acc.tap(w[j], c - j);
      }
      for (int j = off + 1; j <= k; j++) acc.tap(w[j], 0);
      for (int j = off + 1; j <= k; j++) acc.tap(w[j], c + j);
    } else {
      const int r = (int)(n - 1 - c);
      for (int j = 1; j <= r; j++) {
        acc.tap(w[j], c + j);
        acc.tap(w[j], c - j);
      }
      for (int j = r + 1; j <= k; j++) acc.tap(w[j], n - 1);
      for (int j = r + 1; j <= k; j++) acc.tap(w[j], c - j);
    }
    *oW = acc.t;
    *ov = acc.t == 0.0 ? kMissing : acc.s;
  }
};

// Output node o = k i + q of the grid lines expanded along an axis: input i and its
// neighbours (clamped at the ends) with the taps of offset q.
struct ExpandNode {
  const Axis &a;
  i64 sIn;
  int i = 0, q = 0;
  void select(int o) {
    i = o / a.k;
    q = o % a.k;
  }
  template <bool Unit>
  void run(const real *v, const real *W, real *ov, real *oW) const {
    const int k = a.k, n = a.n;
    const real *w = a.w;
    Acc<Unit> acc{v, W, sIn};
    if (q == 0) {
      acc.tap(w[0], i);
      acc.tap(w[k], i > 0 ? i - 1 : 0);
      acc.tap(w[k], i < n - 1 ? i + 1 : n - 1);
    } else {
      acc.tap(w[q], i);
      acc.tap(w[k - q], i + 1);
    }
    if (acc.any) {
      *ov = (real)k * acc.s;
      *oW = (real)k * acc.t;
    } else {
      *ov = kMissing;
      *oW = 0.0;
    }
  }
};

// One pass over the grid lines [lo, hi) along an axis whose lines are `before` values apart
// (line l = p + before * q). Lines of the same q lie side by side in memory, so each output
// index is computed across a run of them before the next: every node still takes its own
// taps in its own order. Without input weights (vw NULL) every input node weighs 1.
template <class Node, bool Unit>
void passLinesOf(const Axis &a, i64 before, i64 lo, i64 hi, const real *v, const real *vw, real *ov,
                 real *oW) {
  Node node{a, before};
  for (i64 l = lo; l < hi;) {
    const i64 q = l / before, p0 = l % before;
    const i64 p1 = (hi - q * before < before) ? hi - q * before : before;
    const i64 s0 = q * before * a.n, o0 = q * before * a.nOut;
    for (int i = 0; i < a.nOut; i++) {
      node.select(i);
      real *ovi = ov + o0 + (i64)i * before, *oWi = oW + o0 + (i64)i * before;
      for (i64 p = p0; p < p1; p++)
        node.template run<Unit>(v + s0 + p, Unit ? nullptr : vw + s0 + p, ovi + p, oWi + p);
    }
    l = q * before + p1;
  }
}

template <class Node>
void passLines(const Axis &a, i64 before, i64 lo, i64 hi, const real *v, const real *vw, real *ov,
               real *oW) {
  if (vw == NULL)
    passLinesOf<Node, true>(a, before, lo, hi, v, vw, ov, oW);
  else
    passLinesOf<Node, false>(a, before, lo, hi, v, vw, ov, oW);
}

enum class Mode { Reduce, Expand };

// The x and y passes of a kernel that steps along both, run plane by plane over the nz planes
// of the input: each thread takes whole planes, and the x output of a plane stays in the
// thread's buffer (a plane's worth, small enough for its cache) for the y pass instead of
// going out to memory and back. Every node takes the same taps in the same order as in two
// separate passes. ov, oW receive the y output of every plane; the buffers come from slot 0.
template <class Node, class Split>
int passPlanesXY(const Axis (&ax)[3], const real *in, real *ov, real *oW, Split split,
                 PyramidPassBuffers &held) {
  const Axis &a = ax[0], &b = ax[1];
  const i64 planeIn = (i64)a.n * b.n, planeMid = (i64)a.nOut * b.n, planeOut = (i64)a.nOut * b.nOut;
  // each thread's buffer starts on its own cache line
  const i64 perLine = (i64)(zarn::detail::kCacheLine / sizeof(real));
  const i64 stride = (planeMid + perLine - 1) / perLine * perLine;
  real *mv, *mw;
  if (int err = held.take(0, (size_t)(stride * split.threads()), &mv, &mw)) return err;
  split(ax[2].n, [&](i64 lo, i64 hi, int t) {
    real *tv = mv + t * stride, *tw = mw + t * stride;
    for (i64 q = lo; q < hi; q++) {
      passLines<Node>(a, 1, 0, b.n, in + q * planeIn, nullptr, tv, tw);
      passLines<Node>(b, a.nOut, 0, a.nOut, tv, tw, ov + q * planeOut, oW + q * planeOut);
    }
  });
  return 0;
}

// The common frame of both kernels: checks, the all-factors-0 copy, the axis passes x, y, z
// over intermediate arrays (kept in keep when given, else freed as soon as read), and the
// final normalisation.
template <class Split>
int pyramidKernel(Mode mode, const real *in, const Axis (&ax)[3], real *out, real *weight,
                  real minWeight, Split split, PyramidPassBuffers *keep) {
  for (int d = 0; d < 3; d++) {
    int err = mode == Mode::Reduce ? checkReduceAxis(ax[d]) : checkExpandAxis(ax[d]);
    if (err) return err;
  }
  if (in == NULL || out == NULL || weight == NULL) return -kErrMemoryNotAllocated;

  const i64 nIn = (i64)ax[0].n * ax[1].n * ax[2].n;
  if (ax[0].k == 0 && ax[1].k == 0 && ax[2].k == 0) {
    memcpy(out, in, (size_t)nIn * sizeof(real));
    split(nIn, [&](i64 lo, i64 hi, int) {
      for (i64 i = lo; i < hi; i++) weight[i] = in[i] != kMissing ? 1.0 : 0.0;
    });
    return 0;
  }
  if (minWeight < ZARN_EPSILON)
    return mode == Mode::Reduce ? -kErrGaussianPyramidReductionMinimalWeight
                                : -kErrGaussianPyramidExpansionMinimalWeight;

  int err, last = 2;
  while (ax[last].k == 0) last--;

  // Values and weights of the grid read by the next pass (the input's weights are all 1).
  const real *v = in, *vw = nullptr;
  PyramidPassBuffers local;
  PyramidPassBuffers &held = keep != nullptr ? *keep : local;
  int dims[3] = {ax[0].n, ax[1].n, ax[2].n};
  int d = 0, slot = 0;
  // Planes are dealt to the threads when there are enough of them to share out evenly.
  if (ax[0].k != 0 && ax[1].k != 0 && (i64)ax[2].n >= 2 * (i64)split.threads()) {
    real *ov, *oW;
    if (last == 1) {
      ov = out;
      oW = weight;
    } else if ((err = held.take(1, (size_t)((i64)ax[0].nOut * ax[1].nOut * ax[2].n), &ov, &oW)) != 0) {
      return err;
    }
    err = mode == Mode::Reduce ? passPlanesXY<ReduceNode>(ax, in, ov, oW, split, held)
                               : passPlanesXY<ExpandNode>(ax, in, ov, oW, split, held);
    if (err) return err;
    if (keep == nullptr) local.drop(0);
    v = ov;
    vw = oW;
    dims[0] = ax[0].nOut;
    dims[1] = ax[1].nOut;
    d = 2;  // the z pass reads slot 1 and writes slot 0
  }
  for (; d < 3; d++) {
    if (ax[d].k == 0) continue;
    const Axis &a = ax[d];
    const i64 before = (d >= 1 ? (i64)dims[0] : 1) * (d >= 2 ? dims[1] : 1);
    const i64 after = (d <= 0 ? (i64)dims[1] : 1) * (d <= 1 ? dims[2] : 1);
    real *ov, *oW;
    if (d == last) {
      ov = out;
      oW = weight;
    } else {
      const i64 nNext = before * a.nOut * after;
      if ((err = held.take(slot, (size_t)nNext, &ov, &oW)) != 0) return err;
    }
    split(before * after, [&](i64 lo, i64 hi, int) {
      if (mode == Mode::Reduce)
        passLines<ReduceNode>(a, before, lo, hi, v, vw, ov, oW);
      else
        passLines<ExpandNode>(a, before, lo, hi, v, vw, ov, oW);
    });
    // The arrays just read are no longer needed (never the caller's input).
    if (keep == nullptr) local.drop(1 - slot);
    v = ov;
    vw = oW;
    dims[d] = a.nOut;
    slot = 1 - slot;
  }

  const i64 nOut = (i64)dims[0] * dims[1] * dims[2];
  split(nOut, [&](i64 lo, i64 hi, int) {
    for (i64 i = lo; i < hi; i++) {
      if (out[i] == kMissing) continue;
      if (weight[i] < minWeight)
        out[i] = kMissing;
      else
        out[i] = out[i] / weight[i];
    }
  });
  return 0;
}

// The serial frame or the OpenMP one, by the form of the call.
int runKernel(Mode mode, const real *in, const Axis (&ax)[3], real *out, real *weight, real minWeight,
              zarn::detail::SimForm form, PyramidPassBuffers *keep) {
  if (int e = zarn::detail::checkNodeCount(ax[0].n, ax[1].n, ax[2].n)) return e;
  if (int e = zarn::detail::checkNodeCount(ax[0].nOut, ax[1].nOut, ax[2].nOut)) return e;
  if (!form.parallel) return pyramidKernel(mode, in, ax, out, weight, minWeight, SerialSplit(), keep);
  return pyramidKernel(mode, in, ax, out, weight, minWeight, OmpSplit{form.nth}, keep);
}

}  // namespace

namespace zarn::detail {

int pyramidReduce(PyramidPassBuffers *keep, SimForm form, const real *in, const PyramidAxis (&ax)[3], real *out,
                  real *weight, real minWeight) {
  return runKernel(Mode::Reduce, in, ax, out, weight, minWeight, form, keep);
}

int pyramidExpand(PyramidPassBuffers *keep, SimForm form, const real *in, const PyramidAxis (&ax)[3], real *out,
                  real *weight, real minWeight) {
  return runKernel(Mode::Expand, in, ax, out, weight, minWeight, form, keep);
}

}  // namespace zarn::detail

using zarn::detail::pyramidExpand;
using zarn::detail::SimForm;
using zarn::detail::pyramidReduce;

extern "C" {

int ZARNPyramidReduceDimension(int n, int k, int *nOut, int *off) {
  zarn::detail::RefusalCall call;
  if (nOut == NULL || off == NULL) return -kErrMemoryNotAllocated;
  if (k < 0) return -kErrGaussianPyramidReductionInvalidStep;
  if (k == 0) {
    *nOut = n;
    *off = 0;
    return 0;
  }
  if (k >= n) return -kErrGaussianPyramidReductionInputDimensionTooSmall;
  *nOut = (n - 1) / k + 1;
  *off = ((n - 1) % k) / 2;
  return 0;
}

int ZARNPyramidExpandDimension(int n, int k, int *nOut) {
  zarn::detail::RefusalCall call;
  if (nOut == NULL) return -kErrMemoryNotAllocated;
  if (k < 0) return -kErrGaussianPyramidExpansionInvalidStep;
  if (k == 0) {
    *nOut = n;
    return 0;
  }
  if (n < 2) return -kErrGaussianPyramidExpansionInputDimensionTooSmall;
  // The expanded length must stay within an int.
  if ((int64_t)k * (n - 1) + 1 > INT32_MAX) return -kErrGaussianPyramidExpansionInputDimensionTooSmall;
  *nOut = k * (n - 1) + 1;
  return 0;
}

int ZARNPyramidWeight(int k, real *w, real a) {
  zarn::detail::RefusalCall call;
  if (k > 0 && w == NULL) return -kErrMemoryNotAllocated;
  if (k <= 0) return 0;
  real c = 1.0;
  w[k] = c;
  for (int t = 1; t <= k; t++) {
    c = c * (real)(2 * (i64)k - t + 1) / (real)t;  // 2k overflows an int for the largest k
    w[k - t] = c;
  }
  const real invK = 1.0 / (real)k;
  for (int j = 1; j <= k / 2; j++) {
    if (2 * j == k) {
      w[j] = 1.0 / (real)(2 * (i64)k);
    } else {
      real g = invK / (w[j] + w[k - j]);
      w[j] = w[j] * g;
      w[k - j] = w[k - j] * g;
    }
  }
  if (a >= 0.0) {
    w[0] = a;
    w[k] = (invK - a) * 0.5;
  } else {
    real g = invK / (w[0] + 2.0 * w[k]);
    w[0] = w[0] * g;
    w[k] = w[k] * g;
  }
  return 0;
}

int ZARNPyramidReduce(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                      real *wx, real *wy, real *wz, int offx, int offy, int offz,
                      int nxo, int nyo, int nzo, real *out, real *weight, real minWeight) {
  zarn::detail::RefusalCall call;
  const zarn::detail::PyramidAxis ax[3] = {{nx, kx, wx, offx, nxo}, {ny, ky, wy, offy, nyo}, {nz, kz, wz, offz, nzo}};
  return pyramidReduce(nullptr, SimForm::serial(false), in, ax, out, weight, minWeight);
}

int ZARNPyramidExpand(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                      real *wx, real *wy, real *wz,
                      int nxo, int nyo, int nzo, real *out, real *weight, real minWeight) {
  zarn::detail::RefusalCall call;
  const zarn::detail::PyramidAxis ax[3] = {{nx, kx, wx, 0, nxo}, {ny, ky, wy, 0, nyo}, {nz, kz, wz, 0, nzo}};
  return pyramidExpand(nullptr, SimForm::serial(false), in, ax, out, weight, minWeight);
}

int ZARNOMPPyramidReduce(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                         real *wx, real *wy, real *wz, int offx, int offy, int offz,
                         int nxo, int nyo, int nzo, real *out, real *weight, real minWeight,
                         int nth) {
  zarn::detail::RefusalCall call;
  // a count below 1 is refused here, not taken for the serial form
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  const zarn::detail::PyramidAxis ax[3] = {{nx, kx, wx, offx, nxo}, {ny, ky, wy, offy, nyo}, {nz, kz, wz, offz, nzo}};
  return pyramidReduce(nullptr, SimForm::omp(false, nth), in, ax, out, weight, minWeight);
}

int ZARNOMPPyramidExpand(real *in, int nx, int ny, int nz, int kx, int ky, int kz,
                         real *wx, real *wy, real *wz,
                         int nxo, int nyo, int nzo, real *out, real *weight, real minWeight,
                         int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  const zarn::detail::PyramidAxis ax[3] = {{nx, kx, wx, 0, nxo}, {ny, ky, wy, 0, nyo}, {nz, kz, wz, 0, nzo}};
  return pyramidExpand(nullptr, SimForm::omp(false, nth), in, ax, out, weight, minWeight);
}

}  // extern "C"
