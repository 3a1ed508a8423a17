// Helpers of the constraint tests: classes of values, probability constraints and block data
// set on a simulation input, all allocated so that the input's Free releases them.
#ifndef ZARN_TESTS_SIM_CONSTRAINT_FIXTURE_HPP
#define ZARN_TESTS_SIM_CONSTRAINT_FIXTURE_HPP

#include <array>
#include <string>
#include <vector>

#include "siminput/sim_input_fixture.hpp"

namespace ztest {

typedef std::vector<std::pair<real, real>> Intervals;

// Classes of values, each a list of half-open intervals.
inline ZARN_CLASSOFVALUES *classesOf(const std::vector<Intervals> &cls) {
  ZARN_CLASSOFVALUES *cv = filledArray(1, ZARN_CLASSOFVALUES());
  ZARNInitClassOfValues(cv);
  const int n = (int)cls.size();
  cv->nclass = n;
  cv->ninterval = filledArray(n, 0);
  cv->intervalInf = filledArray<real *>(n, nullptr);
  cv->intervalSup = filledArray<real *>(n, nullptr);
  for (int k = 0; k < n; k++) {
    const int m = (int)cls[k].size();
    cv->ninterval[k] = m;
    cv->intervalInf[k] = filledArray<real>(m, 0.0);
    cv->intervalSup[k] = filledArray<real>(m, 0.0);
    for (int j = 0; j < m; j++) {
      cv->intervalInf[k][j] = cls[k][j].first;
      cv->intervalSup[k][j] = cls[k][j].second;
    }
  }
  return cv;
}

// The channel facies (class 0) against the rest (class 1) of the drawn channel image.
inline ZARN_CLASSOFVALUES *channelClasses() { return classesOf({{{0.5, 1.5}}, {{-0.5, 0.5}, {1.5, 2.5}}}); }

// A global probability constraint on variable v with the given comparison and threshold.
inline void globalConstraint(ZARN_SIMINPUT &in, int v, ZARN_CLASSOFVALUES *cls, const std::vector<real> &pdf,
                             int method, real threshold) {
  ZARN_SOFTPROBABILITY &sp = in.softProbability[v];
  ZARNFreeSoftProbability(&sp);
  ZARNInitSoftProbability(&sp);
  sp.probabilityConstraintUsage = 1;
  sp.classOfValues = cls;
  sp.globalPdf = filledArray<real>((int)pdf.size(), 0.0);
  for (size_t k = 0; k < pdf.size(); k++) sp.globalPdf[k] = pdf[k];
  sp.comparingPdfMethod = method;
  sp.probabilityConstraintThresholdType = 0;
  sp.constantThreshold = threshold;
}

// A local probability constraint on variable v (usage 2 on a support, or 3 by rejection) whose
// pdf image is filled by pdfAt(node, class).
template <class F>
void localConstraint(ZARN_SIMINPUT &in, int v, int usage, ZARN_CLASSOFVALUES *cls, F pdfAt) {
  ZARN_SOFTPROBABILITY &sp = in.softProbability[v];
  ZARNFreeSoftProbability(&sp);
  ZARNInitSoftProbability(&sp);
  sp.probabilityConstraintUsage = usage;
  sp.classOfValues = cls;
  const ZARN_GRID *g = in.simImage->grid;
  std::vector<std::string> names;
  for (int k = 0; k < cls->nclass; k++) names.push_back("p" + std::to_string(k));
  sp.localPdfImage = newImage({g->nx, g->ny, g->nz}, names, 0.0);
  for (int k = 0; k < cls->nclass; k++)
    for (int i = 0; i < g->nxyz; i++) sp.localPdfImage->var[(size_t)k * g->nxyz + i] = pdfAt(i, k);
  if (usage == 2) {
    sp.localPdfSupportRadius = filledArray<real>(1, 6.0);
    sp.localCurrentPdfComputation = 0;
    sp.comparingPdfMethod = 0;
    sp.constantThreshold = 0.05;
  }
}

// Block data on variable v: blocks given by their node lists, with value and tolerance each,
// active over the whole simulation of the block.
struct BlockSpec {
  std::vector<std::array<int, 3>> nodes;
  real value, tolerance;
};

inline void blockData(ZARN_SIMINPUT &in, int v, const std::vector<BlockSpec> &blocks, real propMin = 0.0,
                      real propMax = 1.0) {
  ZARN_BLOCKDATA &b = in.blockData[v];
  ZARNFreeBlockData(&b);
  ZARNInitBlockData(&b);
  const int n = (int)blocks.size();
  b.blockDataUsage = 1;
  b.nblock = n;
  b.nnode = filledArray(n, 0);
  b.ix = filledArray<int *>(n, nullptr);
  b.iy = filledArray<int *>(n, nullptr);
  b.iz = filledArray<int *>(n, nullptr);
  b.value = filledArray<real>(n, 0.0);
  b.tolerance = filledArray<real>(n, 0.0);
  b.activatePropMin = filledArray<real>(n, propMin);
  b.activatePropMax = filledArray<real>(n, propMax);
  for (int k = 0; k < n; k++) {
    const int m = (int)blocks[k].nodes.size();
    b.nnode[k] = m;
    b.ix[k] = filledArray(m, 0);
    b.iy[k] = filledArray(m, 0);
    b.iz[k] = filledArray(m, 0);
    for (int j = 0; j < m; j++) {
      b.ix[k][j] = blocks[k].nodes[j][0];
      b.iy[k][j] = blocks[k].nodes[j][1];
      b.iz[k][j] = blocks[k].nodes[j][2];
    }
    b.value[k] = blocks[k].value;
    b.tolerance[k] = blocks[k].tolerance;
  }
}

// The nodes of the box [x0, x1[ x [y0, y1[ of a 2-D grid.
inline std::vector<std::array<int, 3>> box(int x0, int x1, int y0, int y1) {
  std::vector<std::array<int, 3>> n;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n.push_back({x, y, 0});
  return n;
}

}  // namespace ztest

#endif
