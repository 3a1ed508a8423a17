// OpenMP twin of the probability-constraint preparation: the same class maps and proportions,
// then the optimal target intervals over classes, table entries and nodes shared among the
// threads.
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"

using namespace zarn::codes;

extern "C" {

int ZARNOMPSimPrepareSoftProbability(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                                     ZARN_IMAGE *simImage, int ***tiClassIndex,
                                     real ***tiClassPdf, int **simClassIndex, int **simClassCount,
                                     int *simClassTotal, real ***globalTargetLow,
                                     real ***globalTargetHigh, real ***localTargetLow,
                                     real ***localTargetHigh,
                                     ZARN_PROGRESSMONITOR *progressMonitor,
                                     int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return zarn::detail::prepareSoftProbability(
      zarn::detail::OmpSplit{nth}, simInput, trainImage, simImage, tiClassIndex, tiClassPdf,
      simClassIndex, simClassCount, simClassTotal, globalTargetLow, globalTargetHigh,
      localTargetLow, localTargetHigh, progressMonitor);
}

}  // extern "C"
