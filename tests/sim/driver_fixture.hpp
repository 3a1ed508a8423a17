// Test fixture of the serial entry point: a valid input on a training image the test draws
// itself (meandering channels), the output record and the monitor, plus the two-point measures
// the quality checks compare.
#ifndef ZARN_TESTS_SIM_DRIVER_FIXTURE_HPP
#define ZARN_TESTS_SIM_DRIVER_FIXTURE_HPP

#include <math.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "siminput/sim_input_fixture.hpp"
#include "siminput/siminput_test_util.hpp"
#include "entry/zarn_entry.h"

namespace ztest {

// Values of an nx x ny categorical image: background 0 crossed along x by meandering channels
// of class 1 (width w), each bordered on its upper side by a levee of class 2 (width 2).
inline std::vector<real> channels(int nx, int ny, int spacing = 16, int w = 4) {
  std::vector<real> v((size_t)nx * ny, 0.0);
  const double pi = 3.14159265358979323846;
  for (int c = 0; c * spacing < ny + spacing; c++) {
    const double y0 = c * spacing + 3.0, amp = 3.0 + (c % 3), wave = 28.0 + 7.0 * (c % 4), phase = 1.3 * c;
    for (int x = 0; x < nx; x++) {
      const double yc = y0 + amp * sin(2.0 * pi * x / wave + phase);
      for (int y = 0; y < ny; y++) {
        const double d = y - yc;
        if (d >= -0.5 * w && d < 0.5 * w) v[(size_t)x + (size_t)nx * y] = 1.0;
        else if (d >= 0.5 * w && d < 0.5 * w + 2.0 && v[(size_t)x + (size_t)nx * y] == 0.0) v[(size_t)x + (size_t)nx * y] = 2.0;
      }
    }
  }
  return v;
}

// Proportion of each class 0 .. ncat-1 among the informed values of nodes [0, n).
inline std::vector<double> proportions(const real *v, int n, int ncat) {
  std::vector<double> p(ncat, 0.0);
  int informed = 0;
  for (int i = 0; i < n; i++) {
    if (v[i] == ZARN_MISSING_VALUE) continue;
    informed++;
    const int c = (int)v[i];
    if (c >= 0 && c < ncat) p[c] += 1.0;
  }
  for (double &x : p) x /= informed > 0 ? informed : 1;
  return p;
}

// Indicator variogram of class c along x (axis 0) or y (axis 1) at lag h, by direct pair loops.
inline double indicatorVariogram(const real *v, int nx, int ny, int c, int axis, int h) {
  double sum = 0.0;
  long pairs = 0;
  for (int y = 0; y < ny - (axis == 1 ? h : 0); y++)
    for (int x = 0; x < nx - (axis == 0 ? h : 0); x++) {
      const real a = v[x + nx * y], b = axis == 0 ? v[x + h + nx * y] : v[x + nx * (y + h)];
      if (a == ZARN_MISSING_VALUE || b == ZARN_MISSING_VALUE) continue;
      const double d = (a == c) - (b == c);
      sum += d * d;
      pairs++;
    }
  return pairs > 0 ? 0.5 * sum / pairs : 0.0;
}

// Mean relative difference of the simulated indicator variograms (averaged over the
// realizations) against the training image's, over classes, both axes and lags 1 to 10.
inline double variogramMismatch(const std::vector<std::vector<real>> &reals, int nx, int ny, const real *ti, int tnx,
                                int tny, int ncat) {
  double total = 0.0;
  int terms = 0;
  for (int c = 0; c < ncat; c++)
    for (int axis = 0; axis < 2; axis++)
      for (int h = 1; h <= 10; h++) {
        double sim = 0.0;
        for (const auto &r : reals) sim += indicatorVariogram(r.data(), nx, ny, c, axis, h);
        sim /= reals.size();
        const double ref = indicatorVariogram(ti, tnx, tny, c, axis, h);
        if (ref <= 0.0) continue;
        total += fabs(sim - ref) / ref;
        terms++;
      }
  return terms > 0 ? total / terms : 0.0;
}

// A silent monitor whose callback counts the warnings.
inline int silent(ZARN_PROGRESSMONITOR *pm) { return ZARNUpdateProgressMonitor0(pm); }

// The bytes of a file, empty when it cannot be read.
inline std::string fileBytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// What a run could change in an input record: the simulation and training images (grid, names,
// values), the data sets, the homothety and rotation values, and the connectivity usage and
// classes.
inline std::string inputRecordBytes(const ZARN_SIMINPUT &in) {
  auto image = [](const ZARN_IMAGE *img) {
    if (img == nullptr || img->grid == nullptr) return std::string("<none>");
    std::string s((const char *)img->grid, sizeof(ZARN_GRID));
    s += std::to_string(img->nvar) + ":";
    for (int v = 0; v < img->nvar; v++) s += std::string(img->varName[v]) + "|";
    if (img->var != nullptr) s.append((const char *)img->var, sizeof(real) * (size_t)img->nvar * img->grid->nxyz);
    return s;
  };
  std::string s = image(in.simImage);
  for (int t = 0; t < in.ntrainImage; t++) s += image(&in.trainImage[t]);
  s += "data " + std::to_string(in.ndataImage) + " " + std::to_string(in.ndataPointSet);
  for (int k = 0; k < in.ndataImage; k++) s += image(&in.dataImage[k]);
  for (int k = 0; k < in.ndataPointSet; k++)
    s.append((const char *)in.dataPointSet[k].var, sizeof(real) * (size_t)in.dataPointSet[k].npoint * in.dataPointSet[k].nvar);
  const real *values[6] = {in.homothetyXRatioValue, in.homothetyYRatioValue, in.homothetyZRatioValue,
                           in.rotationAzimuthValue,  in.rotationDipValue,     in.rotationPlungeValue};
  const int count[6] = {in.homothetyUsage, in.homothetyUsage, in.homothetyUsage,
                        in.rotationUsage,  in.rotationUsage,  in.rotationUsage};
  for (int a = 0; a < 6; a++)
    if (values[a] != nullptr && count[a] > 0) s.append((const char *)values[a], (size_t)count[a] * sizeof(real));
  for (int v = 0; in.connectivity != nullptr && v < in.nvar; v++) {
    s += std::to_string(in.connectivity[v].connectivityConstraintUsage);
    const ZARN_CLASSOFVALUES *c = in.connectivity[v].classOfValues;
    for (int k = 0; c != nullptr && k < c->nclass; k++)
      for (int i = 0; i < c->ninterval[k]; i++)
        s += std::to_string(c->intervalInf[k][i]) + "," + std::to_string(c->intervalSup[k][i]) + ";";
  }
  return s;
}

// A pyramid of n levels in the given mode on the first variable of in: factor 2 along x and y,
// none along z, every level factor 1 (nfactor neighbour and threshold factors), the given
// pyramid type, its level files written when outputLevels.
inline void pyramidLevels(ZARN_SIMINPUT &in, ZARN_PYRAMIDSIMULATIONMODE mode, int n, int nfactor,
                          ZARN_PYRAMIDTYPE type, BOOLEAN outputLevels) {
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in.pyramidGeneralParameters;
  gp->npyramidLevel = n;
  gp->pyramidSimulationMode = mode;
  gp->kx = filledArray(n, 2);
  gp->ky = filledArray(n, 2);
  gp->kz = filledArray(n, 0);
  gp->factorNneighboringNode = filledArray(nfactor, 1.0);
  gp->factorDistanceThreshold = filledArray(nfactor, (real)1.0);
  gp->factorMaxScanFraction = filledArray(n + 1, 1.0);
  in.pyramidParameters[0].nlevel = n;
  in.pyramidParameters[0].pyramidType = type;
  in.pyramidParameters[0].outputLevelFlag = filledArray<BOOLEAN>(n, outputLevels);
}

// Replaces the per-level factors of the pyramid of in by those of the default rule for its
// levels, reductions and mode, as a text input whose factors are left to the library gets them.
inline int defaultLevelFactors(ZARN_SIMINPUT &in) {
  ZARN_PYRAMIDGENERALPARAMETERS *gp = in.pyramidGeneralParameters;
  const int n = gp->npyramidLevel;
  ZARN_PYRAMIDGENERALPARAMETERSASCII a;
  ZARNInitPyramidGeneralParametersASCII(&a);
  a.npyramidLevel = n;
  a.pyramidSimulationMode = gp->pyramidSimulationMode;
  a.kx = filledArray(n, 0);
  a.ky = filledArray(n, 0);
  a.kz = filledArray(n, 0);
  for (int i = 0; i < n; i++) {
    a.kx[i] = gp->kx[i];
    a.ky[i] = gp->ky[i];
    a.kz[i] = gp->kz[i];
  }
  ZARNFreePyramidGeneralParameters(gp);
  const int err = ZARNPyramidGeneralParametersASCIIToPyramidGeneralParameters(&a, gp);
  ZARNFreePyramidGeneralParametersASCII(&a);
  return err;
}

// A categorical run on a grid of nx x ny from the channel image of tnx x tny: 24 neighbours
// within radius 12, threshold 0.05, scan fraction 0.3, seed 5 and increment 1.
struct DriverRun {
  SimInputFixture fx;
  ZARN_SIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  std::vector<real> tiValues;

