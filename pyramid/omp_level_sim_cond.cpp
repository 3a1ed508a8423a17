// The OpenMP level simulators conditioned to a neighbouring level: the checks and the set-up of
// the conditioning level shared with the serial simulators, then the OpenMP frame of the node
// core with its own two-part data event (simulated and conditioning level) per thread.
#include "pyramid/level_sim_internal.hpp"

using zarn::detail::pyramid::simCondToCoarse;
using zarn::detail::pyramid::simCondToFine;

extern "C" int ZARNOMPSimPyramidLevelCondToCoarse(ZARN_LEVEL_HEAD_PARAMS, ZARN_LEVEL_COND_COARSE_PARAMS,
                                                  ZARN_LEVEL_TAIL_PARAMS, int nth) {
  return simCondToCoarse(false, true, nth, ZARN_LEVEL_HEAD_ARGS, ZARN_LEVEL_COND_COARSE_ARGS, ZARN_LEVEL_TAIL_ARGS);
}

extern "C" int ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform(ZARN_LEVEL_HEAD_PARAMS,
                                                                       ZARN_LEVEL_COND_COARSE_PARAMS,
                                                                       ZARN_LEVEL_TAIL_PARAMS, int nth) {
  return simCondToCoarse(true, true, nth, ZARN_LEVEL_HEAD_ARGS, ZARN_LEVEL_COND_COARSE_ARGS, ZARN_LEVEL_TAIL_ARGS);
}

extern "C" int ZARNOMPSimPyramidLevelCondToFine(ZARN_LEVEL_COND_FINE_PARAMS, ZARN_LEVEL_TAIL_PARAMS, int nth) {
  return simCondToFine(false, true, nth, ZARN_LEVEL_COND_FINE_ARGS, ZARN_LEVEL_TAIL_ARGS);
}

extern "C" int ZARNOMPSimPyramidLevelCondToFineWithVariableTransform(ZARN_LEVEL_COND_FINE_PARAMS,
                                                                     ZARN_LEVEL_TAIL_PARAMS, int nth) {
  return simCondToFine(true, true, nth, ZARN_LEVEL_COND_FINE_ARGS, ZARN_LEVEL_TAIL_ARGS);
}
