// The scans in vector lanes, each form compiled for its own instruction set and chosen at run
// time; the library itself is built for the baseline target.
#include "nodecore/scan_lanes.hpp"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_SCAN_LANES_X86 1
#include <immintrin.h>
#endif

namespace zarn::detail::sim {

namespace {

#ifdef ZARN_SCAN_LANES_X86

// The 8 bytes at c + at[i] for the 8 lanes i, one load each.
__attribute__((target("avx512f"))) inline __m512i rowBytes8(const uint8_t *c, const int *at) {
  auto pair = [&](int i) {
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64((const __m128i *)(c + at[i]))),
                                         (const double *)(c + at[i + 1])));
  };
  const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(0)), pair(2), 1);
  const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(pair(4)), pair(6), 1);
  return _mm512_mask_broadcast_i64x4(_mm512_castsi256_si512(lo), 0xf0, hi);
}

// One segment of the rows for the 16 lanes at nodes at: the mismatches of the bytes in mask
// against pattern added to the counts cLo, cHi, the open lanes kept within limit.
__attribute__((target("avx512f,avx512bw"))) inline void rowSegment(const uint8_t *c, uint64_t pattern, uint64_t mask,
                                                                const int *at, __mmask8 liveLo, __mmask8 liveHi,
                                                                __m512i limit, __m512i &cLo, __m512i &cHi,
                                                                __mmask8 &openLo, __mmask8 &openHi) {
  const __m512i ones = _mm512_set1_epi8(1), zero = _mm512_setzero_si512();
  const __m512i qLo = _mm512_maskz_mov_epi64(liveLo, rowBytes8(c, at));
  const __m512i qHi = _mm512_maskz_mov_epi64(liveHi, rowBytes8(c, at + 8));
  const __m512i p = _mm512_set1_epi64((long long)pattern);
  const __mmask64 neLo = _mm512_mask_cmpneq_epi8_mask((__mmask64)mask, qLo, p);
  const __mmask64 neHi = _mm512_mask_cmpneq_epi8_mask((__mmask64)mask, qHi, p);
  cLo = _mm512_add_epi64(cLo, _mm512_sad_epu8(_mm512_maskz_mov_epi8(neLo, ones), zero));
  cHi = _mm512_add_epi64(cHi, _mm512_sad_epu8(_mm512_maskz_mov_epi8(neHi, ones), zero));
  openLo = _mm512_mask_cmple_epi64_mask(openLo, cLo, limit);
  openHi = _mm512_mask_cmple_epi64_mask(openHi, cHi, limit);
}

// Mismatch counts of the 16 lanes at nodes row (count of them live) on rows of byte codes,
// exact up to lim and some number above lim otherwise. Returns the bit set of the lanes within
// lim.
__attribute__((target("avx512f,avx512bw"))) unsigned rowCountsAt(const uint8_t *code, const RowPlan &plan,
                                                              const int *row, int count, int lim, int *mm) {
  const __mmask16 live = (__mmask16)(count >= 16 ? 0xffffu : (1u << count) - 1u);
  const __mmask8 liveLo = (__mmask8)(live & 0xffu), liveHi = (__mmask8)(live >> 8);
  // a lane past count reads the bytes of the first, a node of the image, and counts as zeros;
  // one load per lane and segment goes faster than a gather of 8 on the processors measured
  alignas(64) int at[16];
  for (int i = 0; i < 16; i++) at[i] = i < count ? row[i] : row[0];
  const __m512i limit = _mm512_set1_epi64(lim);
  __m512i cLo = _mm512_setzero_si512(), cHi = _mm512_setzero_si512();
  __mmask8 openLo = liveLo, openHi = liveHi;
  // two segments between the tests of the open lanes: a count past lim may grow by one more
  int s = 0;
  for (; s + 1 < plan.count && (openLo | openHi) != 0; s += 2) {
    rowSegment(code + plan.off[s], plan.pattern[s], plan.byteMask[s], at, liveLo, liveHi, limit, cLo, cHi, openLo, openHi);
    rowSegment(code + plan.off[s + 1], plan.pattern[s + 1], plan.byteMask[s + 1], at, liveLo, liveHi, limit, cLo, cHi, openLo,
               openHi);
  }
  if (s < plan.count && (openLo | openHi) != 0)
    rowSegment(code + plan.off[s], plan.pattern[s], plan.byteMask[s], at, liveLo, liveHi, limit, cLo, cHi, openLo, openHi);
  _mm256_storeu_si256((__m256i *)mm, _mm512_maskz_cvtepi64_epi32(0xff, cLo));
  _mm256_storeu_si256((__m256i *)(mm + 8), _mm512_maskz_cvtepi64_epi32(0xff, cHi));
  return (unsigned)openLo | (unsigned)openHi << 8;
}

