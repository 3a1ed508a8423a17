// Connectivity label maps: geobody labels of the reference per class, the simulation-grid maps
// at the start of a realization, and the pattern-check term of the kernel (pair mismatches,
// deactivation, labels handed out at the paste).
#include <gtest/gtest.h>

#include <vector>

#include "connectivity_fixture.hpp"
#include "sim/sim_connectivity_internal.hpp"
#include "nodecore/term_connectivity.hpp"

using namespace ztest;

namespace {

// A 6 x 4 categorical image: four 6-connected bodies of 0, one region of 1, three of 2, no 3.
const real kImage[24] = {0, 0, 1, 2, 2, 0,  //
                         1, 1, 1, 2, 0, 0,  //
                         0, 0, 1, 1, 1, 2,  //
                         0, 2, 2, 1, 0, 0};
// Labels of the classes 0, 2 and 3 (class 1 holds no group): bodies numbered in the order of
// their first node, class after class.
const int kLabel[24] = {1, 1, 0, 5, 5, 2,  //
                        0, 0, 0, 5, 2, 2,  //
                        3, 3, 0, 0, 0, 6,  //
                        3, 7, 7, 0, 4, 4};

TEST(ConnectivityLabels, ReferenceLabelsPerFlaggedClass) {
  for (bool tiAsRef : {true, false}) {
    SimInputFixture fx(GridShape{5, 4, 1}, 1, GridShape{6, 4, 1});
    ZARN_SIMINPUT &in = fx.in;
    for (int i = 0; i < 24; i++) in.trainImage[0].var[i] = kImage[i];
    setConnectivity(in, 0, tiAsRef ? 3 : 1, CONNECT_FACE, categoryClasses(4));
    if (!tiAsRef) {
      in.connectivity[0].tiAsRefFlag = FALSE;
      in.connectivity[0].refConnectivityImage = newImage(GridShape{6, 4, 1}, {"ref"}, 0.0);
      for (int i = 0; i < 24; i++) in.connectivity[0].refConnectivityImage->var[i] = kImage[i];
    }
    BOOLEAN flags[4] = {TRUE, FALSE, TRUE, TRUE};
    BOOLEAN *classGroupFlag[1] = {flags};
    int *label[1] = {nullptr}, *start[1] = {nullptr};
    int **tiLabel[1] = {label}, **tiStart[1] = {start};
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    const int err = tiAsRef ? ZARNSimPrepareConnectivityRefImage(&in, in.trainImage, classGroupFlag, nullptr, nullptr,
                                                                 tiLabel, tiStart, &pm, nullptr)
                            : ZARNSimPrepareConnectivityRefImage(&in, in.trainImage, classGroupFlag, label, start,
                                                                 nullptr, nullptr, &pm, nullptr);
    ASSERT_EQ(err, 0);
    ASSERT_NE(label[0], nullptr);
    for (int i = 0; i < 24; i++) EXPECT_EQ(label[0][i], kLabel[i]) << "node " << i;
    // class 1 is skipped, class 3 has no node: both get an empty range
    const int expected[5] = {1, 5, 5, 8, 8};
    for (int c = 0; c < 5; c++) EXPECT_EQ(start[0][c], expected[c]) << "offset " << c;
    ZARNFree(label[0]);
    ZARNFree(start[0]);
  }
}

// Labels 3 and 7 on the data: the counter starts each realization at 7, so the first label the
// kernel hands out is 8; an unlabelled datum is not connected (0) when its class holds no
// group and unknown (-1) when it does.
TEST(ConnectivityLabels, SimulationGridMapsAtTheStartOfARealization) {
  SimInputFixture fx(GridShape{6, 1, 1}, 1, GridShape{6, 1, 1});
  ZARN_SIMINPUT &in = fx.in;
  snprintf(in.simImage->varName[0], ZARN_VARNAME_LENGTH, "facies");
  setConnectivity(in, 0, 3, CONNECT_FACE, categoryClasses(2));
  in.ndataImage = 1;
  in.dataImage = filledArray(1, ZARN_IMAGE());
  moveImage(&in.dataImage[0], newImage({6, 1, 1}, {"facies", "label"}, ZARN_MISSING_VALUE));
  const real value[6] = {1, 1, 0, 1, ZARN_MISSING_VALUE, 5};
  const real label[6] = {3, 7, ZARN_MISSING_VALUE, ZARN_MISSING_VALUE, ZARN_MISSING_VALUE, ZARN_MISSING_VALUE};
  for (int i = 0; i < 6; i++) {
    in.dataImage[0].var[i] = value[i];
    in.dataImage[0].var[6 + i] = label[i];
  }
  int ngroup[1] = {0}, *groupStart[1] = {nullptr}, *groupNode[1] = {nullptr}, *groupLabel[1] = {nullptr},
      *groupClass[1] = {nullptr};
  BOOLEAN *classGroupFlag[1] = {nullptr};
  int status[6], ndata = 0;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitProgressMonitor(&pm);
  ASSERT_EQ(ZARNSimIntegrateConditioningDataWithConnectivity(&in, in.simImage, ngroup, groupStart, groupNode,
                                                             groupLabel, groupClass, classGroupFlag, status, &ndata,
                                                             &pm, nullptr),
            0);
  ASSERT_EQ(ngroup[0], 2);
  int dataMax[1] = {0}, freeCount[1] = {0}, simMax[1] = {0};
  int *freeList[1] = {nullptr}, *labelMap[1] = {nullptr}, *classMap[1] = {nullptr};
  ASSERT_EQ(ZARNSimPrepareConnectivitySimImage(&in, in.simImage, ngroup, groupStart, groupNode, groupLabel,
                                               classGroupFlag, status, dataMax, freeCount, freeList, labelMap,
                                               classMap, &pm, nullptr),
            0);
  EXPECT_EQ(dataMax[0], 7);
  ASSERT_EQ(freeCount[0], 2);
  EXPECT_EQ(freeList[0][0], 2);
  EXPECT_EQ(freeList[0][1], 5);
  for (int r = 0; r < 2; r++) {
    labelMap[0][3] = 99;
    simMax[0] = 12;  // what a realization left behind
    zarn::detail::simconnect::LabelMaps m{};
    m.ngroup = ngroup;
    m.groupStart = groupStart;
    m.groupNode = groupNode;
    m.groupLabel = groupLabel;
    m.groupClass = groupClass;
    m.dataLabelMax = dataMax;
    m.freeNodeCount = freeCount;
    m.freeNodeList = freeList;
    m.simLabelMax = simMax;
    m.simLabelMap = labelMap;
    m.simClassIdMap = classMap;
    zarn::detail::simconnect::startLabelMaps(&in, 6, m);
    EXPECT_EQ(simMax[0], 7);
    const int expectLabel[6] = {3, 7, 0, -1, -1, 0}, expectClass[6] = {1, 1, -1, -1, -1, -1};
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(labelMap[0][i], expectLabel[i]) << "node " << i;
      EXPECT_EQ(classMap[0][i], expectClass[i]) << "node " << i;
    }
  }
  for (int *p : {groupStart[0], groupNode[0], groupLabel[0], groupClass[0], freeList[0], labelMap[0], classMap[0]})
    ZARNFree(p);
  ZARNFree(classGroupFlag[0]);
}

