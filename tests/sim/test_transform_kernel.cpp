// The serial kernel that draws homothety and rotation per candidate: reproducibility, the
// draw points of the scan, the lag mapping, the whole-image stride, and runs through the
// serial entry point.
#include <gtest/gtest.h>
#include <math.h>

#include <numeric>
#include <set>
#include <vector>

#include "driver_fixture.hpp"
#include "nodecore/variable_transform.hpp"
#include "sim_kernel_fixture.hpp"

using namespace zarn::detail::sim;
using ztest::KernelFixture;

namespace {

const double kPi = 3.14159265358979323846;

// A 14 x 12 grid from a 24 x 24 striped image, with ratios drawn in [0.5, 2], the azimuth in
// [0, 180] degrees and post-processing.
void drawnCase(KernelFixture &f, int homothetyUsage, int rotationUsage) {
  f.setGrid({14, 12, 1}, 1, 6, 0.2, 0.4);
  f.addTrainingImage({24, 24, 1}, ztest::stripes(24, 24, 3));
  f.finish(3);
  f.drawnTransform = true;
  f.in.homothetyUsage = homothetyUsage;
  f.in.rotationUsage = rotationUsage;
  for (int a = 0; a < 3; a++) {
    f.hRange[a][0] = log(0.5);
    f.hRange[a][1] = log(2.0) - log(0.5);
  }
  f.angleRange[0][1] = kPi;
  f.in.npostProcessingPathMax = 2;
  f.in.tolerance = 0.1;
}

TEST(TransformKernel, SameSeedSameRealizationOtherSeedDiffers) {
  const int usages[3][2] = {{0, 2}, {2, 0}, {2, 2}};
  for (const auto &u : usages) {
    KernelFixture f;
    drawnCase(f, u[0], u[1]);
    FILE *report = tmpfile();
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(f.run(17, report), 0) << u[0] << u[1];
    const std::vector<real> a = f.values();
    const std::string text = ztest::contentOf(report);
    fclose(report);
    ASSERT_EQ(f.run(17), 0);
    const std::vector<real> b = f.values();
    ASSERT_EQ(f.run(18), 0);
    const std::vector<real> c = f.values();
    for (size_t k = 0; k < a.size(); k++) {
      ASSERT_TRUE(a[k] == 0.0 || a[k] == 1.0) << k;
      ASSERT_EQ(ztest::bitsOf(a[k]), ztest::bitsOf(b[k])) << k;
    }
    EXPECT_NE(a, c) << u[0] << u[1];
    EXPECT_NE(text.find("Statistics on all simulated nodes:"), std::string::npos);
    EXPECT_NE(text.find("#post-processing path(s) done:"), std::string::npos);
  }
}

// The variable-vector path pastes whole nodes of the image under drawn transforms, keeps the
// data, and reproduces by seed; post-processing re-simulates single entries.
TEST(TransformKernel, VectorPathPastesWholeNodes) {
  KernelFixture f;
  f.setGrid({8, 8, 1}, 2, 5, 0.3, 0.4);
  std::vector<real> tv = ztest::noise(196, 2, 9);
  for (int i = 0; i < 196; i++) tv.push_back(1.0 - tv[i]);
  f.addTrainingImage({14, 14, 1}, tv);
  for (int i = 0; i < 64; i += 5) f.sim.img.var[i] = 1.0;  // data of variable 0 only
  f.spp.simType = SIM_VARIABLE_VECTOR;
  f.finish(2);
  f.drawnTransform = true;
  f.in.rotationUsage = 2;
  f.angleRange[0][1] = kPi / 2.0;
  ASSERT_EQ(f.run(21), 0);
  const std::vector<real> first = f.values();
  for (int i = 0; i < 64; i++) {
    const real a = first[i], b = first[64 + i];
    ASSERT_NE(b, ZARN_MISSING_VALUE);
    if (i % 5 == 0) {
      EXPECT_EQ(a, 1.0);
    } else {
      EXPECT_EQ(b, 1.0 - a) << i;
    }
  }
  f.in.npostProcessingPathMax = 2;
  f.threshold.assign(2, 0.01);
  f.ppThreshold.assign(2, 0.01);
  FILE *rep = tmpfile();
  ASSERT_EQ(f.run(21, rep), 0);
  const std::string text = ztest::contentOf(rep);
  fclose(rep);
  EXPECT_NE(text.find("Post-processing path   1 of   2:"), std::string::npos);
  const std::vector<real> a = f.values();
  ASSERT_EQ(f.run(21), 0);
  const std::vector<real> b = f.values();
  for (int i = 0; i < 128; i++) {
    ASSERT_NE(a[i], ZARN_MISSING_VALUE);
    ASSERT_EQ(ztest::bitsOf(a[i]), ztest::bitsOf(b[i])) << i;
    if (i % 5 == 0 && i < 64) {
      EXPECT_EQ(a[i], 1.0);
    }
  }
}

// A range of the single angle 0 maps every lag onto itself: every node takes a value of the image.
TEST(TransformKernel, IdentityRangeFillsEveryNodeFromTheImage) {
  KernelFixture f;
  f.setGrid({10, 9, 1}, 1, 5, 0.2, 1.0);
  f.addTrainingImage({16, 14, 1}, ztest::noise(16 * 14, 3, 8));
  f.finish(2);
  f.drawnTransform = true;
  f.in.rotationUsage = 2;  // every angle in [0, 0]
  ASSERT_EQ(f.run(31), 0);
  for (real x : f.values()) EXPECT_TRUE(x == 0.0 || x == 1.0 || x == 2.0);
}

// A hand-made scan: one training image of one row, one event slot at lag 0 whose value never
// matches, so that every candidate that passes its tests is counted and none ends the scan.
struct ScanSetup {
  std::vector<real> tiv;
  int missingCount = 0;
  TiView ti;
  int ix[1] = {0}, iy[1] = {0}, iz[1] = {0};
  real weight[1] = {1.0}, dist[1] = {0.0};
  ZARN_SEARCHNEIGHBORHOOD sn{};
  int start[1] = {0}, indexOfVar[1] = {0};
  BOOLEAN unif[1] = {TRUE};
  VarSettings var;
  real invThr[1] = {10.0};
  real angle[3][2] = {{0.0, kPi}, {0.0, 0.0}, {0.0, 0.0}};
  ZARN_RANDCONTEXT rc;
  CoreContext cx;
  PassParams pp;
  EventBuffers buf;
  Event ev;

