// The pyramid driver, one body for the serial and the OpenMP entry: entry checks, the work
// context of the mode, the preparation of level 0 and of the original variables, the set-up of
// the pyramid, and the common release.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "analysis/category_order.h"
#include "core/abort_check.hpp"
#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/image_stats.h"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "pyramid/pyramid_build.h"
#include "pyramid/pyramid_driver.h"
#include "pyramid/pyramid_driver_internal.hpp"
#include "pyramid/pyramid_entry.hpp"
#include "pyramid/pyramid_prepare.h"
#include "core/parallel.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare.h"
#include "sim/sim_work_input.hpp"
#include "siminput/input_checks.hpp"
#include "siminput/sim_input_counts.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace zarn::detail::pyrdrv {

namespace {

// n elements, each x.
template <class T>
int allocFilled(WorkArray<T> &a, int64_t n, T x) {
  // The code of allocCount is returned as it is, and the fill starts only after it succeeded, so a
  // failed allocation is never written to. Callers pass the result on through checked.
  int err = a.allocCount(n);
  if (err) return err;
  for (int64_t i = 0; i < n; i++) a[i] = x;
  return 0;
}

// Frees the contents and then the structure, so it fits only images whose structure was itself
// allocated on the heap. Null is accepted because the level tables start filled with null, and a
// run that stops early leaves entries unset.
void deleteImage(ZARN_IMAGE *img) {
  if (img == nullptr) return;
  ZARNFreeImage(img);
  ZARNFree(img);
}

// Length of the suffix "_ind%03d_lev%03d" that the construction puts after an original name.
const int kSuffixLength = 14;
// The longest original name whose derived names fit a name row: an expansion variable
// ("_ind%03d_exp_lev%03d") renamed for a realization ("_real%05d") adds 28 characters.
const size_t kMaxBaseNameLength = ZARN_VARNAME_LENGTH - 1 - 28;

// Whether name is the whole name of a level variable of the run: an original variable's name,
// a pyramid index of that variable and one of its levels from 1 (read before the construction
// puts expansion variables in front of the original ones).
bool levelVariableName(const PyramidRun &run, const char *name) {
  // The name is split from its end: the last 14 characters must be the suffix, and what stands
  // before them must equal a variable name in full. With a variable "poro" that has two pyramid
  // indexes and three levels, "poro_ind001_lev003" is split into 4 + 14 characters and accepted,
  // while "poro_ind001_lev004" and "poro_ind002_lev001" are not.
  const size_t len = strlen(name);
  if (len < (size_t)kSuffixLength) return false;
  const size_t base = len - kSuffixLength;
  for (int iv = 0; iv < run.nvar; iv++) {
    const char *vn = run.sim->varName[iv];
    // Both the length and the characters are compared, so a variable "por" does not match a name
    // that starts with "poro".
    if (strlen(vn) != base || strncmp(vn, name, base) != 0) continue;
    for (int k = 0; k < run.npyramidVar[iv]; k++)
      for (int j = 1; j <= run.in->pyramidParameters[iv].nlevel; j++) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, "_ind%0*d_lev%0*d", 3, k, 3, j);
        // Without a match the search goes on to the next variable, so false is returned only after
        // every variable with a fitting base name has been tried.
        if (strcmp(name + base, suffix) == 0) return true;
      }
  }
  return false;
}

// The check of the names of the data given in the pyramid: warning 146 at the first variable
// of a data image that names no level variable, warning 145 likewise for the point sets. The
// name of a variable with pyramid levels that is too long for its derived names is refused
// (-623).
int checkPyramidDataNames(PyramidRun &run) {
  // Needs npyramidVar, so it runs after ZARNSimComputePyramidNvar, and it must run before
  // constructPyramid changes the variables of the grid. Unknown data names only lead to a warning;
  // the run stops if a name is too long, if issueWarning returns a code or if the run was aborted.
  const ZARN_SIMINPUT *in = run.in;
  // The 28 reserved characters are 18 for "_ind000_exp_lev000" and 10 for "_real00000"; one more
  // byte of the row is kept for the terminator. Variables without pyramid levels get no derived
  // names, so their length is not tested.
  for (int iv = 0; iv < run.nvar; iv++)
    if (run.npyramidVar[iv] > 0 && strlen(run.sim->varName[iv]) > kMaxBaseNameLength)
      return refuse(-kErrInvalidImageVariableNameToo, {"simImage.varName", iv},
                    "is %zu characters long, above %d for its level names", strlen(run.sim->varName[iv]),
                    (int)kMaxBaseNameLength);
  int err;
  // The flag ends both loops at the first unknown name, so each kind of data gives at most one
  // warning however many names are wrong. It is cleared again before the point sets are looked at.
  bool bad = false;
  for (int d = 0; d < in->ndataImageInPyramid && !bad; d++)
    for (int v = 0; v < in->dataImageInPyramid[d].nvar && !bad; v++)
      bad = !levelVariableName(run, in->dataImageInPyramid[d].varName[v]);
  if (bad && (err = issueWarning(run.pm, run.cb, kWarnConditioningVariablePyramidIgnoredDataImage))) return err;
  bad = false;
  for (int p = 0; p < in->ndataPointSetInPyramid && !bad; p++)
    for (int v = 0; v < in->dataPointSetInPyramid[p].nvar && !bad; v++)
      bad = !levelVariableName(run, in->dataPointSetInPyramid[p].varName[v]);
  if (bad && (err = issueWarning(run.pm, run.cb, kWarnConditioningVariablePyramidIgnoredDataPoint))) return err;
  return aborted(run.pm);
}

