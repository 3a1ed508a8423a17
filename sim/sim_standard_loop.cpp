// Realization loop of the per-realization driver: reseeding, resets, path order, kernel,
// back-transform, output files and the output record; and the driver's entries ZARNSimStandard
// and ZARNOMPSimStandard, which share that body in their own forms.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/c_guard.hpp"
#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/image_stats.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "neighbourhood/paths.h"
#include "sim/sim_driver.h"
#include "sim/omp_sim_kernel_internal.hpp"
#include "sim/sim_kernel_internal.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_standard_internal.hpp"
#include "siminput/sim_input_counts.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;

namespace zarn::detail::simdrv {

namespace {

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

// The path whose positions the maps follow: the vector path for variable vectors.
void mainPath(const StandardRun &run, const int **path, int *length, int *notSim) {
  *path = run.vector ? run.vectorPath.get() : run.path.get();
  *length = run.vector ? run.nxyz : run.nxyzv;
  *notSim = run.vector ? run.nNotSimVector : run.nNotSim;
}

// Names the variables of a map and sets the missing value at the informed part of the path.
void prepareMap(StandardRun &run, ZARN_IMAGE *map, int kind, int r) {
  nameMapVariables(map, kind, run.vector, r);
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

// The statuses and inequality bounds of the run, by the names of the kernel arguments.
#define ZARN_SINGLE_GRID_STATUS(X) \
  X(int *, nodeStatus)             \
  X(real **, ineqMin)              \
  X(real **, ineqMax)

// The kernel arguments of the prepared work structures for realization seed seedReal.
zarn::detail::sim::KernelArgs kernelArgsOf(StandardRun &run, int seedReal) {
  zarn::detail::sim::KernelArgs a{};
  a.simInput = run.in;
  a.trainImage = run.in->trainImage;
  a.simImage = run.sim;
  setOutputMaps(a, run.map);
  ZARN_COPY_PAIRS(a, run, ZARN_RUN_TRANSFORM_IMAGE_PAIRS);
  setTransformValues(a, run);
  ZARN_COPY_PAIRS(a, run.prob, ZARN_PROBABILITY_WORK_PAIRS);
  ZARN_COPY_PAIRS(a, run.connect, ZARN_CONNECTIVITY_WORK_PAIRS);
  ZARN_COPY_PAIRS(a, run.block, ZARN_BLOCK_WORK_PAIRS);
  ZARN_COPY_VIEWS(a, run, ZARN_SINGLE_GRID_STATUS);
  a.inequalityDataFlag = run.inequality ? TRUE : FALSE;
  a.pathLength = run.nxyzv;
  a.path = run.path.get();
  a.pathStart = run.nNotSim;
  a.vectorPathLength = run.vector ? run.nxyz : 0;
  a.vectorPath = run.vector ? run.vectorPath.get() : nullptr;
  a.vectorPathStart = run.vector ? run.nNotSimVector : 0;
  ZARN_COPY_PAIRS(a, run, ZARN_RUN_NEIGHBOURHOOD_PAIRS);
  ZARN_COPY_VIEWS(a, run, ZARN_ARGS_MEANS);
  a.tiSD = run.tiSD.get();
  ZARN_COPY_VIEWS(a, run, ZARN_ARGS_MISSING);
  setRunTail(a, run, seedReal);
  return a;
}

}  // namespace

// Runs the kernel of the run's form on the prepared work structures for realization seed seedReal.
int runKernel(StandardRun &run, int seedReal) {
  ZARN_SIMINPUT *in = run.in;
  zarn::detail::sim::KernelArgs a = kernelArgsOf(run, seedReal);
  // the twin that draws homothety and rotation per candidate when they are drawn within a range
  const zarn::detail::SimForm form = run.form.withTransforms(variableTransform(in));
  if (!form.parallel) return zarn::detail::sim::serialSimOneReal(form, a);

  // the points follow the not-simulated count, which joining paths change every realization
  const bool sync = run.prob.used && anyGlobalProbability(in);
  std::vector<int> syncPoints;
  if (sync)
    syncPoints = run.vector ? globalPdfSyncPoints(run.nNotSimVector, run.nxyz)
                            : globalPdfSyncPoints(run.nNotSim, run.nxyzv);
  // the OpenMP kernel wants the per-image counts of nodes with a missing value even when only
  // the vector path reads them
  std::vector<int> noMissingCount;
  if (a.tiNodeMissingCount == nullptr) {
    noMissingCount.assign((size_t)std::max(1, run.nti), 0);
    a.tiNodeMissingCount = noMissingCount.data();
  }
  zarn::detail::sim::OmpRun omp;
  omp.scanParallelCount = scanParallelCount(run);
  omp.globalPdfSyncFlag = sync;
  omp.globalPdfSyncNodePath = sync ? syncPoints.data() : nullptr;
  return zarn::detail::sim::ompSimOneReal(form, a, omp);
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
    switch (enumValue(in->outputSimJob)) {
      case OUTPUT_SIM_ALL_IN_ONE_FILE: copyVariable(&run.fileImage[0], r * run.nOutVar + k, run.sim, ov); break;
      case OUTPUT_SIM_ONE_FILE_PER_VARIABLE: copyVariable(&run.fileImage[k], r, run.sim, ov); break;
      case OUTPUT_SIM_ONE_FILE_PER_REALIZATION: copyVariable(&run.fileImage[0], k, run.sim, ov); break;
      default: break;
    }
  }
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ONE_FILE_PER_REALIZATION && run.nOutVar > 0)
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
      copyVariable(out->outputSimImage, r * out->nvarSimPerReal + k, run.sim, out->originalVarIndex[k], run.form.threads());
  ZARN_IMAGE *dst[kMapCount] = {out->outputPathIndexImage, out->outputErrorImage, out->outputTiGridNodeIndexImage,
                                out->outputTiIndexImage};
  const int count[kMapCount] = {out->nvarPathIndexPerReal, out->nvarErrorPerReal, out->nvarTiGridNodeIndexPerReal,
                                out->nvarTiIndexPerReal};
  for (int kind = 0; kind < kMapCount; kind++) {
    if (dst[kind] == nullptr || run.map[kind].img == nullptr) continue;
    for (int k = 0; k < count[kind]; k++)
      copyVariable(dst[kind], r * count[kind] + k, run.map[kind].img, k, run.form.threads());
  }
}

