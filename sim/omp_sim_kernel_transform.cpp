// The OpenMP single-grid kernel that draws homothety and rotation per candidate: the body of the
// plain OpenMP kernel with the per-candidate transform of the node core.
#include "sim/omp_sim_kernel.h"
#include "core/refusal_site.hpp"
#include "sim/omp_sim_kernel_internal.hpp"

extern "C" int ZARNOMPSimOneRealWithVariableTransform(ZARN_PARAMS(ZARN_OMP_KERNEL_ARGS)) {
  zarn::detail::RefusalCall call;
  return zarn::detail::sim::ompSimOneRealOfList(zarn::detail::SimForm::omp(true, nth), ZARN_ARGS(ZARN_OMP_KERNEL_ARGS));
}
