// Nearest-node resampling of images: extraction along oriented lattices and resizing.
#include "analysis/extract_resize.h"

#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

// Builds new images by copying node values from an input image, without interpolation. The three
// extraction entry points pack their arguments into arrays and share one routine, which lays a
// lattice through a reference point and takes the nearest input node for each sample; resizing
// instead shifts index ranges. Both paths check their arguments and the output size before
// allocating out, then write its grid, and then fill values one variable block after another with
// x varying fastest. Positions beyond the input receive the missing value.
const real kTiny = 1e-5;  // smallest direction norm and sampling step

// Node index along one axis of the cell containing coordinate c (inside [o, o + n s]); a point on
// the face of two cells goes to the lower one.
int nodeAlongAxis(real c, real o, real s, int n) {
  real q = (c - o) / s - 0.5;
  real fl = floor(q);
  // Only a fraction strictly above one half rounds up, which sends shared faces to the lower cell.
  // With o = 0 and s = 1, c = 2.0 gives q = 1.5 and node 1, while c = 2.1 gives q = 1.6 and node
  // 2. The lower face c = 0 gives -1, which the next test raises to 0.
  real i = fl + (q - fl > 0.5 ? 1.0 : 0.0);
  if (!(i >= 0.0)) return 0;  // below the first node, or undefined on a degenerate grid
  if (i > n - 1) return n - 1;
  return (int)i;
}

