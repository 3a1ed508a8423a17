// Parallel helpers: thread-count check, dealing by the granted team, cache-line rows, first
// errors and ordered reductions.
#include <gtest/gtest.h>

#include <limits.h>
#include <omp.h>
#include <stdint.h>

#include <vector>

#include "core/messages.h"
#include "core/parallel.hpp"

namespace {

using namespace zarn::detail;

TEST(Parallel, ThreadCountsOutsideOneToTheMaximumAreRefused) {
  const struct {
    int nth, expected;
  } cases[] = {{1, 0}, {2, 0}, {kMaxThreads, 0}, {0, -99}, {-1, -99}, {INT_MIN, -99},
               {kMaxThreads + 1, -99}, {1 << 20, -99}, {INT_MAX, -99}};
  for (const auto &c : cases) EXPECT_EQ(checkThreads(c.nth, -99), c.expected) << c.nth;
  EXPECT_EQ(checkThreads(0, -3), -3);
}

// The thread-count codes: -99 below 1, -98 (whose text names the limit) above it.
TEST(Parallel, ThreadCountCodesTellBelowOneFromAboveTheLimit) {
  const struct {
    int nth, expected;
  } cases[] = {{1, 0}, {kMaxThreads, 0}, {0, -99}, {INT_MIN, -99}, {kMaxThreads + 1, -98}, {INT_MAX, -98}};
  for (const auto &c : cases) EXPECT_EQ(threadCountCode(c.nth), c.expected) << c.nth;
  EXPECT_STREQ(ZARNGetErrorMessage(98), "ERROR 00098: invalid number of threads (greater than 1024)\n");
}

// Times each item of [0, n) was handled by contiguous or cyclic dealing under the policy.
template <class Split>
std::vector<int> handled(const Split &split, int64_t n, bool cyclic) {
  std::vector<int> seen((size_t)n, 0);
  if (cyclic)
    split.team([&](int t, int nt) { cyclicItems(n, t, nt, [&](int64_t k) { seen[(size_t)k]++; }); });
  else
    split(n, [&](int64_t lo, int64_t hi, int) {
      for (int64_t k = lo; k < hi; k++) seen[(size_t)k]++;
    });
  return seen;
}

TEST(Parallel, EveryItemIsDealtOnceWhateverTheTeam) {
  for (bool cyclic : {false, true})
    for (int64_t n : {0, 1, 7, 100}) {
      const std::vector<int> once((size_t)n, 1);
      EXPECT_EQ(handled(SerialSplit{}, n, cyclic), once) << n;
      for (int nth : {1, 2, 3, 8, 150}) EXPECT_EQ(handled(OmpSplit{nth}, n, cyclic), once) << n;
      // Inside an active region the runtime grants a nested team of one thread only.
      const int levels = omp_get_max_active_levels();
      omp_set_max_active_levels(1);
      std::vector<int> inner;
      int granted = 0;
#pragma omp parallel num_threads(2)
      {
#pragma omp master
        {
          inner = handled(OmpSplit{4}, n, cyclic);
          OmpSplit{4}.team([&](int, int nt) { granted = nt; });
        }
      }
      omp_set_max_active_levels(levels);
      EXPECT_EQ(granted, 1);
      EXPECT_EQ(inner, once) << n << (cyclic ? " cyclic" : " blocks");
    }
}

TEST(Parallel, BlocksComeInThreadOrderWithTheRemainderFirst) {
  int64_t lo, hi, next = 0;
  for (int t = 0; t < 4; t++) {
    blockRange(10, 4, t, &lo, &hi);
    EXPECT_EQ(lo, next);
    EXPECT_EQ(hi - lo, t < 2 ? 3 : 2);
    next = hi;
  }
  EXPECT_EQ(next, 10);
}

TEST(Parallel, ThreadRowsStartOnTheirOwnCacheLines) {
  for (int64_t len : {1, 3, 8, 9, 100}) {
    ThreadRows<double> rows;
    ASSERT_EQ(rows.alloc(5, len), 0);
    for (int t = 0; t < 5; t++) {
      const uintptr_t a = (uintptr_t)rows.row(t);
      EXPECT_EQ(a % 64, 0u) << len;
      if (t > 0) {
        const uintptr_t end = (uintptr_t)(rows.row(t - 1) + len);
        EXPECT_LE((end + 63) / 64 * 64, a) << "row " << t - 1 << " runs into row " << t;
      }
    }
    rows.fill(2.5);
    for (int t = 0; t < 5; t++)
      for (int64_t i = 0; i < len; i++) ASSERT_EQ(rows.row(t)[i], 2.5);
  }
  ThreadRows<char> odd;
  ASSERT_EQ(odd.alloc(3, 1), 0);
  EXPECT_EQ((uintptr_t)odd.row(1) - (uintptr_t)odd.row(0), 64u);
}

TEST(Parallel, ThreadRowsAreAllOrNothing) {
  ThreadRows<double> rows;
  EXPECT_EQ(rows.alloc(0, 4), -3);
  EXPECT_EQ(rows.alloc(4, 0), -3);
  EXPECT_EQ(rows.alloc(-1, 4), -3);
  EXPECT_EQ(rows.alloc(INT64_MAX / 8, 2), -1);  // size overflow
  EXPECT_EQ(rows.alloc(2, INT64_MAX / 4), -1);
  EXPECT_EQ(rows.rows(), 0);
  ThreadSlots<int> slots;
  EXPECT_EQ(slots.alloc(0, 0), -3);
}

TEST(Parallel, FirstErrorInThreadOrder) {
  ThreadErrors errs;
  ASSERT_EQ(errs.alloc(4), 0);
  EXPECT_EQ(errs.first(), 0);
  errs.set(3, -1);
  errs.set(1, -7);
  errs.set(1, -8);  // a thread keeps its first failure
  EXPECT_TRUE(errs.failed(1));
  EXPECT_FALSE(errs.failed(2));
  EXPECT_EQ(errs.first(), -7);
  // Set from the threads of a region.
  ThreadErrors region;
  ASSERT_EQ(region.alloc(8), 0);
  OmpSplit{8}.team([&](int t, int) {
    if (t >= 2) region.set(t, -100 - t);
  });
  const int first = region.first();
  EXPECT_TRUE(first == 0 || first == -102) << first;  // 0 when fewer than 3 threads came
}

TEST(Parallel, TeamBarrierHoldsEveryThreadUntilTheLastArrives) {
  // Each phase every thread adds to its own slot; after the barrier each thread checks that
  // every slot reached the phase, then waits again before the next phase writes.
  const int phases = 200;
  std::vector<int> slot(8, 0);
  int wrong = 0;
  TeamBarrier barrier;
  OmpSplit{8}.team([&](int t, int nt) {
    if (t == 0) barrier.reset(nt);
#pragma omp barrier
    for (int p = 1; p <= phases; p++) {
      slot[(size_t)t] = p;
      barrier.wait();
      for (int u = 0; u < nt; u++)
        if (slot[(size_t)u] != p) {
#pragma omp atomic
          wrong++;
        }
      barrier.wait();
    }
  });
  EXPECT_EQ(wrong, 0);
}

TEST(Parallel, OrderedReductionAddsPartialsInThreadOrder) {
  // Values whose sum depends on the order of the additions.
  std::vector<double> v;
  for (int i = 0; i < 1000; i++) v.push_back(i % 3 == 0 ? 1e16 : (i % 3 == 1 ? 1.0 : -1e16));
  auto blockSum = [&](int64_t lo, int64_t hi) {
    double s = 0.0;
    for (int64_t i = lo; i < hi; i++) s += v[(size_t)i];
    return s;
  };
  auto add = [](double a, double b) { return a + b; };
  ThreadSlots<double> one;
  ASSERT_EQ(one.alloc(1, 0.0), 0);
  EXPECT_EQ(orderedReduce(SerialSplit{}, one, (int64_t)v.size(), 0.0, blockSum, add),
            blockSum(0, (int64_t)v.size()));
  for (int nth : {2, 3, 8}) {
    ThreadSlots<double> part;
    ASSERT_EQ(part.alloc(nth, 0.0), 0);
    const double got = orderedReduce(OmpSplit{nth}, part, (int64_t)v.size(), 0.0, blockSum, add);
    // The block sums of a full team (dynamic teams are off) added in thread order.
    double expected = 0.0;
    for (int t = 0; t < nth; t++) {
      int64_t lo, hi;
      blockRange((int64_t)v.size(), nth, t, &lo, &hi);
      expected += blockSum(lo, hi);
    }
    EXPECT_EQ(got, expected) << nth;
    for (int r = 0; r < 5; r++)
      EXPECT_EQ(orderedReduce(OmpSplit{nth}, part, (int64_t)v.size(), 0.0, blockSum, add), got);
  }
}

}  // namespace
