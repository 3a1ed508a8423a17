// Realization loop of the per-realization driver: reseeding, resets, path order, kernel,
// back-transform, output files and the output record; and the driver's entries ZARNSimStandard
// and ZARNOMPSimStandard, which share that body in their own forms.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/image_stats.h"
#include "core/parallel.hpp"
#include "core/text_stream.hpp"
#include "neighbourhood/paths.h"
#include "sim/sim_driver.h"
#include "sim/omp_sim_kernel.h"
#include "sim/sim_kernel.h"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_standard_internal.hpp"

using namespace zarn::codes;

namespace zarn::detail::simdrv {

namespace {

const char *const kMapName[kMapCount] = {ZARN_NAME_FOR_PATH_INDEX_VAR, ZARN_NAME_FOR_ERROR_VAR,
                                         ZARN_NAME_FOR_TI_GRID_NODE_INDEX_VAR, ZARN_NAME_FOR_TI_INDEX_VAR};
const int kDigits = ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER;

// a + b in int arithmetic that wraps instead of overflowing, as the generator's seeds do.
inline int wrappedSum(int a, int b) { return (int)((uint32_t)a + (uint32_t)b); }

// Seconds of processor time between two clock readings.
inline double seconds(clock_t t0, clock_t t1) { return (double)(t1 - t0) / CLOCKS_PER_SEC; }

// Copies the name and the values of variable sv of src into variable dv of dst (same grid).
void copyVariable(ZARN_IMAGE *dst, int dv, const ZARN_IMAGE *src, int sv) {
  memcpy(dst->varName[dv], src->varName[sv], ZARN_VARNAME_LENGTH);
  const int64_t n = src->grid->nxyz;
  memcpy(dst->var + dv * n, src->var + sv * n, sizeof(real) * (size_t)n);
}

// "<base>_real<r on 5 digits>.gslib", as long as it needs to be.
std::string realizationFileName(const char *base, int r) {
  char suffix[64];
  snprintf(suffix, sizeof suffix, "%s%0*d%s", ZARN_X_SUFFIX_FOR_REALIZATION, kDigits, r, ZARN_EXTENSION_FOR_IMAGE_FILE);
  return std::string(base) + suffix;
}

// Writes img to a new text file; the file is closed in every case, and a failed write or close
// gives its code.
int writeImageFile(ZARN_IMAGE *img, const char *formatList, const char *fileName) {
  FILE *f = fopen(fileName, "w");
  if (f == nullptr) return -kErrFileOutputCanNotOpened;
  int err = ZARNWriteImage(img, (char *)formatList, 0, f);
  if (fclose(f) != 0 && err == 0) err = kTextStreamWriteError;
  return err;
}

// The format of output variable iv in the files; the default one when the input gives none.
const char *formatOf(const ZARN_SIMINPUT *in, int iv) {
  return in->formatStringVar != nullptr ? in->formatStringVar[iv] : "%.10g";
}

// The formats of the output variables joined, each followed by ';', in a buffer sized from
// their lengths.
int buildFormatList(StandardRun &run) {
  size_t length = 1;
  for (int k = 0; k < run.nOutVar; k++) length += strlen(formatOf(run.in, run.outVarIndex[k])) + 1;
  int err = run.formatList.alloc(length);
  if (err) return err;
  char *p = run.formatList.get();
  for (int k = 0; k < run.nOutVar; k++) {
    const char *fmt = formatOf(run.in, run.outVarIndex[k]);
    const size_t n = strlen(fmt);
    memcpy(p, fmt, n);
    p[n] = ';';
    p += n + 1;
  }
  *p = '\0';
  return 0;
}

// Names variable iv of a map for realization r: one variable per simulated variable node by
// node, a single one for variable vectors.
void nameMapVariable(StandardRun &run, ZARN_IMAGE *map, int kind, int iv, int r) {
  if (run.vector)
    snprintf(map->varName[iv], ZARN_VARNAME_LENGTH, "%s%s%0*d", kMapName[kind], ZARN_X_SUFFIX_FOR_REALIZATION,
             kDigits, r);
  else
    snprintf(map->varName[iv], ZARN_VARNAME_LENGTH, "%s_var%0*d%s%0*d", kMapName[kind],
             ZARN_NB_DIGIT_FOR_VARIABLE_NUMBER, iv, ZARN_X_SUFFIX_FOR_REALIZATION, kDigits, r);
}

// The path whose positions the maps follow: the vector path for variable vectors.
void mainPath(const StandardRun &run, const int **path, int *length, int *notSim) {
  *path = run.vector ? run.vectorPath.get() : run.path.get();
  *length = run.vector ? run.nxyz : run.nxyzv;
  *notSim = run.vector ? run.nNotSimVector : run.nNotSim;
}

// Names the variables of a map and sets the missing value at the informed part of the path.
void prepareMap(StandardRun &run, ZARN_IMAGE *map, int kind, int r) {
  for (int iv = 0; iv < map->nvar; iv++) nameMapVariable(run, map, kind, iv, r);
  const int *path;
  int length, notSim;
  mainPath(run, &path, &length, &notSim);
  for (int k = 0; k < notSim; k++) map->var[path[k]] = ZARN_MISSING_VALUE;
}

// Fills the path-index map: the order of visit from 0.
void fillPathIndexMap(StandardRun &run, ZARN_IMAGE *map, int r) {
  prepareMap(run, map, kMapPathIndex, r);
  const int *path;
  int length, notSim;
  mainPath(run, &path, &length, &notSim);
  for (int k = notSim; k < length; k++) map->var[path[k]] = k - notSim;
}

// Orders the to-simulate part of the path as the input's path type asks.
int orderPath(StandardRun &run) {
  const ZARN_SIMANDPATHPARAMETERS *spp = run.in->simAndPathParameters;
  const ZARN_GRID *g = run.sim->grid;
  ZARN_RANDCONTEXT *rc = run.rc.get();
  int *status = run.nodeStatus.get();
  const real strength = spp->strength, power = spp->pow;
  int *part = run.vector ? run.vectorPath.get() + run.nNotSimVector : run.path.get() + run.nNotSim;
  const int n = run.vector ? run.nSimVector : run.nSim;
  const int nx = g->nx, ny = g->ny, nz = g->nz, nvar = run.nvar;
  const real sx = g->sx, sy = g->sy, sz = g->sz;
  switch (spp->pathType) {
    case PATH_RANDOM: return ZARNPathRandom(n, part, rc);
    case PATH_RANDOM_HD_DISTANCE_PDF:
      return run.vector ? ZARNVectorPathDistancePdfRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, strength, rc)
                        : ZARNPathDistancePdfRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, strength, rc);
    case PATH_RANDOM_HD_DISTANCE_SORT:
      return run.vector ? ZARNVectorPathDistanceSortRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, strength, rc)
                        : ZARNPathDistanceSortRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, strength, rc);
    case PATH_RANDOM_HD_DISTANCE_SUM_PDF:
      return run.vector ? ZARNVectorPathDistanceSumPdfRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, power,
                                                             strength, rc)
                        : ZARNPathDistanceSumPdfRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, power, strength,
                                                       rc);
    case PATH_RANDOM_HD_DISTANCE_SUM_SORT:
      return run.vector ? ZARNVectorPathDistanceSumSortRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, power,
                                                              strength, rc)
                        : ZARNPathDistanceSumSortRandom(n, part, status, nx, ny, nz, nvar, sx, sy, sz, power, strength,
                                                        rc);
    case PATH_UNILATERAL:
      return run.vector ? ZARNPathUnilateral3D(n, part, nx, ny, nz, spp->unilateralOrder, rc)
                        : ZARNPathUnilateral4D(n, part, nx, ny, nz, nvar, spp->unilateralOrder, rc);
    default: return 0;  // the sorted order stays
  }
}

