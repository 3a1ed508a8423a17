// The OpenMP all-levels simulators of a pyramid run: the serial simulators' checks, set-up and
// post-processing loop, with the threads claiming the positions of the level sequence.
#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "pyramid/level_sim_all_internal.hpp"

extern "C" int ZARNOMPSimPyramidAllLevelOneByOne(ZARN_LEVEL_ALL_PARAMS, int nth) {
  zarn::detail::RefusalCall call;
  return zarn::detail::guarded(-zarn::codes::kErrMemoryAllocationMalloc, [&] {
    return zarn::detail::pyramid::exportedAllLevels(zarn::detail::SimForm::omp(false, nth),
                                                    zarn::detail::pyramid::AllLevelArgs::of(ZARN_LEVEL_ALL_ARGS));
  });
}

extern "C" int ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform(ZARN_LEVEL_ALL_PARAMS, int nth) {
  zarn::detail::RefusalCall call;
  return zarn::detail::guarded(-zarn::codes::kErrMemoryAllocationMalloc, [&] {
    return zarn::detail::pyramid::exportedAllLevels(zarn::detail::SimForm::omp(true, nth),
                                                    zarn::detail::pyramid::AllLevelArgs::of(ZARN_LEVEL_ALL_ARGS));
  });
}
