// The driver's ordering of a path part against the exported distance-guided builders: the same
// paths in both forms and on any team, and the OpenMP twin's code for a bad thread count.
#include <gtest/gtest.h>

#include <vector>

#include "neighbourhood/paths.h"
#include "sim/sim_run_base.hpp"

namespace {

using zarn::detail::SimForm;

constexpr int kNx = 7, kNy = 5, kNz = 3, kNvar = 2, kNxyz = kNx * kNy * kNz;

struct Fixture {
  ZARN_GRID g{};
  std::vector<int> status;
  Fixture() : status((size_t)kNvar * kNxyz, 1) {
    ZARNInitGrid(&g);
    g.nx = kNx;
    g.ny = kNy;
    g.nz = kNz;
    g.nxy = kNx * kNy;
    g.nxyz = kNxyz;
    // cells of three sizes, so that the axes cannot trade places unseen
    g.sx = 1.0;
    g.sy = 2.5;
    g.sz = 0.4;
    status[3] = status[40] = status[kNxyz + 11] = status[kNxyz + 90] = 0;
  }
  // The path of the entries still to simulate.
  std::vector<int> entries(bool vector) const {
    std::vector<int> p;
    const int n = vector ? kNxyz : kNvar * kNxyz;
    for (int e = 0; e < n; e++)
      if (vector || status[e] != 0) p.push_back(e);
    return p;
  }
};

typedef int (*Builder)(int, int *, int *, int, int, int, int, real, real, real, real, ZARN_RANDCONTEXT *);
typedef int (*SumBuilder)(int, int *, int *, int, int, int, int, real, real, real, real, real, ZARN_RANDCONTEXT *);

struct Case {
  int pathType;
  bool vector;
  Builder nearest;
  SumBuilder sum;
};

const Case kCases[] = {
    {PATH_RANDOM_HD_DISTANCE_PDF, false, ZARNPathDistancePdfRandom, nullptr},
    {PATH_RANDOM_HD_DISTANCE_SORT, false, ZARNPathDistanceSortRandom, nullptr},
    {PATH_RANDOM_HD_DISTANCE_SUM_PDF, false, nullptr, ZARNPathDistanceSumPdfRandom},
    {PATH_RANDOM_HD_DISTANCE_SUM_SORT, false, nullptr, ZARNPathDistanceSumSortRandom},
    {PATH_RANDOM_HD_DISTANCE_PDF, true, ZARNVectorPathDistancePdfRandom, nullptr},
    {PATH_RANDOM_HD_DISTANCE_SORT, true, ZARNVectorPathDistanceSortRandom, nullptr},
    {PATH_RANDOM_HD_DISTANCE_SUM_PDF, true, nullptr, ZARNVectorPathDistanceSumPdfRandom},
    {PATH_RANDOM_HD_DISTANCE_SUM_SORT, true, nullptr, ZARNVectorPathDistanceSumSortRandom},
};

TEST(PathOrder, DistanceOrdersEqualTheExportedBuildersInEveryForm) {
  Fixture f;
  ZARN_SIMANDPATHPARAMETERS spp{};
  spp.strength = 0.7;
  spp.pow = 3.0;  // away from 2, where the summed distances take no power
  for (const Case &c : kCases) {
    spp.pathType = c.pathType;
    std::vector<int> expected = f.entries(c.vector);
    const int n = (int)expected.size();
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    const int err = c.nearest ? c.nearest(n, expected.data(), f.status.data(), kNx, kNy, kNz, kNvar, f.g.sx, f.g.sy,
                                          f.g.sz, spp.strength, &rc)
                              : c.sum(n, expected.data(), f.status.data(), kNx, kNy, kNz, kNvar, f.g.sx, f.g.sy,
                                      f.g.sz, spp.pow, spp.strength, &rc);
    ASSERT_EQ(err, 0);
    for (const SimForm form : {SimForm::serial(false), SimForm::omp(false, 1), SimForm::omp(false, 2),
                               SimForm::omp(false, 3), SimForm::omp(false, 8)}) {
      std::vector<int> path = f.entries(c.vector);
      ZARN_RANDCONTEXT r;
      ZARNInitRandContext(&r);
      ASSERT_EQ(zarn::detail::simdrv::orderPathPart(&spp, c.vector, path.data(), n, f.status.data(), &f.g, kNvar, &r,
                                                    form),
                0);
      EXPECT_EQ(path, expected) << "path type " << c.pathType << (c.vector ? " vector" : "") << " on "
                                << form.threads() << (form.parallel ? " threads" : " (serial)");
    }
  }
}

TEST(PathOrder, BadThreadCountGivesTheTwinsCode) {
  Fixture f;
  ZARN_SIMANDPATHPARAMETERS spp{};
  spp.pathType = PATH_RANDOM_HD_DISTANCE_SUM_SORT;
  spp.strength = 0.5;
  spp.pow = 2.0;
  for (const int nth : {0, 1025}) {
    std::vector<int> path = f.entries(false);
    ZARN_RANDCONTEXT r;
    ZARNInitRandContext(&r);
    const int twin = ZARNOMPPathDistanceSumSortRandom((int)path.size(), path.data(), f.status.data(), kNx, kNy, kNz,
                                                      kNvar, f.g.sx, f.g.sy, f.g.sz, spp.pow, spp.strength, &r, nth);
    EXPECT_LT(twin, 0);
    EXPECT_EQ(zarn::detail::simdrv::orderPathPart(&spp, false, path.data(), (int)path.size(), f.status.data(), &f.g,
                                                  kNvar, &r, SimForm::omp(false, nth)),
              twin);
  }
}

}  // namespace
