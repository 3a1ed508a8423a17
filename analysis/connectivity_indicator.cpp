// Global connectivity indicator and Euler number of a label image, serial and OpenMP forms
// over shared node-range bodies.
#include "analysis/connectivity_indicator.h"

#include <stdint.h>

#include "analysis/neighbours.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::ThreadRows;
using zarn::detail::ThreadSlots;
using zarn::detail::geobody::kBackward26;
using zarn::detail::geobody::NeighbourTable;

// ---------------------------------------------------------------------------------------
// Global indicator

// Count of labelled nodes and largest label over nodes start, start + stride, ... below end.
struct LabelScan {
  int64_t count = 0;
  int top = 0;
  bool bad = false;  // a value whose truncation does not fit an int
};

void scanLabels(const real *v, int64_t start, int64_t end, int64_t stride, LabelScan *s) {
  for (int64_t i = start; i < end; i += stride) {
    const real x = v[i];
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
      s->bad = true;
      continue;
    }
    const int label = (int)x;
    if (label != 0) s->count++;
    if (label > s->top) s->top = label;
  }
}

// Adds 1 to size[label - 1] for the nodes of [lo, hi) with a label of at least 1.
void countSizes(const real *v, int64_t lo, int64_t hi, int *size) {
  for (int64_t i = lo; i < hi; i++) {
    const int label = (int)v[i];
    if (label >= 1) size[label - 1]++;
  }
}

// Labelled nodes and largest label, the nodes dealt cyclically and the scans merged in
// thread order.
template <class Split>
LabelScan scanAll(const Split &split, const ThreadSlots<LabelScan> &part, const real *v,
                  int64_t n) {
  part.fill(LabelScan());
  split.team([&](int t, int nt) { scanLabels(v, t, n, nt, &part[t]); });
  LabelScan total;
  for (int t = 0; t < part.count(); t++) {
    total.count += part[t].count;
    if (part[t].top > total.top) total.top = part[t].top;
    total.bad = total.bad || part[t].bad;
  }
  return total;
}

// Geobody sizes: contiguous blocks counted into per-thread rows added in thread order
// (integer counts: the same result as one shared count).
template <class Split>
int countAllSizes(const Split &split, const real *v, int64_t n, int ng, int *size) {
  ThreadRows<int> part;
  int err = part.alloc(split.threads(), ng);
  if (err) return err;
  part.fill(0);
  split(n, [&](int64_t lo, int64_t hi, int t) { countSizes(v, lo, hi, part.row(t)); });
  for (int t = 0; t < split.threads(); t++)
    for (int j = 0; j < ng; j++) size[j] += part.row(t)[j];
  return 0;
}

template <class Split>
int globalIndicator(ZARN_IMAGE *in, int iv, int *ncell, int *ngeobody, int **geobodySize,
                    double *gamma, const Split &split) {
  if (zarn::detail::geobody::unreadable(in) || ncell == nullptr || ngeobody == nullptr ||
      geobodySize == nullptr || gamma == nullptr)
    return -kErrMemoryNotAllocated;
  if (iv < 0 || iv >= in->nvar) return -kErrIndexVariableOutRange;
  ThreadSlots<LabelScan> part;
  int err = part.alloc(split.threads(), LabelScan());
  if (err) return err;
  const int64_t nxyz = in->grid->nxyz;
  if (nxyz <= 0) {
    *ncell = 0;
    *ngeobody = 0;
    *gamma = 1.0;
    return 0;
  }
  const real *v = in->var + (int64_t)iv * nxyz;
  LabelScan s = scanAll(split, part, v, nxyz);
  // A label that is no int, or more geobodies than nodes, is refused before any allocation.
  if (s.bad || s.top > nxyz) return -kErrMemoryAllocationMalloc;
  *ncell = (int)s.count;
  *ngeobody = s.top;
  if (s.top == 0) {
    *gamma = 1.0;
    return 0;
  }
  const int ng = s.top;
  int *size = (int *)ZARNMalloc((size_t)ng, sizeof(int), &err);
  *geobodySize = size;
  if (err) return err;
  for (int j = 0; j < ng; j++) size[j] = 0;
  err = countAllSizes(split, v, nxyz, ng, size);
  if (err) {
    ZARNFree(size);
    *geobodySize = nullptr;
    return err;
  }
  real sum = 0.0;
  for (int j = 0; j < ng; j++) sum += (real)size[j] * (real)size[j];
  const real c = (real)s.count;
  *gamma = sum / (c * c);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Euler number

// Bit masks of the backward neighbours (bit k = neighbour k) that touch each vertex and each
// edge of a node's unit cube; the vertex, edges and faces on the + sides touched by none are
// always new.
constexpr uint16_t kVertexTouch[8] = {
    (1 << 0) | (1 << 1) | (1 << 3) | (1 << 4) | (1 << 9) | (1 << 10) | (1 << 12),
    (1 << 1) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 10) | (1 << 11),
    (1 << 3) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 12),
    (1 << 4) | (1 << 5) | (1 << 7) | (1 << 8),
    (1 << 9) | (1 << 10) | (1 << 12),
    (1 << 10) | (1 << 11),
    (1 << 12),
    0};
