// Test fixture of the run-preparation steps: a simulation input built by hand on a small grid,
// a progress monitor that records the warnings, and arrays that release themselves.
#ifndef ZARN_PREPARE_FIXTURE_HPP
#define ZARN_PREPARE_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_prepare.h"
#include "siminput/zarn_siminput.h"
#include "test_images.hpp"

namespace ztest {

const real kMiss = ZARN_MISSING_VALUE;

// A block of n elements from ZARNMalloc, owned by whatever record it is handed to.
template <class T>
T *cArray(size_t n, T fill = T()) {
  int err;
  T *p = (T *)ZARNMalloc(n, sizeof(T), &err);
  for (size_t i = 0; i < n; i++) p[i] = fill;
  return p;
}

template <class T>
T *cArray(const std::vector<T> &v) {
  T *p = cArray<T>(v.size());
  for (size_t i = 0; i < v.size(); i++) p[i] = v[i];
  return p;
}

// A new image record (ZARNMalloc) on grid g with the given variables, every value missing.
inline ZARN_IMAGE *newImage(const GridShape &g, const std::vector<std::string> &names) {
  ZARN_IMAGE *img = cArray<ZARN_IMAGE>(1);
  ZARNInitImage(img);
  allocImage(img, g, names);
  for (int i = 0; i < img->nxyzv; i++) img->var[i] = kMiss;
  return img;
}

// Copies values into variable iv of an image.
inline void setVar(ZARN_IMAGE *img, int iv, const std::vector<real> &v) {
  for (size_t i = 0; i < v.size(); i++) img->var[(size_t)iv * img->grid->nxyz + i] = v[i];
}

inline std::vector<real> varOf(const ZARN_IMAGE *img, int iv) {
  const int n = img->grid->nxyz;
  return std::vector<real>(img->var + (size_t)iv * n, img->var + (size_t)(iv + 1) * n);
}

// A progress monitor with the silent callback, which lists the warnings in order of issue.
struct Monitor {
  ZARN_PROGRESSMONITOR pm;
  Monitor() { ZARNInitProgressMonitor(&pm); }
  std::vector<int> warnings() const {
    return std::vector<int>(pm.warningNumberList, pm.warningNumberList + pm.nwarningNumber);
  }
  static int cb(ZARN_PROGRESSMONITOR *m) { return ZARNUpdateProgressMonitor0(m); }
};

// A simulation input on grid g with one simulated variable per name: outputs flagged, absolute
// L-1 distances, no rescaling, conditioning weight 1, one search neighbourhood of radius 2 in
// x and y with power 0, one realization, node-by-node simulation. The simulation image is
// uninformed; the training images (ntrainImage on grid tig, uninformed) are set by the tests.
struct SimInput {
  ZARN_SIMINPUT in;
  GridShape grid;

  SimInput(const GridShape &g, const std::vector<std::string> &names, int nti = 1,
           GridShape tig = {0, 0, 0})
      : grid(g) {
    ZARNInitSimInput(&in);
    const int nvar = (int)names.size();
    in.simImage = newImage(g, names);
    in.nvar = nvar;
    in.outputVarFlag = cArray<BOOLEAN>((size_t)nvar, TRUE);
    in.ntrainImage = nti;
    in.simGridAsTiFlag = cArray<BOOLEAN>((size_t)nti, FALSE);
    in.trainImage = cArray<ZARN_IMAGE>((size_t)nti);
    if (tig.nx == 0) tig = g;
    for (int t = 0; t < nti; t++) {
      ZARNInitImage(&in.trainImage[t]);
      allocImage(&in.trainImage[t], tig, names);
      for (int i = 0; i < in.trainImage[t].nxyzv; i++) in.trainImage[t].var[i] = kMiss;
    }
    ZARN_SEARCHNEIGHBORHOODPARAMETERS snp;
    ZARNInitSearchNeighborhoodParameters(&snp);
    snp.radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
    snp.rx = 2.0;
    snp.ry = 2.0;
    snp.rz = 0.0;
    snp.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
    snp.ax = snp.ay = snp.az = 1.0;
    snp.power = 0.0;
    in.searchNeighborhoodParameters = cArray<ZARN_SEARCHNEIGHBORHOODPARAMETERS>((size_t)nvar, snp);
    in.rescalingMode = cArray<ZARN_RESCALINGMODE>((size_t)nvar, RESCALING_NONE);
    in.relativeDistanceFlag = cArray<BOOLEAN>((size_t)nvar, FALSE);
    in.distanceType = cArray<int>((size_t)nvar, 1);
    in.conditioningWeightFactor = cArray<real>((size_t)nvar, 1.0);
    in.simAndPathParameters = cArray<ZARN_SIMANDPATHPARAMETERS>(1);
    ZARNInitSimAndPathParameters(in.simAndPathParameters);
    in.normalizingType = NORMALIZING_LINEAR;
    in.trainValueRangeExtensionMax = -1.0;
    in.nrealization = 1;
  }
  ~SimInput() { ZARNFreeSimInput(&in); }
  SimInput(const SimInput &) = delete;
  SimInput &operator=(const SimInput &) = delete;

