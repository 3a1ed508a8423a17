// The OpenMP single-grid simulation kernels: the arguments checked, then the OpenMP frame of
// the node core on the simulation grid with the settings of the simulation input. The twin
// that draws homothety and rotation per candidate runs the same frame with the node-parallel
// phase only.
#include "sim/omp_sim_kernel.h"
#include "sim/omp_sim_kernel_internal.hpp"

#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"
#include "sim/sim_kernel_internal.hpp"

using namespace zarn::codes;

int zarn::detail::sim::ompSimOneReal(bool variableTransform, ZARN_OMP_SIM_ONE_REAL_PARAMS) {
  if (simInput == nullptr) return -kErrSimInputNull;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  const KernelArgs a{ZARN_SIM_ONE_REAL_ARGS};
  int err;
  if ((err = checkKernelArgs(a, variableTransform)) != 0) return err;
  if (tiNodeMissingCount == nullptr) return -kErrMemoryNotAllocated;
  const LevelSettings ls = settingsOf(*simInput);
  const bool vectorMain = ls.vectorPath;
  const int mainLength = vectorMain ? vectorPathLength : pathLength;
  const int mainStart = vectorMain ? vectorPathStart : pathStart;
  // a probability constraint by rejection draws per candidate: it cannot share a scan (the twin
  // that draws its transforms shares none)
  if (!variableTransform && probabilityConstraintUsed && simInput->softProbability != nullptr &&
      scanParallelCount > mainStart && mainStart < mainLength)
    for (int v = 0; v < simImage->nvar; v++)
      if (simInput->softProbability[v].probabilityConstraintUsage == 3)
        return -kErrLocalProbabilityConstraintBasedRejection;
  OmpRun run;
  run.nth = nth;
  run.scanParallelCount = scanParallelCount;
  run.globalPdfSyncFlag = globalPdfSyncFlag != 0;
  run.globalPdfSyncNodePath = globalPdfSyncNodePath;
  return runOmpKernel(a, ls, variableTransform, WalkProgress{}, run);
}

extern "C" int ZARNOMPSimOneReal(ZARN_OMP_SIM_ONE_REAL_PARAMS) {
  return zarn::detail::sim::ompSimOneReal(false, ZARN_OMP_SIM_ONE_REAL_ARGS);
}
