// Per-level search neighbourhoods of a pyramid run, derived from the level-0 ones.
#include <math.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "neighbourhood/neighborhood_order.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid/pyramid_prepare.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::checked;

// Builds neighbourhood out of level-0 neighbourhood src: the entries within the half-extents h,
// their distances measured in level-0 nodes (cumulative factors F) over the anisotropy ratios.
int deriveNeighborhood(const ZARN_SEARCHNEIGHBORHOOD *src, ZARN_SEARCHNEIGHBORHOOD *out, const int *h,
                       const int *F, const ZARN_SEARCHNEIGHBORHOODPARAMETERS *p, ZARN_RANDCONTEXT *rc) {
  // Sized for the worst case in which every source entry survives the cut; the arrays are shrunk
  // to the m kept entries at the end.
  int err = ZARNMallocSearchNeighborhood(out, src->size);
  if (err) return err;
  int m = 0;
  for (int i = 0; i < src->size; i++) {
    const int x = src->ix[i], y = src->iy[i], z = src->iz[i];
    if (abs(x) > h[0] || abs(y) > h[1] || abs(z) > h[2]) continue;
    out->ix[m] = x;
    out->iy[m] = y;
    out->iz[m] = z;
    // Offsets stay in nodes of the current level while the distance is in level-0 units: with F[0]
    // = 4 and ax = 2, x = 3 gives dx = 3 * 4 / 2 = 6.
    const double dx = x * F[0] / p->ax, dy = y * F[1] / p->ay, dz = z * F[2] / p->az;
    out->distance[m] = sqrt(dx * dx + dy * dy + dz * dz);
    m++;
  }
  if ((err = ZARNReallocSearchNeighborhood(out, m))) return err;
  out->size = m;
  return zarn::detail::orderAndWeighNeighborhood(out, 1.0 / p->ax, 1.0 / p->ay, 1.0 / p->az, p->power, rc);
}

// Flat offsets of the entries of the nsn neighbourhoods on grid g, in neighbourhood order.
void flatOffsets(const ZARN_SEARCHNEIGHBORHOOD *sn, int nsn, const ZARN_GRID *g, int *off) {
  // p runs on across neighbourhoods, so the entries of s land at the positions given by the
  // running sums in neighborStart. With nx = 10 and nxy = 100, entry (-1, 2, 1) becomes -1 + 20 +
  // 100 = 119.
  int p = 0;
  for (int s = 0; s < nsn; s++)
    for (int i = 0; i < sn[s].size; i++) off[p++] = sn[s].ix[i] + g->nx * sn[s].iy[i] + g->nxy * sn[s].iz[i];
}

// Grows array *a of n entries to e + n, the old entries behind e new leading ones.
template <class T>
int growFront(T **a, int n, int e) {
  int err = 0;
  // *a is replaced only once the reallocation has succeeded.
  T *p = (T *)ZARNRealloc(*a, (size_t)(n + e), sizeof(T), &err);
  if (err) return err;
  *a = p;
  // Old and new ranges overlap when e < n, hence memmove. The e leading entries hold no meaningful
  // values until the caller writes them.
  memmove(p + e, p, sizeof(T) * n);
  return 0;
}

}  // namespace

