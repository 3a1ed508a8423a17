// Tests of the level simulators conditioned to a neighbouring level: with nothing to read on
// the conditioning level they are the single-level simulators, the spreading of conditioning
// data fills exactly the nodes marked for it, one transform draw maps both parts at the
// counted candidates it serves, and invalid settings of either level are refused first.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "nodecore/event_parts.hpp"
#include "tests/pyramid/cond_level_fixture.hpp"

namespace {

using namespace zarn::detail::sim;
using ztest::CondSide;
using ztest::GridShape;
using ztest::KernelFixture;
using ztest::LevelCase;
using ztest::Outcome;
using ztest::OwnedImage;
using ztest::condImages;
using ztest::runCondToCoarse;
using ztest::runCondToFine;

TEST(CondLevel, AllMissingCoarserLevelReproducesTheSingleLevel) {
  ztest::forEachMixedCase(true, [](LevelCase &c, bool, bool) {
    int doneSingle = 0, doneCond = 0;
    const Outcome single = c.runLevel(41, &doneSingle, 1000);
    ASSERT_EQ(single.code, 0);
    const int nti = (int)c.f.ti.size();
    CondSide d;
    const int k[3] = {2, 2, 1};
    d.build(c.f, {12, 10, 1}, 2, false, k, 0, std::vector<GridShape>(nti, GridShape{20, 15, 1}),
            condImages(nti, 300));
    const Outcome cond = runCondToCoarse(c, d, 41, &doneCond, 1000);
    ztest::expectSameOutcome(single, cond);
    EXPECT_EQ(doneSingle, doneCond);
  });
}

TEST(CondLevel, AllMissingFinerLevelReproducesTheSingleLevel) {
  ztest::forEachMixedCase(false, [](LevelCase &c, bool, bool) {
    const int nti = (int)c.f.ti.size();
    KernelFixture &f = c.f;
    // the weight factor applies to statuses up to 0, which step A gives to its own nodes
    f.cwf = {1.0, 1.0};
    f.in.npostProcessingPathMax = 0;
    f.errorImage = f.tiNodeImage = f.tiIndexImage = nullptr;
    int doneSingle = 0, doneCond = 0;
    const Outcome single = c.runLevel(43, &doneSingle, 1000);
    ASSERT_EQ(single.code, 0);
    CondSide d;
    const int k[3] = {2, 2, 1};
    d.build(f, {48, 40, 1}, 2, true, k, 1, std::vector<GridShape>(nti, GridShape{81, 60, 1}),
            condImages(nti, 81 * 60));
    std::vector<int> stepA(f.status);
    for (int &s : stepA) s = s == 0 ? 0 : -1;
    f.status = stepA;
    const Outcome cond = runCondToFine(c, d, 43, &doneCond, 1000);
    ASSERT_EQ(cond.code, 0);
    EXPECT_EQ(memcmp(single.values.data(), cond.values.data(), single.values.size() * sizeof(real)), 0);
    for (size_t e = 0; e < single.status.size(); e++)
      ASSERT_EQ(single.status[e] == 0 ? 0 : single.status[e] == 1 ? -1 : -2, cond.status[e]) << e;
    EXPECT_EQ(doneSingle, doneCond);
  });
}

// A fine level of 24 x 20 nodes under a coarse level of 12 x 10 holding stripes of one coarse
// node: the fine training image has stripes of two nodes, its coarse image their reduction.
// Alone, the fine level takes stripes of any phase; conditioned, it takes the coarse phase.
TEST(CondLevel, TheCoarserLevelSetsThePhaseOfTheFinerOne) {
  for (int drawn = 0; drawn < 2; drawn++) {
    SCOPED_TRACE(testing::Message() << "drawn " << drawn);
    LevelCase c;
    KernelFixture &f = c.f;
    f.setGrid({24, 20, 1}, 1, 8, 0.05, 0.5);
    std::vector<real> fineTi(40 * 30), coarseTi(20 * 15);
    for (int i = 0; i < 1200; i++) fineTi[i] = (i % 40 / 2) % 2;
    for (int i = 0; i < 300; i++) coarseTi[i] = (i % 20) % 2;
    f.addTrainingImage({40, 30, 1}, fineTi);
    f.finish(2, 5);
    if (drawn) {
      // a range of zero width: the lags stay as they are, but every draw takes its uniforms
      f.in.rotationUsage = 2;
      f.drawnTransform = true;
    }
    CondSide d;
    const int k[3] = {2, 2, 1};
    d.build(f, {12, 10, 1}, 1, false, k, 0, {GridShape{20, 15, 1}}, {coarseTi});
    for (int i = 0; i < 120; i++) {
      d.img.img.var[i] = (i % 12 + 1) % 2;
      d.status[i] = 0;
    }
    d.nneigh.assign(1, 5);
    int done = 0, singleDone = 0;
    const Outcome alone = c.runLevel(17, &singleDone, 480);
    ASSERT_EQ(alone.code, 0);
    int offPhase = 0;
    for (int i = 0; i < 480; i++) offPhase += alone.values[i] != (i % 24 / 2 + 1) % 2;
    EXPECT_GT(offPhase, 0);
    const Outcome o = runCondToCoarse(c, d, 17, &done, 480);
    ASSERT_EQ(o.code, 0);
    EXPECT_EQ(done, 480);
    for (int i = 0; i < 480; i++) ASSERT_EQ(o.values[i], (i % 24 / 2 + 1) % 2) << i;
    // the coarse level is only read
    for (int i = 0; i < 120; i++) ASSERT_EQ(d.img.img.var[i], (i % 12 + 1) % 2);
  }
}

// Step A on a coarse level of 8 x 6 nodes above a level of 16 x 12 holding hard data and
// inequality data: the coarse nodes on data are informed (status 0), their uninformed
// neighbours marked (-1), the rest left to the next step (1).
struct StepA {
  LevelCase c;
  CondSide d;
  std::vector<int> marked;

