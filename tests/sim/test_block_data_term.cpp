// The block-data term on its own: activation by the informed proportion, the term of each
// active block, the early drop, and the sums and counts of the paste.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "sim/constraint_fixture.hpp"
#include "nodecore/term_block_data.hpp"

using namespace zarn::detail::sim;

namespace {

// A 4-node grid: block 0 holds nodes 0 and 1 (node 1 informed with 0.4), block 1 nodes 0, 2
// and 3; targets 0.5 and 0.2, tolerances below / above 0.02 / 0.05 and 0.1 / 0.1, spreads 0.1
// and 0.2. The training image holds the candidate values.
struct BlockCase {
  std::vector<real> val = {ZARN_MISSING_VALUE, 0.4, ZARN_MISSING_VALUE, ZARN_MISSING_VALUE};
  std::vector<int> status = {1, 0, 1, 1};
  std::vector<real> tiVal = {0.8, 0.6, 0.45, 0.0};
  std::vector<int> tiMissing = {0};
  TiView tv;
  std::vector<real> target = {0.5, 0.2}, low = {0.02, 0.1}, high = {0.05, 0.1}, sum = {0.4, 0.0}, sd = {0.1, 0.2};
  std::vector<int> count = {1, 0}, start = {0, 2, 3, 4, 5}, list = {0, 1, 0, 1, 1};
  real *targetRow[1] = {target.data()}, *lowRow[1] = {low.data()}, *highRow[1] = {high.data()};
  real *sumRow[1] = {sum.data()}, *sdRow[1] = {sd.data()};
  real **lowTable[1] = {lowRow}, **highTable[1] = {highRow}, **sdTable[1] = {sdRow};
  int *countRow[1] = {count.data()}, *startRow[1] = {start.data()}, *listRow[1] = {list.data()};
  ZARN_SIMINPUT in;
  VarSettings vs;
  Event ev;
  CoreContext cx;
  BlockDataTerm term;
  Node nd;

  explicit BlockCase(real propMax1 = 1.0) {
    ZARNInitSimInput(&in);
    in.nvar = 1;
    in.blockData = ztest::filledArray(1, ZARN_BLOCKDATA());
    ZARNInitBlockData(&in.blockData[0]);
    ztest::blockData(in, 0, {{{{0, 0, 0}, {1, 0, 0}}, 0.0, 0.0}, {{{0, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0.0, 0.0}});
    in.blockData[0].activatePropMax[1] = propMax1;
    tv.val = tiVal.data();
    tv.nx = tv.nxy = tv.nxyz = 4;
    tv.ny = tv.nz = 1;
    tv.missingCount = tiMissing.data();
    cx.grid = SimGridView{val.data(), status.data(), 4, 1, 1, 4, 4, 1};
    cx.ti = &tv;
    cx.nti = 1;
    cx.var = &vs;
    BlockArrays a{targetRow, lowTable, highTable, sumRow, countRow, startRow, listRow, sdTable, nullptr};
    EXPECT_EQ(term.init(cx, ev, in.blockData, a), 0);
    term.prepareNode(nd);
  }
  ~BlockCase() { ZARNFreeSimInput(&in); }
  bool error(int m, real best, real &e) {
    e = 0.0;
    return term.beforeDistance(nd, 0, m, 0.0, e, best);
  }
};

TEST(BlockDataTerm, TermsOfTheActiveBlocks) {
  BlockCase c;
  real e;
  // candidate 0.8: block 0 mean 0.6 (x = 0.1 above, c = 0.05, weight 2 / 0.01), block 1 mean
  // 0.8 (x = 0.6, c = 0.1, weight 1 / 0.04)
  const double g0 = exp(-0.5 * 200.0 * (0.0025 - 0.01)), g1 = exp(-0.5 * 25.0 * (0.01 - 0.36));
  ASSERT_TRUE(c.error(0, 1e25, e));
  EXPECT_NEAR(e, (g0 - 1.0) + (g1 - 1.0), 1e-9);
  // the first term that passes the best drops the candidate
  EXPECT_FALSE(c.error(0, 2.0, e));
  // candidate 0.45 for block 0 alone: mean 0.425, x = -0.075 below, c = 0.02
  BlockCase d(0.3);  // block 1 inactive: 1 / 3 of it informed after the node is above 0.3
  ASSERT_TRUE(d.error(2, 1e25, e));
  EXPECT_NEAR(e, exp(-0.5 * 200.0 * (0.0004 - 0.075 * 0.075)) - 1.0, 1e-9);
  // candidate 0.6: block 0 mean 0.5, on the target: nothing added
  ASSERT_TRUE(d.error(1, 1e25, e));
  EXPECT_EQ(e, 0.0);
}

TEST(BlockDataTerm, PasteUpdatesEveryBlockOfTheNode) {
  BlockCase c(0.3);
  c.term.onPaste(c.nd, 0, 0.7);
  EXPECT_DOUBLE_EQ(c.sum[0], 1.1);
  EXPECT_DOUBLE_EQ(c.sum[1], 0.7);
  EXPECT_EQ(c.count[0], 2);
  EXPECT_EQ(c.count[1], 1);
}

}  // namespace
