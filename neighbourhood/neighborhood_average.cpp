// The moving average over the offsets of a built search neighbourhood, in a serial form and an
// OpenMP form over one shared body.
#include "neighbourhood/neighborhood_average.h"

#include <stdint.h>
#include <stdio.h>

#include "analysis/moving_average_images.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

typedef int64_t i64;
using zarn::detail::badAverageImages;
using zarn::detail::OmpSplit;
using zarn::detail::prepareSameGrid;
using zarn::detail::SerialSplit;
using zarn::detail::WorkArray;

const real kMissing = ZARN_MISSING_VALUE;

// Read-only view of the neighbourhood and grid, shared by all threads. It owns none of its arrays;
// offset[m] must be the linear shift matching ix[m], iy[m], iz[m].
struct SnAverage {
  const ZARN_SEARCHNEIGHBORHOOD *sn;
  const i64 *offset;
  int nx, ny, nz;
  BOOLEAN indicatorFlag;
  real indicatorValue;

  // Average at node i of the variable whose values start at v.
  real node(const real *v, i64 i) const {
    if (v[i] == kMissing) return kMissing;
    // Splits the linear index into coordinates: with nx = 4 and ny = 3, i = 17 gives ix = 1, iy =
    // 1, iz = 1.
    const i64 nxy = (i64)nx * ny;
    const i64 ix = i % nx, iy = (i / nx) % ny, iz = i / nxy;
    real total = 0.0, wsum = 0.0;
    for (int m = 0; m < sn->size; m++) {
      const i64 jx = ix + sn->ix[m], jy = iy + sn->iy[m], jz = iz + sn->iz[m];
      // Tested per axis, since the linear shift alone would wrap: with nx = 4, a step of +1 from
      // ix = 3 lands in the next row.
      if (jx < 0 || jx >= nx || jy < 0 || jy >= ny || jz < 0 || jz >= nz) continue;
      const real val = v[i + offset[m]];
      if (val == kMissing) continue;
      const real w = sn->weight[m];
      // Counted before the indicator test, so the result is a weighted proportion: weights 1, 1, 2
      // with only the last matching give 2 / 4 = 0.5.
      wsum += w;
      if (indicatorFlag) {
        if (val == indicatorValue) total += w;
      } else {
        total += val * w;
      }
    }
    // No informed neighbour with weight: nothing to average.
    if (wsum == 0.0) return kMissing;
    return total / wsum;
  }
};

struct Progress {
  bool on;
  real factor;  // 1 / nxyzv
  int last = 0;
  void open() {
    if (on) printf("Computing moving average: %3d %%\n", 0);
  }
  void at(i64 k) {
    if (!on) return;
    int p = (int)((real)k * factor * 100.0);
    // Prints a percentage only when it rises; with 200 values in total, k = 3 truncates 1.5 to 1.
    if (p > last) {
      printf("Computing moving average: %3d %%\n", p);
      last = p;
    }
  }
  void close() {
    if (on && last < 100) printf("Computing moving average: %3d %%\n", 100);
  }
};

// The nodes are dealt cyclically to the threads of one region per variable, and only thread 0
// reports progress.
template <class Split>
int snAverageImage(ZARN_SEARCHNEIGHBORHOOD *sn, ZARN_IMAGE *in, ZARN_IMAGE *out,
                   BOOLEAN indicatorFlag, real indicatorValue, BOOLEAN verbose, Split split) {
  if (sn == NULL || badAverageImages(in, out)) return -kErrMemoryNotAllocated;
  // A negative size counts as empty; no array is then needed and each node gets the missing value.
  const int size = sn->size > 0 ? sn->size : 0;
  if (size > 0 && (sn->ix == NULL || sn->iy == NULL || sn->iz == NULL || sn->weight == NULL))
    return -kErrMemoryNotAllocated;
  int err = prepareSameGrid(in, out, ZARN_SUFFIX_FOR_MOVING_SN_AVERAGE);
  if (err) return err;
  const ZARN_GRID *g = in->grid;
  const i64 nxyz = g->nxyz, nxy = (i64)g->nx * g->ny;
  WorkArray<i64> offset;
  if (size > 0 && (err = offset.alloc((size_t)size))) return err;
  // Linear shifts are computed once for all nodes and variables: with nx = 4 and nxy = 12, the
  // entry (1, -1, 1) gives -4 + 1 + 12 = 9.
  auto fillOffsets = [&](i64 lo, i64 hi, int) {
    for (i64 m = lo; m < hi; m++)
      offset[m] = (i64)sn->iy[m] * g->nx + sn->ix[m] + (i64)sn->iz[m] * nxy;
  };
  split(size, fillOffsets);

  // A shallow copy carries the clamped size without changing the caller's record; its arrays are
  // still the caller's.
  ZARN_SEARCHNEIGHBORHOOD view = *sn;
  view.size = size;
  const SnAverage avg{&view, offset.get(), g->nx, g->ny, g->nz, indicatorFlag, indicatorValue};
  Progress progress{verbose != 0, 1.0 / (real)(nxyz * in->nvar)};
  progress.open();
  for (int v = 0; v < in->nvar; v++) {
    const real *vin = in->var + v * nxyz;
    real *vout = out->var + v * nxyz;
    // Makes progress run over all variables and not restart at each one.
    const i64 base = v * nxyz;
    split.team([&](int t, int nt) {
      zarn::detail::cyclicItems(nxyz, t, nt, [&](i64 i) {
        // Progress holds unsynchronised state, so a single thread may touch it.
        if (t == 0) progress.at(base + i);
        // Each node reads only the input and writes its own slot, so the values do not depend on
        // how nodes are dealt to threads.
        vout[i] = avg.node(vin, i);
      });
    });
  }
  progress.close();
  return 0;
}

}  // namespace

extern "C" {

int ZARNMovingSearchNeighborhoodAverageImage(ZARN_SEARCHNEIGHBORHOOD *sn, ZARN_IMAGE *in,
                                             ZARN_IMAGE *out, BOOLEAN indicatorFlag,
                                             real indicatorValue, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return snAverageImage(sn, in, out, indicatorFlag, indicatorValue, verbose, SerialSplit{});
}

int ZARNOMPMovingSearchNeighborhoodAverageImage(ZARN_SEARCHNEIGHBORHOOD *sn, ZARN_IMAGE *in,
                                                ZARN_IMAGE *out, BOOLEAN indicatorFlag,
                                                real indicatorValue, BOOLEAN verbose, int nth) {
  zarn::detail::RefusalCall call;
  // Checked first, so a bad thread count is reported even when the image is bad too.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int bad = zarn::detail::checkImage(in)) return bad;
  return snAverageImage(sn, in, out, indicatorFlag, indicatorValue, verbose, OmpSplit{nth});
}

}  // extern "C"