  explicit StepA(bool vector) {
    KernelFixture &f = c.f;
    f.setGrid({8, 6, 1}, 1, 6, 0.2, 0.5);
    const std::vector<real> fineTi = ztest::stripes(40, 30, 2);
    std::vector<real> coarseTi(20 * 15);
    for (int i = 0; i < 300; i++) coarseTi[i] = fineTi[2 * (i / 20) * 40 + 2 * (i % 20)];
    f.addTrainingImage({20, 15, 1}, coarseTi);
    f.status.assign(48, 1);
    for (int i : {9, 10, 29, 36}) {
      f.sim.img.var[i] = (i / 8) % 2;
      f.status[i] = 0;
    }
    for (int i = 0; i < 48; i++) {
      if (f.status[i] == 0) continue;
      for (int j : {9, 10, 29, 36})
        if (abs(i % 8 - j % 8) <= 1 && abs(i / 8 - j / 8) <= 1) f.status[i] = -1;
    }
    f.spp.simType = vector ? SIM_VARIABLE_VECTOR : SIM_ONE_BY_ONE;
    f.finish(2, 7);
    for (int i = 0; i < 48; i++)
      if (f.status[i] == -1) marked.push_back(i);
    // the path of step A holds the marked nodes only
    f.path = f.pathOrder = marked;
    f.pathStart = 0;
    f.vectorPath = marked;
    f.vectorPathStart = 0;
    f.in.tolerance = -1.0;  // everything flagged: post-processing runs
    f.in.npostProcessingPathMax = 1;
    const int k[3] = {2, 2, 0};
    d.build(f, {16, 12, 1}, 1, true, k, 0, {GridShape{40, 30, 1}}, {fineTi});
    for (int i = 0; i < 192; i++)
      if (i % 5 == 0) {
        d.img.img.var[i] = (i / 16) % 2;
        d.status[i] = 0;
      } else if (i % 7 == 0) {
        d.status[i] = -3;
        d.lo[i] = 0.5;
        d.hi[i] = 1.5;
      }
    d.inequality = true;
    d.maxProp.assign(1, 0.5);
  }
};

TEST(CondLevel, StepAFillsTheMarkedNodesOnly) {
  for (int vector = 0; vector < 2; vector++) {
    for (int drawn = 0; drawn < 2; drawn++) {
      SCOPED_TRACE(testing::Message() << "vector " << vector << " drawn " << drawn);
      StepA s(vector);
      if (drawn) {
        s.c.f.in.rotationUsage = 2;
        s.c.f.angleRange[0][0] = -0.3;
        s.c.f.angleRange[0][1] = 0.6;
        s.c.f.drawnTransform = true;
      }
      const std::vector<real> levelBefore = s.c.f.values(), fineBefore = s.d.values();
      const std::vector<int> statusBefore = s.c.f.status, fineStatus = s.d.status;
      int done = 0;
      const Outcome o = runCondToFine(s.c, s.d, 9, &done, 100);
      ASSERT_EQ(o.code, 0);
      EXPECT_EQ(done, (int)s.marked.size());
      for (int i = 0; i < 48; i++) {
        if (statusBefore[i] == -1) {
          EXPECT_NE(o.values[i], ZARN_MISSING_VALUE) << i;
          EXPECT_TRUE(o.status[i] == -1 || o.status[i] == -2) << i;
        } else {
          EXPECT_EQ(o.values[i], levelBefore[i]) << i;
          EXPECT_EQ(o.status[i], statusBefore[i]) << i;
        }
      }
      EXPECT_EQ(s.d.values(), fineBefore);
      EXPECT_EQ(s.d.status, fineStatus);
    }
  }
}

// The rest of the hierarchical sequence after step A: level 1 simulated alone on its nodes of
// status 1, then level 0 conditioned to level 1. Every node of both levels ends informed, and
// neither call changes a datum or the level it is conditioned to.
TEST(CondLevel, TwoLevelSequenceAfterStepAFillsBothLevels) {
  StepA s(false);
  int done = 0;
  ASSERT_EQ(runCondToFine(s.c, s.d, 9, &done, 1000).code, 0);
  // level 1 alone: the nodes step A filled condition as data
  KernelFixture &f1 = s.c.f;
  std::vector<int> rest;
  for (int i = 0; i < 48; i++) {
    if (f1.status[i] < 0) f1.status[i] = 0;
    if (f1.status[i] == 1) rest.push_back(i);
  }
  ASSERT_FALSE(rest.empty());
  f1.path = f1.pathOrder = rest;
  f1.in.tolerance = 0.0;
  f1.in.npostProcessingPathMax = 0;
  const std::vector<real> afterStepA = f1.values();
  const Outcome level1 = s.c.runLevel(10, &done, 1000);
  ASSERT_EQ(level1.code, 0);
  for (int i = 0; i < 48; i++) {
    ASSERT_NE(level1.values[i], ZARN_MISSING_VALUE) << i;
    if (f1.status[i] == 0) {
      EXPECT_EQ(level1.values[i], afterStepA[i]) << i;
    }
  }
  // level 0 conditioned to level 1, with the data and bounds of level 0
  LevelCase c0;
  KernelFixture &f0 = c0.f;
  f0.setGrid({16, 12, 1}, 1, 6, 0.2, 0.5);
  f0.addTrainingImage({40, 30, 1}, ztest::stripes(40, 30, 2));
  for (int i = 0; i < 192; i++) f0.sim.img.var[i] = s.d.img.img.var[i];
  f0.status = s.d.status;
  f0.finish(2, 3);
  c0.inequality = true;
  c0.lo = s.d.lo;
  c0.hi = s.d.hi;
  c0.loRow[0] = c0.lo.data();
  c0.hiRow[0] = c0.hi.data();
  CondSide coarse;
  const int k[3] = {2, 2, 0};
  coarse.build(f0, {8, 6, 1}, 1, false, k, 0, {GridShape{20, 15, 1}}, {f1.ti[0].var, f1.ti[0].var + 300});
  std::copy(level1.values.begin(), level1.values.end(), coarse.img.img.var);
  coarse.status.assign(48, 0);
  const std::vector<real> level1Values = coarse.values();
  const Outcome level0 = runCondToCoarse(c0, coarse, 11, &done, 1000);
  ASSERT_EQ(level0.code, 0);
  for (int i = 0; i < 192; i++) {
    ASSERT_NE(level0.values[i], ZARN_MISSING_VALUE) << i;
    if (i % 5 == 0) {
      EXPECT_EQ(level0.values[i], (i / 16) % 2) << i;
    }
  }
  EXPECT_EQ(coarse.values(), level1Values);
}

// Arguments that any of the four simulators refuses before it writes anything.
TEST(CondLevel, InvalidSettingsOfEitherLevelAreRefused) {
  const struct {
    const char *what;
    bool toFiner, drawn;
    int nskipPath, nskipCheck, condNskipPath, condNskipCheck;
    double condProp, prop;
    int code;
  } cases[] = {
      {"path skip of the level", false, false, 2, 0, 0, 0, 1.0, 1.0, -3690},
      {"check skip of the level", true, false, 0, 1, 0, 0, 1.0, 1.0, -3691},
      {"path skip of the conditioning level", false, false, 0, 0, 2, 0, 1.0, 1.0, -3690},
      {"check skip of the conditioning level", true, false, 0, 0, 0, -1, 1.0, 1.0, -3691},
      {"the last failing test wins", false, false, 0, 1, 2, 0, 1.0, 1.0, -3690},
      {"both levels, check last", true, false, 2, 0, 0, 1, 1.0, 1.0, -3691},
      {"negative proportion of the conditioning level", true, false, 0, 0, 0, 0, -0.1, 1.0, -691},
      {"proportion above 1 of the conditioning level", true, false, 0, 0, 0, 0, 1.5, 1.0, -692},
      {"negative proportion of the level", false, false, 0, 0, 0, 0, 1.0, -0.5, -691},
      {"drawn twin without a range", false, true, 0, 0, 0, 0, 1.0, 1.0, -1701},
      {"drawn twin without a range, step A", true, true, 0, 0, 0, 0, 1.0, 1.0, -1701},
  };
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    LevelCase c;
    buildMixed(c, false, false, 1, 0);
    c.f.in.npostProcessingPathMax = 0;
    c.f.maxProp.assign(2, cs.prop);
    c.f.drawnTransform = cs.drawn;
    CondSide d;
    const int k[3] = {2, 2, 1};
    if (cs.toFiner)
      d.build(c.f, {48, 40, 1}, 2, true, k, 0, {GridShape{80, 60, 1}}, condImages(1, 80 * 60));
    else
      d.build(c.f, {12, 10, 1}, 2, false, k, 0, {GridShape{20, 15, 1}}, condImages(1, 300));
    d.maxProp.assign(2, cs.condProp);
    d.nskipPath = cs.condNskipPath;
    d.nskipCheck = cs.condNskipCheck;
    const std::vector<real> fine = d.values();
    int done = 0;
    const Outcome o = cs.toFiner ? runCondToFine(c, d, 3, &done, 100, cs.nskipPath, cs.nskipCheck)
                                 : runCondToCoarse(c, d, 3, &done, 100, cs.nskipPath, cs.nskipCheck);
    EXPECT_EQ(o.code, cs.code);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(d.values(), fine);
  }
}

