// Tests of the per-level simulation parameters, search neighbourhoods, split paths and output.
#include <math.h>

#include <memory>

#include "pyramid_fixture.hpp"

namespace {

using namespace ztest;

// Per-level rows released at the end of a test.
template <class T>
struct Rows {
  // An entry stays null until the tested call stores an allocated row there. The tests rely on
  // this: a null row after the call means that the array was not prepared for that level.
  std::vector<T *> r;
  explicit Rows(int n) : r((size_t)n, nullptr) {}
  ~Rows() {
    for (T *p : r) ZARNFree(p);
  }
  // A copy would hold the same row pointers, and both destructors would then pass them to
  // ZARNFree, so copying is ruled out.
  Rows(const Rows &) = delete;
  // Gives the callee the pointer table itself, so that rows it allocates land in r and are
  // released by the destructor, even when an ASSERT leaves the test early.
  T **get() { return r.data(); }
  T *operator[](size_t i) const { return r[i]; }
};

// An image record holding only a grid of nx x ny x nz unit cells and a variable count.
struct GridOnly {
  ZARN_IMAGE img;
  GridOnly(int nx, int ny, int nz, int nvar = 0) {
    ZARNInitImage(&img);
    allocImage(&img, {nx, ny, nz}, 0);
    // Set after allocImage, which was asked for 0 variables: the image then states a variable
    // count without values behind it. Code under test may read the count and the grid, but not
    // values through img.var.
    img.nvar = nvar;
  }
  ~GridOnly() { ZARNFreeImage(&img); }
  GridOnly(const GridOnly &) = delete;
};

// The arrays of the per-level simulation parameters of one call.
struct ParamRun {
  int L;
  std::vector<int> npp;
  // Here and below, one row pointer per level, L of them. Level 0 is the simulation grid and
  // levels 1 to n are the pyramid levels, hence L = n + 1.
  Rows<BOOLEAN> rel;
  Rows<int> dtype;
  Rows<double> p, pinv, scan, ppScan;
  Rows<real> thr[8];
  Rows<int> cnt[8];
  Rows<double> den[8];
  // Rows can be neither copied nor moved, so the array elements are built in place from the
  // temporaries, which needs the guaranteed elision of C++17. L is declared before the rows and is
  // therefore set when their initializers read it. The -1 in npp shows whether the call wrote an
  // entry.
  explicit ParamRun(int n)
      : L(n + 1), npp((size_t)n + 1, -1), rel(L), dtype(L), p(L), pinv(L), scan(L), ppScan(L),
        thr{Rows<real>(L), Rows<real>(L), Rows<real>(L), Rows<real>(L), Rows<real>(L), Rows<real>(L), Rows<real>(L), Rows<real>(L)},
        cnt{Rows<int>(L), Rows<int>(L), Rows<int>(L), Rows<int>(L), Rows<int>(L), Rows<int>(L), Rows<int>(L), Rows<int>(L)},
        den{Rows<double>(L), Rows<double>(L), Rows<double>(L), Rows<double>(L), Rows<double>(L), Rows<double>(L), Rows<double>(L), Rows<double>(L)} {}
  // Roles in argument order: A cond, B cond, A sim, B sim, all, pp A sim, pp B sim, pp all.
  enum { ACOND, BCOND, ASIM, BSIM, ALL, PPASIM, PPBSIM, PPALL };
  // The eight threshold tables go first, then the eight count tables, then the eight density
  // tables, each in the order of the enum. One enum value therefore picks the same role in thr,
  // cnt and den; changing the order here or there would make the tests check the wrong role.
  int call(ZARN_SIMINPUT *in, ZARN_IMAGE **sim, int *nvarLevel, int **orig, real **range, real **vmin, real **vmax) {
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    return ZARNSimPrepareSimulationParametersPyramid(
        in, nullptr, sim, nvarLevel, orig, range, vmin, vmax, npp.data(), rel.get(), dtype.get(), p.get(),
        pinv.get(), scan.get(), ppScan.get(), thr[0].get(), thr[1].get(), thr[2].get(), thr[3].get(),
        thr[4].get(), thr[5].get(), thr[6].get(), thr[7].get(), cnt[0].get(), cnt[1].get(), cnt[2].get(),
        cnt[3].get(), cnt[4].get(), cnt[5].get(), cnt[6].get(), cnt[7].get(), den[0].get(), den[1].get(),
        den[2].get(), den[3].get(), den[4].get(), den[5].get(), den[6].get(), den[7].get(), &pm,
        recordWarning);
  }
};

// One variable on an 8 x 8 x 1 grid, n levels of one level variable each, values 0 .. 1.
struct ParamCase {
  PyramidInput p{{8, 8, 1}, {"v"}};
  int n;
  std::vector<std::unique_ptr<GridOnly>> levels;
  std::vector<ZARN_IMAGE *> sim;
  std::vector<int> nvarLevel;
  std::vector<std::vector<int>> origRows;
  std::vector<int *> orig;
  std::vector<std::vector<real>> rangeRows, minRows, maxRows;
  std::vector<real *> range, vmin, vmax;
  // The length of fnn and fdt depends on the mode. With one level the tests pass 5 entries for the
  // two hierarchical modes, which is 4n + 1, and 2 entries for the one-by-one mode, which is n +
  // 1.
  ParamCase(int nlev, ZARN_PYRAMIDSIMULATIONMODE mode, std::vector<double> fnn, std::vector<real> fdt,
            int nvarPerLevel = 1)
      : n(nlev) {
    // Factor 1 along x and y keeps all 8 nodes, which matches the equal grids built for each level
    // below.
    p.levels(n, std::vector<int>((size_t)n, 1), std::vector<int>((size_t)n, 1), std::vector<int>((size_t)n, 0), mode);
    ZARN_PYRAMIDGENERALPARAMETERS *gp = p.in.pyramidGeneralParameters;
    gp->factorNneighboringNode = cArray<double>(fnn);
    gp->factorDistanceThreshold = cArray<real>(fdt);
    gp->factorMaxScanFraction = cArray<double>((size_t)n + 1, 4.0);
    // Base values that the per-level factors scale. With 8 neighbours a factor of 0.55 gives 4.4,
    // expected as 4; with threshold 0.05 a factor of 2 gives 0.1.
    p.in.nneighboringNode = cArray<int>(1, 8);
    p.in.neighboringNodeDensity = cArray<double>(1, 0.7);
    p.in.distanceThreshold = cArray<real>(1, 0.05);
    p.in.distanceType[0] = 0;
    p.in.powerLpDistance = cArray<double>(1, 2.0);
    p.in.powerLpDistanceInv = cArray<double>(1, 0.5);
    // Times the factor 4.0 set above this gives 2.0, a value over 1, so that the tests can tell a
    // capped scan fraction from an uncapped one.
    p.in.maxScanFraction = cArray<double>(1, 0.5);
    p.in.npostProcessingPathMax = 1;
    // Chosen below the minimum of 6 neighbours on a 2-D grid, so that the expected 6 can only come
    // from raising the count.
    p.in.postProcessingNneighboringNode = cArray<int>(1, 2);
    p.in.postProcessingNeighboringNodeDensity = cArray<double>(1, 0.9);
    p.in.postProcessingDistanceThreshold = cArray<real>(1, 0.05);
    p.in.postProcessingMaxScanFraction = cArray<double>(1, 0.5);
    const bool exp = mode == PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION;
    for (int l = 0; l <= n; l++) {
      // In expansion mode each level but the coarsest also carries expansion variables, stored
      // ahead of its own. With one variable per level, level 0 has index 0 for the expansion
      // variable and index 1 for its own, while level n has index 0 only.
      const int e = exp && l < n ? nvarPerLevel : 0;
      levels.emplace_back(new GridOnly(8, 8, 1, e + nvarPerLevel));
      sim.push_back(&levels.back()->img);
      nvarLevel.push_back(nvarPerLevel);
      origRows.push_back(std::vector<int>((size_t)nvarPerLevel, 0));
      rangeRows.push_back(std::vector<real>((size_t)(e + nvarPerLevel), 1.0));
      minRows.push_back(std::vector<real>((size_t)(e + nvarPerLevel), 0.0));
      maxRows.push_back(std::vector<real>((size_t)(e + nvarPerLevel), 1.0));
    }
    // The pointer tables are filled in a second pass, once the vectors of rows have stopped
    // growing, so no reallocation can come between taking a pointer and using it.
    for (int l = 0; l <= n; l++) {
      orig.push_back(origRows[l].data());
      range.push_back(rangeRows[l].data());
      vmin.push_back(minRows[l].data());
      vmax.push_back(maxRows[l].data());
    }
  }
  int call(ParamRun &r) { return r.call(&p.in, sim.data(), nvarLevel.data(), orig.data(), range.data(), vmin.data(), vmax.data()); }
};

TEST(PyramidParameters, FactorEntriesPerLevelAndRole) {
  // Entry x of the factor array gives a count of x + 1 out of 8 neighbours.
  ParamCase c(1, PYRAMID_SIM_HIERARCHICAL, {0.15, 0.26, 0.38, 0.51, 0.63}, {1, 1, 1, 1, 1});
  ParamRun r(1);
  ASSERT_EQ(c.call(r), 0);
  // Level 0: step-A conditioning entry 0, step-B simulated entry 3, the others do not apply.
  EXPECT_EQ(r.cnt[ParamRun::ACOND][0][0], 1);
  EXPECT_EQ(r.cnt[ParamRun::BSIM][0][0], 4);
  // A role that does not apply to a level still gets a row in this mode, filled with neutral
  // values: count 0, threshold 1 and density 1.
  EXPECT_EQ(r.cnt[ParamRun::ASIM][0][0], 0);
  EXPECT_EQ(r.thr[ParamRun::ASIM][0][0], 1.0);
  EXPECT_EQ(r.den[ParamRun::ASIM][0][0], 1.0);
  EXPECT_EQ(r.cnt[ParamRun::BCOND][0][0], 0);
  // Level 1: step-A simulated entry 1, step-B conditioning entry 2, step-B simulated entry 4.
  EXPECT_EQ(r.cnt[ParamRun::ASIM][1][0], 2);
  EXPECT_EQ(r.cnt[ParamRun::BCOND][1][0], 3);
  EXPECT_EQ(r.cnt[ParamRun::BSIM][1][0], 5);
  EXPECT_EQ(r.cnt[ParamRun::ACOND][1][0], 0);
  EXPECT_EQ(r.den[ParamRun::BSIM][1][0], 0.7);
  // Post-processing on a 2-D grid: at least 6 neighbours.
  EXPECT_EQ(r.cnt[ParamRun::PPBSIM][1][0], 6);
  EXPECT_EQ(r.den[ParamRun::PPBSIM][1][0], 0.9);
  EXPECT_EQ(r.cnt[ParamRun::PPASIM][0][0], 0);
  // Categorical distance at level 0 only; scan fraction 0.5 x 4 capped at 1.
  EXPECT_EQ(r.dtype[0][0], 0);
  EXPECT_EQ(r.dtype[1][0], 1);
  EXPECT_EQ(r.scan[1][0], 1.0);
  EXPECT_EQ(r.ppScan[0][0], 1.0);
  EXPECT_EQ(r.npp[0], 1);
  // The role for all levels together belongs to the one-by-one mode, so here its row is not
  // allocated at all, unlike the neutral rows above.
  EXPECT_EQ(r.thr[ParamRun::ALL][0], nullptr);
}

TEST(PyramidParameters, CountsThresholdsAndScanFractions) {
  struct Case {
    double fnn;
    real fdt;
    int count;
    real threshold;
  };
  // The cases cover both limits. Count: 8 x 0.1 = 0.8 is raised to 1, and 8 x 0.55 = 4.4 is cut to
  // 4. Threshold: 0.05 x 100 = 5 is capped at 1, and 0.05 x 1e-8 is raised to 1e-6.
  for (const Case &k : std::vector<Case>{{0.1, 2.0, 1, 0.1}, {0.55, 100.0, 4, 1.0}, {1.0, 1e-8, 8, 1e-6}}) {
    ParamCase c(1, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE, {k.fnn, k.fnn}, {k.fdt, k.fdt});
    // With this rotation setting the scan fraction is not capped at 1: the expected value is the
    // full 0.5 x 4 = 2, where the test above gets 1.
    c.p.in.rotationUsage = 2;
    ParamRun r(1);
    ASSERT_EQ(c.call(r), 0);
    EXPECT_EQ(r.cnt[ParamRun::ALL][1][0], k.count);
    EXPECT_DOUBLE_EQ(r.thr[ParamRun::ALL][1][0], k.threshold);
    EXPECT_EQ(r.scan[1][0], 2.0);
    // The reverse of the hierarchical case: one role serves the level, so the split roles have
    // null rows.
    EXPECT_EQ(r.thr[ParamRun::ASIM][0], nullptr);
  }
  {  // No post-processing path: no post-processing array at any level.
    ParamCase c(1, PYRAMID_SIM_HIERARCHICAL, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1});
    c.p.in.npostProcessingPathMax = 0;
    ParamRun r(1);
    ASSERT_EQ(c.call(r), 0);
    for (int l = 0; l <= 1; l++) {
      EXPECT_EQ(r.ppScan[l], nullptr);
      EXPECT_EQ(r.thr[ParamRun::PPBSIM][l], nullptr);
    }
  }
  {  // Expansion variables: step-B simulated from entry 4l + 2, nothing else.
    ParamCase c(1, PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION, {0.15, 0.26, 0.38, 0.51, 0.63}, {1, 1, 1, 1, 1});
    ParamRun r(1);
    ASSERT_EQ(c.call(r), 0);
    // Level 0 uses entry 2 for the expansion variable, 8 x 0.38 giving 3, and entry 3 for its own
    // variable, 8 x 0.51 giving 4.
    EXPECT_EQ(r.cnt[ParamRun::BSIM][0][0], 3);
    EXPECT_EQ(r.cnt[ParamRun::ACOND][0][0], 0);
    EXPECT_EQ(r.cnt[ParamRun::BSIM][0][1], 4);
    // The expansion variable at index 0 has distance type 1 although the input asks for 0; the
    // level's own variable at index 1 keeps the input type.
    EXPECT_EQ(r.dtype[0][0], 1);
    EXPECT_EQ(r.dtype[0][1], 0);
    EXPECT_EQ(r.thr[ParamRun::BCOND][0], nullptr);
  }
  {
    ParamCase c(1, PYRAMID_SIM_NONE, {1, 1}, {1, 1});
    ParamRun r(1);
    EXPECT_EQ(c.call(r), -3623);
    // The call fails after it has already stored a row, and leaves that row in place. Releasing it
    // is up to the caller, which the Rows destructor does here.
    EXPECT_NE(r.scan[0], nullptr);
  }
}

