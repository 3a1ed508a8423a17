// Merging data images and point sets into a simulation image, and image to point set.
#include "core/data_integration.h"

#include <stdint.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/point_placement.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;

inline bool informed(real v) { return v != ZARN_MISSING_VALUE; }

// Index of the first target variable named exactly name (at most len characters), or -1.
int findVariable(const ZARN_IMAGE *target, const char *name, size_t len) {
  for (int j = 0; j < target->nvar; j++) {
    const char *t = target->varName[j];
    // Names are read up to the field length, so one that fills its field without a closing zero is
    // still bounded. Equal lengths are required as well, or a name that is only a prefix of
    // another would match it.
    if (strnlen(t, ZARN_VARNAME_LENGTH) == len && strncmp(t, name, len) == 0) return j;
  }
  return -1;
}

bool endsWith(const char *name, size_t len, const char *suffix) {
  const size_t k = strlen(suffix);
  // The length test must come first: for a name shorter than the suffix, name + len - k would
  // point before its start.
  return len >= k && memcmp(name + len - k, suffix, k) == 0;
}

// Fills map[iv] for the nvar source variables: -1 ignored, j variable j, nvar + j lower bound of
// j, 2 nvar + j upper bound of j (target nvar). An inequality variable binds only to the target
// variable whose name is exactly its base name. Returns 0 or unmatchedCode.
int matchVariables(int nsource, char **names, const ZARN_IMAGE *target, bool bounds,
                   int allowUnmatched, int unmatchedCode, int *map, int *nunmatched) {
  const int nvar = target->nvar;
  for (int iv = 0; iv < nsource; iv++) {
    const char *name = names[iv];
    const size_t len = strnlen(name, ZARN_VARNAME_LENGTH);
    // An exact match wins over the suffix rule, so a target variable whose own name ends in an
    // inequality suffix is filled as an ordinary variable.
    int j = findVariable(target, name, len);
    if (j >= 0) {
      map[iv] = j;
      continue;
    }
    map[iv] = -1;
    if (bounds) {
      const bool isMin = endsWith(name, len, ZARN_INEQUALITY_DATA_SUFFIX_FOR_MIN);
      const bool isMax = endsWith(name, len, ZARN_INEQUALITY_DATA_SUFFIX_FOR_MAX);
      // One length serves both suffixes, which relies on the two being equally long. For a shorter
      // name the subtraction wraps around, but then neither flag is set and base is not used.
      const size_t base = len - strlen(ZARN_INEQUALITY_DATA_SUFFIX_FOR_MIN);
      if ((isMin || isMax) && base > 0 && (j = findVariable(target, name, base)) >= 0) {
        // With nvar = 3 and j = 1, a lower bound is stored as 4 and an upper bound as 7;
        // boundArray undoes this coding.
        map[iv] = (isMin ? nvar : 2 * nvar) + j;
        continue;
      }
    }
    if (allowUnmatched == 0) return unmatchedCode;
    (*nunmatched)++;
  }
  return 0;
}

// Writing of informed source values into the target, node by node.
struct Writer {
  ZARN_IMAGE *target;
  // Tables of nvar array pointers owned by the caller. They may be NULL when bounds are not
  // wanted, because matchVariables then yields no entry of nvar or above and boundArray is not
  // reached.
  real **lower, **upper;
  int conflictMode;
  int conflictCode;
  int *nconflict;
  int64_t n() const { return target->grid->nxyz; }
  int nvar() const { return target->nvar; }

  // Ordinary variable j at node i.
  int value(int j, int64_t i, real s) const {
    // Values lie variable after variable, n nodes each. Widening j first keeps the product in 64
    // bits on large grids.
    real &t = target->var[(int64_t)j * n() + i];
    if (!informed(t)) {
      t = s;
      return 0;
    }
    // Reached whenever the node already has a value, even one equal to s. Mode 0 stops with the
    // code, 1 counts and keeps the old value, 2 counts and overwrites, and other modes keep the
    // old value uncounted.
    switch (conflictMode) {
      case 0: return conflictCode;
      case 1: (*nconflict)++; return 0;
      case 2: (*nconflict)++; t = s; return 0;
      default: return 0;
    }
  }

  // Bound array of map entry k (k >= nvar) at node i: a node with a bound keeps the tighter one.
  int bound(int k, int64_t i, real s) const {
    const bool isLower = k < 2 * nvar();
    real &b = boundArray(k)[i];
    if (!informed(b)) {
      b = s;
      return 0;
    }
    if (conflictMode == 0) return conflictCode;
    // Tighter means the larger lower bound and the smaller upper one: 3.5 replaces a lower bound
    // of 2, while 7 leaves an upper bound of 5 alone. These meetings are not added to nconflict.
    if (isLower ? s > b : s < b) b = s;
    return 0;
  }

