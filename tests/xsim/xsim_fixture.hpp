// A valid cross-section input built member by member with the library's allocators, so that
// ZARNFreeXSimInput releases all of it, and sub-inputs to plug into it.
#ifndef ZARN_XSIM_FIXTURE_HPP
#define ZARN_XSIM_FIXTURE_HPP

#include <string>
#include <vector>

#include "siminput/sim_input_fixture.hpp"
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

  // The sub-input slot of section type k (0 xy, 1 xz, 2 yz, 3 z, 4 y, 5 x).
  ZARN_XSUBSIMINPUT *&slot(int k) {
    ZARN_XSUBSIMINPUT **s[6] = {&in.XSubSimInput_xy, &in.XSubSimInput_xz, &in.XSubSimInput_yz,
                                &in.XSubSimInput_z,  &in.XSubSimInput_y,  &in.XSubSimInput_x};
    return *s[k];
  }
  void setSlot(int k, ZARN_XSUBSIMINPUT *s) {
    deleteSubInput(slot(k));
    slot(k) = s;
  }
};

}  // namespace ztest

#endif