  ZARN_IMAGE *sim() { return in.simImage; }
  ZARN_IMAGE *ti(int t) { return &in.trainImage[t]; }
  int nxyz() const { return in.simImage->grid->nxyz; }

  // Data images with the given variables each, every value missing.
  void dataImages(const std::vector<std::vector<std::string>> &names) {
    in.ndataImage = (int)names.size();
    in.dataImage = cArray<ZARN_IMAGE>(names.size());
    for (size_t k = 0; k < names.size(); k++) {
      ZARNInitImage(&in.dataImage[k]);
      allocImage(&in.dataImage[k], grid, names[k]);
      for (int i = 0; i < in.dataImage[k].nxyzv; i++) in.dataImage[k].var[i] = kMiss;
    }
  }
  ZARN_IMAGE *data(int k) { return &in.dataImage[k]; }

  // Point sets, each given by its variable names and rows {x, y, z, values...}.
  void pointSets(const std::vector<std::vector<std::string>> &names,
                 const std::vector<std::vector<std::vector<real>>> &rows) {
    in.ndataPointSet = (int)names.size();
    in.dataPointSet = cArray<ZARN_POINTSET>(names.size());
    for (size_t k = 0; k < names.size(); k++) {
      ZARN_POINTSET *ps = &in.dataPointSet[k];
      ZARNInitPointSet(ps);
      const int np = (int)rows[k].size(), nv = (int)names[k].size();
      allocPointSet(ps, np, names[k]);
      for (int p = 0; p < np; p++) {
        ps->x[p] = rows[k][p][0];
        ps->y[p] = rows[k][p][1];
        ps->z[p] = rows[k][p][2];
        for (int v = 0; v < nv; v++) ps->var[(size_t)v * np + p] = rows[k][p][3 + v];
      }
    }
  }

  // A mask of the given node values.
  void mask(const std::vector<real> &m) {
    in.maskImageFlag = TRUE;
    in.maskImage = newImage(grid, {"mask"});
    setVar(in.maskImage, 0, m);
  }

  // Turns training image t into a view of the simulation image, as the driver does.
  void simGridAsTi(int t) {
    ZARNFreeImage(&in.trainImage[t]);
    in.simGridAsTiFlag[t] = TRUE;
    in.trainImage[t] = *in.simImage;
  }

  // Connectivity records for every variable (usage 0 but for the ones set by constrain).
  void connectivity() {
    in.connectivity = cArray<ZARN_CONNECTIVITY>((size_t)in.nvar);
    for (int iv = 0; iv < in.nvar; iv++) ZARNInitConnectivity(&in.connectivity[iv]);
  }
  // Constrains variable iv with labels in variable labelName and classes of one interval each.
  void constrain(int iv, const std::string &labelName, const std::vector<std::pair<real, real>> &cls) {
    ZARN_CONNECTIVITY *c = &in.connectivity[iv];
    c->connectivityConstraintUsage = 1;
    c->varName = cArray<char>(ZARN_VARNAME_LENGTH, '\0');
    snprintf(c->varName, ZARN_VARNAME_LENGTH, "%s", labelName.c_str());
    ZARN_CLASSOFVALUES *cv = cArray<ZARN_CLASSOFVALUES>(1);
    ZARNInitClassOfValues(cv);
    const int n = (int)cls.size();
    cv->nclass = n;
    cv->ninterval = cArray<int>((size_t)n, 1);
    cv->intervalInf = cArray<real *>((size_t)n);
    cv->intervalSup = cArray<real *>((size_t)n);
    for (int k = 0; k < n; k++) {
      cv->intervalInf[k] = cArray<real>(1, cls[k].first);
      cv->intervalSup[k] = cArray<real>(1, cls[k].second);
    }
    c->classOfValues = cv;
  }
};

// Per-variable pointer arrays (NULL entries) whose entries are released with ZARNFree.
template <class T>
struct PtrArray {
  std::vector<T *> p;
  explicit PtrArray(int n) : p((size_t)n, nullptr) {}
  ~PtrArray() {
    for (T *q : p) ZARNFree(q);
  }
  PtrArray(const PtrArray &) = delete;
  PtrArray &operator=(const PtrArray &) = delete;
  T **get() { return p.data(); }
  T *operator[](size_t i) const { return p[i]; }
};

}  // namespace ztest

#endif