// Category indexes and the category order of the variables of categorical-to-continuous
// pyramids: categories that often neighbour each other along the reduced axes get close ranks.
int orderCategories(PyramidRun &run) {
  // Each node value is turned into its index in the variable's list of training values, for the
  // grid and for every training image, and the ordering routine then fills categoryNewIndex from
  // these indexes. Without a categorical-to-continuous variable the function returns before
  // allocating anything and leaves categoryOrder unset.
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int nvar = run.nvar, nti = run.nti;
  bool any = false;
  for (int iv = 0; iv < nvar; iv++)
    any = any || enumValue(in->pyramidParameters[iv].pyramidType) == PYRAMID_CATEGORICAL_TO_CONTINUOUS;
  if (!any) return 0;
  int err;
  if ((err = checked(run.categoryNewIndex.alloc(nvar), pm)) || (err = checked(run.simCategoryIndex.alloc(nvar), pm)))
    return err;
  WorkArray<int> nx, ny, nz;
  if ((err = checked(nx.allocCount(nti), pm)) || (err = checked(ny.allocCount(nti), pm)) ||
      (err = checked(nz.allocCount(nti), pm)))
    return err;
  for (int t = 0; t < nti; t++) {
    // A slot for which simGridTi holds stands for the simulation grid itself, so its sizes come
    // from run.sim and not from the entry in trainImage.
    const ZARN_GRID *g = run.simGridTi(t) ? run.sim->grid : in->trainImage[t].grid;
    nx[t] = g->nx;
    ny[t] = g->ny;
    nz[t] = g->nz;
  }
  if ((err = checked(run.tiCategoryIndex.alloc(nvar, nti), pm))) return err;
  const ZARN_PYRAMIDGENERALPARAMETERS *gp = in->pyramidGeneralParameters;
  // Picks the serial or the OpenMP routine once for all variables. Both take the same arguments,
  // with the thread count last.
  const auto valueIndex = formOf<ZARNGetImageOneVarValueIndex, ZARNOMPGetImageOneVarValueIndex>(run.form);
  for (int iv = 0; iv < nvar; iv++) {
    const ZARN_PYRAMIDPARAMETERS &pp = in->pyramidParameters[iv];
    if (enumValue(pp.pyramidType) != PYRAMID_CATEGORICAL_TO_CONTINUOUS) continue;
    const int ncat = run.nTiValue[iv];
    // A negative count is raised to 0 before the cast, because as a size_t it would turn into a
    // huge request. The pointer is stored in the run before the error is tested, so the run
    // already holds it if a later step fails.
    run.categoryNewIndex[iv] = (int *)ZARNMalloc((size_t)(ncat > 0 ? ncat : 0), sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    // Scratch for the ordering call, released at the end of each turn of the loop; only the ranks
    // in categoryNewIndex outlive it.
    WorkArray<int> order;
    if ((err = checked(order.allocCount(ncat), pm))) return err;
    run.simCategoryIndex[iv] = (int *)ZARNMalloc((size_t)run.nxyz, sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    // The grid and the training images are indexed against the same list tiValue[iv], so an index
    // means the same category in all of them.
    err = valueIndex(run.sim, iv, ncat, run.tiValue[iv], run.simCategoryIndex[iv], run.form.nth);
    if ((err = checked(err, pm))) return err;
    for (int t = 0; t < nti; t++) {
      if (run.simGridTi(t)) {
        // The slot shares the grid's array instead of computing it again. The array then has two
        // holders, so the slot must be set to null before the table tiCategoryIndex is released.
        run.tiCategoryIndex[iv][t] = run.simCategoryIndex[iv];
        continue;
      }
      ZARN_IMAGE *ti = &in->trainImage[t];
      run.tiCategoryIndex[iv][t] = (int *)ZARNMalloc((size_t)ti->grid->nxyz, sizeof(int), &err);
      if ((err = checked(err, pm))) return err;
      err = valueIndex(ti, iv, ncat, run.tiValue[iv], run.tiCategoryIndex[iv][t], run.form.nth);
      if ((err = checked(err, pm))) return err;
    }
    // An axis counts only if one of the variable's own reduction steps shrinks along it. With
    // nlevel 1, kx = {2, 2} and ky = {0, 2}, only l = 0 is read: x is switched on by kx[0] = 2,
    // and y stays off because ky[1] belongs to a step this variable does not take.
    BOOLEAN check[3] = {FALSE, FALSE, FALSE};
    for (int l = 0; l < pp.nlevel && l < run.n; l++) {
      if (gp->kx[l] > 0) check[0] = TRUE;
      if (gp->ky[l] > 0) check[1] = TRUE;
      if (gp->kz[l] > 0) check[2] = TRUE;
    }
    err = formOf<ZARNGetNImageOneVarNewValueIndexOrder, ZARNOMPGetNImageOneVarNewValueIndexOrder>(run.form)(
        nti, nx.get(), ny.get(), nz.get(), ncat, run.tiCategoryIndex[iv], run.categoryNewIndex[iv], order.get(),
        check[0], check[1], check[2], run.form.nth);
    if ((err = checked(err, pm))) return err;
  }
  // Set only when every variable has been ordered. If an error returns earlier, the partly filled
  // tables are left to the destructor, which tests the tables themselves and not this flag.
  run.categoryOrder = true;
  return 0;
}

// The category indexes of the training images, no longer needed once the pyramid is built;
// the ranks and the grid's indexes stay while connecting paths use them.
void releaseCategoryIndexes(PyramidRun &run) {
  if (!run.categoryOrder) return;
  for (int iv = 0; iv < run.nvar; iv++)
    for (int t = 0; t < run.nti; t++) {
      // The shared pointers are cleared before the reset, which would otherwise free the grid's
      // indexes that simCategoryIndex still holds.
      if (run.simGridTi(t)) run.tiCategoryIndex[iv][t] = nullptr;
    }
  run.tiCategoryIndex.reset();
  if (!run.connectingPath) {
    run.categoryNewIndex.reset();
    run.simCategoryIndex.reset();
  }
}

}  // namespace

// The single release point of a run, reached from every early return, so it has to cope with a
// context that was built only in part: each table is tested before its entries are visited. Only
// what the member tables do not free themselves is handled here. Pointers that are merely shared
// are set to null in the body, because the members are destroyed after it.
PyramidRun::~PyramidRun() {
  const bool levels = lev.nvar.get() != nullptr;
  for (int l = 0; levels && l <= n; l++) {
    // At level 0 these images, and the missing-node flags, are only borrowed from the input or
    // from the run, as prepareLevelZero sets them. Freeing them here would release them twice, so
    // the loop owns them from level 1 on.
    if (l >= 1) {
      if (lev.simImage.get() != nullptr) deleteImage(lev.simImage[l]);
      if (lev.pdfTrainImage.get() != nullptr) deleteImage(lev.pdfTrainImage[l]);
      if (lev.maskImage.get() != nullptr) deleteImage(lev.maskImage[l]);
      for (int a = 0; a < 3; a++) {
        if (lev.homothety(a).get() != nullptr) deleteImage(lev.homothety(a)[l]);
        if (lev.rotation(a).get() != nullptr) deleteImage(lev.rotation(a)[l]);
      }
      if (lev.trainImage.get() != nullptr && lev.trainImage[l] != nullptr) {
        // A simulation-grid slot does not own its image contents, so only the other slots are
        // freed one by one; the array of structures goes afterwards.
        for (int t = 0; t < nti; t++)
          if (!simGridTi(t)) ZARNFreeImage(&lev.trainImage[l][t]);
        ZARNFree(lev.trainImage[l]);
      }
      if (lev.tiNodeMissingFlag.get() != nullptr && lev.tiNodeMissingFlag[l] != nullptr) {
        for (int t = 0; t < nti; t++) ZARNFree(lev.tiNodeMissingFlag[l][t]);
        ZARNFree(lev.tiNodeMissingFlag[l]);
      }
    }
    // From here level 0 is included: prepareLevelZero handed these arrays over and the run no
    // longer holds them.
    if (lev.tiMissingCount.get() != nullptr) ZARNFreeArray2D((void **)lev.tiMissingCount[l]);
    if (lev.tiMean.get() != nullptr) ZARNFreeArray2D((void **)lev.tiMean[l]);
    if (lev.neighborOffsetTI.get() != nullptr) ZARNFreeArray2D((void **)lev.neighborOffsetTI[l]);
    if (lev.searchNeighborhood.get() != nullptr && lev.searchNeighborhood[l] != nullptr) {
      for (int s = 0; s < nsn; s++) ZARNFreeSearchNeighborhood(&lev.searchNeighborhood[l][s]);
      ZARNFree(lev.searchNeighborhood[l]);
    }
  }
  // This table has n entries, not one per level, and it is allocated late, in prepareOutputs. It
  // is therefore tested on its own, outside the loop over the levels.
  for (int l = 0; lev.outputImage.get() != nullptr && l < n; l++) deleteImage(lev.outputImage[l]);
  // the node maps and category indexes of a simulation-grid slot are the grid's
  for (int s = 0; red.tiFineToCoarse.get() != nullptr && s < n; s++)
    for (int t = 0; t < nti; t++)
      if (simGridTi(t)) red.tiFineToCoarse[s][t] = red.tiCoarseToFine[s][t] = nullptr;
  for (int iv = 0; tiCategoryIndex.get() != nullptr && iv < nvar; iv++)
    for (int t = 0; t < nti; t++)
      if (simGridTi(t)) tiCategoryIndex[iv][t] = nullptr;
  ZARNFree(levelSequence);
  ZARNFree(vectorLevelSequence);
  ZARNFree(outVarIndex);
  // The images lie in one array, so the contents of each are freed first and the array once at the
  // end.
  for (int k = 0; fileImage != nullptr && k < nFileImage; k++) ZARNFreeImage(&fileImage[k]);
  ZARNFree(fileImage);
}

// Sizes all tables from the counts of the input. Levels run from 0 to n and use tables of length
// L, while the reductions between neighbouring levels are steps 0 to n - 1: three steps join four
// levels. The first error is returned at once, and what was allocated by then is left to the
// destructor of the run.
int allocateContext(PyramidRun &run) {
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int L = run.L(), n = run.n, nvar = run.in->nvar, nti = run.in->ntrainImage;
  int err;
  // the mode-independent arrays
  if ((err = checked(allocFilled(run.npyramidVar, nvar, 0), pm))) return err;
  if ((err = checked(allocFilled(run.lev.nvar, L, 0), pm)) || (err = checked(allocFilled(run.lev.ndata, L, 0), pm)) ||
      (err = checked(allocFilled(run.lev.neighborOffsetTotalSize, L, 0), pm)) ||
      (err = checked(run.lev.originalVarIndex.alloc(L), pm)) || (err = checked(run.lev.nodeStatus.alloc(L), pm)) ||
      (err = checked(run.lev.dataValue.alloc(L), pm)))
    return err;
  // A typed null is needed because allocFilled deduces T from both the array and the value; a bare
  // nullptr would give nullptr_t and the call would not compile. The null entries also let the
  // destructor tell levels that were built from those that were not.
  ZARN_IMAGE *const noImage = nullptr;
  if ((err = checked(allocFilled(run.lev.simImage, L, noImage), pm)) ||
      (err = checked(allocFilled(run.lev.trainImage, L, noImage), pm)) ||
      (err = checked(allocFilled(run.lev.pdfTrainImage, L, noImage), pm)) ||
      (err = checked(allocFilled(run.lev.maskImage, L, noImage), pm)))
    return err;
  for (int a = 0; a < 3; a++)
    if ((err = checked(allocFilled(run.lev.homothety(a), L, noImage), pm)) ||
        (err = checked(allocFilled(run.lev.rotation(a), L, noImage), pm)))
      return err;
  int **const noTable = nullptr;
  if ((err = checked(allocFilled(run.lev.tiMissingCount, L, noTable), pm)) ||
      (err = checked(run.lev.tiNodeMissingCount.alloc(L), pm)) ||
      (err = checked(allocFilled(run.lev.tiNodeMissingFlag, L, (BOOLEAN **)nullptr), pm)) ||
      (err = checked(allocFilled(run.lev.tiMean, L, (real **)nullptr), pm)) ||
      (err = checked(run.lev.tiValueRangeMax.alloc(L), pm)) || (err = checked(run.lev.tiValueMin.alloc(L), pm)) ||
      (err = checked(run.lev.tiValueMax.alloc(L), pm)) || (err = checked(run.lev.dataMean.alloc(L), pm)))
    return err;
  if ((err = checked(allocFilled(run.lev.searchNeighborhood, L, (ZARN_SEARCHNEIGHBORHOOD *)nullptr), pm)) ||
      (err = checked(run.lev.neighborStart.alloc(L), pm)) || (err = checked(run.lev.neighborOffset.alloc(L), pm)) ||
      (err = checked(allocFilled(run.lev.neighborOffsetTI, L, noTable), pm)) ||
      (err = checked(run.lev.neighborhoodIndex.alloc(L), pm)) ||
      (err = checked(run.lev.searchNeighborhoodWeightUnifFlag.alloc(L), pm)) ||
      (err = checked(run.lev.conditioningWeightFactor.alloc(L), pm)) ||
      (err = checked(run.lev.maxPropInequalityNode.alloc(L), pm)))
    return err;
  // Ten counters of the same kind share one loop; all of them start at 0 for every level.
  WorkArray<int> *counts[10] = {&run.lev.pathLength,          &run.lev.npathInformed,    &run.lev.npathStepA,
                                &run.lev.pathStepBStart,      &run.lev.npathStepB,       &run.lev.vectorPathLength,
                                &run.lev.nvectorPathInformed, &run.lev.nvectorPathStepA, &run.lev.vectorPathStepBStart,
                                &run.lev.nvectorPathStepB};
  for (WorkArray<int> *c : counts)
    if ((err = checked(allocFilled(*c, L, 0), pm))) return err;
  if ((err = checked(run.lev.path.alloc(L), pm)) || (err = checked(run.lev.vectorPath.alloc(L), pm))) return err;
  // the per-step arrays
  for (int a = 0; a < 3; a++) {
    if ((err = checked(run.red.weight[a].alloc(n), pm)) || (err = checked(run.red.tiShift[a].alloc(n, nti), pm)) ||
        (err = checked(allocFilled(run.red.simShift[a], n, 0), pm)))
      return err;
    // The shifts start at zero for every step and training image, like simShift above. The weights
    // are only allocated here, not given a value.
    for (int s = 0; s < n; s++)
      for (int t = 0; t < nti; t++) run.red.tiShift[a][s][t] = 0;
  }
  if ((err = checked(run.red.tiFineToCoarse.alloc(n, nti), pm)) ||
      (err = checked(run.red.tiCoarseToFine.alloc(n, nti), pm)) ||
      (err = checked(run.red.simFineToCoarse.alloc(n), pm)) || (err = checked(run.red.simCoarseToFine.alloc(n), pm)))
    return err;
  // the parameter arrays of the mode, then those of every mode
  switch (run.mode) {
    // The hierarchical mode needs all the arrays of the expansion mode and, in addition, the
    // conditioning of step B, so it allocates that one and falls through.
    case PYRAMID_SIM_HIERARCHICAL:
      if ((err = checked(run.stepB.conditioning.alloc(L), pm))) return err;
      [[fallthrough]];
    case PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION:
      if ((err = checked(run.stepA.conditioning.alloc(L), pm)) || (err = checked(run.stepA.simulated.alloc(L), pm)) ||
          (err = checked(run.stepA.postProcessing.alloc(L), pm)) || (err = checked(run.stepB.simulated.alloc(L), pm)) ||
          (err = checked(run.stepB.postProcessing.alloc(L), pm)))
        return err;
      break;
    case PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE:
      if ((err = checked(run.allLevels.simulated.alloc(L), pm)) ||
          (err = checked(run.allLevels.postProcessing.alloc(L), pm)))
        return err;
      break;
    default:
      // An unknown mode ends here. simulatorsPresent lets such a value pass, so this branch must
      // keep returning an error and not fall back to a default mode.
      return -kErrPyramidGeneralParametersInvalidSimulation;
  }
  if ((err = checked(run.lev.relativeDistanceFlag.alloc(L), pm)) ||
      (err = checked(run.lev.distanceType.alloc(L), pm)) || (err = checked(run.lev.powerLpDistance.alloc(L), pm)) ||
      (err = checked(run.lev.powerLpDistanceInv.alloc(L), pm)) ||
      (err = checked(run.lev.maxScanFraction.alloc(L), pm)) ||
      (err = checked(run.lev.postProcessingMaxScanFraction.alloc(L), pm)) ||
      (err = checked(allocFilled(run.lev.npostProcessingPathMax, L, 0), pm)))
    return err;
  return 0;
}

// Prepares the original variables with the shared steps of the simulation driver, then moves the
// results into entry 0 of the level tables. It needs the tables of allocateContext, and it must
// finish before setUpPyramid, which reads the levels from those tables only.
int prepareLevelZero(PyramidRun &run) {
  ZARN_SIMINPUT *in = run.in;
  int err;
  simdrv::takeLevelZero(run);
  // Level 0 points to existing images and owns none of them, which is why the destructor frees
  // level images from level 1 on.
  run.lev.simImage[0] = run.sim;
  run.lev.trainImage[0] = in->trainImage;
  for (int a = 0; a < 3; a++) {
    run.lev.homothety(a)[0] = run.hImage[a];
    run.lev.rotation(a)[0] = run.aImage[a];
  }
  run.lev.maskImage[0] = in->maskImage;
  run.lev.pdfTrainImage[0] = in->pdfTrainImage;
  // The same condition selects the simulator variant that runPyramid tests for, so the two tests
  // must stay alike.
  run.varTransform = in->homothetyUsage == 2 || in->rotationUsage == 2;

  if ((err = simdrv::integrateConditioning(run))) return err;
  run.connectingPath = run.connect.joining;
  // The chain fixes the order and stops at the first error, so no step works on the results of one
  // that failed.
  if ((err = simdrv::measureTrainImages(run)) || (err = simdrv::rescaleAndLabel(run)) ||
      (err = simdrv::normalizeData(run)))
    return err;
  // the proportions served the data preparation only
  run.tiValueProp.reset();
  if ((err = orderCategories(run)) || (err = simdrv::buildNeighborhoods(run))) return err;

  // the level-0 arrays join their levels: the pyramid construction and the level
  // neighbourhoods may widen them in place
  run.lev.nvar[0] = run.nvar;
  run.lev.ndata[0] = run.ndata;
  // release gives the array away, so the level table becomes its only owner and it is not freed a
  // second time with the run.
  run.lev.nodeStatus[0] = run.nodeStatus.release();
  run.lev.tiMissingCount[0] = run.tiMissingCount.release();
  run.lev.tiNodeMissingCount[0] = run.tiNodeMissingCount.release();
  // Unlike its neighbours this array is lent with get: the run keeps it, and the destructor
  // accordingly frees the flags of the level table only from level 1 on.
  run.lev.tiNodeMissingFlag[0] = run.tiNodeMissingFlag.get();
  run.lev.tiMean[0] = run.tiMean.release();
  run.lev.dataMean[0] = run.dataMean.release();
  run.lev.searchNeighborhood[0] = run.sn;
  run.lev.neighborOffsetTotalSize[0] = run.nentry;
  run.lev.neighborStart[0] = run.neighborStart;
  run.lev.neighborOffset[0] = run.neighborOffset;
  run.lev.neighborOffsetTI[0] = run.neighborOffsetTI;
  run.lev.neighborhoodIndex[0] = run.neighborhoodIndex;
  run.lev.searchNeighborhoodWeightUnifFlag[0] = run.searchNeighborhoodWeightUnifFlag;
  // The plain pointers have no release of their own, so they are cleared by hand. After this the
  // level tables are the only holders, and code that follows has to read entry 0 instead of these
  // members.
  run.sn = nullptr;
  run.neighborStart = run.neighborOffset = run.neighborhoodIndex = nullptr;
  run.neighborOffsetTI = nullptr;
  run.searchNeighborhoodWeightUnifFlag = nullptr;
  return 0;
}

int setUpPyramid(PyramidRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const ProgressCallback cb = run.cb;
  const int n = run.n;
  int err;
  // Fills the number of pyramid variables per original variable and the number of variables per
  // level. The name check, the construction and the path lengths below depend on these counts.
  err = ZARNSimComputePyramidNvar(in, run.nTiValue.get(), run.npyramidVar.get(), run.lev.nvar.get(),
                                  run.lev.originalVarIndex.get());
  if ((err = checked(err, pm))) return err;
  if ((err = checkPyramidDataNames(run))) return err;

  err = constructPyramid(constructionOf(run), run.form);
  if ((err = checked(err, pm))) return err;
  releaseCategoryIndexes(run);

  // homothety and rotation of every level in the forms the level simulators read
  const auto homothetyImage = formOf<ZARNSimTransformHomothetyImage, ZARNOMPSimTransformHomothetyImage>(run.form);
  const auto rotationImage = formOf<ZARNSimTransformRotationImage, ZARNOMPSimTransformRotationImage>(run.form);
  // Level 0 is converted too, not just the constructed levels, and each level is passed with its
  // own mask. The loop has to follow the construction, which supplies the images of levels 1 to n.
  for (int l = 0; l <= n; l++) {
    err = homothetyImage(in->homothetyUsage, run.lev.maskImage[l], run.lev.homothety(0)[l], run.lev.homothety(1)[l],
                         run.lev.homothety(2)[l], pm, cb, run.form.nth);
    if ((err = checked(err, pm))) return err;
    err = rotationImage(in->rotationUsage, run.lev.maskImage[l], run.lev.rotation(0)[l], run.lev.rotation(1)[l],
                        run.lev.rotation(2)[l], pm, cb, run.form.nth);
    if ((err = checked(err, pm))) return err;
  }
  // The homothety and rotation values given as numbers, not as images, do not depend on the level,
  // so they are converted once outside the loop.
  err = ZARNSimTransformHomothetyValue(in->homothetyUsage, run.hValue[0], run.hValue[1], run.hValue[2], pm, cb);
  if ((err = checked(err, pm))) return err;
  err = ZARNSimTransformRotationValue(in->rotationUsage, run.aValue[0], run.aValue[1], run.aValue[2], pm, cb);
  if ((err = checked(err, pm))) return err;

  // The braces set every member to zero or null first; the macro then copies the members that have
  // a counterpart in the run, and the rest are set by hand.
  LevelNeighborhoodArgs a{};
  a.simInput = in;
  ZARN_COPY_PAIRS(a, run, ZARN_LEVEL_NEIGHBORHOOD_PAIRS);
  a.nsn = run.nsn;
  a.randContext = run.rc.get();
  a.progressMonitor = pm;
  a.callback = cb;
  err = a.pass(ZARNSimPrepareSearchNeighborhoodPyramid);
  if ((err = checked(err, pm))) return err;

  // the paths of every level
  for (int l = 0; l <= n; l++) {
    const int nxyz = run.lev.simImage[l]->grid->nxyz;
    // The one-by-one path has an entry for each variable at each node, the vector path one for
    // each node. A level of 100 x 100 x 1 nodes with 3 variables gets 30000 entries for the first
    // and 10000 for the second.
    run.lev.pathLength[l] = nxyz * run.lev.nvar[l];
    run.lev.path[l] = (int *)ZARNMalloc((size_t)run.lev.pathLength[l], sizeof(int), &err);
    if ((err = checked(err, pm))) return err;
    // A vector run gets this path in addition to the one-by-one path, not in its place.
    if (run.vector) {
      run.lev.vectorPathLength[l] = nxyz;
      run.lev.vectorPath[l] = (int *)ZARNMalloc((size_t)nxyz, sizeof(int), &err);
      if ((err = checked(err, pm))) return err;
    }
  }
  // The totals are cleared before the paths are split and read right after, when the one that fits
  // the kind of simulation becomes the number of simulation steps.
  run.totalOneByOne = run.totalVector = 0;
  if ((err = checked(splitLevelPaths(pathSplitOf(run)), pm))) return err;
  run.nsimulationStep = run.vector ? run.totalVector : run.totalOneByOne;

  return checked(prepareLevelParameters(levelParametersOf(run)), pm);
}

int prepareOutputs(PyramidRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const int n = run.n;
  int err;
  // Has to run after setUpPyramid, because the offsets, names and values taken below belong to the
  // level images as the construction left them.
  run.level0VarOffset = run.varOffset(0);
  // the names every realization renames the level variables from
  if ((err = checked(run.lev.varNameSaved.alloc(run.L()), pm))) return err;
  for (int l = 0; l <= n; l++) {
    const ZARN_IMAGE *img = run.lev.simImage[l];
    run.lev.varNameSaved[l] = (char *)ZARNMalloc((size_t)img->nvar, ZARN_VARNAME_LENGTH, &err);
    if ((err = checked(err, pm))) return err;
    // All names are copied as one block starting at the first row, which relies on the rows of
    // varName lying one after the other in memory. The count is that of the image, so variables
    // placed in front of the level's own ones are saved as well.
    memcpy(run.lev.varNameSaved[l], img->varName[0], (size_t)img->nvar * ZARN_VARNAME_LENGTH);
  }
  // the hard data of every level (only level 0's when connecting paths add data)
  for (int l = 0; l <= n; l++) {
    if (run.lev.ndata[l] < 1 || (run.connectingPath && l > 0)) continue;
    run.lev.dataValue[l] = (real *)ZARNMalloc((size_t)run.lev.ndata[l], sizeof(real), &err);
    if ((err = checked(err, pm))) return err;
    const ZARN_IMAGE *img = run.lev.simImage[l];
    const int64_t nxyz = img->grid->nxyz, count = nxyz * run.lev.nvar[l];
    // Skips the variables that stand before the level's own ones. With an offset of 2 and 100
    // nodes, v starts at element 200 of var, and so lines up with element 0 of the node status.
    const real *v = img->var + run.varOffset(l) * nxyz;
    const int *status = run.lev.nodeStatus[l];
    int k = 0;
    // Status 0 marks a hard datum. The values are packed in the order of the scan: with ndata 2
    // and zeros at t = 1 and t = 3, dataValue becomes v[1], v[3]. The bound on k ends the scan
    // once all data are found and keeps it inside the array.
    for (int64_t t = 0; t < count && k < run.lev.ndata[l]; t++)
      if (status[t] == 0) run.lev.dataValue[l][k++] = v[t];
  }

  ZARN_IMAGE *maps[kMapCount] = {nullptr, nullptr, nullptr, nullptr};
  err = ZARNSimPrepareOutput(in, run.out, &run.nOutVar, &run.outVarIndex, &run.nFileImage, &run.fileImage, &maps[0],
                             &maps[1], &maps[2], &maps[3], pm, run.cb);
  // The maps are stored before the error is tested, so that those made before a failure are known
  // to the run.
  for (int k = 0; k < kMapCount; k++) run.map[k].img = maps[k];
  if ((err = checked(err, pm))) return err;
  if ((err = checked(allocFilled(run.lev.noutputVar, n, 0), pm)) ||
      (err = checked(run.lev.outputVarIndex.alloc(n), pm)) ||
      (err = checked(allocFilled(run.lev.outputImage, n, (ZARN_IMAGE *)nullptr), pm)))
    return err;
  err = ZARNSimPrepareOutputForPyramid(in, run.out, run.lev.noutputVar.get(), run.lev.outputVarIndex.get(),
                                       run.lev.outputImage.get(), run.lev.nvar.get(), run.lev.originalVarIndex.get(),
                                       run.lev.simImage.get(), pm, run.cb);
  if ((err = checked(err, pm))) return err;

  // the formats of the output variables joined, each followed by ';', within the row
  run.outputFormatString[0] = '\0';
  const int job = enumValue(in->outputSimJob);
  // For the other output jobs the joined format stays the empty string set above.
  if (job == OUTPUT_SIM_ALL_IN_ONE_FILE || job == OUTPUT_SIM_ONE_FILE_PER_REALIZATION) {
    size_t used = 0;
    for (int q = 0; q < run.nOutVar; q++) {
      // The format is looked up by the index of the input variable, not by the position q among
      // the output variables. Without a format table every variable is written with "%.10g".
      const char *fmt = in->formatStringVar != nullptr ? in->formatStringVar[run.outVarIndex[q]] : "%.10g";
      const size_t len = strlen(fmt);
      // Counts the format and its ';' and, through >=, leaves a byte for the terminator. Two
      // formats "%.10g" bring used to 6 and then 12, and the string "%.10g;%.10g;" needs 13 bytes;
      // a buffer of 12 would be refused at the second one.
      if (used + len + 1 >= sizeof run.outputFormatString) return -kErrInvalidFormatStringVarInvalid;
      memcpy(run.outputFormatString + used, fmt, len);
      run.outputFormatString[used + len] = ';';
      used += len + 1;
      run.outputFormatString[used] = '\0';
    }
  }
  pm->nrealization = in->nrealization;
  return 0;
}

namespace {

// Whether the run's mode has the simulators that each of its realizations calls.
bool simulatorsPresent(const LevelSimulators &sims, int mode, bool varTransform) {
  // Each kind of simulator comes in two variants, index 1 being the one for homothety or rotation
  // that varies by variable transform. Only the variant this run will call has to be present.
  const int t = varTransform ? 1 : 0;
  switch (mode) {
    case PYRAMID_SIM_HIERARCHICAL: return sims.single[t] != nullptr && sims.condToCoarse[t] != nullptr;
    case PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION: return sims.single[t] != nullptr;
    case PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE: return sims.allLevel[t] != nullptr;
    default: return true;  // refused with its own code when the context is sized
  }
}

}  // namespace

int pyramidInputCode(const ZARN_SIMINPUT *simInput, const ZARN_SIMOUTPUT *simOutput,
                     const ZARN_PROGRESSMONITOR *progressMonitor) {
  // The order of the tests matters: each one reads only pointers that an earlier one has found
  // set, and the first failure decides the code the caller gets. The count check comes even before
  // the null test, so it is called with a null input too.
  if (int e = zarn::detail::checkDriverInputCounts(simInput)) return e;
  if (simInput == nullptr) return -kErrSimInputNull;
  if (simInput->pyramidGeneralParameters == nullptr)
    return refuse(-kErrMemoryNotAllocated, "pyramidGeneralParameters", kNotSet);
  if (progressMonitor == nullptr) return -kErrMemoryNotAllocated;
  const ZARN_PYRAMIDGENERALPARAMETERS *g = simInput->pyramidGeneralParameters;
  // At least one reduction step is required, so the later code can rely on n being 1 or more.
  if (g->npyramidLevel < 1)
    return refuse(-kErrPyramidInvalidNumberPyramidLevels, "pyramidGeneralParameters.npyramidLevel", "is %d, below 1",
                  g->npyramidLevel);
  if (int e = zarn::detail::simdrv::absentRunMember(simInput, false)) return e;
  if (simInput->pyramidParameters == nullptr) return refuse(-kErrMemoryNotAllocated, "pyramidParameters", kNotSet);
  // The output structure may be absent only when the input is flagged as coming from the console
  // application.
  if (!simInput->consoleAppFlag && simOutput == nullptr) return -kErrMemoryNotAllocated;
  // The test gives only a yes or no, so on failure the arrays are gone through in order to name
  // the first one that is null. The plain code after the loop keeps the refusal in force even if
  // none of the six is found null.
  if (!pyramidArraysPresent(g)) {
    FieldScope scope("pyramidGeneralParameters");
    const struct {
      const void *array;
      const char *name;
    } arrays[6] = {{g->kx, "kx"},
                   {g->ky, "ky"},
                   {g->kz, "kz"},
                   {g->factorNneighboringNode, "factorNneighboringNode"},
                   {g->factorDistanceThreshold, "factorDistanceThreshold"},
                   {g->factorMaxScanFraction, "factorMaxScanFraction"}};
    for (const auto &a : arrays)
      if (a.array == nullptr) return refuse(-kErrMemoryNotAllocated, a.name, kNotSet);
    return -kErrMemoryNotAllocated;
  }
  if (int e = zarn::detail::simdrv::absentOutputFileName(simInput)) return e;
  // the files of the levels and realizations are named after the simulation
  if (simInput->simName == nullptr) return refuse(-kErrSimulationNameNotGivenSim, "simName", kNotSet);
  return 0;
}

// Expects an input that has passed pyramidInputCode, since it reads simInput and its general
// parameters without testing them. The steps run in a fixed order, and any nonzero code ends the
// run through the destructor of the context.
int runPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
               ZARN_PROGRESSMONITOR *progressMonitor, ProgressCallback callback, const LevelSimulators &sims,
               SimForm form) {
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    // declared first, so that the context is released while the work record it reads exists
    zarn::detail::WorkInput work;
    PyramidRun run;
    run.out = simOutput;
    // With the report flag off the file is dropped here, so later code has to test only this
    // pointer.
    run.report = simInput->outputReportFlag ? report : nullptr;
    run.pm = progressMonitor;
    run.cb = callback;
    run.sims = sims;
    run.form = form;
    run.n = simInput->pyramidGeneralParameters->npyramidLevel;
    // read as an int: a C caller may store any value in the mode, and an unknown one is refused
    static_assert(sizeof(ZARN_PYRAMIDSIMULATIONMODE) == sizeof(int), "the mode is stored as an int");
    memcpy(&run.mode, &simInput->pyramidGeneralParameters->pyramidSimulationMode, sizeof run.mode);
    // a mode whose level simulators are missing is refused before anything is prepared
    if (!simulatorsPresent(sims, run.mode, simInput->homothetyUsage == 2 || simInput->rotationUsage == 2))
      return refuse(-kErrPyramidGeneralParametersInvalidSimulation, "pyramidGeneralParameters.pyramidSimulationMode",
                    "is %d", run.mode);
    int err;
    if ((err = zarn::detail::simdrv::startRun(run))) return err;
    if ((err = work.make(simInput, run.mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION))) return err;
    // From here the steps work on the record made by work, not on the caller's input. The context
    // is sized from it, and it has to outlive the run.
    run.in = work.get();
    if ((err = zarn::detail::aborted(progressMonitor))) return err;
    // the context is sized from the input before the simulation-grid sizes are taken
    run.nvar = simInput->nvar;
    // The destructor uses these two counts as loop bounds, so they are set before the tables they
    // belong to are allocated.
    run.nti = simInput->ntrainImage;
    if ((err = allocateContext(run)) || (err = prepareLevelZero(run)) || (err = setUpPyramid(run))) return err;
    // The report is written once the pyramid is complete and before the outputs are prepared; a
    // failure to write it ends the run.
    if (run.report != nullptr && (err = writePyramidReport(run))) return err;
    if ((err = prepareOutputs(run)) || (err = buildLevelViews(run))) return err;
    return simulateRealizations(run);
  });
}

