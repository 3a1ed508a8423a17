// Image forms of the Gaussian-pyramid reduce and expand: the kernel applied variable by
// variable on the image's grid.
#include "analysis/image_pyramid.h"

#include <stdint.h>
#include <string.h>

#include "analysis/pyramid_kernels.h"
#include "analysis/pyramid_pass_buffers.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/forms.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;

// Selects the dimension function, the name suffix and the default minimum weight. The kernel is
// passed separately, so each entry point must pair the mode with the matching call type.
enum class Mode { Reduce, Expand };

// Dimension code of one axis turned into its per-axis code: step codes -1 -2 -3 past the base
// code, dimension codes likewise (reduce: -3501 -> -3502.., -3505 -> -3506..; expand alike).
int axisCode(int err, int axis) { return err - 1 - axis; }

// Source name followed by the suffix; a source name too long to take the suffix within the
// name length is shortened so that the suffix is kept.
void deriveName(char *dst, const char *src, const char *suffix) {
  // cap leaves one character for the terminator, and strnlen reads no further than cap. The
  // subtraction below needs a suffix no longer than cap. With cap 10 and a suffix of 4, a name of
  // 8 characters is cut to 6.
  const size_t cap = ZARN_VARNAME_LENGTH - 1, ls = strlen(suffix);
  size_t ln = strnlen(src, cap);
  if (ln + ls > cap) ln = cap - ls;
  memcpy(dst, src, ln);
  memcpy(dst + ln, suffix, ls);
  dst[ln + ls] = '\0';
}

// Runs one pyramid step over every variable with the given kernel call.
template <class Kernel>
int imagePyramid(Mode mode, ZARN_IMAGE *in, ZARN_IMAGE *out, const int (&k)[3], const real (&a)[3],
                 real minWeight, Kernel kernel) {
  if (in == NULL || out == NULL || in->grid == NULL) return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = in->grid;
  const int n[3] = {g->nx, g->ny, g->nz};
  // The offsets stay 0 for an expansion, whose dimension function returns none.
  int nOut[3], off[3] = {0, 0, 0};
  for (int d = 0; d < 3; d++) {
    int err = mode == Mode::Reduce ? ZARNPyramidReduceDimension(n[d], k[d], &nOut[d], &off[d])
                                   : ZARNPyramidExpandDimension(n[d], k[d], &nOut[d]);
    // The first failing axis, in the order x, y, z, decides the code, and out has not been touched
    // yet.
    if (err) return axisCode(err, d);
  }
  if (in->nvar > 0 && in->var == NULL) return -kErrMemoryNotAllocated;

  WorkArray<real> w[3];
  for (int d = 0; d < 3; d++) {
    // An axis with k below 1 gets no weights and its array stays unallocated; k = 2 takes 3
    // entries.
    if (k[d] < 1) continue;
    int err = w[d].alloc((size_t)k[d] + 1);
    if (err) return err;
    ZARNPyramidWeight(k[d], w[d].get(), a[d]);
  }

  const int64_t nxyzIn = (int64_t)n[0] * n[1] * n[2];
  const int64_t nxyzOut = (int64_t)nOut[0] * nOut[1] * nOut[2];
  // The image record counts its values in an int.
  if (nxyzOut > INT32_MAX || nxyzOut * (in->nvar > 0 ? in->nvar : 1) > INT32_MAX)
    return -kErrMemoryAllocationMalloc;
  // The limit test above makes this cast and the later ones to int exact. It counts an image
  // without variables as having one, so the node count alone is still checked.
  int err = ZARNMallocImage(out, (int)nxyzOut, in->nvar);
  if (err) return err;
  ZARN_GRID *go = out->grid;
  go->nx = nOut[0];
  go->ny = nOut[1];
  go->nz = nOut[2];
  // The cell size is rescaled so that the count times the size is unchanged on each axis: 9 nodes
  // of size 1 reduced to 5 give cells of 1.8. With the origin copied, both grids span the same
  // extent.
  go->sx = ((real)n[0] * g->sx) / (real)nOut[0];
  go->sy = ((real)n[1] * g->sy) / (real)nOut[1];
  go->sz = ((real)n[2] * g->sz) / (real)nOut[2];
  go->ox = g->ox;
  go->oy = g->oy;
  go->oz = g->oz;
  go->nxy = nOut[0] * nOut[1];
  go->nxyz = (int)nxyzOut;
  out->nvar = in->nvar;
  out->nxyzv = (int)(nxyzOut * in->nvar);
  const char *suffix = mode == Mode::Reduce ? ZARN_SUFFIX_FOR_GAUSSIAN_PYRAMID_RED
                                            : ZARN_SUFFIX_FOR_GAUSSIAN_PYRAMID_EXP;
  for (int iv = 0; iv < in->nvar; iv++) deriveName(out->varName[iv], in->varName[iv], suffix);

  // One buffer the size of a single output variable serves all variables in turn, so the loop over
  // variables cannot be made parallel without giving each its own.
  WorkArray<real> weight;
  if ((err = weight.alloc((size_t)nxyzOut)) != 0) return err;
  // A negative minimum asks for the default of the mode; 0 is kept as a real threshold.
  if (minWeight < 0.0)
    minWeight = mode == Mode::Reduce ? ZARN_GAUSSIAN_PYRAMID_RED_TOTAL_WEIGHT_MIN
                                     : ZARN_GAUSSIAN_PYRAMID_EXP_TOTAL_WEIGHT_MIN;
  for (int iv = 0; iv < in->nvar; iv++) {
    // Variables are stored one after the other, with different strides on each side. With 100
    // input and 27 output nodes, variable 2 is read from 200 and written from 54.
    err = kernel(in->var + iv * nxyzIn, n, k, w, off, nOut, out->var + iv * nxyzOut, weight.get(),
                 minWeight);
    // Stops at the first failing variable; the values of the earlier ones are already in out.
    if (err) return err;
  }
  return 0;
}

