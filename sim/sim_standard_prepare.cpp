// Preparation of the per-realization driver: random context, conditioning data, training-image
// measures, working units, pre-transforms, neighbourhoods, paths, output images, and the
// parameter-details block of the report.
#include <stdint.h>
#include <string.h>

#include "core/error_codes.hpp"
#include "core/numeric.h"
#include "core/image.h"
#include "core/pointset.h"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_standard_internal.hpp"
#include "siminput/class_of_values.h"

namespace zarn::detail::simdrv {

namespace {

bool anyConnectivity(const ZARN_SIMINPUT *in) {
  for (int v = 0; in->connectivity != nullptr && v < in->nvar; v++)
    if (in->connectivity[v].connectivityConstraintUsage != 0) return true;
  return false;
}

// Releases the data images and point sets of the input, now merged into the simulation image.
void consumeDataSets(ZARN_SIMINPUT *in) {
  for (int k = 0; in->dataImage != nullptr && k < in->ndataImage; k++) ZARNFreeImage(&in->dataImage[k]);
  ZARNFree(in->dataImage);
  in->dataImage = nullptr;
  in->ndataImage = 0;
  for (int k = 0; in->dataPointSet != nullptr && k < in->ndataPointSet; k++)
    ZARNFreePointSet(&in->dataPointSet[k]);
  ZARNFree(in->dataPointSet);
  in->dataPointSet = nullptr;
  in->ndataPointSet = 0;
}

// Coefficients (a, b) of the map from target values to training-image values, per variable.
int rescalingCoefficients(StandardRun &run) {
  const ZARN_SIMINPUT *in = run.in;
  int err;
  if ((err = run.rescaleA.allocCount(run.nvar)) || (err = run.rescaleB.allocCount(run.nvar))) return err;
  for (int v = 0; v < run.nvar; v++) {
    run.rescaleA[v] = 1.0;
    run.rescaleB[v] = 0.0;
    const ZARN_RESCALINGMODE mode = in->rescalingMode[v];
    if (mode != RESCALING_MIN_MAX && mode != RESCALING_MEAN_LENGTH) continue;
    if (run.nTiValue[v] < 1) return -kErrInvalidSetTrainingImageRange;
    const real vmin = run.tiValue[v][0], vmax = run.tiValue[v][run.nTiValue[v] - 1];
    if (vmax - vmin < 1e-10) return -kErrInvalidSetTrainingImageRange;
    if (mode == RESCALING_MIN_MAX) {
      run.rescaleA[v] = (vmax - vmin) / (in->rescalingTargetMax[v] - in->rescalingTargetMin[v]);
      run.rescaleB[v] = vmin - run.rescaleA[v] * in->rescalingTargetMin[v];
    } else {
      run.rescaleA[v] = (vmax - vmin) / in->rescalingTargetLength[v];
      run.rescaleB[v] = run.tiValueMean[v] - run.rescaleA[v] * in->rescalingTargetMean[v];
    }
  }
  return 0;
}

// Brings the conditioning values, bounds and constraint targets of the rescaled variables into
// training-image units.
int applyRescaling(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  int err;
  for (int v = 0; v < run.nvar; v++) {
    const ZARN_RESCALINGMODE mode = in->rescalingMode[v];
    if (mode != RESCALING_MIN_MAX && mode != RESCALING_MEAN_LENGTH) continue;
    const real a = run.rescaleA[v], b = run.rescaleB[v];
    if ((err = run.linearImageVar(run.sim, v, a, b))) return err;
    if (run.inequality) {
      if (run.ineqMin[v] != nullptr && (err = run.linearVector(run.ineqMin[v], run.nxyz, a, b))) return err;
      if (run.ineqMax[v] != nullptr && (err = run.linearVector(run.ineqMax[v], run.nxyz, a, b))) return err;
    }
    if (in->connectivity != nullptr && in->connectivity[v].connectivityConstraintUsage != 0 &&
        (err = ZARNTransformLinearClassOfValues(in->connectivity[v].classOfValues, a, b)))
      return err;
    if (in->softProbability != nullptr && in->softProbability[v].probabilityConstraintUsage != 0 &&
        (err = ZARNTransformLinearClassOfValues(in->softProbability[v].classOfValues, a, b)))
      return err;
    if (in->blockData != nullptr && in->blockData[v].blockDataUsage != 0) {
      ZARN_BLOCKDATA &bd = in->blockData[v];
      for (int k = 0; k < bd.nblock; k++) {
        bd.value[k] = a * bd.value[k] + b;
        bd.tolerance[k] = a * bd.tolerance[k];
      }
    }
  }
  return 0;
}

// Node-status entries of variable iv equal to code.
int countStatus(const StandardRun &run, int iv, int code) {
  int n = 0;
  const int *s = run.nodeStatus.get() + (int64_t)iv * run.nxyz;
  for (int i = 0; i < run.nxyz; i++) n += s[i] == code;
  return n;
}

// The parameter-details block of the report.
int writeDetails(StandardRun &run) {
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
    fprintf(f, "searchNeighborhoodWeightUnifFlag for variable %3d: %3d\n", v, run.weightUnifFlag[v] ? 1 : 0);
  const char *p = "   ";
  fputs("\n", f);
  for (int v = 0; v < run.nvar; v++) {
    fprintf(f, "Conditioning for variable %d:\n", v);
    fprintf(f, "%sNumber of conditioning data - hard data value: %8d\n", p, countStatus(run, v, 0));
    fprintf(f, "%sNumber of conditioning data - inequality data: min value only    : %8d\n", p,
            countStatus(run, v, -1));
    fprintf(f, "%sNumber of conditioning data - inequality data: max value only    : %8d\n", p,
            countStatus(run, v, -2));
    fprintf(f, "%sNumber of conditioning data - inequality data: min and max values: %8d\n", p,
            countStatus(run, v, -3));
    writeConnectivityGroups(run, v, f);
  }
  // fully informed and masked nodes
  const real *mask = in->maskImageFlag && in->maskImage != nullptr ? in->maskImage->var : nullptr;
  int informedNodes = 0, maskedNodes = 0;
  for (int i = 0; i < run.nxyz; i++) {
    if (maskedOut(mask, i)) {
      maskedNodes++;
      continue;
    }
    bool all = true;
    for (int v = 0; v < run.nvar && all; v++) all = run.nodeStatus[(int64_t)v * run.nxyz + i] == 0;
    informedNodes += all;
  }
  fprintf(f, "\nNumber of nodes in SG with all variables informed (conditioning (hard data)): %8d\n", informedNodes);
  fprintf(f, "Number of nodes in SG that will not be simulated (use of mask)              : %8d\n", maskedNodes);
  fprintf(f, "\nSimulation path type: %s", run.vector ? "SIM_VARIABLE_VECTOR\n" : "SIM_ONE_BY_ONE\n");
  fprintf(f, "%sSimulation path...   SIM_ONE_BY_ONE / SIM_VARIABLE_VECTOR\n", p);
  fprintf(f, "%stotal length       : %14d   %14d\n", p, run.nxyzv, run.nxyz);
  fprintf(f, "%snot to be simulated: %14d   %14d\n", p, run.nNotSim, informedNodes + maskedNodes);
  fprintf(f, "%sto be simulated    : %14d   %14d\n", p, run.nSim, run.nxyz - informedNodes - maskedNodes);
  fputs("\nNo use of pyramids (number of pyramids level: 0)\n", f);
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  return aborted(run.pm);
}

}  // namespace

StandardRun::~StandardRun() {
  if (sn != nullptr)
    for (int k = 0; k < nsn; k++) ZARNFreeSearchNeighborhood(&sn[k]);
  ZARNFree(sn);
  ZARNFree(neighborStart);
  ZARNFree(neighborOffset);
  ZARNFreeArray2D((void **)neighborOffsetTI);
  ZARNFree(neighborhoodIndex);
  ZARNFree(weightUnifFlag);
  ZARNFree(outVarIndex);
  for (int k = 0; fileImage != nullptr && k < nFileImage; k++) ZARNFreeImage(&fileImage[k]);
  ZARNFree(fileImage);
}

int prepareRun(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  const ProgressCallback cb = run.cb;
  run.sim = in->simImage;
  run.nvar = in->nvar;
  run.nti = in->ntrainImage;
  run.nxyz = run.sim->grid->nxyz;
  run.nxyzv = run.nvar * run.nxyz;
  run.vector = in->simAndPathParameters->simType == SIM_VARIABLE_VECTOR;
  const int nvar = run.nvar, nti = run.nti;
  int err;

  // random context
  if ((err = checked(run.rc.allocCount(1), pm))) return err;
  ZARNInitRandContext(run.rc.get());

  // transform sources
  if (in->homothetyUsage != 0) {
    ZARN_IMAGE *img[3] = {in->homothetyXRatioImage, in->homothetyYRatioImage, in->homothetyZRatioImage};
    real *val[3] = {in->homothetyXRatioValue, in->homothetyYRatioValue, in->homothetyZRatioValue};
    for (int a = 0; a < 3; a++) {
      run.hImage[a] = img[a];
      run.hValue[a] = val[a];
    }
  }
  if (in->rotationUsage != 0) {
    ZARN_IMAGE *img[3] = {in->rotationAzimuthImage, in->rotationDipImage, in->rotationPlungeImage};
    real *val[3] = {in->rotationAzimuthValue, in->rotationDipValue, in->rotationPlungeValue};
    for (int a = 0; a < 3; a++) {
      run.aImage[a] = img[a];
      run.aValue[a] = val[a];
    }
  }

  // training images that are the simulation grid share its storage
  for (int t = 0; t < nti; t++) {
    if (in->simGridAsTiFlag[t]) {
      in->trainImage[t] = *run.sim;
      run.simGridAsTiAny = true;
    }
  }

  // conditioning data and node status
  if ((err = checked(run.nodeStatus.allocCount(run.nxyzv), pm))) return err;
  if ((err = checked(run.ineqMin.alloc(nvar), pm)) || (err = checked(run.ineqMax.alloc(nvar), pm))) return err;
  if (anyConnectivity(in)) {
    if ((err = integrateWithConnectivity(run))) return err;
  } else {
    err = ZARNSimIntegrateConditioningData(in, run.sim, run.ineqMin.get(), run.ineqMax.get(), run.nodeStatus.get(),
                                           &run.ndata, pm, cb);
    if ((err = checked(err, pm))) return err;
  }
  for (int v = 0; v < nvar; v++) run.inequality = run.inequality || run.ineqMin[v] || run.ineqMax[v];
  consumeDataSets(in);

  // training-image measures
  if ((err = checked(run.tiMissingCount.alloc(nti, nvar), pm))) return err;
  if (run.vector) {
    if ((err = checked(run.tiNodeMissingCount.allocCount(nti), pm))) return err;
    if ((err = checked(run.tiNodeMissingFlag.alloc(nti), pm))) return err;
    for (int t = 0; t < nti; t++) run.tiNodeMissingCount[t] = 0;
  }
  if ((err = run.tiValueRange.allocCount(nvar)) || (err = run.tiValueMean.allocCount(nvar)) ||
      (err = run.nTiValue.allocCount(nvar)) || (err = run.tiValue.alloc(nvar)) || (err = run.tiValueProp.alloc(nvar)))
    return err;
  if ((err = aborted(pm))) return err;
  for (int v = 0; v < nvar; v++) {
    run.tiValueRange[v] = 0.0;
    run.tiValueMean[v] = 0.0;
    run.nTiValue[v] = 0;
  }
  err = ZARNSimGetTIMeasures(in, in->trainImage, run.tiMissingCount.get(), run.tiNodeMissingCount.get(),
                             run.tiNodeMissingFlag.get(), run.tiValueRange.get(), run.tiValueMean.get(),
                             run.nTiValue.get(), run.tiValue.get(), run.tiValueProp.get(), pm, cb);
  if ((err = checked(err, pm))) return err;

  // working units: rescaling, then the normalisation of the training images and data
  if ((err = checked(rescalingCoefficients(run), pm))) return err;
  if ((err = checked(applyRescaling(run), pm))) return err;
  if ((run.connect.joining || run.connect.check) && (err = prepareConnectivityLabels(run))) return err;
  // class maps of the probability constraints read the values before their normalisation
  if ((err = checked(prepareProbability(run), pm))) return err;
  if ((err = run.tiMean.alloc(nti, nvar)) || (err = run.tiSD.alloc(nti, nvar)) ||
      (err = run.dataMean.allocCount(nvar)) || (err = run.tiNormalizedValue.alloc(nvar)))
    return err;
  if ((err = aborted(pm))) return err;
  for (int t = 0; t < nti; t++)
    for (int v = 0; v < nvar; v++) run.tiMean[t][v] = run.tiSD[t][v] = 0.0;
  for (int v = 0; v < nvar; v++) run.dataMean[v] = 0.0;
  if (run.parallel())
    err = ZARNOMPSimPrepareData(in, in->trainImage, run.sim, run.ineqMin.get(), run.ineqMax.get(),
                                run.tiValueRange.get(), run.nTiValue.get(), run.tiValue.get(), run.tiValueProp.get(),
                                run.tiNormalizedValue.get(), run.tiMean.get(), run.tiSD.get(), run.dataMean.get(),
                                run.simGridAsTiAny ? TRUE : FALSE, pm, cb, run.nth);
  else
    err = ZARNSimPrepareData(in, in->trainImage, run.sim, run.ineqMin.get(), run.ineqMax.get(),
                             run.tiValueRange.get(), run.nTiValue.get(), run.tiValue.get(), run.tiValueProp.get(),
                             run.tiNormalizedValue.get(), run.tiMean.get(), run.tiSD.get(), run.dataMean.get(),
                             run.simGridAsTiAny ? TRUE : FALSE, pm, cb);
  if ((err = checked(err, pm))) return err;
  if ((err = checked(prepareBlockData(run), pm))) return err;

  // homothety and rotation in the forms the kernel reads
  err = run.parallel() ? ZARNOMPSimTransformHomothetyImage(in->homothetyUsage, in->maskImage, run.hImage[0],
                                                           run.hImage[1], run.hImage[2], pm, cb, run.nth)
                       : ZARNSimTransformHomothetyImage(in->homothetyUsage, in->maskImage, run.hImage[0],
                                                        run.hImage[1], run.hImage[2], pm, cb);
  if ((err = checked(err, pm))) return err;
  if ((err = checked(ZARNSimTransformHomothetyValue(in->homothetyUsage, run.hValue[0], run.hValue[1], run.hValue[2],
                                                    pm, cb),
                     pm)))
    return err;
  err = run.parallel() ? ZARNOMPSimTransformRotationImage(in->rotationUsage, in->maskImage, run.aImage[0],
                                                          run.aImage[1], run.aImage[2], pm, cb, run.nth)
                       : ZARNSimTransformRotationImage(in->rotationUsage, in->maskImage, run.aImage[0],
                                                       run.aImage[1], run.aImage[2], pm, cb);
  if ((err = checked(err, pm))) return err;
  if ((err = checked(ZARNSimTransformRotationValue(in->rotationUsage, run.aValue[0], run.aValue[1], run.aValue[2],
                                                   pm, cb),
                     pm)))
    return err;

  // neighbourhoods and paths
  err = ZARNSimPrepareSearchNeighborhood(in, run.nodeStatus.get(), &run.nsn, &run.sn, &run.nentry, &run.neighborStart,
                                         &run.neighborOffset, &run.neighborOffsetTI, &run.neighborhoodIndex,
                                         &run.weightUnifFlag, run.rc.get(), pm, cb);
  if ((err = checked(err, pm))) return err;
  if ((err = checked(run.path.allocCount(run.nxyzv), pm))) return err;
  if (run.vector && (err = checked(run.vectorPath.allocCount(run.nxyz), pm))) return err;
  err = ZARNSimPrepareSimulationPath(in, run.nodeStatus.get(), run.nxyzv, run.path.get(), &run.nNotSim, &run.nSim,
                                     run.nxyz, run.vectorPath.get(), &run.nNotSimVector, &run.nSimVector, pm, cb);
  if ((err = checked(err, pm))) return err;

  if (run.reporting() && (err = writeDetails(run))) return err;

  // names of the work variables, and the hard values every realization starts from
  if ((err = checked(run.savedName.alloc(nvar, ZARN_VARNAME_LENGTH), pm))) return err;
  for (int v = 0; v < nvar; v++) {
    memcpy(run.savedName[v], run.sim->varName[v], ZARN_VARNAME_LENGTH);
    run.savedName[v][ZARN_VARNAME_LENGTH - 1] = '\0';
  }
  // sized by the entries themselves, so the store always holds what the resets read
  int nhard = 0;
  for (int i = 0; i < run.nxyzv; i++) nhard += run.nodeStatus[i] == 0;
  if (nhard > 0) {
    if ((err = checked(run.hardValue.allocCount(nhard), pm))) return err;
    int k = 0;
    for (int i = 0; i < run.nxyzv; i++)
      if (run.nodeStatus[i] == 0) run.hardValue[k++] = run.sim->var[i];
  }

  ZARN_IMAGE *maps[kMapCount] = {nullptr, nullptr, nullptr, nullptr};
  err = ZARNSimPrepareOutput(in, run.out, &run.nOutVar, &run.outVarIndex, &run.nFileImage, &run.fileImage, &maps[0],
                             &maps[1], &maps[2], &maps[3], pm, cb);
  for (int k = 0; k < kMapCount; k++) run.map[k].img = maps[k];
  return checked(err, pm);
}

}  // namespace zarn::detail::simdrv
