// The body both serial single-grid kernels share: the plain kernel maps the event lags once
// per node, its twin draws homothety and rotation per candidate.
#ifndef ZARN_SIM_KERNEL_INTERNAL_HPP
#define ZARN_SIM_KERNEL_INTERNAL_HPP

#include "core/forms.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"
#include "sim/sim_kernel.h"

namespace zarn::detail::sim {

// Simulates one realization with the arguments a in the given form: serially, or by the OpenMP
// kernel on the form's threads with what else only a threaded run is given in run; the plain
// kernel, or with form.transforms its twin that draws the homothety and the rotation per candidate.
int simOneReal(SimForm form, const KernelArgs &a, const OmpRun &run = OmpRun{});

// The same from the parameter list of the exported serial kernels, packed by name, with what a
// test plants in the walk.
int simOneRealOfList(SimForm form, ZARN_PARAMS(ZARN_KERNEL_ARGS), const WalkSeams &seams = WalkSeams{});

}  // namespace zarn::detail::sim

#endif
