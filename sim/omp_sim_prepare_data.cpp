// OpenMP twin of the data preparation: the same checks and statistics on the calling thread,
// every value transform in its own parallel region.
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"

using namespace zarn::codes;

extern "C" {

int ZARNOMPSimPrepareData(ZARN_PARAMS(ZARN_OMP_SIM_PREPARE_DATA)) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  using namespace zarn::detail::simdrv;
  const PrepareDataArgs a = ompPrepareDataArgs(ZARN_ARGS(ZARN_OMP_SIM_PREPARE_DATA));
  return zarn::detail::prepareSimData(zarn::detail::OmpValueTransforms{nth}, a);
}

}  // extern "C"
