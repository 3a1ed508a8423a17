// Random-number generator (Wichmann-Hill seeding, lagged-Fibonacci table plus a
// congruential part) and the draws built on it.
#include "core/random.h"

#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/random_draw.hpp"
#include "core/random_forms.hpp"
#include "core/refusal_site.hpp"
#include "core/vector_forms.hpp"
#include "core/weighted_shuffle.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_SEED_LANES 1
#include <immintrin.h>
#endif

using namespace zarn::codes;

namespace zarn::detail {
namespace {

constexpr int kLagSize = 101;
constexpr int kLagShift = 37;
constexpr int64_t kModulus = 1000009711;
constexpr double kModulusReal = 1000009711.0;
constexpr double kCongruentialScale = 33554432.0;       // 2^25
constexpr double kCongruentialIncrement = 1.0 / 33554432.0;  // 2^-25
constexpr int64_t kCongruentialMask = (int64_t(1) << 25) - 1;
constexpr int kWarmUpSteps = 10;

// Two's-complement reinterpretation of a 32-bit pattern, without relying on
// signed overflow.
inline int32_t wrap32(uint32_t u) {
  return u <= uint32_t(INT32_MAX) ? int32_t(u) : -int32_t(~u) - 1;
}

constexpr int kSeedSteps = kWarmUpSteps + kLagSize + 1;

// floor(x) for |x| < 2^52 that is not -0: the truncation, one less where it rounded up. The
// seeding takes it at every step, where the library's floor would be a call.
inline double floorOf(double x) {
  const double t = (double)(int64_t)x;
  return t > x ? t - 1.0 : t;
}

// m^k mod p for k = 0 .. kSeedSteps - 1.
struct SeedPowers {
  uint32_t v[kSeedSteps];
  constexpr SeedPowers(uint32_t m, uint32_t p) : v() {
    v[0] = 1;
    for (int k = 1; k < kSeedSteps; ++k) v[k] = v[k - 1] * m % p;
  }
};
constexpr SeedPowers kPowers171(171, 30269), kPowers172(172, 30307), kPowers170(170, 30323);

// The states of steps 1 .. kSeedSteps - 1 from the state s[0] of step 0 (within (-p, p)): the
// multiplier's powers pw times |s[0]| modulo p (products below p^2 < 2^31), with the sign of s[0].
inline void statesFrom(int32_t *s, const SeedPowers &pw, uint32_t p) {
  const uint32_t a = s[0] < 0 ? uint32_t(-s[0]) : uint32_t(s[0]);
  if (s[0] < 0)
    for (int k = 1; k < kSeedSteps; ++k) s[k] = -int32_t(pw.v[k] * a % p);
  else
    for (int k = 1; k < kSeedSteps; ++k) s[k] = int32_t(pw.v[k] * a % p);
}

// The table and the congruential state from the step states G, L, H: the values of the steps,
// w = (g/30269.0 + l/30307.0) + h/30323.0 and w - floor(w), the table from steps 11 to 111, the
// state from step 112. Each w lies in (-3, 3) and is never -0 (a sum of quotients of
// integers), where floorOf is floor.
void seedFromStates(const int32_t *G, const int32_t *L, const int32_t *H, ZARN_RANDCONTEXT *rc) {
  double w[kSeedSteps];
  for (int k = 0; k < kSeedSteps; ++k) w[k] = (G[k] / 30269.0 + L[k] / 30307.0) + H[k] / 30323.0;
  for (int k = 0; k < kSeedSteps; ++k) w[k] = w[k] - floorOf(w[k]);
  for (int i = 0; i < kLagSize; ++i) rc->lagTable[i] = floorOf(kModulusReal * w[kWarmUpSteps + i]);
  rc->congruentialState = floorOf(kCongruentialScale * w[kSeedSteps - 1]) * kCongruentialIncrement;
}

#ifdef ZARN_SEED_LANES
// Lanes of 256 bits: over whole runs 512 were no faster, and where heavy 512-bit work lowers the
// core's clock, the divides of every node's seeding slowed the scans around them.
static_assert(kSeedSteps % 4 == 0, "the steps fill whole vectors");

// floor of 4 doubles.
__attribute__((target("avx2"))) inline __m256d floor256(__m256d x) {
  return _mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// statesFrom in 4 lanes of doubles, where every product and remainder is an exact whole
// number. The quotient by the reciprocal rounds down to the true one: p is prime and both
// factors of x lie below it, so x is 0 or no multiple of p, and x / p stays at least 1 / p away
// from a whole number, far beyond the rounding of the product (x < 2^30).
__attribute__((target("avx2"))) void statesFrom256(int32_t *s, const SeedPowers &pw, int p) {
  const int32_t s0 = s[0];
  const __m256d a = _mm256_set1_pd(s0 < 0 ? -(double)s0 : (double)s0), sign = _mm256_set1_pd(s0 < 0 ? -1.0 : 1.0);
  const __m256d vp = _mm256_set1_pd(p), inv = _mm256_set1_pd(1.0 / p);
  for (int k = 0; k < kSeedSteps; k += 4) {
    const __m256d x = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128((const __m128i *)(pw.v + k))), a);
    const __m256d r = _mm256_sub_pd(x, _mm256_mul_pd(floor256(_mm256_mul_pd(x, inv)), vp));
    _mm_storeu_si128((__m128i *)(s + k), _mm256_cvttpd_epi32(_mm256_mul_pd(r, sign)));
  }
}

// seedFromStates in 4 lanes of doubles, step after step the same operations.
__attribute__((target("avx2"))) void seedFromStates256(const int32_t *G, const int32_t *L, const int32_t *H,
                                                       ZARN_RANDCONTEXT *rc) {
  alignas(32) double w[kSeedSteps];
  const __m256d pg = _mm256_set1_pd(30269.0), pl = _mm256_set1_pd(30307.0), ph = _mm256_set1_pd(30323.0);
  for (int k = 0; k < kSeedSteps; k += 4) {
    const __m256d g = _mm256_cvtepi32_pd(_mm_loadu_si128((const __m128i *)(G + k)));
    const __m256d l = _mm256_cvtepi32_pd(_mm_loadu_si128((const __m128i *)(L + k)));
    const __m256d h = _mm256_cvtepi32_pd(_mm_loadu_si128((const __m128i *)(H + k)));
    const __m256d x = _mm256_add_pd(_mm256_add_pd(_mm256_div_pd(g, pg), _mm256_div_pd(l, pl)), _mm256_div_pd(h, ph));
    _mm256_store_pd(w + k, _mm256_sub_pd(x, floor256(x)));
  }
  const __m256d m = _mm256_set1_pd(kModulusReal);
  int i = 0;
  for (; i + 4 <= kLagSize; i += 4)
    _mm256_storeu_pd(rc->lagTable + i, floor256(_mm256_mul_pd(m, _mm256_loadu_pd(w + kWarmUpSteps + i))));
  for (; i < kLagSize; ++i) rc->lagTable[i] = floorOf(kModulusReal * w[kWarmUpSteps + i]);
  rc->congruentialState = floorOf(kCongruentialScale * w[kSeedSteps - 1]) * kCongruentialIncrement;
}
#endif

// Whether the wide form runs here.
bool wideSeeding() {
#ifdef ZARN_SEED_LANES
  return pieceForm(VectorPiece::kSeeding) == VectorForm::kAvx2;
#else
  return false;
#endif
}

void reseedIn(int seed, bool wide, ZARN_RANDCONTEXT *rc) {
  rc->reseedFlag = 0;
  rc->congruentialIncrement = kCongruentialIncrement;
  rc->twiceModulus = 2.0 * kModulusReal;
  rc->fourTimesModulus = 4.0 * kModulusReal;

  // |seed| in 32-bit arithmetic: the most negative seed keeps its value.
  uint32_t useed = uint32_t(seed);
  int32_t a = wrap32(seed < 0 ? 0u - useed : useed);
  int32_t g = wrap32(uint32_t(a) + 1u);
  int32_t l = wrap32(2u * uint32_t(g) + 1u);
  int32_t h = wrap32(3u * uint32_t(a) + 4u);

  // The integer states of every step first, then the values of the steps, which depend on their
  // own states alone. The state s of step 0 (the first, whose product may wrap) lies within
  // (-p, p), and the state of step k is sign(s) (m^k |s| mod p), remainders keeping the sign of
  // the dividend: the states are computed apart from each other, not one after the other.
  int32_t G[kSeedSteps], L[kSeedSteps], H[kSeedSteps];
  G[0] = wrap32(171u * uint32_t(g)) % 30269;
  L[0] = wrap32(172u * uint32_t(l)) % 30307;
  H[0] = wrap32(170u * uint32_t(h)) % 30323;
#ifdef ZARN_SEED_LANES
  if (wide) {
    statesFrom256(G, kPowers171, 30269);
    statesFrom256(L, kPowers172, 30307);
    statesFrom256(H, kPowers170, 30323);
    seedFromStates256(G, L, H, rc);
  } else
#endif
  {
    (void)wide;
    statesFrom(G, kPowers171, 30269);
    statesFrom(L, kPowers172, 30307);
    statesFrom(H, kPowers170, 30323);
    seedFromStates(G, L, H, rc);
  }
  rc->lagIndex = 0;
}

void reseed(int seed, ZARN_RANDCONTEXT *rc) { reseedIn(seed, wideSeeding(), rc); }

real draw(ZARN_RANDCONTEXT *rc) {
  int i = rc->lagIndex;
  int j = i < kLagSize - kLagShift ? i + kLagShift : i - (kLagSize - kLagShift);
  // Non-negative remainder of -(T[j] + 5 T[i]) modulo M; all operands are exact.
  int64_t t = 4 * kModulus - int64_t(rc->lagTable[j]) - 5 * int64_t(rc->lagTable[i]);
  t %= kModulus;
  if (t < 0) t += kModulus;
  rc->lagTable[i] = double(t);
  rc->lagIndex = (i + 1 == kLagSize) ? 0 : i + 1;

  int64_t k = int64_t(rc->congruentialState * kCongruentialScale);
  do {
    k = (37 * k + 1) & kCongruentialMask;
  } while (k == 0);
  rc->congruentialState = double(k) * kCongruentialIncrement;

  double u = rc->congruentialState + double(t) / kModulusReal;
  if (u >= 1.0) u -= 1.0;
  return u + 1e-17;
}

}  // namespace