using zarn::detail::SimForm;

// Kernel calls of the four forms over the arguments gathered per axis.
struct ReduceCall {
  SimForm form;
  int operator()(real *in, const int *n, const int *k, const WorkArray<real> *w, const int *off,
                 const int *nOut, real *out, real *weight, real minWeight) const {
    // The axis records borrow the weight arrays owned by imagePyramid, which outlive each kernel
    // call.
    const zarn::detail::PyramidAxis ax[3] = {{n[0], k[0], w[0].get(), off[0], nOut[0]},
                                             {n[1], k[1], w[1].get(), off[1], nOut[1]},
                                             {n[2], k[2], w[2].get(), off[2], nOut[2]}};
    return zarn::detail::pyramidReduce(nullptr, form, in, ax, out, weight, minWeight);
  }
};

struct ExpandCall {
  SimForm form;
  // The offset argument is unnamed but must stay, because imagePyramid calls both call types with
  // the same argument list; each axis gets 0 in its place.
  int operator()(real *in, const int *n, const int *k, const WorkArray<real> *w, const int *,
                 const int *nOut, real *out, real *weight, real minWeight) const {
    const zarn::detail::PyramidAxis ax[3] = {
        {n[0], k[0], w[0].get(), 0, nOut[0]}, {n[1], k[1], w[1].get(), 0, nOut[1]}, {n[2], k[2], w[2].get(), 0, nOut[2]}};
    return zarn::detail::pyramidExpand(nullptr, form, in, ax, out, weight, minWeight);
  }
};

}  // namespace

extern "C" {

int ZARNImagePyramidReduce(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                           real ax, real ay, real az, real minWeight) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  // The braced lists become temporary arrays bound to the reference parameters, and they last
  // until the call returns.
  return imagePyramid(Mode::Reduce, in, out, {kx, ky, kz}, {ax, ay, az}, minWeight,
                      ReduceCall{SimForm::serial(false)});
}

int ZARNImagePyramidExpand(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                           real ax, real ay, real az, real minWeight) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return imagePyramid(Mode::Expand, in, out, {kx, ky, kz}, {ax, ay, az}, minWeight,
                      ExpandCall{SimForm::serial(false)});
}

int ZARNOMPImagePyramidReduce(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                              real ax, real ay, real az, real minWeight, int nth) {
  zarn::detail::RefusalCall call;
  // The thread count is checked before the image, so a bad nth is reported first when both are
  // wrong.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return imagePyramid(Mode::Reduce, in, out, {kx, ky, kz}, {ax, ay, az}, minWeight,
                      ReduceCall{SimForm::omp(false, nth)});
}

int ZARNOMPImagePyramidExpand(ZARN_IMAGE *in, ZARN_IMAGE *out, int kx, int ky, int kz,
                              real ax, real ay, real az, real minWeight, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  // Only the form differs from the serial entry point: nth reaches the kernel through it, while
  // imagePyramid still takes the variables one by one.
  return imagePyramid(Mode::Expand, in, out, {kx, ky, kz}, {ax, ay, az}, minWeight,
                      ExpandCall{SimForm::omp(false, nth)});
}

}  // extern "C"
