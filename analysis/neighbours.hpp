// Internal neighbour tables of the connectivity tools: 6-, 18- and 26-connectivity are one
// table each, obtained by filtering the 26-neighbour tables by the number of axes that move.
// Also the input check and the output image shared by the indicator and labelling tools.
#ifndef ZARN_NEIGHBOURS_HPP
#define ZARN_NEIGHBOURS_HPP

#include <stdint.h>
#include <stdio.h>

#include "core/grid.h"
#include "core/image.h"
#include "core/zarn_constants.h"

namespace zarn::detail::geobody {

struct Offset3 {
  int dx, dy, dz;
};

// Number of axes along which an offset moves.
inline int movingAxes(const Offset3 &o) { return (o.dx != 0) + (o.dy != 0) + (o.dz != 0); }

// Largest number of moving axes of a neighbour: 1 for 6, 2 for 18, 3 for 26-connectivity.
inline int maxAxesOf(int connectivity) { return connectivity == 6 ? 1 : (connectivity == 18 ? 2 : 3); }

// The 13 neighbours that come before a node in index order, in the order of the Euler-number
// tables (its bit k is neighbour k there).
constexpr Offset3 kBackward26[13] = {
    {-1, -1, -1}, {0, -1, -1}, {1, -1, -1}, {-1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {-1, 1, -1},
    {0, 1, -1},   {1, 1, -1},  {-1, -1, 0}, {0, -1, 0},  {1, -1, 0}, {-1, 0, 0}};

// All 26 neighbours in the candidate order of the random shortest paths.
constexpr Offset3 kCandidate26[26] = {
    {-1, 0, 0},  {-1, -1, 0}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 0},  {-1, 1, -1}, {-1, 1, 1},
    {-1, 0, -1}, {-1, 0, 1},  {1, 0, 0},    {1, -1, 0},  {1, -1, -1}, {1, -1, 1},  {1, 1, 0},
    {1, 1, -1},  {1, 1, 1},   {1, 0, -1},   {1, 0, 1},   {0, -1, 0},  {0, -1, -1}, {0, -1, 1},
    {0, 1, 0},   {0, 1, -1},  {0, 1, 1},    {0, 0, -1},  {0, 0, 1}};

// Offsets of one connectivity with their linear shifts, and bit masks that tell which of them
// stay inside the grid for a given row and column, so the walks test no bound per neighbour.
struct NeighbourTable {
  int count = 0;
  Offset3 off[26];
  int64_t shift[26];
  uint32_t all = 0, notLeft = 0, notRight = 0;

  NeighbourTable(const Offset3 *src, int nsrc, int maxAxes, int64_t nx, int64_t nxy) {
    for (int k = 0; k < nsrc; k++) {
      if (movingAxes(src[k]) > maxAxes) continue;
      off[count] = src[k];
      shift[count] = src[k].dx + src[k].dy * nx + src[k].dz * nxy;
      uint32_t bit = 1u << count;
      all |= bit;
      if (src[k].dx != -1) notLeft |= bit;
      if (src[k].dx != 1) notRight |= bit;
      count++;
    }
  }

  // Offsets that stay inside the grid along y and z from row (iy, iz).
  uint32_t rowMask(int iy, int iz, int ny, int nz) const {
    uint32_t m = 0;
    for (int k = 0; k < count; k++) {
      int y = iy + off[k].dy, z = iz + off[k].dz;
      if (y >= 0 && y < ny && z >= 0 && z < nz) m |= 1u << k;
    }
    return m;
  }

  // Offsets that stay inside the grid along x from column ix.
  uint32_t colMask(int ix, int nx) const {
    uint32_t m = all;
    if (ix == 0) m &= notLeft;
    if (ix == nx - 1) m &= notRight;
    return m;
  }
};

// True when an input image cannot be read: no record, no grid or no values.
inline bool unreadable(const ZARN_IMAGE *in) {
  return in == nullptr || in->grid == nullptr || in->var == nullptr;
}

// Allocates the one-variable output image on the grid of in, named after variable iv followed
// by suffix.
inline int prepareOneVariableOutput(ZARN_IMAGE *in, ZARN_IMAGE *out, int iv, const char *suffix) {
  int err = ZARNMallocImage(out, in->grid->nxyz, 1);
  if (err) return err;
  ZARNCopyGrid(out->grid, in->grid);
  out->nvar = 1;
  out->nxyzv = in->grid->nxyz;
  snprintf(out->varName[0], ZARN_VARNAME_LENGTH, "%s%s", in->varName[iv], suffix);
  return 0;
}

}  // namespace zarn::detail::geobody

#endif