  DriverRun(int nx = 40, int ny = 40, int tnx = 80, int tny = 80, int nreal = 1)
      : fx(GridShape{nx, ny, 1}, 1, GridShape{tnx, tny, 1}) {
    ZARNInitSimOutput(&out);
    ZARNInitProgressMonitor(&pm);
    ZARN_SIMINPUT &in = fx.in;
    tiValues = channels(tnx, tny);
    for (int i = 0; i < tnx * tny; i++) in.trainImage[0].var[i] = tiValues[i];
    snprintf(in.simImage->varName[0], ZARN_VARNAME_LENGTH, "facies");
    snprintf(in.trainImage[0].varName[0], ZARN_VARNAME_LENGTH, "facies");
    in.searchNeighborhoodParameters[0].rx = 12.0;
    in.searchNeighborhoodParameters[0].ry = 12.0;
    in.nneighboringNode[0] = 30;
    in.distanceThreshold[0] = 0.05;
    in.maxScanFraction[0] = 0.3;
    in.seed = 5;
    in.seedIncrement = 1;
    in.nrealization = nreal;
  }
  ~DriverRun() { ZARNFreeSimOutput(&out); }
  DriverRun(const DriverRun &) = delete;
  DriverRun &operator=(const DriverRun &) = delete;

  ZARN_SIMINPUT &in() { return fx.in; }
  int run() { return ZARNSim(&fx.in, &out, &pm, silent); }
  int nxyz() const { return fx.in.simImage->grid->nxyz; }

  // Values of variable k of the output record.
  std::vector<real> realization(int k) const {
    const int n = out.outputSimImage->grid->nxyz;
    return std::vector<real>(out.outputSimImage->var + (size_t)k * n, out.outputSimImage->var + (size_t)(k + 1) * n);
  }

  // A pyramid of n levels on the first variable, as pyramidLevels sets it.
  void pyramid(ZARN_PYRAMIDSIMULATIONMODE mode, int n, int nfactor, ZARN_PYRAMIDTYPE type, BOOLEAN outputLevels) {
    pyramidLevels(fx.in, mode, n, nfactor, type, outputLevels);
  }

  // A data image of variable "facies" on the simulation grid with the given (node, value) data.
  void dataImage(const std::vector<std::pair<int, real>> &data) {
    ZARN_SIMINPUT &in = fx.in;
    const ZARN_GRID *g = in.simImage->grid;
    in.ndataImage = 1;
    in.dataImage = filledArray(1, ZARN_IMAGE());
    moveImage(&in.dataImage[0], newImage({g->nx, g->ny, g->nz}, {"facies"}, ZARN_MISSING_VALUE));
    for (const auto &d : data) in.dataImage[0].var[d.first] = d.second;
  }
};

}  // namespace ztest

#endif
