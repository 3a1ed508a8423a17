// Transition counts of a category index map and the greedy chain ordering of the categories.
// The serial and OpenMP forms share one counting body over a range of cells; the OpenMP form
// gives each thread its own count matrix, which the ordering adds up in thread order.
#include "analysis/category_order.h"

#include <atomic>
#include <stdint.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"

using namespace zarn::codes;

namespace {

typedef int64_t i64;
using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::WorkArray2D;

// Refusal of an index entry outside [-1, number of categories).
const int kIndexOutOfRange = -kErrIndexVariableOutRange;

struct Flags {
  bool check[3];
  bool any() const { return check[0] || check[1] || check[2]; }
};

// Each raised axis needs at least two cells.
int checkFlags(int nx, int ny, int nz, const Flags &fl) {
  if (fl.check[0] && nx <= 1) return -kErrCheckingTransitionAlongXGrid;
  if (fl.check[1] && ny <= 1) return -kErrCheckingTransitionAlongYGrid;
  if (fl.check[2] && nz <= 1) return -kErrCheckingTransitionAlongZGrid;
  return 0;
}

// Every entry that a raised axis would read must be -1 or an index below `bound`.
template <class Split>
int checkEntries(int nx, int ny, int nz, const int *catIndex, const Flags &fl, i64 bound, Split split) {
  if (!fl.any()) return 0;
  if (catIndex == NULL) return -kErrMemoryNotAllocated;
  std::atomic<int> bad(0);
  split((i64)nx * ny * nz, [&](i64 lo, i64 hi, int) {
    for (i64 p = lo; p < hi; p++) {
      const int c = catIndex[p];
      if (c < -1 || c >= bound) {
        bad.store(1, std::memory_order_relaxed);
        break;
      }
    }
  });
  return bad.load() ? kIndexOutOfRange : 0;
}

// Adds into M the pairs (p, p + d) along one axis for the cells p in [lo, hi) that are not
// the last of their line.
void countRange(int axis, int nx, int ny, int nz, const int *catIndex, int **M, i64 lo, i64 hi) {
  if (lo >= hi) return;
  const i64 nxy = (i64)nx * ny;
  const i64 d = axis == 0 ? 1 : axis == 1 ? nx : nxy;
  // Coordinates of the cell, carried along instead of divided out at every cell.
  int x = (int)(lo % nx), y = (int)((lo / nx) % ny), z = (int)(lo / nxy);
  for (i64 p = lo; p < hi; p++) {
    const bool last = axis == 0 ? x == nx - 1 : axis == 1 ? y == ny - 1 : z == nz - 1;
    if (!last) {
      const int a = catIndex[p], b = catIndex[p + d];
      if (a != -1 && b != -1) M[a][b]++;
    }
    if (++x == nx) {
      x = 0;
      if (++y == ny) {
        y = 0;
        z++;
      }
    }
  }
}

// One counting call: checks, then one pass per raised axis in the order x, y, z; the matrix of
// thread t is matrixOf(t).
template <class Split, class MatrixOf>
int updateCounts(int nx, int ny, int nz, const int *catIndex, const Flags &fl, i64 bound,
                 Split split, MatrixOf matrixOf) {
  int err = checkFlags(nx, ny, nz, fl);
  if (err) return err;
  if ((err = zarn::detail::checkNodeCount(nx, ny, nz)) != 0) return err;
  if ((err = checkEntries(nx, ny, nz, catIndex, fl, bound, split)) != 0) return err;
  const i64 n = (i64)nx * ny * nz;
  for (int axis = 0; axis < 3; axis++) {
    if (!fl.check[axis]) continue;
    split(n, [&](i64 lo, i64 hi, int t) { countRange(axis, nx, ny, nz, catIndex, matrixOf(t), lo, hi); });
  }
  return 0;
}

// Symmetrises the counts and grows the chain from the pair of largest undirected count,
// attaching at each step the category of largest link to either end.
void buildChain(int **M, int nvalue, int *order, int *newIndex) {
  for (int i = 0; i < nvalue; i++) order[i] = newIndex[i] = 0;
  if (nvalue == 1) return;
  M[0][0] = -1;
  int ba = 0, bb = 0;
  for (int a = 0; a < nvalue - 1; a++) {
    for (int b = a + 1; b < nvalue; b++) {
      const int T = M[a][b] + M[b][a];
      M[a][b] = M[b][a] = T;
      if (M[ba][bb] < T) {
        ba = a;
        bb = b;
      }
    }
    M[a + 1][a + 1] = -1;
  }
  order[0] = ba;
  order[1] = bb;
  M[ba][bb] = M[bb][ba] = -1;
  int len = 2;
  while (len < nvalue) {
    const int L = order[0], R = order[len - 1];
    int bestValue = -1, cand = -1;
    bool left = false;
    for (int i = 0; i < nvalue; i++) {
      if (M[L][i] > bestValue) {
        bestValue = M[L][i];
        cand = i;
        left = true;
      }
      if (M[R][i] > bestValue) {
        bestValue = M[R][i];
        cand = i;
        left = false;
      }
    }
    if (cand < 0) {
      // Only counts that overflowed an int could leave no candidate: take the first category
      // outside the chain, at the right end.
      for (int i = 0; i < nvalue && cand < 0; i++) {
        bool inChain = false;
        for (int q = 0; q < len; q++) inChain = inChain || order[q] == i;
        if (!inChain) cand = i;
      }
    }
    for (int q = 0; q < len; q++) M[order[q]][cand] = M[cand][order[q]] = -1;
    if (left) {
      memmove(order + 1, order, (size_t)len * sizeof(int));
      order[0] = cand;
    } else {
      order[len] = cand;
    }
    len++;
  }
  for (int q = 0; q < nvalue; q++) newIndex[order[q]] = q;
}

// Holder of the per-thread count matrices, released on every exit path.
struct Matrix3D {
  int ***p = nullptr;
  ~Matrix3D() { ZARNFreeArray3D((void ***)p); }
};

// A list of grids: the single-grid form is a list of one.
struct GridList {
  int n;
  const int *nx, *ny, *nz;
  int *const *catIndex;
};

// Counts over every grid with at least one cell along each axis, then builds the chain; the
// serial form works on one matrix, the OpenMP form on one per thread added up afterwards.
int orderSerial(const GridList &g, int nvalue, int *newIndex, int *order, const Flags &fl) {
  if (newIndex == NULL || order == NULL) return -kErrMemoryNotAllocated;
  int err;
  WorkArray2D<int> M;
  err = M.alloc((size_t)(nvalue > 0 ? nvalue : 0), (size_t)(nvalue > 0 ? nvalue : 0));
  if (err) return err;
  memset(M[0], 0, (size_t)nvalue * nvalue * sizeof(int));
  for (int i = 0; i < g.n; i++) {
    if (g.nx[i] <= 0 || g.ny[i] <= 0 || g.nz[i] <= 0) continue;
    err = updateCounts(g.nx[i], g.ny[i], g.nz[i], g.catIndex[i], fl, nvalue, SerialSplit(),
                       [&](int) { return M.get(); });
    if (err) return err;
  }
  buildChain(M.get(), nvalue, order, newIndex);
  return 0;
}

int orderParallel(const GridList &g, int nvalue, int *newIndex, int *order, const Flags &fl, int nth) {
  if (newIndex == NULL || order == NULL) return -kErrMemoryNotAllocated;
  int err;
  const size_t nv = (size_t)(nvalue > 0 ? nvalue : 0);
  Matrix3D M;
  M.p = (int ***)ZARNMallocArray3D((size_t)(nth > 0 ? nth : 0), nv, nv, sizeof(int), &err);
  if (err) return err;
  memset(M.p[0][0], 0, (size_t)nth * nv * nv * sizeof(int));
  for (int i = 0; i < g.n; i++) {
    if (g.nx[i] <= 0 || g.ny[i] <= 0 || g.nz[i] <= 0) continue;
    err = updateCounts(g.nx[i], g.ny[i], g.nz[i], g.catIndex[i], fl, nvalue, OmpSplit{nth},
                       [&](int t) { return M.p[t]; });
    if (err) return err;
  }
  for (int t = 1; t < nth; t++)
    for (size_t a = 0; a < nv; a++)
      for (size_t b = 0; b < nv; b++) M.p[0][a][b] += M.p[t][a][b];
  buildChain(M.p[0], nvalue, order, newIndex);
  return 0;
}

Flags flags(BOOLEAN x, BOOLEAN y, BOOLEAN z) { return Flags{{x != 0, y != 0, z != 0}}; }

// Entries of the public update can only be checked against the lower bound.
const i64 kNoBound = (i64)INT32_MAX + 1;

}  // namespace

