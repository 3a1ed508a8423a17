// The OpenMP single-level simulators of a pyramid run: the arguments and the level's settings
// checked as for the serial simulators, then the OpenMP frame of the node core on the level
// image with the level's flag codes.
#include "pyramid/level_sim_internal.hpp"

#include "core/error_codes.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

namespace zarn::detail::pyramid {

int ompSimSingleLevel(SimForm form, const SingleLevelArgs &p) {
  KernelArgs a;
  LevelSettings ls;
  int err;
  if ((err = singleLevelSetup(form, a, ls, p)) != 0) return err;
  return runOmpKernel(a, ls, form, WalkProgress{p.nnodeDone, p.nnodeTotal}, OmpRun{});
}

}  // namespace zarn::detail::pyramid

using zarn::detail::SimForm;
using zarn::detail::pyramid::SingleLevelArgs;

extern "C" int ZARNOMPSimPyramidSingleLevel(ZARN_PARAMS(ZARN_LEVEL_SINGLE), int nth) {
  return zarn::detail::pyramid::exportedSingleLevel(SimForm::omp(false, nth),
                                                    SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}

extern "C" int ZARNOMPSimPyramidSingleLevelWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_SINGLE), int nth) {
  return zarn::detail::pyramid::exportedSingleLevel(SimForm::omp(true, nth),
                                                    SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}