// Sampling along ndir (1, 2 or 3) directions through ref; unused directions keep one sample.
int extract(ZARN_IMAGE *in, ZARN_IMAGE *out, int ndir, const real ref[3], const real dir[3][3],
            const real step[3]) {
  if (in == NULL || out == NULL || in->grid == NULL) return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = in->grid;
  const real lo[3] = {g->ox, g->oy, g->oz};
  const real hi[3] = {g->ox + g->nx * g->sx, g->oy + g->ny * g->sy, g->oz + g->nz * g->sz};
  for (int a = 0; a < 3; a++)
    if (!(ref[a] >= lo[a] && ref[a] <= hi[a]))
      return -kErrReferencePointOutImageX - a;  // NaN is outside as well
  // Unused directions stay zero vectors, so they add nothing to the sample position.
  real u[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int m = 0; m < ndir; m++) {
    real norm = sqrt(dir[m][0] * dir[m][0] + dir[m][1] * dir[m][1] + dir[m][2] * dir[m][2]);
    // Written as a negated comparison so that a NaN norm is refused too; the step test below does
    // the same.
    if (!(norm >= kTiny) || isinf(norm)) return -kErrDirectionVector0;
    for (int a = 0; a < 3; a++) u[m][a] = dir[m][a] / norm;
  }
  for (int m = 0; m < ndir; m++)
    if (!(step[m] >= kTiny)) return -kErrSamplingStepTooSmall;

  // Extent of the lattice: the projections of the eight corners of the box.
  int64_t Q[3] = {0, 0, 0}, N[3] = {1, 1, 1};
  for (int m = 0; m < ndir; m++) {
    real pmin = 0.0, pmax = 0.0;
    for (int k = 0; k < 8; k++) {
      real p = 0.0;
      // Bit a of k picks the high or low face on axis a, so k from 0 to 7 visits each corner.
      // Since ref lies within the box, pmin <= 0 <= pmax.
      for (int a = 0; a < 3; a++) p += (((k >> a) & 1 ? hi[a] : lo[a]) - ref[a]) * u[m][a];
      if (k == 0 || p < pmin) pmin = p;
      if (k == 0 || p > pmax) pmax = p;
    }
    real q = -pmin / step[m], r = pmax / step[m];
    if (!(q < INT_MAX && r < INT_MAX))
      return -kErrMemoryAllocationMalloc;  // far more samples than an image can hold
    // Q counts the samples before the reference point, and N adds those after it plus the point
    // itself. For a box from 0 to 10, ref 3, direction +x and step 2, q = 1.5 and r = 3.5 give Q =
    // 1 and N = 5, with samples at 1, 3, 5, 7 and 9.
    Q[m] = (int64_t)q;
    N[m] = Q[m] + (int64_t)r + 1;
  }
  const int64_t nxyOut = N[0] * N[1];
  // Node and value counts are later cast to int, so each must fit. Counting at least one variable
  // keeps the node count tested when nvar is 0.
  if (N[0] > INT_MAX || N[1] > INT_MAX || N[2] > INT_MAX || nxyOut > INT_MAX ||
      nxyOut * N[2] > INT_MAX || nxyOut * N[2] * (in->nvar > 1 ? in->nvar : 1) > INT_MAX)
    return -kErrMemoryAllocationMalloc;
  const int64_t nOut = nxyOut * N[2];
  int err = ZARNMallocImage(out, (int)nOut, in->nvar);
  if (err) return err;
  ZARN_GRID *go = out->grid;
  go->nx = (int)N[0];
  go->ny = (int)N[1];
  go->nz = (int)N[2];
  go->sx = ndir >= 1 ? step[0] : 1.0;
  go->sy = ndir >= 2 ? step[1] : 1.0;
  go->sz = ndir >= 3 ? step[2] : 1.0;
  // The output grid uses coordinates along the directions, with the reference point at 0. With Q =
  // 1 and step 2 the origin is -3, and the centre of node 1 falls at -3 + 1.5 * 2 = 0.
  go->ox = -(Q[0] + 0.5) * go->sx;
  go->oy = -(Q[1] + 0.5) * go->sy;
  go->oz = -(Q[2] + 0.5) * go->sz;
  go->nxy = (int)nxyOut;
  go->nxyz = (int)nOut;
  out->nvar = in->nvar;
  out->nxyzv = (int)(nOut * in->nvar);
  if (in->nvar <= 0) return 0;
  memcpy(out->varName[0], in->varName[0], (size_t)in->nvar * ZARN_VARNAME_LENGTH);

  const int64_t nIn = g->nxyz;
  const real sx = go->sx, sy = go->sy, sz = go->sz;
  int64_t node = 0;
  // The indices count steps from the reference point, negative ones lying before it. The nesting
  // must keep j1 innermost, because node simply advances by one per sample.
  for (int64_t j3 = -Q[2]; j3 < N[2] - Q[2]; j3++)
    for (int64_t j2 = -Q[1]; j2 < N[1] - Q[1]; j2++)
      for (int64_t j1 = -Q[0]; j1 < N[0] - Q[0]; j1++, node++) {
        real P[3];
        for (int a = 0; a < 3; a++)
          P[a] = ref[a] + j1 * sx * u[0][a] + j2 * sy * u[1][a] + j3 * sz * u[2][a];
        bool inside = true;
        for (int a = 0; a < 3; a++)
          if (P[a] < lo[a] || P[a] > hi[a]) inside = false;
        // The lattice spans the projected extent of the box, so with oblique directions some
        // samples fall outside it.
        if (!inside) {
          for (int iv = 0; iv < in->nvar; iv++) out->var[iv * nOut + node] = ZARN_MISSING_VALUE;
          continue;
        }
        int64_t src = nodeAlongAxis(P[0], g->ox, g->sx, g->nx) +
                      (int64_t)g->nx * nodeAlongAxis(P[1], g->oy, g->sy, g->ny) +
                      (int64_t)g->nxy * nodeAlongAxis(P[2], g->oz, g->sz, g->nz);
        for (int iv = 0; iv < in->nvar; iv++) out->var[iv * nOut + node] = in->var[iv * nIn + src];
      }
  return 0;
}

}  // namespace

extern "C" {

int ZARNImageExtract1D(ZARN_IMAGE *in, ZARN_IMAGE *out, real x0, real y0, real z0, real dx,
                       real dy, real dz, real step) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  const real ref[3] = {x0, y0, z0};
  const real dir[3][3] = {{dx, dy, dz}, {0, 0, 0}, {0, 0, 0}};
  const real st[3] = {step, 1.0, 1.0};
  return extract(in, out, 1, ref, dir, st);
}

int ZARNImageExtract2D(ZARN_IMAGE *in, ZARN_IMAGE *out, real x0, real y0, real z0, real dx1,
                       real dy1, real dz1, real dx2, real dy2, real dz2, real step1, real step2) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  const real ref[3] = {x0, y0, z0};
  const real dir[3][3] = {{dx1, dy1, dz1}, {dx2, dy2, dz2}, {0, 0, 0}};
  const real st[3] = {step1, step2, 1.0};
  return extract(in, out, 2, ref, dir, st);
}

