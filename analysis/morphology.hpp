// Internal pieces shared by the morphology and distance-map tools: the named output image, the
// serial and OpenMP range splits, and one synchronous morphological pass over a node range.
#ifndef ZARN_MORPHOLOGY_HPP
#define ZARN_MORPHOLOGY_HPP

#include <stdint.h>
#include <string.h>

#include "core/error_codes.hpp"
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
  if (out == nullptr || out == in)
    return -kErrMemoryNotAllocated;  // the output is made anew beside the input
  int err = ZARNMallocImage(out, in->grid->nxyz, in->nvar);
  if (err) return err;
  *out->grid = *in->grid;
  out->nvar = in->nvar;
  out->nxyzv = in->nxyzv;
  for (int iv = 0; iv < in->nvar; iv++)
    setNameWithSuffix(out->varName[iv], in->varName[iv], suffix);
  return 0;
}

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

// Bit pattern of a value. Comparing patterns keeps the exact comparisons with 0 and with the
// missing value (a value equals 0 when all bits but the sign are 0, and only one pattern equals
// the missing value) in integer form, cheap and branch-free; a NaN is neither.
inline uint64_t bitsOf(real v) {
  uint64_t b;
  memcpy(&b, &v, sizeof b);
  return b;
}
inline bool isZeroBits(uint64_t b) { return (b << 1) == 0; }

// Dilation rule: a node holding exactly 0 takes `value` when it sees an informed non-zero value.
struct DilateRule {
  real value;
  uint64_t missing = bitsOf(ZARN_MISSING_VALUE);
  bool eligible(uint64_t v) const { return isZeroBits(v); }
  bool hit(uint64_t s) const { return !isZeroBits(s) & (s != missing); }
};

// Erosion rule: an informed non-zero node becomes 0 when it sees an exact 0.
struct ErodeRule {
  real value = 0.0;
  uint64_t missing = bitsOf(ZARN_MISSING_VALUE);
  bool eligible(uint64_t v) const { return !isZeroBits(v) & (v != missing); }
  bool hit(uint64_t s) const { return isZeroBits(s); }
};

struct NoProgress {
  void operator()(int64_t) const {}
};

// Nodes [a, b) of one row seen through the element with a bound test per offset.
template <class Rule, class Progress>
int64_t morphChecked(const ZARN_GRID &g, const Element &el, const real *src, const real *base,
                     real *cur, int64_t a, int64_t b, int64_t ix, int64_t iy, int64_t iz,
                     Rule rule, Progress &progress) {
  int64_t changed = 0;
  for (int64_t i = a; i < b; i++, ix++) {
    progress(i);
    cur[i] = base[i];
    if (!rule.eligible(bitsOf(base[i]))) continue;
    for (int k = 0; k < el.n; k++) {
      const int64_t x = ix + el.dx[k], y = iy + el.dy[k], z = iz + el.dz[k];
      if (x < 0 || x >= g.nx || y < 0 || y >= g.ny || z < 0 || z >= g.nz) continue;
      if (rule.hit(bitsOf(src[i + el.shift[k]]))) {
        cur[i] = rule.value;
        changed++;
        break;
      }
    }
  }
  return changed;
}

// Nodes [a, b) of one row from which every offset stays inside the grid: no bound test, and
// every offset is tested without a branch; a node changes when some offset sees a hit,
// whichever offset it is.
template <class Rule, class Progress>
int64_t morphInterior(const Element &el, const real *src, const real *base, real *cur, int64_t a,
                      int64_t b, Rule rule, Progress &progress) {
  int64_t changed = 0;
  const int64_t *shift = el.shift;
  const int n = el.n;
  for (int64_t i = a; i < b; i++) {
    progress(i);
    bool seen = false;
    for (int k = 0; k < n; k++) seen |= rule.hit(bitsOf(src[i + shift[k]]));
    const bool set = rule.eligible(bitsOf(base[i])) & seen;
    cur[i] = set ? rule.value : base[i];
    changed += set;
  }
  return changed;
}

// One synchronous pass over nodes [lo, hi) of one variable: cur receives the values of base,
// where every eligible node that sees a hit in src through the element takes the rule's value
// (base is cur itself for a pass in place, or the values to copy from). progress(j) is called
// before node j is written. Returns the number of nodes changed.
template <class Rule, class Progress>
int64_t morphPass(const ZARN_GRID &g, const Element &el, const real *src, const real *base,
                  real *cur, int64_t lo, int64_t hi, Rule rule, Progress progress) {
  const int64_t nx = g.nx, nxy = g.nxy;
  int64_t changed = 0;
  int64_t i = lo;
  while (i < hi) {
    const int64_t iz = i / nxy, rem = i - iz * nxy, iy = rem / nx, ix = rem - iy * nx;
    const int64_t rowStart = i - ix;
    const int64_t rowEnd = rowStart + nx < hi ? rowStart + nx : hi;
    int64_t ib = rowEnd, ie = rowEnd;  // interior part of the row segment
    if (iy >= el.y0 && iy < el.y1 && iz >= el.z0 && iz < el.z1 && el.x0 < el.x1) {
      ib = rowStart + el.x0 > i ? rowStart + el.x0 : i;
      ie = rowStart + el.x1 < rowEnd ? rowStart + el.x1 : rowEnd;
      if (ib > ie) ib = ie = rowEnd;
    }
    changed += morphChecked(g, el, src, base, cur, i, ib, ix, iy, iz, rule, progress);
    changed += morphInterior(el, src, base, cur, ib, ie, rule, progress);
    changed += morphChecked(g, el, src, base, cur, ie, rowEnd, ie - rowStart, iy, iz, rule,
                            progress);
    i = rowEnd;
  }
  return changed;
}

}  // namespace zarn::detail

#endif