// A context of one variable whose neighbourhood holds the centre and the lag (lx, 0, 0), with
// an event of one slot on that lag and a training image of nx x nx nodes.
struct OneLag {
  int snx[2], sny[2] = {0, 0}, snz[2] = {0, 0}, off[2] = {0, 0}, start[1] = {0}, index[1] = {0};
  real snd[2] = {0.0, 1.0}, snw[2] = {1.0, 1.0};
  BOOLEAN unif[1] = {TRUE};
  ZARN_SEARCHNEIGHBORHOOD sn{};
  std::vector<real> values;
  TiView T{};
  VarSettings vs;
  CoreContext cx;
  EventBuffers buf;
  Event ev;

  OneLag(int lx, int nx) : snx{0, lx}, values((size_t)nx * nx, 0.0) {
    sn.size = 2;
    sn.ix = snx;
    sn.iy = sny;
    sn.iz = snz;
    sn.distance = snd;
    sn.weight = snw;
    T.val = values.data();
    T.nx = T.ny = nx;
    T.nz = 1;
    T.nxy = T.nxyz = nx * nx;
    cx.grid.nvar = 1;
    cx.nb = NeighbourhoodView{&sn, off, nullptr, start, index, unif};
    cx.ti = &T;
    cx.nti = 1;
    cx.var = &vs;
    EXPECT_EQ(buf.alloc(1, 2, &ev), 0);
    ev.varStart[0] = 0;
    ev.varStart[1] = 1;
    ev.entry[0] = 1;
  }
};

