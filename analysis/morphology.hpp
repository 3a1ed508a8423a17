// Internal pieces shared by the morphology and distance-map tools: the named output image, the
// serial and OpenMP range splits, and one synchronous morphological pass over a node range.
#ifndef ZARN_MORPHOLOGY_HPP
#define ZARN_MORPHOLOGY_HPP

#include <stdint.h>
#include <string.h>

#include "core/grid.h"
#include "core/image.h"
#include "core/parallel.hpp"
#include "core/zarn_constants.h"

namespace zarn::detail {

// Writes name followed by suffix into the name row dst, cut to the 255 characters of a row.
inline void setNameWithSuffix(char *dst, const char *name, const char *suffix) {
  const size_t room = ZARN_VARNAME_LENGTH - 1;
  const size_t a = strnlen(name, room);
  size_t b = strlen(suffix);
  if (b > room - a) b = room - a;
  memcpy(dst, name, a);
  memcpy(dst + a, suffix, b);
  dst[a + b] = '\0';
}

// Allocates out for the grid and variables of in, copies the grid record and the counts, and
// names variable i after variable i of in followed by suffix (cut to fit the name row).
inline int mallocNamedOutput(ZARN_IMAGE *in, ZARN_IMAGE *out, const char *suffix) {
  int err = ZARNMallocImage(out, in->grid->nxyz, in->nvar);
  if (err) return err;
  *out->grid = *in->grid;
  out->nvar = in->nvar;
  out->nxyzv = in->nxyzv;
  for (int iv = 0; iv < in->nvar; iv++)
    setNameWithSuffix(out->varName[iv], in->varName[iv], suffix);
  return 0;
}

// Runs body(lo, hi, thread) once over the whole range on the calling thread.
struct SerialSplit {
  template <class Body> void operator()(int64_t count, Body body) const { body(0, count, 0); }
};

// Runs body(lo, hi, thread) in one parallel region of nth threads, one contiguous block each,
// the first (count mod nth) threads taking one item more.
struct OmpSplit {
  int nth;
  template <class Body> void operator()(int64_t count, Body body) const {
    parallelBlocks(count, nth, body);
  }
};

// Structuring element as node offsets with their linear shifts, and the box of nodes from which
// every offset stays inside the grid (there no bound needs testing).
struct Element {
  int n = 0;
  const int *dx = nullptr, *dy = nullptr, *dz = nullptr;
  const int64_t *shift = nullptr;
  int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;

  Element(int n_, const int *dx_, const int *dy_, const int *dz_, const int64_t *shift_,
          const ZARN_GRID &g)
      : n(n_), dx(dx_), dy(dy_), dz(dz_), shift(shift_) {
    int64_t lox = 0, hix = 0, loy = 0, hiy = 0, loz = 0, hiz = 0;
    for (int k = 0; k < n; k++) {
      if (dx[k] < lox) lox = dx[k];
      if (dx[k] > hix) hix = dx[k];
      if (dy[k] < loy) loy = dy[k];
      if (dy[k] > hiy) hiy = dy[k];
      if (dz[k] < loz) loz = dz[k];
      if (dz[k] > hiz) hiz = dz[k];
    }
    x0 = -lox; x1 = (int64_t)g.nx - hix;
    y0 = -loy; y1 = (int64_t)g.ny - hiy;
    z0 = -loz; z1 = (int64_t)g.nz - hiz;
  }
};

// Linear shift of every offset: dx + dy*nx + dz*nxy, in 64 bits.
template <class Split>
void fillShifts(int n, const int *dx, const int *dy, const int *dz, const ZARN_GRID &g,
                int64_t *shift, Split split) {
  split(n, [&](int64_t lo, int64_t hi, int) {
    for (int64_t k = lo; k < hi; k++)
      shift[k] = (int64_t)dx[k] + (int64_t)dy[k] * g.nx + (int64_t)dz[k] * g.nxy;
  });
}

// Dilation rule: a node holding exactly 0 takes `value` when it sees an informed non-zero value.
struct DilateRule {
  real value;
  bool eligible(real v) const { return v == 0.0; }
  bool hit(real s) const { return s != ZARN_MISSING_VALUE && s != 0.0; }
};

// Erosion rule: an informed non-zero node becomes 0 when it sees an exact 0.
struct ErodeRule {
  real value = 0.0;
  bool eligible(real v) const { return v != ZARN_MISSING_VALUE && v != 0.0; }
  bool hit(real s) const { return s == 0.0; }
};

struct NoProgress {
  void operator()(int64_t) const {}
};

// One synchronous pass over nodes [lo, hi) of one variable: every eligible node of cur that sees
// a hit in src through the element (offsets in list order, the first one decides) takes the
// rule's value. progress(j) is called before node j. Returns the number of nodes changed.
template <class Rule, class Progress>
int64_t morphPass(const ZARN_GRID &g, const Element &el, const real *src, real *cur, int64_t lo,
                  int64_t hi, Rule rule, Progress progress) {
  const int64_t nx = g.nx, ny = g.ny, nz = g.nz, nxy = g.nxy;
  int64_t changed = 0;
  int64_t i = lo;
  while (i < hi) {
    const int64_t iz = i / nxy, rem = i - iz * nxy, iy = rem / nx;
    int64_t ix = rem - iy * nx;
    const int64_t rowEnd = (i - ix + nx < hi) ? i - ix + nx : hi;
    const bool rowInside = iy >= el.y0 && iy < el.y1 && iz >= el.z0 && iz < el.z1;
    for (; i < rowEnd; i++, ix++) {
      progress(i);
      if (!rule.eligible(cur[i])) continue;
      bool seen = false;
      if (rowInside && ix >= el.x0 && ix < el.x1) {
        for (int k = 0; k < el.n; k++)
          if (rule.hit(src[i + el.shift[k]])) { seen = true; break; }
      } else {
        for (int k = 0; k < el.n; k++) {
          const int64_t x = ix + el.dx[k], y = iy + el.dy[k], z = iz + el.dz[k];
          if (x < 0 || x >= nx || y < 0 || y >= ny || z < 0 || z >= nz) continue;
          if (rule.hit(src[i + el.shift[k]])) { seen = true; break; }
        }
      }
      if (seen) {
        cur[i] = rule.value;
        changed++;
      }
    }
  }
  return changed;
}

}  // namespace zarn::detail

#endif