// The nodes of the 16 lanes, then every cursor 16 candidates on, as the scalar cursor moves.
__attribute__((target("avx512f"))) void cursorNodes512(LaneCursors &cur, int *node) {
  __m512i cx = _mm512_load_si512((const void *)cur.cx), cy = _mm512_load_si512((const void *)cur.cy);
  __m512i cz = _mm512_load_si512((const void *)cur.cz);
  const __m512i base = _mm512_add_epi32(
      _mm512_add_epi32(_mm512_set1_epi32(cur.origin), cx),
      _mm512_add_epi32(_mm512_mullo_epi32(cy, _mm512_set1_epi32(cur.nx)), _mm512_mullo_epi32(cz, _mm512_set1_epi32(cur.nxy))));
  _mm512_store_si512((void *)node, base);
  {
    const __m512i one = _mm512_set1_epi32(1), wx = _mm512_set1_epi32(cur.Wx), wy = _mm512_set1_epi32(cur.Wy);
    const __m512i wz = _mm512_set1_epi32(cur.Wz);
    cx = _mm512_add_epi32(cx, _mm512_set1_epi32(cur.px));
    __mmask16 carry = _mm512_cmpge_epi32_mask(cx, wx);
    cx = _mm512_mask_sub_epi32(cx, carry, cx, wx);
    cy = _mm512_mask_add_epi32(_mm512_add_epi32(cy, _mm512_set1_epi32(cur.py)), carry,
                               _mm512_add_epi32(cy, _mm512_set1_epi32(cur.py)), one);
    carry = _mm512_cmpge_epi32_mask(cy, wy);
    cy = _mm512_mask_sub_epi32(cy, carry, cy, wy);
    cz = _mm512_mask_add_epi32(_mm512_add_epi32(cz, _mm512_set1_epi32(cur.pz)), carry,
                               _mm512_add_epi32(cz, _mm512_set1_epi32(cur.pz)), one);
    cz = _mm512_mask_sub_epi32(cz, _mm512_cmpge_epi32_mask(cz, wz), cz, wz);
    _mm512_store_si512((void *)cur.cx, cx);
    _mm512_store_si512((void *)cur.cy, cy);
    _mm512_store_si512((void *)cur.cz, cz);
  }
}

// 16 lanes of byte codes as two halves of 8: one 8-byte load per lane and segment, the bytes
// of the segment's slots compared at once and their mismatches summed per lane.
__attribute__((target("avx512f,avx512bw"))) unsigned rows512(const uint8_t *code, LaneCursors &cur, int count,
                                                              const RowPlan &plan, int lim, int *node, int *mm) {
  cursorNodes512(cur, node);
  return rowCountsAt(code, plan, node, count, lim, mm);
}

// The 8 bytes at c + at[i] for the 4 lanes i, one load each.
__attribute__((target("avx2"))) inline __m256i rowBytes4(const uint8_t *c, const int *at) {
  auto pair = [&](int i) {
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64((const __m128i *)(c + at[i]))),
                                         (const double *)(c + at[i + 1])));
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(pair(0)), pair(2), 1);
}