// Level grids for the neighbourhood derivation: level l of nx[l] x ny x nz[l] nodes, one
// training image per level with the same grid, one variable, every status 1.
struct NeighborhoodCase {
  PyramidInput p;
  int n;
  std::vector<std::unique_ptr<GridOnly>> sims, tis;
  std::vector<ZARN_IMAGE *> simLevel, tiLevel;
  std::vector<std::vector<int>> statusRows;
  std::vector<int *> status;
  std::vector<int> nvarLevel;
  std::vector<int> origRow;
  std::vector<int *> orig;
  // nx and nz need one entry more than kx and kz, because the grids count level 0 while the
  // factors belong to the steps between levels. The number of levels is taken from kx.
  NeighborhoodCase(std::vector<int> nx, int ny, std::vector<int> nz, int nvar, std::vector<int> kx, std::vector<int> kz)
      : p({nx[0], ny, nz[0]}, std::vector<std::string>((size_t)nvar, "v")), n((int)kx.size()),
        origRow((size_t)nvar) {
    p.levels(n, kx, std::vector<int>((size_t)n, 0), kz);
    for (int iv = 0; iv < nvar; iv++) {
      origRow[iv] = iv;
      // Equal radii with unequal anisotropy: distances along x are divided by 2 and along z by
      // 0.5, so a mix-up of the axes shows in the expected distances.
      p.in.searchNeighborhoodParameters[iv].rx = 3.0;
      p.in.searchNeighborhoodParameters[iv].ry = 3.0;
      p.in.searchNeighborhoodParameters[iv].rz = 3.0;
      p.in.searchNeighborhoodParameters[iv].ax = 2.0;
      p.in.searchNeighborhoodParameters[iv].az = 0.5;
    }
    p.in.maxPropInequalityNode = cArray<double>((size_t)nvar, 0.25);
    for (int l = 0; l <= n; l++) {
      sims.emplace_back(new GridOnly(nx[l], ny, nz[l], nvar));
      tis.emplace_back(new GridOnly(nx[l], ny, nz[l], nvar));
      simLevel.push_back(&sims.back()->img);
      nvarLevel.push_back(nvar);
      // Statuses lie variable by variable: node i of variable iv is at iv x (nodes of the level) +
      // i.
      statusRows.push_back(std::vector<int>((size_t)nvar * nx[l] * ny * nz[l], 1));
    }
    for (int l = 0; l <= n; l++) {
      tiLevel.push_back(&tis[l]->img);
      status.push_back(statusRows[l].data());
      orig.push_back(origRow.data());
    }
  }
};

