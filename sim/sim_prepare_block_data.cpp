// Block-data preparation of a simulation run: targets and tolerances in working units, the
// blocks of every node, the sums of the conditioning data per block, and the spread of the
// values inside training-image blocks whose mean is near the target.
#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/numeric.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "nodecore/node_core.hpp"
#include "sim/optimal_interval.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "siminput/siminput_io.hpp"

namespace {

using zarn::detail::aborted;
using zarn::detail::allocInto;
using zarn::detail::fill;
using zarn::detail::WorkArray;

// Adds the conditioning data of variable v to the sums and counts of their blocks.
void sumConditioningData(const real *val, const int *status, int64_t nxyz, const int *start, const int *list,
                         real *sum, int *count) {
  for (int64_t i = 0; i < nxyz; i++) {
    if (status[i] != 0) continue;
    for (int q = start[i]; q < start[i + 1]; q++) {
      sum[list[q]] += val[i];
      count[list[q]]++;
    }
  }
}

// Mean and standard deviation (with the K/(K-1) factor when K > 1) of x[0..K-1].
void meanAndDeviation(const real *x, int64_t K, real *mu, real *sd) {
  real s = 0.0, s2 = 0.0;
  for (int64_t j = 0; j < K; j++) {
    s += x[j];
    s2 += x[j] * x[j];
  }
  const real m = s / (real)K;
  real var = s2 / (real)K - m * m;
  if (K > 1) var *= (real)K / (real)(K - 1);
  *mu = m;
  *sd = var > 0.0 ? sqrt(var) : 0.0;  // rounding may leave a tiny negative variance
}

}  // namespace

