// The serial single-grid simulation kernel: its arguments checked at the export, then the
// serial frame of the node core with the settings of the simulation input.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

int zarn::detail::sim::serialSimOneReal(SimForm form, const KernelArgs &a, const WalkSeams &seams) {
  OmpRun run;
  run.seams = seams;
  return runGridFrame(form, a, nullptr, WalkProgress{}, run);
}

int zarn::detail::sim::simOneRealOfList(SimForm form, ZARN_PARAMS(ZARN_KERNEL_ARGS), const WalkSeams &seams) {
  const KernelArgs a = KernelArgs::of(ZARN_ARGS(ZARN_KERNEL_ARGS));
  if (a.simInput == nullptr) return -kErrSimInputNull;
  if (int e = checkKernelArgs(a, form.transforms)) return e;
  return serialSimOneReal(form, a, seams);
}

extern "C" int ZARNSimOneReal(ZARN_PARAMS(ZARN_KERNEL_ARGS)) {
  zarn::detail::RefusalCall call;
  return simOneRealOfList(zarn::detail::SimForm::serial(false), ZARN_ARGS(ZARN_KERNEL_ARGS));
}
