// The counts of a scan's window, compiled for AVX-512 and chosen at run time with the row form;
// the library itself is built for the baseline target.
#include "nodecore/scan_count.hpp"

#include <stdlib.h>

#include <new>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_SCAN_COUNT_X86 1
#include <immintrin.h>
#endif

namespace zarn::detail::sim {

namespace {

// The bitmaps are read 512 bits past any node a slot reaches, and one word more.
constexpr int64_t kBitmapPadding = 16;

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

#ifdef ZARN_SCAN_COUNT_X86

// The words q0..q1-1 of the bitmap of the nodes of code c among the nxyz nodes: bit m of
// words bm set when code[m] is c (never for m past the image).
__attribute__((target("avx512f,avx512bw"))) void codeBitmap(const uint8_t *code, int nxyz, uint8_t c, int64_t q0,
                                                             int64_t q1, uint64_t *bm) {
  const __m512i b = _mm512_set1_epi8((char)c);
  for (int64_t q = q0; q < q1; q++) {
    const int64_t i = 64 * q;
    if (i + 64 <= nxyz) {
      bm[q] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512((const void *)(code + i)), b);
    } else {
      const __mmask64 live = i < nxyz ? ((__mmask64)1 << (nxyz - i)) - 1 : 0;
      bm[q] = _mm512_mask_cmpeq_epi8_mask(live, _mm512_maskz_loadu_epi8(live, code + i), b);
    }
  }
}

// The counts of the 512 positions from block `block` on, L planes: plane l - 1 sets the positions
// of at least l mismatches. Slot j reads the bitmap of its matches from word at[j] of the first
// block on, each word's bits shifted down by shift[j] and topped up from the next word.
template <int L>
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) inline void countPlanes(const uint64_t *const *at,
                                                                              const __m512i *shift, int n,
                                                                              int64_t block, __m512i *plane) {
  const __m512i ones = _mm512_set1_epi64(-1);
  __m512i a[L];
  for (int l = 0; l < L; l++) a[l] = _mm512_setzero_si512();
  for (int j = 0; j < n; j++) {
    const uint64_t *w = at[j] + 8 * block;
    // the next words: the same words one on, the last from one load of the word past them
    const __m512i lo = _mm512_loadu_si512((const void *)w);
    const __m512i hi = _mm512_mask_alignr_epi64(lo, 0xff, _mm512_set1_epi64((long long)w[8]), lo, 1);
    const __m512i match = _mm512_shrdv_epi64(lo, hi, _mm512_load_si512((const void *)(shift + j)));
    // a count of at least l after this slot: at least l before, or at least l - 1 and a mismatch
    for (int l = L - 1; l > 0; l--) a[l] = _mm512_ternarylogic_epi64(a[l], a[l - 1], match, 0xf4);
    a[0] = _mm512_ternarylogic_epi64(a[0], ones, match, 0xf4);
  }
  for (int l = 0; l < L; l++) plane[l] = a[l];
}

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

template <int L>
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) void firstCountsIn(const uint64_t *const *bm,
                                                                         const CountWindow &w, const CountOrder &o,
                                                                         int64_t inv, const int *off, int n,
                                                                         int from, int M, FirstCounts &fc) {
  const int64_t span = (int64_t)(w.Wx - 1) + (int64_t)(w.Wy - 1) * w.nx + (int64_t)(w.Wz - 1) * w.nxy + 1;
  const int ny = w.nxy / w.nx;
  alignas(64) uint64_t plane[L][8];
  // the column, row and section of the block's first node
  int cx0 = 0, cy0 = 0, cz0 = 0;
  const double invN = 1.0 / (double)o.N;
  // the blocks start on multiples of 512 nodes from the window's first node, so every slot
  // reads its bits at the same shift in every block
  const uint64_t *at[kMaxCodes + 1];
  __m512i shift[kMaxCodes + 1];
  for (int j = 0; j < n; j++) {
    const int64_t b = (int64_t)w.origin + off[j];
    at[j] = bm[j] + (b >> 6);
    shift[j] = _mm512_set1_epi64(b & 63);
  }
  for (int64_t f0 = 0; f0 < span; f0 += 512) {
    __m512i p[L];
    countPlanes<L>(at, shift, n, f0 / 512, p);
    // the window's positions of fewer than L mismatches
    alignas(64) uint64_t within[8];
    _mm512_store_si512((void *)within, _mm512_ternarylogic_epi64(p[L - 1], p[L - 1], p[L - 1], 0x0f));
    bool any = false;
    for (int q = 0; q < 8; q++) any = any || within[q] != 0;
    if (any) {
      for (int l = 0; l < L; l++) _mm512_store_si512((void *)plane[l], p[l]);
      for (int q = 0; q < 8; q++)
        for (uint64_t bits = within[q]; bits != 0; bits &= bits - 1) {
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
          if (k < from || k >= M) continue;
          int v = 0;
          for (int l = 0; l < L - 1; l++) v += (int)(plane[l][q] >> bit & 1u);
          if (k < fc.first[v]) {
            fc.first[v] = k;
            fc.at[v] = c;
          }
        }
    }
    cx0 += 512;
    carryOver(cx0, cy0, cz0, w.nx, ny);
  }
}