// The neighbourhoods and arrays of one derivation, released at the end.
struct NeighborhoodRun {
  // nsn is the number of neighbourhoods per level, not of variables. The destructor frees exactly
  // nsn entries at each level that has an array.
  int L, nsn;
  std::vector<ZARN_SEARCHNEIGHBORHOOD *> sn;
  std::vector<int> nentry;
  Rows<int> start, offset, index;
  std::vector<int **> offsetTi;
  Rows<BOOLEAN> flag;
  Rows<real> cwf;
  Rows<double> mpi;
  NeighborhoodRun(int n, int nsnIn)
      : L(n + 1), nsn(nsnIn), sn((size_t)n + 1, nullptr), nentry((size_t)n + 1, -1), start(L), offset(L),
        index(L), offsetTi((size_t)n + 1, nullptr), flag(L), cwf(L), mpi(L) {}
  ~NeighborhoodRun() {
    for (ZARN_SEARCHNEIGHBORHOOD *s : sn) {
      if (s == nullptr) continue;
      for (int k = 0; k < nsn; k++) ZARNFreeSearchNeighborhood(&s[k]);
      ZARNFree(s);
    }
    for (int **o : offsetTi) ZARNFreeArray2D((void **)o);
  }
  // Fills level 0 first, since the tested function expects it ready and derives the further
  // levels, then runs the derivation. Use a new object for each call: a second call would
  // overwrite the pointers of the first and lose its arrays.
  int call(NeighborhoodCase &c) {
    ZARN_RANDCONTEXT rc = seeded(5);
    // Level 0 as the standard preparation leaves it: one neighbourhood per variable here.
    sn[0] = cArray<ZARN_SEARCHNEIGHBORHOOD>((size_t)nsn);
    index.r[0] = cArray<int>((size_t)c.p.in.nvar);
    flag.r[0] = cArray<BOOLEAN>((size_t)c.p.in.nvar, TRUE);
    for (int k = 0; k < nsn; k++) {
      ZARNInitSearchNeighborhood(&sn[0][k]);
      ZARNBuildSearchNeighborhood(&c.p.in.searchNeighborhoodParameters[k], &sn[0][k], &rc);
    }
    // Variables beyond the number of neighbourhoods share number 0. With 2 variables and nsn 1 the
    // row becomes 0, 0.
    for (int iv = 0; iv < c.p.in.nvar; iv++) index.r[0][iv] = iv < nsn ? iv : 0;
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    return ZARNSimPrepareSearchNeighborhoodPyramid(
        &c.p.in, c.tiLevel.data(), c.simLevel.data(), c.status.data(), c.nvarLevel.data(), c.orig.data(), nsn,
        sn.data(), nentry.data(), start.get(), offset.get(), offsetTi.data(), index.get(), flag.get(),
        cwf.get(), mpi.get(), &rc, &pm, recordWarning);
  }
  // Distance of the entry at offset (x, y, z) of neighbourhood k at level l, or -1.
  double distanceOf(int l, int k, int x, int y, int z) const {
    const ZARN_SEARCHNEIGHBORHOOD *s = &sn[l][k];
    for (int i = 0; i < s->size; i++)
      if (s->ix[i] == x && s->iy[i] == y && s->iz[i] == z) return s->distance[i];
    return -1.0;
  }
};

