// Section path builder: the worked paths of every computed mode, inputs whose balanced filling
// would not end, the cut, ranges taken from training images, and the OpenMP twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/variogram_range.h"
#include "test_images.hpp"
#include "xsim/zarn_xsim.h"

namespace {

typedef std::vector<std::pair<int, int>> Entries;

// A cross-section input on an nx x ny x nz simulation grid with one variable, holding only what
// the path builder reads; sub-inputs with training images are added by the tests.
struct Input {
  ZARN_XSIMINPUT in;
  ztest::OwnedImage sim;
  int distanceType[1] = {1};
  ZARN_XSUBSIMINPUT sub[6];
  std::vector<ztest::OwnedImage *> images;
  std::vector<std::vector<ZARN_IMAGE>> ti;
  std::vector<std::vector<BOOLEAN>> flag;

  Input(int nx, int ny, int nz) {
    memset(&in, 0, sizeof in);
    memset(sub, 0, sizeof sub);
    EXPECT_EQ(ztest::allocImage(&sim.img, {nx, ny, nz}, 1), 0);
    in.simImage = &sim.img;
    in.nvar = 1;
    in.distanceType = distanceType;
    ti.resize(6);
    flag.resize(6);
  }
  ~Input() {
    for (auto &list : ti)
      for (ZARN_IMAGE &img : list) ZARNFreeImage(&img);
  }
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;

  ZARN_XSUBSIMINPUT **slot(int t) {
    ZARN_XSUBSIMINPUT **s[6] = {&in.XSubSimInput_xy, &in.XSubSimInput_xz, &in.XSubSimInput_yz,
                                &in.XSubSimInput_z,  &in.XSubSimInput_y,  &in.XSubSimInput_x};
    return s[t];
  }
  // Gives section type t a training image of the given size whose values are value(ix, iy, iz).
  void addTrainImage(int t, int nx, int ny, int nz, const std::function<real(int, int, int)> &value,
                     bool simGrid = false) {
    ZARN_IMAGE img;
    ZARNInitImage(&img);
    EXPECT_EQ(ztest::allocImage(&img, {nx, ny, nz}, 1), 0);
    for (int iz = 0; iz < nz; iz++)
      for (int iy = 0; iy < ny; iy++)
        for (int ix = 0; ix < nx; ix++) img.var[ix + nx * (iy + ny * iz)] = value(ix, iy, iz);
    ti[t].push_back(img);
    flag[t].push_back(simGrid ? 1 : 0);
    sub[t].sectionType = t;
    sub[t].nvar = 1;
    sub[t].ntrainImage = (int)ti[t].size();
    sub[t].trainImage = ti[t].data();
    sub[t].simGridAsTiFlag = flag[t].data();
    *slot(t) = &sub[t];
  }
};

// A section-parameter record cleared on construction and released on destruction.
struct Params {
  ZARN_XSECTIONPARAMETERS p;
  Params(int mode, int pathMode, real sx = 0.0, real sy = 0.0, real sz = 0.0, bool balanced = false) {
    ZARNInitXSectionParameters(&p);
    p.XSectionMode = (ZARN_XSECTIONMODE)mode;
    p.XSectionPathMode = (ZARN_XSECTIONPATHMODE)pathMode;
    p.minSpaceX = sx;
    p.minSpaceY = sy;
    p.minSpaceZ = sz;
    p.balancedFillingFlag = balanced ? 1 : 0;
  }
  ~Params() { ZARNFreeXSectionParameters(&p); }
  Params(const Params &) = delete;
  Params &operator=(const Params &) = delete;
  Entries entries() const {
    Entries e;
    for (int k = 0; k < p.nsection; k++) e.push_back({p.sectionType[k], p.sectionLoc[k]});
    return e;
  }
};

// Builds the path of p with the serial builder (nth 0) or the OpenMP one.
int build(Params &p, Input &in, int nth = 0, ZARN_RANDCONTEXT *rc = nullptr, ZARN_PROGRESSMONITOR *pm = nullptr,
          int (*cb)(ZARN_PROGRESSMONITOR *) = ZARNUpdateProgressMonitor0) {
  ZARN_PROGRESSMONITOR own;
  if (pm == nullptr) {
    ZARNInitProgressMonitor(&own);
    pm = &own;
  }
  return nth == 0 ? ZARNXSimComputeXSectionPath(&p.p, &in.in, rc, pm, cb)
                  : ZARNOMPXSimComputeXSectionPath(&p.p, &in.in, rc, pm, cb, nth);
}

// Number of sections of type t on an nx x ny x nz grid.
int64_t sectionCount(int t, int64_t nx, int64_t ny, int64_t nz) {
  const int64_t n[6] = {nz, ny, nx, nx * ny, nx * nz, ny * nz};
  return n[t];
}

// The section types of each mode, as its name lists them.
std::vector<int> modeTypes(int mode) {
  static const char *const name[30] = {"XY_XZ_YZ", "XY_YZ_XZ", "XZ_XY_YZ", "XZ_YZ_XY", "YZ_XY_XZ", "YZ_XZ_XY",
                                       "XY_XZ",    "XZ_XY",    "XY_YZ",    "YZ_XY",    "XZ_YZ",    "YZ_XZ",
                                       "XY_Z",     "Z_XY",     "XZ_Y",     "Y_XZ",     "YZ_X",     "X_YZ",
                                       "X_Y_Z",    "X_Z_Y",    "Y_X_Z",    "Y_Z_X",    "Z_X_Y",    "Z_Y_X",
                                       "X_Y",      "Y_X",      "X_Z",      "Z_X",      "Y_Z",      "Z_Y"};
  static const char *const typeName[6] = {"XY", "XZ", "YZ", "Z", "Y", "X"};
  std::vector<int> types;
  std::string s = name[mode];
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('_', start);
    if (end == std::string::npos) end = s.size();
    const std::string word = s.substr(start, end - start);
    for (int t = 0; t < 6; t++)
      if (word == typeName[t]) types.push_back(t);
    start = end + 1;
  }
  return types;
}

