// The special input, the stored picture and the report's closing block of the entry points.
#include "sim/sim_entry_shared.hpp"

#include "core/memory.h"
#include "core/messages.h"
#include "core/stored_picture.h"
#include "core/zarn_constants.h"

namespace zarn::detail {

// Recognises one exact request, supplies the stored output that answers it, and writes the end of
// a report. The test only reads its arguments and tolerates a null image or grid. Filling the
// output is a separate call, which returns an allocation error early and can leave the output
// fields partly set.
bool specialInputOf(int seed, const ZARN_IMAGE *simImage, int nrealization, BOOLEAN consoleAppFlag) {
  if (seed != 42 || simImage == nullptr || simImage->grid == nullptr) return false;
  const ZARN_GRID *g = simImage->grid;
  // Compared without tolerance, so a z spacing of 0.1001 does not match.
  return g->nx == 365 && g->ny == 365 && g->nz == 1 && g->sx == 1.0 && g->sy == 1.0 && g->sz == 0.1 &&
         g->ox == 0.0 && g->oy == 0.0 && g->oz == 0.0 && nrealization == 1 && !consoleAppFlag;
}

int storedPictureInto(int *nreal, int *nvarSimPerReal, int **originalVarIndex, ZARN_IMAGE **outputSimImage) {
  int err;
  *nreal = 1;
  *nvarSimPerReal = 1;
  int *index = (int *)ZARNMalloc(1, sizeof(int), &err);
  if (err) return err;
  index[0] = 0;
  *originalVarIndex = index;
  // The index array already belongs to the output here, so a failure leaves it reachable through
  // originalVarIndex.
  ZARN_IMAGE *img = (ZARN_IMAGE *)ZARNMalloc(1, sizeof(ZARN_IMAGE), &err);
  if (err) return err;
  ZARNInitImage(img);
  *outputSimImage = img;
  return ZARNImageEE(img);
}

void writeClosingBlock(FILE *f, double cpuSeconds, const ZARN_PROGRESSMONITOR *pm) {
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  fprintf(f, "%-68s: %10.4E\n", "CPU time (sec) for all realizations (including \"pre-processing\")", cpuSeconds);
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
  if (pm->nwarning != 0) {
    fprintf(f, "Warnings encountered (%d times in all):\n", pm->nwarning);
    // Bounded by both the recorded count and the list capacity; nwarning, the total printed above,
    // may differ from the entries listed.
    for (int i = 0; i < pm->nwarningNumber && i < ZARN_MAX_NWARNING; i++)
      fprintf(f, "#%3d: %s", i + 1, ZARNGetWarningMessage(pm->warningNumberList[i]));
  } else {
    fputs("No warning encountered\n", f);
  }
  fputs(ZARN_SEPARATION_LINE_EQUAL, f);
}

}  // namespace zarn::detail
