// The moving average over a search neighbourhood: a hand-built neighbourhood, weights that
// leave nothing to average, the indicator mode, and the OpenMP form against the serial one bit
// for bit with its progress lines.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/moving_average_fixture.hpp"
#include "neighbourhood/neighborhood_average.h"

namespace {

using namespace avgtest;

// A hand-built neighbourhood owning its arrays.
struct Neighbourhood {
  // The vectors own the storage that sn points into, so an instance must outlive each call given
  // its sn, and the vectors must not be resized after construction. A copied instance would still
  // point into the arrays of the original.
  std::vector<int> ix, iy, iz;
  std::vector<real> weight;
  ZARN_SEARCHNEIGHBORHOOD sn;
  // The four lists must have equal length, because size is taken from x alone.
  Neighbourhood(std::vector<int> x, std::vector<int> y, std::vector<int> z, std::vector<real> w)
      : ix(x), iy(y), iz(z), weight(w) {
    // Clears the fields that are not set below, so none of them holds an indeterminate value.
    memset(&sn, 0, sizeof sn);
    sn.size = (int)ix.size();
    // The pointers come from the members, since the parameters die when the constructor returns.
    sn.ix = ix.data();
    sn.iy = iy.data();
    sn.iz = iz.data();
    sn.weight = weight.data();
  }
};

TEST(MovingSearchNeighborhoodAverage, ThreeNodeNeighbourhood) {
  Neighbourhood nb({0, -1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
  Image in, out;
  makeImage(&in, 6, 1, 1, {3, 6, 9, MISS, 1, 2});
  ASSERT_EQ(ZARNMovingSearchNeighborhoodAverageImage(&nb.sn, &in, &out, FALSE, 0, FALSE), 0);
  // Offsets that leave the grid or hit a missing node drop out of the mean: node 0 gives (3 + 6) /
  // 2 = 4.5 and node 2 gives (9 + 6) / 2 = 7.5. Node 3 is itself missing and stays so, although
  // its neighbours 9 and 1 hold values.
  expectValues(values(&out), {4.5, 6, 7.5, MISS, 1.5, 1.5}, "mean of three");
  EXPECT_STREQ(out->varName[0], "var0_moving_sn_avg");
  EXPECT_EQ(ZARNCmpGrid(out->grid, in->grid), 0);

  // Indicator of 1: a missing neighbour is left out of both sums.
  Image cat, ind;
  makeImage(&cat, 6, 1, 1, {1, 0, 1, MISS, 1, 2});
  ASSERT_EQ(ZARNMovingSearchNeighborhoodAverageImage(&nb.sn, &cat, &ind, TRUE, 1.0, FALSE), 0);
  // Values become 1 where they equal 1 and 0 elsewhere. Node 1 gives (0 + 1 + 1) / 3, and at node
  // 4 the neighbour 2 counts as 0, giving (1 + 0) / 2.
  expectValues(values(&ind), {0.5, 2.0 / 3, 0.5, MISS, 0.5, 0.5}, "indicator");
}

TEST(MovingSearchNeighborhoodAverage, NoWeightGivesMissing) {
  Image in;
  makeImage(&in, 4, 1, 1, {1, 2, MISS, 4});
  Neighbourhood empty({}, {}, {}, {});
  Neighbourhood zeroOwn({0, 2}, {0, 0}, {0, 0}, {0.0, 1.0});
  // Here 0 selects the serial form and 2 is the thread count of the OpenMP form.
  for (int nth : {0, 2}) {
    Image a, b;
    ASSERT_EQ(nth ? ZARNOMPMovingSearchNeighborhoodAverageImage(&empty.sn, &in, &a, FALSE, 0, FALSE, nth)
                  : ZARNMovingSearchNeighborhoodAverageImage(&empty.sn, &in, &a, FALSE, 0, FALSE),
              0);
    expectValues(values(&a), {MISS, MISS, MISS, MISS}, "empty neighbourhood");
    // Own weight 0, the other entry outside the grid or on a missing node: no weight left.
    ASSERT_EQ(nth ? ZARNOMPMovingSearchNeighborhoodAverageImage(&zeroOwn.sn, &in, &b, FALSE, 0, FALSE, nth)
                  : ZARNMovingSearchNeighborhoodAverageImage(&zeroOwn.sn, &in, &b, FALSE, 0, FALSE),
              0);
    // Only node 1 reaches a value, the 4 at node 3.
    expectValues(values(&b), {MISS, 4, MISS, MISS}, "zero weights");
  }
  Image bad;
  EXPECT_EQ(ZARNMovingSearchNeighborhoodAverageImage(nullptr, &in, &bad, FALSE, 0, FALSE), -20);
  EXPECT_EQ(ZARNOMPMovingSearchNeighborhoodAverageImage(&empty.sn, &in, &bad, FALSE, 0, FALSE, 0), -99);
  // A refused call leaves the output image without a grid.
  EXPECT_EQ(bad->grid, nullptr);
}

TEST(MovingSearchNeighborhoodAverage, OpenMPFormEqualsSerialAndProgressLines) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<real> u(0.0, 3.0);
  const int nx = 9, ny = 7, nz = 4, nvar = 2;
  std::vector<real> v((size_t)nx * ny * nz * nvar);
  // About 13 % of the values are missing; the others are 0, 1 or 2, so the indicator of 1 finds
  // exact matches.
  for (real &x : v) x = u(gen) < 0.4 ? MISS : floor(u(gen));
  std::vector<int> ix, iy, iz;
  std::vector<real> w;
  for (int dz = -1; dz <= 1; dz++)
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -3; dx <= 3; dx++) {
        ix.push_back(dx);
        iy.push_back(dy);
        iz.push_back(dz);
        // Most of these weights are inexact in binary, so adding the terms in another order could
        // change the last bits.
        w.push_back(1.0 / (1.0 + dx * dx + dy * dy + dz * dz));
      }
  Neighbourhood nb(ix, iy, iz, w);
  Image in;
  makeImage(&in, nx, ny, nz, v, nvar, 1.0, 0.5, 2.0);
  for (BOOLEAN indicator : {FALSE, TRUE}) {
    Image ref;
    testing::internal::CaptureStdout();
    ASSERT_EQ(ZARNMovingSearchNeighborhoodAverageImage(&nb.sn, &in, &ref, indicator, 1.0, TRUE), 0);
    std::string serialText = testing::internal::GetCapturedStdout();
    // Each progress line has 32 characters, its percentage padded to three places. A space sorts
    // before the digits, so comparing the lines as text below also compares the percentages.
    EXPECT_EQ(serialText.substr(0, 32), "Computing moving average:   0 %\n");
    EXPECT_EQ(serialText.substr(serialText.size() - 32), "Computing moving average: 100 %\n");
    EXPECT_EQ(serialText.size() % 32, 0u);
    // Never the same percentage twice.
    for (size_t a = 0; a + 32 < serialText.size(); a += 32)
      EXPECT_LT(serialText.substr(a, 32), serialText.substr(a + 32, 32));
    for (int nth : {1, 2, 7}) {
      Image par;
      testing::internal::CaptureStdout();
      ASSERT_EQ(ZARNOMPMovingSearchNeighborhoodAverageImage(&nb.sn, &in, &par, indicator, 1.0, TRUE, nth), 0);
      std::string text = testing::internal::GetCapturedStdout();
      EXPECT_EQ(text.substr(text.size() - 32), "Computing moving average: 100 %\n");
      expectSameBits(values(&par), values(&ref), "sn average nth " + std::to_string(nth));
    }
  }
}

// Thread counts outside 1 .. 1024 are refused before any argument is read.
TEST(MovingSearchNeighborhoodAverage, ThreadCountsOutsideTheRangeAreRefused) {
  // 0 and 1025 sit just outside the accepted range.
  for (int nth : {0, -1, INT_MIN, 1025, INT_MAX})
    EXPECT_EQ(ZARNOMPMovingSearchNeighborhoodAverageImage(nullptr, nullptr, nullptr, 0, 0, 0, nth), nth < 1 ? -99 : -98)
        << nth;
}

}  // namespace
