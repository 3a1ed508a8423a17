// The serial single-grid kernel that draws homothety and rotation per candidate: the body of
// the plain kernel with the per-candidate transform of the node core.
#include "sim/sim_kernel.h"
#include "core/refusal_site.hpp"
#include "sim/sim_kernel_internal.hpp"

extern "C" int ZARNSimOneRealWithVariableTransform(ZARN_PARAMS(ZARN_KERNEL_ARGS)) {
  zarn::detail::RefusalCall call;
  return zarn::detail::sim::simOneRealOfList(zarn::detail::SimForm::serial(true), ZARN_ARGS(ZARN_KERNEL_ARGS));
}
