// Category ordering by transition counts: counting against a direct pair loop, the check
// codes, refused index entries, the chain on hand-made counts, several grids, and the OpenMP
// forms against the serial ones.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "analysis/zarn_analysis.h"

namespace {

// Checks how neighbouring category indices are counted into a matrix and how those counts become a
// category order. Counts holds a matrix in the row-pointer form the tools take, and naiveCounts
// gives the reference for it. For the ordering, orderOf chooses between the four entry points by
// number of grids and thread count, and addPairs builds grids whose counts are known by hand.
// Index -1 stands for a missing cell throughout.
typedef std::vector<int> Ints;

// A contiguous nvalue x nvalue count matrix with its row pointers.
struct Counts {
  int n;
  Ints data;
  std::vector<int *> rows;
  explicit Counts(int n_) : n(n_), data((size_t)n_ * n_, 0), rows(n_) {}
  // The row pointers are rebuilt on each call because a copied Counts would otherwise still point
  // into the data of its source. Take the pointers again after copying or resizing.
  int **m() {
    for (int i = 0; i < n; i++) rows[i] = data.data() + (size_t)i * n;
    return rows.data();
  }
  int at(int a, int b) const { return data[(size_t)a * n + b]; }
};

// Direct pair loop over the grid.
Counts naiveCounts(int nx, int ny, int nz, const Ints &cat, int nvalue, const bool (&check)[3]) {
  Counts c(nvalue);
  for (int z = 0; z < nz; z++)
    for (int y = 0; y < ny; y++)
      for (int x = 0; x < nx; x++) {
        const int p = x + nx * (y + ny * z);
        // -1 marks a neighbour outside the grid. On the 7 x 5 x 4 grid, cell 6 ends its row, so
        // next is {-1, 13, 41}. Looking forward only visits each adjacent pair once, with the
        // lower cell's category as row and the neighbour's as column, so the matrix is directed.
        const int next[3] = {x + 1 < nx ? p + 1 : -1, y + 1 < ny ? p + nx : -1, z + 1 < nz ? p + nx * ny : -1};
        for (int a = 0; a < 3; a++)
          if (check[a] && next[a] >= 0 && cat[p] != -1 && cat[next[a]] != -1) c.data[cat[p] * nvalue + cat[next[a]]]++;
      }
  return c;
}

// The fixed seed makes the grid repeatable. A category is drawn only for cells that are not
// missing, so changing the missing share shifts the later draws too.
Ints randomIndices(int n, int nvalue, unsigned seed, double missing = 0.1) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> v(0, nvalue - 1);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Ints cat(n);
  for (int &c : cat) c = u(gen) < missing ? -1 : v(gen);
  return cat;
}

TEST(TransitionMatrix, CountsEqualDirectPairLoopAndAccumulate) {
  const int nx = 7, ny = 5, nz = 4, nvalue = 4;
  Ints cat = randomIndices(nx * ny * nz, nvalue, 3);
  const bool combos[][3] = {{true, true, true}, {true, false, false}, {false, true, true}, {false, false, false}};
  for (const auto &chk : combos) {
    Counts c(nvalue);
    // The matrix is not cleared between the two calls, so the second must leave exactly twice the
    // reference: the tool adds to what it finds.
    for (int rep = 1; rep <= 2; rep++) {
      ASSERT_EQ(ZARNUpdateTransitionMatrix(nx, ny, nz, cat.data(), c.m(), chk[0], chk[1], chk[2]), 0);
      Counts ref = naiveCounts(nx, ny, nz, cat, nvalue, chk);
      for (size_t i = 0; i < ref.data.size(); i++) EXPECT_EQ(c.data[i], rep * ref.data[i]);
    }
    // Thread t counts into its own matrix; their sum is the serial count.
    for (int nth : {1, 2, 3, 7, 8}) {
      // The vector is filled with copies before the pointers are collected and does not grow
      // afterwards, so the addresses in ptr stay valid. With 7 or 8 threads there are more threads
      // than the 4 layers of the grid.
      std::vector<Counts> per(nth, Counts(nvalue));
      std::vector<int **> ptr;
      for (Counts &m : per) ptr.push_back(m.m());
      ASSERT_EQ(ZARNOMPUpdateTransitionMatrix(nx, ny, nz, cat.data(), ptr.data(), chk[0], chk[1], chk[2], nth), 0);
      Counts sum(nvalue);
      for (Counts &m : per)
        for (size_t i = 0; i < sum.data.size(); i++) sum.data[i] += m.data[i];
      EXPECT_EQ(sum.data, naiveCounts(nx, ny, nz, cat, nvalue, chk).data) << nth;
    }
  }
  // Two cells (0, 1) along x count [0][1] only.
  Counts two(2);
  Ints pair = {0, 1};
  ASSERT_EQ(ZARNUpdateTransitionMatrix(2, 1, 1, pair.data(), two.m(), 1, 0, 0), 0);
  EXPECT_EQ(two.data, (Ints{0, 1, 0, 0}));
}

