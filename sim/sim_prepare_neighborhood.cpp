// Search neighbourhoods of a simulation run with their flat offsets, and the split of the
// simulation paths into informed and to-simulate entries.
#include <limits.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::aborted;
using zarn::detail::checked;
using zarn::detail::maskedOut;
using zarn::detail::WorkArray;

// Flat offset of a neighbourhood entry in a grid of nx columns and nxy nodes per layer.
inline int flatOffset(const ZARN_SEARCHNEIGHBORHOOD *sn, int j, int nx, int nxy) {
  return sn->ix[j] + nx * sn->iy[j] + nxy * sn->iz[j];
}

// Writes the flat offsets of every entry of the nsn neighbourhoods, in neighbourhood order.
void fillOffsets(const ZARN_SEARCHNEIGHBORHOOD *sn, int nsn, int nx, int nxy, int *offset) {
  int p = 0;
  for (int k = 0; k < nsn; k++)
    for (int j = 0; j < sn[k].size; j++) offset[p++] = flatOffset(&sn[k], j, nx, nxy);
}

}  // namespace

extern "C" {

int ZARNSimPrepareSearchNeighborhood(ZARN_PARAMS(ZARN_SIM_PREPARE_NEIGHBORHOOD)) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || nodeStatus == NULL || nsn == NULL || sn == NULL || nentry == NULL ||
      neighborStart == NULL || neighborOffset == NULL || neighborOffsetTI == NULL ||
      neighborhoodIndex == NULL || searchNeighborhoodWeightUnifFlag == NULL || rc == NULL ||
      simInput->simImage == NULL || simInput->simImage->grid == NULL ||
      simInput->searchNeighborhoodParameters == NULL ||
      simInput->conditioningWeightFactor == NULL)
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp = simInput->searchNeighborhoodParameters;
  const ZARN_GRID *g = simInput->simImage->grid;
  const int nvar = simInput->nvar;
  if (nvar < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
  int err;

  // Records first, all cleared, so that their owner releases them after any failure.
  ZARN_SEARCHNEIGHBORHOOD *list =
      (ZARN_SEARCHNEIGHBORHOOD *)ZARNMalloc((size_t)nvar, sizeof(ZARN_SEARCHNEIGHBORHOOD), &err);
  if (err) return err;
  for (int k = 0; k < nvar; k++) ZARNInitSearchNeighborhood(&list[k]);
  *sn = list;
  *nsn = nvar;
  if ((err = aborted(pm))) return err;
  int *index = (int *)ZARNMalloc((size_t)nvar, sizeof(int), &err);
  if (err) return err;
  *neighborhoodIndex = index;
  if ((err = aborted(pm))) return err;

  // One neighbourhood per distinct parameter set, compared with the sets in build order.
  WorkArray<int> builtFrom;
  if ((err = builtFrom.alloc((size_t)nvar))) return err;
  if ((err = aborted(pm))) return err;
  int count = 0;
  for (int j = 0; j < nvar; j++) {
    int k = 0;
    while (k < count && ZARNCmpSearchNeighborhoodParameters(&snp[j], &snp[builtFrom[k]]) != 0) k++;
    index[j] = k;
    if (k < count) continue;
    if ((err = checked(ZARNBuildSearchNeighborhood(&snp[j], &list[count], rc), pm))) return err;
    builtFrom[count++] = j;
  }
  if (count < nvar) {
    err = 0;
    list = (ZARN_SEARCHNEIGHBORHOOD *)ZARNRealloc(list, (size_t)count,
                                                  sizeof(ZARN_SEARCHNEIGHBORHOOD), &err);
    // A failed shrink leaves the block as it was, still owned by the caller.
    if (err) return err;
    *sn = list;
    if ((err = aborted(pm))) return err;
  }
  *nsn = count;

  // Entry tables.
  int *start = (int *)ZARNMalloc((size_t)count + 1, sizeof(int), &err);
  if (err) return err;
  *neighborStart = start;
  if ((err = aborted(pm))) return err;
  int64_t total = 0;
  start[0] = 0;
  for (int k = 0; k < count; k++) {
    total += list[k].size;
    if (total > INT_MAX) return -kErrMemoryAllocationMalloc;  // the entries are counted in an int
    start[k + 1] = (int)total;
  }
  *nentry = (int)total;
  int *offset = (int *)ZARNMalloc((size_t)total, sizeof(int), &err);
  if (err) return err;
  *neighborOffset = offset;
  if ((err = aborted(pm))) return err;
  fillOffsets(list, count, g->nx, g->nxy, offset);

  // With homothety or rotation the kernel maps the offsets into the training images itself.
  if (simInput->homothetyUsage == 0 && simInput->rotationUsage == 0) {
    const int nti = simInput->ntrainImage;
    if (simInput->trainImage == NULL) return -kErrMemoryNotAllocated;
    int **offsetTI = (int **)ZARNMallocArray2D((size_t)nti, (size_t)total, sizeof(int), &err);
    if (err) return err;
    *neighborOffsetTI = offsetTI;
    if ((err = aborted(pm))) return err;
    for (int t = 0; t < nti; t++) {
      // A training image that stands for the simulation grid has the simulation grid.
      const bool simGrid = simInput->simGridAsTiFlag != NULL && simInput->simGridAsTiFlag[t];
      const ZARN_GRID *tg = simGrid ? g : simInput->trainImage[t].grid;
      if (tg == NULL) return -kErrMemoryNotAllocated;
      fillOffsets(list, count, tg->nx, tg->nxy, offsetTI[t]);
    }
  }

  // Uniform weights: power 0, and a conditioning weight factor of 1 or no datum to apply it to.
  BOOLEAN *unif = (BOOLEAN *)ZARNMalloc((size_t)nvar, sizeof(BOOLEAN), &err);
  if (err) return err;
  *searchNeighborhoodWeightUnifFlag = unif;
  if ((err = aborted(pm))) return err;
  const int64_t nxyz = g->nxyz;
  for (int iv = 0; iv < nvar; iv++) {
    bool factorApplies = simInput->conditioningWeightFactor[iv] != 1.0;
    if (factorApplies) {
      bool anyDatum = false;
      const int *s = nodeStatus + (int64_t)iv * nxyz;
      for (int64_t i = 0; i < nxyz && !anyDatum; i++) anyDatum = s[i] <= 0;
      factorApplies = anyDatum;
    }
    unif[iv] = (snp[iv].power == 0.0 && !factorApplies) ? TRUE : FALSE;
  }
  return 0;
}

