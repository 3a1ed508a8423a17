// Geobody labelling in 6-, 18- and 26-connectivity (one pass over the runs of class nodes of
// each row with a link array, then a renumbering pass), and the sizes of labelled geobodies.
#include "analysis/geobody.h"

#include <stdint.h>
#include <stdio.h>

#include <utility>

#include "analysis/indicator.h"
#include "analysis/neighbours.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;
using zarn::detail::geobody::kBackward26;
using zarn::detail::geobody::maxAxesOf;

inline int findRoot(int label, const int *link) {
  while (link[label] != label) label = link[label];
  return label;
}

// A previous row holding backward neighbours of a row: its shift (dy, dz) and how far along
// x the neighbours of a node reach (0 or 1).
struct PreviousRow {
  int dy, dz, reach;
};

// The previous rows of the backward neighbours of one connectivity; the neighbour (-1, 0, 0)
// is the link between consecutive class nodes of a row.
int previousRows(int connectivity, PreviousRow *rows) {
  int nrow = 0;
  for (const auto &o : kBackward26) {
    if (zarn::detail::geobody::movingAxes(o) > maxAxesOf(connectivity)) continue;
    if (o.dy == 0 && o.dz == 0) continue;
    int r = 0;
    while (r < nrow && (rows[r].dy != o.dy || rows[r].dz != o.dz)) r++;
    if (r == nrow) rows[nrow++] = PreviousRow{o.dy, o.dz, 0};
    if (o.dx != 0) rows[r].reach = 1;
  }
  return nrow;
}

// First position at or after x whose bit is set (set true) or clear (set false) in a row
// mask of nword words; nword * 64 when there is none.
inline int nextBit(const uint64_t *bits, int nword, int x, bool set) {
  int w = x >> 6;
  if (w >= nword) return nword * 64;
  uint64_t word = (set ? bits[w] : ~bits[w]) & (~(uint64_t)0 << (x & 63));
  while (word == 0) {
    if (++w == nword) return nword * 64;
    word = set ? bits[w] : ~bits[w];
  }
  return w * 64 + __builtin_ctzll(word);
}

// Runs of consecutive class nodes of the rows of one layer: first and last ix and the label
// given to the run, rows stored one after the other from rowBegin[iy].
struct LayerRuns {
  WorkArray<int> first, last, label, rowBegin;
  int alloc(int64_t capacity, int ny) {
    int err;
    if ((err = first.allocCount(capacity)) || (err = last.allocCount(capacity)) ||
        (err = label.allocCount(capacity)) || (err = rowBegin.allocCount((int64_t)ny + 1)))
      return err;
    return 0;
  }
  void swap(LayerRuns &o) {
    first.swap(o.first);
    last.swap(o.last);
    label.swap(o.label);
    rowBegin.swap(o.rowBegin);
  }
};