// Undoes the normalisation and the rescaling of the output variables that are not categorical.
int backTransform(StandardRun &run) {
  const ZARN_SIMINPUT *in = run.in;
  int err;
  for (int iv = 0; iv < run.nvar; iv++) {
    if (in->distanceType[iv] == 0 || !in->outputVarFlag[iv]) continue;
    if (in->relativeDistanceFlag[iv]) {
      if ((err = run.linearImageVar(run.sim, iv, run.tiValueRange[iv] / 2.0, 0.0))) return err;
      continue;
    }
    switch (in->normalizingType) {
      case NORMALIZING_LINEAR: {
        const real vmin = run.tiValue[iv][0], vmax = run.tiValue[iv][run.nTiValue[iv] - 1];
        if ((err = run.linearImageVar(run.sim, iv, vmax - vmin, vmin))) return err;
        break;
      }
      case NORMALIZING_UNIFORM:
      case NORMALIZING_NORMAL:
        if ((err = run.explicitImageVar(run.sim, iv, run.nTiValue[iv], run.tiNormalizedValue[iv], run.tiValue[iv])))
          return err;
        break;
      default: break;
    }
    const ZARN_RESCALINGMODE mode = in->rescalingMode[iv];
    if (mode == RESCALING_MIN_MAX || mode == RESCALING_MEAN_LENGTH) {
      const real inv = 1.0 / run.rescaleA[iv];
      if ((err = run.linearImageVar(run.sim, iv, inv, -(inv * run.rescaleB[iv])))) return err;
    }
  }
  return 0;
}

