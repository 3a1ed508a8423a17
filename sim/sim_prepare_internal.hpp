// Internal helpers shared by the preparation steps of a simulation run.
#ifndef ZARN_SIM_PREPARE_INTERNAL_HPP
#define ZARN_SIM_PREPARE_INTERNAL_HPP

#include <stdint.h>
#include <stdio.h>

#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/image.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/zarn_constants.h"

namespace zarn::detail {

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

inline bool informed(real v) { return v != ZARN_MISSING_VALUE; }

// A node is masked out only where the mask value is exactly 0 (a NaN mask value does not mask).
inline bool maskedOut(const real *mask, int64_t node) { return mask != nullptr && mask[node] == 0.0; }

// The name of variable v of img for a refusal's text ("" where the image names none).
inline const char *varNameOf(const ZARN_IMAGE *img, int v) {
  return img->varName != nullptr && img->varName[v] != nullptr ? img->varName[v] : "";
}

// Node i of grid g as a refusal writes it: "(ix, iy, iz)".
struct NodeText {
  char s[64];
  NodeText(const ZARN_GRID *g, int64_t i) noexcept {
    snprintf(s, sizeof s, "(%lld, %lld, %lld)", (long long)(i % g->nx), (long long)(i / g->nx % g->ny),
             (long long)(i / g->nxy));
  }
};

}  // namespace zarn::detail

#endif
