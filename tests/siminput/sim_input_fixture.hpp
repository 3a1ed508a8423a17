// Test fixture of the simulation input: a small valid input built by hand, whose members are
// allocated with ZARNMalloc so that ZARNFreeSimInput releases them.
#ifndef ZARN_SIM_INPUT_FIXTURE_HPP
#define ZARN_SIM_INPUT_FIXTURE_HPP

#include <string.h>

#include <string>
#include <vector>

#include "siminput/zarn_siminput.h"
#include "test_images.hpp"

namespace ztest {

// n elements set to value, owned by the caller (ZARNFree).
template <class T>
T *filledArray(int n, T value) {
  int err;
  T *p = (T *)ZARNMalloc((size_t)n, sizeof(T), &err);
  for (int i = 0; i < n; i++) p[i] = value;
  return p;
}

template <class T>
T *arrayOf(std::initializer_list<T> values) {
  T *p = filledArray<T>((int)values.size(), T());
  int i = 0;
  for (T v : values) p[i++] = v;
  return p;
}

inline char *textOf(const std::string &s) {
  char *p = filledArray<char>((int)s.size() + 1, '\0');
  memcpy(p, s.c_str(), s.size());
  return p;
}

// A table of rows of `width` bytes holding the given texts, as ZARNMallocArray2D makes it.
inline char **nameTable(const std::vector<std::string> &rows, size_t width) {
  int err;
  char **t = (char **)ZARNMallocArray2D(rows.size(), width, 1, &err);
  for (size_t i = 0; i < rows.size(); i++) snprintf(t[i], width, "%s", rows[i].c_str());
  return t;
}

// A new image record on grid g with the named variables, every value set to `value`.
inline ZARN_IMAGE *newImage(const GridShape &g, const std::vector<std::string> &names, real value) {
  int err;
  ZARN_IMAGE *img = (ZARN_IMAGE *)ZARNMalloc(1, sizeof(ZARN_IMAGE), &err);
  ZARNInitImage(img);
  allocImage(img, g, names);
  for (int i = 0; i < img->nxyzv; i++) img->var[i] = value;
  return img;
}

// Fills the initialised record *dst with a copy of the image record *src and releases *src.
inline void moveImage(ZARN_IMAGE *dst, ZARN_IMAGE *src) {
  *dst = *src;
  ZARNFree(src);
}

// An array of one point set of npoint points of the variable v0, its coordinates and values
// left to the caller; NULL when its allocation fails.
inline ZARN_POINTSET *newPointSet(int npoint) {
  ZARN_POINTSET *ps = filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(ps);
  if (allocPointSet(ps, npoint, 1) == 0) return ps;
  ZARNFreePointSet(ps);
  ZARNFree(ps);
  return nullptr;
}

// Two classes of one interval each, [0, 1[ and [1, 2[.
inline ZARN_CLASSOFVALUES *unitClasses() {
  ZARN_CLASSOFVALUES *c = filledArray(1, ZARN_CLASSOFVALUES());
  c->nclass = 2;
  c->ninterval = filledArray(2, 1);
  c->intervalInf = filledArray<real *>(2, nullptr);
  c->intervalSup = filledArray<real *>(2, nullptr);
  for (int k = 0; k < 2; k++) {
    c->intervalInf[k] = filledArray(1, (real)k);
    c->intervalSup[k] = filledArray(1, k + 1.0);
  }
  return c;
}

// A valid input: nvar categorical variables v0, v1, ... on the simulation grid (all missing),
// one training image whose node i holds i % 3 in every variable, manual radii (2, 2, 0), no
// constraint, no pyramid, no post-processing, one realization.
struct SimInputFixture {
  ZARN_SIMINPUT in;

