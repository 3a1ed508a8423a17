// Generator streams, seed convention and the shuffles built on it.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "core/random.h"
#include "core/random_forms.hpp"
#include "core/weighted_shuffle.hpp"
#include "test_images.hpp"

namespace {

using ztest::bitsOf;

// Checks the random generator and the shuffles against fixed reference values, against models
// written out here in integer arithmetic, and against each other. Contexts are initialised, then
// seeded by a first draw with a non-zero seed; draws with seed 0 continue the stream. To show how
// many numbers a function consumes, tests seed two contexts alike, advance one by hand and compare
// the next draw of both. Doubles are compared by their bits, since a stream or a parallel sum that
// is merely close counts as different.
#define EXPECT_BITEQ(expected, actual) EXPECT_EQ(bitsOf(expected), bitsOf(actual)) << (expected) << " vs " << (actual)
// Leaves the test at the first mismatch, which keeps the long loops from reporting thousands of
// follow-up failures. It can only be used in functions that return void.
#define ASSERT_BITEQ(expected, actual) ASSERT_EQ(bitsOf(expected), bitsOf(actual)) << (expected) << " vs " << (actual)

struct StreamCase {
  int seed;
  std::vector<double> values;  // first call uses seed, later calls seed 0
};

TEST(Random, ReferenceStreams) {
  // Seeds 1 and -1 share a stream because the sign is dropped. Seed 0 on a new context still
  // starts a stream of its own, different from that of seed 1. The smallest int is written as a
  // subtraction because 2147483648 does not fit in an int.
  const StreamCase cases[] = {
      {0, {0.16852572569570357, 0.8076891625471097, 0.6056953375081757}},
      {1, {0.3928636498925795, 0.37767837685278516, 0.783182342356487}},
      {-1, {0.3928636498925795, 0.37767837685278516, 0.783182342356487}},
      {42, {0.59073056551073, 0.7476850655572556, 0.07675470753395501}},
      {2147483647, {0.8988934594520762, 0.8663120394854507}},
      {-2147483647 - 1, {0.12323248133492905, 0.43634205717043606}},
  };
  for (const StreamCase &c : cases) {
    SCOPED_TRACE(c.seed);
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    for (size_t k = 0; k < c.values.size(); ++k) EXPECT_BITEQ(c.values[k], ZARNDoubleRand(k == 0 ? c.seed : 0, &rc));
  }
}

TEST(Random, InitClearsContext) {
  ZARN_RANDCONTEXT rc;
  memset(&rc, 0x5a, sizeof rc);
  ZARNInitRandContext(&rc);
  // A raised flag makes the first draw seed the context even when it is called with seed 0.
  EXPECT_EQ(rc.reseedFlag, 1);
  EXPECT_EQ(rc.lagIndex, 0);
  EXPECT_EQ(rc.congruentialState, 0.0);
  EXPECT_EQ(rc.congruentialIncrement, 0.0);
  EXPECT_EQ(rc.twiceModulus, 0.0);
  EXPECT_EQ(rc.fourTimesModulus, 0.0);
  for (double t : rc.lagTable) EXPECT_EQ(t, 0.0);
}

TEST(Random, SeedConvention) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  double a = ZARNDoubleRand(7, &rc);
  ZARNDoubleRand(0, &rc);
  EXPECT_BITEQ(a, ZARNDoubleRand(7, &rc));
  EXPECT_BITEQ(a, ZARNDoubleRand(-7, &rc));
  // Twice and four times the modulus 1000009711, filled in by seeding; after initialisation alone
  // they are 0.
  EXPECT_EQ(rc.twiceModulus, 2000019422.0);
  EXPECT_EQ(rc.fourTimesModulus, 4000038844.0);
  EXPECT_EQ(rc.congruentialIncrement, ldexp(1.0, -25));

  // The state before a reseed has no influence on the new stream.
  ZARN_RANDCONTEXT other;
  ZARNInitRandContext(&other);
  // Reseeds on every third draw, so this context has a long past behind it when seed 123 is given
  // to it and to a new one.
  for (int k = 0; k < 250; ++k) ZARNDoubleRand(k % 3 == 0 ? k + 11 : 0, &other);
  ZARNInitRandContext(&rc);
  for (int k = 0; k < 5; ++k) EXPECT_BITEQ(ZARNDoubleRand(k == 0 ? 123 : 0, &rc), ZARNDoubleRand(k == 0 ? 123 : 0, &other));
}

