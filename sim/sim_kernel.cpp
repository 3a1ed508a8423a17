// The serial single-grid simulation kernel: its arguments checked, then the serial frame of
// the node core with the settings of the simulation input.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

#include "core/error_codes.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/serial_kernel.hpp"
#include "sim/omp_sim_kernel_internal.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

int zarn::detail::sim::simOneReal(SimForm form, const KernelArgs &a, const OmpRun &run) {
  if (form.parallel) return ompSimOneReal(form, a, run);
  if (a.simInput == nullptr) return -kErrSimInputNull;
  int err;
  if ((err = checkKernelArgs(a, form.transforms)) != 0) return err;
  return runSerialKernel(a, settingsOf(*a.simInput), form, WalkProgress{}, nullptr, run.seams);
}

int zarn::detail::sim::simOneRealOfList(SimForm form, ZARN_PARAMS(ZARN_KERNEL_ARGS), const WalkSeams &seams) {
  const KernelArgs a = KernelArgs::of(ZARN_ARGS(ZARN_KERNEL_ARGS));
  OmpRun run;
  run.seams = seams;
  return simOneReal(form, a, run);
}

extern "C" int ZARNSimOneReal(ZARN_PARAMS(ZARN_KERNEL_ARGS)) {
  return simOneRealOfList(zarn::detail::SimForm::serial(false), ZARN_ARGS(ZARN_KERNEL_ARGS));
}