  explicit SimInputFixture(GridShape sim = {5, 4, 1}, int nvar = 1, GridShape ti = {8, 6, 1}) {
    ZARNInitSimInput(&in);
    std::vector<std::string> names;
    for (int v = 0; v < nvar; v++) names.push_back("v" + std::to_string(v));
    in.simName = textOf("sim");
    in.simImage = newImage(sim, names, ZARN_MISSING_VALUE);
    in.nvar = nvar;
    in.outputVarFlag = filledArray<BOOLEAN>(nvar, TRUE);
    in.outputSimJob = OUTPUT_SIM_NO_FILE;
    in.ntrainImage = 1;
    in.simGridAsTiFlag = filledArray<BOOLEAN>(1, FALSE);
    in.trainImage = filledArray<ZARN_IMAGE>(1, ZARN_IMAGE());
    moveImage(&in.trainImage[0], newImage(ti, names, 0.0));
    ZARN_IMAGE *t = &in.trainImage[0];
    for (int i = 0; i < t->nxyzv; i++) t->var[i] = (i % t->grid->nxyz) % 3;
    in.normalizingType = NORMALIZING_LINEAR;
    ZARN_SEARCHNEIGHBORHOODPARAMETERS snp;
    ZARNInitSearchNeighborhoodParameters(&snp);
    snp.radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
    snp.rx = 2.0;
    snp.ry = 2.0;
    snp.rz = 0.0;
    snp.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE;
    in.searchNeighborhoodParameters = filledArray(nvar, snp);
    in.nneighboringNode = filledArray(nvar, 12);
    in.maxPropInequalityNode = filledArray(nvar, 0.25);
    in.neighboringNodeDensity = filledArray(nvar, 1.0);
    in.rescalingMode = filledArray(nvar, RESCALING_NONE);
    in.rescalingTargetMin = filledArray(nvar, 0.0);
    in.rescalingTargetMax = filledArray(nvar, 0.0);
    in.rescalingTargetMean = filledArray(nvar, 0.0);
    in.rescalingTargetLength = filledArray(nvar, 0.0);
    in.relativeDistanceFlag = filledArray<BOOLEAN>(nvar, FALSE);
    in.distanceType = filledArray(nvar, 0);
    in.powerLpDistance = filledArray(nvar, 1.0);
    in.powerLpDistanceInv = filledArray(nvar, 1.0);
    in.conditioningWeightFactor = filledArray(nvar, 1.0);
    in.simAndPathParameters = filledArray(1, ZARN_SIMANDPATHPARAMETERS());
    ZARNInitSimAndPathParameters(in.simAndPathParameters);
    in.distanceThreshold = filledArray(nvar, 0.05);
    in.softProbability = filledArray(nvar, ZARN_SOFTPROBABILITY());
    in.connectivity = filledArray(nvar, ZARN_CONNECTIVITY());
    in.blockData = filledArray(nvar, ZARN_BLOCKDATA());
    in.pyramidParameters = filledArray(nvar, ZARN_PYRAMIDPARAMETERS());
    for (int v = 0; v < nvar; v++) {
      ZARNInitSoftProbability(&in.softProbability[v]);
      ZARNInitConnectivity(&in.connectivity[v]);
      ZARNInitBlockData(&in.blockData[v]);
      ZARNInitPyramidParameters(&in.pyramidParameters[v]);
    }
    in.maxScanFraction = filledArray(1, 0.5);
    in.pyramidGeneralParameters = filledArray(1, ZARN_PYRAMIDGENERALPARAMETERS());
    ZARNInitPyramidGeneralParameters(in.pyramidGeneralParameters);
    in.tolerance = 0.0;
    in.seed = 444;
    in.seedIncrement = 1;
    in.nrealization = 1;
  }
  ~SimInputFixture() { ZARNFreeSimInput(&in); }
  SimInputFixture(const SimInputFixture &) = delete;
  SimInputFixture &operator=(const SimInputFixture &) = delete;

  // Replaces the training images by n copies of image `ti` (whose ownership passes here).
  void setTrainImages(const std::vector<ZARN_IMAGE *> &tis) {
    for (int i = 0; i < in.ntrainImage; i++)
      if (!in.simGridAsTiFlag[i]) ZARNFreeImage(&in.trainImage[i]);
    ZARNFree(in.trainImage);
    ZARNFree(in.simGridAsTiFlag);
    ZARNFree(in.maxScanFraction);
    const int n = (int)tis.size();
    in.ntrainImage = n;
    in.trainImage = filledArray(n, ZARN_IMAGE());
    in.simGridAsTiFlag = filledArray<BOOLEAN>(n, FALSE);
    in.maxScanFraction = filledArray(n, 0.5);
    for (int i = 0; i < n; i++) {
      if (tis[i] == nullptr)
        in.simGridAsTiFlag[i] = TRUE;
      else
        moveImage(&in.trainImage[i], tis[i]);
    }
  }
};

// One pyramid level reduced by 2 along x and y, hierarchical, with factors 1 (g cleared).
inline void oneLevelGeneral(ZARN_PYRAMIDGENERALPARAMETERS *g) {
  g->npyramidLevel = 1;
  g->pyramidSimulationMode = PYRAMID_SIM_HIERARCHICAL;
  g->kx = arrayOf<int>({2});
  g->ky = arrayOf<int>({2});
  g->kz = arrayOf<int>({0});
  g->factorNneighboringNode = filledArray(5, 1.0);
  g->factorDistanceThreshold = filledArray(5, 1.0);
  g->factorMaxScanFraction = filledArray(2, 1.0);
}

}  // namespace ztest

#endif