// The data event of a conditioned level: part 0 the simulated level, part 1 the conditioning
// level of context `cond`, its training-image node map `tiMap` (one training image).
struct TwoParts {
  CoreContext cx[2];
  PassParams pp[2];
  Node nd[2];
  Event ev[2];
  const int *map[2] = {nullptr, nullptr};
  const int order[2] = {0, 1}, errorOrder[2] = {1, 0};
  int cand[2] = {0, 0}, fit[12] = {};
  EventParts parts;

  TwoParts(const OneLag &cond, const int *tiMap) {
    cx[1] = cond.cx;
    ev[1] = cond.ev;
    map[1] = tiMap;
    parts.n = 2;
    parts.simulated = 0;
    parts.cx = cx;
    parts.pp = pp;
    parts.nd = nd;
    parts.ev = ev;
    parts.gatherOrder = order;
    parts.errorOrder = errorOrder;
    parts.tiMap = map;
    parts.tiMapStride = 2;
    parts.cand = cand;
    parts.fit = fit;
  }
};

// What a scan of the simulated part found, and whether its lags were mapped.
struct ScanOutcome {
  bool mapped = false;
  real best = ZARN_INFINITY;
  int node = 0;
  int scanned = 0;
};

// Scans the first M candidates of `sim` with the conditioning part of `two`, rotation drawn in
// a range of zero width, the node at the origin.
ScanOutcome scanWithZeroRotation(OneLag &sim, TwoParts &two, int M) {
  static const real zero[2] = {0.0, 0.0};
  CoreContext &cx = sim.cx;
  cx.transformMode = 2;
  for (int a = 0; a < 3; a++) cx.angleValue[a] = zero;
  TransformSource src;
  src.rotationUsage = 2;
  PartsDrawnTransform tr(&src, &two.parts);
  NoTerms terms;
  real invThreshold[1] = {1.0};
  PassParams pp;
  pp.invThreshold = invThreshold;
  two.pp[1] = pp;
  NodeBounds bounds;
  Node nd;
  ScanOutcome out;
  if (!(out.mapped = tr.mapNode(cx, nd, sim.ev))) return out;
  tr.start(0, 1);
  scanNode(cx, pp, nd, sim.ev, bounds, tr, terms, two.parts, M, out.best, out.node);
  out.scanned = nd.scanCount;
  return out;
}

