// Homothety and rotation settings turned, in place, into the forms the simulation kernels read.
#include <math.h>
#include <stdint.h>

#include "core/parallel.hpp"
#include "core/refusal_site.hpp"
#include "sim/sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"

namespace {

using zarn::detail::maskedOut;

// Degrees to radians.
constexpr real kDegree = 0.017453292519943295;

// Homothety: a fixed ratio becomes its inverse; a range becomes the logarithm of its lower
// bound and the width of its logarithmic range.
struct Homothety {
  static real fixed(real r) { return 1.0 / r; }
  static real lower(real lo) { return log(lo); }
  static real width(real hi, real newLo) { return log(hi) - newLo; }
};

// Rotation: angles in degrees become radians; a range becomes its lower bound and width.
struct Rotation {
  static real fixed(real a) { return kDegree * a; }
  static real lower(real lo) { return kDegree * lo; }
  static real width(real hi, real newLo) { return kDegree * hi - newLo; }
};

template <class Map>
void transformValue(int usage, real *v) {
  if (v == NULL) return;
  if (usage == 1) {
    v[0] = Map::fixed(v[0]);
  } else if (usage == 2) {
    v[0] = Map::lower(v[0]);
    v[1] = Map::width(v[1], v[0]);
  }
}

// One body over the nodes [lo, hi) of an image, run serially here and by the OpenMP twin of
// the driver over blocks of nodes; nodes whose mask value is 0 are left as they are.
template <class Map, class Split>
void transformImage(const Split &split, int usage, const ZARN_IMAGE *mask, ZARN_IMAGE *img) {
  if (img == NULL || img->grid == NULL || img->var == NULL) return;
  const int64_t nxyz = img->grid->nxyz;
  const real *m = (mask != NULL && mask->var != NULL) ? mask->var : NULL;
  real *v = img->var;
  if (usage == 1) {
    // Every variable of the image at each node (a fixed-value image has one).
    const int nvar = img->nvar;
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int iv = 0; iv < nvar; iv++)
        for (int64_t i = lo; i < hi; i++)
          if (!maskedOut(m, i)) v[iv * nxyz + i] = Map::fixed(v[iv * nxyz + i]);
    });
  } else if (usage == 2) {
    // The lower bounds are variable 0 and the upper bounds variable 1; an image without its
    // second variable has no range to convert.
    if (img->nvar < 2) return;
    split(nxyz, [&](int64_t lo, int64_t hi, int) {
      for (int64_t i = lo; i < hi; i++) {
        if (maskedOut(m, i)) continue;
        v[i] = Map::lower(v[i]);
        v[nxyz + i] = Map::width(v[nxyz + i], v[i]);
      }
    });
  }
}

template <class Map, class Split>
void transformImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                     ZARN_IMAGE *y, ZARN_IMAGE *z) {
  transformImage<Map>(split, usage, mask, x);
  transformImage<Map>(split, usage, mask, y);
  transformImage<Map>(split, usage, mask, z);
}

}  // namespace

namespace zarn::detail {

template <class Split>
void transformHomothetyImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                              ZARN_IMAGE *y, ZARN_IMAGE *z) {
  transformImages<Homothety>(split, usage, mask, x, y, z);
}

template <class Split>
void transformRotationImages(const Split &split, int usage, ZARN_IMAGE *mask, ZARN_IMAGE *x,
                             ZARN_IMAGE *y, ZARN_IMAGE *z) {
  transformImages<Rotation>(split, usage, mask, x, y, z);
}

template void transformHomothetyImages(const SerialSplit &, int, ZARN_IMAGE *, ZARN_IMAGE *,
                                       ZARN_IMAGE *, ZARN_IMAGE *);
template void transformHomothetyImages(const OmpSplit &, int, ZARN_IMAGE *, ZARN_IMAGE *,
                                       ZARN_IMAGE *, ZARN_IMAGE *);
template void transformRotationImages(const SerialSplit &, int, ZARN_IMAGE *, ZARN_IMAGE *,
                                      ZARN_IMAGE *, ZARN_IMAGE *);
template void transformRotationImages(const OmpSplit &, int, ZARN_IMAGE *, ZARN_IMAGE *,
                                      ZARN_IMAGE *, ZARN_IMAGE *);

}  // namespace zarn::detail

extern "C" {

int ZARNSimTransformHomothetyImage(int homothetyUsage, ZARN_IMAGE *maskImage, ZARN_IMAGE *xRatio,
                                   ZARN_IMAGE *yRatio, ZARN_IMAGE *zRatio,
                                   ZARN_PROGRESSMONITOR *progressMonitor,
                                   int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  zarn::detail::transformHomothetyImages(zarn::detail::SerialSplit{}, homothetyUsage, maskImage,
                                         xRatio, yRatio, zRatio);
  return 0;
}

int ZARNSimTransformHomothetyValue(int homothetyUsage, real *xRatio, real *yRatio, real *zRatio,
                                   ZARN_PROGRESSMONITOR *progressMonitor,
                                   int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  transformValue<Homothety>(homothetyUsage, xRatio);
  transformValue<Homothety>(homothetyUsage, yRatio);
  transformValue<Homothety>(homothetyUsage, zRatio);
  return 0;
}

int ZARNSimTransformRotationImage(int rotationUsage, ZARN_IMAGE *maskImage, ZARN_IMAGE *azimuth,
                                  ZARN_IMAGE *dip, ZARN_IMAGE *plunge,
                                  ZARN_PROGRESSMONITOR *progressMonitor,
                                  int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  zarn::detail::transformRotationImages(zarn::detail::SerialSplit{}, rotationUsage, maskImage,
                                        azimuth, dip, plunge);
  return 0;
}

int ZARNSimTransformRotationValue(int rotationUsage, real *azimuth, real *dip, real *plunge,
                                  ZARN_PROGRESSMONITOR *progressMonitor,
                                  int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  transformValue<Rotation>(rotationUsage, azimuth);
  transformValue<Rotation>(rotationUsage, dip);
  transformValue<Rotation>(rotationUsage, plunge);
  return 0;
}

}  // extern "C"
