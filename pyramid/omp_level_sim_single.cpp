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

namespace {

// Simulates one level by itself with nth threads; with variableTransform the twin that draws
// homothety and rotation per candidate.
int ompSimSingleLevel(bool variableTransform, ZARN_LEVEL_SINGLE_PARAMS, int nth) {
  KernelArgs a;
  LevelSettings ls;
  int err;
  if ((err = singleLevelSetup(variableTransform, nth, a, ls, ZARN_LEVEL_SINGLE_ARGS)) != 0) return err;
  OmpRun run;
  run.nth = nth;
  return runOmpKernel(a, ls, variableTransform, WalkProgress{nnodeDone, nnodeTotal}, run);
}

}  // namespace

}  // namespace zarn::detail::pyramid

extern "C" int ZARNOMPSimPyramidSingleLevel(ZARN_LEVEL_SINGLE_PARAMS, int nth) {
  return zarn::detail::pyramid::ompSimSingleLevel(false, ZARN_LEVEL_SINGLE_ARGS, nth);
}

extern "C" int ZARNOMPSimPyramidSingleLevelWithVariableTransform(ZARN_LEVEL_SINGLE_PARAMS, int nth) {
  return zarn::detail::pyramid::ompSimSingleLevel(true, ZARN_LEVEL_SINGLE_ARGS, nth);
}
