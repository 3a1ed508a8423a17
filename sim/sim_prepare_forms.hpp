// Internal C++ bodies shared by the serial preparation steps of a simulation run and their
// OpenMP twins: each body is written once against a small policy (how values are transformed,
// how a range of nodes is split among threads) and instantiated for both forms.
#ifndef ZARN_SIM_PREPARE_FORMS_HPP
#define ZARN_SIM_PREPARE_FORMS_HPP

#include "core/image.h"
#include "core/numeric.h"
#include "core/parallel.hpp"
#include "core/progress.h"
#include "siminput/sim_input.h"

namespace zarn::detail {

// Value transforms of images and bound arrays on the calling thread.
struct SerialValueTransforms {
  int linearImage(ZARN_IMAGE *img, int iv, real a, real b) const {
    return ZARNTransformLinearImageVar(img, iv, a, b);
  }
  int explicitImage(ZARN_IMAGE *img, int iv, int n, real *x, real *y) const {
    return ZARNTransformExplicitImageVar(img, iv, n, x, y);
  }
  int linearVector(real *x, int n, real a, real b) const {
    return ZARNTransformLinearVector(x, n, a, b);
  }
  int explicitVector(real *x, int n, int m, real *from, real *to) const {
    return ZARNTransformExplicitVector(x, n, m, from, to);
  }
};

// The same transforms, each in one parallel region of nth threads.
struct OmpValueTransforms {
  int nth;
  int linearImage(ZARN_IMAGE *img, int iv, real a, real b) const {
    return ZARNOMPTransformLinearImageVar(img, iv, a, b, nth);
  }
  int explicitImage(ZARN_IMAGE *img, int iv, int n, real *x, real *y) const {
    return ZARNOMPTransformExplicitImageVar(img, iv, n, x, y, nth);
  }
  int linearVector(real *x, int n, real a, real b) const {
    return ZARNOMPTransformLinearVector(x, n, a, b, nth);
  }
  int explicitVector(real *x, int n, int m, real *from, real *to) const {
    return ZARNOMPTransformExplicitVector(x, n, m, from, to, nth);
  }
};

// Data preparation (checks, working units, means and standard deviations) with the value
// transforms of tr; instantiated for SerialValueTransforms and OmpValueTransforms.
template <class Transforms>
int prepareSimData(const Transforms &tr, ZARN_SIMINPUT *simInput, ZARN_IMAGE *trainImage,
                   ZARN_IMAGE *simImage, real **ineqMin, real **ineqMax, real *tiValueRange,
                   int *nTiValue, real **tiValue, real **tiValueProp, real **tiNormalizedValue,
                   real **tiMean, real **tiSD, real *dataMean, BOOLEAN simGridAsTiUsed,
                   ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *));

// Homothety and rotation images turned in place into their working form, one split of the
// nodes per image; instantiated for SerialSplit and OmpSplit.
template <class Split>
void transformHomothetyImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                              ZARN_IMAGE *y, ZARN_IMAGE *z);
template <class Split>
void transformRotationImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                             ZARN_IMAGE *y, ZARN_IMAGE *z);

}  // namespace zarn::detail

#endif
