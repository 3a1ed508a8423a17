// Distance maps of image variables: exact Euclidean and L1 maps (separable lower-envelope
// transform), their brute-force references, signed maps and the map by dilation. The serial
// and OpenMP forms run one body over a serial or a block split.
#include "analysis/distance_map.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "analysis/distance_transform.h"
#include "analysis/morphology.h"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "analysis/morphology.hpp"
#include "core/arguments.hpp"
#include "core/work_array.hpp"

using namespace zarn::codes;

namespace {

using namespace zarn::detail;

// A node takes part as foreground when it is informed and not 0 (a NaN included).
inline bool isForeground(real v) { return v != ZARN_MISSING_VALUE && v != 0.0; }

// Squared Euclidean stand-in for infinity: the squared diagonal of the grid box.
real infinityL2(const ZARN_GRID &g) {
  return (((real)g.nx * (real)g.nx) * (g.sx * g.sx) + ((real)g.ny * (real)g.ny) * (g.sy * g.sy)) +
         ((real)g.nz * (real)g.nz) * (g.sz * g.sz);
}

// L1 stand-in for infinity: the half perimeter of the grid box.
real infinityL1(const ZARN_GRID &g) {
  return ((real)g.nx * g.sx + (real)g.ny * g.sy) + (real)g.nz * g.sz;
}

// Truncation toward zero of a separator abscissa, kept inside the int range; a value at or
// beyond n (or NaN) means the new function starts past the line and is dropped.
inline int truncSeparator(real x, int n) {
  if (!(x < (real)n)) return n;
  if (x < -1073741824.0) return -1073741824;
  return (int)x;
}

// Cost |d| * w of a step of d cells along a line, and the separator of two cones.
struct L1Line {
  real w, halfInvW;
  real cost(int d) const { return (real)(d < 0 ? -d : d) * w; }
  real separator(real gl, real gs, int l, int s) const {
    return (gl - gs) * halfInvW + (real)(l + s) * 0.5;
  }
};

// Replaces the n values of a line (read at the given stride) by h[k] = min_i cost(k - i) + g[i]
// through the lower envelope of the cones; start, site and copy are scratch of n entries.
template <class Line>
void envelopePass(real *g, int64_t stride, int n, const Line &L, int *start, int *site,
                  real *copy) {
  if (n < 2) return;
  auto G = [&](int i) -> real & { return g[(int64_t)i * stride]; };
  const int E = n - 1;
  int q = 0;
  site[0] = 0;
  start[0] = 0;
  for (int l = 1; l < n; l++) {
    const real gl = G(l);
    if (L.cost(E - l) + gl >= L.cost(E - site[q]) + G(site[q])) continue;
    int r = q;
    while (r >= 0 && L.cost(start[r] - site[r]) + G(site[r]) > L.cost(start[r] - l) + gl) r--;
    if (r < 0) {
      q = 0;
      site[0] = l;
      start[0] = 0;
      continue;
    }
    const int k = truncSeparator(L.separator(gl, G(site[r]), l, site[r]), n);
    const int b = (k + 1 == start[r]) ? k + 2 : k + 1;
    if (b < n) {
      q = r + 1;
      site[q] = l;
      start[q] = b;
    }
  }
  for (int j = 0; j <= q; j++) copy[j] = G(site[j]);
  for (int k = n - 1; k >= 0; k--) {
    G(k) = L.cost(k - site[q]) + copy[q];
    if (k == start[q]) q--;
  }
}

// Gives the missing value to every node of out whose input value is missing.
template <class Split>
void restoreMissing(const ZARN_IMAGE *in, ZARN_IMAGE *out, Split split) {
  split((int64_t)in->nvar * in->grid->nxyz, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++)
      if (in->var[i] == ZARN_MISSING_VALUE) out->var[i] = ZARN_MISSING_VALUE;
  });
}

// Exact Euclidean map: each variable's foreground becomes the source mask of the raw-grid
// transform; nslice is the number of scratch slices the transform will ask for.
template <class Split, class Transform>
int exactEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out, int nslice, Split split,
                   Transform transform) {
  int err = mallocNamedOutput(in, out, ZARN_SUFFIX_FOR_DISTANCE_L2);
  if (err) return err;
  if (nslice < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
  const ZARN_GRID &g = *in->grid;
  const int64_t nxyz = g.nxyz;
  WorkArray<int> mask;
  if (in->nvar > 0 && (err = mask.alloc((size_t)nxyz))) return err;
  for (int iv = 0; iv < in->nvar; iv++) {
    const real *v = in->var + iv * nxyz;
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) mask[i] = isForeground(v[i]);
    });
    if ((err = transform(g, mask.get(), out->var + iv * nxyz))) return err;
  }
  restoreMissing(in, out, split);
  return 0;
}