// Mismatch counts of the 16 lanes at nodes row on rows of byte codes in four registers of 4
// lanes, as rowCountsAt gives them: the bytes of a segment compared at once, a mismatch of a
// byte of the segment a 1, the ones summed per lane.
__attribute__((target("avx2"))) unsigned rowCountsAt256(const uint8_t *code, const RowPlan &plan, const int *row,
                                                        int count, int lim, int *mm) {
  alignas(64) int at[16];
  for (int i = 0; i < 16; i++) at[i] = i < count ? row[i] : row[0];
  const __m256i limit = _mm256_set1_epi64x(lim), zero = _mm256_setzero_si256();
  __m256i c[4], open[4];
  for (int r = 0; r < 4; r++) {
    c[r] = zero;
    open[r] = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(4 * r, 4 * r + 1, 4 * r + 2, 4 * r + 3));
  }
  __m256i anyOpen = _mm256_or_si256(_mm256_or_si256(open[0], open[1]), _mm256_or_si256(open[2], open[3]));
  // two segments between the tests of the open lanes: a count past lim may grow by one more
  for (int s = 0; s < plan.count && !_mm256_testz_si256(anyOpen, anyOpen); s += 2) {
    for (int t = s; t < s + 2 && t < plan.count; t++) {
      const uint8_t *base = code + plan.off[t];
      const __m256i p = _mm256_set1_epi64x((long long)plan.pattern[t]);
      const __m256i ones = _mm256_set1_epi64x((long long)plan.byteOnes[t]);
      for (int r = 0; r < 4; r++) {
        const __m256i miss = _mm256_andnot_si256(_mm256_cmpeq_epi8(rowBytes4(base, at + 4 * r), p), ones);
        c[r] = _mm256_add_epi64(c[r], _mm256_sad_epu8(miss, zero));
      }
    }
    anyOpen = zero;
    for (int r = 0; r < 4; r++) {
      open[r] = _mm256_andnot_si256(_mm256_cmpgt_epi64(c[r], limit), open[r]);
      anyOpen = _mm256_or_si256(anyOpen, open[r]);
    }
  }
  unsigned bits = 0;
  for (int r = 0; r < 4; r++) {
    alignas(32) long long cr[4];
    _mm256_store_si256((__m256i *)cr, c[r]);
    for (int i = 0; i < 4; i++) mm[4 * r + i] = (int)cr[i];
    bits |= (unsigned)_mm256_movemask_pd(_mm256_castsi256_pd(open[r])) << (4 * r);
  }
  return bits;
}

// The nodes of the 16 lanes in two halves of 8, then every cursor 16 candidates on, as the
// scalar cursor moves.
__attribute__((target("avx2"))) void cursorNodes256(LaneCursors &cur, int *node) {
  const __m256i one = _mm256_set1_epi32(1), wx = _mm256_set1_epi32(cur.Wx), wy = _mm256_set1_epi32(cur.Wy);
  const __m256i wz = _mm256_set1_epi32(cur.Wz), nx = _mm256_set1_epi32(cur.nx), nxy = _mm256_set1_epi32(cur.nxy);
  for (int h = 0; h < 16; h += 8) {
    __m256i cx = _mm256_load_si256((const __m256i *)(cur.cx + h)), cy = _mm256_load_si256((const __m256i *)(cur.cy + h));
    __m256i cz = _mm256_load_si256((const __m256i *)(cur.cz + h));
    const __m256i base = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(cur.origin), cx),
                                          _mm256_add_epi32(_mm256_mullo_epi32(cy, nx), _mm256_mullo_epi32(cz, nxy)));
    _mm256_store_si256((__m256i *)(node + h), base);
    // a carry where the coordinate reaches its side, as cmpge gives it
    cx = _mm256_add_epi32(cx, _mm256_set1_epi32(cur.px));
    __m256i carry = _mm256_cmpgt_epi32(cx, _mm256_sub_epi32(wx, one));
    cx = _mm256_sub_epi32(cx, _mm256_and_si256(carry, wx));
    cy = _mm256_sub_epi32(_mm256_add_epi32(cy, _mm256_set1_epi32(cur.py)), carry);
    carry = _mm256_cmpgt_epi32(cy, _mm256_sub_epi32(wy, one));
    cy = _mm256_sub_epi32(cy, _mm256_and_si256(carry, wy));
    cz = _mm256_sub_epi32(_mm256_add_epi32(cz, _mm256_set1_epi32(cur.pz)), carry);
    cz = _mm256_sub_epi32(cz, _mm256_and_si256(_mm256_cmpgt_epi32(cz, _mm256_sub_epi32(wz, one)), wz));
    _mm256_store_si256((__m256i *)(cur.cx + h), cx);
    _mm256_store_si256((__m256i *)(cur.cy + h), cy);
    _mm256_store_si256((__m256i *)(cur.cz + h), cz);
  }
}

