// The realization loop of the pyramid driver: reseeding, restored data, connecting paths,
// names, the hierarchical modes level by level and the all-levels mode, the expansion of a
// level into the next finer one, the back-transform of level 0 and the outputs of every
// realization.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "analysis/pyramid_kernels.h"
#include "core/abort_check.hpp"
#include "core/error_codes.hpp"
#include "core/image_stats.h"
#include "neighbourhood/paths.h"
#include "pyramid/pyramid_build.h"
#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/pyramid_prepare.h"
#include "sim/sim_connectivity.h"
#include "sim/sim_export_args.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;
using zarn::detail::simdrv::copyVariable;
using zarn::detail::simdrv::realizationFileName;
using zarn::detail::simdrv::wrappedSum;
using zarn::detail::simdrv::writeImageFile;

namespace zarn::detail::pyrdrv {

// Puts one part of the path of level l into its visiting order. The part is sorted first, so the
// order no longer depends on how the split or an earlier realization left it, but on the entries
// and the generator state. first and vectorFirst are positions in the entry path and the node
// path. For other simulation types than the two tested below, the sorted order is final.
int orderPart(PyramidRun &run, int l, int first, int length, int vectorFirst, int vectorLength) {
  int *path = run.lev.path[l], *vpath = run.lev.vectorPath[l];
  std::sort(path + first, path + first + length);
  if (vpath != nullptr) std::sort(vpath + vectorFirst, vpath + vectorFirst + vectorLength);
  const ZARN_SIMANDPATHPARAMETERS *spp = run.in->simAndPathParameters;
  if (spp->simType != SIM_ONE_BY_ONE && spp->simType != SIM_VARIABLE_VECTOR) return 0;
  const bool vector = spp->simType == SIM_VARIABLE_VECTOR;
  if (vector && vpath == nullptr) return 0;
  // One of the two paths is ordered, the node path for vector simulation and the entry path
  // otherwise; the other one stays sorted.
  const int err =
      simdrv::orderPathPart(spp, vector, vector ? vpath + vectorFirst : path + first, vector ? vectorLength : length,
                            run.lev.nodeStatus[l], run.lev.simImage[l]->grid, run.lev.nvar[l], run.rc.get(), run.form);
  return checked(err, run.pm);
}

// Has to run after the last level is simulated and before level 0 is copied to files or to the
// output record.
int backTransformLevelZero(PyramidRun &run) {
  return checked(simdrv::backTransform(run, run.lev.simImage[0], run.level0VarOffset), run.pm);
}

namespace {

const int kRealDigits = ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER;

// Puts the hard data back into the own variables of the level images (level 0 alone when
// connecting paths rebuild the coarser levels); the rest becomes missing.
void restoreHardData(PyramidRun &run) {
  // When connecting paths are used, addConnectingPaths derives the coarser levels from level 0, so
  // restoring them here would be wasted.
  const int last = run.connectingPath ? 0 : run.n;
  for (int l = 0; l <= last; l++) {
    ZARN_IMAGE *img = run.lev.simImage[l];
    const int64_t nxyz = img->grid->nxyz, count = nxyz * run.lev.nvar[l];
    // The own variables of a level come after the expanded ones, so writing starts at
    // varOffset(l).
    real *v = img->var + run.varOffset(l) * nxyz;
    const int *status = run.lev.nodeStatus[l];
    const real *data = run.lev.dataValue[l];
    // k moves on at positions with status 0 alone, so the data must be stored in the order of
    // these positions. Statuses 0, 1, 0 with data 7 and 9 give 7, missing, 9.
    int64_t k = 0;
    for (int64_t t = 0; t < count; t++)
      v[t] = (status[t] == 0 && data != nullptr && k < run.lev.ndata[l]) ? data[k++] : ZARN_MISSING_VALUE;
  }
}

// The connecting paths of this realization as data of level 0, and the coarser levels, their
// weights and their paths rebuilt from it.
int addConnectingPaths(PyramidRun &run) {
  // The order of the steps matters. Level 0 must have its new data before the category indices and
  // the coarser levels are derived from it, and the node statuses must be final before the weight
  // flags and the path split read them. The caller has restored the status and the hard data of
  // level 0 before this.
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  simdrv::ConnectivityWork &cw = run.connect;
  simdrv::ConnectivityJoinArgs a{};
  a.simInput = in;
  a.trainImage = run.lev.trainImage[0];
  a.simImage = run.lev.simImage[0];
  a.varIndexOffset = run.level0VarOffset;
  ZARN_COPY_VIEWS(a, cw, ZARN_CONNECTIVITY_JOIN_WORK);
  a.nodeStatus = run.lev.nodeStatus[0];
  a.randContext = run.rc.get();
  a.monitor = pm;
  a.callback = run.cb;
  int err = a.pass(ZARNSimConnectivityAddConditioningData);
  if ((err = checked(err, pm))) return err;
  // The indices are taken from the image as it is after the connecting data were added, so they
  // have to be computed again for each realization.
  if (run.categoryOrder)
    for (int v = 0; v < run.nvar; v++) {
      if (enumValue(in->pyramidParameters[v].pyramidType) != PYRAMID_CATEGORICAL_TO_CONTINUOUS) continue;
      err = formOf<ZARNGetImageOneVarValueIndex, ZARNOMPGetImageOneVarValueIndex>(run.form)(
          run.lev.simImage[0], run.level0VarOffset + v, run.nTiValue[v], run.tiValue[v], run.simCategoryIndex[v],
          run.form.nth);
      if ((err = checked(err, pm))) return err;
    }
  err = initialContent(initialContentOf(run), run.form);
  if ((err = checked(err, pm))) return err;
  // uniform weights where the power is 0 and the conditioning weight cannot act
  const ZARN_SEARCHNEIGHBORHOODPARAMETERS *snp = in->searchNeighborhoodParameters;
  for (int l = 1; l <= run.n; l++) {
    const int e = run.varOffset(l);
    const int64_t nxyz = run.lev.simImage[l]->grid->nxyz;
    for (int v = 0; v < run.lev.nvar[l]; v++) {
      const int pos = e + v;
      // A status below 1 covers both data (0) and nodes near data (negative). The statuses change
      // with the connecting paths, so the flag cannot be kept from an earlier realization. The
      // scan ends at the first such node.
      bool nearData = false;
      const int *st = run.lev.nodeStatus[l] + v * nxyz;
      for (int64_t j = 0; j < nxyz && !nearData; j++) nearData = st[j] < 1;
      run.lev.searchNeighborhoodWeightUnifFlag[l][pos] =
          (snp[run.lev.neighborhoodIndex[l][pos]].power == 0.0 &&
           (run.lev.conditioningWeightFactor[l][pos] == 1.0 || !nearData))
              ? TRUE
              : FALSE;
    }
  }
  // splitLevelPaths allocates new sequences, so the old ones are freed first. The pointers are
  // also cleared because a total below 1 leaves them unchanged, and they would then point to freed
  // memory.
  ZARNFree(run.levelSequence);
  ZARNFree(run.vectorLevelSequence);
  run.levelSequence = run.vectorLevelSequence = nullptr;
  if ((err = checked(splitLevelPaths(pathSplitOf(run)), pm))) return err;
  // The number of steps follows the new totals, since connecting data change how many entries are
  // left to simulate.
  run.nsimulationStep = run.vector ? run.totalVector : run.totalOneByOne;
  // the construction may have moved level arrays
  return buildLevelViews(run);
}

// The missing flags of the training-image slots that are a level image, as the image now is.
void remeasureSimGridSlots(PyramidRun &run) {
  // Runs right after restoreHardData, when the images hold nothing but hard data and missing
  // values. A node is therefore flagged as soon as one own variable of the level has no datum
  // there. Slots without a flag array are passed over.
  for (int l = 0; l <= run.n; l++) {
    const ZARN_IMAGE *img = run.lev.simImage[l];
    const int64_t nxyz = img->grid->nxyz;
    const real *v = img->var + run.varOffset(l) * nxyz;
    for (int t = 0; t < run.nti; t++) {
      if (!run.simGridTi(t) || run.lev.tiNodeMissingFlag[l] == nullptr || run.lev.tiNodeMissingFlag[l][t] == nullptr)
        continue;
      BOOLEAN *flag = run.lev.tiNodeMissingFlag[l][t];
      // Counted from zero each time, so counts from earlier realizations do not add up.
      int count = 0;
      for (int64_t i = 0; i < nxyz; i++) {
        bool missing = false;
        for (int u = 0; u < run.lev.nvar[l] && !missing; u++) missing = v[u * nxyz + i] == ZARN_MISSING_VALUE;
        if (!missing) continue;
        flag[i] = TRUE;
        count++;
      }
      run.lev.tiNodeMissingCount[l][t] = count;
    }
  }
}

// Every variable of every level image named for realization r.
void nameLevelVariables(PyramidRun &run, int r) {
  // The names are built from the saved base names and not from the current ones; otherwise the
  // suffix of each realization would be added to that of the one before.
  for (int l = 0; l <= run.n; l++) {
    ZARN_IMAGE *img = run.lev.simImage[l];
    for (int v = 0; v < img->nvar; v++)
      snprintf(img->varName[v], ZARN_VARNAME_LENGTH, "%s%s%0*d",
               run.lev.varNameSaved[l] + (size_t)v * ZARN_VARNAME_LENGTH, ZARN_X_SUFFIX_FOR_REALIZATION, kRealDigits,
               r);
  }
}

// The path-index map of realization r: missing at the informed positions of level 0, then the
// order of visit of the step-A part and of the step-B part, each from 0.
void fillPathIndexMap(PyramidRun &run, int r) {
  // Must be called once the path of level 0 has its final order, since the position in the path is
  // what gets stored. With path 7, 3, 5, 1, two informed entries and no step A, nodes 7 and 3
  // become missing, node 5 gets 0 and node 1 gets 1.
  ZARN_IMAGE *map = run.map[kMapPathIndex].img;
  if (map == nullptr) return;
  const int simType = run.in->simAndPathParameters->simType;
  if (simType != SIM_ONE_BY_ONE && simType != SIM_VARIABLE_VECTOR) return;
  simdrv::nameMapVariables(map, kMapPathIndex, run.vector, r);
  const int *path = run.vector ? run.lev.vectorPath[0] : run.lev.path[0];
  const int informed = run.vector ? run.lev.nvectorPathInformed[0] : run.lev.npathInformed[0];
  const int stepA = run.vector ? run.lev.nvectorPathStepA[0] : run.lev.npathStepA[0];
  const int firstB = run.vector ? run.lev.vectorPathStepBStart[0] : run.lev.pathStepBStart[0];
  const int length = run.vector ? run.lev.vectorPathLength[0] : run.lev.pathLength[0];
  for (int a = 0; a < informed; a++) map->var[path[a]] = ZARN_MISSING_VALUE;
  for (int a = informed; a < informed + stepA; a++) map->var[path[a]] = a - informed;
  for (int a = firstB; a < length; a++) map->var[path[a]] = a - firstB;
}

int afterCall(int err, const PyramidRun &run) { return checked(err, run.pm); }

// Expands the own variables of level l into the leading variables of level l - 1, block placed
// at the reduction's shift, with the means of the expanded variables.
int expandLevel(PyramidRun &run, int l) {
  // Works in one pass per own variable of level l: the coarse values are expanded into a block,
  // the block is copied into the finer image with its shift, and the mean of the result is stored.
  // It must run after level l is simulated and before level l - 1 is.
  const ZARN_PYRAMIDGENERALPARAMETERS *gp = run.in->pyramidGeneralParameters;
  ZARN_IMAGE *coarse = run.lev.simImage[l], *fine = run.lev.simImage[l - 1];
  const ZARN_GRID *gc = coarse->grid, *gf = fine->grid;
  // The arrays of reduction factors, weights and shifts are indexed by the finer of the two
  // levels, so going from level 3 to level 2 uses entry 2.
  const int s = l - 1;
  const int k[3] = {gp->kx[s], gp->ky[s], gp->kz[s]};
  int ne[3];
  int err;
  for (int a = 0; a < 3; a++) {
    const int nc = a == 0 ? gc->nx : a == 1 ? gc->ny : gc->nz;
    if ((err = checked(ZARNPyramidExpandDimension(nc, k[a], &ne[a]), run.pm))) return err;
  }
  // The cast comes first so that the whole product is computed in 64 bits.
  const int64_t nE = (int64_t)ne[0] * ne[1] * ne[2];
  WorkArray<real> value, weight;
  // One pair of work arrays serves all variables of the level, since the block has the same size
  // for each of them.
  if ((err = checked(value.allocCount(nE), run.pm)) || (err = checked(weight.allocCount(nE), run.pm))) return err;
  const int e = run.varOffset(l);
  const int sh[3] = {run.red.simShift[0][s], run.red.simShift[1][s], run.red.simShift[2][s]};
  // Own variable j of level l becomes variable j of level l - 1. levelParameters relies on the
  // same order when it looks up the original variable of an expanded one in the row of the next
  // level.
  for (int j = 0; j < run.lev.nvar[l]; j++) {
    const PyramidAxis ax[3] = {{gc->nx, k[0], run.red.weight[0][s], 0, ne[0]},
                               {gc->ny, k[1], run.red.weight[1][s], 0, ne[1]},
                               {gc->nz, k[2], run.red.weight[2][s], 0, ne[2]}};
    err = pyramidExpand(nullptr, SimForm::serial(false), coarse->var + (int64_t)(e + j) * gc->nxyz, ax, value.get(),
                        weight.get(), 0.6);
    if ((err = checked(err, run.pm))) return err;
    // Nodes of the finer grid that the block does not cover keep the value they had.
    real *dst = fine->var + (int64_t)j * gf->nxyz;
    // the block lies inside the finer grid; a node beyond it would belong to no level node
    for (int z = 0; z < ne[2]; z++) {
      const int fz = sh[2] + z;
      if (fz < 0 || fz >= gf->nz) continue;
      for (int y = 0; y < ne[1]; y++) {
        const int fy = sh[1] + y;
        if (fy < 0 || fy >= gf->ny) continue;
        for (int x = 0; x < ne[0]; x++) {
          const int fx = sh[0] + x;
          if (fx < 0 || fx >= gf->nx) continue;
          // The block and the finer grid have different row lengths, so the two indices are
          // computed separately: with a shift of 1 along x, x = 3 of the block lands on fx = 4.
          dst[fx + (int64_t)gf->nx * fy + (int64_t)gf->nxy * fz] = value[x + (int64_t)ne[0] * (y + (int64_t)ne[1] * z)];
        }
      }
    }
    // Taken from the finer image after the copy, so it covers what that image now holds for
    // variable j.
    err = ZARNGetImageOneVarValueMean(fine, j, &run.lev.dataMean[l - 1][j]);
    if ((err = checked(err, run.pm))) return err;
  }
  return 0;
}

// Modes 1 and 2: step A from level 1 upwards, then step B from level n down to level 0.
int simulateHierarchical(PyramidRun &run, int r) {
  // Both passes give each call its own seed, derived from the seed of the realization. A failure
  // at any level ends the realization at once.
  const int n = run.n;
  const bool expansion = run.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  int err;
  int stepSeed = run.realizationSeed;
  run.nsimulationStepDone = 0;
  for (int l = 1; l <= n; l++) {
    // A level without step-A entries is skipped and uses up no seed.
    if (run.lev.npathStepA[l] == 0) continue;
    if (run.report != nullptr) fprintf(run.report, "- spreading conditioning data at pyramid level %d of %d\n", l, n);
    if ((err = orderPart(run, l, run.lev.npathInformed[l], run.lev.npathStepA[l], run.lev.nvectorPathInformed[l],
                         run.lev.nvectorPathStepA[l])))
      return err;
    if ((err = afterCall(callCondToFine(run, l, stepSeed), run))) return err;
    stepSeed = wrappedSum(stepSeed, 1);
  }
  // a is the seed after the last step-A call. With n = 2 and a = 107, levels 2, 1 and 0 get 107,
  // 108 and 109.
  const int a = stepSeed;
  // The coarse level has to be done first, because the next finer one is either conditioned to it
  // or starts from its expansion.
  for (int l = n; l >= 0; l--) {
    stepSeed = wrappedSum(a, n - l);
    if (run.report != nullptr) fprintf(run.report, "- simulating pyramid level %d of %d\n", l, n);
    if ((err = orderPart(run, l, run.lev.pathStepBStart[l], run.lev.npathStepB[l], run.lev.vectorPathStepBStart[l],
                         run.lev.nvectorPathStepB[l])))
      return err;
    // The path of level 0 has just been ordered, so its order is final here.
    if (l == 0) fillPathIndexMap(run, r);
    // the output maps are those of level 0
    const bool maps = l == 0;
    // With expansion the coarser result is already in the leading variables of the image, so each
    // level is simulated by itself from varOffset(l) on. Without it, level n has no coarser level
    // and is simulated alone, and the others are conditioned to level l + 1.
    if (expansion)
      err = callSingleLevel(run, l, maps, run.varOffset(l), (l == 0 && run.inequality) ? TRUE : FALSE, stepSeed);
    else if (l == n)
      err = callSingleLevel(run, l, false, 0, FALSE, stepSeed);
    else
      err = callCondToCoarse(run, l, maps, stepSeed);
    if ((err = afterCall(err, run))) return err;
    // Fills the leading variables of level l - 1 before the next turn simulates it. Level 0 has no
    // finer level to fill.
    if (expansion && l >= 1 && (err = expandLevel(run, l))) return err;
  }
  return 0;
}

// Mode 3: the to-simulate parts of every level ordered, the level sequences shuffled from
// their sorted form, then one call that interleaves all levels.
int simulateAllLevels(PyramidRun &run, int r) {
  int err;
  // Step A is not ordered here, since the split leaves it empty in this mode.
  for (int l = 0; l <= run.n; l++)
    if ((err = orderPart(run, l, run.lev.pathStepBStart[l], run.lev.npathStepB[l], run.lev.vectorPathStepBStart[l],
                         run.lev.nvectorPathStepB[l])))
      return err;
  if (run.levelSequence != nullptr && run.totalOneByOne > 0) {
    // Without the sort, the shuffle would start from the order left by the previous realization,
    // and the result would depend on more than the current seed.
    std::sort(run.levelSequence, run.levelSequence + run.totalOneByOne);
    if ((err = checked(ZARNPathRandom(run.totalOneByOne, run.levelSequence, run.rc.get()), run.pm))) return err;
  }
  if (run.vectorLevelSequence != nullptr && run.totalVector > 0) {
    std::sort(run.vectorLevelSequence, run.vectorLevelSequence + run.totalVector);
    if ((err = checked(ZARNPathRandom(run.totalVector, run.vectorLevelSequence, run.rc.get()), run.pm))) return err;
  }
  fillPathIndexMap(run, r);
  return afterCall(callAllLevel(run, run.realizationSeed), run);
}

// The output variables of realization r in the file images, by output job; a file per
// realization is written at once.
int fillFileImages(PyramidRun &run, int r) {
  const ZARN_SIMINPUT *in = run.in;
  const ZARN_IMAGE *src = run.lev.simImage[0];
  // outVarIndex counts from the first own variable of level 0, so level0VarOffset is added to find
  // it in the image.
  for (int q = 0; q < run.nOutVar; q++) {
    const int sv = run.level0VarOffset + run.outVarIndex[q];
    switch (enumValue(in->outputSimJob)) {
      case OUTPUT_SIM_ALL_IN_ONE_FILE:
        // Realizations follow one another in blocks of nOutVar variables: with 2 output variables,
        // variable 1 of realization 3 goes to position 7.
        copyVariable(&run.fileImage[0], r * run.nOutVar + q, src, sv);
        break;
      case OUTPUT_SIM_ONE_FILE_PER_VARIABLE:
        copyVariable(&run.fileImage[q], r, src, sv);
        break;
      case OUTPUT_SIM_ONE_FILE_PER_REALIZATION:
        // The next realization overwrites the same positions, so this image has to be written
        // before the function returns.
        copyVariable(&run.fileImage[0], q, src, sv);
        break;
      default:
        break;
    }
  }
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ONE_FILE_PER_REALIZATION && run.nOutVar > 0)
    return checked(writeImageFile(&run.fileImage[0], run.outputFormatString,
                                  realizationFileName(in->outputSimImageFileName[0], r).c_str()),
                   run.pm);
  return 0;
}

// "<simName>_pyr_lev<l on 3 digits>_real<r on 5 digits>.gslib".
std::string levelFileName(const char *simName, int l, int r) {
  char suffix[64];
  snprintf(suffix, sizeof suffix, "%s%0*d%s%0*d%s", ZARN_SUFFIX_FOR_PYRAMID_LEVEL, ZARN_NB_DIGIT_FOR_LEVEL_NUMBER, l,
           ZARN_X_SUFFIX_FOR_REALIZATION, kRealDigits, r, ZARN_EXTENSION_FOR_IMAGE_FILE);
  // A std::string must not be built from a null pointer, so a missing simName leaves the suffix
  // alone as the name.
  return std::string(simName != nullptr ? simName : "") + suffix;
}

// The flagged variables of the levels 1..n in their files.
int writeLevelFiles(PyramidRun &run, int r) {
  if (enumValue(run.in->outputSimJob) == OUTPUT_SIM_NO_FILE) return 0;
  int err;
  for (int l = 1; l <= run.n; l++) {
    const int nk = run.lev.noutputVar[l - 1];
    ZARN_IMAGE *img = run.lev.outputImage[l - 1];
    // A level that delivers nothing has no image and gets no file.
    if (nk <= 0 || img == nullptr) continue;
    // The indices count the own variables of the level, hence the offset. The image is reused by
    // the next realization, so it is written right after it is filled.
    for (int k = 0; k < nk; k++)
      copyVariable(img, k, run.lev.simImage[l], run.varOffset(l) + run.lev.outputVarIndex[l - 1][k]);
    if ((err = checked(writeImageFile(img, "%.10g", levelFileName(run.in->simName, l, r).c_str()), run.pm))) return err;
  }
  return 0;
}

// The maps of realization r completed and written where they have a file name.
int writeMaps(PyramidRun &run, int r) {
  const ZARN_SIMINPUT *in = run.in;
  // The file names and the flags below are listed in the order of the map kinds and have to stay
  // in step with it.
  const char *fileName[kMapCount] = {in->outputPathIndexFileName, in->outputErrorFileName,
                                     in->outputTiGridNodeIndexFileName, in->outputTiIndexFileName};
  const BOOLEAN flag[kMapCount] = {in->outputPathIndexFlag, in->outputErrorFlag, in->outputTiGridNodeIndexFlag,
                                   in->outputTiIndexFlag};
  const int *path = run.vector ? run.lev.vectorPath[0] : run.lev.path[0];
  const int informed = run.vector ? run.lev.nvectorPathInformed[0] : run.lev.npathInformed[0];
  int err;
  for (int kind = 0; kind < kMapCount; kind++) {
    ZARN_IMAGE *map = run.map[kind].img;
    if (map == nullptr || !flag[kind]) continue;
    // The path-index map was already named and filled by fillPathIndexMap during the simulation.
    // The other maps get their names here, and missing values at the informed positions of level
    // 0.
    if (kind != kMapPathIndex) {
      simdrv::nameMapVariables(map, kind, run.vector, r);
      for (int a = 0; a < informed; a++) map->var[path[a]] = ZARN_MISSING_VALUE;
    }
    // A flagged map without a file name is still completed above, because copyToOutput may copy it
    // into the output record afterwards.
    if (fileName[kind] != nullptr &&
        (err = checked(writeImageFile(map, "%.10g", realizationFileName(fileName[kind], r).c_str()), run.pm)))
      return err;
  }
  return 0;
}

// Realization r, its levels and its maps into the output record.
void copyToOutput(PyramidRun &run, int r) {
  // Realization r takes its own block of variables in each output image, so r must stay below the
  // number of realizations these images were sized for. It runs after writeMaps, which completes
  // the maps copied here.
  ZARN_SIMOUTPUT *out = run.out;
  if (out->outputSimImage != nullptr)
    for (int q = 0; q < out->nvarSimPerReal; q++)
      copyVariable(out->outputSimImage, r * out->nvarSimPerReal + q, run.lev.simImage[0],
                   run.level0VarOffset + run.outVarIndex[q]);
  // Entry i of the level fields belongs to level i + 1. The loop ends at the smaller of the two
  // level counts.
  for (int i = 0; i < out->npyramidLevel && i < run.n; i++) {
    const int per = out->nvarSimPerRealPyramidLevel != nullptr ? out->nvarSimPerRealPyramidLevel[i] : 0;
    if (per <= 0 || out->outputSimImagePyramidLevel[i] == nullptr) continue;
    const int l = i + 1;
    // Bounded by per as well, so that a realization cannot run into the block of the next one.
    for (int k = 0; k < run.lev.noutputVar[i] && k < per; k++)
      copyVariable(out->outputSimImagePyramidLevel[i], r * per + k, run.lev.simImage[l],
                   run.varOffset(l) + run.lev.outputVarIndex[i][k]);
  }
  ZARN_IMAGE *dst[kMapCount] = {out->outputPathIndexImage, out->outputErrorImage, out->outputTiGridNodeIndexImage,
                                out->outputTiIndexImage};
  const int count[kMapCount] = {out->nvarPathIndexPerReal, out->nvarErrorPerReal, out->nvarTiGridNodeIndexPerReal,
                                out->nvarTiIndexPerReal};
  for (int kind = 0; kind < kMapCount; kind++) {
    if (dst[kind] == nullptr || run.map[kind].img == nullptr) continue;
    for (int v = 0; v < count[kind]; v++) copyVariable(dst[kind], r * count[kind] + v, run.map[kind].img, v);
  }
}

// The files that gather all realizations.
int writeGatheredFiles(PyramidRun &run) {
  // Called once after the last realization, when the shared images are complete. The job with one
  // file per realization has already written its files, so it falls through to the return, as does
  // the job without files.
  const ZARN_SIMINPUT *in = run.in;
  int err;
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ALL_IN_ONE_FILE && run.nFileImage > 0)
    return checked(writeImageFile(&run.fileImage[0], run.outputFormatString, in->outputSimImageFileName[0]), run.pm);
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ONE_FILE_PER_VARIABLE)
    for (int q = 0; q < run.nFileImage && q < run.nOutVar; q++) {
      const int iv = run.outVarIndex[q];
      // Without format strings for the variables, values are written with 10 significant digits.
      const char *fmt = in->formatStringVar != nullptr ? in->formatStringVar[iv] : "%.10g";
      if ((err = checked(writeImageFile(&run.fileImage[q], fmt, in->outputSimImageFileName[q]), run.pm))) return err;
    }
  return 0;
}

}  // namespace