// Runs each case through the serial form and the one-thread OpenMP form, expecting the same code
// from both. A raised check on an axis with fewer than two cells gives -4400, -4401 or -4402 for
// x, y or z. The refused entry sits at cell 3, after the countable x pair of cells 0 and 1, so an
// untouched matrix means that pair was not left counted either.
TEST(TransitionMatrix, CheckCodesAndRefusedEntriesLeaveTheMatrixUntouched) {
  Ints cat = {0, 1, 1, 0, 2, 2, 1, 0};  // 2 x 2 x 2
  struct Case {
    int nx, ny, nz;
    bool cx, cy, cz;
    int bad;  // entry written at cell 3, 0 for none
    int rc;
  } cases[] = {
      {2, 2, 1, true, true, true, 0, -4402},   {1, 4, 2, true, true, true, 0, -4400},
      {2, 1, 4, false, true, false, 0, -4401}, {2, 2, 2, true, false, false, -2, -1100},
      {2, 2, 2, false, false, false, -2, 0},   // nothing counted, nothing read
      {0, 2, 2, true, false, false, 0, -4400},
  };
  for (const Case &c : cases) {
    Ints in = cat;
    if (c.bad) in[3] = c.bad;
    Counts m(3);
    // Starting from 5 rather than 0 exposes a tool that clears the matrix as well as one that adds
    // to it.
    m.data.assign(9, 5);
    EXPECT_EQ(ZARNUpdateTransitionMatrix(c.nx, c.ny, c.nz, in.data(), m.m(), c.cx, c.cy, c.cz), c.rc);
    EXPECT_EQ(m.data, Ints(9, 5));
    int **one[1] = {m.m()};
    EXPECT_EQ(ZARNOMPUpdateTransitionMatrix(c.nx, c.ny, c.nz, in.data(), one, c.cx, c.cy, c.cz, 1), c.rc);
    EXPECT_EQ(m.data, Ints(9, 5));
  }
}

struct Order {
  int rc;
  Ints order, newIndex;
};

// nth 0 selects the serial form, and a list of one grid selects the single-image form. Each grid
// is one row along x, so only the x check can be raised. The outputs start at -9 to reveal whether
// they were written, and they keep one element when nvalue is 0 so that a real array is still
// passed.
Order orderOf(int nvalue, std::vector<Ints> grids, std::vector<int> nx, int nth, bool checkX = true) {
  Order o{0, Ints(nvalue > 0 ? nvalue : 1, -9), Ints(nvalue > 0 ? nvalue : 1, -9)};
  std::vector<int *> ptr;
  for (Ints &g : grids) ptr.push_back(g.data());
  Ints ny(grids.size(), 1), nz(grids.size(), 1);
  const int n = (int)grids.size();
  if (n == 1) {
    o.rc = nth == 0 ? ZARNGetImageOneVarNewValueIndexOrder(nx[0], 1, 1, nvalue, ptr[0], o.newIndex.data(),
                                                           o.order.data(), checkX, 0, 0)
                    : ZARNOMPGetImageOneVarNewValueIndexOrder(nx[0], 1, 1, nvalue, ptr[0], o.newIndex.data(),
                                                              o.order.data(), checkX, 0, 0, nth);
  } else {
    o.rc = nth == 0 ? ZARNGetNImageOneVarNewValueIndexOrder(n, nx.data(), ny.data(), nz.data(), nvalue, ptr.data(),
                                                            o.newIndex.data(), o.order.data(), checkX, 0, 0)
                    : ZARNOMPGetNImageOneVarNewValueIndexOrder(n, nx.data(), ny.data(), nz.data(), nvalue, ptr.data(),
                                                               o.newIndex.data(), o.order.data(), checkX, 0, 0, nth);
  }
  return o;
}

