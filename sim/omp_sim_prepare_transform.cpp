// OpenMP twins of the homothety and rotation image pre-transforms: the serial bodies over
// contiguous blocks of nodes, one parallel region per image.
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"

using namespace zarn::codes;

extern "C" {

int ZARNOMPSimTransformHomothetyImage(int homothetyUsage, ZARN_IMAGE *maskImage,
                                      ZARN_IMAGE *xRatio, ZARN_IMAGE *yRatio, ZARN_IMAGE *zRatio,
                                      ZARN_PROGRESSMONITOR *progressMonitor,
                                      int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  zarn::detail::RefusalCall call;
  // Comes before the split is built from nth: a non-zero code goes back to the caller unchanged,
  // with none of the images touched yet.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  // The thread count reaches the shared body only through the OmpSplit argument; usage, mask and
  // ratio images are handed on as received, so this entry point makes no choice of its own about
  // them.
  zarn::detail::transformHomothetyImages(zarn::detail::OmpSplit{nth}, homothetyUsage, maskImage,
                                         xRatio, yRatio, zRatio);
  return 0;
}

int ZARNOMPSimTransformRotationImage(int rotationUsage, ZARN_IMAGE *maskImage,
                                     ZARN_IMAGE *azimuth, ZARN_IMAGE *dip, ZARN_IMAGE *plunge,
                                     ZARN_PROGRESSMONITOR *progressMonitor,
                                     int (*callback)(ZARN_PROGRESSMONITOR *), int nth) {
  zarn::detail::RefusalCall call;
  // The same order as in the homothety twin: a refused nth ends the call before the mask or an
  // angle image is passed on.
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  zarn::detail::transformRotationImages(zarn::detail::OmpSplit{nth}, rotationUsage, maskImage,
                                        azimuth, dip, plunge);
  // Reached whenever nth was accepted, so a non-zero result can only be the thread count code.
  return 0;
}

}  // extern "C"
