// Per-level simulation parameters of a pyramid run.
#include <limits.h>

#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "pyramid/pyramid_internal.hpp"
#include "pyramid/pyramid_prepare.h"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::aborted;

// Allocates n elements into *slot; -1000 when the job was aborted meanwhile.
template <class T>
int allocInto(T **slot, int n, const ZARN_PROGRESSMONITOR *pm) {
  // The array is stored before the abort test, so it stays reachable for the caller when the job
  // is aborted. A negative n is treated as 0.
  int err;
  T *p = (T *)ZARNMalloc((size_t)(n > 0 ? n : 0), sizeof(T), &err);
  if (err) return err;
  *slot = p;
  return aborted(pm);
}

// Threshold, count and density arrays of one parameter set at one level.
struct RoleSet {
  // These are the caller's tables, indexed by level and then by image variable. A RoleSet owns
  // nothing, so it can be copied and dropped freely.
  real **threshold;
  int **count;
  double **density;
  int alloc(int l, int n, const ZARN_PROGRESSMONITOR *pm) const {
    int err;
    if ((err = allocInto(&threshold[l], n, pm)) || (err = allocInto(&count[l], n, pm)) ||
        (err = allocInto(&density[l], n, pm)))
      return err;
    return 0;
  }
  // Defined values for a role that variable v does not have at level l. They are written first and
  // replaced by set where the role does apply.
  void notApplicable(int l, int v) const {
    threshold[l][v] = 1.0;
    count[l][v] = 0;
    density[l][v] = 1.0;
  }
};

}  // namespace