// Checks what the core relies on: entries of the mode's types with locations in range, each
// section once, and the path ending at the first entry that completes its type.
::testing::AssertionResult isCutPath(const Entries &e, int mode, int nx, int ny, int nz) {
  const std::vector<int> types = modeTypes(mode);
  std::set<std::pair<int, int>> seen;
  int64_t count[6] = {0, 0, 0, 0, 0, 0};
  for (size_t k = 0; k < e.size(); k++) {
    const int t = e[k].first, loc = e[k].second;
    if (std::find(types.begin(), types.end(), t) == types.end())
      return ::testing::AssertionFailure() << "entry " << k << " of type " << t << " outside the mode";
    if (loc < 0 || loc >= sectionCount(t, nx, ny, nz))
      return ::testing::AssertionFailure() << "entry " << k << " location " << loc << " out of range";
    if (!seen.insert(e[k]).second) return ::testing::AssertionFailure() << "entry " << k << " repeated";
    const bool complete = ++count[t] == sectionCount(t, nx, ny, nz);
    if (complete != (k + 1 == e.size()))
      return ::testing::AssertionFailure() << "type " << t << (complete ? " complete at entry " : " incomplete at end ")
                                           << k << " of " << e.size();
  }
  if (e.empty()) return ::testing::AssertionFailure() << "empty path";
  return ::testing::AssertionSuccess();
}

struct WorkedPath {
  const char *name;
  int nx, ny, nz, mode, pathMode;
  real sx, sy, sz;
  bool balanced;
  Entries expected;
};

