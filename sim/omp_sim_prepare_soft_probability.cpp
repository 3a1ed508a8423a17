// OpenMP twin of the probability-constraint preparation: the same class maps and proportions,
// then the optimal target intervals over classes, table entries and nodes shared among the
// threads.
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"

using namespace zarn::codes;

extern "C" {

int ZARNOMPSimPrepareSoftProbability(ZARN_PARAMS(ZARN_OMP_SIM_PREPARE_SOFT_PROBABILITY)) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  using namespace zarn::detail::simdrv;
  const SoftProbabilityArgs a = ompSoftProbabilityArgs(ZARN_ARGS(ZARN_OMP_SIM_PREPARE_SOFT_PROBABILITY));
  return zarn::detail::prepareSoftProbability(zarn::detail::OmpSplit{nth}, a);
}

}  // extern "C"