int ZARNSimPrepareSimulationPath(ZARN_SIMINPUT *simInput, int *nodeStatus, int pathLength,
                                 int *path, int *nNotSim, int *nSim, int nxyz, int *vectorPath,
                                 int *nNotSimVector, int *nSimVector,
                                 ZARN_PROGRESSMONITOR *progressMonitor,
                                 int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || nodeStatus == NULL || path == NULL || nNotSim == NULL ||
      nSim == NULL || nNotSimVector == NULL || nSimVector == NULL ||
      simInput->simAndPathParameters == NULL)
    return -kErrMemoryNotAllocated;
  if (nxyz < 1 || pathLength < 0) return -kErrTryAllocateMemoryVectorHavingNumber;
  const real *mask = NULL;
  if (simInput->maskImageFlag) {
    const ZARN_IMAGE *m = simInput->maskImage;
    if (m == NULL || m->var == NULL || m->grid == NULL) return -kErrMemoryNotAllocated;
    if (m->grid->nxyz != nxyz)
      return -kErrMaskGridImageSimulationGrid;  // the mask must cover the simulation grid
    mask = simInput->maskImage->var;
  }

  // Informed or masked entries fill the path from the front in increasing order, entries to
  // simulate from the back.
  int front = 0, back = pathLength - 1;
  for (int e = 0; e < pathLength; e++) {
    const bool simulate = nodeStatus[e] != 0 && !maskedOut(mask, e % nxyz);
    if (simulate) path[back--] = e;
    else path[front++] = e;
  }
  *nNotSim = front;
  *nSim = pathLength - front;

  const int simType = simInput->simAndPathParameters->simType;
  if (simType == SIM_ONE_BY_ONE) {
    *nNotSimVector = 0;
    *nSimVector = 0;
  } else if (simType == SIM_VARIABLE_VECTOR) {
    if (vectorPath == NULL) return -kErrMemoryNotAllocated;
    const int nvar = pathLength / nxyz;
    front = 0;
    back = nxyz - 1;
    for (int i = 0; i < nxyz; i++) {
      bool simulate = false;
      if (!maskedOut(mask, i))
        for (int iv = 0; iv < nvar && !simulate; iv++) simulate = nodeStatus[(int64_t)iv * nxyz + i] != 0;
      if (simulate) vectorPath[back--] = i;
      else vectorPath[front++] = i;
    }
    *nNotSimVector = front;
    *nSimVector = nxyz - front;
  }
  return 0;
}

}  // extern "C"
