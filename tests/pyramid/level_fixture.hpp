// The mixed level the level-simulator tests build on a kernel fixture: two variables
// (categorical, continuous with relative distance and weights), one or two training images,
// thinning 0.7, optional bounds on every eleventh node, two post-processing paths.
#ifndef ZARN_TESTS_PYRAMID_LEVEL_FIXTURE_HPP
#define ZARN_TESTS_PYRAMID_LEVEL_FIXTURE_HPP

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/sim_kernel_fixture.hpp"

namespace ztest {

// The lines of a report text, without those of the CPU times.
inline std::string withoutCpuLines(const std::string &text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find("CPU time") == std::string::npos) out += line + "\n";
    at = end + 1;
  }
  return out;
}

// Builds the level on f: data at every 37th node when withData (else the path starts at 0);
// transform 1 a fixed homothety, 2 a drawn rotation; lo and hi receive the bounds of both
// variables (480 nodes each), set with inequality.
inline void buildMixedLevel(KernelFixture &f, bool vector, bool inequality, int nti, int transform, bool withData,
                            std::vector<real> &lo, std::vector<real> &hi) {
  f.setGrid({24, 20, 1}, 2, 8, 0.2, 0.5);
  f.distanceType = {0, 2};
  f.relative = {FALSE, TRUE};
  f.density = {0.7, 0.7};
  f.unif[1] = FALSE;
  f.cwf = {2.0, 3.0};
  f.maxProp = {0.5, 0.5};
  std::vector<real> cat = noise(40 * 30, 3, 7), cont(40 * 30);
  for (int i = 0; i < 1200; i++) cont[i] = 0.1 * (i % 40) + cat[i];
  for (int t = 0; t < nti; t++) {
    std::vector<real> v = t == 0 ? cat : noise(40 * 30, 3, 9);
    v.insert(v.end(), cont.begin(), cont.end());
    f.addTrainingImage({40, 30, 1}, v);
  }
  if (nti > 1) {
    allocImage(&f.pdf.img, {24, 20, 1}, 2);
    for (int i = 0; i < 480; i++) {
      f.pdf.img.var[i] = 0.3 + 0.001 * i;
      f.pdf.img.var[480 + i] = 0.7 - 0.001 * i;
    }
  }
  if (withData)
    for (int i = 0; i < 480; i += 37) f.sim.img.var[i] = (i / 37) % 3;
  f.spp.simType = vector ? SIM_VARIABLE_VECTOR : SIM_ONE_BY_ONE;
  f.finish(3, 5);
  f.dataMean = {1.0, 1.5};
  if (transform == 1) {
    f.in.homothetyUsage = 1;
    f.hValue[0] = 1.3;
    f.hValue[1] = 0.8;
  } else if (transform == 2) {
    f.in.rotationUsage = 2;
    f.angleRange[0][0] = 0.1;
    f.angleRange[0][1] = 0.5;
    f.drawnTransform = true;
  }
  lo.assign(960, 0.0);
  hi.assign(960, 0.0);
  if (inequality)
    for (int i = 5; i < 480; i += 11)
      for (int v = 0; v < 2; v++) {
        f.status[480 * v + i] = -(1 + (i / 11) % 3);
        lo[480 * v + i] = v == 0 ? 1.0 : 0.5;
        hi[480 * v + i] = v == 0 ? 2.0 : 2.5;
      }
  f.in.npostProcessingPathMax = 2;
  f.in.tolerance = 0.05;
  f.in.postProcessingTolerance = 0.05;
  f.ppNneigh = {5, 6};
  f.ppDensity = {1.0, 0.9};
}

// Calls body(vector, inequality, nti, transform) for every mixed level: either path, with or
// without bounds, one or two training images, no, fixed or drawn transform.
template <class Body>
void forEachMixedLevel(Body body) {
  for (int vector = 0; vector < 2; vector++)
    for (int inequality = 0; inequality < 2; inequality++)
      for (int nti = 1; nti <= 2; nti++)
        for (int transform = 0; transform < 3; transform++) {
          SCOPED_TRACE(testing::Message() << "vector " << vector << " inequality " << inequality << " images " << nti
                                          << " transform " << transform);
          body(vector != 0, inequality != 0, nti, transform);
        }
}

}  // namespace ztest

#endif
