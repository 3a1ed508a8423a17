// The OpenMP single-grid kernel that draws homothety and rotation per candidate: the body of the
// plain OpenMP kernel with the per-candidate transform of the node core.
#include "sim/omp_sim_kernel.h"
#include "sim/omp_sim_kernel_internal.hpp"

extern "C" int ZARNOMPSimOneRealWithVariableTransform(ZARN_OMP_SIM_ONE_REAL_PARAMS) {
  return zarn::detail::sim::ompSimOneReal(true, ZARN_OMP_SIM_ONE_REAL_ARGS);
}