// Exact L1 map: whole-cell distances along x, conversion to physical units, then the lower
// envelope of cones along y and along z, each variable in place in out.
template <class Split>
int exactL1(ZARN_IMAGE *in, ZARN_IMAGE *out, int nslice, Split split) {
  int err = mallocNamedOutput(in, out, ZARN_SUFFIX_FOR_DISTANCE_L1);
  if (err) return err;
  const ZARN_GRID &g = *in->grid;
  const int nx = g.nx, ny = g.ny, nz = g.nz;
  const int64_t nxy = g.nxy, nxyz = g.nxyz;
  const int64_t maxLine = ny > nz ? ny : nz;
  const int64_t nscratch = (nslice > 0 && maxLine > 0) ? (int64_t)nslice * maxLine : 0;
  WorkArray<int> start, site;
  WorkArray<real> copy;
  if ((err = start.alloc((size_t)nscratch))) return err;
  if ((err = site.alloc((size_t)nscratch))) return err;
  if ((err = copy.alloc((size_t)nscratch))) return err;

  const real far = infinityL1(g);
  const L1Line yLine{g.sy, 0.5 / g.sy}, zLine{g.sz, 0.5 / g.sz};
  for (int iv = 0; iv < in->nvar; iv++) {
    const real *v = in->var + iv * nxyz;
    real *d = out->var + iv * nxyz;
    split((int64_t)ny * nz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t row = lo; row < hi; row++) {
        const real *a = v + row * nx;
        real *f = d + row * nx;
        f[0] = isForeground(a[0]) ? 0.0 : (real)nx + 1.0;
        for (int i = 1; i < nx; i++) f[i] = isForeground(a[i]) ? 0.0 : f[i - 1] + 1.0;
        for (int i = nx - 2; i >= 0; i--)
          if (f[i + 1] < f[i]) f[i] = f[i + 1] + 1.0;
      }
    });
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) d[i] = d[i] > (real)nx ? far : d[i] * g.sx;
    });
    split((int64_t)nx * nz, [&](int64_t lo, int64_t hi, int t) {
      int *st = start.get() + t * maxLine, *si = site.get() + t * maxLine;
      real *cp = copy.get() + t * maxLine;
      for (int64_t c = lo; c < hi; c++)
        envelopePass(d + c % nx + nxy * (c / nx), nx, ny, yLine, st, si, cp);
    });
    split(nxy, [&](int64_t lo, int64_t hi, int t) {
      int *st = start.get() + t * maxLine, *si = site.get() + t * maxLine;
      real *cp = copy.get() + t * maxLine;
      for (int64_t c = lo; c < hi; c++) envelopePass(d + c, nxy, nz, zLine, st, si, cp);
    });
  }
  restoreMissing(in, out, split);
  return 0;
}

// Squared Euclidean and L1 distances between nodes whose indices differ by (dx, dy, dz), summed
// in the order of the separable passes.
struct L2Metric {
  real wx, wy, wz;
  explicit L2Metric(const ZARN_GRID &g) : wx(g.sx * g.sx), wy(g.sy * g.sy), wz(g.sz * g.sz) {}
  real operator()(int64_t dx, int64_t dy, int64_t dz) const {
    return ((real)(dx * dx) * wx + (real)(dy * dy) * wy) + (real)(dz * dz) * wz;
  }
  static real far(const ZARN_GRID &g) { return infinityL2(g); }
  static real finish(real v) { return sqrt(v); }
};

struct L1Metric {
  real wx, wy, wz;
  explicit L1Metric(const ZARN_GRID &g) : wx(g.sx), wy(g.sy), wz(g.sz) {}
  real operator()(int64_t dx, int64_t dy, int64_t dz) const {
    return ((real)(dx < 0 ? -dx : dx) * wx + (real)(dy < 0 ? -dy : dy) * wy) +
           (real)(dz < 0 ? -dz : dz) * wz;
  }
  static real far(const ZARN_GRID &g) { return infinityL1(g); }
  static real finish(real v) { return v; }
};