// The values of slot k of term q at the 16 lanes' nodes row (live of them loaded), as two
// halves of 8 doubles; every live lane loads, so that no gather waits for a comparison.
// The two forms of the scans in lanes, each compiled for its instruction set: the operations of
// the form, then the scans themselves (lane_forms.inc) over them.

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f")
#endif
namespace form512 {

// 16 lanes: masks of bits, doubles in two halves of 8.
struct Lanes {
  static constexpr int kWidth = 16;
  static constexpr bool kRows = true;
  using I = __m512i;
  using F = __m512;
  using D = __m512d;
  using FM = __mmask16;
  using HM = __mmask8;

  static FM live(int count) { return (FM)(count >= 16 ? 0xffffu : (1u << count) - 1u); }
  static HM lo(FM m) { return (HM)(m & 0xffu); }
  static HM hi(FM m) { return (HM)(m >> 8); }
  static FM join(HM l, HM h) { return (FM)((unsigned)l | (unsigned)h << 8); }
  static HM noLanes() { return 0; }
  static bool any(FM m) { return m != 0; }
  static bool any(HM l, HM h) { return (l | h) != 0; }
  static unsigned bits(FM m) { return m; }
  static unsigned bits(HM l, HM h) { return (unsigned)l | (unsigned)h << 8; }
  static HM either(HM a, HM b) { return (HM)(a | b); }

  static I zeroI() { return _mm512_setzero_si512(); }
  static I setI(int x) { return _mm512_set1_epi32(x); }
  static I addI(I a, I b) { return _mm512_add_epi32(a, b); }
  static I loadI(const int *p) { return _mm512_loadu_si512((const void *)p); }
  static I loadNodes(const int *p, FM lanes) { return _mm512_maskz_loadu_epi32(lanes, p); }
  static void storeI(int *p, I x) { _mm512_storeu_si512((void *)p, x); }
  static I countUp(I c, FM m) { return _mm512_mask_add_epi32(c, m, c, _mm512_set1_epi32(1)); }
  static FM within(FM open, I c, I limit) { return _mm512_mask_cmple_epi32_mask(open, c, limit); }
  static FM atLeast(FM open, I c, int j) { return _mm512_mask_cmpge_epi32_mask(open, c, _mm512_set1_epi32(j)); }

  static F gatherF(FM lanes, I at, const float *base) {
    return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), lanes, at, base, 4);
  }
  static void widen(F x, D &l, D &h) {
    const I xi = _mm512_castps_si512(x);
    l = _mm512_maskz_cvtps_pd(0xff, _mm256_castsi256_ps(_mm512_maskz_extracti64x4_epi64(0xff, xi, 0)));
    h = _mm512_maskz_cvtps_pd(0xff, _mm256_castsi256_ps(_mm512_maskz_extracti64x4_epi64(0xff, xi, 1)));
  }
  static void gatherD(FM lanes, I at, const real *base, D &l, D &h) {
    l = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), lo(lanes), _mm512_maskz_extracti64x4_epi64(0xff, at, 0), base, 8);
    h = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), hi(lanes), _mm512_maskz_extracti64x4_epi64(0xff, at, 1), base, 8);
  }
  static FM mismatches(FM open, FM lanes, const float *tiv, I at, float v) {
    return _mm512_mask_cmp_ps_mask(open, gatherF(lanes, at, tiv), _mm512_set1_ps(v), _CMP_NEQ_UQ);
  }
  static FM mismatches(FM open, FM lanes, const real *tiv, I at, real v) {
    D xl, xh;
    gatherD(lanes, at, tiv, xl, xh);
    return join(_mm512_mask_cmp_pd_mask(lo(open), xl, set(v), _CMP_NEQ_UQ),
                _mm512_mask_cmp_pd_mask(hi(open), xh, set(v), _CMP_NEQ_UQ));
  }
  static void fillRow(const int *map, const int *node, int *row, FM lanes) {
    _mm512_storeu_si512((void *)row, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, loadI(node), map, 4));
  }
  static void rowCounts(const uint8_t *code, const RowPlan &plan, const int *row, int count, int lim, int *mm) {
    (void)rowCountsAt(code, plan, row, count, lim, mm);
  }

  static D set(real x) { return _mm512_set1_pd(x); }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  // the sign bit cleared, as fabs clears it
  static D abs(D x) {
    return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(0x7fffffffffffffffll)));
  }
  static D sqrt(D x) { return _mm512_maskz_sqrt_pd(0xff, x); }
  static D select(HM m, D no, D yes) { return _mm512_mask_blend_pd(m, no, yes); }
  static D addWhere(D r, HM m, D w) { return _mm512_mask_add_pd(r, m, r, w); }
  static HM differ(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NEQ_UQ); }
  static HM greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static HM notPast(HM open, D r, D b) { return _mm512_mask_cmp_pd_mask(open, r, b, _CMP_NGT_UQ); }
  static HM unorderedIn(HM open, D r) { return _mm512_mask_cmp_pd_mask(open, r, r, _CMP_UNORD_Q); }
  static void store(real *p, D x) { _mm512_storeu_pd(p, x); }
  static D load(const real *p) { return _mm512_loadu_pd(p); }
};
using L = Lanes;
#include "nodecore/lane_forms.inc"

}  // namespace form512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace form256 {

