// Preparation of the per-realization driver: the level-0 steps, with the probability
// constraints, block data, pre-transforms, paths and output images of a single grid, and the
// parameter-details block of the report.
#include <stdint.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/image.h"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_standard_internal.hpp"

namespace zarn::detail::simdrv {

namespace {

// The parameter-details block of the report.
int writeDetails(StandardRun &run) {
  // prepareRun calls this only when run.reporting() holds, and after the neighbourhoods and paths
  // are built, because run.sn, nNotSim and nSim are printed here.
  const ZARN_SIMINPUT *in = run.in;
  FILE *f = run.report;
  const ZARN_GRID *g = run.sim->grid;
  int err;
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  fputs("---PARAMETERS DETAILS---\n", f);
  fprintf(f, "Number of variable(s): %3d\n", run.nvar);
  fprintf(f, "Number of TI(s): %3d\n", run.nti);
  fprintf(f, "Dimension of simulation grid: %6d x %6d x %6d = %8d nodes\n", g->nx, g->ny, g->nz, g->nxyz);
  for (int t = 0; t < run.nti; t++) {
    const ZARN_GRID *tg = in->trainImage[t].grid;
    fprintf(f, "Dimension of TI %d: %6d x %6d x %6d = %8d nodes\n", t, tg->nx, tg->ny, tg->nz, tg->nxyz);
  }
  fprintf(f, "\nNumber of search neighborhood: %3d\n", run.nsn);
  for (int k = 0; k < run.nsn; k++) {
    fprintf(f, "Search neighborhood %3d\n", k);
    if ((err = checked(ZARNPrintSearchNeighborhood(&run.sn[k], (char *)"   ", f), run.pm))) return err;
  }
  fputs("\n", f);
  for (int v = 0; v < run.nvar; v++)
    fprintf(f, "Search neighborhood for variable %3d: %3d\n", v, run.neighborhoodIndex[v]);
  fputs("\n", f);
  for (int v = 0; v < run.nvar; v++)
    fprintf(f, "searchNeighborhoodWeightUnifFlag for variable %3d: %3d\n", v,
            run.searchNeighborhoodWeightUnifFlag[v] ? 1 : 0);
  const char *p = "   ";
  fputs("\n", f);
  // The statuses lie variable after variable, nxyz for each, so with 1000 nodes those of variable
  // 2 start at entry 2000. The product is taken in 64 bits so that it cannot overflow an int.
  for (int v = 0; v < run.nvar; v++)
    writeConditioningOfVariable(run, v, run.nodeStatus.get() + (int64_t)v * run.nxyz, run.nxyz, f);
  // fully informed and masked nodes
  const real *mask = in->maskImageFlag && in->maskImage != nullptr ? in->maskImage->var : nullptr;
  int informedNodes = 0, maskedNodes = 0;
  for (int i = 0; i < run.nxyz; i++) {
    // A masked node is counted here alone, even when all its variables are informed. The two
    // counts therefore never overlap, and the totals below can subtract both.
    if (maskedOut(mask, i)) {
      maskedNodes++;
      continue;
    }
    bool all = true;
    // Only status 0, a hard value, counts as informed; a node with just an inequality bound on
    // some variable is still to be simulated. The scan stops at the first such variable.
    for (int v = 0; v < run.nvar && all; v++) all = run.nodeStatus[(int64_t)v * run.nxyz + i] == 0;
    informedNodes += all;
  }
  fprintf(f, "\nNumber of nodes in SG with all variables informed (conditioning (hard data)): %8d\n", informedNodes);
  fprintf(f, "Number of nodes in SG that will not be simulated (use of mask)              : %8d\n", maskedNodes);
  fprintf(f, "\nSimulation path type: %s", run.vector ? "SIM_VARIABLE_VECTOR\n" : "SIM_ONE_BY_ONE\n");
  fprintf(f, "%sSimulation path...   SIM_ONE_BY_ONE / SIM_VARIABLE_VECTOR\n", p);
  fprintf(f, "%stotal length       : %14d   %14d\n", p, run.nxyzv, run.nxyz);
  // The left column takes the counts of the path step, in entries of one variable at one node. The
  // right one is in nodes and comes from the recount above, whichever path type the run uses: 100
  // nodes with 10 informed and 20 masked give 30 and 70.
  fprintf(f, "%snot to be simulated: %14d   %14d\n", p, run.nNotSim, informedNodes + maskedNodes);
  fprintf(f, "%sto be simulated    : %14d   %14d\n", p, run.nSim, run.nxyz - informedNodes - maskedNodes);
  fputs("\nNo use of pyramids (number of pyramids level: 0)\n", f);
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  return aborted(run.pm);
}

// Homothety and rotation in the forms the kernel reads.
int prepareTransforms(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const ProgressCallback cb = run.cb;
  // formOf receives the serial function and its OpenMP counterpart and selects by run.form. The
  // steps on plain values have no such pair and are the same call in both forms.
  int err = formOf<ZARNSimTransformHomothetyImage, ZARNOMPSimTransformHomothetyImage>(run.form)(
      in->homothetyUsage, in->maskImage, run.hImage[0], run.hImage[1], run.hImage[2], pm, cb, run.form.nth);
  if ((err = checked(err, pm))) return err;
  if ((err = checked(ZARNSimTransformHomothetyValue(in->homothetyUsage, run.hValue[0], run.hValue[1], run.hValue[2],
                                                    pm, cb),
                     pm)))
    return err;
  err = formOf<ZARNSimTransformRotationImage, ZARNOMPSimTransformRotationImage>(run.form)(
      in->rotationUsage, in->maskImage, run.aImage[0], run.aImage[1], run.aImage[2], pm, cb, run.form.nth);
  if ((err = checked(err, pm))) return err;
  return checked(ZARNSimTransformRotationValue(in->rotationUsage, run.aValue[0], run.aValue[1], run.aValue[2], pm, cb),
                 pm);
}

}  // namespace

// The pointer status addresses the nxyz statuses of this variable alone, not the whole array. The
// index iv serves to label the block and to select the connectivity groups.
void writeConditioningOfVariable(const RunBase &run, int iv, const int *status, int64_t nxyz, FILE *f) {
  const char *p = "   ";
  int count[4] = {0, 0, 0, 0};  // hard data, then inequality data with min, max, both
  // The negated status is the index into count, and statuses outside -3 to 0 are passed over: 0,
  // 0, -1, -3, 1 gives the counts 2, 1, 0, 1.
  for (int64_t i = 0; i < nxyz; i++)
    if (status[i] <= 0 && status[i] >= -3) count[-status[i]]++;
  fprintf(f, "Conditioning for variable %d:\n", iv);
  fprintf(f, "%sNumber of conditioning data - hard data value: %8d\n", p, count[0]);
  fprintf(f, "%sNumber of conditioning data - inequality data: min value only    : %8d\n", p, count[1]);
  fprintf(f, "%sNumber of conditioning data - inequality data: max value only    : %8d\n", p, count[2]);
  fprintf(f, "%sNumber of conditioning data - inequality data: min and max values: %8d\n", p, count[3]);
  writeConnectivityGroups(run, iv, f);
}

// Releases the raw arrays that ZARNSimPrepareOutput handed over through their addresses. The
// content of each file image goes before the array that holds the records.
StandardRun::~StandardRun() {
  ZARNFree(outVarIndex);
  for (int k = 0; fileImage != nullptr && k < nFileImage; k++) ZARNFreeImage(&fileImage[k]);
  ZARNFree(fileImage);
}

// Takes the run from its inputs to the state simulateRealizations starts from. The first nonzero
// code ends the preparation, and whatever was built until then stays in run.
int prepareRun(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const ProgressCallback cb = run.cb;
  int err;
  if ((err = startRun(run))) return err;
  takeLevelZero(run);
  const int nvar = run.nvar;
  if ((err = integrateConditioning(run)) || (err = measureTrainImages(run)) || (err = rescaleAndLabel(run))) return err;
  // class maps of the probability constraints read the values before their normalisation
  if ((err = checked(prepareProbability(run), pm))) return err;
  if ((err = normalizeData(run))) return err;
  if ((err = checked(prepareBlockData(run), pm))) return err;
  if ((err = prepareTransforms(run)) || (err = buildNeighborhoods(run))) return err;

  // paths
  if ((err = checked(run.path.allocCount(run.nxyzv), pm))) return err;
  // The vector path has one entry per node, the other path one per node and variable: 1000 against
  // 3000 for three variables on 1000 nodes.
  if (run.vector && (err = checked(run.vectorPath.allocCount(run.nxyz), pm))) return err;
  // Each path comes back in two parts, first the entries that are not simulated, then those that
  // are. The realization loop sorts and reorders only the second part, from the not-simulated
  // count onwards.
  err = ZARNSimPrepareSimulationPath(in, run.nodeStatus.get(), run.nxyzv, run.path.get(), &run.nNotSim, &run.nSim,
                                     run.nxyz, run.vectorPath.get(), &run.nNotSimVector, &run.nSimVector, pm, cb);
  if ((err = checked(err, pm))) return err;

  if (run.reporting() && (err = writeDetails(run))) return err;
  // names of the work variables, and the hard values every realization starts from
  if ((err = checked(run.savedName.alloc(nvar, ZARN_VARNAME_LENGTH), pm))) return err;
  // Every realization writes the saved name plus its own suffix into the work image. Building on
  // the work name itself would pile up one suffix after another.
  for (int v = 0; v < nvar; v++) {
    memcpy(run.savedName[v], run.sim->varName[v], ZARN_VARNAME_LENGTH);
    // The last byte is forced to zero so that printing the saved name stops inside its buffer even
    // when the name fills it.
    run.savedName[v][ZARN_VARNAME_LENGTH - 1] = '\0';
  }
  // sized by the entries themselves, so the store always holds what the resets read
  int nhard = 0;
  for (int i = 0; i < run.nxyzv; i++) nhard += run.nodeStatus[i] == 0;
  if (nhard > 0) {
    if ((err = checked(run.hardValue.allocCount(nhard), pm))) return err;
    int k = 0;
    // resetWorkImage reads the store back with the same test in the same order, so the two loops
    // must stay alike: statuses 0, 1, 0 store entries 0 and 2 as values 0 and 1. The values are
    // taken after normalizeData, and the reset is needed because each realization ends with a
    // back-transform of the work image.
    for (int i = 0; i < run.nxyzv; i++)
      if (run.nodeStatus[i] == 0) run.hardValue[k++] = run.sim->var[i];
  }

  // The slots follow the order by kind that writeMaps and copyToOutput use: path index, error,
  // node index in the training image, training image index.
  ZARN_IMAGE *maps[kMapCount] = {nullptr, nullptr, nullptr, nullptr};
  err = ZARNSimPrepareOutput(in, run.out, &run.nOutVar, &run.outVarIndex, &run.nFileImage, &run.fileImage, &maps[0],
                             &maps[1], &maps[2], &maps[3], pm, cb);
  // The maps are taken over before the code is checked, so that run also holds those made ahead of
  // a failure. A slot left null makes the realization loop skip that map.
  for (int k = 0; k < kMapCount; k++) run.map[k].img = maps[k];
  return checked(err, pm);
}

}  // namespace zarn::detail::simdrv