namespace {

// The per-level parameters over the parameter list, its arrays checked.
int levelParameters(ZARN_PARAMS(ZARN_PYRAMID_LEVEL_PARAMETERS)) {
  // Runs in two rounds over the levels: the first allocates the arrays of all levels, the second
  // fills them. The arrays go straight into the caller's tables, so a failure in either round
  // leaves what was allocated so far with the caller.
  ZARN_SIMINPUT *in = simInput;
  // the per-variable settings and factors the levels derive from (a record built by hand, as
  // from Python, may lack one)
  const ZARN_PYRAMIDGENERALPARAMETERS *gpIn = in->pyramidGeneralParameters;
  if (in->relativeDistanceFlag == NULL || in->distanceType == NULL || in->powerLpDistance == NULL ||
      in->powerLpDistanceInv == NULL || in->distanceThreshold == NULL || in->nneighboringNode == NULL ||
      in->neighboringNodeDensity == NULL || (in->ntrainImage > 0 && in->maxScanFraction == NULL) ||
      gpIn->factorNneighboringNode == NULL || gpIn->factorDistanceThreshold == NULL ||
      gpIn->factorMaxScanFraction == NULL)
    return -kErrMemoryNotAllocated;
  // The post-processing settings are needed when there is at least one post-processing path, and
  // their scan fractions when there is also a training image.
  if (in->npostProcessingPathMax > 0 &&
      (in->postProcessingDistanceThreshold == NULL || in->postProcessingNneighboringNode == NULL ||
       in->postProcessingNeighboringNodeDensity == NULL ||
       (in->ntrainImage > 0 && in->postProcessingMaxScanFraction == NULL)))
    return -kErrMemoryNotAllocated;
  ZARN_PROGRESSMONITOR *pm = progressMonitor;
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in->pyramidGeneralParameters;
  const int n = gp->npyramidLevel, mode = enumValue(gp->pyramidSimulationMode), nti = in->ntrainImage;
  const RoleSet aCond{stepACondDistanceThreshold, stepACondNneighboringNode, stepACondNeighboringNodeDensity};
  const RoleSet bCond{stepBCondDistanceThreshold, stepBCondNneighboringNode, stepBCondNeighboringNodeDensity};
  const RoleSet aSim{stepASimDistanceThreshold, stepASimNneighboringNode, stepASimNeighboringNodeDensity};
  const RoleSet bSim{stepBSimDistanceThreshold, stepBSimNneighboringNode, stepBSimNeighboringNodeDensity};
  const RoleSet all{allLevelDistanceThreshold, allLevelNneighboringNode, allLevelNeighboringNodeDensity};
  const RoleSet ppASim{postProcessingStepASimDistanceThreshold, postProcessingStepASimNneighboringNode,
                       postProcessingStepASimNeighboringNodeDensity};
  const RoleSet ppBSim{postProcessingStepBSimDistanceThreshold, postProcessingStepBSimNneighboringNode,
                       postProcessingStepBSimNeighboringNodeDensity};
  const RoleSet ppAll{postProcessingAllLevelDistanceThreshold, postProcessingAllLevelNneighboringNode,
                      postProcessingAllLevelNeighboringNodeDensity};
  const bool hier = mode == PYRAMID_SIM_HIERARCHICAL || mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
  int err;

  // Allocation, level by level; an unknown mode is refused once level 0's common arrays exist.
  for (int l = 0; l <= n; l++) {
    if (simLevel[l] == NULL) return -kErrMemoryNotAllocated;
    const int nv = simLevel[l]->nvar;
    const int npp = in->npostProcessingPathMax;
    npostProcessingPath[l] = npp;
    if ((err = allocInto(&relativeDistanceFlag[l], nv, pm)) || (err = allocInto(&distanceType[l], nv, pm)) ||
        (err = allocInto(&powerLpDistance[l], nv, pm)) || (err = allocInto(&powerLpDistanceInv[l], nv, pm)) ||
        (err = allocInto(&maxScanFraction[l], nti, pm)))
      return err;
    if (npp > 0) {
      if (postProcessingMaxScanFraction == NULL) return -kErrMemoryNotAllocated;
      if ((err = allocInto(&postProcessingMaxScanFraction[l], nti, pm))) return err;
    }
    if (hier) {
      // The threshold table stands for its whole role in this test, so a caller that passes it
      // must pass the count and density tables of that role too. The step-B conditioning role is
      // needed in the mode without expansion alone.
      if (aCond.threshold == NULL || aSim.threshold == NULL || bSim.threshold == NULL ||
          (mode == PYRAMID_SIM_HIERARCHICAL && bCond.threshold == NULL) ||
          (npp > 0 && (ppASim.threshold == NULL || ppBSim.threshold == NULL)))
        return -kErrMemoryNotAllocated;
      if ((err = aCond.alloc(l, nv, pm)) || (err = aSim.alloc(l, nv, pm)) || (err = bSim.alloc(l, nv, pm)))
        return err;
      if (npp > 0 && ((err = ppASim.alloc(l, nv, pm)) || (err = ppBSim.alloc(l, nv, pm)))) return err;
      if (mode == PYRAMID_SIM_HIERARCHICAL && (err = bCond.alloc(l, nv, pm))) return err;
    } else if (mode == PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE) {
      if (all.threshold == NULL || (npp > 0 && ppAll.threshold == NULL)) return -kErrMemoryNotAllocated;
      if ((err = all.alloc(l, nv, pm))) return err;
      if (npp > 0 && (err = ppAll.alloc(l, nv, pm))) return err;
    } else {
      return -kErrPyramidGeneralParametersInvalidSimulation;
    }
  }

  const ZARN_GRID *g = in->simImage->grid;
  // The axes with more than one node decide the smallest neighbour count of post-processing: a 100
  // x 50 x 1 grid has two such axes, so ppMin is 6.
  const int naxis = (g->nx > 1) + (g->ny > 1) + (g->nz > 1);
  const int ppMin = naxis <= 1 ? 4 : (naxis == 2 ? 6 : 8);
  // The scan fractions are capped at 1, or at 10 when the homothety or rotation usage is 2.
  const double scanCap = (in->homothetyUsage == 2 || in->rotationUsage == 2) ? 10.0 : 1.0;

  // The lambda set returns nothing, so it reports a count that is too large through this variable,
  // which is tested once the variables of a level are done.
  int countErr = 0;
  for (int l = 0; l <= n; l++) {
    const int nv = simLevel[l]->nvar;
    // The image of a level holds e variables expanded from level l + 1, followed by its own
    // nvarLevel[l]. With 7 image variables and 4 own ones, e is 3.
    const int e = nv - nvarLevel[l];
    const int npp = npostProcessingPath[l];
    // Fills one role for image variable v from the settings of original variable iv. x selects the
    // factor, and pp selects the post-processing settings in place of the normal ones.
    auto set = [&](const RoleSet &r, int v, int iv, int x, bool pp) {
      const real R = in->relativeDistanceFlag[iv] ? 0.5 * valueRange[l][v] : valueMax[l][v] - valueMin[l][v];
      // A relative distance with a range of 8 gives R = 4; with factor 1 and an input threshold of
      // 0.05, t becomes 0.2. The result is then held between 1e-6 and 1, so a constant variable
      // with R = 0 still gets a positive threshold.
      real t = gp->factorDistanceThreshold[x] * R * (pp ? in->postProcessingDistanceThreshold[iv] : in->distanceThreshold[iv]);
      if (t < 1e-6) t = 1e-6;
      if (t > 1.0) t = 1.0;
      r.threshold[l][v] = t;
      const double product = (pp ? in->postProcessingNneighboringNode[iv] : in->nneighboringNode[iv]) *
                             gp->factorNneighboringNode[x];
      // a count the int cannot hold comes from a factor far beyond what a valid input has
      if (product >= (double)INT_MAX) {
        countErr = -kErrPyramidGeneralParametersInvalidFactorMaximalNumberLarge;
        return;
      }
      const int c = zarn::detail::truncCount(product);
      if (pp) {
        r.count[l][v] = c > ppMin ? c : ppMin;
        r.density[l][v] = in->postProcessingNeighboringNodeDensity[iv];
      } else {
        // A small factor can bring the count below 1, but at least one neighbour is kept.
        r.count[l][v] = c > 1 ? c : 1;
        r.density[l][v] = in->neighboringNodeDensity[iv];
      }
    };
    for (int v = 0; v < nv; v++) {
      const bool expansion = v < e;
      // With e = 3, v = 2 reads originalVarIndex[l + 1][2] and v = 5 reads originalVarIndex[l][2].
      // Level n must have e = 0, because there is no row n + 1.
      const int iv = expansion ? originalVarIndex[l + 1][v] : originalVarIndex[l][v - e];
      relativeDistanceFlag[l][v] = in->relativeDistanceFlag[iv];
      powerLpDistance[l][v] = in->powerLpDistance[iv];
      powerLpDistanceInv[l][v] = in->powerLpDistanceInv[iv];
      const int dt = in->distanceType[iv];
      // An own variable of level 0 keeps its distance type. Elsewhere a type below 1 is raised to
      // 1 and larger ones are kept.
      distanceType[l][v] = (l == 0 && !expansion) ? dt : (dt > 1 ? dt : 1);
      // The all-levels mode has a single role per level, so the factors are indexed by the level
      // itself.
      if (!hier) {
        set(all, v, iv, l, false);
        if (npp > 0) set(ppAll, v, iv, l, true);
        continue;
      }
      // Set for all variables first, because the branches below leave out roles: step A for
      // expanded variables and, on level 0, its simulated side.
      aCond.notApplicable(l, v);
      aSim.notApplicable(l, v);
      if (npp > 0) ppASim.notApplicable(l, v);
      if (mode == PYRAMID_SIM_HIERARCHICAL) bCond.notApplicable(l, v);
      if (expansion) {
        set(bSim, v, iv, 4 * l + 2, false);
        if (npp > 0) set(ppBSim, v, iv, 4 * l + 2, true);
        continue;
      }
      // The hierarchical modes use 4 * n + 1 factors. With n = 2, level 0 reads 0 for step-A
      // conditioning and 3 for step B; level 1 reads 4, 1, 2 and 7 for step-A conditioning, step-A
      // simulated, step-B conditioning and step B; level 2 reads 5, 6 and 8 for the last three.
      // Expanded variables of levels 0 and 1 read 2 and 6, the same entries as step-B conditioning
      // one level up.
      if (l < n) set(aCond, v, iv, 4 * l, false);
      if (l >= 1) {
        set(aSim, v, iv, 4 * l - 3, false);
        if (npp > 0) set(ppASim, v, iv, 4 * l - 3, true);
        if (mode == PYRAMID_SIM_HIERARCHICAL) set(bCond, v, iv, 4 * l - 2, false);
      }
      // For level n the general formula would point past the last factor, so it takes entry 4 * n.
      const int xb = l < n ? 4 * l + 3 : 4 * n;
      set(bSim, v, iv, xb, false);
      if (npp > 0) set(ppBSim, v, iv, xb, true);
    }
    if (countErr) return countErr;
    for (int t = 0; t < nti; t++) {
      // A factor of 2 and an input fraction of 0.7 give 1.4, which is cut to 1 under the normal
      // cap and kept under the cap of 10.
      const double f = gp->factorMaxScanFraction[l] * in->maxScanFraction[t];
      maxScanFraction[l][t] = f < scanCap ? f : scanCap;
      if (npp > 0) {
        const double fp = gp->factorMaxScanFraction[l] * in->postProcessingMaxScanFraction[t];
        postProcessingMaxScanFraction[l][t] = fp < scanCap ? fp : scanCap;
      }
    }
  }
  return 0;
}

}  // namespace

// Hands the arguments on without the pointer tests of the exported function, so the caller must
// already meet those conditions.
int zarn::detail::prepareLevelParameters(const LevelParameterArgs &a) { return a.pass(levelParameters); }

// Tests the pointers that are needed in every mode. Those that depend on the mode or on
// post-processing are tested in levelParameters, where the mode is known.
extern "C" int ZARNSimPrepareSimulationParametersPyramid(ZARN_PARAMS(ZARN_PYRAMID_LEVEL_PARAMETERS)) {
  zarn::detail::RefusalCall call;
  ZARN_SIMINPUT *in = simInput;
  if (in == NULL || in->pyramidGeneralParameters == NULL || simLevel == NULL || nvarLevel == NULL ||
      originalVarIndex == NULL || valueRange == NULL || valueMin == NULL || valueMax == NULL ||
      npostProcessingPath == NULL || relativeDistanceFlag == NULL || distanceType == NULL ||
      powerLpDistance == NULL || powerLpDistanceInv == NULL || maxScanFraction == NULL ||
      in->simImage == NULL || in->simImage->grid == NULL)
    return -kErrMemoryNotAllocated;
  return levelParameters(ZARN_ARGS(ZARN_PYRAMID_LEVEL_PARAMETERS));
}
