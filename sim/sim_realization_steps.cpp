// The steps that end a realization, shared by the single-grid and the pyramid drivers: path
// order, back-transform, map names, CPU-time line, files and progress.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <string>

#include "core/error_codes.hpp"
#include "core/image_io.h"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "core/text_stream.hpp"
#include "neighbourhood/paths.h"
#include "neighbourhood/paths_distance.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "sim/sim_run_base.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;

namespace zarn::detail::simdrv {

// Copies the name and the values of variable sv of src into variable dv of dst. The offsets in
// both images come from the grid of src, so dst must have the same number of nodes. The two value
// blocks must not overlap, as memcpy requires.
void copyVariable(ZARN_IMAGE *dst, int dv, const ZARN_IMAGE *src, int sv, int nth) {
  memcpy(dst->varName[dv], src->varName[sv], ZARN_VARNAME_LENGTH);
  const int64_t n = src->grid->nxyz;
  real *to = dst->var + dv * n;
  const real *from = src->var + sv * n;
  // a thread per eight pages at least
  constexpr int64_t kValuesPerThread = 4096;
  // The team is capped by the amount of work: with 10000 nodes and 8 threads, 10000 / 4096 gives 2
  // threads, and below 4096 nodes one thread copies all. The cast to int is made only when the
  // quotient is below nth, so it cannot overflow.
  const int64_t most = n / kValuesPerThread;
  const int team = most < 1 || nth < 1 ? 1 : most < nth ? (int)most : nth;
  parallelBlocks(n, team, [&](int64_t lo, int64_t hi, int) {
    memcpy(to + lo, from + lo, sizeof(real) * (size_t)(hi - lo));
  });
}

std::string realizationFileName(const char *base, int r) {
  char suffix[64];
  // The digit count is a minimum width: smaller numbers are padded with zeros and larger ones are
  // written in full.
  snprintf(suffix, sizeof suffix, "%s%0*d%s", ZARN_X_SUFFIX_FOR_REALIZATION, ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER, r,
           ZARN_EXTENSION_FOR_IMAGE_FILE);
  return std::string(base) + suffix;
}

// Reports the first absent member only. The order matters, since the grid and values can be looked
// up only once simImage is known to be present. The value array is required only when withValues
// is set.
int absentRunMember(const ZARN_SIMINPUT *in, bool withValues) {
  const int code = -kErrMemoryNotAllocated;
  if (in->simImage == nullptr) return refuse(code, "simImage", kNotSet);
  if (in->simImage->grid == nullptr) return refuse(code, "simImage.grid", kNotSet);
  if (withValues && in->simImage->var == nullptr) return refuse(code, "simImage.var", kNotSet);
  if (in->trainImage == nullptr) return refuse(code, "trainImage", kNotSet);
  if (in->simGridAsTiFlag == nullptr) return refuse(code, "simGridAsTiFlag", kNotSet);
  if (in->simAndPathParameters == nullptr) return refuse(code, "simAndPathParameters", kNotSet);
  return 0;
}

int absentOutputFileName(const ZARN_SIMINPUT *in) {
  if (outputFileNamesPresent(in)) return 0;
  return refuse(-kErrMemoryNotAllocated, "outputSimImageFileName", "lacks a file name that outputSimJob %d needs",
                enumValue(in->outputSimJob));
}

// Tells whether the names that the output job will open are present. Jobs not listed in the switch
// need none.
bool outputFileNamesPresent(const ZARN_SIMINPUT *in) {
  char **names = in->outputSimImageFileName;
  switch (enumValue(in->outputSimJob)) {
    case OUTPUT_SIM_ALL_IN_ONE_FILE:
    case OUTPUT_SIM_ONE_FILE_PER_REALIZATION:
      return names != nullptr && names[0] != nullptr;
    case OUTPUT_SIM_ONE_FILE_PER_VARIABLE: {
      if (names == nullptr) return false;
      // Names are packed over the output variables, not indexed by variable: with flags 1, 0, 1
      // the variables 0 and 2 use names[0] and names[1]. So k advances only for a flagged
      // variable.
      int k = 0;
      for (int v = 0; in->outputVarFlag != nullptr && v < in->nvar; v++)
        if (in->outputVarFlag[v] && names[k++] == nullptr) return false;
      return true;
    }
    default:
      return true;
  }
}

int writeImageFile(ZARN_IMAGE *img, const char *formatList, const char *fileName) {
  FILE *f = fopen(fileName, "w");
  if (f == nullptr) return -kErrFileOutputCanNotOpened;
  int err = ZARNWriteImage(img, (char *)formatList, 0, f);
  // Buffered output may reach the disk only at closing, so a failed fclose counts as a write
  // error. An earlier error from the image writer is kept instead.
  if (fclose(f) != 0 && err == 0) err = kTextStreamWriteError;
  return err;
}

// Reorders the n entries of part in place according to the path type and returns the error code of
// the builder it chose.
int orderPathPart(const ZARN_SIMANDPATHPARAMETERS *spp, bool vector, int *part, int n, int *status,
                  const ZARN_GRID *g, int nv, ZARN_RANDCONTEXT *rc, SimForm form) {
  const int nx = g->nx, ny = g->ny, nz = g->nz;
  // the distance-based builders draw on the calling thread in both forms, so the paths agree
  switch (spp->pathType) {
    case PATH_RANDOM: return ZARNPathRandom(n, part, rc);
    case PATH_RANDOM_HD_DISTANCE_PDF:
    case PATH_RANDOM_HD_DISTANCE_SORT:
    case PATH_RANDOM_HD_DISTANCE_SUM_PDF:
    case PATH_RANDOM_HD_DISTANCE_SUM_SORT: {
      DistancePathArgs a{};
      a.n = n;
      a.path = part;
      a.status = status;
      a.nx = nx;
      a.ny = ny;
      a.nz = nz;
      a.nvar = nv;
      a.sx = g->sx;
      a.sy = g->sy;
      a.sz = g->sz;
      a.pow = spp->pow;
      a.strength = spp->strength;
      a.randContext = rc;
      DistancePathOrder order{};
      order.vector = vector;
      // Two independent choices cover the four distance-based types:
      // PATH_RANDOM_HD_DISTANCE_SUM_SORT, for example, gives sum true and pdf false.
      order.sum = spp->pathType == PATH_RANDOM_HD_DISTANCE_SUM_PDF || spp->pathType == PATH_RANDOM_HD_DISTANCE_SUM_SORT;
      order.pdf = spp->pathType == PATH_RANDOM_HD_DISTANCE_PDF || spp->pathType == PATH_RANDOM_HD_DISTANCE_SUM_PDF;
      return distancePath(a, order, form);
    }
    case PATH_UNILATERAL:
      // For vector simulation an entry stands for a node, so three dimensions suffice; otherwise
      // the variable is a fourth one and nv is passed as well.
      return vector ? ZARNPathUnilateral3D(n, part, nx, ny, nz, spp->unilateralOrder, rc)
                    : ZARNPathUnilateral4D(n, part, nx, ny, nz, nv, spp->unilateralOrder, rc);
    default: return 0;  // the sorted order stays
  }
}

// Returns simulated values to the units of the input: normalisation is undone first, then
// rescaling, the reverse of the way in. The variables of the run start at index offset of img, so
// one image may hold several realizations.
int backTransform(const RunBase &run, ZARN_IMAGE *img, int offset) {
  const ZARN_SIMINPUT *in = run.in;
  int err;
  for (int v = 0; v < run.nvar; v++) {
    // Variables with distance type 0 and variables that are not output keep their values as they
    // are.
    if (in->distanceType[v] == 0 || !in->outputVarFlag[v]) continue;
    const int iv = offset + v;
    if (in->relativeDistanceFlag[v]) {
      // Relative variables are scaled by half the training range with no shift: a range of 10
      // turns 0.4 into 2.
      if ((err = run.linearImageVar(img, iv, run.tiValueRange[v] / 2.0, 0.0))) return err;
      continue;
    }
    switch (enumValue(in->normalizingType)) {
      case NORMALIZING_LINEAR: {
        // Relies on the pooled values being in ascending order, so the first is the minimum and
        // the last the maximum. With 2 and 10, a normalised 0.25 becomes 8 * 0.25 + 2 = 4.
        const real vmin = run.tiValue[v][0], vmax = run.tiValue[v][run.nTiValue[v] - 1];
        if ((err = run.linearImageVar(img, iv, vmax - vmin, vmin))) return err;
        break;
      }
      case NORMALIZING_UNIFORM:
      case NORMALIZING_NORMAL:
        // No formula is inverted here: the table of normalised values is mapped onto the table of
        // training values, entry by entry, so both must hold nTiValue[v] entries in the same
        // order.
        if ((err = run.explicitImageVar(img, iv, run.nTiValue[v], run.tiNormalizedValue[v], run.tiValue[v])))
          return err;
        break;
      default: break;
    }
    const int mode = enumValue(in->rescalingMode[v]);
    if (mode == RESCALING_MIN_MAX || mode == RESCALING_MEAN_LENGTH) {
      // Inverts y = a * x + b as x = y / a - b / a: with a = 2 and b = 3, the value 11 becomes 0.5
      // * 11 - 1.5 = 4. The span check in rescalingCoefficients keeps a from being zero.
      const real inv = 1.0 / run.rescaleA[v];
      if ((err = run.linearImageVar(img, iv, inv, -(inv * run.rescaleB[v])))) return err;
    }
  }
  return 0;
}

// The kind indexes the four names below and must lie between 0 and 3. Without vector simulation
// the variable number is added, since each variable then has its own map. Names that are too long
// are cut to ZARN_VARNAME_LENGTH.
void nameMapVariables(ZARN_IMAGE *map, int kind, bool vector, int r) {
  static const char *const kMapName[4] = {ZARN_NAME_FOR_PATH_INDEX_VAR, ZARN_NAME_FOR_ERROR_VAR,
                                          ZARN_NAME_FOR_TI_GRID_NODE_INDEX_VAR, ZARN_NAME_FOR_TI_INDEX_VAR};
  for (int iv = 0; iv < map->nvar; iv++) {
    if (vector)
      snprintf(map->varName[iv], ZARN_VARNAME_LENGTH, "%s%s%0*d", kMapName[kind], ZARN_X_SUFFIX_FOR_REALIZATION,
               ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER, r);
    else
      snprintf(map->varName[iv], ZARN_VARNAME_LENGTH, "%s_var%0*d%s%0*d", kMapName[kind],
               ZARN_NB_DIGIT_FOR_VARIABLE_NUMBER, iv, ZARN_X_SUFFIX_FOR_REALIZATION,
               ZARN_NB_DIGIT_FOR_REALIZATION_NUMBER, r);
  }
}

void writeCpuTime(FILE *report, int r, int nreal, clock_t t0, clock_t t1) {
  fputs(ZARN_SEPARATION_LINE_STAR, report);
  char label[96];
  // Realizations are numbered from 0 inside the program and from 1 in the report.
  snprintf(label, sizeof label, "CPU time (sec) for realization %5d of %5d", r + 1, nreal);
  fprintf(report, "%-68s: %10.4E\n", label, (double)(t1 - t0) / CLOCKS_PER_SEC);
  fputs(ZARN_SEPARATION_LINE_STAR, report);
}

// Counts one more finished realization and returns nonzero when the callback or the monitor asks
// to stop.
int realizationDone(RunBase &run) {
  ZARN_PROGRESSMONITOR *pm = run.pm;
  pm->currentRealization++;
  const int p = (int)(100.0 * pm->currentRealization / run.in->nrealization);
  // The callback runs only when the whole percentage grows: 3 realizations report 33, 66 and 100,
  // while with 1000 only every tenth one reports. The new percentage is stored first so that the
  // callback can read it.
  if (p > pm->allRealizationProgress) {
    pm->allRealizationProgress = p;
    if (run.cb != nullptr) {
      const int r = run.cb(pm);
      if (r != 0) return r;
    }
  }
  // Checked even when the percentage did not change, so a request to stop does not wait for the
  // next callback.
  return aborted(pm);
}

}  // namespace zarn::detail::simdrv