// The synchronisation points of the global probability constraint over the to-simulate part
// of the path that starts after notSim entries and ends at end: steps of 2% of the distance
// covered, between 1 and 64, the last point the first at or beyond end.
std::vector<int> globalPdfSyncPoints(int notSim, int end) {
  std::vector<int> pts;
  const int p0 = notSim + 1;
  pts.push_back(p0);
  while (pts.back() < end) {
    int step = (int)((double)(pts.back() - p0 + 1) * 0.02);
    step = std::min(64, std::max(1, step));
    pts.push_back(pts.back() + step);
  }
  return pts;
}

bool anyGlobalProbability(const ZARN_SIMINPUT *in) {
  if (in->softProbability == nullptr) return false;
  for (int v = 0; v < in->nvar; v++)
    if (in->softProbability[v].probabilityConstraintUsage == 1) return true;
  return false;
}

// Path positions the OpenMP kernel runs with the threads sharing the scan: the whole path for a
// unilateral path, none with a local probability constraint on a support.
int scanParallelCount(const StandardRun &run) {
  const ZARN_SIMINPUT *in = run.in;
  int count = in->simAndPathParameters->pathType == PATH_UNILATERAL ? run.nxyzv : 0;
  if (run.prob.used)
    for (int v = 0; v < run.nvar; v++)
      if (in->softProbability[v].probabilityConstraintUsage == 3) count = 0;
  return count;
}

}  // namespace