const WorkedPath kWorkedPaths[] = {
    {"powers of two", 5, 3, 2, SECTION_X_Y_Z, SECTION_PATH_POW_2, 0, 0, 0, false,
     {{5, 0}, {4, 0}, {3, 0}, {4, 4}, {3, 4}, {5, 2}, {4, 2}, {3, 2}, {3, 10}, {3, 12}, {3, 14}, {5, 1}, {5, 3},
      {5, 4}, {5, 5}}},
    {"subdivision of planes", 10, 8, 6, SECTION_XY_XZ_YZ, SECTION_PATH_SUBDIV, 3, 2, 2, false,
     {{0, 0}, {1, 0}, {2, 0}, {0, 5}, {1, 7}, {2, 9}, {0, 3}, {1, 2}, {1, 5}, {2, 3}, {2, 6}, {0, 1}, {0, 4}, {1, 1},
      {1, 3}, {1, 6}, {2, 1}, {2, 4}, {2, 7}, {0, 2}}},
    {"balanced subdivision of planes", 10, 8, 6, SECTION_XY_XZ_YZ, SECTION_PATH_SUBDIV, 3, 2, 2, true,
     {{0, 0}, {1, 0}, {2, 0}, {0, 5}, {1, 7}, {2, 9}, {0, 3}, {1, 2}, {1, 5}, {2, 3}, {2, 6}, {2, 1}, {2, 4}, {2, 7},
      {1, 1}, {1, 3}, {1, 6}, {0, 1}, {0, 4}, {2, 2}, {2, 5}, {2, 8}}},
    {"subdivision of lines", 5, 4, 1, SECTION_Z_Y, SECTION_PATH_SUBDIV, 2, 2, 2, false,
     {{3, 0}, {4, 0}, {3, 4}, {3, 15}, {3, 19}, {4, 4}, {3, 2}, {3, 17}, {4, 2}, {3, 1}, {3, 3}, {3, 5}, {3, 6},
      {3, 7}, {3, 8}, {3, 9}, {4, 1}, {4, 3}}},
    {"balanced subdivision of lines", 5, 4, 1, SECTION_Z_Y, SECTION_PATH_SUBDIV, 2, 2, 2, true,
     {{3, 0}, {4, 0}, {3, 4}, {3, 15}, {3, 19}, {4, 4}, {3, 2}, {3, 17}, {4, 2}, {3, 5}, {3, 7}, {3, 9}, {3, 1},
      {3, 6}, {3, 16}, {3, 3}, {3, 8}, {3, 18}, {3, 10}, {3, 11}, {3, 12}, {3, 13}, {3, 14}}},
    // One xy plane is complete as soon as it is listed.
    {"one xy plane, powers of two", 4, 3, 1, SECTION_XY_XZ_YZ, SECTION_PATH_POW_2, 0, 0, 0, false, {{0, 0}}},
    {"one xy plane, subdivision", 4, 3, 1, SECTION_XY_XZ_YZ, SECTION_PATH_SUBDIV, 1, 1, 1, false, {{0, 0}}},
    {"one xz plane, powers of two", 9, 1, 6, SECTION_XY_XZ_YZ, SECTION_PATH_POW_2, 0, 0, 0, false, {{0, 0}, {1, 0}}},
    // Spacing 0: far borders at once, then halving.
    {"zero spacing", 6, 1, 1, SECTION_YZ_XY, SECTION_PATH_SUBDIV, 0, 0, 0, false,
     {{2, 0}, {0, 0}}},
    {"zero spacing along x", 6, 1, 2, SECTION_YZ_XY, SECTION_PATH_SUBDIV, 0, 0, 0, false,
     {{2, 0}, {0, 0}, {2, 5}, {0, 1}}},
    {"zero spacing, halving", 6, 2, 2, SECTION_YZ_XZ, SECTION_PATH_SUBDIV, 0, 0, 0, false,
     {{2, 0}, {1, 0}, {2, 5}, {1, 1}}},
    // A spacing beyond the extent: far border in step 4, no subdivision; 2.2 acts as 3.
    {"spacing beyond the extent", 6, 2, 2, SECTION_YZ_XZ, SECTION_PATH_SUBDIV, 9, 0, 0, false,
     {{2, 0}, {1, 0}, {1, 1}}},
    {"fractional spacing", 7, 1, 1, SECTION_YZ_XY, SECTION_PATH_SUBDIV, 2.2, 0, 0, false,
     {{2, 0}, {0, 0}}},
};