// Independent model of the draw recurrence, started from a snapshot of a
// freshly seeded context; it checks the lag-index wrap over many draws.
TEST(Random, LongStreamFollowsRecurrence) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  double first = ZARNDoubleRand(99, &rc);
  (void)first;
  int64_t T[101];
  for (int i = 0; i < 101; ++i) T[i] = int64_t(rc.lagTable[i]);
  // The congruential state is a multiple of 2^-25, so scaling by 2^25 gives an exact integer and
  // the model can run without rounding.
  int64_t k = int64_t(ldexp(rc.congruentialState, 25));
  int idx = rc.lagIndex;
  const int64_t M = 1000009711;
  for (int n = 0; n < 300; ++n) {
    int j = (idx + 37) % 101;
    // The remainder takes the sign of the dividend in C++, so M is added and the remainder taken
    // again to land in 0 to M - 1. The sum reaches about 6e9, which needs 64 bits.
    int64_t t = ((-(T[j] + 5 * T[idx])) % M + M) % M;
    T[idx] = t;
    idx = (idx + 1) % 101;
    // Zero is skipped, so the congruential part stays between 1 and 2^25 - 1.
    do k = (37 * k + 1) % (int64_t(1) << 25);
    while (k == 0);
    double u = ldexp(double(k), -25) + double(t) / double(M);
    if (u >= 1.0) u -= 1.0;
    // The tiny addend turns an exact 0, left when the two parts sum to 1, into a positive number.
    // For ordinary values it is lost in rounding: 0.5 + 1e-17 is still 0.5, and the largest double
    // below 1 does not reach 1.
    double expected = u + 1e-17;
    double got = ZARNDoubleRand(0, &rc);
    ASSERT_BITEQ(expected, got);
    ASSERT_GT(got, 0.0);
    ASSERT_LT(got, 1.0);
    ASSERT_EQ(rc.lagIndex, idx);
  }
}

// Independent model of the seeding, one Wichmann-Hill step after the other in 32-bit wrapping
// arithmetic with the library's floor, against the whole state a reseeding draw leaves and the
// state each form of the seeding leaves: seeds of either sign, the extremes, seeds whose first
// products wrap, and a spread of others.
TEST(Random, SeedingFollowsTheSteps) {
  // Reinterprets 32 bits as a signed number without an out-of-range conversion: for 0xFFFFFFFF the
  // complement is 0 and the result -1, for 0x80000000 it is -2147483648.
  auto wrap = [](uint32_t u) { return u <= uint32_t(INT32_MAX) ? int32_t(u) : -int32_t(~u) - 1; };
  // Includes values around the modulus 30269 and around the overflow limit: for 12558000 the first
  // product is 171 * 12558001 = 2147418171, which just fits, while 172 * 25116003 wraps.
  std::vector<int> seeds = {1, -1, 2, 7, 30268, 30269, -30269, 12559, 1000000, -1000000, 12558000, 2147483647,
                            -2147483647, -2147483647 - 1, 1431655765, -1431655766};
  // The unsigned product wraps modulo 2^32 and spreads the seeds over both signs. The multiplier
  // is odd, so no k here gives 0, which would not act as an explicit seed.
  for (int k = 1; k <= 3000; ++k) seeds.push_back((int)(uint32_t(k) * 2654435761u));
  for (int seed : seeds) {
    SCOPED_TRACE(seed);
    // Negating in unsigned arithmetic avoids signed overflow. The smallest int has no positive
    // counterpart and comes out unchanged, so the steps must cope with a negative start.
    int32_t a = wrap(seed < 0 ? 0u - uint32_t(seed) : uint32_t(seed));
    int32_t g = wrap(uint32_t(a) + 1u), l = wrap(2u * uint32_t(g) + 1u), h = wrap(3u * uint32_t(a) + 4u);
    double T[101], state = 0.0;
    for (int step = 1; step <= 112; ++step) {
      g = wrap(171u * uint32_t(g)) % 30269;
      l = wrap(172u * uint32_t(l)) % 30307;
      h = wrap(170u * uint32_t(h)) % 30323;
      double w = (g / 30269.0 + l / 30307.0) + h / 30323.0;
      // Floor, not truncation: after a wrapped product the remainders can be negative, and a sum
      // of -0.3 has to become 0.7.
      w = w - floor(w);
      // The first 10 steps are discarded. Step 11 fills T[0], step 111 fills T[100], and step 112
      // supplies the congruential state.
      if (step >= 11 && step <= 111) T[step - 11] = floor(1000009711.0 * w);
      if (step == 112) state = floor(33554432.0 * w) * ldexp(1.0, -25);
    }
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(seed, &rc);
    // the reseeding draw has replaced T[0] and moved the congruential part once
    const int64_t M = 1000009711;
    // With the lag index at 0 the recurrence combines entries 0 and 37, so the expected value is
    // computed from the model's table as it stood before the draw.
    ASSERT_BITEQ(double(((-(int64_t(T[37]) + 5 * int64_t(T[0]))) % M + M) % M), rc.lagTable[0]);
    for (int i = 1; i < 101; ++i) ASSERT_BITEQ(T[i], rc.lagTable[i]);
    int64_t c = int64_t(ldexp(state, 25));
    do c = (37 * c + 1) % (int64_t(1) << 25);
    while (c == 0);
    ASSERT_BITEQ(ldexp(double(c), -25), rc.congruentialState);
    // A form that this machine cannot run is skipped, so the number of forms checked depends on
    // the processor.
    for (bool wide : {false, true}) {
      if (!zarn::detail::seedFormAvailable(wide)) continue;
      SCOPED_TRACE(wide ? "wide form" : "baseline form");
      ZARN_RANDCONTEXT f;
      ZARNInitRandContext(&f);
      // Seeds without drawing, so here T[0] and the state are compared as seeded and the lag index
      // is still 0.
      zarn::detail::reseedInForm(seed, wide, &f);
      for (int i = 0; i < 101; ++i) ASSERT_BITEQ(T[i], f.lagTable[i]);
      ASSERT_BITEQ(state, f.congruentialState);
      ASSERT_EQ(f.lagIndex, 0);
      ASSERT_EQ(f.reseedFlag, 0);
    }
  }
}