// For callers that have already checked the input: it goes straight to the run without
// pyramidInputCode, so a null input or missing general parameters must have been ruled out before.
int runValidatedPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                        ZARN_PROGRESSMONITOR *progressMonitor, ProgressCallback callback, SimForm form) {
  return runPyramid(simInput, simOutput, report, progressMonitor, callback, levelSimulators(), form);
}

}  // namespace zarn::detail::pyrdrv

// The serial entry: it checks the arguments first, because runPyramid reads them untested, and
// differs from the OpenMP entry only in the form it passes and in having no thread count to check.
extern "C" int ZARNSimPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                              ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::pyrdrv::pyramidInputCode(simInput, simOutput, progressMonitor)) return e;
  return zarn::detail::pyrdrv::runPyramid(simInput, simOutput, report, progressMonitor, callback,
                                          zarn::detail::pyrdrv::levelSimulators(),
                                          zarn::detail::SimForm::serial(false));
}

extern "C" int ZARNOMPSimPyramid(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                 ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                 int nth) {
  zarn::detail::RefusalCall call;
  // a missing input is named before a wrong thread count, as the entry points do
  if (int e = simInput != nullptr ? zarn::detail::threadCountCode(nth) : 0) return e;
  // With a null input the thread count was passed over above, so this call is the one that returns
  // the code for the missing input.
  if (int e = zarn::detail::pyrdrv::pyramidInputCode(simInput, simOutput, progressMonitor)) return e;
  return zarn::detail::pyrdrv::runPyramid(simInput, simOutput, report, progressMonitor, callback,
                                          zarn::detail::pyrdrv::levelSimulators(),
                                          zarn::detail::SimForm::omp(false, nth));
}
