// The body both serial single-grid kernels share: the plain kernel maps the event lags once
// per node, its twin draws homothety and rotation per candidate.
#ifndef ZARN_SIM_KERNEL_INTERNAL_HPP
#define ZARN_SIM_KERNEL_INTERNAL_HPP

#include "nodecore/kernel_setup.hpp"
#include "sim/sim_kernel.h"

namespace zarn::detail::sim {

// Simulates one realization with the arguments a: the plain kernel, or with variableTransform
// its twin that draws the homothety and the rotation per candidate.
int simOneReal(bool variableTransform, const KernelArgs &a);

// The same from the parameter list of the exported kernels, packed by name.
int simOneRealOfList(bool variableTransform, ZARN_PARAMS(ZARN_KERNEL_ARGS));

}  // namespace zarn::detail::sim

#endif