TEST(PyramidNeighborhoods, DistancesInLevelZeroUnitsAndCutToTheLevel) {
  NeighborhoodCase c({20, 10, 5}, 1, {9, 9, 9}, 1, {2, 2}, {1, 1});
  NeighborhoodRun r(2, 1);
  ASSERT_EQ(r.call(c), 0);
  // ax 2, az 0.5: (1, 0, 0) spans 4 level-0 nodes at level 2, (0, 0, 1) one.
  EXPECT_DOUBLE_EQ(r.distanceOf(2, 0, 1, 0, 0), 4.0 / 2.0);
  EXPECT_DOUBLE_EQ(r.distanceOf(2, 0, 0, 0, 1), 1.0 / 0.5);
  EXPECT_DOUBLE_EQ(r.distanceOf(1, 0, 1, 0, 0), 2.0 / 2.0);
  // Level 2 has 5 nodes along x: |x| <= 2 survive; the flat line keeps y = 0.
  const ZARN_SEARCHNEIGHBORHOOD *s = &r.sn[2][0];
  EXPECT_EQ(s->ixMax, 2);
  EXPECT_EQ(s->ixMin, -2);
  EXPECT_EQ(s->iyMax, 0);
  // The OR is 0 only if all three offsets are 0, so this one check says that the centre comes
  // first.
  EXPECT_EQ(s->ix[0] | s->iy[0] | s->iz[0], 0);
  for (int i = 1; i < s->size; i++) EXPECT_LE(s->distance[i - 1], s->distance[i]);
  for (int i = 0; i < s->size; i++) EXPECT_EQ(s->weight[i], 1.0);
  EXPECT_EQ(r.nentry[2], s->size);
  // The start row has one more entry than there are neighbourhoods, so with a single one, entry 1
  // is the end of its range and equals the total.
  EXPECT_EQ(r.start[2][1], s->size);
  // A node offset is ix + nx iy + nx ny iz; with nx 5 and ny 1 both strides are 5. The training
  // image has the same grid, so its offsets must agree.
  EXPECT_EQ(r.offset[2][1], s->ix[1] + 5 * s->iy[1] + 5 * s->iz[1]);
  EXPECT_EQ(r.offsetTi[2][0][1], r.offset[2][1]);
  EXPECT_EQ(r.index[2][0], 0);
  EXPECT_TRUE(r.flag[2][0]);
  EXPECT_EQ(r.cwf[0][0], 1.0);
  EXPECT_EQ(r.mpi[1][0], 0.25);
  // The same call gives the same neighbourhoods, whatever the random context held.
  NeighborhoodRun r2(2, 1);
  ASSERT_EQ(r2.call(c), 0);
  for (int i = 0; i < s->size; i++) EXPECT_EQ(r2.sn[2][0].ix[i], s->ix[i]);
}