TEST(XSectionPath, WorkedPathsSerialAndOpenMP) {
  for (const WorkedPath &w : kWorkedPaths) {
    for (int nth : {0, 1, 2, 3, 8}) {
      Input in(w.nx, w.ny, w.nz);
      Params p(w.mode, w.pathMode, w.sx, w.sy, w.sz, w.balanced);
      ASSERT_EQ(build(p, in, nth), 0) << w.name;
      EXPECT_EQ(p.entries(), w.expected) << w.name << ", nth " << nth;
      EXPECT_TRUE(isCutPath(p.entries(), w.mode, w.nx, w.ny, w.nz)) << w.name;
    }
  }
}

TEST(XSectionPath, SubdivisionOrderBeforeTheCut) {
  // 7 yz planes, spacing 3: borders 0 and 6, subdivision at 3; 3 xy planes, spacing 5: the far
  // border only once the subdivision is done; then the middles.
  Input in(7, 2, 3);
  Params p(SECTION_YZ_XY, SECTION_PATH_SUBDIV, 3, 0, 5);
  ASSERT_EQ(build(p, in), 0);
  EXPECT_EQ(p.entries(), (Entries{{2, 0}, {0, 0}, {2, 6}, {2, 3}, {0, 2}, {2, 1}, {2, 4}, {0, 1}}));
}

TEST(XSectionPath, LoopingBalancedInputsEndWithACompleteType) {
  struct Case {
    int nx, ny, nz;
    real sx, sy, sz;
  };
  const Case cases[] = {{1, 2, 4, 2.2, 2.2, 3.0}, {7, 5, 4, 2, 2, 0}};
  for (const Case &c : cases) {
    for (int nth : {0, 3}) {
      Input in(c.nx, c.ny, c.nz);
      Params p(SECTION_X_Y, SECTION_PATH_SUBDIV, c.sx, c.sy, c.sz, true);
      ASSERT_EQ(build(p, in, nth), 0);
      EXPECT_TRUE(isCutPath(p.entries(), SECTION_X_Y, c.nx, c.ny, c.nz)) << c.nx << "x" << c.ny << "x" << c.nz;
    }
  }
}

TEST(XSectionPath, EveryModeAndSmallGridGivesACutPath) {
  const real spacings[][3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 0}, {2.2, 2.2, 3}, {3, 0, 2}, {9, 9, 9}};
  for (int mode = 0; mode < 30; mode++)
    for (int nx = 1; nx <= 5; nx += 2)
      for (int ny = 1; ny <= 4; ny++)
        for (int nz = 1; nz <= 6; nz += 5) {
          Input in(nx, ny, nz);
          for (int pathMode : {SECTION_PATH_POW_2, SECTION_PATH_SUBDIV}) {
            const int nspacing = pathMode == SECTION_PATH_SUBDIV ? 6 : 1;
            for (int s = 0; s < nspacing; s++)
              for (bool balanced : {false, true}) {
                Params p(mode, pathMode, spacings[s][0], spacings[s][1], spacings[s][2], balanced);
                ASSERT_EQ(build(p, in), 0);
                ASSERT_TRUE(isCutPath(p.entries(), mode, nx, ny, nz))
                    << "mode " << mode << " path mode " << pathMode << " grid " << nx << "x" << ny << "x" << nz
                    << " spacing set " << s << " balanced " << balanced;
              }
          }
        }
}

