// The single-level simulators of a pyramid run: the skip counts and the level's settings
// checked, then the frame of the node core in the call's form on the level image with the
// level's flag codes.
#include "pyramid/level_sim_internal.hpp"

#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "nodecore/kernel_setup.hpp"
#include "nodecore/omp_frame.hpp"

using namespace zarn::codes;
using namespace zarn::detail::sim;

namespace zarn::detail::pyramid {

// A checked variable with no neighbour to take, a training image without an informed value of
// a simulated variable, or (variable-vector path) without a node informed everywhere.
int checkLevel(const KernelArgs &a, const LevelSettings &ls) {
  const int nvar = a.simImage->nvar;
  for (int v = ls.nskipCheck; v < nvar; v++) {
    if (ls.nneighboringNode[v] < 1) return -kErrInvalidMaximalNumberNeighboringNodesSmall;
    if (ls.npostProcessingPathMax != 0 && ls.postProcessingNneighboringNode[v] < 1)
      return -kErrPostProcessingInvalidMaximalNumberSmall;
  }
  for (int t = 0; t < ls.ntrainImage; t++) {
    const ZARN_IMAGE &T = a.trainImage[t];
    if (T.grid == nullptr || T.var == nullptr || T.nvar != nvar || a.tiMissingCount[t] == nullptr)
      return -kErrMemoryNotAllocated;
    for (int v = ls.nskipPath; v < nvar; v++)
      if (a.tiMissingCount[t][v] >= T.grid->nxyz) return -kErrInvalidTrainingImageNoInformed;
    if (ls.vectorPath && a.tiNodeMissingCount[t] >= T.grid->nxyz) return -kErrInvalidTrainingImageNoNode;
  }
  return 0;
}

int levelHeadCode(const SingleLevelArgs &p) {
  if (p.simInput == nullptr) return -kErrSimInputNull;
  if (p.simImage == nullptr) return -kErrMemoryNotAllocated;
  // the skip counts first, before anything is read or allocated; -3691 wins
  if (p.nskipCheck < 0 || p.nskipCheck > p.nskipPath) return -kErrPyramidSimulationSingleLevelInvalidCheck;
  if (p.nskipPath < 0 || p.nskipPath > p.simImage->nvar - 1) return -kErrPyramidSimulationSingleLevelInvalidPath;
  return 0;
}

int levelArgsPastHead(KernelArgs &a, LevelSettings &ls, const SingleLevelArgs &p) {
  if (p.simInput->simAndPathParameters == nullptr || p.nnodeDone == nullptr) return -kErrMemoryNotAllocated;

  a = KernelArgs{};
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_IMAGES);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_TRANSFORMS);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_STATUS);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_PATHS);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_NEIGHBOURHOOD);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_OFFSETS);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_MEANS);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_MISSING);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_RANDOM);
  ZARN_COPY_ARGS(a, p, ZARN_ARGS_REPORT);

  ls = settingsOf(*p.simInput);
  ls.pdfTrainImage = p.pdfTrainImage;
  ZARN_COPY_ARGS(ls, p, ZARN_LEVEL_SEARCH);
  ls.maxPropInequalityNode = p.maxPropInequalityNode;
  ls.blockData = nullptr;
  ls.nskipPath = p.nskipPath;
  ls.nskipCheck = p.nskipCheck;
  ls.flagRule = FlagCodec::kLevel;
  return 0;
}

int singleLevelSetup(SimForm form, KernelArgs &a, LevelSettings &ls, const SingleLevelArgs &p) {
  int err;
  if ((err = levelArgsPastHead(a, ls, p)) != 0) return err;
  if ((err = drawnRangeCode(form, ls.homothetyUsage, ls.rotationUsage)) != 0) return err;
  if ((err = checkCoreArgs(a, ls, form.transforms)) != 0) return err;
  return checkLevel(a, ls);
}

namespace {

// Simulates the level in the given form, the head of its arguments checked.
int simPastHead(SimForm form, const SingleLevelArgs &p) {
  KernelArgs a;
  LevelSettings ls;
  int err;
  if ((err = singleLevelSetup(form, a, ls, p)) != 0) return err;
  return runGridFrame(form, a, &ls, WalkProgress{p.nnodeDone, p.nnodeTotal}, OmpRun{});
}

}  // namespace

int simSingleLevel(SimForm form, const SingleLevelArgs &p) {
  if (int e = levelHeadCode(p)) return e;
  return simPastHead(form, p);
}

int exportedSingleLevel(SimForm form, const SingleLevelArgs &p) {
  if (int e = levelHeadCode(p)) return e;
  if (int e = threadCountCode(form.threads())) return e;
  return simPastHead(form, p);
}

}  // namespace zarn::detail::pyramid

using zarn::detail::SimForm;
using zarn::detail::pyramid::SingleLevelArgs;

// The exported lists pass their arguments by position to the record of the names below.
extern "C" int ZARNSimPyramidSingleLevel(ZARN_PARAMS(ZARN_LEVEL_SINGLE)) {
  zarn::detail::RefusalCall call;
  return zarn::detail::pyramid::exportedSingleLevel(SimForm::serial(false),
                                                    SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}

extern "C" int ZARNSimPyramidSingleLevelWithVariableTransform(ZARN_PARAMS(ZARN_LEVEL_SINGLE)) {
  zarn::detail::RefusalCall call;
  return zarn::detail::pyramid::exportedSingleLevel(SimForm::serial(true),
                                                    SingleLevelArgs::of(ZARN_ARGS(ZARN_LEVEL_SINGLE)));
}