int ZARNImageExtract3D(ZARN_IMAGE *in, ZARN_IMAGE *out, real x0, real y0, real z0, real dx1,
                       real dy1, real dz1, real dx2, real dy2, real dz2, real dx3, real dy3,
                       real dz3, real step1, real step2, real step3) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  const real ref[3] = {x0, y0, z0};
  const real dir[3][3] = {{dx1, dy1, dz1}, {dx2, dy2, dz2}, {dx3, dy3, dz3}};
  const real st[3] = {step1, step2, step3};
  return extract(in, out, 3, ref, dir, st);
}

int ZARNResizeImage(ZARN_IMAGE *in, ZARN_IMAGE *out, int ix0, int ix1, int iy0, int iy1, int iz0,
                    int iz1, int iv0, int iv1) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  if (in == NULL || out == NULL || in->grid == NULL) return -kErrMemoryNotAllocated;
  // Widening before the subtraction keeps extreme int bounds from overflowing.
  const int64_t n[4] = {(int64_t)ix1 - ix0 + 1, (int64_t)iy1 - iy0 + 1, (int64_t)iz1 - iz0 + 1,
                        (int64_t)iv1 - iv0 + 1};
  for (int a = 0; a < 4; a++)
    if (n[a] <= 0) return -kErrInvalidRangeIndexIx - a;
  const int64_t nxy = n[0] * n[1];
  if (n[0] > INT_MAX || n[1] > INT_MAX || n[2] > INT_MAX || n[3] > INT_MAX || nxy > INT_MAX ||
      nxy * n[2] > INT_MAX || nxy * n[2] * n[3] > INT_MAX)
    return -1;  // more values than an image can hold
  const int64_t nxyz = nxy * n[2];
  const ZARN_GRID *g = in->grid;
  int err = ZARNMallocImage(out, (int)nxyz, (int)n[3]);
  if (err) return err;
  ZARN_GRID *go = out->grid;
  go->nx = (int)n[0];
  go->ny = (int)n[1];
  go->nz = (int)n[2];
  go->sx = g->sx;
  go->sy = g->sy;
  go->sz = g->sz;
  // Shifting the origin by whole cells keeps copied nodes at their input positions, also when ix0
  // is negative.
  go->ox = g->ox + ix0 * g->sx;
  go->oy = g->oy + iy0 * g->sy;
  go->oz = g->oz + iz0 * g->sz;
  go->nxy = (int)nxy;
  go->nxyz = (int)nxyz;
  out->nvar = (int)n[3];
  out->nxyzv = (int)(nxyz * n[3]);
  for (int m = 0; m < out->nvar; m++) {
    const int64_t iv = (int64_t)iv0 + m;
    if (iv >= 0 && iv < in->nvar) memcpy(out->varName[m], in->varName[iv], ZARN_VARNAME_LENGTH);
    else snprintf(out->varName[m], ZARN_VARNAME_LENGTH, "var%02d", m);
  }
  const int64_t nIn = g->nxyz;
  for (int m = 0; m < out->nvar; m++) {
    const int64_t iv = (int64_t)iv0 + m;
    const bool varInside = iv >= 0 && iv < in->nvar;
    real *o = out->var + m * nxyz;
    for (int64_t kz = 0; kz < n[2]; kz++)
      for (int64_t ky = 0; ky < n[1]; ky++)
        for (int64_t kx = 0; kx < n[0]; kx++) {
          const int64_t ix = ix0 + kx, iy = iy0 + ky, iz = iz0 + kz;
          // Ranges may extend past the input on either side. With nx = 10, ix0 = -2 and ix1 = 3,
          // output nodes 0 and 1 are missing and nodes 2 to 5 copy input nodes 0 to 3. The input
          // value is read only when this test holds.
          const bool inside = varInside && ix >= 0 && ix < g->nx && iy >= 0 && iy < g->ny &&
                              iz >= 0 && iz < g->nz;
          o[kx + n[0] * (ky + n[1] * kz)] =
              inside ? in->var[iv * nIn + ix + g->nx * iy + (int64_t)g->nxy * iz]
                     : ZARN_MISSING_VALUE;
        }
  }
  return 0;
}

}  // extern "C"