TEST(PyramidNeighborhoods, HalfExtentsSharedSetsWeightsAndFlags) {
  // Smallest nx of 4 at level 1 keeps |x| <= 1; nx 1 keeps x = 0 only.
  for (auto nxs : std::vector<std::pair<int, int>>{{4, 1}, {1, 0}}) {
    NeighborhoodCase c({9, nxs.first}, 1, {1, 1}, 1, {0}, {0});
    NeighborhoodRun r(1, 1);
    ASSERT_EQ(r.call(c), 0);
    EXPECT_EQ(r.sn[1][0].ixMax, nxs.second);
    EXPECT_EQ(r.sn[1][0].izMax, 0);
  }
  // Two variables with one parameter set share a neighbourhood; power 1 gives distances as
  // weights and the centre 0.5 min(1/ax, 1/ay, 1/az); a conditioning weight factor other than 1
  // with a node near data clears the flag; with rotation in use no training-image offsets.
  NeighborhoodCase c({9, 9}, 1, {1, 1}, 2, {0}, {0});
  for (int iv = 0; iv < 2; iv++) c.p.in.searchNeighborhoodParameters[iv].power = 1.0;
  c.p.in.conditioningWeightFactor[1] = 2.0;
  // Index 9 + 4 is node 4 of the second variable, because the first one fills entries 0 to 8.
  c.statusRows[1][9 + 4] = -1;
  c.p.in.rotationUsage = 1;
  NeighborhoodRun r(1, 1);
  ASSERT_EQ(r.call(c), 0);
  EXPECT_EQ(r.index[1][0], 0);
  EXPECT_EQ(r.index[1][1], 0);
  // A shared neighbourhood is counted once, not once per variable.
  EXPECT_EQ(r.nentry[1], r.sn[1][0].size);
  const ZARN_SEARCHNEIGHBORHOOD *s = &r.sn[1][0];
  // The centre has distance 0 and so needs a weight of its own: the smallest of the inverse
  // factors is 1/ax = 0.5, and half of that is 0.25.
  EXPECT_DOUBLE_EQ(s->weight[0], 0.5 * 0.5);
  for (int i = 1; i < s->size; i++) EXPECT_EQ(s->weight[i], s->distance[i]);
  EXPECT_FALSE(r.flag[1][0]);  // power 1
  EXPECT_FALSE(r.flag[1][1]);
  EXPECT_EQ(r.offsetTi[1], nullptr);
}

