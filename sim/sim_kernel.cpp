// The serial single-grid simulation kernel: its arguments checked, then the serial frame of
// the node core with the settings of the simulation input.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

#include "core/error_codes.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/serial_kernel.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

int zarn::detail::sim::simOneReal(bool variableTransform, ZARN_SIM_ONE_REAL_PARAMS) {
  if (simInput == nullptr) return -kErrSimInputNull;
  const KernelArgs a{ZARN_SIM_ONE_REAL_ARGS};
  int err;
  if ((err = checkKernelArgs(a, variableTransform)) != 0) return err;
  return runSerialKernel(a, settingsOf(*simInput), variableTransform, WalkProgress{});
}

extern "C" int ZARNSimOneReal(ZARN_SIM_ONE_REAL_PARAMS) { return simOneReal(false, ZARN_SIM_ONE_REAL_ARGS); }
