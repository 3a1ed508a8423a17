// The data event gathered over the ranks of the informed nodes equals the event of the walk of
// the whole offset list: the same slots in the same order, with the same draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "neighbourhood/zarn_neighbourhood.h"
#include "nodecore/informed_index.hpp"
#include "nodecore/node_core.hpp"
#include "sim/sim_kernel_fixture.hpp"

namespace {

using namespace zarn::detail::sim;

struct Case {
  const char *name;
  int nx, ny, nz;
  real rx, ry, rz;
  real ax, ay, az;   // anisotropy ratios
  real angle;        // azimuth, degrees (rotation when not 0)
  double hardShare;  // nodes informed from the start
  double boundShare;  // nodes to simulate that carry a bound
  int nmax;
  double density;
  double maxProp;
  bool weighted;
};

// A grid with hard data and bounds, its random path and the neighbourhood of the case; the
// path is pasted position by position and the event of each node gathered both ways.
struct Fixture {
  const Case &c;
  int nxyz;
  std::vector<real> val, lo, hi;
  std::vector<int> status, path, offset;
  real *loRow, *hiRow;
  ZARN_SEARCHNEIGHBORHOOD sn;
  int idx = 0, start = 0, nmax;
  double density;
  BOOLEAN unif;
  VarSettings vs;
  CoreContext cx;
  PassParams pp;
  ZARN_RANDCONTEXT rc;

  explicit Fixture(const Case &k) : c(k), nxyz(k.nx * k.ny * k.nz), nmax(k.nmax), density(k.density) {
    ZARN_SEARCHNEIGHBORHOODPARAMETERS p;
    ZARNInitSearchNeighborhoodParameters(&p);
    p.radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
    p.anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL;
    p.rx = k.rx, p.ry = k.ry, p.rz = k.rz;
    p.ax = k.ax, p.ay = k.ay, p.az = k.az;
    p.rotationFlag = k.angle != 0.0 ? TRUE : FALSE;
    p.angle1 = k.angle;
    p.power = k.weighted ? 1.0 : 0.0;
    ZARN_RANDCONTEXT built;
    ZARNInitRandContext(&built);
    ZARNInitSearchNeighborhood(&sn);
    EXPECT_EQ(ZARNBuildSearchNeighborhood(&p, &sn, &built), 0) << k.name;
    for (int j = 0; j < sn.size; j++) offset.push_back((sn.iz[j] * k.ny + sn.iy[j]) * k.nx + sn.ix[j]);
    ZARNInitRandContext(&rc);
    val.assign(nxyz, ZARN_MISSING_VALUE);
    status.assign(nxyz, 1);
    lo.assign(nxyz, 0.0);
    hi.assign(nxyz, 0.0);
    ZARNDoubleRand(17 + nxyz, &rc);
    for (int k2 = 0; k2 < nxyz; k2++) {
      const real u = ZARNDoubleRand(0, &rc);
      if (u < k.hardShare) {
        val[k2] = (real)(int)(3.0 * ZARNDoubleRand(0, &rc));
        status[k2] = 0;
      } else if (u < k.hardShare + k.boundShare) {
        status[k2] = -1 - (int)(3.0 * ZARNDoubleRand(0, &rc));
        lo[k2] = 0.5;
        hi[k2] = 1.5;
      }
      if (status[k2] != 0) path.push_back(k2);
    }
    for (int i = (int)path.size() - 1; i > 0; i--) std::swap(path[i], path[(int)(ZARNDoubleRand(0, &rc) * (i + 1))]);
    unif = k.weighted ? FALSE : TRUE;
    vs.maxPropIneq = k.maxProp;
    vs.conditioningWeight = 2.0;
    loRow = lo.data();
    hiRow = hi.data();
    cx.grid = SimGridView{val.data(), status.data(), k.nx, k.ny, k.nz, k.nx * k.ny, nxyz, 1};
    cx.nb = NeighbourhoodView{&sn, offset.data(), nullptr, &start, &idx, &unif};
    cx.var = &vs;
    cx.inequality = k.boundShare > 0.0;
    cx.ineqMin = &loRow;
    cx.ineqMax = &hiRow;
    cx.rc = &rc;
    pp.nneighboringNode = &nmax;
    pp.neighboringNodeDensity = &density;
  }
  ~Fixture() { ZARNFreeSearchNeighborhood(&sn); }