using zarn::detail::sim::ConnectivityLabels;
using zarn::detail::sim::ConnectivityTerms;
using zarn::detail::sim::CoreContext;
using zarn::detail::sim::Event;
using zarn::detail::sim::EventBuffers;
using zarn::detail::sim::Node;
using zarn::detail::sim::TiView;
using zarn::detail::sim::VarSettings;

// The pattern-check term on a 1 x 4 training image and a 1 x 4 simulation grid: node 1 is
// simulated with its neighbours at nodes 0 and 2 (lags -1 and +1).
struct TermBench {
  SimInputFixture fx{GridShape{4, 1, 1}, 1, GridShape{4, 1, 1}};
  std::vector<int> tiLabel{0, 0, 0, 0};
  int classStart[3] = {1, 2, 3};  // label 1: class 0, label 2: class 1
  int simLabel[4] = {-1, -1, -1, -1}, simClass[4] = {-1, -1, -1, -1};
  int simMax[1] = {7};
  int *tiLabelRow[1] = {nullptr}, *tiStartRow[1] = {classStart};
  int **tiRefLabel[1] = {tiLabelRow}, **tiRefStart[1] = {tiStartRow};
  int *labelMap[1] = {simLabel}, *classMap[1] = {simClass};
  TiView ti;
  VarSettings var;
  real distance[2] = {1.0, 1.0};
  ZARN_SEARCHNEIGHBORHOOD sn;
  int indexOfVar[1] = {0};
  CoreContext cx;
  EventBuffers buf;
  Event ev;
  ConnectivityTerms terms;
  Node nd;