// Labels in place the n class nodes (entries 1; other entries 0, or negative for missing
// nodes, which are set to 0) of an nx*ny*nz grid.
//
// Each run of consecutive class nodes of a row is one set; it is merged with the sets of the
// runs of the previous rows that hold backward neighbours of its nodes. Provisional labels
// are issued in index order and a set keeps its smallest label as root, which gives the same
// sets and roots as a node-by-node pass over the backward neighbours, hence the same
// numbering.
int labelClassNodes(int nx, int ny, int nz, int *label, int64_t n, int connectivity,
                    int *ngeobody) {
  const int64_t nxy = (int64_t)nx * ny, nxyz = nxy * nz;
  if (n <= 1 || n == nxyz) {
    for (int64_t i = 0; i < nxyz; i++)
      if (label[i] < 0) label[i] = 0;
    *ngeobody = n <= 1 ? (int)n : 1;
    return 0;
  }
  WorkArray<int> link;
  LayerRuns cur, prev;
  WorkArray<uint64_t> bits;
  const int64_t capacity = (int64_t)ny * ((nx + 1) / 2);
  const int nword = (nx + 63) / 64;
  int err;
  if ((err = link.allocCount(n + 1)) || (err = cur.alloc(capacity, ny)) ||
      (err = prev.alloc(capacity, ny)) || (err = bits.allocCount(nword)))
    return err;
  link[0] = 0;
  PreviousRow rows[4];
  const int nrow = previousRows(connectivity, rows);

  // Runs of a previous row still to compare with the runs of the current row.
  struct Source {
    const LayerRuns *layer;
    int j, end, reach;
  } src[4];

  int count = 0;
  for (int iz = 0; iz < nz; iz++) {
    int nrun = 0;
    for (int iy = 0; iy < ny; iy++) {
      cur.rowBegin[iy] = nrun;
      int nsrc = 0;
      for (int r = 0; r < nrow; r++) {
        const int y = iy + rows[r].dy, z = iz + rows[r].dz;
        if (y < 0 || y >= ny || z < 0) continue;
        const LayerRuns *layer = rows[r].dz == 0 ? &cur : &prev;
        src[nsrc++] = Source{layer, layer->rowBegin[y], layer->rowBegin[y + 1], rows[r].reach};
      }
      int *row = label + iy * (int64_t)nx + iz * nxy;
      // Bit mask of the class nodes of the row, so runs are found a word at a time.
      for (int w = 0; w < nword; w++) bits[w] = 0;
      for (int x = 0; x < nx; x++) {
        const bool on = row[x] > 0;
        row[x] = on;
        bits[x >> 6] |= (uint64_t)on << (x & 63);
      }
      for (int ix = nextBit(bits.get(), nword, 0, true); ix < nx;) {
        const int a = ix;
        ix = nextBit(bits.get(), nword, a, false);
        const int b = (ix < nx ? ix : nx) - 1;
        int root = 0;
        for (int k = 0; k < nsrc; k++) {
          Source &s = src[k];
          const int lo = a - s.reach, hi = b + s.reach;
          while (s.j < s.end && s.layer->last[s.j] < lo) s.j++;
          for (int j = s.j; j < s.end && s.layer->first[j] <= hi; j++) {
            const int e = s.layer->label[j];
            if (e == root) continue;
            const int q = findRoot(e, link.get());
            if (root == 0) {
              root = q;
            } else if (q < root) {
              link[root] = q;
              root = q;
            } else if (q > root) {
              link[q] = root;
            }
          }
        }
        if (root == 0) {
          root = ++count;
          link[root] = root;
        }
        for (int x = a; x <= b; x++) row[x] = root;
        cur.first[nrun] = a;
        cur.last[nrun] = b;
        cur.label[nrun] = root;
        nrun++;
        if (ix < nx) ix = nextBit(bits.get(), nword, ix, true);
      }
    }
    cur.rowBegin[ny] = nrun;
    cur.swap(prev);
  }

  // Renumbering: a root is the smallest label of its set, so the roots come in the order of
  // the geobodies' first nodes. Every link points to a smaller label, already numbered with
  // the number of its root.
  WorkArray<int> map;
  err = map.allocCount((int64_t)count + 1);
  if (err) return err;
  map[0] = 0;
  int ng = 0;
  for (int p = 1; p <= count; p++) map[p] = link[p] == p ? ++ng : map[link[p]];
  for (int64_t j = 0; j < nxyz; j++) label[j] = map[label[j]];
  *ngeobody = ng;
  return 0;
}

// Vector labelling of the class of variable iv in the given connectivity.
int labelVector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag, int nint,
                real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup, int connectivity,
                int *ngeobody) {
  if (ngeobody == nullptr) return -kErrMemoryNotAllocated;
  int n;
  int err = ZARNImageIndicatorVector(in, label, iv, complementFlag, nint, inf, sup, strictInf,
                                     strictSup, &n);
  if (err) return err;
  const ZARN_GRID *g = in->grid;
  return labelClassNodes(g->nx, g->ny, g->nz, label, n, connectivity, ngeobody);
}

// Image labelling: the labels of the vector form written as reals into a new image.
int labelImage(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag, int nint,
               real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup, int connectivity,
               int *ngeobody) {
  if (zarn::detail::geobody::unreadable(in) || ngeobody == nullptr) return -kErrMemoryNotAllocated;
  if (iv < 0 || iv >= in->nvar) return -kErrIndexVariableOutRange;
  if (out == nullptr || in->varName == nullptr) return -kErrMemoryNotAllocated;
  const int64_t nxyz = in->grid->nxyz;
  int err = zarn::detail::geobody::prepareOneVariableOutput(in, out, iv, ZARN_SUFFIX_FOR_GEOBODY);
  if (err) return err;
  WorkArray<int> label;
  err = label.allocCount(nxyz);
  if (err) return err;
  int ng;
  err = labelVector(in, label.get(), iv, complementFlag, nint, inf, sup, strictInf, strictSup,
                    connectivity, &ng);
  if (err) return err;
  for (int64_t i = 0; i < nxyz; i++) out->var[i] = (real)label[i];
  *ngeobody = ng;
  return 0;
}