// Grids of two cells along x, each adding one count to the undirected pair it holds.
void addPairs(std::vector<Ints> &grids, std::vector<int> &nx, int a, int b, int count) {
  for (int i = 0; i < count; i++) {
    grids.push_back(i % 2 ? Ints{a, b} : Ints{b, a});
    nx.push_back(2);
  }
}

// The expected chains start from the strongest pair, smaller index on the left, and then attach
// the category with the highest count to either end. With 0-2 at 10, 1-2 at 5 and 0-1 at 1, the
// chain starts as 0, 2 and category 1 joins at the right because 5 beats 1, giving {0, 2, 1}.
// newIndex is the inverse: order {2, 0, 1} puts category 2 at place 0, 0 at 1 and 1 at 2, hence
// {1, 2, 0}.
TEST(CategoryOrder, ChainsOnHandMadeCounts) {
  struct Case {
    const char *what;
    int nvalue;
    std::vector<std::array<int, 3>> pairs;  // a, b, undirected count
    Ints order, newIndex;
  } cases[] = {
      {"no counts", 4, {}, {3, 2, 0, 1}, {2, 3, 1, 0}},
      {"no counts, six categories", 6, {}, {5, 4, 3, 2, 0, 1}, {4, 5, 3, 2, 1, 0}},
      {"two categories", 2, {{1, 0, 7}}, {0, 1}, {0, 1}},
      {"strongest pair first, then the right end", 3, {{0, 1, 1}, {0, 2, 10}, {1, 2, 5}}, {0, 2, 1}, {0, 2, 1}},
      {"equal counts: the left end wins the tie", 3, {{0, 1, 3}, {0, 2, 3}, {1, 2, 3}}, {2, 0, 1}, {1, 2, 0}},
      {"strongest pair (1, 3), then 0 and 2 at the left end", 4, {{3, 1, 9}, {1, 0, 8}, {0, 2, 7}, {3, 2, 1}},
       {2, 0, 1, 3}, {1, 2, 0, 3}},
  };
  for (const Case &c : cases) {
    std::vector<Ints> grids;
    std::vector<int> nx;
    for (auto &p : c.pairs) addPairs(grids, nx, p[0], p[1], p[2]);
    // A grid of missing values pads the list so that the several-grid form is used.
    grids.push_back(Ints{-1, -1});
    nx.push_back(2);
    // The second padding grid matters when pairs is empty: with one grid alone, orderOf would take
    // its single-image branch.
    grids.push_back(Ints{-1, -1});
    nx.push_back(2);
    for (int nth : {0, 1, 3}) {
      Order o = orderOf(c.nvalue, grids, nx, nth);
      ASSERT_EQ(o.rc, 0) << c.what;
      EXPECT_EQ(o.order, c.order) << c.what << " threads " << nth;
      EXPECT_EQ(o.newIndex, c.newIndex) << c.what << " threads " << nth;
    }
  }
  // One category, and no counted axis.
  Order one = orderOf(1, {Ints{0, 0, 0}}, {3}, 0);
  EXPECT_EQ(one.rc, 0);
  EXPECT_EQ(one.order, Ints{0});
  EXPECT_EQ(one.newIndex, Ints{0});
  // The grid does hold neighbouring pairs, but with the x check off none is counted, so the result
  // is the chain of the "no counts" case.
  Order none = orderOf(4, {Ints{0, 1, 2, 3}}, {4}, 2, false);
  EXPECT_EQ(none.order, (Ints{3, 2, 0, 1}));
}