TEST(XSectionPath, RandomOrderShufflesEverySectionFromTheEnd) {
  const int nx = 3, ny = 2, nz = 4;
  Input in(nx, ny, nz);
  Params p(SECTION_Y_XZ, SECTION_PATH_RANDOM);
  ZARN_RANDCONTEXT rc = ztest::seeded(444), ref = rc;
  ASSERT_EQ(build(p, in, 0, &rc), 0);

  // The same draws on the full list, type by type in mode order.
  Entries full;
  for (int t : {4, 1})
    for (int l = 0; l < sectionCount(t, nx, ny, nz); l++) full.push_back({t, l});
  for (int i = (int)full.size() - 1; i >= 1; i--) std::swap(full[i], full[ZARNIntRand(0, i + 1, &ref)]);
  EXPECT_TRUE(ztest::sameState(rc, ref));
  Entries expected;
  int64_t count[6] = {0, 0, 0, 0, 0, 0};
  for (const auto &e : full) {
    expected.push_back(e);
    if (++count[e.first] == sectionCount(e.first, nx, ny, nz)) break;
  }
  EXPECT_EQ(p.entries(), expected);
  EXPECT_TRUE(isCutPath(p.entries(), SECTION_Y_XZ, nx, ny, nz));

  // A second call draws on and replaces the first path, as the OpenMP builder does.
  ZARN_RANDCONTEXT rc2 = rc;
  Params q(SECTION_Y_XZ, SECTION_PATH_RANDOM);
  ASSERT_EQ(build(p, in, 0, &rc), 0);
  ASSERT_EQ(build(q, in, 5, &rc2), 0);
  EXPECT_EQ(p.entries(), q.entries());
  EXPECT_TRUE(isCutPath(p.entries(), SECTION_Y_XZ, nx, ny, nz));

  EXPECT_EQ(build(p, in, 0, nullptr), -20);
}

TEST(XSectionPath, SecondCallRebuildsFromScratch) {
  for (int pathMode : {SECTION_PATH_POW_2, SECTION_PATH_SUBDIV}) {
    Input in(10, 8, 6);
    Params p(SECTION_XY_XZ_YZ, pathMode, 3, 2, 2);
    ASSERT_EQ(build(p, in), 0);
    const Entries first = p.entries();
    ASSERT_EQ(build(p, in), 0);
    EXPECT_EQ(p.entries(), first);
    // Also over a path of another length, left by another mode.
    p.p.XSectionMode = SECTION_Z_Y;
    ASSERT_EQ(build(p, in, 2), 0);
    EXPECT_TRUE(isCutPath(p.entries(), SECTION_Z_Y, 10, 8, 6));
  }
}

TEST(XSectionPath, ManualPathIsLeftAsGiven) {
  Params p(SECTION_X_Y, SECTION_PATH_MANUAL);
  EXPECT_EQ(ZARNXSimComputeXSectionPath(&p.p, NULL, NULL, NULL, NULL), 0);
  EXPECT_EQ(ZARNOMPXSimComputeXSectionPath(&p.p, NULL, NULL, NULL, NULL, 0), 0);
  EXPECT_EQ(p.p.nsection, 0);
  EXPECT_EQ(p.p.sectionType, nullptr);

  int err;
  p.p.nsection = 2;
  p.p.sectionType = (int *)ZARNMalloc(2, sizeof(int), &err);
  p.p.sectionLoc = (int *)ZARNMalloc(2, sizeof(int), &err);
  p.p.sectionType[0] = 9, p.p.sectionLoc[0] = -4;  // not checked here: validation does
  p.p.sectionType[1] = 5, p.p.sectionLoc[1] = 1;
  Input in(3, 3, 3);
  EXPECT_EQ(build(p, in), 0);
  EXPECT_EQ(p.entries(), (Entries{{9, -4}, {5, 1}}));
}