// Arrays handed to the caller: released and cleared again if a later allocation fails.
struct HandedArrays {
  int **slot[4];
  int filled = 0;
  bool kept = false;
  ~HandedArrays() {
    if (kept) return;
    for (int k = 0; k < filled; k++) {
      ZARNFree(*slot[k]);
      *slot[k] = nullptr;
    }
  }
};

}  // namespace

extern "C" {

int ZARNImageGeobody6(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                      int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                      int *ngeobody) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return labelImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 6,
                    ngeobody);
}

int ZARNImageGeobody18(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                       int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                       int *ngeobody) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return labelImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 18,
                    ngeobody);
}

int ZARNImageGeobody26(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                       int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                       int *ngeobody) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return labelImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 26,
                    ngeobody);
}

int ZARNImageGeobody6Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                            int nint, real *inf, real *sup, BOOLEAN strictInf,
                            BOOLEAN strictSup, int *ngeobody) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return labelVector(in, label, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 6,
                     ngeobody);
}

int ZARNImageGeobody18Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                             int nint, real *inf, real *sup, BOOLEAN strictInf,
                             BOOLEAN strictSup, int *ngeobody) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return labelVector(in, label, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 18,
                     ngeobody);
}

int ZARNImageGeobody26Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                             int nint, real *inf, real *sup, BOOLEAN strictInf,
                             BOOLEAN strictSup, int *ngeobody) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return labelVector(in, label, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 26,
                     ngeobody);
}

int ZARNFindLink(int label, int *link) { return link == nullptr ? label : findRoot(label, link); }

int ZARNImageGeobodySize(ZARN_IMAGE *in, int *ngeobody, int **size, int **extentX,
                         int **extentY, int **extentZ) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  if (zarn::detail::geobody::unreadable(in) || ngeobody == nullptr || size == nullptr ||
      extentX == nullptr || extentY == nullptr || extentZ == nullptr)
    return -kErrMemoryNotAllocated;
  if (in->nvar != 1) return -kErrNumberVariableNotEqualOne;
  const ZARN_GRID *g = in->grid;
  const int nx = g->nx, ny = g->ny, nz = g->nz;
  const int64_t nxyz = g->nxyz;
  const real *v = in->var;

  // Largest label, compared as a real: a label beyond the number of nodes is refused before
  // it could become an allocation size.
  real top = 0.0;
  for (int64_t i = 0; i < nxyz; i++)
    if (v[i] >= 1.0 && v[i] > top) top = v[i];
  if (top >= (real)nxyz + 1.0) return -1;
  const int ng = (int)top;
  *ngeobody = ng;

  HandedArrays handed{{size, extentX, extentY, extentZ}};
  for (int k = 0; k < 4; k++) {
    int err;
    *handed.slot[k] = (int *)ZARNMalloc((size_t)(ng > 0 ? ng : 0), sizeof(int), &err);
    if (err) return err;
    handed.filled = k + 1;
  }
  WorkArray<int> lowX, lowY, lowZ;
  int err;
  if ((err = lowX.allocCount(ng)) || (err = lowY.allocCount(ng)) || (err = lowZ.allocCount(ng)))
    return err;

  int *sz = *size, *hx = *extentX, *hy = *extentY, *hz = *extentZ;
  for (int j = 0; j < ng; j++) {
    sz[j] = 0;
    lowX[j] = nx; lowY[j] = ny; lowZ[j] = nz;
    hx[j] = -1; hy[j] = -1; hz[j] = -1;
  }
  int64_t i = 0;
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      for (int ix = 0; ix < nx; ix++, i++) {
        if (!(v[i] >= 1.0)) continue;  // 0, negative, missing, NaN, below 1
        int k = (int)v[i] - 1;
        sz[k]++;
        if (ix < lowX[k]) lowX[k] = ix;
        if (iy < lowY[k]) lowY[k] = iy;
        if (iz < lowZ[k]) lowZ[k] = iz;
        if (ix > hx[k]) hx[k] = ix;
        if (iy > hy[k]) hy[k] = iy;
        if (iz > hz[k]) hz[k] = iz;
      }
  for (int j = 0; j < ng; j++) {
    hx[j] = hx[j] - lowX[j] + 1;
    hy[j] = hy[j] - lowY[j] + 1;
    hz[j] = hz[j] - lowZ[j] + 1;
  }
  handed.kept = true;
  return 0;
}

}  // extern "C"