// 8 lanes: masks of all-ones lanes, doubles in two halves of 4.
struct Lanes {
  static constexpr int kWidth = 8;
  static constexpr bool kRows = false;  // the rows of byte codes take 16 lanes
  using I = __m256i;
  using F = __m256;
  using D = __m256d;
  using FM = __m256i;
  using HM = __m256d;

  static FM live(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  // the 32-bit lanes of a half spread to 64 bits, and back
  static HM lo(FM m) { return _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(m, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3))); }
  static HM hi(FM m) { return _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(m, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7))); }
  static FM join(HM l, HM h) {
    const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(l), pack),
                              _mm256_permutevar8x32_epi32(_mm256_castpd_si256(h), pack), 0xf0);
  }
  static HM noLanes() { return _mm256_setzero_pd(); }
  static bool any(FM m) { return !_mm256_testz_si256(m, m); }
  static bool any(HM l, HM h) { return _mm256_movemask_pd(_mm256_or_pd(l, h)) != 0; }
  static unsigned bits(FM m) { return (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(m)); }
  static unsigned bits(HM l, HM h) { return (unsigned)_mm256_movemask_pd(l) | (unsigned)_mm256_movemask_pd(h) << 4; }
  static HM either(HM a, HM b) { return _mm256_or_pd(a, b); }

  static I zeroI() { return _mm256_setzero_si256(); }
  static I setI(int x) { return _mm256_set1_epi32(x); }
  static I addI(I a, I b) { return _mm256_add_epi32(a, b); }
  static I loadI(const int *p) { return _mm256_loadu_si256((const __m256i *)p); }
  static I loadNodes(const int *p, FM lanes) { return _mm256_maskload_epi32(p, lanes); }
  static void storeI(int *p, I x) { _mm256_storeu_si256((__m256i *)p, x); }
  // a set lane is -1
  static I countUp(I c, FM m) { return _mm256_sub_epi32(c, m); }
  static FM within(FM open, I c, I limit) { return _mm256_andnot_si256(_mm256_cmpgt_epi32(c, limit), open); }
  static FM atLeast(FM open, I c, int j) { return _mm256_and_si256(open, _mm256_cmpgt_epi32(c, _mm256_set1_epi32(j - 1))); }

  static F gatherF(FM lanes, I at, const float *base) {
    return _mm256_mask_i32gather_ps(_mm256_setzero_ps(), base, at, _mm256_castsi256_ps(lanes), 4);
  }
  static void widen(F x, D &l, D &h) {
    l = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
    h = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
  }
  static void gatherD(FM lanes, I at, const real *base, D &l, D &h) {
    l = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, _mm256_castsi256_si128(at), lo(lanes), 8);
    h = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, _mm256_extracti128_si256(at, 1), hi(lanes), 8);
  }
  static FM mismatches(FM open, FM lanes, const float *tiv, I at, float v) {
    const __m256 ne = _mm256_cmp_ps(gatherF(lanes, at, tiv), _mm256_set1_ps(v), _CMP_NEQ_UQ);
    return _mm256_and_si256(_mm256_castps_si256(ne), open);
  }
  static FM mismatches(FM open, FM lanes, const real *tiv, I at, real v) {
    D xl, xh;
    gatherD(lanes, at, tiv, xl, xh);
    return _mm256_and_si256(join(differ(xl, set(v)), differ(xh, set(v))), open);
  }
  static void fillRow(const int *map, const int *node, int *row, FM lanes) {
    _mm256_storeu_si256((__m256i *)row, _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), map, loadI(node), lanes, 4));
  }
  static void rowCounts(const uint8_t *, const RowPlan &, const int *, int, int, int *) {}

  static D set(real x) { return _mm256_set1_pd(x); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  // the sign bit cleared, as fabs clears it
  static D abs(D x) { return _mm256_and_pd(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll))); }
  static D sqrt(D x) { return _mm256_sqrt_pd(x); }
  static D select(HM m, D no, D yes) { return _mm256_blendv_pd(no, yes, m); }
  static D addWhere(D r, HM m, D w) { return _mm256_blendv_pd(r, _mm256_add_pd(r, w), m); }
  static HM differ(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
  static HM greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static HM notPast(HM open, D r, D b) { return _mm256_and_pd(open, _mm256_cmp_pd(r, b, _CMP_NGT_UQ)); }
  static HM unorderedIn(HM open, D r) { return _mm256_and_pd(open, _mm256_cmp_pd(r, r, _CMP_UNORD_Q)); }
  static void store(real *p, D x) { _mm256_storeu_pd(p, x); }
  static D load(const real *p) { return _mm256_loadu_pd(p); }
};
using L = Lanes;
#include "nodecore/lane_forms.inc"

}  // namespace form256
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