extern "C" {

int ZARNUpdateTransitionMatrix(int nx, int ny, int nz, int *catIndex, int **transitionMatrix,
                               BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ) {
  zarn::detail::RefusalCall call;
  const Flags fl = flags(checkX, checkY, checkZ);
  int err = checkFlags(nx, ny, nz, fl);
  if (err) return err;
  if (fl.any() && transitionMatrix == NULL) return -kErrMemoryNotAllocated;
  return updateCounts(nx, ny, nz, catIndex, fl, kNoBound, SerialSplit(),
                      [&](int) { return transitionMatrix; });
}

int ZARNOMPUpdateTransitionMatrix(int nx, int ny, int nz, int *catIndex, int ***transitionMatrix,
                                  BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  const Flags fl = flags(checkX, checkY, checkZ);
  int err = checkFlags(nx, ny, nz, fl);
  if (err) return err;
  if (fl.any() && transitionMatrix == NULL) return -kErrMemoryNotAllocated;
  return updateCounts(nx, ny, nz, catIndex, fl, kNoBound, OmpSplit{nth},
                      [&](int t) { return transitionMatrix[t]; });
}

int ZARNGetImageOneVarNewValueIndexOrder(int nx, int ny, int nz, int nvalue, int *catIndex,
                                         int *newIndex, int *order,
                                         BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ) {
  zarn::detail::RefusalCall call;
  const GridList g{1, &nx, &ny, &nz, &catIndex};
  return orderSerial(g, nvalue, newIndex, order, flags(checkX, checkY, checkZ));
}

int ZARNGetNImageOneVarNewValueIndexOrder(int nimage, int *nx, int *ny, int *nz, int nvalue,
                                          int **catIndex, int *newIndex, int *order,
                                          BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ) {
  zarn::detail::RefusalCall call;
  if (nimage < 1) return 0;
  if (nx == NULL || ny == NULL || nz == NULL || catIndex == NULL) return -kErrMemoryNotAllocated;
  const GridList g{nimage, nx, ny, nz, catIndex};
  return orderSerial(g, nvalue, newIndex, order, flags(checkX, checkY, checkZ));
}

int ZARNOMPGetImageOneVarNewValueIndexOrder(int nx, int ny, int nz, int nvalue, int *catIndex,
                                            int *newIndex, int *order,
                                            BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ,
                                            int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -9)) return e;
  const GridList g{1, &nx, &ny, &nz, &catIndex};
  return orderParallel(g, nvalue, newIndex, order, flags(checkX, checkY, checkZ), nth);
}

int ZARNOMPGetNImageOneVarNewValueIndexOrder(int nimage, int *nx, int *ny, int *nz, int nvalue,
                                             int **catIndex, int *newIndex, int *order,
                                             BOOLEAN checkX, BOOLEAN checkY, BOOLEAN checkZ,
                                             int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -9)) return e;
  if (nimage < 1) return 0;
  if (nx == NULL || ny == NULL || nz == NULL || catIndex == NULL) return -kErrMemoryNotAllocated;
  const GridList g{nimage, nx, ny, nz, catIndex};
  return orderParallel(g, nvalue, newIndex, order, flags(checkX, checkY, checkZ), nth);
}

}  // extern "C"