#endif

// The calling thread's words for the bitmaps.
uint64_t *bitmapWords(int64_t n) {
  thread_local std::vector<uint64_t> words;
  if ((int64_t)words.size() < n) {
    try {
      words.resize((size_t)n);
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
  }
  return words.data();
}

}  // namespace

bool firstCounts(const uint8_t *code, const CountWindow &w, const CountOrder &o, const uint8_t *slotCode,
                 const int *off, int n, int lim, int from, int M, FirstCounts &fc) {
#ifdef ZARN_SCAN_COUNT_X86
  // the counting shifts its bitmaps by VBMI2's funnel shifts, which not every AVX-512 processor has
  static const bool hasShifts = (__builtin_cpu_init(), __builtin_cpu_supports("avx512vbmi2"));
  if (!hasShifts) return false;
  const int64_t inv = inverseModulo(o.p, o.N);
  if (inv < 0 || lim < 0 || lim >= kMaxCountPlanes) return false;
  // one bitmap per code the slots read, and one of no node for a value the image lacks
  int slotMap[256];
  for (int c = 0; c < 256; c++) slotMap[c] = -1;
  int maps = 1;
  bool absent = false;
  for (int j = 0; j < n; j++) {
    absent = absent || slotCode[j] == kMaxCodes;
    if (slotCode[j] != kMaxCodes && slotMap[slotCode[j]] < 0) slotMap[slotCode[j]] = maps++;
  }
  // the words the slots read: from the first node a slot reaches to 512 bits and a word past
  // the last block's
  int minOff = off[0], maxOff = off[0];
  for (int j = 1; j < n; j++) {
    minOff = off[j] < minOff ? off[j] : minOff;
    maxOff = off[j] > maxOff ? off[j] : maxOff;
  }
  const int64_t span = (int64_t)(w.Wx - 1) + (int64_t)(w.Wy - 1) * w.nx + (int64_t)(w.Wz - 1) * w.nxy + 1;
  const int64_t q0 = ((int64_t)w.origin + minOff) / 64;
  const int64_t q1 = ((int64_t)w.origin + (span - 1) / 512 * 512 + maxOff) / 64 + 9;
  const int64_t words = ((int64_t)w.nxyz + 63) / 64 + kBitmapPadding;
  uint64_t *bits = bitmapWords(words * maps);
  if (bits == nullptr) return false;
  if (absent)
    for (int64_t q = q0; q < q1; q++) bits[q] = 0;
  for (int c = 0; c < 256; c++)
    if (slotMap[c] > 0) codeBitmap(code, w.nxyz, (uint8_t)c, q0, q1, bits + words * slotMap[c]);
  const uint64_t *bm[256];
  for (int j = 0; j < n; j++) bm[j] = bits + words * (slotCode[j] == kMaxCodes ? 0 : slotMap[slotCode[j]]);
  for (int v = 0; v < kMaxCountPlanes; v++) {
    fc.first[v] = INT_MAX;
    fc.at[v] = 0;
  }
  switch (lim + 1) {
    case 1: firstCountsIn<1>(bm, w, o, inv, off, n, from, M, fc); break;
    case 2: firstCountsIn<2>(bm, w, o, inv, off, n, from, M, fc); break;
    case 3: firstCountsIn<3>(bm, w, o, inv, off, n, from, M, fc); break;
    case 4: firstCountsIn<4>(bm, w, o, inv, off, n, from, M, fc); break;
    case 5: firstCountsIn<5>(bm, w, o, inv, off, n, from, M, fc); break;
    case 6: firstCountsIn<6>(bm, w, o, inv, off, n, from, M, fc); break;
    case 7: firstCountsIn<7>(bm, w, o, inv, off, n, from, M, fc); break;
    default: firstCountsIn<8>(bm, w, o, inv, off, n, from, M, fc); break;
  }
  return true;
#else
  (void)code; (void)w; (void)o; (void)slotCode; (void)off; (void)n; (void)lim; (void)from; (void)M; (void)fc;
  return false;
#endif
}

}  // namespace zarn::detail::sim