  // The event of the node at position pos gathered from a fresh seed, and the draw after it.
  struct Gathered {
    std::vector<int> entry, kind;
    std::vector<real> value, weight, bound;
    int hasBound;
    real next;
  };
  Gathered gather(int pos, const InformedIndex *index) {
    EventBuffers buf;
    Event ev;
    EXPECT_EQ(buf.alloc(1, nmax, &ev), 0);
    cx.informed = index;
    Node nd;
    decodeNode(cx.grid, false, pos, path[pos], nd);
    ZARNDoubleRand(seedSum(91, pos), &rc);
    NoTerms terms;
    gatherEvent<PlainRead>(cx, pp, nd, ev, terms);
    Gathered g;
    for (int s = 0; s < ev.varStart[1]; s++) {
      g.entry.push_back(ev.entry[s]);
      g.kind.push_back(ev.kind[s]);
      g.value.push_back(ev.value[s]);
      g.weight.push_back(ev.weight[s]);
      if (ev.kind[s] != 0) g.bound.push_back(ev.lo[s] + 2.0 * ev.hi[s]);
    }
    g.hasBound = ev.hasBound[0];
    g.next = ZARNDoubleRand(0, &rc);
    return g;
  }
};

TEST(InformedIndex, RankedGatheringEqualsTheOffsetWalk) {
  const Case cases[] = {
      {"2-D, wide radius", 40, 36, 1, 30, 30, 1, 1, 1, 1, 0, 0.0, 0.0, 12, 1.0, 1.0, false},
      {"2-D, hard data", 40, 36, 1, 14, 14, 1, 1, 1, 1, 0, 0.04, 0.0, 20, 1.0, 1.0, false},
      {"2-D, anisotropic and rotated", 44, 30, 1, 25, 9, 1, 1, 0.4, 1, 30, 0.02, 0.0, 16, 1.0, 1.0, true},
      {"2-D, thinned", 36, 36, 1, 18, 18, 1, 1, 1, 1, 0, 0.03, 0.0, 10, 0.6, 1.0, false},
      {"2-D, bounds", 36, 34, 1, 16, 16, 1, 1, 1, 1, 0, 0.02, 0.1, 12, 1.0, 0.4, true},
      {"2-D, radius beyond the grid", 20, 18, 1, 60, 60, 1, 1, 1, 1, 0, 0.0, 0.0, 25, 1.0, 1.0, false},
      {"3-D", 18, 16, 14, 9, 9, 6, 1, 1, 1, 0, 0.01, 0.0, 24, 1.0, 1.0, false},
      {"3-D, anisotropic, bounds, thinned", 16, 18, 12, 10, 7, 5, 1, 0.7, 0.5, 20, 0.02, 0.05, 14, 0.8, 0.5, true},
  };
  for (const Case &k : cases) {
    Fixture f(k);
    InformedIndex index;
    // the path position of every entry, -1 off the path, as a frame sets its main path up
    std::vector<int> position(f.status.size(), -1);
    for (size_t i = 0; i < f.path.size(); i++) position[(size_t)f.path[i]] = (int)i;
    ASSERT_TRUE(index.plan(f.cx)) << k.name;
    ASSERT_TRUE(index.build(f.cx, f.path.data(), (int)f.path.size(), false, position.data())) << k.name;
    index.searchAlways();
    int ranked = 0;
    const int n = (int)f.path.size();
    for (int pos = 0; pos < n; pos++) {
      // the positions of the first tenth one by one, the rest now and then
      if (pos < n / 10 || pos % 7 == 0) {
        const Fixture::Gathered a = f.gather(pos, nullptr), b = f.gather(pos, &index);
        const std::string at = std::string(k.name) + ", position " + std::to_string(pos);
        ASSERT_EQ(a.entry, b.entry) << at;
        ASSERT_EQ(a.kind, b.kind) << at;
        ASSERT_EQ(a.value, b.value) << at;
        ASSERT_EQ(a.weight, b.weight) << at;
        ASSERT_EQ(a.bound, b.bound) << at;
        ASSERT_EQ(a.hasBound, b.hasBound) << at;
        ASSERT_EQ(a.next, b.next) << at;
        int rank[InformedIndex::kMostRanks];
        Node nd;
        decodeNode(f.cx.grid, false, pos, f.path[pos], nd);
        bool complete;
        ranked += index.ranks(0, nd, f.nmax, rank, &complete) >= 0;
      }
      // the node pasted: a category drawn from its position
      f.val[f.path[pos]] = (real)(pos % 3);
    }
    EXPECT_GT(ranked, n / 10) << k.name << ": the ranked search ran";
  }
}

}  // namespace
