// OpenMP twin of the data preparation: the same checks and statistics on the calling thread,
// every value transform in its own parallel region.
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"

using namespace zarn::codes;

extern "C" {

int ZARNOMPSimPrepareData(ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage, ZARN_IMAGE *simImage,
                          real **inequalityMin, real **inequalityMax, real *tiRangeMax,
                          int *ntiValue, real **tiValue, real **tiValuePdf, real **newTiValue,
                          real **tiMean, real **tiSD, real *dataMean,
                          BOOLEAN simGridAsTiUsedFlag, ZARN_PROGRESSMONITOR *progressMonitor,
                          int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return zarn::detail::prepareSimData(zarn::detail::OmpValueTransforms{nth}, simInput,
                                      trainImage, simImage, inequalityMin, inequalityMax,
                                      tiRangeMax, ntiValue, tiValue, tiValuePdf, newTiValue,
                                      tiMean, tiSD, dataMean, simGridAsTiUsedFlag,
                                      progressMonitor, callback);
}

}  // extern "C"
