// The body both OpenMP single-grid kernels share: the plain kernel maps the event lags once per
// node, its twin draws homothety and rotation per candidate.
#ifndef ZARN_OMP_SIM_KERNEL_INTERNAL_HPP
#define ZARN_OMP_SIM_KERNEL_INTERNAL_HPP

#include "core/forms.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"
#include "sim/omp_sim_kernel.h"

namespace zarn::detail::sim {

// Simulates one realization with the checked arguments a on the OpenMP form's threads (the
// scan-parallel positions and the synchronisation points of run; its thread count is the
// form's): the plain OpenMP kernel, or with form.transforms its twin that draws the homothety and
// the rotation per candidate (node-parallel only).
int ompSimOneReal(SimForm form, const KernelArgs &a, const OmpRun &run);

// The same from the parameter list of the exported OpenMP kernels, packed by name and checked,
// in the OpenMP form on the list's thread count, with what a test plants in the walk.
int ompSimOneRealOfList(SimForm form, ZARN_PARAMS(ZARN_OMP_KERNEL_ARGS), const WalkSeams &seams = WalkSeams{});

}  // namespace zarn::detail::sim

#endif
