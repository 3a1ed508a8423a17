// Joining paths of the connectivity constraint (usages 1 and 2): the binding order of a group,
// the paths laid through a reference geobody before each realization, and whole runs of the
// serial entry point whose labelled data end up connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "connectivity_fixture.hpp"
#include "sim/sim_connectivity_internal.hpp"

using namespace ztest;

namespace {

const char *kTypeName[3] = {"6 neighbours", "18 neighbours", "26 neighbours"};

// Direction of the reference line of each connectivity type: its cells touch by a face, an
// edge, or a corner only.
void lineStep(int type, int d[3]) {
  d[0] = 1;
  d[1] = type >= 1 ? 1 : 0;
  d[2] = type >= 2 ? 1 : 0;
}

// A 16 x 16 x 16 categorical training image: background 0, a line of 1 from (0, 2, 2) along
// the direction of the type, and a few isolated cells of 2.
ZARN_IMAGE *lineImage(int type) {
  const int n = 16;
  ZARN_IMAGE *img = newImage(GridShape{n, n, n}, {"facies"}, 0.0);
  int d[3];
  lineStep(type, d);
  for (int k = 0; k < 12; k++) img->var[k * d[0] + n * (2 + k * d[1]) + n * n * (2 + k * d[2])] = 1.0;
  img->var[15 + n * 15] = 2.0;
  img->var[15 + n * 15 + n * n * 15] = 2.0;
  return img;
}

// A three-dimensional run on a 14^3 grid with the line image of the type as training image and
// reference, two data of class 1 labelled 1 ten steps apart along the line direction, and a
// datum of value 2 (same class) half-way.
struct JoinRun {
  SimInputFixture fx;
  ZARN_SIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  int a = 0, b = 0, mid = 0;
  static constexpr int n = 14;

  JoinRun(int type, int usage, int nreal) : fx(GridShape{n, n, n}, 1, GridShape{4, 4, 4}) {
    ZARNInitSimOutput(&out);
    ZARNInitProgressMonitor(&pm);
    ZARN_SIMINPUT &in = fx.in;
    fx.setTrainImages({lineImage(type)});
    snprintf(in.simImage->varName[0], ZARN_VARNAME_LENGTH, "facies");
    in.searchNeighborhoodParameters[0].rx = 3.0;
    in.searchNeighborhoodParameters[0].ry = 3.0;
    in.searchNeighborhoodParameters[0].rz = 3.0;
    in.nneighboringNode[0] = 12;
    in.distanceThreshold[0] = 0.1;
    in.maxScanFraction[0] = 0.3;
    in.seed = 17;
    in.nrealization = nreal;
    setConnectivity(in, 0, usage, (ZARN_CONNECTIVITYTYPE)type, classes({{{-0.5, 0.5}}, {{0.5, 2.5}}}));
    int d[3];
    lineStep(type, d);
    a = 2 + n * 2 + n * n * 2;
    const int step = d[0] + n * d[1] + n * n * d[2];
    b = a + 10 * step;
    mid = a + 5 * step;
    in.ndataImage = 1;
    in.dataImage = filledArray(1, ZARN_IMAGE());
    moveImage(&in.dataImage[0], newImage({n, n, n}, {"facies", "label"}, ZARN_MISSING_VALUE));
    real *v = in.dataImage[0].var, *label = v + n * n * n;
    v[a] = v[b] = 1.0;
    label[a] = label[b] = 1.0;
    v[mid] = 2.0;
  }
  ~JoinRun() { ZARNFreeSimOutput(&out); }

