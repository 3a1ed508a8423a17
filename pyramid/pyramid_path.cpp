// Split of the simulation paths of the pyramid levels into not-simulated, step-A and step-B parts.
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid/pyramid_prepare.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::checked;
using zarn::detail::WorkArray;

// Counts of one split path of one level.
struct SplitCounts {
  // firstB is a position in the path and the others are counts: notSim + stepA equals firstB, and
  // firstB + stepB equals the path length.
  int notSim, stepA, firstB, stepB;
};

// Splits entries 0 .. len - 1 into path: the not-simulated ones in front in increasing order, the
// others from the back; with stepASplit the simulated part is then split again into the
// entries near data (visiting order kept) and the others (from the back).
template <class NotSim, class NearData>
int splitPath(int len, int *path, bool stepASplit, int *work, NotSim notSim, NearData nearData,
              SplitCounts *c) {
  // Both ends move towards each other and meet after len entries, so path ends up as a permutation
  // of 0 to len - 1. With len = 5 and entries 1 and 3 not simulated, it becomes 1, 3, 4, 2, 0.
  int front = 0, back = len - 1;
  for (int e = 0; e < len; e++) {
    if (notSim(e)) path[front++] = e;
    else path[back--] = e;
  }
  c->notSim = c->firstB = front;
  c->stepA = 0;
  c->stepB = len - front;
  // work is not touched on this return, so it may be unallocated when no second split is asked
  // for.
  if (!stepASplit || c->stepB == 0) return 0;
  // The second split writes into the range it reads, hence the copy. If entry 2 alone is near
  // data, 1, 3, 4, 2, 0 becomes 1, 3, 2, 0, 4 with firstB = 3.
  for (int p = front; p < len; p++) work[p - front] = path[p];
  int a = front, b = len - 1;
  for (int p = 0; p < len - front; p++) {
    const int e = work[p];
    if (nearData(e)) path[a++] = e;
    else path[b--] = e;
  }
  c->firstB = a;
  c->stepA = a - front;
  c->stepB = len - a;
  return 0;
}

// Level sequence of mode 3: the step-B count of each level copies of the level, level by level.
int buildLevelSequence(int n, const int *nStepB, int total, int **seq, const ZARN_PROGRESSMONITOR *pm) {
  // total sizes the array and must equal the sum of nStepB over the levels; counts 3 and 1 give 0,
  // 0, 0, 1. When total is below 1, *seq is left as it was.
  if (total < 1) return 0;
  int err;
  int *s = (int *)ZARNMalloc((size_t)total, sizeof(int), &err);
  if ((err = checked(err, pm))) return err;
  *seq = s;
  int p = 0;
  for (int l = 0; l <= n; l++)
    for (int i = 0; i < nStepB[l]; i++) s[p++] = l;
  return 0;
}