extern "C" {

// Level 0 neighbourhoods and their index come from the caller; levels 1 to npyramidLevel are
// derived from them. Each block is stored in the caller's arrays as soon as it is allocated, and
// an error return frees nothing, so a partly filled result stays reachable through those arrays.
int ZARNSimPrepareSearchNeighborhoodPyramid(ZARN_PARAMS(ZARN_PYRAMID_NEIGHBORHOOD)) {
  zarn::detail::RefusalCall call;
  ZARN_SIMINPUT *in = simInput;
  if (in == NULL || in->pyramidGeneralParameters == NULL || simLevel == NULL || nodeStatus == NULL ||
      nvarLevel == NULL || originalVarIndex == NULL || sn == NULL || nentry == NULL ||
      neighborStart == NULL || neighborOffset == NULL || neighborhoodIndex == NULL ||
      searchNeighborhoodWeightUnifFlag == NULL || conditioningWeightFactor == NULL ||
      maxPropInequalityNode == NULL || randContext == NULL || in->searchNeighborhoodParameters == NULL ||
      in->conditioningWeightFactor == NULL || in->maxPropInequalityNode == NULL)
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in->pyramidGeneralParameters;
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp = in->searchNeighborhoodParameters;
  const int n = gp->npyramidLevel, nvar = nvarLevel[0], nti = in->ntrainImage;
  // Precomputed training image offsets are made only without homothety and rotation; otherwise
  // neighborOffsetTI may be NULL and is left untouched.
  const bool tiOffsets = in->homothetyUsage == 0 && in->rotationUsage == 0;
  if (n >= 1 && (sn[0] == NULL || neighborhoodIndex[0] == NULL || (tiOffsets && nti > 0 && neighborOffsetTI == NULL) ||
                 (nti > 0 && tiLevel == NULL)))
    return -kErrMemoryNotAllocated;
  int err;
  real *cwf0 = (real *)ZARNMalloc((size_t)nvar, sizeof(real), &err);
  if ((err = checked(err, pm))) return err;
  conditioningWeightFactor[0] = cwf0;
  double *mpi0 = (double *)ZARNMalloc((size_t)nvar, sizeof(double), &err);
  if ((err = checked(err, pm))) return err;
  maxPropInequalityNode[0] = mpi0;
  for (int iv = 0; iv < nvar; iv++) {
    cwf0[iv] = in->conditioningWeightFactor[iv];
    mpi0[iv] = in->maxPropInequalityNode[iv];
  }

  int F[3] = {1, 1, 1};
  for (int l = 1; l <= n; l++) {
    const int kk[3] = {gp->kx[l - 1], gp->ky[l - 1], gp->kz[l - 1]};
    // Factors accumulate from level to level, and one of 1 or less leaves its axis unchanged: kx =
    // 2, 0, 3 gives F[0] = 2, 2, 6.
    for (int ax = 0; ax < 3; ax++) F[ax] *= kk[ax] > 1 ? kk[ax] : 1;
    const int nv = nvarLevel[l];
    ZARN_SEARCHNEIGHBORHOOD *list =
        (ZARN_SEARCHNEIGHBORHOOD *)ZARNMalloc((size_t)nsn, sizeof(ZARN_SEARCHNEIGHBORHOOD), &err);
    if ((err = checked(err, pm))) return err;
    // Initialised before anything else can fail; the size == 0 test further down also relies on it
    // to spot neighbourhoods not yet derived.
    for (int s = 0; s < nsn; s++) ZARNInitSearchNeighborhood(&list[s]);
    sn[l] = list;
    int *index = (int *)ZARNMalloc((size_t)nv, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    neighborhoodIndex[l] = index;
    BOOLEAN *flag = (BOOLEAN *)ZARNMalloc((size_t)nv, sizeof(BOOLEAN), &err);
    if ((err = checked(err, pm))) return err;
    searchNeighborhoodWeightUnifFlag[l] = flag;
    real *cwf = (real *)ZARNMalloc((size_t)nv, sizeof(real), &err);
    if ((err = checked(err, pm))) return err;
    conditioningWeightFactor[l] = cwf;
    double *mpi = (double *)ZARNMalloc((size_t)nv, sizeof(double), &err);
    if ((err = checked(err, pm))) return err;
    maxPropInequalityNode[l] = mpi;

    const ZARN_GRID *g = simLevel[l]->grid;
    // M becomes the smallest extent per axis over the simulation grid and all training images of
    // this level.
    int M[3] = {g->nx, g->ny, g->nz};
    for (int ti = 0; ti < nti; ti++) {
      const ZARN_GRID *gt = tiLevel[l][ti].grid;
      if (gt->nx < M[0]) M[0] = gt->nx;
      if (gt->ny < M[1]) M[1] = gt->ny;
      if (gt->nz < M[2]) M[2] = gt->nz;
    }
    // Truncation keeps the window of 2h + 1 nodes within M: M = 8 gives h = 3 (7 nodes), M = 9
    // gives h = 4 (9 nodes), M = 1 gives h = 0.
    const int h[3] = {(int)((M[0] - 1) * 0.5), (int)((M[1] - 1) * 0.5), (int)((M[2] - 1) * 0.5)};
    const int64_t nxyz = g->nxyz;
    for (int k = 0; k < nv; k++) {
      const int iv = originalVarIndex[l][k];
      const int s = neighborhoodIndex[0][iv];
      if (s < 0 || s >= nsn) return -kErrMemoryNotAllocated;
      index[k] = s;
      cwf[k] = in->conditioningWeightFactor[iv];
      mpi[k] = in->maxPropInequalityNode[iv];
      bool nearData = false;
      // A factor other than 1 makes weights depend on which nodes have a status below 1, so a
      // single such node rules out uniform weights even at power 0. With a factor of 1 the scan is
      // skipped. Statuses are stored variable after variable, nxyz per variable.
      if (cwf[k] != 1.0) {
        const int *st = nodeStatus[l] + k * nxyz;
        for (int64_t j = 0; j < nxyz && !nearData; j++) nearData = st[j] < 1;
      }
      flag[k] = nearData ? FALSE : (snp[iv].power == 0.0);
      // Variables may share neighbourhood s; it is derived at the first one met, with that
      // variable's parameters. One that no variable of this level uses stays empty.
      if (list[s].size == 0 && (err = checked(deriveNeighborhood(&sn[0][s], &list[s], h, F, &snp[iv], randContext), pm)))
        return err;
    }

    int *start = (int *)ZARNMalloc((size_t)nsn + 1, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    neighborStart[l] = start;
    start[0] = 0;
    // Running sums: sizes 5, 0, 3 give start = 0, 5, 5, 8, so neighbourhood s occupies start[s] to
    // start[s + 1] - 1.
    for (int s = 0; s < nsn; s++) start[s + 1] = start[s] + list[s].size;
    const int total = start[nsn];
    nentry[l] = total;
    int *off = (int *)ZARNMalloc((size_t)total, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    neighborOffset[l] = off;
    flatOffsets(list, nsn, g, off);
    if (tiOffsets && nti > 0) {
      int **offTi = (int **)ZARNMallocArray2D((size_t)nti, (size_t)total, sizeof(int), &err);
      if ((err = checked(err, pm))) return err;
      neighborOffsetTI[l] = offTi;
      // Same entry order as off but with the strides of each training image, so one position names
      // the same neighbour in both.
      for (int ti = 0; ti < nti; ti++) flatOffsets(list, nsn, tiLevel[l][ti].grid, offTi[ti]);
    }
  }

  if (enumValue(gp->pyramidSimulationMode) == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION) {
    // Must run upwards: level l reads the first e entries of level l + 1, which are that level's
    // own variables only while its arrays have not been grown yet.
    for (int l = 0; l < n; l++) {
      const int e = nvarLevel[l + 1], nv = nvarLevel[l];
      if ((err = checked(growFront(&neighborhoodIndex[l], nv, e), pm)) ||
          (err = checked(growFront(&searchNeighborhoodWeightUnifFlag[l], nv, e), pm)) ||
          (err = checked(growFront(&conditioningWeightFactor[l], nv, e), pm)) ||
          (err = checked(growFront(&maxPropInequalityNode[l], nv, e), pm)))
        return err;
      for (int k = 0; k < e; k++) {
        // Can be copied as is, since neighbourhood numbers mean the same s at every level.
        neighborhoodIndex[l][k] = neighborhoodIndex[l + 1][k];
        conditioningWeightFactor[l][k] = 1.0;
        maxPropInequalityNode[l][k] = 1.0;
        // Recomputed from the power alone rather than copied: the factor here is 1.0, so node
        // statuses no longer matter, whereas the flag of level l + 1 may have been cleared because
        // of them.
        searchNeighborhoodWeightUnifFlag[l][k] = snp[originalVarIndex[l + 1][k]].power == 0.0;
      }
    }
  }
  return 0;
}

}  // extern "C"
