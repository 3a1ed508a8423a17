// The OpenMP level simulators conditioned to a neighbouring level: the checks and the set-up of
// the conditioning level shared with the serial simulators, then the OpenMP frame of the node
// core with its own two-part data event (simulated and conditioning level) per thread.
#include "core/refusal_site.hpp"
#include "pyramid/level_sim_internal.hpp"

using zarn::detail::SimForm;
using zarn::detail::pyramid::condToCoarseOf;
using zarn::detail::pyramid::condToFineOf;
using zarn::detail::pyramid::exportedCondToCoarse;
using zarn::detail::pyramid::exportedCondToFine;

extern "C" int ZARNOMPSimPyramidLevelCondToCoarse(ZARN_PARAMS(ZARN_LEVEL_COND_TO_COARSE), int nth) {
  zarn::detail::RefusalCall call;
  return exportedCondToCoarse(SimForm::omp(false, nth), condToCoarseOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_COARSE)));
}

extern "C" int ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_COND_TO_COARSE),
                                                                       int nth) {
  zarn::detail::RefusalCall call;
  return exportedCondToCoarse(SimForm::omp(true, nth), condToCoarseOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_COARSE)));
}

extern "C" int ZARNOMPSimPyramidLevelCondToFine(ZARN_PARAMS(ZARN_LEVEL_COND_TO_FINE), int nth) {
  zarn::detail::RefusalCall call;
  return exportedCondToFine(SimForm::omp(false, nth), condToFineOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_FINE)));
}

extern "C" int ZARNOMPSimPyramidLevelCondToFineWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_COND_TO_FINE), int nth) {
  zarn::detail::RefusalCall call;
  return exportedCondToFine(SimForm::omp(true, nth), condToFineOf(ZARN_ARGS(ZARN_LEVEL_COND_TO_FINE)));
}