TEST(CategoryOrder, CodesOfTheOrderingForms) {
  for (int nth : {0, 2}) {
    // No category: the count matrix cannot be allocated.
    EXPECT_EQ(orderOf(0, {Ints{-1, -1}}, {2}, nth).rc, nth == 0 ? -7 : -9);
    // An entry at or beyond the number of categories, or below -1, is refused.
    Order o = orderOf(3, {Ints{0, 3, 1}}, {3}, nth);
    EXPECT_EQ(o.rc, -1100);
    // The -9 fill survives, so a refused grid leaves the order array unwritten.
    EXPECT_EQ(o.order, Ints(3, -9));
    EXPECT_EQ(orderOf(3, {Ints{0, 1}, Ints{2, -4}}, {2, 2}, nth).rc, -1100);
    // A grid with nx = 1 and the x check raised fails; in the several-grid form a grid with a
    // zero dimension is skipped silently.
    EXPECT_EQ(orderOf(2, {Ints{0}}, {1}, nth).rc, -4400);
    // The empty middle grid adds nothing, and the outer two give the pair 0-2 a count of 2.
    // Category 1 has no counts, and the tie places it at the left end: {1, 0, 2}.
    Order skipped = orderOf(3, {Ints{0, 2}, Ints{}, Ints{2, 0}}, {2, 0, 2}, nth);
    EXPECT_EQ(skipped.rc, 0);
    EXPECT_EQ(skipped.order, (Ints{1, 0, 2}));
    // Unlike a zero dimension, nx = 1 in any position of the list is an error when x is checked.
    EXPECT_EQ(orderOf(3, {Ints{0, 2}, Ints{1}}, {2, 1}, nth).rc, -4400);
  }
  EXPECT_EQ(ZARNOMPGetImageOneVarNewValueIndexOrder(2, 1, 1, 2, Ints{0, 1}.data(), Ints(2).data(), Ints(2).data(),
                                                    1, 0, 0, 0),
            -9);
  // No grid: nothing written.
  Ints order(3, -9), newIndex(3, -9);
  int n = 2;
  EXPECT_EQ(ZARNGetNImageOneVarNewValueIndexOrder(0, &n, &n, &n, 3, nullptr, newIndex.data(), order.data(), 1, 0, 0), 0);
  EXPECT_EQ(ZARNOMPGetNImageOneVarNewValueIndexOrder(0, &n, &n, &n, 3, nullptr, newIndex.data(), order.data(), 1, 0, 0, 4),
            0);
  EXPECT_EQ(order, Ints(3, -9));
}

TEST(CategoryOrder, OpenMPFormsEqualSerialOnRandomGrids) {
  const int nvalue = 9;
  std::vector<Ints> cats = {randomIndices(11 * 8 * 5, nvalue, 1), randomIndices(6 * 9 * 7, nvalue, 2, 0.3)};
  int nx[2] = {11, 6}, ny[2] = {8, 9}, nz[2] = {5, 7};
  int *ptr[2] = {cats[0].data(), cats[1].data()};
  Ints so(nvalue), sn(nvalue);
  ASSERT_EQ(ZARNGetNImageOneVarNewValueIndexOrder(2, nx, ny, nz, nvalue, ptr, sn.data(), so.data(), 1, 1, 1), 0);
  Ints s1o(nvalue), s1n(nvalue);
  ASSERT_EQ(ZARNGetImageOneVarNewValueIndexOrder(11, 8, 5, nvalue, ptr[0], s1n.data(), s1o.data(), 1, 0, 1), 0);
  // This holds for each k only if the order has no repeated category, so it also proves that the
  // order is a permutation.
  for (int k = 0; k < nvalue; k++) EXPECT_EQ(sn[so[k]], k);
  // Eight threads exceed the layer count of both grids, 5 and 7, so some threads may have no layer
  // of their own.
  for (int nth : {1, 2, 3, 7, 8}) {
    Ints po(nvalue), pn(nvalue);
    ASSERT_EQ(ZARNOMPGetNImageOneVarNewValueIndexOrder(2, nx, ny, nz, nvalue, ptr, pn.data(), po.data(), 1, 1, 1, nth), 0);
    EXPECT_EQ(po, so) << nth;
    EXPECT_EQ(pn, sn) << nth;
    ASSERT_EQ(ZARNOMPGetImageOneVarNewValueIndexOrder(11, 8, 5, nvalue, ptr[0], pn.data(), po.data(), 1, 0, 1, nth), 0);
    EXPECT_EQ(po, s1o) << nth;
    EXPECT_EQ(pn, s1n) << nth;
  }
}

}  // namespace