template <class V>
unsigned countLanes(LaneForm f, const V *tiv, const int *node, int count, const V *val, const int *off, int n, int lim,
                    int *mm) {
#ifdef ZARN_SCAN_LANES_X86
  if (f == LaneForm::kAvx512) return form512::countIn(tiv, node, count, val, off, n, lim, mm);
  if (f == LaneForm::kAvx2) return form256::countIn(tiv, node, count, val, off, n, lim, mm);
#endif
  // one lane at a time: the serial count
  unsigned open = 0;
  for (int i = 0; i < count; i++) {
    int c = 0;
    for (int j = 0; j < n && c <= lim; j++) c += tiv[node[i] + off[j]] != val[j];
    mm[i] = c;
    if (c <= lim) open |= 1u << i;
  }
  return open;
}

}  // namespace

bool makeCategoryCodes(const float *x, int64_t n, uint8_t *code, real *value, int *count, float *miss) {
  int m = 0;
  for (int64_t i = 0; i < n; i++) {
    const real y = x[i];
    // the values met so far, kept in increasing order; equal values (0 and -0) share a code
    int lo = 0, hi = m;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (value[mid] < y) lo = mid + 1; else hi = mid;
    }
    if (lo < m && value[lo] == y) continue;
    if (m == kMaxCodes) return false;
    for (int q = m; q > lo; q--) value[q] = value[q - 1];
    value[lo] = y;
    m++;
  }
  for (int64_t i = 0; i < n; i++) {
    const real y = x[i];
    int lo = 0, hi = m;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (value[mid] < y) lo = mid + 1; else hi = mid;
    }
    code[i] = (uint8_t)lo;
  }
  for (int i = 0; i < kCodePadding; i++) code[n + i] = (uint8_t)kMaxCodes;
  *count = m;
  if (miss != nullptr) {
    int64_t of[kMaxCodes + 1] = {};
    for (int64_t i = 0; i < n; i++) of[code[i]]++;
    for (int c = 0; c <= kMaxCodes; c++) miss[c] = n > 0 ? (float)((double)(n - of[c]) / (double)n) : 1.0f;
  }
  return true;
}