// Runs the kernel of the run's form on the prepared work structures for realization seed seedReal.
int runKernel(StandardRun &run, int seedReal) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_IMAGE *errorImage = run.map[kMapError].img, *tiNodeImage = run.map[kMapTiGridNodeIndex].img,
             *tiIndexImage = run.map[kMapTiIndex].img;
  ProbabilityWork &p = run.prob;
  BlockWork &b = run.block;
  // the twin that draws homothety and rotation per candidate when they are drawn within a range
  if (!run.parallel())
    return (variableTransform(in) ? ZARNSimOneRealWithVariableTransform : ZARNSimOneReal)(
        in, in->trainImage, run.sim, errorImage, tiNodeImage, tiIndexImage, run.hImage[0], run.hImage[1],
        run.hImage[2], run.hValue[0], run.hValue[1], run.hValue[2], run.aImage[0], run.aImage[1], run.aImage[2],
        run.aValue[0], run.aValue[1], run.aValue[2], p.used ? TRUE : FALSE, p.tiClassMap.get(), p.tiPdf.get(),
        p.simClassMap.get(), p.simClassCount.get(), p.simCount.get(), p.lowerWidth.get(), p.upperWidth.get(),
        p.lowerWidthMap.get(), p.upperWidthMap.get(), run.connect.check ? TRUE : FALSE, run.connect.tiRefLabel.get(),
        run.connect.tiRefClassLabelStart.get(), run.connect.simLabelMax.get(), run.connect.simLabelMap.get(),
        run.connect.simClassIdMap.get(), b.used ? TRUE : FALSE, b.target.get(), b.tolLow.get(), b.tolHigh.get(),
        b.sum.get(), b.count.get(), b.nodeStart.get(), b.nodeList.get(), b.sd.get(), run.nodeStatus.get(),
        run.inequality ? TRUE : FALSE, run.ineqMin.get(), run.ineqMax.get(), run.nxyzv, run.path.get(), run.nNotSim,
        run.vector ? run.nxyz : 0, run.vector ? run.vectorPath.get() : nullptr, run.vector ? run.nNotSimVector : 0,
        run.nsn, run.sn, run.nentry, run.neighborOffset, run.neighborOffsetTI, run.neighborStart,
        run.neighborhoodIndex, run.weightUnifFlag, run.dataMean.get(), run.tiMean.get(), run.tiSD.get(),
        run.tiMissingCount.get(), run.tiNodeMissingCount.get(), run.tiNodeMissingFlag.get(),
        run.simGridAsTiAny ? TRUE : FALSE, run.rc.get(), seedReal, run.report, run.pm, run.cb);

  // the points follow the not-simulated count, which joining paths change every realization
  const bool sync = p.used && anyGlobalProbability(in);
  std::vector<int> syncPoints;
  if (sync)
    syncPoints = run.vector ? globalPdfSyncPoints(run.nNotSimVector, run.nxyz)
                            : globalPdfSyncPoints(run.nNotSim, run.nxyzv);
  // the OpenMP kernel wants the per-image counts of nodes with a missing value even when only
  // the vector path reads them
  std::vector<int> noMissingCount;
  int *tiNodeMissingCount = run.tiNodeMissingCount.get();
  if (tiNodeMissingCount == nullptr) {
    noMissingCount.assign((size_t)std::max(1, run.nti), 0);
    tiNodeMissingCount = noMissingCount.data();
  }
  return (variableTransform(in) ? ZARNOMPSimOneRealWithVariableTransform : ZARNOMPSimOneReal)(
      in, in->trainImage, run.sim, errorImage, tiNodeImage, tiIndexImage, run.hImage[0], run.hImage[1], run.hImage[2],
      run.hValue[0], run.hValue[1], run.hValue[2], run.aImage[0], run.aImage[1], run.aImage[2], run.aValue[0],
      run.aValue[1], run.aValue[2], p.used ? TRUE : FALSE, sync ? TRUE : FALSE, sync ? syncPoints.data() : nullptr,
      p.tiClassMap.get(), p.tiPdf.get(), p.simClassMap.get(), p.simClassCount.get(), p.simCount.get(),
      p.lowerWidth.get(), p.upperWidth.get(), p.lowerWidthMap.get(), p.upperWidthMap.get(),
      run.connect.check ? TRUE : FALSE, run.connect.tiRefLabel.get(), run.connect.tiRefClassLabelStart.get(),
      run.connect.simLabelMax.get(), run.connect.simLabelMap.get(), run.connect.simClassIdMap.get(),
      b.used ? TRUE : FALSE, b.target.get(), b.tolLow.get(), b.tolHigh.get(), b.sum.get(), b.count.get(),
      b.nodeStart.get(), b.nodeList.get(), b.sd.get(), run.nodeStatus.get(), run.inequality ? TRUE : FALSE,
      run.ineqMin.get(), run.ineqMax.get(), run.nxyzv, run.path.get(), run.nNotSim, run.vector ? run.nxyz : 0,
      run.vector ? run.vectorPath.get() : nullptr, run.vector ? run.nNotSimVector : 0, run.nsn, run.sn, run.nentry,
      run.neighborOffset, run.neighborOffsetTI, run.neighborStart, run.neighborhoodIndex, run.weightUnifFlag,
      run.dataMean.get(), run.tiMean.get(), run.tiSD.get(), run.tiMissingCount.get(), tiNodeMissingCount,
      run.tiNodeMissingFlag.get(), run.simGridAsTiAny ? TRUE : FALSE, run.rc.get(), seedReal, run.report, run.pm,
      run.cb, scanParallelCount(run), run.nth);
}

