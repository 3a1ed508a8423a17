// Internal C++ helper of the point-set merges: the walk that places each point on the node of
// the grid cell that holds it, under a location mode.
#ifndef ZARN_POINT_PLACEMENT_HPP
#define ZARN_POINT_PLACEMENT_HPP

#include <stddef.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/pointset.h"
#include "core/work_array.hpp"

namespace zarn::detail {

// Walks the points of ps in order, each on the node of g whose cell holds it. A point outside
// the grid ends the walk with -161 under location mode 0 and is skipped and counted in
// *nskipped under any other mode. Under location mode 2 a point inside is also skipped and
// counted when offCentre(d2) holds, d2 being its squared distance to the centre o + (i + 0.5)·s
// of its node. place(ip, node) receives every other point; a non-zero return ends the walk
// with that code. Returns 0, -161, an allocation code or the code of place.
template <class OffCentre, class Place>
int placePoints(ZARN_POINTSET *ps, ZARN_GRID *g, int locationMode, int *nskipped,
                OffCentre offCentre, Place place) {
  const int np = ps->npoint;
  WorkArray<int> ix, iy, iz;
  int err;
  if ((err = ix.alloc((size_t)np)) || (err = iy.alloc((size_t)np)) || (err = iz.alloc((size_t)np)))
    return err;
  // Outside points get index -1 here; the walk below applies the location mode in point order.
  err = ZARNGetXYZIndexInGridForPointSet(ps, g, ix.get(), iy.get(), iz.get(), 1);
  if (err) return err;
  for (int ip = 0; ip < np; ip++) {
    if (ix[ip] < 0) {
      if (locationMode == 0) return -kErrPointSetCanNotIntegratedData;
      (*nskipped)++;
      continue;
    }
    if (locationMode == 2) {
      const real dx = ps->x[ip] - (g->ox + (ix[ip] + 0.5) * g->sx);
      const real dy = ps->y[ip] - (g->oy + (iy[ip] + 0.5) * g->sy);
      const real dz = ps->z[ip] - (g->oz + (iz[ip] + 0.5) * g->sz);
      if (offCentre(dx * dx + dy * dy + dz * dz)) {
        (*nskipped)++;
        continue;
      }
    }
    const int64_t node = ix[ip] + (int64_t)g->nx * iy[ip] + (int64_t)g->nxy * iz[ip];
    if ((err = place(ip, node))) return err;
  }
  return 0;
}

}  // namespace zarn::detail

#endif
