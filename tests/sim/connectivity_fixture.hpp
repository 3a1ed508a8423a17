// Test helpers of the connectivity constraint: classes of values, the constraint of a variable,
// a naive flood fill that tells whether two nodes are connected, and a monitor counting the
// warnings.
#ifndef ZARN_TESTS_SIM_CONNECTIVITY_FIXTURE_HPP
#define ZARN_TESTS_SIM_CONNECTIVITY_FIXTURE_HPP

#include <stdlib.h>

#include <utility>
#include <vector>

#include "driver_fixture.hpp"
#include "sim/sim_connectivity.h"

namespace ztest {

// Classes of values, each the union of the given half-open intervals [inf, sup[.
inline ZARN_CLASSOFVALUES *classes(const std::vector<std::vector<std::pair<real, real>>> &cls) {
  ZARN_CLASSOFVALUES *c = filledArray(1, ZARN_CLASSOFVALUES());
  ZARNInitClassOfValues(c);
  const int n = (int)cls.size();
  c->nclass = n;
  c->ninterval = filledArray(n, 0);
  c->intervalInf = filledArray<real *>(n, nullptr);
  c->intervalSup = filledArray<real *>(n, nullptr);
  for (int k = 0; k < n; k++) {
    const int m = (int)cls[k].size();
    c->ninterval[k] = m;
    c->intervalInf[k] = filledArray<real>(m, 0.0);
    c->intervalSup[k] = filledArray<real>(m, 0.0);
    for (int j = 0; j < m; j++) {
      c->intervalInf[k][j] = cls[k][j].first;
      c->intervalSup[k][j] = cls[k][j].second;
    }
  }
  return c;
}

// One class per category 0 .. ncat-1: [k - 0.5, k + 0.5[.
inline ZARN_CLASSOFVALUES *categoryClasses(int ncat) {
  std::vector<std::vector<std::pair<real, real>>> cls;
  for (int k = 0; k < ncat; k++) cls.push_back({{k - 0.5, k + 0.5}});
  return classes(cls);
}

// Sets the connectivity constraint of variable v: labels read from data variable "label",
// the training image as reference.
inline void setConnectivity(ZARN_SIMINPUT &in, int v, int usage, ZARN_CONNECTIVITYTYPE type, ZARN_CLASSOFVALUES *cls,
                            real threshold = 0.05, real deactivation = 0.0) {
  ZARN_CONNECTIVITY &c = in.connectivity[v];
  ZARNFreeConnectivity(&c);
  ZARNInitConnectivity(&c);
  c.connectivityConstraintUsage = usage;
  c.connectivityType = type;
  c.classOfValues = cls;
  c.varName = textOf("label");
  c.tiAsRefFlag = TRUE;
  c.refConnectivityImage = nullptr;
  c.threshold = threshold;
  c.deactivationDistance = deactivation;
}

// Whether nodes a and b are joined by nodes whose value lies in [lo, hi[, through neighbours of
// the given type (0: 6, 1: 18, 2: 26 neighbours), by a plain flood fill.
inline bool connectedBy(const real *v, int nx, int ny, int nz, int a, int b, real lo, real hi, int type) {
  auto in = [&](int i) { return v[i] >= lo && v[i] < hi; };
  if (!in(a) || !in(b)) return false;
  std::vector<char> seen((size_t)nx * ny * nz, 0);
  std::vector<int> stack{a};
  seen[a] = 1;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    if (i == b) return true;
    const int x = i % nx, y = (i / nx) % ny, z = i / (nx * ny);
    for (int dz = -1; dz <= 1; dz++)
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int moving = (dx != 0) + (dy != 0) + (dz != 0);
          if (moving == 0 || moving > type + 1) continue;
          const int X = x + dx, Y = y + dy, Z = z + dz;
          if (X < 0 || X >= nx || Y < 0 || Y >= ny || Z < 0 || Z >= nz) continue;
          const int j = X + nx * (Y + ny * Z);
          if (seen[j] || !in(j)) continue;
          seen[j] = 1;
          stack.push_back(j);
        }
  }
  return false;
}

// The warnings received by recordingCallback since the last clear.
inline std::vector<int> &warnings() {
  static std::vector<int> w;
  return w;
}

inline int recordingCallback(ZARN_PROGRESSMONITOR *pm) {
  if (pm->warningNumber != 0) warnings().push_back(pm->warningNumber);
  return 0;
}

}  // namespace ztest

#endif
