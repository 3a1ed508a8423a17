// Probability constraints and block data in the per-realization driver: their preparation once
// per run, and the state of the conditioning data every realization starts from.
#include <stdint.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/refusal_site.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_standard_internal.hpp"

namespace zarn::detail::simdrv {

namespace {

// Builds the work arrays of the probability constraints and the block data once per run, and
// brings their counts back to the conditioning data before each realization. The two preparations
// return early when no variable uses their constraint; otherwise they set the used flag of
// run.prob or run.block, have the arrays filled and keep copies of the counts and sums. The
// restart copies these back, or counts afresh when connectivity paths join nodes, because the data
// can then differ between realizations. The joining flag of run.connect must therefore be settled
// before the preparations run.
bool anyProbability(const ZARN_SIMINPUT *in) {
  for (int v = 0; in->softProbability != nullptr && v < in->nvar; v++)
    if (in->softProbability[v].probabilityConstraintUsage != 0) return true;
  return false;
}

bool anyBlockData(const ZARN_SIMINPUT *in) {
  // The null test is in the loop condition, so an input without the array gives false and is not
  // indexed.
  for (int v = 0; in->blockData != nullptr && v < in->nvar; v++)
    if (in->blockData[v].blockDataUsage != 0) return true;
  return false;
}

}  // namespace

int prepareProbability(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ProbabilityWork &p = run.prob;
  if (!anyProbability(in)) return 0;
  p.used = true;
  const int nvar = run.nvar, nti = run.nti;
  int err;
  if ((err = p.tiClassMap.alloc(nti, nvar)) || (err = p.tiPdf.alloc(nti, nvar)) ||
      (err = p.lowerWidth.alloc(nti, nvar)) || (err = p.upperWidth.alloc(nti, nvar)) ||
      (err = p.lowerWidthMap.alloc(nti, nvar)) || (err = p.upperWidthMap.alloc(nti, nvar)) ||
      (err = p.simClassMap.alloc(nvar)) || (err = p.simClassCount.alloc(nvar)) || (err = p.simCount.allocCount(nvar)))
    return err;
  // Set before the preparation fills the tables: the destructor of ProbabilityWork loops over
  // these sizes to clear training-image class maps that are the grid's own map, and with 0 left
  // here such a map would be freed twice.
  p.nti = nti;
  p.nvar = nvar;
  if ((err = aborted(run.pm))) return err;
  for (int v = 0; v < nvar; v++) p.simCount[v] = 0;
  SoftProbabilityArgs a{};
  a.simInput = in;
  a.trainImage = in->trainImage;
  a.simImage = run.sim;
  ZARN_COPY_PAIRS(a, p, ZARN_PROBABILITY_WORK_ARRAYS);
  a.monitor = run.pm;
  a.callback = run.cb;
  err = a.pass(formOf<ZARNSimPrepareSoftProbability, ZARNOMPSimPrepareSoftProbability>(run.form), run.form.nth);
  if ((err = checked(err, run.pm))) return err;

  // rejection first divides by the proportion of the candidate's class in the training image
  for (int v = 0; v < nvar; v++) {
    const ZARN_SOFTPROBABILITY &sp = in->softProbability[v];
    if (sp.probabilityConstraintUsage != 3 || sp.rejectionMode != 0) continue;
    // Each class must be present in each training image: a proportion of 0 or 5e-11 is refused,
    // 2e-10 passes.
    for (int t = 0; t < nti; t++)
      for (int k = 0; k < sp.classOfValues->nclass; k++)
        if (p.tiPdf[t][v][k] < 1e-10) {
          FieldScope constraint("softProbability", v);
          return refuse(-kErrProbabilityConstraintClassNotRepresented, "classOfValues",
                        "holds class %d, of proportion %s in trainImage[%d], below 1e-10, by which rejectionMode 0 "
                        "divides",
                        k, RealText(p.tiPdf[t][v][k]).s, t);
        }
  }

  // the counts every realization starts from (joining paths recount them instead)
  if (run.connect.joining) return 0;
  if ((err = p.savedClassCount.alloc(nvar)) || (err = p.savedCount.allocCount(nvar))) return err;
  if ((err = aborted(run.pm))) return err;
  for (int v = 0; v < nvar; v++) {
    p.savedCount[v] = p.simCount[v];
    // A variable without class counts keeps a NULL copy; the restart tests simClassCount the same
    // way, so it does not copy from that NULL.
    if (p.simClassCount[v] == nullptr) continue;
    const int nclass = in->softProbability[v].classOfValues->nclass;
    // The block goes straight into the table, which owns it, so the error returns below do not
    // leak it.
    p.savedClassCount[v] = (int *)ZARNMalloc((size_t)nclass, sizeof(int), &err);
    if (err) return err;
    if ((err = aborted(run.pm))) return err;
    memcpy(p.savedClassCount[v], p.simClassCount[v], sizeof(int) * (size_t)nclass);
  }
  return 0;
}

int prepareBlockData(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  BlockWork &b = run.block;
  if (!anyBlockData(in)) return 0;
  b.used = true;
  const int nvar = run.nvar, nti = run.nti;
  int err;
  if ((err = b.target.alloc(nvar)) || (err = b.sum.alloc(nvar)) || (err = b.count.alloc(nvar)) ||
      (err = b.nodeStart.alloc(nvar)) || (err = b.nodeList.alloc(nvar)) || (err = b.tolLow.alloc(nti, nvar)) ||
      (err = b.tolHigh.alloc(nti, nvar)) || (err = b.sd.alloc(nti, nvar)))
    return err;
  if ((err = aborted(run.pm))) return err;
  BlockDataArgs a{};
  a.simInput = in;
  a.trainImage = in->trainImage;
  a.simImage = run.sim;
  a.nodeStatus = run.nodeStatus.get();
  // The training-image measures and values are taken from the run as they stand, so the steps that
  // fill them must come earlier.
  a.tiValueRange = run.tiValueRange.get();
  a.nTiValue = run.nTiValue.get();
  a.tiValue = run.tiValue.get();
  a.tiSD = run.tiSD.get();
  ZARN_COPY_PAIRS(a, b, ZARN_BLOCK_WORK_ARRAYS);
  a.nsampleMax = -1;
  a.monitor = run.pm;
  a.callback = run.cb;
  // the OpenMP twin takes its thread count where the serial form has an integer it does not read
  a.ignored = run.form.nth;
  err = a.pass(formOf<ZARNSimPrepareBlockData, ZARNOMPSimPrepareBlockData>(run.form));
  if ((err = checked(err, run.pm))) return err;

  // the sums and counts every realization starts from (joining paths recount them instead)
  if (run.connect.joining) return 0;
  if ((err = b.savedSum.alloc(nvar)) || (err = b.savedCount.alloc(nvar))) return err;
  if ((err = aborted(run.pm))) return err;
  for (int v = 0; v < nvar; v++) {
    // A NULL sum marks a variable without block arrays and decides for count as well; such a
    // variable keeps NULL copies.
    if (b.sum[v] == nullptr) continue;
    const size_t n = (size_t)in->blockData[v].nblock;
    b.savedSum[v] = (real *)ZARNMalloc(n, sizeof(real), &err);
    if (err) return err;
    b.savedCount[v] = (int *)ZARNMalloc(n, sizeof(int), &err);
    if (err) return err;
    if ((err = aborted(run.pm))) return err;
    memcpy(b.savedSum[v], b.sum[v], sizeof(real) * n);
    memcpy(b.savedCount[v], b.count[v], sizeof(int) * n);
  }
  return 0;
}

int restartConstraints(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ProbabilityWork &p = run.prob;
  BlockWork &b = run.block;
  int err;
  // joined nodes are data now: the state is counted again from the informed nodes
  if (run.connect.joining) {
    if (p.used) {
      // No saved copies exist when paths are joined, so the counts come from the simulation image
      // and must be taken after the joining.
      err = ZARNSimPrepareSoftProbabilityInitialSim(in, run.sim, p.simClassMap.get(), p.simClassCount.get(),
                                                    p.simCount.get(), run.pm, run.cb);
      if ((err = checked(err, run.pm))) return err;
    }
    if (b.used) {
      err = ZARNSimPrepareBlockDataInitialSim(in, run.sim, run.nodeStatus.get(), b.nodeStart.get(),
                                              b.nodeList.get(), b.sum.get(), b.count.get(), run.pm, run.cb);
      if ((err = checked(err, run.pm))) return err;
    }
    return 0;
  }
  if (p.used) {
    for (int v = 0; v < run.nvar; v++) {
      int *map = p.simClassMap[v];
      if (map != nullptr) {
        // Variable v has nxyz consecutive statuses: with nxyz 1000, node 5 of variable 2 is entry
        // 2005. The cast keeps the product in 64 bits on large grids.
        const int *status = run.nodeStatus.get() + (int64_t)v * run.nxyz;
        // Entries of status 0 keep their class and the rest are cleared, so classes set there by
        // the previous realization do not carry over. Statuses 0, 1, 0 turn classes 2, 1, 0 into
        // 2, missing, 0.
        for (int i = 0; i < run.nxyz; i++)
          if (status[i] != 0) map[i] = ZARN_MISSING_VALUE;
      }
      if (p.simClassCount[v] != nullptr)
        memcpy(p.simClassCount[v], p.savedClassCount[v],
               sizeof(int) * (size_t)in->softProbability[v].classOfValues->nclass);
      p.simCount[v] = p.savedCount[v];
    }
  }
  if (b.used) {
    for (int v = 0; v < run.nvar; v++) {
      if (b.sum[v] == nullptr) continue;
      // The copies were sized from nblock in prepareBlockData, so nblock must not change between
      // that step and the last realization.
      const size_t n = (size_t)in->blockData[v].nblock;
      memcpy(b.sum[v], b.savedSum[v], sizeof(real) * n);
      memcpy(b.count[v], b.savedCount[v], sizeof(int) * n);
    }
  }
  return 0;
}

}  // namespace zarn::detail::simdrv
