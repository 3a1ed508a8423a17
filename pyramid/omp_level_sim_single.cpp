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

int ompSimSingleLevel(bool variableTransform, const SingleLevelArgs &p, int nth) {
  KernelArgs a;
  LevelSettings ls;
  int err;
  if ((err = singleLevelSetup(variableTransform, nth, a, ls, p)) != 0) return err;
  OmpRun run;
  run.nth = nth;
  return runOmpKernel(a, ls, variableTransform, WalkProgress{p.nnodeDone, p.nnodeTotal}, run);
}

}  // namespace zarn::detail::pyramid

using zarn::detail::pyramid::SingleLevelArgs;

extern "C" int ZARNOMPSimPyramidSingleLevel(ZARN_PARAMS(ZARN_LEVEL_SINGLE), int nth) {
  return zarn::detail::pyramid::ompSimSingleLevel(false, SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)), nth);
}

extern "C" int ZARNOMPSimPyramidSingleLevelWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_SINGLE), int nth) {
  return zarn::detail::pyramid::ompSimSingleLevel(true, SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)), nth);
}
