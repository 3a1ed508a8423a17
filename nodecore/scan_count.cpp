// The counts of a scan's window in three forms: 64-bit words anywhere, AVX2 and AVX-512 compiled
// for their instruction sets and chosen at run time; the library itself is built for the
// baseline target.
#include "nodecore/scan_count.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_SCAN_COUNT_X86 1
#include <immintrin.h>
#endif

namespace zarn::detail::sim {

namespace {

// The inverse of p modulo N, or -1 when p is not prime to N.
int64_t inverseModulo(int64_t p, int64_t N) {
  int64_t r0 = N, r1 = p % N, t0 = 0, t1 = 1;
  while (r1 != 0) {
    const int64_t q = r0 / r1, r2 = r0 - q * r1, t2 = t0 - q * t1;
    r0 = r1;
    r1 = r2;
    t0 = t1;
    t1 = t2;
  }
  if (r0 != 1) return N == 1 ? 0 : -1;
  return t0 < 0 ? t0 + N : t0;
}

using PlanesFn = void (*)(const CountSlots &, int64_t, int64_t, uint64_t *);

// Form K's planes for L = 1..kMaxCountPlanes.
template <class K>
PlanesFn planesOf(int L) {
  static constexpr PlanesFn byPlanes[kMaxCountPlanes] = {&K::template run<1>, &K::template run<2>, &K::template run<3>,
                                                         &K::template run<4>, &K::template run<5>, &K::template run<6>,
                                                         &K::template run<7>, &K::template run<8>};
  return byPlanes[L - 1];
}

// The planes on 64-bit words: per word, slot after slot, a count of at least l after a slot is
// one of at least l before it, or of at least l - 1 before it and a mismatch.
struct PortableForm {
  template <int L>
  static void run(const CountSlots &s, int64_t b0, int64_t b1, uint64_t *planes) {
    for (int64_t b = b0; b < b1; b++, planes += 8 * L)
      for (int q = 0; q < 8; q++) {
        uint64_t a[L] = {};
        for (int j = 0; j < s.n; j++) {
          const uint64_t *w = s.at[j] + 8 * b + q;
          const int sh = s.shift[j];
          // the word's bits from the shift on, topped up from the next word's
          const uint64_t match = sh == 0 ? w[0] : w[0] >> sh | w[1] << (64 - sh);
          for (int l = L - 1; l > 0; l--) a[l] |= a[l - 1] & ~match;
          a[0] |= ~match;
        }
        for (int l = 0; l < L; l++) planes[8 * l + q] = a[l];
      }
  }
};

#ifdef ZARN_SCAN_COUNT_X86

// The planes in 256-bit halves of a block: the funnel shift as two shifts and an or (a shift by
// 64 gives 0), the next words by a second load one word on.
struct Avx2Form {
  template <int L>
  __attribute__((target("avx2"))) static void run(const CountSlots &s, int64_t b0, int64_t b1, uint64_t *planes) {
    for (int64_t b = b0; b < b1; b++, planes += 8 * L)
      for (int h = 0; h < 8; h += 4) {
        __m256i a[L];
        for (int l = 0; l < L; l++) a[l] = _mm256_setzero_si256();
        for (int j = 0; j < s.n; j++) {
          const uint64_t *w = s.at[j] + 8 * b + h;
          const __m128i down = _mm_cvtsi32_si128(s.shift[j]), up = _mm_cvtsi32_si128(64 - s.shift[j]);
          const __m256i lo = _mm256_loadu_si256((const __m256i *)w);
          const __m256i hi = _mm256_loadu_si256((const __m256i *)(w + 1));
          const __m256i miss = _mm256_xor_si256(_mm256_or_si256(_mm256_srl_epi64(lo, down), _mm256_sll_epi64(hi, up)),
                                                _mm256_set1_epi64x(-1));
          for (int l = L - 1; l > 0; l--) a[l] = _mm256_or_si256(a[l], _mm256_and_si256(a[l - 1], miss));
          a[0] = _mm256_or_si256(a[0], miss);
        }
        for (int l = 0; l < L; l++) _mm256_storeu_si256((__m256i *)(planes + 8 * l + h), a[l]);
      }
  }
};

// The planes in one 512-bit register per block: VBMI2's funnel shift, the next words one
// on from the same words and one load of the word past them.
struct Avx512Form {
  template <int L>
  __attribute__((target("avx512f,avx512bw,avx512vbmi2"))) static void run(const CountSlots &s, int64_t b0,
                                                                          int64_t b1, uint64_t *planes) {
    for (int64_t b = b0; b < b1; b++, planes += 8 * L) {
      __m512i a[L];
      for (int l = 0; l < L; l++) a[l] = _mm512_setzero_si512();
      for (int j = 0; j < s.n; j++) {
        const uint64_t *w = s.at[j] + 8 * b;
        const __m512i lo = _mm512_loadu_si512((const void *)w);
        const __m512i hi = _mm512_mask_alignr_epi64(lo, 0xff, _mm512_set1_epi64((long long)w[8]), lo, 1);
        const __m512i match = _mm512_shrdv_epi64(lo, hi, _mm512_set1_epi64(s.shift[j]));
        // a[l] | (a[l - 1] & ~match), a[0] | ~match
        for (int l = L - 1; l > 0; l--) a[l] = _mm512_ternarylogic_epi64(a[l], a[l - 1], match, 0xf4);
        a[0] = _mm512_ternarylogic_epi64(a[0], _mm512_set1_epi64(-1), match, 0xf4);
      }
      for (int l = 0; l < L; l++) _mm512_storeu_si512((void *)(planes + 8 * l), a[l]);
    }
  }
};

#endif

// Brings a column past the grid's nx columns (and then a row past its ny rows) back into the
// grid, on the rows and sections it runs over.
void carryOver(int &cx, int &cy, int &cz, int nx, int ny) {
  if (cx >= nx) {
    cy += cx / nx;
    cx %= nx;
    if (cy >= ny) {
      cz += cy / ny;
      cy %= ny;
    }
  }
}

// Blocks counted per call of a form: their planes stay in the first level of the cache.
constexpr int kBlocksPerCall = 8;

}  // namespace

void makeCodeBitmaps(const uint8_t *code, int64_t nxyz, int count, uint64_t *bits) {
  const int64_t words = codeBitmapWords(nxyz);
  for (int64_t q = 0; q < words * (count + 1); q++) bits[q] = 0;
  for (int64_t m = 0; m < nxyz; m++) bits[words * code[m] + m / 64] |= (uint64_t)1 << (m % 64);
}

void countSlotsOf(const CodeBitmaps &bm, const uint8_t *slotCode, const int *off, int n, int origin, CountSlots &s) {
  s.n = n;
  // the blocks start on multiples of 512 nodes from the window's first node, so every slot
  // reads its bits at the same shift in every block
  for (int j = 0; j < n; j++) {
    const int64_t b = (int64_t)origin + off[j];
    s.at[j] = bm.of(slotCode[j]) + (b >> 6);
    s.shift[j] = (int)(b & 63);
  }
}

void countPlanes(VectorForm f, const CountSlots &s, int L, int64_t b0, int64_t b1, uint64_t *planes) {
#ifdef ZARN_SCAN_COUNT_X86
  if (f == VectorForm::kAvx512) return planesOf<Avx512Form>(L)(s, b0, b1, planes);
  if (f == VectorForm::kAvx2) return planesOf<Avx2Form>(L)(s, b0, b1, planes);
#endif
  (void)f;
  planesOf<PortableForm>(L)(s, b0, b1, planes);
}

bool firstCounts(const CountJob &job, FirstCounts &fc) { return firstCounts(job, 0, job.wc->w.blocks(), fc); }

bool firstCounts(const CountJob &job, int64_t first, int64_t last, FirstCounts &fc) {
  const WindowCount &wc = *job.wc;
  const CountWindow &w = wc.w;
  const CountOrder &o = wc.o;
  const int lim = job.lim, n = wc.n;
  const int64_t inv = inverseModulo(o.p, o.N);
  if (inv < 0 || lim < 0 || lim >= kMaxCountPlanes || n < 1 || n > kMaxCodes + 1) return false;
  const int L = lim + 1;
  for (int v = 0; v < kMaxCountPlanes; v++) {
    fc.first[v] = INT_MAX;
    fc.at[v] = 0;
  }
  CountSlots s;
  countSlotsOf(wc.codes->bitmaps, job.slotCode, wc.off, n, w.origin, s);
  const int ny = w.nxy / w.nx;
  const int64_t blocks = last < w.blocks() ? last : w.blocks();
  const double invN = 1.0 / (double)o.N;
  uint64_t planes[kBlocksPerCall * 8 * kMaxCountPlanes];
  // the column, row and section of the block's first node
  int cx0 = 0, cy0 = 0, cz0 = 0;
  if (first > 0) {
    if (first >= blocks) return true;
    cx0 = (int)(first * kCountBlock);
    carryOver(cx0, cy0, cz0, w.nx, ny);
  }
  for (int64_t b0 = first > 0 ? first : 0; b0 < blocks; b0 += kBlocksPerCall) {
    const int64_t b1 = b0 + kBlocksPerCall < blocks ? b0 + kBlocksPerCall : blocks;
    countPlanes(wc.form, s, L, b0, b1, planes);
    for (int64_t b = b0; b < b1; b++) {
      const uint64_t *p = planes + (b - b0) * 8 * L;
      for (int q = 0; q < 8; q++)
        // the positions of fewer than L mismatches
        for (uint64_t bits = ~p[8 * (L - 1) + q]; bits != 0; bits &= bits - 1) {
          const int bit = __builtin_ctzll(bits);
          int cx = cx0 + 64 * q + bit, cy = cy0, cz = cz0;
          carryOver(cx, cy, cz, w.nx, ny);
          // the nodes between the window's rows are not positions
          if (cx >= w.Wx || cy >= w.Wy || cz >= w.Wz) continue;
          const int c = cx + w.Wx * (cy + w.Wy * cz);
          const int64_t d = c >= o.c0 ? c - o.c0 : c - o.c0 + o.N;
          // d inv mod N: the quotient from the product in double, then made exact
          const int64_t x = d * inv;
          int64_t r = x - (int64_t)((double)x * invN) * o.N;
          while (r < 0) r += o.N;
          while (r >= o.N) r -= o.N;
          const int k = (int)r;
          if (k < job.from || k >= job.M) continue;
          int v = 0;
          for (int l = 0; l < L - 1; l++) v += (int)(p[8 * l + q] >> bit & 1u);
          if (k < fc.first[v]) {
            fc.first[v] = k;
            fc.at[v] = c;
          }
        }
      cx0 += kCountBlock;
      carryOver(cx0, cy0, cz0, w.nx, ny);
    }
  }
  return true;
}

}  // namespace zarn::detail::sim