  int run() {
    warnings().clear();
    return ZARNSim(&fx.in, &out, &pm, recordingCallback);
  }
  const real *realization(int r) const { return out.outputSimImage->var + (size_t)r * n * n * n; }
};

// Two labelled data ten steps apart in one reference geobody are connected in every
// realization, through the datum of the same class that keeps its value.
TEST(ConnectivityJoin, LabelledDataConnectedInEveryRealization) {
  const int nreal = 4;
  for (int usage = 1; usage <= 2; usage++)
    for (int type = 0; type < 3; type++) {
      const std::string name = std::string(kTypeName[type]) + ", usage " + std::to_string(usage);
      JoinRun j(type, usage, nreal);
      ASSERT_EQ(j.run(), 0) << name;
      for (int w : warnings()) EXPECT_NE(w / 10, 5) << name << ": warning " << w;
      ASSERT_EQ(j.out.nreal, nreal);
      for (int r = 0; r < nreal; r++) {
        const real *v = j.realization(r);
        EXPECT_EQ(v[j.a], 1.0) << name;
        EXPECT_EQ(v[j.b], 1.0) << name;
        EXPECT_EQ(v[j.mid], 2.0) << name << ": the datum on the path keeps its value";
        EXPECT_TRUE(connectedBy(v, j.n, j.n, j.n, j.a, j.b, 0.5, 2.5, type)) << name << ", realization " << r;
      }
    }
}

// The report lists the label groups of a constrained variable.
TEST(ConnectivityJoin, ReportListsTheGroups) {
  ScratchDir dir;
  JoinRun j(0, 2, 1);
  const std::string reportName = dir.path + "/report.txt";
  dir.files.push_back(reportName);
  j.fx.in.outputReportFlag = TRUE;
  j.fx.in.outputReportFileName = textOf(reportName);
  ASSERT_EQ(j.run(), 0);
  FILE *f = fopen(reportName.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string text;
  char line[512];
  while (fgets(line, sizeof line, f) != nullptr) text += line;
  fclose(f);
  EXPECT_NE(text.find("   Number of conditioning data - hard data value:        3\n"
                      "   Number of conditioning data - inequality data: min value only    :        0\n"),
            std::string::npos);
  EXPECT_NE(text.find("min and max values:        0\n"
                      "   Number of group(s) of connected nodes:        1\n"
                      "                 #nodes  classId    label\n"
                      "      Group  0:       2        1        1\n"),
            std::string::npos)
      << text;
}

// The preparation and per-realization calls of the driver, on a hand-made input.
struct Joining {
  JoinRun j;
  int nxyz;
  std::vector<int> status;
  int ngroup[1] = {1};
  int start[2] = {0, 2};
  int node[2];
  int label[1] = {1};
  int cls[1] = {1};
  int *groupStart[1] = {start}, *groupNode[1] = {node}, *groupLabel[1] = {label}, *groupClass[1] = {cls};
  BOOLEAN flags[2] = {FALSE, TRUE};
  BOOLEAN *classGroupFlag[1] = {flags};
  int *tiLabel[1] = {nullptr}, *tiStart[1] = {nullptr};
  int **tiRefLabel[1] = {tiLabel}, **tiRefStart[1] = {tiStart};
  ZARN_RANDCONTEXT rc;

  Joining(int type, int usage) : j(type, usage, 1), nxyz(JoinRun::n * JoinRun::n * JoinRun::n) {
    ZARN_SIMINPUT &in = j.fx.in;
    node[0] = j.a;
    node[1] = j.b;
    status.assign((size_t)nxyz, 1);
    real *v = in.simImage->var;
    for (int k : {j.a, j.b}) {
      v[k] = 1.0;
      status[k] = 0;
    }
    v[j.mid] = 2.0;
    status[j.mid] = 0;
    EXPECT_EQ(ZARNSimPrepareConnectivityRefImage(&in, in.trainImage, classGroupFlag, nullptr, nullptr, tiRefLabel,
                                                 tiRefStart, &j.pm, recordingCallback),
              0);
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(5, &rc);
  }
  ~Joining() {
    ZARNFree(tiLabel[0]);
    ZARNFree(tiStart[0]);
  }
  int add() {
    warnings().clear();
    ZARN_SIMINPUT &in = j.fx.in;
    return ZARNSimConnectivityAddConditioningData(&in, in.trainImage, in.simImage, 0, nullptr, nullptr, tiRefLabel,
                                                  tiRefStart, ngroup, groupStart, groupNode, groupLabel, groupClass,
                                                  status.data(), &rc, &j.pm, recordingCallback);
  }
};

// Along a reference line one cell wide the path is forced: the nine nodes between the two data
// become data with the reference value, except the datum met on the way.
TEST(ConnectivityJoin, PathNodesBecomeDataWithReferenceValues) {
  for (int type = 0; type < 3; type++) {
    Joining s(type, 1);
    ASSERT_EQ(s.add(), 0) << kTypeName[type];
    EXPECT_TRUE(warnings().empty());
    int d[3];
    lineStep(type, d);
    const int step = d[0] + JoinRun::n * d[1] + JoinRun::n * JoinRun::n * d[2];
    const real *v = s.j.fx.in.simImage->var;
    int data = 0;
    for (int i = 0; i < s.nxyz; i++) data += s.status[i] == 0;
    EXPECT_EQ(data, 11) << kTypeName[type];
    for (int k = 1; k < 10; k++) {
      const int i = s.j.a + k * step;
      EXPECT_EQ(s.status[i], 0) << kTypeName[type] << " step " << k;
      EXPECT_EQ(v[i], k == 5 ? 2.0 : 1.0) << kTypeName[type] << " step " << k;
    }
  }
}

// A datum of another class on the only way blocks the path: one warning per node that could
// not be joined, and nothing is added.
TEST(ConnectivityJoin, DatumOfAnotherClassIsNeverCrossed) {
  for (int usage = 1; usage <= 2; usage++) {
    Joining s(0, usage);
    s.j.fx.in.simImage->var[s.j.mid] = 0.0;
    ASSERT_EQ(s.add(), 0);
    EXPECT_EQ(warnings(), std::vector<int>{usage == 1 ? 50 : 51});
    int data = 0;
    for (int i = 0; i < s.nxyz; i++) data += s.status[i] == 0;
    EXPECT_EQ(data, 3);
  }
}

// In a reference band three cells wide, a masked cell on the straight way is gone round: the
// path nodes are 6-connected from one datum to the other and none is masked.
TEST(ConnectivityJoin, MaskedCellIsGoneRound) {
  Joining s(0, 1);
  ZARN_SIMINPUT &in = s.j.fx.in;
  const int n = 16;
  real *ti = in.trainImage[0].var;
  for (int k = 0; k < 12; k++)
    for (int y = 1; y <= 3; y++) ti[k + n * y + n * n * 2] = 1.0;
  ZARNFree(s.tiLabel[0]);
  ZARNFree(s.tiStart[0]);
  s.tiLabel[0] = s.tiStart[0] = nullptr;
  ASSERT_EQ(ZARNSimPrepareConnectivityRefImage(&in, in.trainImage, s.classGroupFlag, nullptr, nullptr, s.tiRefLabel,
                                               s.tiRefStart, &s.j.pm, nullptr),
            0);
  in.maskImageFlag = TRUE;
  in.maskImage = newImage({JoinRun::n, JoinRun::n, JoinRun::n}, {"mask"}, 1.0);
  in.maskImage->var[s.j.mid] = 0.0;
  in.simImage->var[s.j.mid] = ZARN_MISSING_VALUE;
  s.status[s.j.mid] = 1;
  for (int seed : {5, 6, 7, 8}) {
    std::vector<int> status = s.status;
    ZARNDoubleRand(seed, &s.rc);
    ASSERT_EQ(s.add(), 0);
    EXPECT_TRUE(warnings().empty());
    EXPECT_EQ(s.status[s.j.mid], 1);
    std::vector<real> onPath(s.nxyz, 0.0);
    for (int i = 0; i < s.nxyz; i++) {
      if (s.status[i] != 0) continue;
      EXPECT_NE(in.maskImage->var[i], 0.0);
      onPath[i] = 1.0;
    }
    EXPECT_TRUE(connectedBy(onPath.data(), JoinRun::n, JoinRun::n, JoinRun::n, s.j.a, s.j.b, 0.5, 1.5, 0));
    s.status = status;
  }
}

// Neighbouring data in the reference geobody join without new data; a group of one node is
// left alone.
TEST(ConnectivityJoin, NeighboursJoinWithoutNewData) {
  Joining s(0, 2);
  s.node[1] = s.j.a + 1;
  s.status[s.j.a + 1] = 0;
  s.j.fx.in.simImage->var[s.j.a + 1] = 1.0;
  ASSERT_EQ(s.add(), 0);
  EXPECT_TRUE(warnings().empty());
  int data = 0;
  for (int i = 0; i < s.nxyz; i++) data += s.status[i] == 0;
  EXPECT_EQ(data, 4);
  s.start[1] = 1;  // a single node
  ASSERT_EQ(s.add(), 0);
  EXPECT_TRUE(warnings().empty());
}

// Step distances between two nodes for each connectivity type.
TEST(ConnectivitySort, StepDistances) {
  struct Case {
    int type, dx, dy, dz;
    int64_t d;
  } cases[] = {{1, 3, 3, 3, 5}, {1, 3, 0, 0, 3}, {1, 1, 1, 1, 2}, {1, -2, 3, 0, 3}, {0, 3, -3, 3, 9},
               {0, 0, 0, 0, 0},  {2, 3, -7, 2, 7}, {2, 1, 1, 1, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(zarn::detail::simconnect::stepDistance(c.type, c.dx, c.dy, c.dz), c.d)
        << c.type << ": " << c.dx << " " << c.dy << " " << c.dz;
}

// Binding order of usage 2: closest pair first (position order within the pair), then the
// node nearest to those ordered; equal distances go to the smaller pair code.
TEST(ConnectivitySort, ClosestPairThenNearestNode) {
  struct Case {
    int type;
    std::vector<int> x, y;  // node coordinates in a 10 x 10 grid, in group order
    std::vector<int> order;  // expected order, as indices into the group
  } cases[] = {
      {0, {0, 1, 5}, {0, 0, 0}, {0, 1, 2}},
      {0, {5, 0, 1}, {0, 0, 0}, {1, 2, 0}},
      {0, {4, 0, 2}, {0, 0, 0}, {0, 2, 1}},  // ties: (0,2) has the smaller code than (1,2)
      {0, {0, 3, 5}, {0, 3, 0}, {0, 2, 1}},  // 6 neighbours: A-C 5 first
      {1, {0, 3, 5}, {0, 3, 0}, {0, 1, 2}},  // 18 neighbours: A-B 3 first
      {0, {9, 0, 1, 2, 8}, {0, 0, 0, 0, 0}, {0, 4, 3, 2, 1}},  // (0,4) has the smallest code
  };
  for (const Case &c : cases) {
    SimInputFixture fx(GridShape{10, 10, 1});
    setConnectivity(fx.in, 0, 2, (ZARN_CONNECTIVITYTYPE)c.type, categoryClasses(2));
    const int n = (int)c.x.size();
    std::vector<int> node(n), start{0, n};
    for (int k = 0; k < n; k++) node[k] = c.x[k] + 10 * c.y[k];
    int ngroup = 1, *gs = start.data(), *gn = node.data();
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    ASSERT_EQ(ZARNSimConnectivitySortGroup(&fx.in, &ngroup, &gs, &gn, &pm, nullptr), 0);
    for (int k = 0; k < n; k++) EXPECT_EQ(node[k], c.x[c.order[k]] + 10 * c.y[c.order[k]]) << "position " << k;
    // usage 1 leaves the order as it is
    std::vector<int> before = {node[1], node[0]};
    node[0] = before[0];
    node[1] = before[1];
    fx.in.connectivity[0].connectivityConstraintUsage = 1;
    ASSERT_EQ(ZARNSimConnectivitySortGroup(&fx.in, &ngroup, &gs, &gn, &pm, nullptr), 0);
    EXPECT_EQ(node[0], before[0]);
  }
}

// The binding order against the literal procedure: all pairs sorted by (distance, code), the
// first pair, then repeatedly the first pair with exactly one marked end; random 3-D groups
// with many equal distances.
TEST(ConnectivitySort, SameOrderAsSortedPairList) {
  const int nx = 7, ny = 6, nz = 5;
  unsigned seed = 12345;
  auto draw = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 8) % (unsigned)n);
  };
  for (int type = 0; type < 3; type++)
    for (int n : {2, 3, 17, 60}) {
      std::vector<int> node;
      while ((int)node.size() < n) {
        const int k = draw(nx * ny * nz);
        bool seen = false;
        for (int q : node) seen = seen || q == k;
        if (!seen) node.push_back(k);
      }
      std::sort(node.begin(), node.end());
      // the literal procedure
      struct Pair {
        int64_t d, code;
        int i, j;
      };
      std::vector<Pair> pairs;
      for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++) {
          const int a = node[i], b = node[j];
          const int64_t d = zarn::detail::simconnect::stepDistance(
              type, a % nx - b % nx, (a / nx) % ny - (b / nx) % ny, a / (nx * ny) - b / (nx * ny));
          pairs.push_back(Pair{d, (int64_t)i * n + j, i, j});
        }
      std::sort(pairs.begin(), pairs.end(),
                [](const Pair &p, const Pair &q) { return p.d != q.d ? p.d < q.d : p.code < q.code; });
      std::vector<int> expected{node[pairs[0].i], node[pairs[0].j]};
      std::vector<char> marked(n, 0);
      marked[pairs[0].i] = marked[pairs[0].j] = 1;
      for (int k = 2; k < n; k++)
        for (size_t p = 1; p < pairs.size(); p++)
          if (marked[pairs[p].i] != marked[pairs[p].j]) {
            const int u = marked[pairs[p].i] ? pairs[p].j : pairs[p].i;
            marked[u] = 1;
            expected.push_back(node[u]);
            break;
          }
      SimInputFixture fx(GridShape{nx, ny, nz});
      setConnectivity(fx.in, 0, 2, (ZARN_CONNECTIVITYTYPE)type, categoryClasses(2));
      int ngroup = 1, start[2] = {0, n}, *gs = start, *gn = node.data();
      ZARN_PROGRESSMONITOR pm;
      ZARNInitProgressMonitor(&pm);
      ASSERT_EQ(ZARNSimConnectivitySortGroup(&fx.in, &ngroup, &gs, &gn, &pm, nullptr), 0);
      EXPECT_EQ(node, expected) << kTypeName[type] << ", " << n << " nodes";
    }
}

}  // namespace
