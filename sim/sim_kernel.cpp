// The serial single-grid simulation kernel: its arguments checked, then the serial frame of
// the node core with the settings of the simulation input.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

#include "core/error_codes.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/serial_kernel.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

int zarn::detail::sim::simOneReal(bool variableTransform, const KernelArgs &a) {
  if (a.simInput == nullptr) return -kErrSimInputNull;
  int err;
  if ((err = checkKernelArgs(a, variableTransform)) != 0) return err;
  return runSerialKernel(a, settingsOf(*a.simInput), variableTransform, WalkProgress{});
}

int zarn::detail::sim::simOneRealOfList(bool variableTransform, ZARN_PARAMS(ZARN_KERNEL_ARGS)) {
  const KernelArgs a = KernelArgs::of(ZARN_ARGS(ZARN_KERNEL_ARGS));
  return simOneReal(variableTransform, a);
}

extern "C" int ZARNSimOneReal(ZARN_PARAMS(ZARN_KERNEL_ARGS)) {
  return simOneRealOfList(false, ZARN_ARGS(ZARN_KERNEL_ARGS));
}
