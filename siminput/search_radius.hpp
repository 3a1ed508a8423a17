// Internal C++ stage of input validation: search radii and anisotropy ratios of every
// simulated variable, completed from the grids, the training images and their variogram
// ranges, and the homothety and rotation of the run.
#ifndef ZARN_SEARCH_RADIUS_HPP
#define ZARN_SEARCH_RADIUS_HPP

#include "core/forms.hpp"
#include "core/warn.hpp"
#include "core/zarn_types.h"
#include "siminput/sim_input.h"

namespace zarn::detail {

// What the homothety and rotation checks of validation leave for the radii: per axis x, y, z
// the smallest and largest homothety ratio (1 without homothety), and the rotation index
// A + 2 D + 4 P of the angles that are not 0 (0 without rotation).
struct TransformExtremes {
  real hmin[3] = {1.0, 1.0, 1.0};
  real hmax[3] = {1.0, 1.0, 1.0};
  int rotationIndex = 0;
};

// The approximate variogram ranges of one variable, with the tool of the run's form.
struct RangeApprox {
  SimForm form = SimForm::serial(false);
  int operator()(int nx, int ny, int nz, real *v, real *rx, real *ry, real *rz) const;
};

// What the radius completion reads of an input: the grid the neighbourhoods must fit (the
// simulation grid, or the grid of one section of it), the training images, the image a training
// image flagged as the simulation grid stands for, the distance types and the parameters it
// completes.
struct RadiusInput {
  int gridSize[3];
  int nvar;
  int ntrainImage;
  ZARN_IMAGE *trainImage;
  const BOOLEAN *simGridAsTiFlag;  // may be NULL: no training image is the simulation grid
  ZARN_IMAGE *simImage;
  const int *distanceType;
  ZARN_SEARCHNEIGHBORHOODPARAMETERS *searchNeighborhoodParameters;
};

// The same completion for any input form.
int completeSearchNeighborhoods(const RadiusInput &in, const TransformExtremes &ext, const RangeApprox &approx,
                                ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error);

// Validates the search-neighbourhood parameters of every variable, resolves the radius mode,
// sets the radii and anisotropy ratios, then warns of neighbourhoods wider than a training
// image. Input errors go to *error (return 0); system failures are returned.
int completeSearchNeighborhoods(ZARN_SIMINPUT *in, const TransformExtremes &ext, const RangeApprox &approx,
                                ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int *error);

}  // namespace zarn::detail

#endif
