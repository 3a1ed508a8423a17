// Search neighbourhoods shared by equal parameter sets with their flat offsets, uniform weight
// flags, and the split of the simulation paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "prepare_fixture.hpp"

using namespace ztest;

namespace {

// Parameters of radius (rx, ry, 0) and the given power.
ZARN_SEARCHNEIGHBORHOODPARAMETERS params(real rx, real ry, real power = 0.0) {
  ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
  ZARNInitSearchNeighborhoodParameters(&p);
  p.radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
  p.rx = rx;
  p.ry = ry;
  p.rz = 0.0;
  p.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
  p.ax = p.ay = p.az = 1.0;
  p.power = power;
  return p;
}

// Runs the neighbourhood preparation and releases what it allocated at the end of the test.
struct Neighborhoods {
  int nsn = -1, nentry = -1;
  ZARN_SEARCHNEIGHBORHOOD *sn = nullptr;
  int *start = nullptr, *offset = nullptr, **offsetTI = nullptr, *index = nullptr;
  BOOLEAN *unif = nullptr;
  Monitor m;
  ZARN_RANDCONTEXT rc = seeded(3);
  int run(SimInput &s, std::vector<int> status = {}) {
    if (status.empty()) status.assign((size_t)s.in.nvar * s.nxyz(), 1);
    return ZARNSimPrepareSearchNeighborhood(&s.in, status.data(), &nsn, &sn, &nentry, &start,
                                            &offset, &offsetTI, &index, &unif, &rc, &m.pm,
                                            Monitor::cb);
  }
  ~Neighborhoods() {
    if (sn != nullptr)
      for (int k = 0; k < nsn; k++) ZARNFreeSearchNeighborhood(&sn[k]);
    ZARNFree(sn);
    ZARNFree(start);
    ZARNFree(offset);
    ZARNFreeArray2D((void **)offsetTI);
    ZARNFree(index);
    ZARNFree(unif);
  }
};

}  // namespace

// One neighbourhood per distinct parameter set, in order of first use; the entry tables cover
// each built neighbourhood once, with offsets in the simulation grid and in each training image.
TEST(PrepareNeighborhood, SharedNeighbourhoodsAndOffsets) {
  const auto A = params(2, 2), B = params(1, 1), C = params(3, 1);
  struct Case {
    std::vector<ZARN_SEARCHNEIGHBORHOODPARAMETERS> sets;
    std::vector<int> index;
    std::vector<ZARN_SEARCHNEIGHBORHOODPARAMETERS> built;
  };
  const Case cases[] = {{{A, A, B}, {0, 0, 1}, {A, B}},
                        {{A, A, B, C, B}, {0, 0, 1, 2, 1}, {A, B, C}}};
  for (const Case &c : cases) {
    const int nvar = (int)c.sets.size();
    std::vector<std::string> names;
    for (int iv = 0; iv < nvar; iv++) names.push_back("v" + std::to_string(iv));
    SimInput s({6, 5, 1}, names, 2, {9, 7, 1});
    for (int iv = 0; iv < nvar; iv++) s.in.searchNeighborhoodParameters[iv] = c.sets[iv];
    Neighborhoods n;
    ASSERT_EQ(n.run(s), 0);
    ASSERT_EQ(n.nsn, (int)c.built.size());
    EXPECT_EQ(std::vector<int>(n.index, n.index + nvar), c.index);
    int total = 0;
    for (int k = 0; k < n.nsn; k++) {
      ZARN_SEARCHNEIGHBORHOODPARAMETERS p = c.built[k];
      ZARN_SEARCHNEIGHBORHOOD ref;
      ZARNInitSearchNeighborhood(&ref);
      ZARN_RANDCONTEXT rc = seeded(3);
      ASSERT_EQ(ZARNBuildSearchNeighborhood(&p, &ref, &rc), 0);
      ASSERT_EQ(n.sn[k].size, ref.size);
      EXPECT_EQ(n.start[k], total);
      for (int j = 0; j < ref.size; j++) {
        const int e = total + j;
        EXPECT_EQ(n.offset[e], ref.ix[j] + 6 * ref.iy[j] + 30 * ref.iz[j]);
        for (int t = 0; t < 2; t++) EXPECT_EQ(n.offsetTI[t][e], ref.ix[j] + 9 * ref.iy[j] + 63 * ref.iz[j]);
      }
      total += ref.size;
      ZARNFreeSearchNeighborhood(&ref);
    }
    EXPECT_EQ(n.start[n.nsn], total);
    EXPECT_EQ(n.nentry, total);
  }
}

// The radius mode and the rotation flag do not tell parameter sets apart; with homothety or
// rotation there is no per-image offset table.
TEST(PrepareNeighborhood, ComparedFieldsAndTransforms) {
  SimInput s({5, 5, 1}, {"a", "b"});
  s.in.searchNeighborhoodParameters[1].radiusMode = SEARCHNEIGHBORHOOD_RADIUS_LARGE_DEFAULT;
  s.in.searchNeighborhoodParameters[1].rotationFlag = TRUE;
  s.in.homothetyUsage = 1;
  Neighborhoods n;
  ASSERT_EQ(n.run(s), 0);
  EXPECT_EQ(n.nsn, 1);
  EXPECT_EQ(n.index[1], 0);
  EXPECT_EQ(n.offsetTI, nullptr);
}