  explicit TermBench(real threshold, real deactivation = 0.0) {
    setConnectivity(fx.in, 0, 3, CONNECT_FACE, categoryClasses(2), threshold, deactivation);
    tiLabelRow[0] = tiLabel.data();
    ti.nx = 4;
    ti.ny = ti.nz = 1;
    ti.nxy = ti.nxyz = 4;
    cx.grid.nvar = 1;
    cx.grid.nx = cx.grid.nxy = cx.grid.nxyz = 4;
    cx.grid.ny = cx.grid.nz = 1;
    cx.ti = &ti;
    cx.nti = 1;
    cx.var = &var;
    ZARNInitSearchNeighborhood(&sn);
    sn.size = 2;
    sn.distance = distance;
    cx.nb.sn = &sn;
    cx.nb.indexOfVar = indexOfVar;
    EXPECT_EQ(buf.alloc(1, 4, &ev), 0);
    ev.varStart[0] = 0;
    ev.varStart[1] = 2;
    ev.offset[0] = ev.lagX[0] = -1;
    ev.offset[1] = ev.lagX[1] = 1;
    for (int k = 0; k < 2; k++) ev.lagY[k] = ev.lagZ[k] = 0;
    EXPECT_EQ(terms.init(&fx.in, cx, ev, ConnectivityLabels{tiRefLabel, tiRefStart, simMax, labelMap, classMap}), 0);
    nd.i = 1;
    nd.t = 0;
  }
  // Gathers the event with the two neighbours labelled a and b (class c), the event being
  // completed by its second entry.
  void gather(int a, int b, int c = 0) {
    simLabel[0] = a;
    simLabel[2] = b;
    simClass[0] = simClass[2] = c;
    terms.beginGather(nd, 0);
    terms.onSlot(nd, 0, 0, 0, 0);
    terms.onSlot(nd, 0, 1, 1, 2);
    terms.onComplete(nd, 0, 1);
    terms.endGather(nd, 0);
  }
  real candidateError(int m) {
    real e = 0.0;
    terms.afterDistance(nd, 0, m, e);
    return e;
  }
  void paste(int m, bool fallback) {
    nd.m = m;
    nd.fallback = fallback;
    terms.onPaste(nd, 0, 1.0);
  }
};

// One mismatching pair of two weighs 2 / (threshold 2 1): with threshold 0.5 the error is
// max(0, 2 - 1) = 1; labels 0 count as equal labels.
TEST(ConnectivityTerm, PairMismatches) {
  struct Case {
    int simA, simB, tiA, tiB;
    real error;
  } cases[] = {
      {3, 3, 1, 1, 0.0}, {3, 3, 1, 2, 1.0}, {3, 8, 1, 1, 1.0}, {3, 8, 1, 2, 0.0}, {0, 0, 0, 0, 0.0},
      {0, 0, 0, 1, 1.0}, {0, 3, 0, 1, 0.0},
  };
  for (const Case &c : cases) {
    TermBench b(0.5);
    b.tiLabel = {c.tiA, 9, c.tiB, 9};
    b.tiLabelRow[0] = b.tiLabel.data();
    b.gather(c.simA, c.simB);
    EXPECT_EQ(b.candidateError(1), c.error) << c.simA << " " << c.simB << " / " << c.tiA << " " << c.tiB;
  }
  // threshold 1: the single pair never costs anything
  TermBench b(1.0);
  b.tiLabel = {1, 9, 2, 9};
  b.tiLabelRow[0] = b.tiLabel.data();
  b.gather(3, 3);
  EXPECT_EQ(b.candidateError(1), 0.0);
}