// The transform of the drawing twins on a one-slot event per part: draws happen at counted
// candidates 1, 21, 41, ..., each taking one uniform per drawn component, and map both parts.
TEST(CondLevel, OneDrawPerTwentyCountedCandidatesMapsBothParts) {
  const struct {
    int homothetyUsage, rotationUsage, counted, uniforms;
  } cases[] = {
      {2, 2, 45, 18}, {1, 2, 45, 9}, {2, 1, 45, 9}, {0, 2, 20, 3}, {0, 2, 21, 6}, {2, 0, 1, 3}, {0, 2, 0, 0},
  };
  std::vector<int> identity(100);
  for (int i = 0; i < 100; i++) identity[i] = i;
  for (const auto &cs : cases) {
    SCOPED_TRACE(testing::Message() << cs.homothetyUsage << " " << cs.rotationUsage << " " << cs.counted);
    real hValue[3][2], aValue[3][2];
    for (int a = 0; a < 3; a++) {
      hValue[a][0] = cs.homothetyUsage == 2 ? log(0.8) : 1.0 / 1.2;
      hValue[a][1] = log(1.5) - log(0.8);
      aValue[a][0] = cs.rotationUsage == 2 ? -0.2 : 0.3;
      aValue[a][1] = 0.4;
    }
    ZARN_RANDCONTEXT rc, ref;
    ZARNInitRandContext(&rc);
    ZARNInitRandContext(&ref);
    ZARNDoubleRand(5, &rc);
    ZARNDoubleRand(5, &ref);
    OneLag sim(1, 10), part(1, 20);
    CoreContext &cx = sim.cx;
    cx.rc = &rc;
    cx.transformMode = (cs.homothetyUsage != 0) + 2 * (cs.rotationUsage != 0);
    for (int a = 0; a < 3; a++) {
      cx.hValue[a] = hValue[a];
      cx.angleValue[a] = aValue[a];
    }
    TwoParts two(part, identity.data());
    TransformSource src;
    src.homothetyUsage = cs.homothetyUsage;
    src.rotationUsage = cs.rotationUsage;
    PartsDrawnTransform tr(&src, &two.parts);
    Node nd;
    tr.mapNode(cx, nd, sim.ev);
    for (int n = 0; n < cs.counted; n++) {
      tr.onCounted(cx, nd, sim.ev);
      // both parts carry the lag of the draw in force
      ASSERT_EQ(sim.ev.lagX[0], two.ev[1].lagX[0]);
      ASSERT_EQ(sim.ev.lagY[0], two.ev[1].lagY[0]);
    }
    for (int u = 0; u < cs.uniforms; u++) ZARNDoubleRand(0, &ref);
    EXPECT_EQ(ZARNDoubleRand(0, &rc), ZARNDoubleRand(0, &ref));
  }
}