namespace zarn::detail {

template <class Form>
int prepareBlockData(const Form &form, ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                     ZARN_IMAGE *simImage, int *nodeStatus, real *tiValueRange, int *nTiValue,
                     real **tiValue, real **tiSD, real **blockTarget, real ***blockTolLow,
                     real ***blockTolHigh, real **blockSum, int **blockCount, int **blockNodeStart,
                     int **blockNodeList, real ***blockSD, int nsampleMax,
                     ZARN_PROGRESSMONITOR *monitor) {
  if (simInput == nullptr || trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || nodeStatus == nullptr || tiValueRange == nullptr || nTiValue == nullptr ||
      tiValue == nullptr || tiSD == nullptr || blockTarget == nullptr || blockTolLow == nullptr ||
      blockTolHigh == nullptr || blockSum == nullptr || blockCount == nullptr || blockNodeStart == nullptr ||
      blockNodeList == nullptr || blockSD == nullptr || simInput->blockData == nullptr ||
      simInput->relativeDistanceFlag == nullptr || simInput->distanceType == nullptr)
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = monitor;
  const ZARN_GRID *g = simImage->grid;
  const int nvar = simImage->nvar, nti = simInput->ntrainImage;
  const int nx = g->nx, nxy = g->nxy;
  const int64_t nxyz = g->nxyz;
  int err;

  for (int v = 0; v < nvar; v++) {
    const ZARN_BLOCKDATA &bd = simInput->blockData[v];
    if (bd.blockDataUsage == 0) continue;
    const int nblock = bd.nblock;
    if (nblock < 1 || bd.nnode == nullptr) return -kErrMemoryNotAllocated;
    int64_t npair = 0;
    int maxNode = 0;
    for (int b = 0; b < nblock; b++) {
      npair += bd.nnode[b];
      if (bd.nnode[b] > maxNode) maxNode = bd.nnode[b];
    }
    if (npair > INT32_MAX) return -kErrMemoryAllocationMalloc;

    // 1. arrays of the variable
    if ((err = allocInto(&blockTarget[v], nblock, pm))) return err;
    for (int t = 0; t < nti; t++)
      if ((err = allocInto(&blockTolLow[t][v], nblock, pm)) || (err = allocInto(&blockTolHigh[t][v], nblock, pm)))
        return err;
    if ((err = allocInto(&blockSum[v], nblock, pm)) || (err = allocInto(&blockCount[v], nblock, pm)) ||
        (err = allocInto(&blockNodeStart[v], nxyz + 1, pm)) || (err = allocInto(&blockNodeList[v], npair, pm)))
      return err;
    fill(blockSum[v], nblock, 0.0);
    fill(blockCount[v], nblock, 0);
    fill(blockNodeStart[v], nxyz + 1, 0);
    fill(blockNodeList[v], npair, 0);

    // 2. blocks of every node, grouped by node in ascending order: a counting sort that keeps
    // the block order within a node
    int *start = blockNodeStart[v], *list = blockNodeList[v];
    for (int b = 0; b < nblock; b++)
      for (int k = 0; k < bd.nnode[b]; k++) start[bd.ix[b][k] + nx * bd.iy[b][k] + nxy * bd.iz[b][k] + 1]++;
    for (int64_t i = 0; i < nxyz; i++) start[i + 1] += start[i];
    {
      WorkArray<int> next;
      if ((err = next.allocCount(nxyz))) return err;
      if ((err = aborted(pm))) return err;
      for (int64_t i = 0; i < nxyz; i++) next[i] = start[i];
      for (int b = 0; b < nblock; b++)
        for (int k = 0; k < bd.nnode[b]; k++) {
          const int i = bd.ix[b][k] + nx * bd.iy[b][k] + nxy * bd.iz[b][k];
          const int q = next[i]++;
          if (q > start[i] && list[q - 1] == b) return -kErrBlockDataBlockContainsNode;
          list[q] = b;
        }
    }
    sumConditioningData(simImage->var + (int64_t)v * nxyz, nodeStatus + (int64_t)v * nxyz, nxyz, start, list,
                        blockSum[v], blockCount[v]);

    // 3. target and tolerance in working units
    const int dtype = simInput->distanceType[v];
    if (simInput->relativeDistanceFlag[v]) {
      const real f = dtype == 0 ? 1.0 : 2.0 / tiValueRange[v];
      for (int b = 0; b < nblock; b++) {
        blockTarget[v][b] = dtype == 0 ? bd.value[b] : f * bd.value[b];
        const real tol = dtype == 0 ? bd.tolerance[b] : f * bd.tolerance[b];
        for (int t = 0; t < nti; t++) blockTolLow[t][v][b] = blockTolHigh[t][v][b] = tol;
      }
      continue;
    }
    if (nTiValue[v] < 1 || tiValue[v] == nullptr) return -kErrMemoryNotAllocated;
    const real smallest = tiValue[v][0], largest = tiValue[v][nTiValue[v] - 1];
    for (int b = 0; b < nblock; b++)
      if (!(bd.value[b] >= smallest - 1e-5 && bd.value[b] <= largest + 1e-5))
        return -kErrInvalidBlockDataValueToo;
    if (dtype == 0) {
      for (int b = 0; b < nblock; b++) {
        blockTarget[v][b] = bd.value[b];
        for (int t = 0; t < nti; t++) blockTolLow[t][v][b] = blockTolHigh[t][v][b] = bd.tolerance[b];
      }
    } else {
      if (enumValue(simInput->normalizingType) != NORMALIZING_LINEAR) return -kErrBlockDataUseBlockData;
      const real a = 1.0 / (largest - smallest);
      for (int b = 0; b < nblock; b++) {
        blockTarget[v][b] = a * bd.value[b] - a * smallest;
        for (int t = 0; t < nti; t++) blockTolLow[t][v][b] = 2.0 * a * bd.tolerance[b];
      }
    }

    // 4. spread of the training-image blocks and split of the interval: the form decides the
    // order of the training images and blocks, and what a vanishing weight sum means
    auto allocSpread = [&](int t) -> int {
      int err;
      if ((err = allocInto(&blockSD[t][v], nblock, pm))) return err;
      fill(blockSD[t][v], nblock, 0.0);
      const ZARN_IMAGE &T = trainImage[t];
      if (T.grid == nullptr || T.var == nullptr) return -kErrMemoryNotAllocated;
      return 0;
    };
    auto spread = [&](int t, int b, BlockSpreadWork &work, ZARN_RANDCONTEXT *rc) -> int {
      int err;  // the OpenMP form runs this on several threads at once
      const ZARN_IMAGE &T = trainImage[t];
      const int tnx = T.grid->nx, tny = T.grid->ny, tnz = T.grid->nz, tnxy = T.grid->nxy;
      const real *tval = T.var + (int64_t)v * T.grid->nxyz;
      real &low = blockTolLow[t][v][b], &high = blockTolHigh[t][v][b];
      real &sdOut = blockSD[t][v][b];
      const real target = blockTarget[v][b];
      const int n = bd.nnode[b];
      auto evenSplit = [&]() {
        sdOut = tiSD[t][v];
        high = low = 0.5 * low;
      };
      // 4.1 shape of the block
      int minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
      for (int k = 0; k < n; k++) {
        const int dx = bd.ix[b][k] - bd.ix[b][0], dy = bd.iy[b][k] - bd.iy[b][0], dz = bd.iz[b][k] - bd.iz[b][0];
        minX = dx < minX ? dx : minX;
        maxX = dx > maxX ? dx : maxX;
        minY = dy < minY ? dy : minY;
        maxY = dy > maxY ? dy : maxY;
        minZ = dz < minZ ? dz : minZ;
        maxZ = dz > maxZ ? dz : maxZ;
        work.offset[k] = dx + tnx * dy + tnxy * dz;
      }
      const int Wx = tnx - (maxX - minX), Wy = tny - (maxY - minY), Wz = tnz - (maxZ - minZ);
      // 4.2 a block larger than the image
      if (Wx < 1 || Wy < 1 || Wz < 1) {
        evenSplit();
        return 0;
      }
      // 4.3 positions
      const int64_t N = (int64_t)Wx * Wy * Wz;
      // the generator draws within the int range: a larger window is visited in order
      const bool sampled = nsampleMax > 0 && N > nsampleMax && N <= INT32_MAX;
      const int64_t visits = nsampleMax > 0 && N > nsampleMax ? nsampleMax : N;
      if ((err = work.reserve(visits))) return err;
      if ((err = form.abortedInside(pm))) return err;
      int64_t pos = 0, stride = 1;
      if (sampled) {
        ZARNDoubleRand(t + 1, rc);
        const int Ni = (int)N;
        stride = zarn::detail::sim::drawStride(Ni, nsampleMax, Wx, Wy, Wz, rc);
        pos = ZARNIntRand(0, Ni, rc);
      }
      // 4.4 mean and deviation of the informed values at every visited position
      int64_t K = 0;
      for (int64_t s = 0; s < visits; s++) {
        const int64_t cx = pos % Wx, cy = (pos / Wx) % Wy, cz = pos / ((int64_t)Wx * Wy);
        const int64_t first = (cx - minX) + tnx * (cy - minY) + (int64_t)tnxy * (cz - minZ);
        real sx = 0.0, sx2 = 0.0;
        int ni = 0;
        for (int k = 0; k < n; k++) {
          const real x = tval[first + work.offset[k]];
          if (x == ZARN_MISSING_VALUE) continue;
          sx += x;
          sx2 += x * x;
          ni++;
        }
        pos = (pos + stride) % N;
        if (ni == 0) continue;
        const real m = sx / ni;
        real var = sx2 / ni - m * m;
        if (ni > 1) var *= (real)ni / (real)(ni - 1);
        if (var < 1e-8) var = 1e-8;
        work.mean[K] = m;
        work.sd[K] = sqrt(var);
        K++;
      }
      // 4.5 nothing recorded
      if (K == 0) {
        evenSplit();
        return 0;
      }
      // 4.6 bandwidth of the kernel over the recorded means
      real mu, sigmaM, Q;
      meanAndDeviation(work.mean.get(), K, &mu, &sigmaM);
      if ((err = ZARNComputeIQRofReal((int)K, work.mean.get(), &Q))) return err;
      if ((err = form.abortedInside(pm))) return err;
      const real spread = sigmaM < Q / 1.34 ? sigmaM : Q / 1.34;
      const real hh = 0.9 * spread * pow((real)K, -0.2);
      const real h = hh > 1e-4 ? hh : 1e-4;
      // 4.7 deviation of the blocks whose mean is near the target
      real sw = 0.0, sws = 0.0;
      for (int64_t j = 0; j < K; j++) {
        const real z = (work.mean[j] - target) / h;
        const real wj = exp(-0.5 * (z * z));
        sw += wj;
        sws += wj * work.sd[j];
      }
      // No training-image block mean near the target (the weighted quotient would be 0/0),
      // or every recorded mean the same (the split would divide by a zero spread): the
      // spread falls back to the image's deviation and the interval is split evenly. The
      // OpenMP form fails instead where the weights vanish.
      if (sw < Form::kMinWeightSum && !Form::kFallBack) return -kErrBlockDataComputationLocalStandard;
      if (sw < Form::kMinWeightSum || !(sigmaM > 0.0)) {
        evenSplit();
        return kSpreadFellBack;
      }
      sdOut = sws / sw;
      // 4.8 split of the interval: its mean under N(mu, sigmaM^2) is the target
      const real w = low;
      if (fabs(w) < 1e-10) {
        low = high = 0.0;
        return 0;
      }
      const real L = zarn::detail::sim::optimalLowerWidth(target, mu, sigmaM, w);
      high = w - L;
      low = L;
      return 0;
    };
    if ((err = form.spreads(nti, nblock, maxNode, allocSpread, spread))) return err;
  }
  return 0;
}

template int prepareBlockData(const SerialBlockSpreads &, ZARN_SIMINPUT *, ZARN_IMAGE *,
                              ZARN_IMAGE *, int *, real *, int *, real **, real **, real **,
                              real ***, real ***, real **, int **, int **, int **, real ***, int,
                              ZARN_PROGRESSMONITOR *);
template int prepareBlockData(const OmpBlockSpreads &, ZARN_SIMINPUT *, ZARN_IMAGE *,
                              ZARN_IMAGE *, int *, real *, int *, real **, real **, real **,
                              real ***, real ***, real **, int **, int **, int **, real ***, int,
                              ZARN_PROGRESSMONITOR *);

}  // namespace zarn::detail