// Uniform weights: power 0, and a conditioning weight factor of 1 or no hard or inequality
// datum of the variable.
TEST(PrepareNeighborhood, UniformWeightFlags) {
  SimInput s({3, 1, 1}, {"a", "b", "c", "d"});
  s.in.searchNeighborhoodParameters[3] = params(2, 2, 1.0);
  for (int iv = 0; iv < 3; iv++) s.in.conditioningWeightFactor[iv] = 2.0;
  // a: no datum; b: a hard datum; c: an inequality datum; d: power 1.
  Neighborhoods n;
  ASSERT_EQ(n.run(s, {1, 1, 1, 1, 0, 1, -2, 1, 1, 1, 1, 1}), 0);
  EXPECT_EQ(std::vector<BOOLEAN>(n.unif, n.unif + 4), (std::vector<BOOLEAN>{1, 0, 0, 0}));
  s.in.conditioningWeightFactor[1] = 1.0;
  Neighborhoods o;
  ASSERT_EQ(o.run(s, {1, 1, 1, 1, 0, 1, -2, 1, 1, 1, 1, 1}), 0);
  EXPECT_EQ(o.unif[1], TRUE);
}

namespace {

struct Split {
  std::vector<int> path, vectorPath;
  int nNotSim = -1, nSim = -1, nNotSimVector = -1, nSimVector = -1;
  int run(SimInput &s, std::vector<int> status) {
    path.assign(status.size(), -1);
    vectorPath.assign((size_t)s.nxyz(), -1);
    return ZARNSimPrepareSimulationPath(&s.in, status.data(), (int)status.size(), path.data(),
                                        &nNotSim, &nSim, s.nxyz(), vectorPath.data(),
                                        &nNotSimVector, &nSimVector, NULL, NULL);
  }
};

}  // namespace

// Informed or masked entries in front in increasing order, the others from the back.
TEST(PrepareNeighborhood, PathSplit) {
  SimInput s({3, 1, 1}, {"a", "b"});
  Split all;
  ASSERT_EQ(all.run(s, std::vector<int>(6, 1)), 0);
  EXPECT_EQ(all.nNotSim, 0);
  EXPECT_EQ(all.nSim, 6);
  EXPECT_EQ(all.path, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(all.nNotSimVector, 0);
  EXPECT_EQ(all.nSimVector, 0);
  EXPECT_EQ(all.vectorPath, std::vector<int>(3, -1));

  SimInput m({4, 1, 1}, {"a", "b"});
  m.mask({1, 1, 0, 1});
  m.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
  Split sp;
  ASSERT_EQ(sp.run(m, {0, 1, -1, 1, 1, 0, -3, 1}), 0);
  EXPECT_EQ(sp.path, (std::vector<int>{0, 2, 5, 6, 7, 4, 3, 1}));
  EXPECT_EQ(sp.nNotSim, 4);
  EXPECT_EQ(sp.nSim, 4);
  // Nodes with one informed and one missing variable are simulated once, as a vector.
  EXPECT_EQ(sp.vectorPath, (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ(sp.nNotSimVector, 1);
  EXPECT_EQ(sp.nSimVector, 3);
}

// On random statuses and mask the split is a permutation of the entries: the front holds the
// entries not to simulate in increasing order, the back the others in decreasing order.
TEST(PrepareNeighborhood, PathSplitIsAPermutation) {
  ZARN_RANDCONTEXT rc = seeded(11);
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    SimInput s({7, 6, 5}, {"a", "b", "c"});
    const int nxyz = s.nxyz(), n = 3 * nxyz;
    std::vector<real> mask((size_t)nxyz);
    for (real &v : mask) v = ZARNIntRand(0, 5, &rc) == 0 ? 0.0 : 1.0;
    s.mask(mask);
    s.in.simAndPathParameters->simType = simType;
    std::vector<int> status((size_t)n);
    const int codes[] = {0, 1, -1, -2, -3};
    for (int &v : status) v = codes[ZARNIntRand(0, 5, &rc)];
    Split sp;
    ASSERT_EQ(sp.run(s, status), 0);
    auto check = [&](const std::vector<int> &path, int front, auto simulated) {
      std::vector<int> sorted = path;
      std::sort(sorted.begin(), sorted.end());
      std::vector<int> iota(path.size());
      std::iota(iota.begin(), iota.end(), 0);
      EXPECT_EQ(sorted, iota);
      for (int k = 0; k < (int)path.size(); k++) {
        EXPECT_EQ(simulated(path[k]), k >= front) << k;
        if (k > 0 && k != front) {
          EXPECT_EQ(path[k] > path[k - 1], k < front) << k;
        }
      }
    };
    check(sp.path, sp.nNotSim,
          [&](int e) { return status[e] != 0 && mask[e % nxyz] != 0.0; });
    EXPECT_EQ(sp.nNotSim + sp.nSim, n);
    if (simType == SIM_VARIABLE_VECTOR) {
      check(sp.vectorPath, sp.nNotSimVector, [&](int i) {
        return mask[i] != 0.0 &&
               (status[i] != 0 || status[nxyz + i] != 0 || status[2 * nxyz + i] != 0);
      });
      EXPECT_EQ(sp.nNotSimVector + sp.nSimVector, nxyz);
    }
  }
}

// A failed build or an abort returns at once; the records and tables made so far belong to
// the caller, who releases them (the leak check of the sanitizer build shows it).
TEST(PrepareNeighborhood, FailuresLeaveRecordsToTheOwner) {
  SimInput s({5, 5, 1}, {"a", "b", "c"});
  s.in.searchNeighborhoodParameters[2] = params(2e9, 1);
  Neighborhoods n;
  EXPECT_EQ(n.run(s), -688);
  EXPECT_EQ(n.nsn, 3);
  EXPECT_GT(n.sn[0].size, 0);

  Neighborhoods a;
  a.m.pm.abortedJobFlag = TRUE;
  EXPECT_EQ(a.run(s), -1000);
  EXPECT_NE(a.sn, nullptr);
  EXPECT_EQ(a.index, nullptr);
}
