// A valid cross-section input built member by member with the library's allocators, so that
// ZARNFreeXSimInput releases all of it, and sub-inputs to plug into it.
#ifndef ZARN_XSIM_FIXTURE_HPP
#define ZARN_XSIM_FIXTURE_HPP

#include <math.h>

#include <string>
#include <vector>

#include "siminput/sim_input_fixture.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/zarn_xsim.h"

namespace ztest {

// A sub-input of one section type: one variable, one training image of size ti whose node i
// holds i % 3, the given radius mode, no transform, no constraint, no
// pyramid, no post-processing.
inline ZARN_XSUBSIMINPUT *newSubInput(int sectionType, GridShape ti = {20, 20, 20},
                                      int radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL) {
  ZARN_XSUBSIMINPUT *s = filledArray(1, ZARN_XSUBSIMINPUT());
  ZARNInitXSubSimInput(s);
  s->sectionType = sectionType;
  s->nvar = 1;
  s->ntrainImage = 1;
  s->simGridAsTiFlag = filledArray<BOOLEAN>(1, FALSE);
  s->trainImage = filledArray(1, ZARN_IMAGE());
  moveImage(&s->trainImage[0], newImage(ti, {"v0"}, 0.0));
  for (int i = 0; i < s->trainImage[0].nxyzv; i++) s->trainImage[0].var[i] = i % 3;
  ZARN_SEARCHNEIGHBORHOODPARAMETERS snp;
  ZARNInitSearchNeighborhoodParameters(&snp);
  snp.radiusMode = radiusMode;
  // Manual radii of 2 along the axes of the section, 0 across it.
  snp.rx = sectionType == 0 || sectionType == 1 || sectionType == 5 ? 2.0 : 0.0;
  snp.ry = sectionType == 0 || sectionType == 2 || sectionType == 4 ? 2.0 : 0.0;
  snp.rz = sectionType == 1 || sectionType == 2 || sectionType == 3 ? 2.0 : 0.0;
  snp.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE;
  s->searchNeighborhoodParameters = filledArray(1, snp);
  s->nneighboringNode = filledArray(1, 12);
  s->maxPropInequalityNode = filledArray(1, 0.25);
  s->neighboringNodeDensity = filledArray(1, 1.0);
  s->simAndPathParameters = filledArray(1, ZARN_SIMANDPATHPARAMETERS());
  ZARNInitSimAndPathParameters(s->simAndPathParameters);
  s->distanceThreshold = filledArray(1, 0.05);
  s->softProbability = filledArray(1, ZARN_SOFTPROBABILITY());
  ZARNInitSoftProbability(s->softProbability);
  s->maxScanFraction = filledArray(1, 0.5);
  s->pyramidGeneralParameters = filledArray(1, ZARN_PYRAMIDGENERALPARAMETERS());
  ZARNInitPyramidGeneralParameters(s->pyramidGeneralParameters);
  s->pyramidParameters = filledArray(1, ZARN_PYRAMIDPARAMETERS());
  ZARNInitPyramidParameters(s->pyramidParameters);
  return s;
}

inline void deleteSubInput(ZARN_XSUBSIMINPUT *s) {
  if (s == nullptr) return;
  ZARNFreeXSubSimInput(s);
  ZARNFree(s);
}

// Facies 0, 1, 2 of an x-z (or y-z) training image: layers cut by lenses, one value per node of
// an n x 1 x nz (or 1 x n x nz) grid.
inline real sectionFacies(int i, int k, int phase) {
  const double wave = 3.0 * sin(0.21 * i + phase) + 1.5 * sin(0.07 * i * (phase + 1));
  const int layer = ((int)floor(k + wave) % 9 + 9) % 9;
  if (layer < 2) return 1.0;
  if (layer == 5 && ((i / 7 + phase) % 3) != 0) return 2.0;
  return 0.0;
}

// A section sub-input of type t (1 xz, 2 yz) whose training image is an n x nz section.
inline ZARN_XSUBSIMINPUT *sectionSub(int t, int n, int nz, int phase) {
  const GridShape shape = t == 1 ? GridShape{n, 1, nz} : GridShape{1, n, nz};
  ZARN_XSUBSIMINPUT *s = newSubInput(t, shape);
  ZARN_IMAGE &ti = s->trainImage[0];
  for (int k = 0; k < nz; k++)
    for (int i = 0; i < n; i++) ti.var[(size_t)k * n + i] = sectionFacies(i, k, phase);
  ZARN_SEARCHNEIGHBORHOODPARAMETERS &p = s->searchNeighborhoodParameters[0];
  p.rx = t == 1 ? 8.0 : 0.0;
  p.ry = t == 2 ? 8.0 : 0.0;
  p.rz = 4.0;
  s->nneighboringNode[0] = 16;
  s->maxScanFraction[0] = 0.3;
  return s;
}

// A valid cross-section input: one categorical variable v0 on the simulation grid (all
// missing), section mode SECTION_XY_Z with a random path and the xy and z sub-inputs, one
// realization.
struct XSimInputFixture {
  ZARN_XSIMINPUT in;

