// Geobody labelling in 6-, 18- and 26-connectivity (one pass with a link array over the
// backward neighbours, then a renumbering pass), and the sizes of labelled geobodies.
#include "analysis/geobody.h"

#include <stdint.h>
#include <stdio.h>

#include "analysis/indicator.h"
#include "analysis/neighbours.hpp"
#include "core/memory.h"
#include "core/zarn_constants.h"

namespace {

using zarn::detail::geobody::IntBuffer;
using zarn::detail::geobody::kBackward26;
using zarn::detail::geobody::maxAxesOf;
using zarn::detail::geobody::NeighbourTable;

inline int findRoot(int label, const int *link) {
  while (link[label] != label) label = link[label];
  return label;
}

// Labels in place the n class nodes (entries 1; every other entry 0) of an nx*ny*nz grid.
int labelClassNodes(int nx, int ny, int nz, int *label, int64_t n, int connectivity,
                    int *ngeobody) {
  const int64_t nxy = (int64_t)nx * ny, nxyz = nxy * nz;
  if (n <= 1 || n == nxyz) {
    *ngeobody = n <= 1 ? (int)n : 1;
    return 0;
  }
  IntBuffer link;
  int err = link.alloc(n + 1);
  if (err) return err;
  link[0] = 0;
  const NeighbourTable tab(kBackward26, 13, maxAxesOf(connectivity), nx, nxy);

  // First pass: provisional labels in index order, sets merged under their smallest root.
  int count = 0;
  int64_t i = 0;
  for (int iz = 0; iz < nz; iz++) {
    for (int iy = 0; iy < ny; iy++) {
      const uint32_t row = tab.rowMask(iy, iz, ny, nz);
      const uint32_t first = row & tab.colMask(0, nx), middle = row & tab.colMask(1, nx),
                     last = row & tab.colMask(nx - 1, nx);
      for (int ix = 0; ix < nx; ix++, i++) {
        if (label[i] == 0) continue;
        uint32_t m = ix == 0 ? first : (ix == nx - 1 ? last : middle);
        int entry[13], nentry = 0;
        bool same = true;
        for (; m; m &= m - 1) {
          int e = label[i + tab.shift[__builtin_ctz(m)]];
          if (e == 0) continue;
          if (nentry > 0 && e != entry[0]) same = false;
          entry[nentry++] = e;
        }
        if (nentry == 0) {
          count++;
          link[count] = count;
          label[i] = count;
        } else if (same) {
          // One provisional label among the neighbours: its root is the node's root too.
          label[i] = entry[0];
        } else {
          int root[13], low = INT32_MAX;
          for (int k = 0; k < nentry; k++) {
            root[k] = findRoot(entry[k], link.p);
            if (root[k] < low) low = root[k];
          }
          for (int k = 0; k < nentry; k++) link[root[k]] = low;
          label[i] = low;
        }
      }
    }
  }

  // Renumbering: a root is the smallest label of its set, so the roots come in the order of
  // the geobodies' first nodes, and every other label finds its root already numbered.
  IntBuffer map;
  err = map.alloc((int64_t)count + 1);
  if (err) return err;
  map[0] = 0;
  int ng = 0;
  for (int p = 1; p <= count; p++) {
    int r = findRoot(p, link.p);
    map[p] = r == p ? ++ng : map[r];
  }
  for (int64_t j = 0; j < nxyz; j++) label[j] = map[label[j]];
  *ngeobody = ng;
  return 0;
}

// Vector labelling of the class of variable iv in the given connectivity.
int labelVector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag, int nint,
                real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup, int connectivity,
                int *ngeobody) {
  int n;
  int err = ZARNImageIndicatorVector(in, label, iv, complementFlag, nint, inf, sup, strictInf,
                                     strictSup, &n);
  if (err) return err;
  const ZARN_GRID *g = in->grid;
  const int64_t nxyz = g->nxyz;
  for (int64_t i = 0; i < nxyz; i++)
    if (label[i] == ZARN_MISSING_VALUE) label[i] = 0;
  return labelClassNodes(g->nx, g->ny, g->nz, label, n, connectivity, ngeobody);
}

// Image labelling: the labels of the vector form written as reals into a new image.
int labelImage(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag, int nint,
               real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup, int connectivity,
               int *ngeobody) {
  if (iv < 0 || iv >= in->nvar) return -1100;
  const int64_t nxyz = in->grid->nxyz;
  int err = ZARNMallocImage(out, in->grid->nxyz, 1);
  if (err) return err;
  ZARNCopyGrid(out->grid, in->grid);
  out->nvar = 1;
  out->nxyzv = in->grid->nxyz;
  snprintf(out->varName[0], ZARN_VARNAME_LENGTH, "%s%s", in->varName[iv],
           ZARN_SUFFIX_FOR_GEOBODY);
  IntBuffer label;
  err = label.alloc(nxyz);
  if (err) return err;
  int ng;
  err = labelVector(in, label.p, iv, complementFlag, nint, inf, sup, strictInf, strictSup,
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
  return labelImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 6,
                    ngeobody);
}

int ZARNImageGeobody18(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                       int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                       int *ngeobody) {
  return labelImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 18,
                    ngeobody);
}

int ZARNImageGeobody26(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, BOOLEAN complementFlag,
                       int nint, real *inf, real *sup, BOOLEAN strictInf, BOOLEAN strictSup,
                       int *ngeobody) {
  return labelImage(in, out, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 26,
                    ngeobody);
}

int ZARNImageGeobody6Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                            int nint, real *inf, real *sup, BOOLEAN strictInf,
                            BOOLEAN strictSup, int *ngeobody) {
  return labelVector(in, label, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 6,
                     ngeobody);
}

int ZARNImageGeobody18Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                             int nint, real *inf, real *sup, BOOLEAN strictInf,
                             BOOLEAN strictSup, int *ngeobody) {
  return labelVector(in, label, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 18,
                     ngeobody);
}

int ZARNImageGeobody26Vector(ZARN_IMAGE *in, int *label, int iv, BOOLEAN complementFlag,
                             int nint, real *inf, real *sup, BOOLEAN strictInf,
                             BOOLEAN strictSup, int *ngeobody) {
  return labelVector(in, label, iv, complementFlag, nint, inf, sup, strictInf, strictSup, 26,
                     ngeobody);
}

int ZARNFindLink(int label, int *link) { return findRoot(label, link); }

int ZARNImageGeobodySize(ZARN_IMAGE *in, int *ngeobody, int **size, int **extentX,
                         int **extentY, int **extentZ) {
  if (in->nvar != 1) return -52;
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
  IntBuffer lowX, lowY, lowZ;
  int err;
  if ((err = lowX.alloc(ng)) || (err = lowY.alloc(ng)) || (err = lowZ.alloc(ng))) return err;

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
