// The OpenMP single-level simulators of a pyramid run: the exported twins of the serial
// simulators, which run the same body in the OpenMP form.
#include "core/refusal_site.hpp"
#include "pyramid/level_sim_internal.hpp"

using zarn::detail::SimForm;
using zarn::detail::pyramid::SingleLevelArgs;

extern "C" int ZARNOMPSimPyramidSingleLevel(ZARN_PARAMS(ZARN_LEVEL_SINGLE), int nth) {
  zarn::detail::RefusalCall call;
  return zarn::detail::pyramid::exportedSingleLevel(SimForm::omp(false, nth),
                                                    SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}

extern "C" int ZARNOMPSimPyramidSingleLevelWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_SINGLE), int nth) {
  zarn::detail::RefusalCall call;
  return zarn::detail::pyramid::exportedSingleLevel(SimForm::omp(true, nth),
                                                    SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}