  // Bound array of map entry k: lower bounds for nvar <= k < 2 nvar, upper bounds above.
  real *&boundArray(int k) const {
    // The result is a reference to the slot in the caller's table, so that a caller of this method
    // can store a newly allocated array there.
    const int nv = nvar();
    return k < 2 * nv ? lower[k - nv] : upper[k - 2 * nv];
  }
};

bool sameGridSizes(const ZARN_GRID *a, const ZARN_GRID *b) {
  // Only the dimensions are compared, not spacing or origin; values are then carried over by node
  // index.
  return a->nx == b->nx && a->ny == b->ny && a->nz == b->nz && a->nxyz == b->nxyz;
}

}  // namespace

extern "C" {

// Names are matched before any value is written, so an unmatched variable is refused with the
// target's values unchanged. A conflict refused in mode 0 comes later, and what was written up to
// that node stays.
int ZARNImageToImage(ZARN_IMAGE *source, ZARN_IMAGE *target, real **lowerBound,
                     real **upperBound, int allowUnmatched, int conflictMode, int *nunmatched,
                     int *nconflict, BOOLEAN mergeFlag) {
  zarn::detail::RefusalCall call;
  if (source == NULL || target == NULL || nunmatched == NULL || nconflict == NULL ||
      source->grid == NULL || target->grid == NULL)
    return -kErrMemoryNotAllocated;
  if (int bad = zarn::detail::checkImages(source, target)) return bad;
  *nunmatched = 0;
  *nconflict = 0;
  if (!sameGridSizes(source->grid, target->grid)) return -kErrDataImageSimulationGridInvalidGrid;
  WorkArray<int> map;
  int err = map.allocCount(source->nvar);
  if (err) return err;
  // Both tables are needed; with only one, inequality variables count as unmatched.
  const bool bounds = lowerBound != NULL && upperBound != NULL;
  err = matchVariables(source->nvar, source->varName, target, bounds, allowUnmatched,
                       -kErrDataImageSimulationGridInvalidVariable, map.get(), nunmatched);
  if (err) return err;

  const Writer w{target, lowerBound, upperBound, conflictMode, -kErrDataImageSimulationGridMore, nconflict};
  const int64_t n = w.n();
  const int nvar = target->nvar;
  for (int iv = 0; iv < source->nvar; iv++) {
    const int k = map[iv];
    if (k < 0) continue;
    const real *s = source->var + (int64_t)iv * n;
    if (k < nvar) {
      // Without merging, the whole variable is replaced, missing values included, and no conflict
      // is looked for.
      if (!mergeFlag) {
        memcpy(target->var + (int64_t)k * n, s, (size_t)n * sizeof(real));
        continue;
      }
      for (int64_t i = 0; i < n; i++)
        if (informed(s[i]) && (err = w.value(k, i, s[i]))) return err;
      continue;
    }
    real *&b = w.boundArray(k);
    // The first source for a bound has nothing to be merged with, so its values are copied whole
    // and missing ones stay missing. The array remains in the caller's table after the call, also
    // when a later step fails. mergeFlag plays no part for bounds.
    if (b == NULL) {
      b = (real *)ZARNMalloc((size_t)n, sizeof(real), &err);
      if (err) return err;
      memcpy(b, s, (size_t)n * sizeof(real));
      continue;
    }
    for (int64_t i = 0; i < n; i++)
      if (informed(s[i]) && (err = w.bound(k, i, s[i]))) return err;
  }
  return 0;
}

int ZARNPointSetToImage(ZARN_POINTSET *source, ZARN_IMAGE *target, real **lowerBound,
                        real **upperBound, int allowUnmatched, int locationMode, int conflictMode,
                        int *nunmatched, int *nskipped, int *nconflict) {
  zarn::detail::RefusalCall call;
  if (source == NULL || target == NULL || nunmatched == NULL || nskipped == NULL ||
      nconflict == NULL || target->grid == NULL)
    return -kErrMemoryNotAllocated;
  if (int bad = zarn::detail::checkPointSet(source)) return bad;
  if (int bad = zarn::detail::checkImage(target)) return bad;
  *nunmatched = 0;
  *nskipped = 0;
  *nconflict = 0;
  WorkArray<int> map;
  int err = map.allocCount(source->nvar);
  if (err) return err;
  const bool bounds = lowerBound != NULL && upperBound != NULL;
  err = matchVariables(source->nvar, source->varName, target, bounds, allowUnmatched,
                       -kErrPointSetCanNotIntegratedVariable, map.get(), nunmatched);
  if (err) return err;
  bool any = false;
  // When no source variable found a place in the target, the points are not visited at all and
  // nskipped stays 0.
  for (int iv = 0; iv < source->nvar; iv++) any = any || map[iv] >= 0;
  const int np = source->npoint;
  if (!any || np <= 0) return 0;

  const Writer w{target,   lowerBound, upperBound, conflictMode, -kErrPointSetCanNotIntegratedMoreOne,
                 nconflict};
  const int64_t n = w.n();
  const int nvar = target->nvar;
  // Location mode 2 keeps a point whose squared distance to its node centre is at most
  // ZARN_EPSILON.
  auto offCentre = [](real d2) { return d2 > ZARN_EPSILON; };
  // Writes the informed values of point ip into one node. Two points falling in the same node meet
  // through the Writer: the second finds the first one's value there and is handled as a conflict,
  // or as a bound to tighten.
  auto place = [&](int ip, int64_t node) {
    for (int iv = 0; iv < source->nvar; iv++) {
      const int k = map[iv];
      const real s = source->var[(int64_t)iv * np + ip];
      if (k < 0 || !informed(s)) continue;
      if (k < nvar) {
        if ((err = w.value(k, node, s))) return err;
        continue;
      }
      real *&b = w.boundArray(k);
      // Allocated at the first informed value only, so a bound variable without any leaves its
      // slot NULL. Points reach just some of the nodes, hence the fill with the missing value,
      // which bound() needs to recognise an empty node.
      if (b == NULL) {
        b = (real *)ZARNMalloc((size_t)n, sizeof(real), &err);
        if (err) return err;
        for (int64_t i = 0; i < n; i++) b[i] = ZARN_MISSING_VALUE;
      }
      if ((err = w.bound(k, node, s))) return err;
    }
    return 0;
  };
  return zarn::detail::placePoints(source, target->grid, locationMode, nskipped, offCentre, place);
}

// Two passes: the first finds which variables and nodes hold at least one informed value, which
// fixes the sizes to allocate; the second copies just those. An image with no informed value is
// refused before ps is allocated.
int ZARNImageToPointSet(ZARN_IMAGE *img, ZARN_POINTSET *ps) {
  zarn::detail::RefusalCall call;
  if (img == NULL || ps == NULL || img->grid == NULL) return -kErrMemoryNotAllocated;
  if (int bad = zarn::detail::checkImage(img)) return bad;
  const ZARN_GRID *g = img->grid;
  const int64_t nxyz = g->nxyz;
  const int nvar = img->nvar;
  if (nxyz <= 0 || nvar <= 0) return -kErrImageCanNotConvertedPoint;
  WorkArray<BOOLEAN> keepVar, keepNode;
  int err;
  if ((err = keepVar.alloc((size_t)nvar)) || (err = keepNode.alloc((size_t)nxyz))) return err;
  // The scan below only ever sets node flags, so they must start cleared; the flags of the
  // variables are cleared one by one in the loop.
  memset(keepNode.get(), 0, (size_t)nxyz);
  int nv = 0;
  int64_t nn = 0;
  for (int iv = 0; iv < nvar; iv++) {
    keepVar[iv] = 0;
    const real *v = img->var + (int64_t)iv * nxyz;
    for (int64_t i = 0; i < nxyz; i++)
      if (informed(v[i])) {
        keepVar[iv] = 1;
        keepNode[i] = 1;
      }
    nv += keepVar[iv];
  }
  // Counted after the scan, since a node informed in several variables must count once.
  for (int64_t i = 0; i < nxyz; i++) nn += keepNode[i];
  if (nv == 0) return -kErrImageCanNotConvertedPoint;
  err = ZARNMallocPointSet(ps, (int)nn, nv);
  if (err) return err;
  ps->npoint = (int)nn;
  ps->nvar = nv;
  // k advances over kept variables only, in the same order as in the value loop below, so names
  // and values stay paired.
  for (int iv = 0, k = 0; iv < nvar; iv++)
    if (keepVar[iv]) memcpy(ps->varName[k++], img->varName[iv], ZARN_VARNAME_LENGTH);
  int64_t p = 0;
  for (int64_t i = 0; i < nxyz; i++) {
    if (!keepNode[i]) continue;
    // Inverts i = iz * nxy + iy * nx + ix. With nx = 4 and nxy = 12, node 17 gives iz = 1, iy = 5
    // / 4 = 1 and ix = 1.
    const int64_t iz = i / g->nxy, iy = (i % g->nxy) / g->nx, ix = i % g->nx;
    // The point is put at the cell centre, half a cell past the corner: with ox = 0 and sx = 2, ix
    // = 1 gives 1 + 0 + 2 = 3.
    ps->x[p] = 0.5 * g->sx + g->ox + ix * g->sx;
    ps->y[p] = 0.5 * g->sy + g->oy + iy * g->sy;
    ps->z[p] = 0.5 * g->sz + g->oz + iz * g->sz;
    // A kept node may lack some of the kept variables; the missing value is then copied as it is.
    // The target is laid out with nn points per variable, not nxyz.
    for (int iv = 0, k = 0; iv < nvar; iv++)
      if (keepVar[iv]) ps->var[(int64_t)(k++) * nn + p] = img->var[(int64_t)iv * nxyz + i];
    p++;
  }
  return 0;
}

}  // extern "C"