// The split paths of levels of one variable with the given statuses per level.
struct PathCase {
  PyramidInput p;
  int n;
  std::vector<std::unique_ptr<GridOnly>> grids;
  std::vector<ZARN_IMAGE *> sim, mask;
  std::vector<std::vector<int>> statusRows, pathRows, vpathRows;
  std::vector<int *> status, path, vpath;
  std::vector<int> nvarLevel, len, vlen, c[4], vc[4];
  int total = -1, vtotal = -1;
  int *seq = nullptr, *vseq = nullptr;
  // Each inner vector holds the statuses of one level, variable by variable, so its size must be a
  // multiple of nv. Sizes may differ between levels, and the first vector is level 0. The -1 fills
  // show that the call wrote the paths and counts.
  PathCase(std::vector<std::vector<int>> st, int nv, ZARN_PYRAMIDSIMULATIONMODE mode, bool vector = false)
      : p({(int)st[0].size() / nv, 1, 1}, std::vector<std::string>((size_t)nv, "v")), n((int)st.size() - 1) {
    p.levels(n, std::vector<int>((size_t)n, 0), std::vector<int>((size_t)n, 0), std::vector<int>((size_t)n, 0), mode);
    if (vector) p.in.simAndPathParameters->simType = SIM_VARIABLE_VECTOR;
    statusRows = st;
    for (int l = 0; l <= n; l++) {
      const int m = (int)st[l].size() / nv;
      grids.emplace_back(new GridOnly(m, 1, 1));
      nvarLevel.push_back(nv);
      len.push_back((int)st[l].size());
      vlen.push_back(m);
      pathRows.push_back(std::vector<int>(st[l].size(), -1));
      vpathRows.push_back(std::vector<int>((size_t)m, -1));
    }
    for (int l = 0; l <= n; l++) {
      sim.push_back(&grids[l]->img);
      mask.push_back(nullptr);
      status.push_back(statusRows[l].data());
      path.push_back(pathRows[l].data());
      vpath.push_back(vpathRows[l].data());
    }
    for (int k = 0; k < 4; k++) {
      c[k].assign((size_t)n + 1, -1);
      vc[k].assign((size_t)n + 1, -1);
    }
  }
  ~PathCase() {
    ZARNFree(seq);
    ZARNFree(vseq);
  }
  int call() {
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    return ZARNSimPrepareSimulationPathPyramid(
        &p.in, sim.data(), mask.data(), status.data(), nvarLevel.data(), len.data(), path.data(), c[0].data(),
        c[1].data(), c[2].data(), c[3].data(), vlen.data(), vpath.data(), vc[0].data(), vc[1].data(),
        vc[2].data(), vc[3].data(), &total, &vtotal, &seq, &vseq, &pm, recordWarning);
  }
  // In order: start and length of the step-A part, then start and length of the step-B part. The
  // step-A start is also the number of leading path entries that are not simulated.
  std::vector<int> counts(int l) const { return {c[0][l], c[1][l], c[2][l], c[3][l]}; }
  std::vector<int> vcounts(int l) const { return {vc[0][l], vc[1][l], vc[2][l], vc[3][l]}; }
};

