// Conditioning-data integration: merges in input order, inequality bounds and node status,
// mask, and the connected-component label groups.
#include <gtest/gtest.h>

#include "prepare_fixture.hpp"

using namespace ztest;

namespace {

// Runs the general integration with bound arrays; bounds are released at the end of the test.
struct Integration {
  SimInput &s;
  PtrArray<real> lower, upper;
  std::vector<int> status;
  int ndata = -1;
  Monitor m;
  explicit Integration(SimInput &si)
      : s(si), lower(si.in.nvar), upper(si.in.nvar), status((size_t)si.in.nvar * si.nxyz(), 99) {}
  int run() {
    return ZARNSimIntegrateConditioningData(&s.in, s.sim(), lower.get(), upper.get(),
                                            status.data(), &ndata, &m.pm, Monitor::cb);
  }
};

}  // namespace

// Data images then point sets, each in input order: the first image replaces whole variables,
// later ones and the points write informed values over earlier ones; warnings come per source
// in the order unmatched, conflict (images) and unmatched, skipped, conflict (point sets).
TEST(PrepareConditioning, MergesImagesAndPointSetsInOrder) {
  SimInput s({4, 1, 1}, {"A", "B"});
  setVar(s.sim(), 0, {kMiss, kMiss, kMiss, 9.0});  // replaced by the first image's A
  setVar(s.sim(), 1, {kMiss, kMiss, kMiss, 4.0});  // kept: no image carries B whole
  s.dataImages({{"A", "C"}, {"A", "B"}, {"A"}});
  setVar(s.data(0), 0, {1.0, kMiss, kMiss, kMiss});
  setVar(s.data(0), 1, {3.0, 3.0, 3.0, 3.0});
  setVar(s.data(1), 0, {kMiss, 2.0, kMiss, kMiss});
  setVar(s.data(1), 1, {5.0, kMiss, kMiss, kMiss});
  setVar(s.data(2), 0, {7.0, kMiss, kMiss, kMiss});
  s.pointSets({{"B"}, {"B"}, {"Z"}},
              {{{2.5, 0.5, 0.5, 6.0}, {10.0, 0.5, 0.5, 1.0}},
               {{0.2, 0.5, 0.5, 8.0}},
               {{1.5, 0.5, 0.5, 1.0}, {20.0, 0.5, 0.5, 1.0}}});
  Integration it(s);
  ASSERT_EQ(it.run(), 0);
  EXPECT_EQ(varOf(s.sim(), 0), (std::vector<real>{7.0, 2.0, kMiss, kMiss}));
  EXPECT_EQ(varOf(s.sim(), 1), (std::vector<real>{8.0, kMiss, 6.0, 4.0}));
  EXPECT_EQ(it.status, (std::vector<int>{0, 0, 1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(it.ndata, 5);
  EXPECT_EQ(it.m.warnings(), (std::vector<int>{44, 45, 42, 41, 43}));
  EXPECT_EQ(it.m.pm.nwarning, 5);  // a point set of no simulated variable reads no point
  EXPECT_EQ(it.lower[0], nullptr);
  EXPECT_EQ(it.upper[1], nullptr);
}

// Node status and warnings of the inequality data of one variable at node 0 of two nodes.
TEST(PrepareConditioning, InequalityBoundsAndStatus) {
  struct Case {
    const char *what;
    real datum, min, max;
    bool relative;
    int err, status;
    real value, minAfter, maxAfter;
    int ndata;
    std::vector<int> warnings;
  };
  const Case cases[] = {
      {"lower bound alone", kMiss, 0.2, kMiss, false, 0, -1, kMiss, 0.2, kMiss, 0, {}},
      {"datum below its lower bound", 0.1, 0.2, kMiss, false, -191, 0, 0, 0, 0, 0, {}},
      {"datum above its lower bound", 0.3, 0.2, kMiss, false, 0, 0, 0.3, kMiss, kMiss, 1, {61}},
      {"datum equal to its lower bound", 0.2, 0.2, kMiss, false, 0, 0, 0.2, kMiss, kMiss, 1, {61}},
      {"upper bound alone", kMiss, kMiss, 0.5, false, 0, -2, kMiss, kMiss, 0.5, 0, {}},
      {"datum above its upper bound", 0.6, kMiss, 0.5, false, -192, 0, 0, 0, 0, 0, {}},
      {"datum below its upper bound", 0.4, kMiss, 0.5, false, 0, 0, 0.4, kMiss, kMiss, 1, {62}},
      {"both bounds", kMiss, 0.1, 0.5, false, 0, -3, kMiss, 0.1, 0.5, 0, {}},
      {"datum between both bounds", 0.3, 0.1, 0.5, false, 0, 0, 0.3, kMiss, kMiss, 1, {60}},
      {"datum below both bounds", 0.05, 0.1, 0.5, false, -191, 0, 0, 0, 0, 0, {}},
      {"equal bounds", kMiss, 0.25, 0.25, false, 0, 0, 0.25, kMiss, kMiss, 1, {63}},
      {"lower bound above upper bound", kMiss, 0.3, 0.2, false, -190, 0, 0, 0, 0, 0, {}},
      {"relative distance", kMiss, 0.2, kMiss, true, -195, 0, 0, 0, 0, 0, {}},
      {"relative distance, datum only", 0.3, 0.2, kMiss, true, 0, 0, 0.3, kMiss, kMiss, 1, {61}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SimInput s({2, 1, 1}, {"V"});
    s.in.relativeDistanceFlag[0] = c.relative;
    s.dataImages({{"V", "V_min", "V_max"}});
    setVar(s.data(0), 0, {c.datum, kMiss});
    setVar(s.data(0), 1, {c.min, kMiss});
    setVar(s.data(0), 2, {c.max, kMiss});
    Integration it(s);
    ASSERT_EQ(it.run(), c.err);
    if (c.err) continue;
    EXPECT_EQ(it.status[0], c.status);
    EXPECT_EQ(it.status[1], 1);
    EXPECT_EQ(s.sim()->var[0], c.value);
    EXPECT_EQ(it.lower[0][0], c.minAfter);
    EXPECT_EQ(it.upper[0][0], c.maxAfter);
    EXPECT_EQ(it.ndata, c.ndata);
    EXPECT_EQ(it.m.warnings(), c.warnings);
  }
}

// Bounds from several sources keep the larger minimum and the smaller maximum; without bound
// arrays the "_min" and "_max" variables are unmatched and no inequality status arises.
TEST(PrepareConditioning, BoundsFromSeveralSources) {
  SimInput s({3, 1, 1}, {"V"});
  s.dataImages({{"V_min"}, {"V_min", "V_max"}});
  setVar(s.data(0), 0, {0.2, kMiss, kMiss});
  setVar(s.data(1), 0, {0.1, 0.4, kMiss});
  setVar(s.data(1), 1, {0.9, kMiss, kMiss});
  s.pointSets({{"V_max"}}, {{{0.5, 0.5, 0.5, 0.7}}});
  {
    Integration it(s);
    ASSERT_EQ(it.run(), 0);
    EXPECT_EQ(it.lower[0][0], 0.2);
    EXPECT_EQ(it.lower[0][1], 0.4);
    EXPECT_EQ(it.upper[0][0], 0.7);
    EXPECT_EQ(it.status, (std::vector<int>{-3, -1, 1}));
    EXPECT_EQ(it.m.warnings(), std::vector<int>{});
  }
  SimInput t({3, 1, 1}, {"V"});
  t.dataImages({{"V_min"}});
  setVar(t.data(0), 0, {0.2, kMiss, kMiss});
  std::vector<int> status(3);
  int ndata = -1;
  Monitor m;
  ASSERT_EQ(ZARNSimIntegrateConditioningData(&t.in, t.sim(), NULL, NULL, status.data(), &ndata,
                                             &m.pm, Monitor::cb),
            0);
  EXPECT_EQ(status, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(m.warnings(), std::vector<int>{44});
}

// Masked nodes lose their data and bounds (warning 40); status and data count follow.
TEST(PrepareConditioning, MaskClearsDataAndBounds) {
  SimInput s({3, 1, 1}, {"V"});
  setVar(s.sim(), 0, {1.0, 2.0, kMiss});
  s.dataImages({{"V_min"}});
  setVar(s.data(0), 0, {kMiss, kMiss, 0.5});
  s.mask({1.0, 0.0, 0.0});
  Integration it(s);
  ASSERT_EQ(it.run(), 0);
  EXPECT_EQ(varOf(s.sim(), 0), (std::vector<real>{1.0, kMiss, kMiss}));
  EXPECT_EQ(it.lower[0][2], kMiss);
  EXPECT_EQ(it.status, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(it.ndata, 1);
  EXPECT_EQ(it.m.warnings(), std::vector<int>{40});

  // A mask that does not cover the simulation grid is refused.
  s.in.maskImage->grid->nxyz = 2;
  Integration bad(s);
  EXPECT_EQ(bad.run(), -1901);
}

// What the simulation image holds on entry counts as data; a data image must have the grid
// sizes of the simulation grid (cell sizes and origin may differ).
TEST(PrepareConditioning, EntryValuesAndGridSizes) {
  SimInput s({3, 1, 1}, {"V"});
  setVar(s.sim(), 0, {kMiss, 2.0, kMiss});
  Integration it(s);
  ASSERT_EQ(it.run(), 0);
  EXPECT_EQ(it.status, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(it.ndata, 1);

  SimInput o({3, 1, 1}, {"V"});
  o.dataImages({{"V"}});
  o.data(0)->grid->sx = 5.0;
  o.data(0)->grid->ox = -3.0;
  setVar(o.data(0), 0, {kMiss, kMiss, 4.0});
  Integration io(o);
  ASSERT_EQ(io.run(), 0);
  EXPECT_EQ(io.status, (std::vector<int>{1, 1, 0}));

  // A record whose counts disagree is refused as an image before its grid is compared.
  o.data(0)->grid->nx = 2;
  Integration spoiled(o);
  EXPECT_EQ(spoiled.run(), -612);
  // A consistent data image on another grid than the simulation grid.
  ZARN_GRID *g = o.data(0)->grid;
  g->nxy = g->nxyz = 2;
  o.data(0)->nxyzv = 2;
  Integration bad(o);
  EXPECT_EQ(bad.run(), -150);
}

// A callback's non-zero answer to a warning is returned; an abort raised by it gives -1000.
TEST(PrepareConditioning, WarningAnswers) {
  SimInput s({2, 1, 1}, {"V"});
  s.dataImages({{"V", "W"}});
  std::vector<int> status(2);
  int ndata;
  Monitor m;
  auto refuse = [](ZARN_PROGRESSMONITOR *) { return 7; };
  EXPECT_EQ(ZARNSimIntegrateConditioningData(&s.in, s.sim(), NULL, NULL, status.data(), &ndata,
                                             &m.pm, refuse),
            7);
  EXPECT_EQ(m.pm.warningNumber, 44);
  auto abortJob = [](ZARN_PROGRESSMONITOR *p) {
    p->abortedJobFlag = TRUE;
    return 0;
  };
  Monitor m2;
  EXPECT_EQ(ZARNSimIntegrateConditioningData(&s.in, s.sim(), NULL, NULL, status.data(), &ndata,
                                             &m2.pm, abortJob),
            -1000);
  EXPECT_EQ(ZARNSimIntegrateConditioningData(&s.in, NULL, NULL, NULL, status.data(), &ndata,
                                             &m2.pm, Monitor::cb),
            -20);
}

namespace {

// Runs the connectivity integration; every group array entry is released at the end.
struct Groups {
  SimInput &s;
  std::vector<int> ngroup;
  PtrArray<int> start, node, label, cls;
  PtrArray<BOOLEAN> classFlag;
  std::vector<int> status;
  int ndata = -1;
  Monitor m;
  explicit Groups(SimInput &si)
      : s(si), ngroup((size_t)si.in.nvar, 0), start(si.in.nvar), node(si.in.nvar),
        label(si.in.nvar), cls(si.in.nvar), classFlag(si.in.nvar),
        status((size_t)si.in.nvar * si.nxyz(), 99) {}
  int run() {
    return ZARNSimIntegrateConditioningDataWithConnectivity(
        &s.in, s.sim(), ngroup.data(), start.get(), node.get(), label.get(), cls.get(),
        classFlag.get(), status.data(), &ndata, &m.pm, Monitor::cb);
  }
};

// A variable F constrained by labels "lab" with classes [0, 1[ and [1, 2[, and a free G.
void labelled(SimInput &s, const std::vector<real> &f, const std::vector<real> &lab) {
  s.connectivity();
  s.constrain(0, "lab", {{0.0, 1.0}, {1.0, 2.0}});
  s.dataImages({{"F", "lab"}});
  setVar(s.data(0), 0, f);
  setVar(s.data(0), 1, lab);
}

}  // namespace

// Labelled data nodes gathered by ascending label, then node, with the class of each group.
TEST(PrepareConditioning, LabelGroups) {
  SimInput s({5, 1, 1}, {"F", "G"});
  labelled(s, {0.5, 1.5, 0.5, 0.2, 1.2}, {2, 1, 2, 0, -4});
  Groups g(s);
  ASSERT_EQ(g.run(), 0);
  EXPECT_EQ(g.ngroup, (std::vector<int>{2, 0}));
  EXPECT_EQ(std::vector<int>(g.node[0], g.node[0] + 3), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(std::vector<int>(g.start[0], g.start[0] + 3), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(std::vector<int>(g.label[0], g.label[0] + 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(std::vector<int>(g.cls[0], g.cls[0] + 2), (std::vector<int>{1, 0}));
  EXPECT_EQ(g.classFlag[0][0], TRUE);
  EXPECT_EQ(g.classFlag[0][1], TRUE);
  EXPECT_EQ(g.node[1], nullptr);
  EXPECT_EQ(g.ndata, 5);
  EXPECT_EQ(g.m.warnings(), std::vector<int>{});
}

// Label errors, the constraint dropped without labels, and inequality variables unmatched.
TEST(PrepareConditioning, LabelCases) {
  struct Case {
    const char *what;
    std::vector<real> f, lab;
    int err;
  };
  const Case cases[] = {
      {"label without value", {0.5, kMiss, 0.5}, {1, 3, 1}, -181},
      {"one label, two classes", {0.5, 1.5, 0.5}, {1, 1, 0}, -186},
      {"value in no class", {0.5, 5.0, 0.5}, {1, 2, 0}, -185},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SimInput s({3, 1, 1}, {"F"});
    labelled(s, c.f, c.lab);
    Groups g(s);
    EXPECT_EQ(g.run(), c.err);
  }

  SimInput s({3, 1, 1}, {"F"});
  labelled(s, {0.5, kMiss, 1.5}, {0, -1, kMiss});
  Groups g(s);
  ASSERT_EQ(g.run(), 0);
  EXPECT_EQ(s.in.connectivity[0].connectivityConstraintUsage, 0);
  EXPECT_EQ(g.ngroup[0], 0);
  EXPECT_EQ(g.m.warnings(), std::vector<int>{55});

  SimInput t({3, 1, 1}, {"F"});
  t.connectivity();
  t.constrain(0, "lab", {{0.0, 1.0}});
  t.dataImages({{"F", "F_min", "lab"}});
  setVar(t.data(0), 0, {0.5, kMiss, kMiss});
  setVar(t.data(0), 1, {0.1, 0.1, 0.1});
  setVar(t.data(0), 2, {1, kMiss, kMiss});
  Groups h(t);
  ASSERT_EQ(h.run(), 0);
  EXPECT_EQ(h.status, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(h.m.warnings(), std::vector<int>{44});
}

// A masked node loses its value (warning 40) and then its label (warning 46).
TEST(PrepareConditioning, MaskClearsLabels) {
  SimInput s({3, 1, 1}, {"F"});
  labelled(s, {0.5, 0.5, kMiss}, {1, 1, kMiss});
  s.mask({1.0, 0.0, 1.0});
  Groups g(s);
  ASSERT_EQ(g.run(), 0);
  EXPECT_EQ(g.ngroup[0], 1);
  EXPECT_EQ(std::vector<int>(g.start[0], g.start[0] + 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(g.node[0][0], 0);
  EXPECT_EQ(g.status, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(g.m.warnings(), (std::vector<int>{40, 46}));
}
