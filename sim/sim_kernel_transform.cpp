// The serial single-grid kernel that draws homothety and rotation per candidate: the body of
// the plain kernel with the per-candidate transform of the node core.
#include "sim/sim_kernel.h"
#include "sim/sim_kernel_internal.hpp"

extern "C" int ZARNSimOneRealWithVariableTransform(ZARN_SIM_ONE_REAL_PARAMS) {
  return zarn::detail::sim::simOneReal(true, ZARN_SIM_ONE_REAL_ARGS);
}