constexpr uint16_t kEdgeTouch[12] = {
    (1 << 1) | (1 << 4) | (1 << 10), (1 << 4) | (1 << 7), (1 << 10),
    (1 << 3) | (1 << 4) | (1 << 12), (1 << 4) | (1 << 5), (1 << 12),
    (1 << 9) | (1 << 10) | (1 << 12), (1 << 10) | (1 << 11), (1 << 12),
    0, 0, 0};

// Contribution of a node, (new vertices) - (new edges) + (new faces) - 1, for every set of
// flags of its 13 backward neighbours.
struct EulerTable {
  int8_t value[1 << 13];
  constexpr EulerTable() : value() {
    for (int f = 0; f < (1 << 13); f++) {
      int c = -1;
      for (uint16_t m : kVertexTouch) c += (f & m) == 0;
      for (uint16_t m : kEdgeTouch) c -= (f & m) == 0;
      c += 6 - ((f >> 12) & 1) - ((f >> 10) & 1) - ((f >> 4) & 1);
      value[f] = (int8_t)c;
    }
  }
};
constexpr EulerTable kEuler{};

// Flags of the 13 backward neighbours of node i (value x) that hold the same value, for a
// node whose neighbours all lie inside the grid.
inline unsigned interiorFlags(const real *v, int64_t i, real x, const int64_t *shift) {
  const real *p = v + i;
  unsigned f = 0;
  for (int k = 0; k < 13; k++) f |= (unsigned)(p[shift[k]] == x) << k;
  return f;
}

// Sum of the contributions of nodes [lo, hi), row by row.
int64_t eulerRange(const real *v, int nx, int ny, int nz, const NeighbourTable &tab, int64_t lo,
                   int64_t hi) {
  const int64_t nxy = (int64_t)nx * ny;
  int64_t sum = 0;
  for (int64_t i = lo; i < hi;) {
    int ix = (int)((i % nxy) % nx);
    const int iy = (int)((i % nxy) / nx), iz = (int)(i / nxy);
    const int64_t rowEnd = i - ix + nx < hi ? i - ix + nx : hi;
    const uint32_t row = tab.rowMask(iy, iz, ny, nz);
    const bool fullRow = row == tab.all;
    for (; i < rowEnd; i++, ix++) {
      const real x = v[i];
      if (x == 0.0) continue;
      unsigned f = 0;
      if (fullRow && ix > 0 && ix < nx - 1) {
        f = interiorFlags(v, i, x, tab.shift);
      } else {
        for (uint32_t m = row & tab.colMask(ix, nx); m; m &= m - 1) {
          const int k = __builtin_ctz(m);
          if (v[i + tab.shift[k]] == x) f |= 1u << k;
        }
      }
      sum += kEuler.value[f];
    }
  }
  return sum;
}

// Euler number: contiguous blocks, partial sums added in thread order.
template <class Split>
int eulerNumber(ZARN_IMAGE *in, int iv, int *euler, const Split &split) {
  if (zarn::detail::geobody::unreadable(in) || euler == nullptr) return -kErrMemoryNotAllocated;
  if (iv < 0 || iv >= in->nvar) return -kErrIndexVariableOutRange;
  ThreadSlots<int64_t> sums;
  int err = sums.alloc(split.threads(), 0);
  if (err) return err;
  const ZARN_GRID *g = in->grid;
  const int64_t nxyz = g->nxyz;
  const real *v = in->var + (int64_t)iv * nxyz;
  const NeighbourTable tab(kBackward26, 13, 3, g->nx, (int64_t)g->nx * g->ny);
  int64_t sum = zarn::detail::orderedReduce(
      split, sums, nxyz, (int64_t)0,
      [&](int64_t lo, int64_t hi) { return eulerRange(v, g->nx, g->ny, g->nz, tab, lo, hi); },
      [](int64_t a, int64_t b) { return a + b; });
  *euler = (int)sum;
  return 0;
}

}  // namespace

extern "C" {

int ZARNImageConnectivityGlobalIndicator(ZARN_IMAGE *in, int iv, int *ncell, int *ngeobody,
                                         int **geobodySize, double *gamma) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return globalIndicator(in, iv, ncell, ngeobody, geobodySize, gamma, SerialSplit());
}

int ZARNOMPImageConnectivityGlobalIndicator(ZARN_IMAGE *in, int iv, int *ncell, int *ngeobody,
                                            int **geobodySize, double *gamma, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return globalIndicator(in, iv, ncell, ngeobody, geobodySize, gamma, OmpSplit{nth});
}

int ZARNImageConnectivityEulerNumber(ZARN_IMAGE *in, int iv, int *euler) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return eulerNumber(in, iv, euler, SerialSplit());
}

int ZARNOMPImageConnectivityEulerNumber(ZARN_IMAGE *in, int iv, int *euler, int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return eulerNumber(in, iv, euler, OmpSplit{nth});
}

}  // extern "C"