bool planRows(const CategoryCodes &c, const real *val, const int *off, const int *lagX, const int *lagY,
              const int *lagZ, int n, RowPlan &plan) {
  if (n < 1 || n > kMaxRowSlots) return false;
  // the box of the lags, cut into cells of one row and 8 nodes along x
  int x0 = lagX[0], x1 = x0, y0 = lagY[0], y1 = y0, z0 = lagZ[0], z1 = z0;
  for (int k = 1; k < n; k++) {
    x0 = lagX[k] < x0 ? lagX[k] : x0;
    x1 = lagX[k] > x1 ? lagX[k] : x1;
    y0 = lagY[k] < y0 ? lagY[k] : y0;
    y1 = lagY[k] > y1 ? lagY[k] : y1;
    z0 = lagZ[k] < z0 ? lagZ[k] : z0;
    z1 = lagZ[k] > z1 ? lagZ[k] : z1;
  }
  const int64_t tiles = ((int64_t)x1 - x0) / 8 + 1, rows = (int64_t)y1 - y0 + 1;
  const int64_t cells = tiles * rows * ((int64_t)z1 - z0 + 1);
  if (cells > kMaxRowCells) return false;
  int segOf[kMaxRowCells];
  for (int64_t q = 0; q < cells; q++) segOf[q] = -1;
  int off8[kMaxRowSlots];
  uint64_t pattern[kMaxRowSlots];
  unsigned bits[kMaxRowSlots];
  int used[kMaxRowSlots];
  float likely[kMaxRowSlots];
  int count = 0;
  for (int k = 0; k < n; k++) {
    const int tile = (lagX[k] - x0) / 8, b = (lagX[k] - x0) % 8;
    const int64_t cell = (((int64_t)lagZ[k] - z0) * rows + (lagY[k] - y0)) * tiles + tile;
    // the offset of the cell's first node, which every slot of the cell must give alike
    const int start = off[k] - b;
    int s = segOf[cell];
    if (s < 0) {
      s = segOf[cell] = count++;
      off8[s] = start;
      pattern[s] = 0;
      bits[s] = 0;
      used[s] = 0;
      likely[s] = 0.0f;
    } else if (off8[s] != start || (bits[s] >> b & 1u) != 0) {
      // a lag met twice (a homothety below one rounds lags alike) is two slots, one byte
      return false;
    }
    // the first value not below y, found by halving without a branch (the slots' values fall
    // either side at random); a value the image does not have never matches
    const real y = val[k];
    int lo = 0;
    for (int len = c.count; len > 0;) {
      const int half = len / 2;
      const bool below = c.value[lo + half] < y;
      lo = below ? lo + half + 1 : lo;
      len = below ? len - half - 1 : half;
    }
    const uint64_t code = lo < c.count && c.value[lo] == y ? (uint64_t)lo : (uint64_t)kMaxCodes;
    pattern[s] |= code << (8 * b);
    bits[s] |= 1u << b;
    used[s]++;
    likely[s] += c.miss[code];
  }
  // the order of the segments: likelier to mismatch first, then more slots, then as met; one
  // key holds the three (the bits of a sum of shares, never negative, rise with the sum)
  uint64_t key[kMaxRowSlots];
  for (int s = 0; s < count; s++) {
    uint32_t b;
    memcpy(&b, &likely[s], sizeof b);
    const uint64_t k = (uint64_t)b << 32 | (uint64_t)used[s] << 8 | (uint64_t)(kMaxRowSlots - 1 - s);
    int q = s;
    for (; q > 0 && key[q - 1] < k; q--) key[q] = key[q - 1];
    key[q] = k;
  }
  int order[kMaxRowSlots];
  for (int q = 0; q < count; q++) order[q] = kMaxRowSlots - 1 - (int)(key[q] & 0xffu);
  plan.count = count;
  for (int q = 0; q < count; q++) {
    const int s = order[q];
    plan.off[q] = off8[s];
    plan.pattern[q] = pattern[s];
    // the byte mask of one lane, repeated for the 8 lanes of a register
    plan.byteMask[q] = (uint64_t)bits[s] * 0x0101010101010101ull;
    plan.byteOnes[q] = 0;
    for (int b = 0; b < 8; b++) plan.byteOnes[q] |= (uint64_t)(bits[s] >> b & 1u) << (8 * b);
  }
  return true;
}

void laneCursorNodes(LaneCursors &c, int *node) {
#ifdef ZARN_SCAN_LANES_X86
  if (c.form == VectorForm::kAvx512)
    cursorNodes512(c, node);
  else
    cursorNodes256(c, node);
#else
  (void)c; (void)node;
#endif
}

