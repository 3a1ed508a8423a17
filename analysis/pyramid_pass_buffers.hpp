// The pyramid kernels for a caller that runs many of them in a row (the pyramid construction):
// the temporaries of the axis passes stay in a holder between calls, so that later calls write
// into memory already touched instead of new pages that the system must first map.
#ifndef ZARN_PYRAMID_PASS_BUFFERS_HPP
#define ZARN_PYRAMID_PASS_BUFFERS_HPP

#include <stddef.h>

#include "core/forms.hpp"
#include "core/work_array.hpp"
#include "core/zarn_types.h"

namespace zarn::detail {

// Values and weights of the two intermediate grids of a kernel's passes.
class PyramidPassBuffers {
 public:
  // The values and weights of slot s (0 or 1), at least n elements each; the codes of
  // ZARNMalloc.
  int take(int s, size_t n, real **v, real **w) {
    if (cap_[s] < n) {
      drop(s);
      int err = v_[s].alloc(n);
      if (err == 0) err = w_[s].alloc(n);
      if (err) return err;
      cap_[s] = n;
    }
    *v = v_[s].get();
    *w = w_[s].get();
    return 0;
  }
  // Frees slot s.
  void drop(int s) {
    v_[s].reset();
    w_[s].reset();
    cap_[s] = 0;
  }

 private:
  WorkArray<real> v_[2], w_[2];
  size_t cap_[2] = {0, 0};
};

// One axis of a kernel call: input length, factor, half-kernel, offset (0 for an expansion)
// and output length.
struct PyramidAxis {
  int n, k;
  const real *w;
  int off, nOut;
};

// ZARNPyramidReduce or ZARNOMPPyramidReduce by the form of the call on the axes x, y, z, the
// pass temporaries taken from keep; the same values bit for bit.
int pyramidReduce(PyramidPassBuffers *keep, SimForm form, const real *in, const PyramidAxis (&ax)[3], real *out,
                  real *weight, real minWeight);

// ZARNPyramidExpand or ZARNOMPPyramidExpand by the form of the call on the axes x, y, z, the
// pass temporaries taken from keep.
int pyramidExpand(PyramidPassBuffers *keep, SimForm form, const real *in, const PyramidAxis (&ax)[3], real *out,
                  real *weight, real minWeight);

}  // namespace zarn::detail

#endif