// The pasted node takes the label of the first recorded neighbour of its class whose training
// image label matches, else the next label; label 0 in the image gives 0.
TEST(ConnectivityTerm, LabelsAtThePaste) {
  struct Case {
    std::vector<int> tiLabel;
    int m;
    bool fallback;
    int label, cls, labelMax;
  } cases[] = {
      {{1, 1, 2, 0}, 1, false, 3, 0, 7},  // neighbour at node 0 shares geobody 1
      {{2, 1, 1, 0}, 1, false, 5, 0, 7},  // neighbour at node 2 does
      {{2, 1, 2, 0}, 1, false, 8, 0, 8},  // none does: the next label
      {{1, 0, 1, 0}, 1, false, 0, -1, 7},  // outside every labelled class
      {{1, 2, 1, 2}, 1, false, 8, 1, 8},  // class 1: the class-0 neighbours do not count
      {{1, 2, 1, 1}, 0, true, 8, 0, 8},   // random node 0: the left look-up lies outside the image
      {{1, 1, 2, 1}, 3, true, 8, 0, 8},   // random node 3: the right look-up does
      {{1, 1, 1, 1}, 3, true, 3, 0, 7},   // the left one still matches
  };
  for (const Case &c : cases) {
    TermBench b(0.5);
    b.tiLabel = c.tiLabel;
    b.tiLabelRow[0] = b.tiLabel.data();
    b.gather(3, 5);
    b.paste(c.m, c.fallback);
    EXPECT_EQ(b.simLabel[1], c.label) << "case with m " << c.m;
    EXPECT_EQ(b.simClass[1], c.cls) << "case with m " << c.m;
    EXPECT_EQ(b.simMax[0], c.labelMax) << "case with m " << c.m;
  }
}

// Unknown neighbours (-1) are not recorded; an event completed closer than the deactivation
// distance records nothing: no term and no label.
TEST(ConnectivityTerm, UnknownNeighboursAndDeactivation) {
  TermBench b(0.5);
  b.tiLabel = {1, 1, 2, 0};
  b.tiLabelRow[0] = b.tiLabel.data();
  b.gather(-1, 3);
  EXPECT_EQ(b.candidateError(1), 0.0);  // a single neighbour forms no pair
  b.paste(1, false);
  EXPECT_EQ(b.simLabel[1], 8);  // node 2 (label 3) lies in geobody 2, the node in 1

  TermBench d(0.5, 1.5);
  d.tiLabel = {1, 1, 2, 0};
  d.tiLabelRow[0] = d.tiLabel.data();
  d.gather(3, 3);
  EXPECT_EQ(d.candidateError(1), 0.0);
  d.paste(1, false);
  EXPECT_EQ(d.simLabel[1], -1);
  EXPECT_EQ(d.simClass[1], -1);
  EXPECT_EQ(d.simMax[0], 7);
}

// A term that was never initialised (a run without the check) touches nothing.
TEST(ConnectivityTerm, UninitialisedTermDoesNothing) {
  ConnectivityTerms terms;
  Node nd;
  real e = 0.25;
  terms.beginGather(nd, 0);
  terms.onSlot(nd, 0, 0, 0, 0);
  EXPECT_FALSE(terms.onComplete(nd, 0, 0));
  terms.endGather(nd, 0);
  terms.afterDistance(nd, 0, 0, e);
  terms.onPaste(nd, 0, 1.0);
  EXPECT_EQ(e, 0.25);
}

}  // namespace