TEST(Random, IntRand) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(1, &rc);
  // The draws after the first one for seed 1, scaled by 10 and cut to an integer: 0.3777 gives 3
  // and 0.7832 gives 7.
  const int expected[] = {3, 7, 8, 2, 5, 1, 0, 8, 4, 4};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(ZARNIntRand(0, 10, &rc), expected[k]) << k;
  // A non-zero seed restarts the stream inside the integer draw too.
  EXPECT_EQ(ZARNIntRand(1, 10, &rc), 3);

  // n = 0 and n = 1 always give 0 and still consume a draw each.
  ZARN_RANDCONTEXT ref;
  ZARNInitRandContext(&rc);
  ZARNInitRandContext(&ref);
  ZARNDoubleRand(5, &rc);
  ZARNDoubleRand(5, &ref);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(ZARNIntRand(0, k % 2, &rc), 0);
    ZARNDoubleRand(0, &ref);
  }
  EXPECT_BITEQ(ZARNDoubleRand(0, &ref), ZARNDoubleRand(0, &rc));
}

TEST(Random, DrawIndexFromPdf) {
  // The index is the first whose partial sum is strictly greater than the draw: 0.1 and 0.3 are
  // not above 0.3777 but 0.6 is, hence 2. If none is, the result is n - 1, which is also why n = 0
  // gives -1.
  struct Case {
    int n;
    std::vector<double> pdf;
    int index;
  };
  // After seed 1 the next draw is 0.37767837685278516.
  const Case cases[] = {
      {4, {0.1, 0.2, 0.3, 0.4}, 2},
      {1, {0.9}, 0},
      {0, {}, -1},
      {3, {0.1, 0.1, 0.0}, 2},        // partial sums never exceed the draw
      {3, {0.37767837685278516, 0.0, 0.0}, 2},  // equality is not enough
      {3, {0.5, 0.5, 9.0}, 0},
  };
  for (const Case &c : cases) {
    ZARN_RANDCONTEXT rc, ref;
    ZARNInitRandContext(&rc);
    ZARNInitRandContext(&ref);
    ZARNDoubleRand(1, &rc);
    ZARNDoubleRand(1, &ref);
    std::vector<double> pdf = c.pdf;
    // A value outside all expected results, so an index that was never written is noticed.
    int index = 12345;
    EXPECT_EQ(ZARNDrawIndexFromPdf(c.n, pdf.empty() ? nullptr : pdf.data(), &index, &rc), 0);
    EXPECT_EQ(index, c.index) << "n=" << c.n;
    ZARNDoubleRand(0, &ref);
    EXPECT_BITEQ(ZARNDoubleRand(0, &ref), ZARNDoubleRand(0, &rc));  // exactly one draw consumed
  }
}

