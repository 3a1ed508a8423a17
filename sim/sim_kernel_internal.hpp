// The body both serial single-grid kernels share: the plain kernel maps the event lags once
// per node, its twin draws homothety and rotation per candidate.
#ifndef ZARN_SIM_KERNEL_INTERNAL_HPP
#define ZARN_SIM_KERNEL_INTERNAL_HPP

#include "core/forms.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"
#include "sim/sim_kernel.h"

namespace zarn::detail::sim {

// Simulates one realization serially with the checked arguments a: the plain kernel, or with
// form.transforms its twin that draws the homothety and the rotation per candidate.
int serialSimOneReal(SimForm form, const KernelArgs &a, const WalkSeams &seams = WalkSeams{});

// The same from the parameter list of the exported serial kernels, packed by name and checked,
// with what a test plants in the walk.
int simOneRealOfList(SimForm form, ZARN_PARAMS(ZARN_KERNEL_ARGS), const WalkSeams &seams = WalkSeams{});

}  // namespace zarn::detail::sim

#endif