TEST(PyramidPaths, ArrangementOfTheSplitParts) {
  const std::vector<int> st = {0, 1, -1, 1, 0, -1};
  {
    PathCase c({st, st}, 1, PYRAMID_SIM_HIERARCHICAL);
    ASSERT_EQ(c.call(), 0);
    // Entries with status 0 lead (0, 4), then the step-A nodes of status -1 (5, 2), then the
    // step-B nodes (1, 3). The order inside a part is what filling from both ends gives: a first
    // pass yields 0, 4, 5, 3, 2, 1, and a second one splits the last four into 5, 2 and 1, 3.
    EXPECT_EQ(c.pathRows[1], (std::vector<int>{0, 4, 5, 2, 1, 3}));
    EXPECT_EQ(c.counts(1), (std::vector<int>{2, 2, 4, 2}));
    // Level 0 has no step-A part, so the four nodes not informed stay in first-pass order, with
    // statuses -1 and 1 mixed.
    EXPECT_EQ(c.pathRows[0], (std::vector<int>{0, 4, 5, 3, 2, 1}));
    EXPECT_EQ(c.counts(0), (std::vector<int>{2, 0, 2, 4}));
    // Both parts of both levels count: 2 + 2 at level 1 and 0 + 4 at level 0.
    EXPECT_EQ(c.total, 8);
    EXPECT_EQ(c.vtotal, 0);
    EXPECT_EQ(c.vcounts(1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(c.seq, nullptr);
  }
  {
    PathCase c({st, st}, 1, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE);
    ASSERT_EQ(c.call(), 0);
    EXPECT_EQ(c.pathRows[1], (std::vector<int>{0, 4, 5, 3, 2, 1}));
    EXPECT_EQ(c.counts(1), (std::vector<int>{2, 0, 2, 4}));
    ASSERT_NE(c.seq, nullptr);
    // One level number per simulated entry, 4 for each level, as many as the total of 8.
    EXPECT_EQ(std::vector<int>(c.seq, c.seq + 8), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
  }
  {  // Step-B counts 3, 0 and 2 on three levels.
    PathCase c({{1, 1, 1, 0}, {0, 0}, {1, 0, 1}}, 1, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE);
    ASSERT_EQ(c.call(), 0);
    // Level 1 has nothing to simulate and so does not appear: 3 entries for level 0 are followed
    // directly by 2 for level 2.
    EXPECT_EQ(std::vector<int>(c.seq, c.seq + 5), (std::vector<int>{0, 0, 0, 2, 2}));
  }
  {  // Everything informed: no level sequence.
    PathCase c({{0, 0}, {0}}, 1, PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE);
    ASSERT_EQ(c.call(), 0);
    EXPECT_EQ(c.total, 0);
    EXPECT_EQ(c.seq, nullptr);
  }
}

TEST(PyramidPaths, VectorPathAndMask) {
  // Two variables, nodes with statuses (0, 1), (0, -1), (0, 0), (1, 1), the last one masked.
  const std::vector<int> st = {0, 0, 0, 1, 1, -1, 0, 1};
  PathCase c({st, st}, 2, PYRAMID_SIM_HIERARCHICAL, true);
  c.p.mask({1, 1, 1, 0});
  GridOnly m0(4, 1, 1, 1), m1(4, 1, 1, 1);
  real maskValues[4] = {1, 1, 1, 0};
  // The images only borrow this local array. The pointers are set back to null after the call,
  // before the GridOnly destructors hand the images to ZARNFreeImage.
  m0.img.var = maskValues;
  m1.img.var = maskValues;
  c.mask = {&m0.img, &m1.img};
  ASSERT_EQ(c.call(), 0);
  m0.img.var = nullptr;
  m1.img.var = nullptr;
  // The vector path holds nodes, not variable entries. Node 2, informed in both variables, and the
  // masked node 3 lead; node 1 with a -1 goes to step A and node 0 to step B.
  EXPECT_EQ(c.vpathRows[1], (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ(c.vcounts(1), (std::vector<int>{2, 1, 3, 1}));
  // Informed entries (nodes 0, 1, 2 of variable 0, node 2 of variable 1) and the masked ones.
  EXPECT_EQ(c.counts(0)[0], 6);
  EXPECT_EQ(c.vtotal, 2 + 2);
}

TEST(PyramidOutput, DeliveredLevelVariablesAndRecord) {
  // One automatic categorical variable of 3 categories on 2 levels, flags (1, 0), 3 realizations.
  PyramidInput p({8, 1, 1}, {"f"});
  p.levels(2, {2, 1}, {0, 0}, {0, 0});
  p.variable(0, 2, PYRAMID_CATEGORICAL_AUTO);
  p.in.pyramidParameters[0].outputLevelFlag = cArray<BOOLEAN>({TRUE, FALSE});
  p.in.outputSimJob = OUTPUT_SIM_ALL_IN_ONE_FILE;
  GridOnly g0(8, 1, 1), g1(4, 1, 1), g2(4, 1, 1);
  // Level images start at level 0, while count, idx and file have one entry per pyramid level:
  // their index 0 is level 1.
  std::vector<ZARN_IMAGE *> sim = {&g0.img, &g1.img, &g2.img};
  std::vector<int> nvarLevel = {1, 2, 2}, o0 = {0}, o1 = {0, 0};
  std::vector<int *> orig = {o0.data(), o1.data(), o1.data()};
  ZARN_SIMOUTPUT out;
  ZARNInitSimOutput(&out);
  out.nreal = 3;
  std::vector<int> count(2, -1);
  std::vector<int *> idx(2, nullptr);
  std::vector<ZARN_IMAGE *> file(2, nullptr);
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  ASSERT_EQ(ZARNSimPrepareOutputForPyramid(&p.in, &out, count.data(), idx.data(), file.data(), nvarLevel.data(),
                                           orig.data(), sim.data(), &pm, recordWarning),
            0);
  // The three categories make two level variables. The first flag delivers both at level 1, the
  // second one turns level 2 off.
  EXPECT_EQ(count, (std::vector<int>{2, 0}));
  EXPECT_EQ(std::vector<int>(idx[0], idx[0] + 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(idx[1], nullptr);
  ASSERT_NE(file[0], nullptr);
  EXPECT_EQ(file[0]->nvar, 2);
  EXPECT_EQ(file[0]->grid->nx, 4);
  EXPECT_EQ(file[1], nullptr);
  EXPECT_EQ(out.npyramidLevel, 2);
  EXPECT_EQ(out.nvarSimPerRealPyramidLevel[1], 0);
  EXPECT_EQ(out.originalVarIndexPyramidLevel[1], nullptr);
  EXPECT_EQ(out.pyramidIndexOfOriginalVarPyramidLevel[0][1], 1);
  ASSERT_NE(out.outputSimImagePyramidLevel[0], nullptr);
  // Two level variables for each of the 3 realizations, all in one image.
  EXPECT_EQ(out.outputSimImagePyramidLevel[0]->nvar, 6);
  EXPECT_EQ(out.outputSimImagePyramidLevel[1], nullptr);
  // The index rows and file images are not part of the output record, so they are released
  // separately below.
  ZARNFreeSimOutput(&out);
  for (int i = 0; i < 2; i++) {
    ZARNFree(idx[i]);
    PyramidRun::deleteImage(file[i]);
  }

  // Two variables of nlevel 1 and 2, all flags set, console run without files: level 2 lists
  // only the second variable and the record is untouched.
  PyramidInput q({8, 1, 1}, {"a", "b"});
  q.levels(2, {2, 1}, {0, 0}, {0, 0});
  q.variable(0, 1, PYRAMID_CONTINUOUS);
  q.variable(1, 2, PYRAMID_CONTINUOUS);
  q.in.pyramidParameters[0].outputLevelFlag = cArray<BOOLEAN>({TRUE, TRUE});
  q.in.pyramidParameters[1].outputLevelFlag = cArray<BOOLEAN>({TRUE, TRUE});
  q.in.consoleAppFlag = TRUE;
  // The second variable alone reaches level 2, so its list of original variables is just 1. The
  // level 2 flag set for the first variable has no effect there.
  std::vector<int> qn = {2, 2, 1}, qo0 = {0, 1}, qo2 = {1};
  std::vector<int *> qorig = {qo0.data(), qo0.data(), qo2.data()};
  ZARN_SIMOUTPUT untouched;
  ZARNInitSimOutput(&untouched);
  ASSERT_EQ(ZARNSimPrepareOutputForPyramid(&q.in, &untouched, count.data(), idx.data(), file.data(), qn.data(),
                                           qorig.data(), sim.data(), &pm, recordWarning),
            0);
  EXPECT_EQ(count, (std::vector<int>{2, 1}));
  // The index is the position among the variables of the level, not the number of the original
  // variable, which would be 1.
  EXPECT_EQ(idx[1][0], 0);
  EXPECT_EQ(untouched.npyramidLevel, 0);
  EXPECT_EQ(untouched.nvarSimPerRealPyramidLevel, nullptr);
  for (int i = 0; i < 2; i++) ZARNFree(idx[i]);
}

}  // namespace