TEST(Random, RandomizeListOfInt) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(1, &rc);
  int list[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(ZARNRandomizeListOfInt(10, list, &rc), 0);
  const int expected[10] = {8, 5, 2, 4, 0, 9, 1, 6, 7, 3};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(list[k], expected[k]);

  // n <= 1 draws nothing.
  ZARN_RANDCONTEXT ref;
  ZARNInitRandContext(&rc);
  ZARNInitRandContext(&ref);
  ZARNDoubleRand(3, &rc);
  ZARNDoubleRand(3, &ref);
  int one = 7;
  ZARNRandomizeListOfInt(1, &one, &rc);
  ZARNRandomizeListOfInt(0, nullptr, &rc);
  EXPECT_EQ(one, 7);
  EXPECT_BITEQ(ZARNDoubleRand(0, &ref), ZARNDoubleRand(0, &rc));
}

TEST(Random, WeightedShuffleReference) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(1, &rc);
  int list[4] = {0, 1, 2, 3};
  // C holds running sums, one entry more than the list, and item k has weight C[k + 1] - C[k]. The
  // first draw scales to 0.3777 * 10 = 3.78, between 3 and 6, and picks item 2. With weight 7
  // left, 0.7832 * 7 = 5.48 lies past items 0 and 1 and picks item 3.
  double C[5] = {0, 1, 3, 6, 10};
  EXPECT_EQ(ZARNRandomizeWeightedListOfInt(4, list, C, &rc), 0);
  const int expected[4] = {2, 3, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(list[k], expected[k]);
}

TEST(Random, WeightedShuffleZeroWeightsAndDrawCount) {
  // Items of weight 0 come only after every item of positive weight.
  for (int seed = 1; seed <= 200; ++seed) {
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(seed, &rc);
    int list[6] = {0, 1, 2, 3, 4, 5};
    const double w[6] = {0, 1, 0, 2, 0, 5};
    double C[7] = {0};
    for (int k = 0; k < 6; ++k) C[k + 1] = C[k] + w[k];
    ZARNRandomizeWeightedListOfInt(6, list, C, &rc);
    // Three items have positive weight (1, 3 and 5), so they must hold the first three places
    // whatever the seed.
    for (int k = 0; k < 3; ++k) EXPECT_GT(w[list[k]], 0.0) << "seed " << seed;
  }
  // n = 2 draws exactly one number; n = 1 none.
  ZARN_RANDCONTEXT rc, ref;
  ZARNInitRandContext(&rc);
  ZARNInitRandContext(&ref);
  ZARNDoubleRand(9, &rc);
  ZARNDoubleRand(9, &ref);
  int two[2] = {0, 1};
  double C2[3] = {0, 1, 2};
  ZARNRandomizeWeightedListOfInt(2, two, C2, &rc);
  int one[1] = {0};
  double C1[2] = {0, 1};
  ZARNRandomizeWeightedListOfInt(1, one, C1, &rc);
  ZARNDoubleRand(0, &ref);
  EXPECT_BITEQ(ZARNDoubleRand(0, &ref), ZARNDoubleRand(0, &rc));
  // All weights 0: positions are filled without error, every item kept once.
  int zeros[4] = {0, 1, 2, 3};
  double C0[5] = {0, 0, 0, 0, 0};
  ZARNRandomizeWeightedListOfInt(4, zeros, C0, &rc);
  int seen = 0;
  // Each value sets its own bit, so 0xf proves that 0 to 3 are all present, and with four slots
  // none can be there twice.
  for (int v : zeros) seen |= 1 << v;
  EXPECT_EQ(seen, 0xf);
}