// The files that gather all realizations.
int writeGatheredFiles(StandardRun &run) {
  const ZARN_SIMINPUT *in = run.in;
  int err;
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ALL_IN_ONE_FILE && run.nFileImage > 0)
    return writeImageFile(&run.fileImage[0], run.formatList.get(), in->outputSimImageFileName[0]);
  if (enumValue(in->outputSimJob) == OUTPUT_SIM_ONE_FILE_PER_VARIABLE)
    for (int k = 0; k < run.nFileImage; k++)
      if ((err = writeImageFile(&run.fileImage[k], formatOf(in, run.outVarIndex[k]), in->outputSimImageFileName[k])))
        return err;
  return 0;
}

// Sorts the path entries [first, last), of values in [0, bound), in increasing order: with one
// mark per value when they are distinct, as those of a path are, in time linear in bound
// rather than n log n; otherwise by comparison. Either way the order is the same.
void sortPathPart(int *first, int *last, int bound, std::vector<uint64_t> &marks) {
  marks.assign(((size_t)bound + 63) / 64, 0);
  for (const int *p = first; p < last; p++) {
    const int v = *p;
    if (v < 0 || v >= bound || (marks[(size_t)v >> 6] >> (v & 63) & 1) != 0) {
      std::sort(first, last);
      return;
    }
    marks[(size_t)v >> 6] |= (uint64_t)1 << (v & 63);
  }
  int *out = first;
  for (size_t w = 0; w < marks.size(); w++)
    for (uint64_t m = marks[w]; m != 0; m &= m - 1) *out++ = (int)(w * 64 + (size_t)__builtin_ctzll(m));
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
  std::vector<uint64_t> marks;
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
               ZARN_X_SUFFIX_FOR_REALIZATION, ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER, r);

    // the same canonical order before every realization, so that each depends on its seed only
    sortPathPart(run.path.get() + run.nNotSim, run.path.get() + run.nxyzv, run.nxyzv, marks);
    if (run.vector)
      sortPathPart(run.vectorPath.get() + run.nNotSimVector, run.vectorPath.get() + run.nxyz, run.nxyz, marks);
    int *part = run.vector ? run.vectorPath.get() + run.nNotSimVector : run.path.get() + run.nNotSim;
    err = orderPathPart(in->simAndPathParameters, run.vector, part, run.vector ? run.nSimVector : run.nSim,
                        run.nodeStatus.get(), run.sim->grid, run.nvar, run.rc.get(), run.form);
    if ((err = checked(err, pm))) return err;
    if (run.map[kMapPathIndex].img != nullptr) fillPathIndexMap(run, run.map[kMapPathIndex].img, r);

    if ((err = checked(runKernel(run, seedReal), pm))) return err;
    if ((err = checked(backTransform(run, run.sim, 0), pm))) return err;

    const clock_t t1 = clock();
    if (report != nullptr) writeCpuTime(report, r, in->nrealization, t0, t1);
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

int zarn::detail::simdrv::standardInputCode(const ZARN_SIMINPUT *simInput, const ZARN_SIMOUTPUT *simOutput,
                                            const FILE *report, const ZARN_PROGRESSMONITOR *progressMonitor) {
  if (int e = zarn::detail::checkDriverInputCounts(simInput)) return e;
  if (simInput == nullptr) return -kErrSimInputNull;
  if (progressMonitor == nullptr) return -kErrMemoryNotAllocated;
  if (int e = absentRunMember(simInput, true)) return e;
  if ((!simInput->consoleAppFlag && simOutput == nullptr) || (simInput->outputReportFlag && report == nullptr))
    return -kErrMemoryNotAllocated;
  return absentOutputFileName(simInput);
}

int zarn::detail::simdrv::runStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                      ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                      SimForm form) {
  int err;
  // only a failed allocation of a file name, of the synchronisation points or of the path marks
  // can throw
  return guarded(-kErrMemoryAllocationMalloc, [&] {
    StandardRun run;
    run.in = simInput;
    run.out = simOutput;
    run.report = report;
    run.pm = progressMonitor;
    run.cb = callback;
    run.form = form;
    if ((err = prepareRun(run))) return err;
    return simulateRealizations(run);
  });
}

extern "C" int ZARNSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                               ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (int e = standardInputCode(simInput, simOutput, report, progressMonitor)) return e;
  return runStandard(simInput, simOutput, report, progressMonitor, callback, zarn::detail::SimForm::serial(false));
}

extern "C" int ZARNOMPSimStandard(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, FILE *report,
                                  ZARN_PROGRESSMONITOR *progressMonitor, int (*callback)(ZARN_PROGRESSMONITOR *),
                                  int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (int e = standardInputCode(simInput, simOutput, report, progressMonitor)) return e;
  return runStandard(simInput, simOutput, report, progressMonitor, callback, zarn::detail::SimForm::omp(false, nth));
}