extern "C" {

int ZARNSimPrepareBlockData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage, int *nodeStatus,
                            real *tiValueRange, int *nTiValue, real **tiValue, real **tiSD, real **blockTarget,
                            real ***blockTolLow, real ***blockTolHigh, real **blockSum, int **blockCount,
                            int **blockNodeStart, int **blockNodeList, real ***blockSD, int nsampleMax,
                            ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *), int ignored) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  zarn::detail::BlockSpreadWork work;
  const zarn::detail::SerialBlockSpreads form{monitor, callback, &rc, &work};
  return zarn::detail::prepareBlockData(form, simInput, trainImage, simImage, nodeStatus, tiValueRange, nTiValue,
                                        tiValue, tiSD, blockTarget, blockTolLow, blockTolHigh, blockSum, blockCount,
                                        blockNodeStart, blockNodeList, blockSD, nsampleMax, monitor);
}

int ZARNSimPrepareBlockDataInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage, int *nodeStatus,
                                      int **blockNodeStart, int **blockNodeList, real **blockSum, int **blockCount,
                                      ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  if (simInput == nullptr || simImage == nullptr || simImage->grid == nullptr || nodeStatus == nullptr ||
      blockNodeStart == nullptr || blockNodeList == nullptr || blockSum == nullptr || blockCount == nullptr ||
      simInput->blockData == nullptr)
    return 0;
  const int64_t nxyz = simImage->grid->nxyz;
  for (int v = 0; v < simImage->nvar; v++) {
    const ZARN_BLOCKDATA &bd = simInput->blockData[v];
    if (bd.blockDataUsage == 0 || blockSum[v] == nullptr) continue;
    fill(blockSum[v], bd.nblock, 0.0);
    fill(blockCount[v], bd.nblock, 0);
    sumConditioningData(simImage->var + (int64_t)v * nxyz, nodeStatus + (int64_t)v * nxyz, nxyz, blockNodeStart[v],
                        blockNodeList[v], blockSum[v], blockCount[v]);
  }
  return 0;
}

}  // extern "C"