// A scan of 45 candidates with rotation drawn in a range of zero width: candidates screened
// out by the missing-value filter make no draw; candidates around which the event does not
// fit still advance the counter (three draws of three uniforms); an accepted first candidate
// ends the scan after one draw.
TEST(CondLevel, ScreenedCandidatesDrawNothingRefusedOnesAdvanceTheCounter) {
  const struct {
    const char *what;
    int lag, nx;
    bool missing;
    int uniforms, scanned;
    bool accepted;
  } cases[] = {
      {"every candidate screened out", 1, 10, true, 0, 45, false},
      {"no candidate fits", 5, 4, false, 9, 45, false},
      {"the first candidate matches", 1, 10, false, 3, 0, true},
  };
  std::vector<int> identity(100);
  for (int i = 0; i < 100; i++) identity[i] = i;
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.what);
    OneLag sim(cs.lag, cs.nx), part(1, 10);
    int missingCount[1] = {cs.missing ? cs.nx * cs.nx : 0}, partMissing[1] = {0};
    if (cs.missing) std::fill(sim.values.begin(), sim.values.end(), ZARN_MISSING_VALUE);
    sim.T.missingCount = missingCount;
    part.T.missingCount = partMissing;
    ZARN_RANDCONTEXT rc, ref;
    ZARNInitRandContext(&rc);
    ZARNInitRandContext(&ref);
    ZARNDoubleRand(8, &rc);
    ZARNDoubleRand(8, &ref);
    sim.cx.rc = &rc;
    sim.ev.value[0] = 0.0;
    sim.ev.useTable[0] = FALSE;
    sim.ev.unifWeight[0] = 1.0;
    TwoParts two(part, identity.data());
    two.ev[1].varStart[1] = 0;  // no slot on the other level
    const ScanOutcome o = scanWithZeroRotation(sim, two, 45);
    ASSERT_TRUE(o.mapped);
    EXPECT_EQ(o.best == 0.0, cs.accepted);
    EXPECT_EQ(o.best == ZARN_INFINITY, !cs.accepted);
    EXPECT_EQ(o.scanned, cs.scanned);
    for (int u = 0; u < cs.uniforms; u++) ZARNDoubleRand(0, &ref);
    EXPECT_EQ(ZARNDoubleRand(0, &rc), ZARNDoubleRand(0, &ref));
  }
}

// The conditioning part is scored at the candidate's counterpart through the training-image
// map: the simulated part matches everywhere, the conditioning part only around node 57 of its
// image, so the kept candidate is the one the map sends to 57.
TEST(CondLevel, TheConditioningPartIsScoredAtTheCounterpart) {
  const struct {
    int shift, kept;
  } cases[] = {{0, 57}, {20, 37}, {50, 7}};
  for (const auto &cs : cases) {
    SCOPED_TRACE(cs.shift);
    std::vector<int> map(100);
    for (int m = 0; m < 100; m++) map[m] = (m + cs.shift) % 100;
    OneLag sim(1, 10), part(1, 10);
    std::fill(part.values.begin(), part.values.end(), 1.0);
    part.values[58] = 0.0;
    int missing[1] = {0};
    sim.T.missingCount = missing;
    part.T.missingCount = missing;
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    sim.cx.rc = &rc;
    for (Event *ev : {&sim.ev, &part.ev}) {
      ev->value[0] = 0.0;
      ev->useTable[0] = FALSE;
      ev->unifWeight[0] = 2.0;  // a mismatch costs an error of 1
    }
    TwoParts two(part, map.data());
    const ScanOutcome o = scanWithZeroRotation(sim, two, 100);
    ASSERT_TRUE(o.mapped);
    EXPECT_EQ(o.best, 0.0);
    EXPECT_EQ(o.node, cs.kept);
  }
}

// Mapped lags round to the nearest integer, exact halves toward zero.
TEST(CondLevel, MappedLagsRoundHalvesTowardZero) {
  const struct {
    real factor;
    int lag, mapped;
  } cases[] = {{2.5, 1, 2}, {2.5, -1, -2}, {2.51, 1, 3}, {0.5, 1, 0}, {1.5, 1, 1}, {1.5, -1, -1}, {0.6, -1, -1}};
  for (const auto &cs : cases) {
    OneLag o(cs.lag, 10);
    LagTransform lt;
    lt.mode = 1;
    lt.f[0] = cs.factor;
    mapEventLags(o.cx, o.T, 0, lt, o.ev);
    EXPECT_EQ(o.ev.lagX[0], cs.mapped) << cs.factor << " x " << cs.lag;
    EXPECT_EQ(o.ev.offset[0], cs.mapped);
  }
}

}  // namespace