// Runs the realizations one after another on the same level images. Each turn reseeds the
// generator, puts the data back, simulates by mode, transforms level 0 back and then delivers
// files, maps and the output record. What a turn leaves in the images is reset at the start of the
// next, so the steps cannot be reordered without mixing realizations. The first error ends the
// loop, and the gathered files are then not written.
int simulateRealizations(PyramidRun &run) {
  ZARN_SIMINPUT *in = run.in;
  int err;
  run.realizationSeed = in->seed;
  for (int r = 0; r < in->nrealization; r++) {
    if (run.report != nullptr) fprintf(run.report, "Realization %5d of %5d:\n", r + 1, in->nrealization);
    const clock_t t0 = clock();
    // Reseeding makes a realization independent of how many numbers the earlier ones drew. With
    // seed 444 and increment 1, the third realization starts from 446.
    ZARNDoubleRand(run.realizationSeed, run.rc.get());
    // The connecting paths of the previous realization changed the statuses of level 0. They must
    // be reset before restoreHardData, which uses them to place the data.
    if (run.connectingPath)
      memcpy(run.lev.nodeStatus[0], run.connect.initialStatus.get(), sizeof(int) * (size_t)run.nxyz * run.nvar);
    restoreHardData(run);
    if (run.connectingPath && (err = addConnectingPaths(run))) return err;
    if (!run.connectingPath && run.vector) remeasureSimGridSlots(run);
    // Names carry the realization number, so they are renewed each time, before the outputs are
    // made.
    nameLevelVariables(run, r);
    switch (run.mode) {
      case PYRAMID_SIM_HIERARCHICAL:
      case PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION:
        err = simulateHierarchical(run, r);
        break;
      case PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE:
        err = simulateAllLevels(run, r);
        break;
      default:
        err = -kErrPyramidGeneralParametersInvalidSimulation;
        break;
    }
    // The back-transform overwrites level 0 in place, which does no harm to the next realization
    // because restoreHardData refills these variables first.
    if (err || (err = backTransformLevelZero(run))) return err;

    if (run.report != nullptr) simdrv::writeCpuTime(run.report, r, in->nrealization, t0, clock());
    // The maps are finished in writeMaps even when no file is written, so this line has to stay
    // ahead of copyToOutput.
    if ((err = fillFileImages(run, r)) || (err = writeLevelFiles(run, r)) || (err = writeMaps(run, r))) return err;
    if (!in->consoleAppFlag) copyToOutput(run, r);
    if ((err = simdrv::realizationDone(run))) return err;
    // The seed moves on from the value of this realization and not from the step seeds used inside
    // it.
    run.realizationSeed = wrappedSum(run.realizationSeed, in->seedIncrement);
  }
  return writeGatheredFiles(run);
}

}  // namespace zarn::detail::pyrdrv