int intRand(int seed, int n, ZARN_RANDCONTEXT *rc) {
  if (seed != 0 || rc->reseedFlag != 0) reseed(seed, rc);
  return int(double(n) * draw(rc));
}

void shuffleInts(int n, int *list, ZARN_RANDCONTEXT *rc) {
  for (int i = n - 1; i >= 1; --i) {
    int j = intRand(0, i + 1, rc);
    int tmp = list[i];
    list[i] = list[j];
    list[j] = tmp;
  }
}

bool seedFormAvailable(bool wide) { return !wide || formRuns(VectorPiece::kSeeding, VectorForm::kAvx2); }
void reseedInForm(int seed, bool wide, ZARN_RANDCONTEXT *rc) { reseedIn(seed, wide, rc); }

}  // namespace zarn::detail

using namespace zarn::detail;

extern "C" {

void ZARNInitRandContext(ZARN_RANDCONTEXT *randContext) {
  if (randContext == NULL) return;
  randContext->congruentialState = 0.0;
  randContext->congruentialIncrement = 0.0;
  randContext->twiceModulus = 0.0;
  randContext->fourTimesModulus = 0.0;
  for (int i = 0; i < kLagSize; ++i) randContext->lagTable[i] = 0.0;
  randContext->reseedFlag = 1;
  randContext->lagIndex = 0;
}

real ZARNDoubleRand(int seed, ZARN_RANDCONTEXT *randContext) {
  // Without a context there is no draw: a value outside [0, 1) tells the caller so.
  if (randContext == NULL) return -20.0;
  if (seed != 0 || randContext->reseedFlag != 0) reseed(seed, randContext);
  return draw(randContext);
}

int ZARNIntRand(int seed, int n, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  if (randContext == NULL) return -kErrMemoryNotAllocated;
  return intRand(seed, n, randContext);
}

int ZARNDrawIndexFromPdf(int n, real *pdf, int *index, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  if (index == NULL || randContext == NULL || (n > 1 && pdf == NULL)) return -kErrMemoryNotAllocated;
  *index = 0;
  real u = ZARNDoubleRand(0, randContext);
  real s = 0.0;
  for (int i = 0; i < n - 1; ++i) {
    s += pdf[i];
    if (s > u) {
      *index = i;
      return 0;
    }
  }
  *index = n - 1;
  return 0;
}

int ZARNRandomizeListOfInt(int n, int *list, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  if (n > 1 && (list == NULL || randContext == NULL)) return -kErrMemoryNotAllocated;
  shuffleInts(n, list, randContext);
  return 0;
}

int ZARNRandomizeWeightedListOfInt(int n, int *list, real *cumulativeWeight, ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  if (n > 0 && (list == NULL || cumulativeWeight == NULL || randContext == NULL))
    return -kErrMemoryNotAllocated;
  WeightedShuffle(n, list, cumulativeWeight, randContext).run(SerialSplit());
  return 0;
}

int ZARNOMPRandomizeWeightedListOfInt(int n, int *list, real *cumulativeWeight, ZARN_RANDCONTEXT *randContext,
                                      int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  if (n > 0 && (list == NULL || cumulativeWeight == NULL || randContext == NULL))
    return -kErrMemoryNotAllocated;
  WeightedShuffle(n, list, cumulativeWeight, randContext).run(OmpSplit{nth});
  return 0;
}

}  // extern "C"
