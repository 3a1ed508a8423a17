// The body both OpenMP single-grid kernels share: the plain kernel maps the event lags once per
// node, its twin draws homothety and rotation per candidate.
#ifndef ZARN_OMP_SIM_KERNEL_INTERNAL_HPP
#define ZARN_OMP_SIM_KERNEL_INTERNAL_HPP

#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"
#include "sim/omp_sim_kernel.h"

namespace zarn::detail::sim {

// Simulates one realization with the arguments a and run.nth threads (the scan-parallel
// positions and the synchronisation points of run): the plain OpenMP kernel, or with
// variableTransform its twin that draws the homothety and the rotation per candidate
// (node-parallel only).
int ompSimOneReal(bool variableTransform, const KernelArgs &a, const OmpRun &run);

// The same from the parameter list of the exported OpenMP kernels, packed by name; claimedHook,
// when given, is called by a thread with each path position it claims.
int ompSimOneRealOfList(bool variableTransform, ZARN_PARAMS(ZARN_OMP_KERNEL_ARGS), PositionHook claimedHook = nullptr);

}  // namespace zarn::detail::sim

#endif
