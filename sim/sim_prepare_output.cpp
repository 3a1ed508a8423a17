// Output preparation of a simulation run: output variables, file and map work images, and the
// images of the output record.
#include <limits.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/grid.h"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_internal.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::aborted;

// A new image record of m variables on grid g, handed to *out as soon as it exists so that its
// owner releases it after a failure too; with fillMissing every value is the missing value.
int newImage(ZARN_IMAGE **out, ZARN_GRID *g, int64_t m, bool fillMissing,
             ZARN_PROGRESSMONITOR *pm) {
  if (m > INT_MAX) return -kErrMemoryAllocationMalloc;  // the record counts its variables in an int
  int err;
  ZARN_IMAGE *img = (ZARN_IMAGE *)ZARNMalloc(1, sizeof(ZARN_IMAGE), &err);
  if (err) return err;
  ZARNInitImage(img);
  *out = img;
  if ((err = aborted(pm))) return err;
  if ((err = ZARNMallocImage(img, g->nxyz, (int)m))) return err;
  ZARNCopyGrid(img->grid, g);
  img->nvar = (int)m;
  img->nxyzv = (int)m * g->nxyz;
  if (fillMissing)
    for (int i = 0; i < img->nxyzv; i++) img->var[i] = ZARN_MISSING_VALUE;
  return aborted(pm);
}

}  // namespace

extern "C" {

int ZARNSimPrepareOutput(ZARN_SIMINPUT *simInput, ZARN_SIMOUTPUT *simOutput, int *nOutVar,
                         int **outVarIndex, int *nFileImage, ZARN_IMAGE **fileImage,
                         ZARN_IMAGE **pathIndexImage, ZARN_IMAGE **errorImage,
                         ZARN_IMAGE **tiGridNodeIndexImage, ZARN_IMAGE **tiIndexImage,
                         ZARN_PROGRESSMONITOR *progressMonitor,
                         int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  if (simInput == NULL || nOutVar == NULL || outVarIndex == NULL || nFileImage == NULL ||
      fileImage == NULL || pathIndexImage == NULL || errorImage == NULL ||
      tiGridNodeIndexImage == NULL || tiIndexImage == NULL || simInput->simImage == NULL ||
      simInput->simImage->grid == NULL || simInput->outputVarFlag == NULL ||
      simInput->simAndPathParameters == NULL)
    return -kErrMemoryNotAllocated;
  if (!simInput->consoleAppFlag && simOutput == NULL) return -kErrMemoryNotAllocated;
  ZARN_GRID *g = simInput->simImage->grid;
  const int nvar = simInput->nvar;
  const int64_t nreal = simInput->nrealization;
  // Validation refuses a negative count; a direct caller gets the same code before any size
  // is formed from it.
  if (nreal < 0) return -kErrInvalidNumberRealizationsNrealizationLess;
  int err;

  // Output variables.
  int nout = 0;
  for (int iv = 0; iv < nvar; iv++) nout += simInput->outputVarFlag[iv] ? 1 : 0;
  *nOutVar = nout;
  if (nout > 0) {
    int *index = (int *)ZARNMalloc((size_t)nout, sizeof(int), &err);
    if (err) return err;
    for (int iv = 0, k = 0; iv < nvar; iv++)
      if (simInput->outputVarFlag[iv]) index[k++] = iv;
    *outVarIndex = index;
    if ((err = aborted(progressMonitor))) return err;
  }

  // File work images.
  int64_t nfile = 0, varPerFile = 0;
  switch (enumValue(simInput->outputSimJob)) {
    case OUTPUT_SIM_ONE_FILE_PER_VARIABLE: nfile = nout; varPerFile = nreal; break;
    case OUTPUT_SIM_ONE_FILE_PER_REALIZATION: nfile = 1; varPerFile = nout; break;
    case OUTPUT_SIM_ALL_IN_ONE_FILE: nfile = 1; varPerFile = nout * nreal; break;
    default: nfile = 0; break;
  }
  *nFileImage = 0;
  if (nfile > 0) {
    ZARN_IMAGE *files = (ZARN_IMAGE *)ZARNMalloc((size_t)nfile, sizeof(ZARN_IMAGE), &err);
    if (err) return err;
    // Every record is cleared before the first is filled, so the owner can release them all.
    for (int64_t k = 0; k < nfile; k++) ZARNInitImage(&files[k]);
    *fileImage = files;
    *nFileImage = (int)nfile;
    if ((err = aborted(progressMonitor))) return err;
    if (varPerFile > INT_MAX) return -kErrMemoryAllocationMalloc;
    for (int64_t k = 0; k < nfile; k++) {
      if ((err = ZARNMallocImage(&files[k], g->nxyz, (int)varPerFile))) return err;
      ZARNCopyGrid(files[k].grid, g);
      files[k].nvar = (int)varPerFile;
      files[k].nxyzv = (int)varPerFile * g->nxyz;
      if ((err = aborted(progressMonitor))) return err;
    }
  }

  // Map work images: one variable per simulated variable node by node, one for vectors.
  const int m = simInput->simAndPathParameters->simType == SIM_VARIABLE_VECTOR ? 1 : nvar;
  const BOOLEAN mapFlag[4] = {simInput->outputPathIndexFlag, simInput->outputErrorFlag,
                              simInput->outputTiGridNodeIndexFlag, simInput->outputTiIndexFlag};
  ZARN_IMAGE **mapImage[4] = {pathIndexImage, errorImage, tiGridNodeIndexImage, tiIndexImage};
  for (int k = 0; k < 4; k++)
    if (mapFlag[k] && (err = newImage(mapImage[k], g, m, true, progressMonitor))) return err;

  if (simInput->consoleAppFlag) return 0;

  // Output record.
  simOutput->nreal = (int)nreal;
  simOutput->nvarSimPerReal = nout;
  if (nout > 0) {
    int *index = (int *)ZARNMalloc((size_t)nout, sizeof(int), &err);
    if (err) return err;
    for (int k = 0; k < nout; k++) index[k] = (*outVarIndex)[k];
    simOutput->originalVarIndex = index;
    if ((err = aborted(progressMonitor))) return err;
  }
  if ((err = newImage(&simOutput->outputSimImage, g, nreal * nout, false, progressMonitor)))
    return err;
  int *mapCount[4] = {&simOutput->nvarPathIndexPerReal, &simOutput->nvarErrorPerReal,
                      &simOutput->nvarTiGridNodeIndexPerReal, &simOutput->nvarTiIndexPerReal};
  ZARN_IMAGE **outImage[4] = {&simOutput->outputPathIndexImage, &simOutput->outputErrorImage,
                              &simOutput->outputTiGridNodeIndexImage,
                              &simOutput->outputTiIndexImage};
  for (int k = 0; k < 4; k++) {
    if (!mapFlag[k]) continue;
    *mapCount[k] = m;
    if ((err = newImage(outImage[k], g, (int64_t)m * nreal, false, progressMonitor))) return err;
  }
  return 0;
}

}  // extern "C"