  explicit XSimInputFixture(GridShape sim = {10, 8, 6}) {
    ZARNInitXSimInput(&in);
    in.simName = textOf("xsim");
    in.simImage = newImage(sim, {"v0"}, ZARN_MISSING_VALUE);
    in.nvar = 1;
    in.outputVarFlag = filledArray<BOOLEAN>(1, TRUE);
    in.formatStringVar = nameTable({"%.10g"}, 128);
    in.outputSimJob = OUTPUT_SIM_NO_FILE;
    in.normalizingType = NORMALIZING_LINEAR;
    in.rescalingMode = filledArray(1, RESCALING_NONE);
    in.rescalingTargetMin = filledArray(1, 0.0);
    in.rescalingTargetMax = filledArray(1, 0.0);
    in.rescalingTargetMean = filledArray(1, 0.0);
    in.rescalingTargetLength = filledArray(1, 0.0);
    in.relativeDistanceFlag = filledArray<BOOLEAN>(1, FALSE);
    in.distanceType = filledArray(1, 0);
    in.powerLpDistance = filledArray(1, 1.0);
    in.powerLpDistanceInv = filledArray(1, 1.0);
    in.conditioningWeightFactor = filledArray(1, 1.0);
    in.XSectionParameters = filledArray(1, ZARN_XSECTIONPARAMETERS());
    ZARNInitXSectionParameters(in.XSectionParameters);
    in.XSectionParameters->XSectionMode = SECTION_XY_Z;
    in.XSubSimInput_xy = newSubInput(0);
    in.XSubSimInput_z = newSubInput(3);
    in.seed = 444;
    in.seedIncrement = 1;
    in.nrealization = 1;
  }
  ~XSimInputFixture() { ZARNFreeXSimInput(&in); }
  XSimInputFixture(const XSimInputFixture &) = delete;
  XSimInputFixture &operator=(const XSimInputFixture &) = delete;

  // A manual section path: section k of type types[k] at location locs[k].
  void setManualPath(const std::vector<int> &types, const std::vector<int> &locs) {
    ZARN_XSECTIONPARAMETERS *p = in.XSectionParameters;
    p->XSectionPathMode = SECTION_PATH_MANUAL;
    p->nsection = (int)types.size();
    p->sectionType = filledArray(p->nsection, 0);
    p->sectionLoc = filledArray(p->nsection, 0);
    for (int k = 0; k < p->nsection; k++) {
      p->sectionType[k] = types[k];
      p->sectionLoc[k] = locs[k];
    }
  }

  // The sub-input slot of section type k (0 xy, 1 xz, 2 yz, 3 z, 4 y, 5 x).
  ZARN_XSUBSIMINPUT *&slot(int k) { return zarn::detail::subInputSlot(in, k); }
  void setSlot(int k, ZARN_XSUBSIMINPUT *s) {
    deleteSubInput(slot(k));
    slot(k) = s;
  }
};

}  // namespace ztest

#endif
