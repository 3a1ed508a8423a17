// The OpenMP single-grid simulation kernels: the arguments checked at the export, then the
// OpenMP frame of the node core on the simulation grid with the settings of the simulation
// input. The twin that draws homothety and rotation per candidate runs the same frame with the
// node-parallel phase only.
#include "sim/omp_sim_kernel.h"
#include "sim/omp_sim_kernel_internal.hpp"

#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"

using namespace zarn::codes;

int zarn::detail::sim::ompSimOneReal(SimForm form, const KernelArgs &a, const OmpRun &run) {
  return runGridFrame(form, a, nullptr, WalkProgress{}, run);
}

namespace {

// The checks of the exported OpenMP kernels on the arguments a and the scan-parallel count.
int ompKernelArgsCode(zarn::detail::SimForm form, const zarn::detail::sim::KernelArgs &a, int scanParallelCount) {
  if (a.simInput == nullptr) return -kErrSimInputNull;
  if (int e = zarn::detail::threadCountCode(form.nth)) return e;
  if (int e = zarn::detail::sim::checkKernelArgs(a, form.transforms)) return e;
  if (a.tiNodeMissingCount == nullptr) return -kErrMemoryNotAllocated;
  const bool vectorMain = a.simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  const int mainLength = vectorMain ? a.vectorPathLength : a.pathLength;
  const int mainStart = vectorMain ? a.vectorPathStart : a.pathStart;
  // a probability constraint by rejection draws per candidate: it cannot share a scan (the twin
  // that draws its transforms shares none)
  if (!form.transforms && a.probabilityConstraintUsed && a.simInput->softProbability != nullptr &&
      scanParallelCount > mainStart && mainStart < mainLength)
    for (int v = 0; v < a.simImage->nvar; v++)
      if (a.simInput->softProbability[v].probabilityConstraintUsage == 3)
        return -kErrLocalProbabilityConstraintBasedRejection;
  return 0;
}

}  // namespace

int zarn::detail::sim::ompSimOneRealOfList(SimForm form, ZARN_PARAMS(ZARN_OMP_KERNEL_ARGS), const WalkSeams &seams) {
  const KernelArgs a = KernelArgs::of(ZARN_ARGS(ZARN_KERNEL_ARGS));
  if (int e = ompKernelArgsCode(form, a, scanParallelCount)) return e;
  OmpRun run;
  run.scanParallelCount = scanParallelCount;
  run.globalPdfSyncFlag = globalPdfSyncFlag != 0;
  run.globalPdfSyncNodePath = globalPdfSyncNodePath;
  run.seams = seams;
  return ompSimOneReal(form, a, run);
}

extern "C" int ZARNOMPSimOneReal(ZARN_PARAMS(ZARN_OMP_KERNEL_ARGS)) {
  zarn::detail::RefusalCall call;
  return zarn::detail::sim::ompSimOneRealOfList(zarn::detail::SimForm::omp(false, nth),
                                                ZARN_ARGS(ZARN_OMP_KERNEL_ARGS));
}