unsigned countRowLanes(const uint8_t *code, LaneCursors &c, int count, const RowPlan &plan, int lim, int *node,
                       int *mm) {
#ifdef ZARN_SCAN_LANES_X86
  if (c.form == VectorForm::kAvx512) return rows512(code, c, count, plan, lim, node, mm);
  cursorNodes256(c, node);
  return rowCountsAt256(code, plan, node, count, lim, mm);
#else
  (void)code; (void)c; (void)count; (void)plan; (void)lim; (void)node; (void)mm;
  return 0;
#endif
}

unsigned errorLanes(LaneForm f, const ErrorLanePlan &plan, int *node, unsigned filled, int count, real best,
                    real *err, unsigned *unordered, const int *rowCounts, const real *sums, int slots) {
#ifdef ZARN_SCAN_LANES_X86
  if (f == LaneForm::kAvx512)
    return form512::errorsIn(plan, node, filled, count, best, err, unordered, rowCounts, sums, slots);
  if (f == LaneForm::kAvx2) return form256::errorsIn(plan, node, filled, count, best, err, unordered, nullptr, sums, slots);
#endif
  // the serial error reads every slot itself
  (void)sums; (void)slots;
  counterpartRows(plan, node, count, ~filled);
  // one lane at a time: the serial error
  unsigned open = 0, nan = 0;
  for (int i = 0; i < count; i++) {
    real e = 0.0;
    bool kept = true, unord = false;
    for (int t = 0; t < plan.nterm && kept; t++) {
      const LaneTerm &q = plan.term[t];
      const real *tp = q.tiv + node[q.part * kMaxLanes + i];
      real r = e - 1.0, s = 0.0;
      for (int k = 0; k < q.n && kept; k++) {
        const real w = q.weight != nullptr ? q.weight[k] : q.uw;
        const real d = q.val[k] - tp[q.off[k]];
        if (q.type == 0) {
          r += w * (q.val[k] != tp[q.off[k]] ? 1.0 : 0.0);
        } else if (q.type == 1) {
          r += w * fabs(d);
        } else if (q.type == 2) {
          s += w * (d * d);
          continue;
        } else {
          const real a = w * fabs(d);
          if (a > s) s = a;
          continue;
        }
        kept = !(r > best);
      }
      if (q.type == 2) r = r + sqrt(s) * q.scale;
      if (q.type == 4) r = r + s;
      if (q.type >= 2) kept = !(r > best);
      unord = unord || r != r;
      if (r > e) e = r;
    }
    err[i] = e;
    if (!kept) continue;
    open |= 1u << i;
    if (unord) nan |= 1u << i;
  }
  *unordered = nan;
  return open;
}

unsigned firstSlotLanes(LaneForm f, const ErrorLanePlan &plan, const int *node, int count, int slots, real best,
                        real *sums) {
#ifdef ZARN_SCAN_LANES_X86
  if (f == LaneForm::kAvx512) return form512::firstSlotsIn(plan, node, count, slots, best, sums);
  if (f == LaneForm::kAvx2) return form256::firstSlotsIn(plan, node, count, slots, best, sums);
#endif
  (void)f; (void)plan; (void)node; (void)slots; (void)best; (void)sums;
  // the serial error reads every slot itself
  return count >= 32 ? ~0u : (1u << count) - 1u;
}

unsigned rowTermCounts(const ErrorLanePlan &plan, const int *row, int count, int lim, int *mm) {
#ifdef ZARN_SCAN_LANES_X86
  return rowCountsAt(plan.term[plan.rowTerm].code, plan.rows, row, count, lim, mm);
#else
  (void)plan; (void)row; (void)count; (void)lim; (void)mm;
  return 0;
#endif
}

int laneWidth(LaneForm f) { return f == LaneForm::kAvx512 ? 16 : f == LaneForm::kAvx2 ? 8 : 1; }

unsigned countMismatchLanes(LaneForm f, const float *tiv, const int *node, int count, const float *val,
                            const int *off, int n, int lim, int *mm) {
  return countLanes(f, tiv, node, count, val, off, n, lim, mm);
}

unsigned countMismatchLanes(LaneForm f, const real *tiv, const int *node, int count, const real *val,
                            const int *off, int n, int lim, int *mm) {
  return countLanes(f, tiv, node, count, val, off, n, lim, mm);
}

}  // namespace zarn::detail::sim