namespace {

// Puts the work image back to the conditioning data of the run.
void resetWorkImage(StandardRun &run) {
  int k = 0;
  real *v = run.sim->var;
  for (int i = 0; i < run.nxyzv; i++) v[i] = run.nodeStatus[i] == 0 ? run.hardValue[k++] : ZARN_MISSING_VALUE;
}

// The uninformed nodes of the training images that are the simulation grid, as the work image
// now holds it.
int remeasureSimGridImages(StandardRun &run) {
  if (!run.vector || !run.simGridAsTiAny) return 0;
  int err;
  for (int t = 0; t < run.nti; t++) {
    if (!run.in->simGridAsTiFlag[t] || run.tiNodeMissingFlag[t] == nullptr) continue;
    if ((err = ZARNGetImageVarVectorMissing(&run.in->trainImage[t], run.tiNodeMissingFlag[t],
                                            &run.tiNodeMissingCount[t])))
      return err;
  }
  return 0;
}

// The simulated variables into the file work images, by output job; a file per realization is
// written at once.
int fillFileImages(StandardRun &run, int r) {
  const ZARN_SIMINPUT *in = run.in;
  for (int k = 0; k < run.nOutVar; k++) {
    const int ov = run.outVarIndex[k];
    switch (in->outputSimJob) {
      case OUTPUT_SIM_ALL_IN_ONE_FILE: copyVariable(&run.fileImage[0], r * run.nOutVar + k, run.sim, ov); break;
      case OUTPUT_SIM_ONE_FILE_PER_VARIABLE: copyVariable(&run.fileImage[k], r, run.sim, ov); break;
      case OUTPUT_SIM_ONE_FILE_PER_REALIZATION: copyVariable(&run.fileImage[0], k, run.sim, ov); break;
      default: break;
    }
  }
  if (in->outputSimJob == OUTPUT_SIM_ONE_FILE_PER_REALIZATION && run.nOutVar > 0)
    return writeImageFile(&run.fileImage[0], run.formatList.get(),
                          realizationFileName(in->outputSimImageFileName[0], r).c_str());
  return 0;
}

// Completes the maps of realization r and writes those that have a file name.
int writeMaps(StandardRun &run, int r) {
  const ZARN_SIMINPUT *in = run.in;
  const char *fileName[kMapCount] = {in->outputPathIndexFileName, in->outputErrorFileName,
                                     in->outputTiGridNodeIndexFileName, in->outputTiIndexFileName};
  int err;
  for (int kind = 0; kind < kMapCount; kind++) {
    ZARN_IMAGE *map = run.map[kind].img;
    if (map == nullptr) continue;
    if (kind != kMapPathIndex) prepareMap(run, map, kind, r);
    if (fileName[kind] != nullptr &&
        (err = writeImageFile(map, "%.10g", realizationFileName(fileName[kind], r).c_str())))
      return err;
  }
  return 0;
}

// Copies realization r and its maps into the output record.
void copyToOutput(StandardRun &run, int r) {
  ZARN_SIMOUTPUT *out = run.out;
  if (out->outputSimImage != nullptr)
    for (int k = 0; k < out->nvarSimPerReal; k++)
      copyVariable(out->outputSimImage, r * out->nvarSimPerReal + k, run.sim, out->originalVarIndex[k]);
  ZARN_IMAGE *dst[kMapCount] = {out->outputPathIndexImage, out->outputErrorImage, out->outputTiGridNodeIndexImage,
                                out->outputTiIndexImage};
  const int count[kMapCount] = {out->nvarPathIndexPerReal, out->nvarErrorPerReal, out->nvarTiGridNodeIndexPerReal,
                                out->nvarTiIndexPerReal};
  for (int kind = 0; kind < kMapCount; kind++) {
    if (dst[kind] == nullptr || run.map[kind].img == nullptr) continue;
    for (int k = 0; k < count[kind]; k++) copyVariable(dst[kind], r * count[kind] + k, run.map[kind].img, k);
  }
}

// The files that gather all realizations.
int writeGatheredFiles(StandardRun &run) {
  const ZARN_SIMINPUT *in = run.in;
  int err;
  if (in->outputSimJob == OUTPUT_SIM_ALL_IN_ONE_FILE && run.nFileImage > 0)
    return writeImageFile(&run.fileImage[0], run.formatList.get(), in->outputSimImageFileName[0]);
  if (in->outputSimJob == OUTPUT_SIM_ONE_FILE_PER_VARIABLE)
    for (int k = 0; k < run.nFileImage; k++)
      if ((err = writeImageFile(&run.fileImage[k], formatOf(in, run.outVarIndex[k]), in->outputSimImageFileName[k])))
        return err;
  return 0;
}

// Advances the progress by one realization; the callback's non-zero result ends the run.
int realizationDone(StandardRun &run) {
  ZARN_PROGRESSMONITOR *pm = run.pm;
  pm->currentRealization++;
  const int p = (int)(100.0 * pm->currentRealization / run.in->nrealization);
  if (p > pm->allRealizationProgress) {
    pm->allRealizationProgress = p;
    if (run.cb != nullptr) {
      const int r = run.cb(pm);
      if (r != 0) return r;
    }
  }
  return aborted(pm);
}

}  // namespace