// The split over the parameter list, its arguments checked.
int splitPaths(ZARN_PARAMS(ZARN_PYRAMID_PATH_SPLIT)) {
  ZARN_SIMINPUT *in = simInput;
  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  const int n = in->pyramidGeneralParameters->npyramidLevel;
  const int mode = enumValue(in->pyramidGeneralParameters->pyramidSimulationMode);
  const bool hier = mode == PYRAMID_SIM_HIERARCHICAL || mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  const bool vector = in->simAndPathParameters != NULL && in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  int err;
  *totalSim = 0;
  *totalSimVector = 0;
  for (int l = 0; l <= n; l++) {
    const int64_t nxyz = simLevel[l]->grid->nxyz;
    const int nv = nvarLevel[l];
    const int *st = nodeStatus[l];
    const real *mask = in->maskImageFlag ? maskLevel[l]->var : nullptr;
    // Step A exists in the hierarchical modes from level 1 up. Elsewhere all simulated entries
    // count as step B.
    const bool split = hier && l >= 1;
    const int len = pathLength[l];
    WorkArray<int> work;
    if (split && len > 0 && (err = checked(work.alloc((size_t)len), pm))) return err;
    SplitCounts c;
    // Status 0 or a zero mask value takes an entry out of the simulation, and a negative status
    // sends it to step A. The mask covers the nodes of one variable, so e is reduced modulo nxyz:
    // with 100 nodes, entry 205 tests mask node 5.
    splitPath(
        len, path[l], split, work.get(),
        [&](int e) { return st[e] == 0 || (mask != nullptr && mask[e % nxyz] == 0.0); },
        [&](int e) { return st[e] < 0; }, &c);
    nNotSim[l] = c.notSim;
    nStepA[l] = c.stepA;
    firstStepB[l] = c.firstB;
    nStepB[l] = c.stepB;
    *totalSim += c.stepA + c.stepB;

    // Without vector simulation the vector counts are set to 0, so later readers find defined
    // values.
    if (!vector) {
      nNotSimVector[l] = nStepAVector[l] = firstStepBVector[l] = nStepBVector[l] = 0;
      continue;
    }
    if (vectorPathLength == NULL || vectorPath == NULL) return -kErrMemoryNotAllocated;
    const int vlen = vectorPathLength[l];
    WorkArray<int> vwork;
    if (split && vlen > 0 && (err = checked(vwork.alloc((size_t)vlen), pm))) return err;
    // Here an entry is a node with all its variables. It is left out when it is masked or when all
    // its statuses are 0, and it goes to step A as soon as one variable has a negative status.
    splitPath(
        vlen, vectorPath[l], split, vwork.get(),
        [&](int j) {
          if (mask != nullptr && mask[j] == 0.0) return true;
          for (int u = 0; u < nv; u++)
            if (st[u * nxyz + j] != 0) return false;
          return true;
        },
        [&](int j) {
          for (int u = 0; u < nv; u++)
            if (st[u * nxyz + j] < 0) return true;
          return false;
        },
        &c);
    nNotSimVector[l] = c.notSim;
    nStepAVector[l] = c.stepA;
    firstStepBVector[l] = c.firstB;
    nStepBVector[l] = c.stepB;
    *totalSimVector += c.stepA + c.stepB;
  }
  // split is false in this mode, so step A is empty and the step-B counts add up to the totals
  // passed here.
  if (mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE) {
    if (levelSequence == NULL || (vector && levelSequenceVector == NULL)) return -kErrMemoryNotAllocated;
    if ((err = buildLevelSequence(n, nStepB, *totalSim, levelSequence, pm))) return err;
    if (vector && (err = buildLevelSequence(n, nStepBVector, *totalSimVector, levelSequenceVector, pm))) return err;
  }
  return 0;
}

}  // namespace

// Skips the pointer tests of the exported function, so the caller must have made sure of them.
int zarn::detail::splitLevelPaths(const PathSplitArgs &a) { return a.pass(splitPaths); }

// The vector paths and level sequences are not tested here, because whether they are needed
// depends on the simulation type and mode; splitPaths tests them when it gets to them.
extern "C" int ZARNSimPrepareSimulationPathPyramid(ZARN_PARAMS(ZARN_PYRAMID_PATH_SPLIT)) {
  zarn::detail::RefusalCall call;
  ZARN_SIMINPUT *in = simInput;
  if (in == NULL || in->pyramidGeneralParameters == NULL || simLevel == NULL || nodeStatus == NULL ||
      nvarLevel == NULL || pathLength == NULL || path == NULL || nNotSim == NULL || nStepA == NULL ||
      firstStepB == NULL || nStepB == NULL || nNotSimVector == NULL || nStepAVector == NULL ||
      firstStepBVector == NULL || nStepBVector == NULL || totalSim == NULL || totalSimVector == NULL ||
      (in->maskImageFlag && maskLevel == NULL))
    return -kErrMemoryNotAllocated;
  return splitPaths(ZARN_ARGS(ZARN_PYRAMID_PATH_SPLIT));
}
