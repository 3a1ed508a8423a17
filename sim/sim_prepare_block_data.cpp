// Block-data preparation of a simulation run: targets and tolerances in working units, the
// blocks of every node, the sums of the conditioning data per block, and the spread of the
// values inside training-image blocks whose mean is near the target.
#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/numeric.h"
#include "core/memory.h"
#include "core/random.h"
#include "core/random_draw.hpp"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "nodecore/node_core.hpp"
#include "sim/optimal_interval.hpp"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_work_input.hpp"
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

namespace {

// The arguments of one block-data preparation, by name.
struct BlockRun {
  ZARN_SIMINPUT *in;
  ZARN_IMAGE *trainImage, *simImage;
  int *nodeStatus;
  real *tiValueRange;
  int *nTiValue;
  real **tiValue, **tiSD, **blockTarget, ***blockTolLow, ***blockTolHigh, **blockSum;
  int **blockCount, **blockNodeStart, **blockNodeList;
  real ***blockSD;
  int nsampleMax;
  ZARN_PROGRESSMONITOR *pm;
};

// The arrays of variable v with its nblock blocks of npair (block, node) pairs, emptied.
int allocVariableArrays(const BlockRun &r, int v, int nblock, int64_t npair) {
  const int nti = r.in->ntrainImage;
  const int64_t nxyz = r.simImage->grid->nxyz;
  int err;
  if ((err = allocInto(&r.blockTarget[v], nblock, r.pm))) return err;
  for (int t = 0; t < nti; t++)
    if ((err = allocInto(&r.blockTolLow[t][v], nblock, r.pm)) || (err = allocInto(&r.blockTolHigh[t][v], nblock, r.pm)))
      return err;
  if ((err = allocInto(&r.blockSum[v], nblock, r.pm)) || (err = allocInto(&r.blockCount[v], nblock, r.pm)) ||
      (err = allocInto(&r.blockNodeStart[v], nxyz + 1, r.pm)) || (err = allocInto(&r.blockNodeList[v], npair, r.pm)))
    return err;
  fill(r.blockSum[v], nblock, 0.0);
  fill(r.blockCount[v], nblock, 0);
  fill(r.blockNodeStart[v], nxyz + 1, 0);
  fill(r.blockNodeList[v], npair, 0);
  return 0;
}

// The blocks of every node of variable v, grouped by node in ascending order: a counting sort
// that keeps the block order within a node; -kErrBlockDataBlockContainsNode for a node twice
// in one block, its second entry named.
int blocksOfNodes(const BlockRun &r, int v, const ZARN_BLOCKDATA &bd) {
  const ZARN_GRID *g = r.simImage->grid;
  const int nx = g->nx, nxy = g->nxy;
  const int64_t nxyz = g->nxyz;
  int *start = r.blockNodeStart[v], *list = r.blockNodeList[v];
  for (int b = 0; b < bd.nblock; b++)
    for (int k = 0; k < bd.nnode[b]; k++) start[bd.ix[b][k] + nx * bd.iy[b][k] + nxy * bd.iz[b][k] + 1]++;
  for (int64_t i = 0; i < nxyz; i++) start[i + 1] += start[i];
  WorkArray<int> next;
  int err;
  if ((err = next.allocCount(nxyz))) return err;
  if ((err = aborted(r.pm))) return err;
  for (int64_t i = 0; i < nxyz; i++) next[i] = start[i];
  for (int b = 0; b < bd.nblock; b++)
    for (int k = 0; k < bd.nnode[b]; k++) {
      const int i = bd.ix[b][k] + nx * bd.iy[b][k] + nxy * bd.iz[b][k];
      const int q = next[i]++;
      if (q > start[i] && list[q - 1] == b) {
        FieldScope block("blockData", v);
        FieldScope ix("ix", b);
        return refuse(-kErrBlockDataBlockContainsNode, {"", k},
                      "is %d, with iy[%d][%d] %d and iz[%d][%d] %d: node (%d, %d, %d), which block %d holds more "
                      "than once",
                      bd.ix[b][k], b, k, bd.iy[b][k], b, k, bd.iz[b][k], bd.ix[b][k], bd.iy[b][k], bd.iz[b][k], b);
      }
      list[q] = b;
    }
  return 0;
}

// Targets and tolerances of variable v in working units; *relative tells a relative distance,
// whose tolerances are final and need no spread of the training-image blocks.
int targetsInWorkingUnits(const BlockRun &r, int v, const ZARN_BLOCKDATA &bd, bool *relative) {
  const ZARN_SIMINPUT *in = r.in;
  const int nblock = bd.nblock, nti = in->ntrainImage;
  const int dtype = in->distanceType[v];
  real *target = r.blockTarget[v];
  *relative = in->relativeDistanceFlag[v] != 0;
  if (*relative) {
    const real f = dtype == 0 ? 1.0 : 2.0 / r.tiValueRange[v];
    for (int b = 0; b < nblock; b++) {
      target[b] = dtype == 0 ? bd.value[b] : f * bd.value[b];
      const real tol = dtype == 0 ? bd.tolerance[b] : f * bd.tolerance[b];
      for (int t = 0; t < nti; t++) r.blockTolLow[t][v][b] = r.blockTolHigh[t][v][b] = tol;
    }
    return 0;
  }
  if (r.nTiValue[v] < 1 || r.tiValue[v] == nullptr) return -kErrMemoryNotAllocated;
  const real smallest = r.tiValue[v][0], largest = r.tiValue[v][r.nTiValue[v] - 1];
  for (int b = 0; b < nblock; b++)
    if (!(bd.value[b] >= smallest - 1e-5 && bd.value[b] <= largest + 1e-5)) {
      FieldScope block("blockData", v);
      return refuse(-kErrInvalidBlockDataValueToo, {"value", b},
                    "is %s%s, beyond the range [%s, %s] of the training images' values of variable \"%.200s\"",
                    RealText(bd.value[b]).s, rescaledVariable(in, v) ? " after rescaling" : "", RealText(smallest).s,
                    RealText(largest).s, varNameOf(r.simImage, v));
    }
  if (dtype == 0) {
    for (int b = 0; b < nblock; b++) {
      target[b] = bd.value[b];
      for (int t = 0; t < nti; t++) r.blockTolLow[t][v][b] = r.blockTolHigh[t][v][b] = bd.tolerance[b];
    }
    return 0;
  }
  if (enumValue(in->normalizingType) != NORMALIZING_LINEAR) return -kErrBlockDataUseBlockData;
  const real a = 1.0 / (largest - smallest);
  for (int b = 0; b < nblock; b++) {
    target[b] = a * bd.value[b] - a * smallest;
    for (int t = 0; t < nti; t++) r.blockTolLow[t][v][b] = 2.0 * a * bd.tolerance[b];
  }
  return 0;
}

// The lag box of block b relative to its first node, and the offset of each of its nodes in a
// training image of row length tnx and layer size tnxy.
struct BlockShape {
  int minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
};
BlockShape blockShape(const ZARN_BLOCKDATA &bd, int b, int tnx, int tnxy, int *offset) {
  BlockShape s;
  for (int k = 0; k < bd.nnode[b]; k++) {
    const int dx = bd.ix[b][k] - bd.ix[b][0], dy = bd.iy[b][k] - bd.iy[b][0], dz = bd.iz[b][k] - bd.iz[b][0];
    s.minX = dx < s.minX ? dx : s.minX;
    s.maxX = dx > s.maxX ? dx : s.maxX;
    s.minY = dy < s.minY ? dy : s.minY;
    s.maxY = dy > s.maxY ? dy : s.maxY;
    s.minZ = dz < s.minZ ? dz : s.minZ;
    s.maxZ = dz > s.maxZ ? dz : s.maxZ;
    offset[k] = dx + tnx * dy + tnxy * dz;
  }
  return s;
}

// Records in work the mean and deviation of the informed values of the n block nodes at each
// of `visits` positions of the Wx by Wy by Wz window of image values tval, from position pos
// on by steps of stride; the count recorded.
int64_t blockMoments(const real *tval, int tnx, int tnxy, const BlockShape &s, int n, int Wx, int Wy, int64_t N,
                     int64_t visits, int64_t pos, int64_t stride, BlockSpreadWork &work) {
  int64_t K = 0;
  for (int64_t q = 0; q < visits; q++) {
    const int64_t cx = pos % Wx, cy = (pos / Wx) % Wy, cz = pos / ((int64_t)Wx * Wy);
    const int64_t first = (cx - s.minX) + tnx * (cy - s.minY) + (int64_t)tnxy * (cz - s.minZ);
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
  return K;
}

// The spread of block b of variable v over training image t, and the split of its tolerance
// interval: the form decides what a vanishing weight sum means. 0, kSpreadFellBack when the
// interval is split evenly for want of blocks near the target, or a negative code.
template <class Form>
int blockSpread(const Form &form, const BlockRun &r, int v, int t, int b, BlockSpreadWork &work, ZARN_RANDCONTEXT *rc) {
  int err;  // the OpenMP form runs this on several threads at once
  const ZARN_BLOCKDATA &bd = r.in->blockData[v];
  const ZARN_IMAGE &T = r.trainImage[t];
  const int tnx = T.grid->nx, tny = T.grid->ny, tnz = T.grid->nz, tnxy = T.grid->nxy;
  const real *tval = T.var + (int64_t)v * T.grid->nxyz;
  real &low = r.blockTolLow[t][v][b], &high = r.blockTolHigh[t][v][b];
  real &sdOut = r.blockSD[t][v][b];
  const real target = r.blockTarget[v][b];
  const int n = bd.nnode[b], nsampleMax = r.nsampleMax;
  auto evenSplit = [&]() {
    sdOut = r.tiSD[t][v];
    high = low = 0.5 * low;
  };
  const BlockShape s = blockShape(bd, b, tnx, tnxy, work.offset.get());
  const int Wx = tnx - (s.maxX - s.minX), Wy = tny - (s.maxY - s.minY), Wz = tnz - (s.maxZ - s.minZ);
  // a block larger than the image
  if (Wx < 1 || Wy < 1 || Wz < 1) {
    evenSplit();
    return 0;
  }
  // the positions: the generator draws within the int range, a larger window is visited in
  // order
  const int64_t N = (int64_t)Wx * Wy * Wz;
  const bool sampled = nsampleMax > 0 && N > nsampleMax && N <= INT32_MAX;
  const int64_t visits = nsampleMax > 0 && N > nsampleMax ? nsampleMax : N;
  if ((err = work.reserve(visits))) return err;
  if ((err = form.abortedInside(r.pm))) return err;
  int64_t pos = 0, stride = 1;
  if (sampled) {
    ZARNDoubleRand(t + 1, rc);
    const int Ni = (int)N;
    stride = zarn::detail::sim::drawStride(Ni, nsampleMax, Wx, Wy, Wz, rc);
    pos = intRand(0, Ni, rc);
  }
  const int64_t K = blockMoments(tval, tnx, tnxy, s, n, Wx, Wy, N, visits, pos, stride, work);
  if (K == 0) {
    evenSplit();
    return 0;
  }
  // bandwidth of the kernel over the recorded means
  real mu, sigmaM, Q;
  meanAndDeviation(work.mean.get(), K, &mu, &sigmaM);
  if ((err = ZARNComputeIQRofReal((int)K, work.mean.get(), &Q))) return err;
  if ((err = form.abortedInside(r.pm))) return err;
  const real spread = sigmaM < Q / 1.34 ? sigmaM : Q / 1.34;
  const real hh = 0.9 * spread * pow((real)K, -0.2);
  const real h = hh > 1e-4 ? hh : 1e-4;
  // deviation of the blocks whose mean is near the target
  real sw = 0.0, sws = 0.0;
  for (int64_t j = 0; j < K; j++) {
    const real z = (work.mean[j] - target) / h;
    const real wj = exp(-0.5 * (z * z));
    sw += wj;
    sws += wj * work.sd[j];
  }
  // No training-image block mean near the target (the weighted quotient would be 0/0), or
  // every recorded mean the same (the split would divide by a zero spread): the spread falls
  // back to the image's deviation and the interval is split evenly. The OpenMP form fails
  // instead where the weights vanish.
  if (sw < Form::kMinWeightSum && !Form::kFallBack) return -kErrBlockDataComputationLocalStandard;
  if (sw < Form::kMinWeightSum || !(sigmaM > 0.0)) {
    evenSplit();
    return kSpreadFellBack;
  }
  sdOut = sws / sw;
  // split of the interval: its mean under N(mu, sigmaM^2) is the target
  const real w = low;
  if (fabs(w) < 1e-10) {
    low = high = 0.0;
    return 0;
  }
  const real L = zarn::detail::sim::optimalLowerWidth(target, mu, sigmaM, w);
  high = w - L;
  low = L;
  return 0;
}

// The block data of variable v: its arrays, the blocks of its nodes, the sums of its
// conditioning data, its targets and tolerances, and the spread of the training-image blocks.
template <class Form>
int prepareVariable(const Form &form, const BlockRun &r, int v) {
  const ZARN_BLOCKDATA &bd = r.in->blockData[v];
  const int nblock = bd.nblock, nti = r.in->ntrainImage;
  if (nblock < 1 || bd.nnode == nullptr) return -kErrMemoryNotAllocated;
  int64_t npair = 0;
  int maxNode = 0;
  for (int b = 0; b < nblock; b++) {
    npair += bd.nnode[b];
    if (bd.nnode[b] > maxNode) maxNode = bd.nnode[b];
  }
  if (npair > INT32_MAX) return -kErrMemoryAllocationMalloc;
  int err;
  if ((err = allocVariableArrays(r, v, nblock, npair))) return err;
  if ((err = blocksOfNodes(r, v, bd))) return err;
  const int64_t nxyz = r.simImage->grid->nxyz;
  sumConditioningData(r.simImage->var + (int64_t)v * nxyz, r.nodeStatus + (int64_t)v * nxyz, nxyz, r.blockNodeStart[v],
                      r.blockNodeList[v], r.blockSum[v], r.blockCount[v]);
  bool relative;
  if ((err = targetsInWorkingUnits(r, v, bd, &relative))) return err;
  if (relative) return 0;
  auto allocSpread = [&](int t) -> int {
    int e;
    if ((e = allocInto(&r.blockSD[t][v], nblock, r.pm))) return e;
    fill(r.blockSD[t][v], nblock, 0.0);
    const ZARN_IMAGE &T = r.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr) return -kErrMemoryNotAllocated;
    return 0;
  };
  auto spread = [&](int t, int b, BlockSpreadWork &work, ZARN_RANDCONTEXT *rc) -> int {
    return blockSpread(form, r, v, t, b, work, rc);
  };
  SpreadAt at;
  err = form.spreads(nti, nblock, maxNode, allocSpread, spread, &at);
  if (err != -kErrBlockDataComputationLocalStandard || at.b < 0) return err;
  // recorded here, on the calling thread, for the block the threads met first
  FieldScope block("blockData", v);
  return refuse(err, {"value", at.b}, "is %s%s, a mean that no block of its shape in trainImage[%d] comes near",
                RealText(bd.value[at.b]).s, rescaledVariable(r.in, v) ? " after rescaling" : "", at.t);
}

// The block-data preparation over the arguments of the list, the spreads in the given form.
template <class Form>
int prepareListedBlockData(ZARN_PARAMS(ZARN_SIM_PREPARE_BLOCK_DATA), const Form &form) {
  (void)callback;  // the form carries the callback of its warnings
  (void)ignored;
  if (simInput == nullptr || trainImage == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || nodeStatus == nullptr || tiValueRange == nullptr || nTiValue == nullptr ||
      tiValue == nullptr || tiSD == nullptr || blockTarget == nullptr || blockTolLow == nullptr ||
      blockTolHigh == nullptr || blockSum == nullptr || blockCount == nullptr || blockNodeStart == nullptr ||
      blockNodeList == nullptr || blockSD == nullptr || simInput->blockData == nullptr ||
      simInput->relativeDistanceFlag == nullptr || simInput->distanceType == nullptr)
    return -kErrMemoryNotAllocated;
  BlockRun r{};
  r.in = simInput;
  r.trainImage = trainImage;
  r.simImage = simImage;
  r.nodeStatus = nodeStatus;
  r.tiValueRange = tiValueRange;
  r.nTiValue = nTiValue;
  r.tiValue = tiValue;
  r.tiSD = tiSD;
  r.blockTarget = blockTarget;
  r.blockTolLow = blockTolLow;
  r.blockTolHigh = blockTolHigh;
  r.blockSum = blockSum;
  r.blockCount = blockCount;
  r.blockNodeStart = blockNodeStart;
  r.blockNodeList = blockNodeList;
  r.blockSD = blockSD;
  r.nsampleMax = nsampleMax;
  r.pm = monitor;
  for (int v = 0; v < simImage->nvar; v++) {
    if (simInput->blockData[v].blockDataUsage == 0) continue;
    int err;
    if ((err = prepareVariable(form, r, v))) return err;
  }
  return 0;
}

}  // namespace

template <class Form>
int prepareBlockData(const Form &form, const simdrv::BlockDataArgs &a) {
  return a.pass(prepareListedBlockData<Form>, form);
}

template int prepareBlockData(const SerialBlockSpreads &, const simdrv::BlockDataArgs &);
template int prepareBlockData(const OmpBlockSpreads &, const simdrv::BlockDataArgs &);

}  // namespace zarn::detail

extern "C" {

int ZARNSimPrepareBlockData(ZARN_PARAMS(ZARN_SIM_PREPARE_BLOCK_DATA)) {
  zarn::detail::RefusalCall call;
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  zarn::detail::BlockSpreadWork work;
  const zarn::detail::SerialBlockSpreads form{monitor, callback, &rc, &work};
  using zarn::detail::simdrv::BlockDataArgs;
  return zarn::detail::prepareBlockData(form, BlockDataArgs::of(ZARN_ARGS(ZARN_SIM_PREPARE_BLOCK_DATA)));
}

int ZARNSimPrepareBlockDataInitialSim(ZARN_SIMINPUT *simInput, ZARN_IMAGE *simImage, int *nodeStatus,
                                      int **blockNodeStart, int **blockNodeList, real **blockSum, int **blockCount,
                                      ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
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