// Direct minimum over every foreground node of the variable, node by node.
template <class Metric>
int bruteForce(ZARN_IMAGE *in, ZARN_IMAGE *out, BOOLEAN verbose, const char *suffix,
               const char *line) {
  int err = mallocNamedOutput(in, out, suffix);
  if (err) return err;
  const ZARN_GRID &g = *in->grid;
  const int64_t nx = g.nx, nxy = g.nxy, nxyz = g.nxyz;
  const Metric metric(g);
  const real far = Metric::far(g);
  const real factor = 100.0 * (1.0 / (real)in->nxyzv);
  int last = 0;
  if (verbose) printf(line, 0);
  for (int iv = 0; iv < in->nvar; iv++) {
    const real *v = in->var + iv * nxyz;
    real *d = out->var + iv * nxyz;
    for (int64_t c = 0; c < nxyz; c++) {
      if (verbose) {
        int p = (int)(factor * (real)(iv * nxyz + c));
        if (p > last) {
          printf(line, p);
          last = p;
        }
      }
      if (v[c] == ZARN_MISSING_VALUE) {
        d[c] = ZARN_MISSING_VALUE;
        continue;
      }
      const int64_t cz = c / nxy, cy = (c - cz * nxy) / nx, cx = c - cz * nxy - cy * nx;
      real best = far;
      for (int64_t s = 0; s < nxyz; s++) {
        if (!isForeground(v[s])) continue;
        const int64_t sz = s / nxy, sy = (s - sz * nxy) / nx, sx = s - sz * nxy - sy * nx;
        const real e = metric(cx - sx, cy - sy, cz - sz);
        if (e < best) best = e;
      }
      d[c] = Metric::finish(best);
    }
  }
  if (verbose && last <= 99) printf(line, 100);
  return 0;
}

// Signed map: the map of the foreground minus the map of the complement of its erosion by the
// six face neighbours (background and the foreground nodes that touch it).
template <class Exact, class Erode, class Split>
int signedMap(ZARN_IMAGE *in, ZARN_IMAGE *out, const char *suffix, Exact exact, Erode erode,
              Split split) {
  WorkImage d1, e;
  int err = exact(in, &d1.img);
  if (err) return err;
  int dx[6] = {-1, 1, 0, 0, 0, 0}, dy[6] = {0, 0, -1, 1, 0, 0}, dz[6] = {0, 0, 0, 0, -1, 1};
  if ((err = erode(in, &e.img, 6, dx, dy, dz, 1, (BOOLEAN)FALSE))) return err;
  const int64_t total = (int64_t)in->nvar * in->grid->nxyz;
  real *ev = e.img.var;
  split(total, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++)
      if (ev[i] != ZARN_MISSING_VALUE) ev[i] = ev[i] == 0.0 ? 1.0 : 0.0;
  });
  if ((err = exact(&e.img, out))) return err;
  const real *dv = d1.img.var;
  split(total, [&](int64_t lo, int64_t hi, int) {
    for (int64_t i = lo; i < hi; i++)
      if (out->var[i] != ZARN_MISSING_VALUE) out->var[i] = dv[i] - out->var[i];
  });
  for (int iv = 0; iv < in->nvar; iv++)
    setNameWithSuffix(out->varName[iv], in->varName[iv], suffix);
  return 0;
}

int serialTransform(const ZARN_GRID &g, int *mask, real *dist) {
  return ZARNDistanceEuclidean(g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, (BOOLEAN)FALSE, mask, dist);
}

int serialEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out) {
  return exactEuclidean(in, out, 1, SerialSplit(), serialTransform);
}

int ompEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth) {
  return exactEuclidean(in, out, nth, OmpSplit{nth}, [nth](const ZARN_GRID &g, int *mask, real *dist) {
    return ZARNOMPDistanceEuclidean(g.nx, g.ny, g.nz, g.sx, g.sy, g.sz, (BOOLEAN)FALSE, mask,
                                    dist, nth);
  });
}

const char kBruteL2Line[] = "Computing Euclidean distance map (brute force): %3d %%\n";
const char kBruteL1Line[] = "Computing L1 distance map (brute force): %3d %%\n";

}  // namespace

extern "C" {

int ZARNImageDistanceEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return serialEuclidean(in, out);
}

int ZARNOMPImageDistanceEuclidean(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return ompEuclidean(in, out, nth);
}

int ZARNImageDistanceL1(ZARN_IMAGE *in, ZARN_IMAGE *out) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return exactL1(in, out, 1, SerialSplit());
}

int ZARNOMPImageDistanceL1(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return exactL1(in, out, nth, OmpSplit{nth});
}