TEST(XSectionPath, RefusesWhatItCannotBuild) {
  Input in(4, 3, 2);
  ZARN_RANDCONTEXT rc = ztest::seeded(1);
  struct Case {
    int mode, pathMode, code;
  };
  for (const Case &c : {Case{30, SECTION_PATH_POW_2, -15010}, Case{-1, SECTION_PATH_RANDOM, -15010},
                        Case{SECTION_X_Y, 4, -15011}, Case{SECTION_X_Y, -1, -15011}}) {
    for (int nth : {0, 2}) {
      Params p(c.mode, c.pathMode);
      EXPECT_EQ(build(p, in, nth, &rc), c.code);
      EXPECT_EQ(p.p.nsection, 0);
      EXPECT_EQ(p.p.sectionType, nullptr);
    }
  }
  Params p(SECTION_X_Y, SECTION_PATH_POW_2);
  EXPECT_EQ(ZARNXSimComputeXSectionPath(NULL, &in.in, &rc, NULL, NULL), -15015);
  EXPECT_EQ(ZARNXSimComputeXSectionPath(&p.p, NULL, &rc, NULL, NULL), -41);
  EXPECT_EQ(ZARNOMPXSimComputeXSectionPath(&p.p, &in.in, &rc, NULL, NULL, 0), -99);
  Input empty(4, 3, 2);
  empty.in.simImage = NULL;
  EXPECT_EQ(build(p, empty), -20);
  Input flat(4, 3, 2);
  flat.sim.img.grid->ny = 0;
  EXPECT_EQ(build(p, flat), -612);

  // A failure leaves the path held before.
  ASSERT_EQ(build(p, in), 0);
  const Entries before = p.entries();
  p.p.XSectionMode = (ZARN_XSECTIONMODE)40;
  EXPECT_EQ(build(p, in), -15010);
  EXPECT_EQ(p.entries(), before);
}

// Continuous training image whose ranges differ along the three axes.
real layered(int ix, int iy, int iz) { return (real)((ix / 2) % 2) + 2.0 * ((iy / 3) % 2) + 0.5 * ((iz / 4) % 2); }

TEST(XSectionPath, NegativeSpacingsComeFromTrainingImageRanges) {
  const int nx = 12, ny = 10, nz = 9;
  std::vector<real> v((size_t)nx * ny * nz);
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      for (int ix = 0; ix < nx; ix++) v[ix + nx * (iy + ny * iz)] = layered(ix, iy, iz);
  real rx, ry, rz;
  ASSERT_EQ(ZARNComputeVariogramRangeApprox(nx, ny, nz, v.data(), 0.05, &rx, &ry, &rz), 0);

  // yz planes are located along x; xy planes span x and y: their image gives the ranges. The
  // negative spacing along y is not needed but replaced too; the positive one along z stays.
  Input in(8, 6, 5);
  in.addTrainImage(0, nx, ny, nz, layered);
  in.addTrainImage(2, 3, 3, 3, [](int, int, int) { return 1.0; }, true);  // never read: yz planes span y, z
  Params p(SECTION_YZ_XY, SECTION_PATH_SUBDIV, -1.0, -3.0, 2.0);
  ASSERT_EQ(build(p, in), 0);
  EXPECT_EQ(p.p.minSpaceX, rx);
  EXPECT_EQ(p.p.minSpaceY, ry);
  EXPECT_EQ(p.p.minSpaceZ, 2.0);
  Params same(SECTION_YZ_XY, SECTION_PATH_SUBDIV, rx, ry, 2.0);
  ASSERT_EQ(build(same, in), 0);
  EXPECT_EQ(p.entries(), same.entries());

  // The OpenMP twin computes the same spacings and path for every thread count.
  for (int nth : {1, 2, 3, 8}) {
    Params q(SECTION_YZ_XY, SECTION_PATH_SUBDIV, -1.0, -3.0, 2.0);
    ASSERT_EQ(build(q, in, nth), 0);
    EXPECT_EQ(q.p.minSpaceX, rx);
    EXPECT_EQ(q.p.minSpaceY, ry);
    EXPECT_EQ(q.entries(), p.entries()) << nth;
  }

  // A negative spacing on an axis that no type of the mode is located along is left alone, and
  // no range is computed (no training image needed).
  Input bare(8, 6, 5);
  Params unused(SECTION_YZ_XY, SECTION_PATH_SUBDIV, 2.0, -3.0, 2.0);
  ASSERT_EQ(build(unused, bare), 0);
  EXPECT_EQ(unused.p.minSpaceY, -3.0);
}