int simulateRealizations(StandardRun &run) {
  ZARN_SIMINPUT *in = run.in;
  ZARN_PROGRESSMONITOR *pm = run.pm;
  FILE *report = run.reporting() ? run.report : nullptr;
  int err;
  if ((err = checked(buildFormatList(run), pm))) return err;
  pm->nrealization = in->nrealization;
  int seedReal = in->seed;
  for (int r = 0; r < in->nrealization; r++) {
    if (report != nullptr) fprintf(report, "Realization %5d of %5d:\n", r + 1, in->nrealization);
    const clock_t t0 = clock();
    ZARNDoubleRand(seedReal, run.rc.get());
    restoreConnectivityStatus(run);
    resetWorkImage(run);
    if ((err = startConnectivityRealization(run))) return err;
    if ((err = checked(remeasureSimGridImages(run), pm))) return err;
    if (!run.connect.joining && (err = checked(restartConstraints(run), pm))) return err;
    for (int iv = 0; iv < run.nvar; iv++)
      snprintf(run.sim->varName[iv], ZARN_VARNAME_LENGTH, "%s%s%0*d", run.savedName[iv],
               ZARN_X_SUFFIX_FOR_REALIZATION, kDigits, r);

    // the same canonical order before every realization, so that each depends on its seed only
    std::sort(run.path.get() + run.nNotSim, run.path.get() + run.nxyzv);
    if (run.vector) std::sort(run.vectorPath.get() + run.nNotSimVector, run.vectorPath.get() + run.nxyz);
    if ((err = checked(orderPath(run), pm))) return err;
    if (run.map[kMapPathIndex].img != nullptr) fillPathIndexMap(run, run.map[kMapPathIndex].img, r);

    if ((err = checked(runKernel(run, seedReal), pm))) return err;
    if ((err = checked(backTransform(run), pm))) return err;

    const clock_t t1 = clock();
    if (report != nullptr) {
      fputs(ZARN_SEPARATION_LINE_STAR, report);
      char label[96];
      snprintf(label, sizeof label, "CPU time (sec) for realization %5d of %5d", r + 1, in->nrealization);
      fprintf(report, "%-68s: %10.4E\n", label, seconds(t0, t1));
      fputs(ZARN_SEPARATION_LINE_STAR, report);
    }
    if ((err = checked(fillFileImages(run, r), pm))) return err;
    if ((err = checked(writeMaps(run, r), pm))) return err;
    if (!in->consoleAppFlag) copyToOutput(run, r);
    if ((err = realizationDone(run))) return err;
    seedReal = wrappedSum(seedReal, in->seedIncrement);
  }
  return checked(writeGatheredFiles(run), pm);
}

}  // namespace zarn::detail::simdrv

using namespace zarn::detail::simdrv;

int zarn::detail::simdrv::runStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                      ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                      int nth) {
  if (simInput == nullptr) return -kErrSimInputNull;
  if (progressMonitor == nullptr || simInput->simImage == nullptr || simInput->simImage->grid == nullptr ||
      simInput->simImage->var == nullptr || simInput->trainImage == nullptr || simInput->simGridAsTiFlag == nullptr ||
      simInput->simAndPathParameters == nullptr || (!simInput->consoleAppFlag && simOutput == nullptr) ||
      (simInput->outputReportFlag && report == nullptr))
    return -kErrMemoryNotAllocated;
  int err;
  try {
    StandardRun run;
    run.in = simInput;
    run.out = simOutput;
    run.report = report;
    run.pm = progressMonitor;
    run.cb = callback;
    run.nth = nth;
    if ((err = prepareRun(run))) return err;
    return simulateRealizations(run);
  } catch (...) {
    return -kErrMemoryAllocationMalloc;  // only a failed allocation of a file name or of the synchronisation
                                         // points can throw
  }
}

extern "C" int ZARNSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                               ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  return runStandard(simInput, simOutput, report, progressMonitor, callback, 0);
}

extern "C" int ZARNOMPSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                  ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                  int nth) {
  if (int e = zarn::detail::checkThreads(nth, -kErrInvalidNumberThreadsLessEqual)) return e;
  return runStandard(simInput, simOutput, report, progressMonitor, callback, nth);
}