int ZARNImageDistanceEuclideanBruteForce(ZARN_IMAGE *in, ZARN_IMAGE *out, BOOLEAN verbose) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return bruteForce<L2Metric>(in, out, verbose, ZARN_SUFFIX_FOR_DISTANCE_L2, kBruteL2Line);
}

int ZARNImageDistanceL1BruteForce(ZARN_IMAGE *in, ZARN_IMAGE *out, BOOLEAN verbose) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return bruteForce<L1Metric>(in, out, verbose, ZARN_SUFFIX_FOR_DISTANCE_L1, kBruteL1Line);
}

int ZARNImageDistanceEuclideanSign(ZARN_IMAGE *in, ZARN_IMAGE *out) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return signedMap(in, out, ZARN_SUFFIX_FOR_DISTANCE_L2_SIGN, serialEuclidean, ZARNImageErode,
                   SerialSplit());
}

int ZARNImageDistanceL1Sign(ZARN_IMAGE *in, ZARN_IMAGE *out) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return signedMap(in, out, ZARN_SUFFIX_FOR_DISTANCE_L1_SIGN, ZARNImageDistanceL1,
                   ZARNImageErode, SerialSplit());
}

int ZARNOMPImageDistanceEuclideanSign(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return signedMap(
      in, out, ZARN_SUFFIX_FOR_DISTANCE_L2_SIGN,
      [nth](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ompEuclidean(a, b, nth); },
      [nth](ZARN_IMAGE *a, ZARN_IMAGE *b, int n, int *dx, int *dy, int *dz, int niter,
            BOOLEAN verbose) { return ZARNOMPImageErode(a, b, n, dx, dy, dz, niter, verbose, nth); },
      OmpSplit{nth});
}

int ZARNOMPImageDistanceL1Sign(ZARN_IMAGE *in, ZARN_IMAGE *out, int nth) {
  RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return signedMap(
      in, out, ZARN_SUFFIX_FOR_DISTANCE_L1_SIGN,
      [nth](ZARN_IMAGE *a, ZARN_IMAGE *b) { return ZARNOMPImageDistanceL1(a, b, nth); },
      [nth](ZARN_IMAGE *a, ZARN_IMAGE *b, int n, int *dx, int *dy, int *dz, int niter,
            BOOLEAN verbose) { return ZARNOMPImageErode(a, b, n, dx, dy, dz, niter, verbose, nth); },
      OmpSplit{nth});
}

int ZARNImageDistanceByDilation(ZARN_IMAGE *in, ZARN_IMAGE *out, int n, int *dx, int *dy,
                                int *dz) {
  RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  if (n > 0 && (dx == nullptr || dy == nullptr || dz == nullptr)) return -kErrMemoryNotAllocated;
  int err = mallocNamedOutput(in, out, ZARN_SUFFIX_FOR_DISTANCE_DILATING);
  if (err) return err;
  const ZARN_GRID &g = *in->grid;
  const int64_t nxyz = g.nxyz;
  WorkArray<int64_t> shift;
  WorkArray<real> snapshot;
  if ((err = shift.alloc((size_t)(int64_t)n))) return err;
  if ((err = snapshot.alloc((size_t)nxyz))) return err;
  fillShifts(n, dx, dy, dz, g, shift.get(), SerialSplit());
  const Element el(n, dx, dy, dz, shift.get(), g);

  // Sweeps that write `value` (then the next one) into the 0 nodes touching a non-zero node,
  // until a sweep changes nothing.
  auto grow = [&](real *cur, real value, real step) {
    for (;;) {
      memcpy(snapshot.get(), cur, (size_t)nxyz * sizeof(real));
      if (morphPass(g, el, snapshot.get(), cur, cur, 0, nxyz, DilateRule{value}, NoProgress()) == 0)
        break;
      value += step;
    }
  };
  for (int iv = 0; iv < in->nvar; iv++) {
    real *cur = out->var + iv * nxyz;
    memcpy(cur, in->var + iv * nxyz, (size_t)nxyz * sizeof(real));
    grow(cur, 2.0, 1.0);
    for (int64_t i = 0; i < nxyz; i++)
      if (cur[i] != ZARN_MISSING_VALUE) cur[i] -= 1.0;
    grow(cur, -1.0, -1.0);
    for (int64_t i = 0; i < nxyz; i++)
      if (cur[i] != ZARN_MISSING_VALUE && cur[i] < 0.0) cur[i] += 1.0;
  }
  return 0;
}

}  // extern "C"