  // ratios along x drawn in [0.25, 1]: the x lags are stretched by 1 to 4
  real hRange[3][2] = {{log(0.25), log(4.0)}, {0.0, 0.0}, {0.0, 0.0}};

  // n nodes, every missingEvery-th one missing (0: none); the slot's lag is (lagX, 0, 0), and
  // mode 2 draws the azimuth, mode 1 the ratios
  ScanSetup(int n, int missingEvery, int lagX = 0, int mode = 2) {
    ix[0] = lagX;
    tiv.assign(n, 0.0);
    for (int i = 0; missingEvery > 0 && i < n; i += missingEvery) {
      tiv[i] = ZARN_MISSING_VALUE;
      missingCount++;
    }
    ti.val = tiv.data();
    ti.nx = n;
    ti.ny = ti.nz = 1;
    ti.nxy = ti.nxyz = n;
    ti.missingCount = &missingCount;
    sn.size = 1;
    sn.ix = ix;
    sn.iy = iy;
    sn.iz = iz;
    sn.weight = weight;
    sn.distance = dist;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(5, &rc);
    cx.grid.nvar = 1;
    cx.ti = &ti;
    cx.nti = 1;
    cx.nb.sn = &sn;
    cx.nb.start = start;
    cx.nb.indexOfVar = indexOfVar;
    cx.nb.weightUnifFlag = unif;
    cx.var = &var;
    cx.rc = &rc;
    cx.transformMode = mode;
    for (int a = 0; a < 3; a++) {
      cx.angleValue[a] = angle[a];
      cx.hValue[a] = hRange[a];
    }
    pp.invThreshold = invThr;
    pp.mainPath = false;
    buf.alloc(1, 1, &ev);
    ev.varStart[0] = 0;
    ev.varStart[1] = 1;
    ev.entry[0] = 0;
    ev.value[0] = 1.0;
    ev.hasBound[0] = FALSE;
    normaliseEvent(cx, pp, ev);
  }
};

// Records the counted candidate at which each draw takes place.
struct CountingTransform : VariableTransform {
  using VariableTransform::VariableTransform;
  std::vector<int> drawsAt;
  std::vector<real> factorX;  // x factor of each draw
  void onCounted(const CoreContext &cx, const Node &nd, Event &ev) {
    const bool drawing = redraw;
    if (drawing) drawsAt.push_back(counted);
    VariableTransform::onCounted(cx, nd, ev);
    if (drawing) factorX.push_back(src->current.f[0]);
  }
};

TEST(TransformKernel, DrawPointsOfTheScan) {
  struct Case {
    const char *name;
    int n, missingEvery, maxScan;
    std::vector<int> drawsAt;
    int counted;
  };
  const Case cases[] = {
      {"45 counted candidates", 60, 0, 45, {0, 20, 40}, 45},
      {"45 counted among 60, every 4th refused", 60, 4, 60, {0, 20, 40}, 45},
      {"20 counted: one draw", 20, 0, 20, {0}, 20},
      {"21 counted: two draws", 21, 0, 21, {0, 20}, 21},
  };
  for (const Case &c : cases) {
    ScanSetup s(c.n, c.missingEvery);
    TransformSource src;
    src.rotationUsage = 2;
    CountingTransform tr(&src);
    Node nd;
    ASSERT_TRUE(tr.mapNode(s.cx, nd, s.ev));
    EXPECT_EQ(tr.N, c.n);
    tr.start(3, 7);
    NodeBounds b;
    NoTerms terms;
    real best;
    int bestNode;
    scanNode(s.cx, s.pp, nd, s.ev, b, tr, terms, c.maxScan, best, bestNode);
    EXPECT_EQ(tr.drawsAt, c.drawsAt) << c.name;
    EXPECT_EQ(tr.counted, c.counted) << c.name;
    EXPECT_EQ(nd.scanCount, c.maxScan) << c.name;
    EXPECT_EQ(best, 9.0) << c.name;  // one mismatch of weight 10, less the threshold's 1
    EXPECT_EQ(bestNode, s.tiv[3] == ZARN_MISSING_VALUE ? 10 : 3) << c.name;
    // the next node draws at its first counted candidate again
    Node next;
    tr.mapNode(s.cx, next, s.ev);
    EXPECT_TRUE(tr.redraw) << c.name;
    EXPECT_EQ(tr.counted, 0) << c.name;
  }
}

// The candidate kept under the first draw hands over the mapping of that draw, although later
// draws of its node rewrote the slots; the transform in force stays the last draw.
TEST(TransformKernel, KeptCandidateKeepsItsMapping) {
  ScanSetup s(60, 0, 1, 1);
  TransformSource src;
  src.homothetyUsage = 2;
  CountingTransform tr(&src);
  Node nd;
  tr.mapNode(s.cx, nd, s.ev);
  tr.start(3, 7);
  NodeBounds b;
  NoTerms terms;
  real best;
  int bestNode;
  scanNode(s.cx, s.pp, nd, s.ev, b, tr, terms, 45, best, bestNode);
  ASSERT_EQ(tr.factorX.size(), 3u);
  EXPECT_EQ(bestNode, 3);  // no candidate beats the first one
  const int first = roundHalfTowardZero(tr.factorX[0]), last = roundHalfTowardZero(tr.factorX[2]);
  EXPECT_EQ(s.ev.lagX[0], last);
  tr.afterScan(s.cx, nd, s.ev);
  EXPECT_EQ(s.ev.lagX[0], first);
  EXPECT_EQ(s.ev.offset[0], first);
  EXPECT_EQ(src.current.f[0], tr.factorX[2]);
  // the draws of this seed round apart, so that the check above bites
  EXPECT_NE(first, last);
}

// Lags of the event slots after one draw with ranges whose bounds are equal.
std::vector<std::vector<int>> mappedLags(int mode, const real h[3][2], const real ang[3][2],
                                         const std::vector<std::vector<int>> &lags) {
  const int n = (int)lags.size();
  std::vector<int> ix(n), iy(n), iz(n);
  for (int k = 0; k < n; k++) {
    ix[k] = lags[k][0];
    iy[k] = lags[k][1];
    iz[k] = lags[k][2];
  }
  std::vector<real> w(n, 1.0), d(n, 1.0);
  ZARN_SEARCHNEIGHBORHOOD sn{};
  sn.size = n;
  sn.ix = ix.data();
  sn.iy = iy.data();
  sn.iz = iz.data();
  sn.weight = w.data();
  sn.distance = d.data();
  int start = 0, indexOfVar = 0;
  TiView ti;
  ti.nx = ti.ny = ti.nz = 32;
  ti.nxy = 32 * 32;
  ti.nxyz = 32 * 32 * 32;
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(3, &rc);
  CoreContext cx;
  cx.grid.nvar = 1;
  cx.ti = &ti;
  cx.nb.sn = &sn;
  cx.nb.start = &start;
  cx.nb.indexOfVar = &indexOfVar;
  cx.rc = &rc;
  cx.transformMode = mode;
  for (int a = 0; a < 3; a++) {
    cx.hValue[a] = h[a];
    cx.angleValue[a] = ang[a];
  }
  EventBuffers buf;
  Event ev;
  buf.alloc(1, n, &ev);
  ev.varStart[0] = 0;
  ev.varStart[1] = n;
  for (int k = 0; k < n; k++) ev.entry[k] = k;
  Node nd;
  LagTransform lt;
  VariableTransform::draw(cx, nd, 2, 2, lt);
  mapEventLags(cx, ti, 0, lt, ev);
  std::vector<std::vector<int>> out;
  for (int k = 0; k < n; k++) {
    out.push_back({ev.lagX[k], ev.lagY[k], ev.lagZ[k]});
    EXPECT_EQ(ev.offset[k], ev.lagX[k] + 32 * ev.lagY[k] + 32 * 32 * ev.lagZ[k]);
  }
  return out;
}

TEST(TransformKernel, LagMappingOfADraw) {
  const real r = kPi / 2.0;
  struct Case {
    const char *name;
    int mode;
    real h[3][2];
    real ang[3][2];
    std::vector<std::vector<int>> lags, expected;
  };
  const real l2 = log(2.0), lh = log(0.5);
  const Case cases[] = {
      {"ratio 2: halves round toward zero", 1, {{l2, 0}, {l2, 0}, {l2, 0}}, {},
       {{1, 0, 0}, {3, 0, 0}, {5, 0, 0}, {-3, 0, 0}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {-1, 0, 0}}},
      {"ratio 0.5: lags doubled", 1, {{lh, 0}, {lh, 0}, {lh, 0}}, {},
       {{1, 0, 0}, {3, 0, 0}, {5, 0, 0}}, {{2, 0, 0}, {6, 0, 0}, {10, 0, 0}}},
      {"azimuth 90", 2, {}, {{r, 0}, {0, 0}, {0, 0}},
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
      {"dip 90", 2, {}, {{0, 0}, {r, 0}, {0, 0}},
       {{0, 0, 1}, {0, 1, 0}}, {{0, -1, 0}, {0, 0, 1}}},
      {"azimuth 90, then ratio 2 along y", 3, {{0, 0}, {l2, 0}, {0, 0}}, {{r, 0}, {0, 0}, {0, 0}},
       {{3, 0, 0}}, {{0, 1, 0}}},
  };
  for (const Case &c : cases) EXPECT_EQ(mappedLags(c.mode, c.h, c.ang, c.lags), c.expected) << c.name;
}

// The exact-half rounding rule itself.
TEST(TransformKernel, RoundingHalvesTowardZero) {
  const real x[] = {0.5, 1.5, 2.5, -0.5, -2.5, 2.5000001, -1.75, 2.6, -0.7};
  const int expected[] = {0, 1, 2, 0, -2, 3, -2, 3, -1};
  for (int k = 0; k < 9; k++) EXPECT_EQ(roundHalfTowardZero(x[k]), expected[k]) << x[k];
}

// The stride over a whole training image, the maximum not capped by its size.
TEST(TransformKernel, WholeImageStride) {
  struct Case {
    const char *name;
    int nx, ny, nz, maxScan;
    std::set<int> strides;  // empty: any stride coprime with the size
  };
  const Case cases[] = {
      {"500 x 500 x 200, fraction 0.01", 500, 500, 200, 500000, {104723, 104729}},
      {"100^3, 250,000 candidates", 100, 100, 100, 250000, {40387, 40423}},
      {"500 x 500 x 100, fraction 0.01", 500, 500, 100, 250000, {50093, 50101}},
      {"200 x 200 x 1, 100 candidates", 200, 200, 1, 100, {397, 401}},
      {"one node", 1, 1, 1, 1, {0}},
      {"100^3, fraction 2", 100, 100, 100, 2000000, {}},
  };
  for (const Case &c : cases) {
    const int N = c.nx * c.ny * c.nz;
    EXPECT_EQ(VariableTransform::scanMax(c.maxScan), c.maxScan);
    for (int seed = 1; seed <= 5; seed++) {
      ZARN_RANDCONTEXT rc;
      ZARNInitRandContext(&rc);
      ZARNDoubleRand(seed, &rc);
      const int s = drawStride(N, c.maxScan, c.nx, c.ny, c.nz, &rc);
      if (!c.strides.empty()) {
        EXPECT_EQ(c.strides.count(s), 1u) << c.name << " " << s;
      } else {
        EXPECT_EQ(std::gcd(s, N), 1) << c.name << " " << s;
      }
    }
  }
  // a scan of twice the image visits every node twice
  TiView ti;
  ti.nx = 100;
  ti.ny = 100;
  ti.nz = 100;
  ti.nxy = 10000;
  ti.nxyz = 1000000;
  CoreContext cx;
  cx.ti = &ti;
  TransformSource src;
  VariableTransform tr(&src);
  Node nd;
  Event ev;
  tr.mapNode(cx, nd, ev);
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(9, &rc);
  tr.start(123, drawStride(tr.N, 2000000, tr.Wx, tr.Wy, tr.Wz, &rc));
  std::vector<unsigned char> seen(ti.nxyz, 0);
  for (int k = 0; k < 2000000; k++, tr.advance()) seen[tr.candidateNode()]++;
  for (int i = 0; i < ti.nxyz; i++) ASSERT_EQ(seen[i], 2) << i;
  // a position near the largest int goes on past it without overflow
  VariableTransform big(&src);
  big.N = 2147483647;
  big.start(2147483645, 2147483646);
  big.advance();
  EXPECT_EQ(big.candidateNode(), 2147483644);
  big.advance();
  EXPECT_EQ(big.candidateNode(), 2147483643);
}

// A node whose every draw leaves no room for its event takes a random node after warning 20.
TEST(TransformKernel, EmptyWindowsEndInTheFallback) {
  KernelFixture f;
  f.setGrid({8, 8, 1}, 1, 6, 0.2, 0.5);
  f.addTrainingImage({6, 6, 1}, ztest::stripes(6, 6, 2));
  f.finish(3);
  f.drawnTransform = true;
  f.in.homothetyUsage = 2;
  for (int a = 0; a < 3; a++) f.hRange[a][0] = log(0.1);  // ratio 0.1: lags times 10
  FILE *report = tmpfile();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(f.run(4, report), 0);
  const std::string text = ztest::contentOf(report);
  fclose(report);
  // every node with an informed neighbour (all but the few met before any neighbour) falls
  // back, after the whole maximum of 18 candidates
  EXPECT_GT(f.pm.nwarning, 50);
  for (real x : f.values()) EXPECT_TRUE(x == 0.0 || x == 1.0);
  char line[128];
  snprintf(line, sizeof line, "incl.: #nodes from marginal                 : %9d\n", f.pm.nwarning);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("#scan it. Max                               :        19 "), std::string::npos) << text;
}

// Ranges of rotation, homothety and both through the serial entry point, with data.
TEST(TransformKernelEntry, RangesRunEndToEnd) {
  for (int mode = 1; mode <= 3; mode++) {
    ztest::DriverRun d(30, 30, 60, 60, 2);
    ZARN_SIMINPUT &in = d.in();
    if (mode & 1) {
      in.homothetyUsage = 2;
      in.homothetyXRatioValue = ztest::arrayOf<real>({0.8, 1.25});
      in.homothetyYRatioValue = ztest::arrayOf<real>({0.8, 1.25});
      in.homothetyZRatioValue = ztest::arrayOf<real>({1.0, 1.0});
    }
    if (mode & 2) {
      in.rotationUsage = 2;
      in.rotationAzimuthValue = ztest::arrayOf<real>({-30.0, 30.0});
      in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
      in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
    }
    d.dataImage({{3, 1.0}, {400, 2.0}});
    ASSERT_EQ(d.run(), 0) << mode;
    ASSERT_NE(d.out.outputSimImage, nullptr);
    ASSERT_EQ(d.out.outputSimImage->nvar, 2);
    for (int r = 0; r < 2; r++) {
      const std::vector<real> v = d.realization(r);
      for (real x : v) ASSERT_TRUE(x == 0.0 || x == 1.0 || x == 2.0) << mode;
      EXPECT_EQ(v[3], 1.0) << mode;
      EXPECT_EQ(v[400], 2.0) << mode;
    }
    EXPECT_NE(d.realization(0), d.realization(1)) << mode;
    EXPECT_EQ(d.pm.nwarning, 0) << mode;
  }
}

// A range given as an image (lower bound and upper bound as its two variables) draws as the
// same range given as values.
TEST(TransformKernelEntry, RangeImageDrawsAsRangeValues) {
  std::vector<real> fromValues, fromImage;
  for (int form = 0; form < 2; form++) {
    ztest::DriverRun d(24, 24, 60, 60);
    ZARN_SIMINPUT &in = d.in();
    in.rotationUsage = 2;
    if (form == 0) {
      in.rotationAzimuthValue = ztest::arrayOf<real>({20.0, 70.0});
    } else {
      in.rotationAzimuthImageFlag = TRUE;
      in.rotationAzimuthImage = ztest::filledArray(1, ZARN_IMAGE());
      ztest::moveImage(in.rotationAzimuthImage, ztest::newImage({24, 24, 1}, {"lo", "hi"}, 20.0));
      for (int i = 0; i < 24 * 24; i++) in.rotationAzimuthImage->var[24 * 24 + i] = 70.0;
    }
    in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
    in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
    ASSERT_EQ(d.run(), 0) << form;
    (form == 0 ? fromValues : fromImage) = d.realization(0);
  }
  ASSERT_EQ(fromValues.size(), fromImage.size());
  for (size_t k = 0; k < fromValues.size(); k++)
    ASSERT_EQ(ztest::bitsOf(fromValues[k]), ztest::bitsOf(fromImage[k])) << k;
}

// With the azimuth drawn in [90, 90] the channels, which run along x in the training image,
// run along y in the realizations: their variograms are those of the image, axes swapped.
TEST(TransformKernelEntry, QuarterTurnSwapsTheVariogramAxes) {
  ztest::DriverRun d(40, 40, 80, 80, 2);
  ZARN_SIMINPUT &in = d.in();
  in.rotationUsage = 2;
  in.rotationAzimuthValue = ztest::arrayOf<real>({90.0, 90.0});
  in.rotationDipValue = ztest::arrayOf<real>({0.0, 0.0});
  in.rotationPlungeValue = ztest::arrayOf<real>({0.0, 0.0});
  ASSERT_EQ(d.run(), 0);
  std::vector<std::vector<real>> reals = {d.realization(0), d.realization(1)};
  double total = 0.0, swappedTotal = 0.0;
  int terms = 0;
  for (int c = 0; c < 3; c++)
    for (int axis = 0; axis < 2; axis++)
      for (int h = 1; h <= 10; h++) {
        double sim = 0.0;
        for (const auto &r : reals) sim += ztest::indicatorVariogram(r.data(), 40, 40, c, axis, h);
        sim /= reals.size();
        const double ref = ztest::indicatorVariogram(d.tiValues.data(), 80, 80, c, 1 - axis, h);
        const double same = ztest::indicatorVariogram(d.tiValues.data(), 80, 80, c, axis, h);
        if (ref <= 0.0 || same <= 0.0) continue;
        total += fabs(sim - ref) / ref;
        swappedTotal += fabs(sim - same) / same;
        terms++;
      }
  ASSERT_GT(terms, 0);
  const double mismatch = total / terms, unrotated = swappedTotal / terms;
  printf("variogram mismatch against the swapped axes %.3f, against the image's own axes %.3f\n", mismatch,
         unrotated);
  EXPECT_LE(mismatch, 0.25);
  EXPECT_GT(unrotated, mismatch);
}

}  // namespace