// Serial and OpenMP weighted shuffles of n entries give the same list, sums and next draw.
void expectOmpWeightedShuffleEqualsSerial(int n, std::initializer_list<int> threads) {
  std::vector<int> list0(n);
  std::vector<double> c0(n + 1);
  ZARN_RANDCONTEXT rw;
  ZARNInitRandContext(&rw);
  ZARNDoubleRand(2024, &rw);
  c0[0] = 0.0;
  for (int k = 0; k < n; ++k) {
    list0[k] = k;
    // Every 17th weight, starting with the first, is 0 and uses no draw. Weights come from a
    // context of their own, apart from the one that drives the shuffle.
    double w = (k % 17 == 0) ? 0.0 : ZARNDoubleRand(0, &rw) * 3.7;
    c0[k + 1] = c0[k] + w;
  }
  std::vector<int> listSerial = list0;
  std::vector<double> cSerial = c0;
  ZARN_RANDCONTEXT rs;
  ZARNInitRandContext(&rs);
  ZARNDoubleRand(77, &rs);
  // The shuffle rewrites both the list and the sums, so each run works on its own copies of the
  // starting data.
  ZARNRandomizeWeightedListOfInt(n, listSerial.data(), cSerial.data(), &rs);
  const double nextSerial = ZARNDoubleRand(0, &rs);
  for (int nth : threads) {
    SCOPED_TRACE(nth);
    std::vector<int> l = list0;
    std::vector<double> c = c0;
    ZARN_RANDCONTEXT rc;
    ZARNInitRandContext(&rc);
    ZARNDoubleRand(77, &rc);
    EXPECT_EQ(ZARNOMPRandomizeWeightedListOfInt(n, l.data(), c.data(), &rc, nth), 0);
    EXPECT_EQ(l, listSerial);
    // Floating-point addition depends on its order, so equal bits mean that splitting the work
    // among threads has not changed how the sums are formed.
    for (int k = 0; k <= n; ++k) ASSERT_BITEQ(cSerial[k], c[k]);
    EXPECT_BITEQ(nextSerial, ZARNDoubleRand(0, &rc));
  }
}

TEST(Random, OmpWeightedShuffleEqualsSerial) {
  expectOmpWeightedShuffleEqualsSerial(120, {1, 2, 3, 7, 8});
}

TEST(Random, OmpWeightedShuffleRefusesThreadCountsOutsideOneTo1024) {
  int list[3] = {0, 1, 2};
  double C[4] = {0, 1, 2, 3};
  ZARN_RANDCONTEXT rc = ztest::seeded(3);
  // Counts below 1 return -99 and counts above 1024 return -98. The checks after the loop look for
  // signs that a refused call touched its arrays.
  for (int nth : {0, -1, 1025, 1 << 20})
    EXPECT_EQ(ZARNOMPRandomizeWeightedListOfInt(3, list, C, &rc, nth), nth < 1 ? -99 : -98);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(C[3], 3.0);
}

TEST(Random, BatchedWeightedShuffleEqualsSerial) {
  // Batches of steps shared among the threads, then the last 100 entries on one thread.
  const int n = 3000;
  std::vector<int> list0(n);
  std::vector<double> c0(n + 1);
  ZARN_RANDCONTEXT rw = ztest::seeded(31);
  c0[0] = 0.0;
  for (int k = 0; k < n; ++k) {
    list0[k] = k;
    c0[k + 1] = c0[k] + ((k % 5 == 0) ? 0.0 : ZARNDoubleRand(0, &rw) * 1e3);
  }
  std::vector<int> ls = list0;
  std::vector<double> cs = c0;
  ZARN_RANDCONTEXT rs = ztest::seeded(8);
  ZARNRandomizeWeightedListOfInt(n, ls.data(), cs.data(), &rs);
  const double nextSerial = ZARNDoubleRand(0, &rs);
  // With the last 100 entries set aside, 2900 remain, which is not a multiple of 7, 64 or 256, so
  // uneven batches are covered. One thread runs the batched code without sharing, which separates
  // batching errors from threading errors.
  for (int batch : {1, 7, 64, 256})
    for (int nth : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << "batch " << batch << " threads " << nth);
      std::vector<int> l = list0;
      std::vector<double> c = c0;
      ZARN_RANDCONTEXT rc = ztest::seeded(8);
      zarn::detail::WeightedShuffle(n, l.data(), c.data(), &rc, 100, batch)
          .run(zarn::detail::OmpSplit{nth});
      EXPECT_EQ(l, ls);
      for (int k = 0; k <= n; ++k) ASSERT_BITEQ(cs[k], c[k]) << k;
      EXPECT_BITEQ(nextSerial, ZARNDoubleRand(0, &rc));
    }
}

}  // namespace