TEST(XSectionPath, CategoricalRangesAndManyCategories) {
  // ncat categories in stripes along x, so that the ranges come from the indicators.
  auto stripes = [](int ncat) { return [ncat](int ix, int, int) { return (real)(ix % ncat) * 10.0; }; };
  for (int ncat : {19, 20}) {
    Input in(6, 4, 3);
    in.distanceType[0] = 0;
    in.addTrainImage(0, 2 * ncat, 3, 2, stripes(ncat));
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    Params p(SECTION_YZ_XY, SECTION_PATH_SUBDIV, -1.0, 1.0, 1.0);
    ASSERT_EQ(build(p, in, 0, nullptr, &pm), 0);
    EXPECT_EQ(pm.nwarningNumber, ncat >= 20 ? 1 : 0) << ncat;
    if (ncat >= 20) {
      EXPECT_EQ(pm.warningNumberList[0], 80);
    }
    EXPECT_EQ(pm.warningNumber, 0);

    // Expected: the largest indicator range.
    const ZARN_IMAGE &ti = in.ti[0][0];
    const int n = ti.grid->nxyz;
    real expected = 0.0;
    std::vector<real> ind((size_t)n);
    for (int c = 0; c < ncat; c++) {
      for (int k = 0; k < n; k++) ind[k] = ti.var[k] == c * 10.0 ? 1.0 : 0.0;
      real rx, ry, rz;
      ASSERT_EQ(ZARNComputeVariogramRangeApprox(ti.grid->nx, ti.grid->ny, ti.grid->nz, ind.data(), 0.05, &rx, &ry, &rz),
                0);
      expected = std::max(expected, rx);
    }
    EXPECT_EQ(p.p.minSpaceX, expected);
    EXPECT_GT(expected, 0.0);
  }

  // A callback that stops on the warning stops the builder with its answer.
  Input in(6, 4, 3);
  in.distanceType[0] = 0;
  in.addTrainImage(0, 40, 3, 2, stripes(20));
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  Params p(SECTION_YZ_XY, SECTION_PATH_SUBDIV, -1.0, 1.0, 1.0);
  EXPECT_EQ(build(p, in, 0, nullptr, &pm, [](ZARN_PROGRESSMONITOR *) { return 7; }), 7);
  EXPECT_EQ(p.p.minSpaceX, -1.0);
  EXPECT_EQ(p.p.nsection, 0);
}

TEST(XSectionPath, RangeStepFailuresLeaveTheRecord) {
  auto constant = [](int, int, int) { return 3.0; };
  auto missing = [](int, int, int) { return (real)ZARN_MISSING_VALUE; };
  struct Case {
    const char *name;
    int distanceType;
    std::function<void(Input &)> setUp;
    int code;
  };
  const Case cases[] = {
      {"no sub-input", 1, [](Input &) {}, -15040},
      {"simulation grid as training image", 1,
       [&](Input &in) {
         in.addTrainImage(0, 4, 4, 4, constant);
         in.addTrainImage(0, 4, 4, 4, constant, true);
       },
       -15006},
      {"categorical, all missing", 0, [&](Input &in) { in.addTrainImage(0, 4, 4, 4, missing); }, -1061},
      {"continuous, all missing", 1, [&](Input &in) { in.addTrainImage(0, 4, 4, 4, missing); }, -1061},
  };
  for (const Case &c : cases) {
    for (int nth : {0, 2}) {
      Input in(6, 4, 3);
      in.distanceType[0] = c.distanceType;
      c.setUp(in);
      Params p(SECTION_YZ_XY, SECTION_PATH_SUBDIV, -1.0, -2.0, 1.0);
      EXPECT_EQ(build(p, in, nth), c.code) << c.name;
      EXPECT_EQ(p.p.minSpaceX, -1.0) << c.name;
      EXPECT_EQ(p.p.minSpaceY, -2.0) << c.name;
      EXPECT_EQ(p.p.nsection, 0) << c.name;
      EXPECT_EQ(p.p.sectionType, nullptr) << c.name;
    }
  }
}

}  // namespace
