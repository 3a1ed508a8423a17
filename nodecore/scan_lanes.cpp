// Mismatch counts of blocks of candidates in vector lanes, each form compiled for its own
// instruction set and chosen at run time; the library itself is built for the baseline target.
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

// 16 lanes of single-precision values: one gather per slot.
__attribute__((target("avx512f"))) unsigned lanes512(const float *tiv, const int *node, int count, const float *val,
                                                     const int *off, int n, int lim, int *mm) {
  const __mmask16 live = (__mmask16)(count >= 16 ? 0xffffu : (1u << count) - 1u);
  const __m512i base = _mm512_maskz_loadu_epi32(live, node);
  const __m512i limit = _mm512_set1_epi32(lim);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i c = _mm512_setzero_si512();
  __mmask16 open = live;
  for (int j = 0; j < n && open != 0; j++) {
    const __m512i at = _mm512_add_epi32(base, _mm512_set1_epi32(off[j]));
    // every live lane loads, so that no gather waits for the comparison before it
    const __m512 x = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), live, at, tiv, 4);
    // unordered counts as a mismatch, as != does
    const __mmask16 ne = _mm512_mask_cmp_ps_mask(open, x, _mm512_set1_ps(val[j]), _CMP_NEQ_UQ);
    c = _mm512_mask_add_epi32(c, ne, c, one);
    open = _mm512_mask_cmple_epi32_mask(open, c, limit);
  }
  _mm512_storeu_si512((void *)mm, c);
  return open;
}

// 16 lanes of double-precision values, as two halves of 8.
__attribute__((target("avx512f"))) unsigned lanes512(const real *tiv, const int *node, int count, const real *val,
                                                     const int *off, int n, int lim, int *mm) {
  const __mmask16 live = (__mmask16)(count >= 16 ? 0xffffu : (1u << count) - 1u);
  const __mmask8 liveLo = (__mmask8)(live & 0xffu), liveHi = (__mmask8)(live >> 8);
  const __m512i base = _mm512_maskz_loadu_epi32(live, node);
  const __m512i limit = _mm512_set1_epi32(lim);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i c = _mm512_setzero_si512();
  __mmask16 open = live;
  for (int j = 0; j < n && open != 0; j++) {
    const __m512i at = _mm512_add_epi32(base, _mm512_set1_epi32(off[j]));
    const __m512d v = _mm512_set1_pd(val[j]);
    const __mmask8 openLo = (__mmask8)(open & 0xffu), openHi = (__mmask8)(open >> 8);
    // every live lane loads, so that no gather waits for the comparison before it
    const __m512d xlo =
        _mm512_mask_i32gather_pd(_mm512_setzero_pd(), liveLo, _mm512_maskz_extracti64x4_epi64(0xff, at, 0), tiv, 8);
    const __m512d xhi =
        _mm512_mask_i32gather_pd(_mm512_setzero_pd(), liveHi, _mm512_maskz_extracti64x4_epi64(0xff, at, 1), tiv, 8);
    const unsigned neLo = _mm512_mask_cmp_pd_mask(openLo, xlo, v, _CMP_NEQ_UQ);
    const unsigned neHi = _mm512_mask_cmp_pd_mask(openHi, xhi, v, _CMP_NEQ_UQ);
    c = _mm512_mask_add_epi32(c, (__mmask16)(neLo | neHi << 8), c, one);
    open = _mm512_mask_cmple_epi32_mask(open, c, limit);
  }
  _mm512_storeu_si512((void *)mm, c);
  return open;
}

// Mismatch counts of the 16 lanes at nodes row (count of them live) on rows of byte codes,
// exact up to lim and some number above lim otherwise. Returns the bit set of the lanes within
// lim.
__attribute__((target("avx512f,avx512bw"))) unsigned rowCountsAt(const uint8_t *code, const RowPlan &plan,
                                                              const int *row, int count, int lim, int *mm) {
  const __mmask16 live = (__mmask16)(count >= 16 ? 0xffffu : (1u << count) - 1u);
  const __mmask8 liveLo = (__mmask8)(live & 0xffu), liveHi = (__mmask8)(live >> 8);
  const __m256i baseLo = _mm256_loadu_si256((const __m256i *)row), baseHi = _mm256_loadu_si256((const __m256i *)(row + 8));
  const __m512i ones = _mm512_set1_epi8(1), zero = _mm512_setzero_si512();
  const __m512i limit = _mm512_set1_epi64(lim);
  __m512i cLo = zero, cHi = zero;
  __mmask8 openLo = liveLo, openHi = liveHi;
  for (int s = 0; s < plan.count && (openLo | openHi) != 0; s++) {
    const __m256i o = _mm256_set1_epi32(plan.off[s]);
    // every live lane loads, so that no load waits for the comparison before it
    const __m512i qLo = _mm512_mask_i32gather_epi64(zero, liveLo, _mm256_add_epi32(baseLo, o), code, 1);
    const __m512i qHi = _mm512_mask_i32gather_epi64(zero, liveHi, _mm256_add_epi32(baseHi, o), code, 1);
    const __m512i pattern = _mm512_set1_epi64((long long)plan.pattern[s]);
    const __mmask64 slots = (__mmask64)plan.byteMask[s];
    const __mmask64 neLo = _mm512_mask_cmpneq_epi8_mask(slots, qLo, pattern);
    const __mmask64 neHi = _mm512_mask_cmpneq_epi8_mask(slots, qHi, pattern);
    cLo = _mm512_add_epi64(cLo, _mm512_sad_epu8(_mm512_maskz_mov_epi8(neLo, ones), zero));
    cHi = _mm512_add_epi64(cHi, _mm512_sad_epu8(_mm512_maskz_mov_epi8(neHi, ones), zero));
    openLo = _mm512_mask_cmple_epi64_mask(openLo, cLo, limit);
    openHi = _mm512_mask_cmple_epi64_mask(openHi, cHi, limit);
  }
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

// The values of slot k of term q at the 16 lanes' nodes row (live of them loaded), as two
// halves of 8 doubles; every live lane loads, so that no gather waits for a comparison.
// The nodes of row p of the 16 lanes at their nodes in row 0 (node), through the counterpart
// map of the part, for the lanes of mask `lanes` (the others 0).
__attribute__((target("avx512f"))) inline void fillRow512(const ErrorLanePlan &plan, int p, int *node, __mmask16 lanes) {
  const __m512i at = _mm512_loadu_si512((const void *)node);
  _mm512_storeu_si512((void *)(node + p * kMaxLanes), _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, at,
                                                                                 plan.map[p], 4));
}

__attribute__((target("avx512f"))) inline void slotValues512(const LaneTerm &q, int k, const int *row, unsigned live,
                                                             __m512d &xLo, __m512d &xHi) {
  const __m512i at = _mm512_add_epi32(_mm512_loadu_si512((const void *)row), _mm512_set1_epi32(q.off[k]));
  if (q.tivF != nullptr) {
    // one gather of 16 exact single-precision copies, widened to the values themselves
    const __m512i xi = _mm512_castps_si512(_mm512_mask_i32gather_ps(_mm512_setzero_ps(), (__mmask16)live, at, q.tivF, 4));
    xLo = _mm512_maskz_cvtps_pd(0xff, _mm256_castsi256_ps(_mm512_maskz_extracti64x4_epi64(0xff, xi, 0)));
    xHi = _mm512_maskz_cvtps_pd(0xff, _mm256_castsi256_ps(_mm512_maskz_extracti64x4_epi64(0xff, xi, 1)));
  } else {
    xLo = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), (__mmask8)(live & 0xffu),
                                   _mm512_maskz_extracti64x4_epi64(0xff, at, 0), q.tiv, 8);
    xHi = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), (__mmask8)(live >> 8),
                                   _mm512_maskz_extracti64x4_epi64(0xff, at, 1), q.tiv, 8);
  }
}

// |x| of every lane, the sign bit cleared as fabs clears it.
__attribute__((target("avx512f"))) inline __m512d abs512(__m512d x) {
  return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(0x7fffffffffffffffll)));
}

// Errors of 16 lanes as two halves of 8 doubles: per term r = e - 1, one gather per half and
// slot, the slot's addition, the drop of the lanes past best; then e = max(e, r) as the serial
// error keeps it.
__attribute__((target("avx512f"))) unsigned errors512(const ErrorLanePlan &plan, int *node, unsigned filled,
                                                      int count, real best, real *err, unsigned *unordered,
                                                      const int *rowCounts) {
  const unsigned live = count >= 16 ? 0xffffu : (1u << count) - 1u;
  __mmask8 openLo = (__mmask8)(live & 0xffu), openHi = (__mmask8)(live >> 8), nanLo = 0, nanHi = 0;
  const __m512d bound = _mm512_set1_pd(best), one = _mm512_set1_pd(1.0), zero = _mm512_setzero_pd();
  __m512d eLo = zero, eHi = zero;
  // per row, the lanes that hold their nodes there
  unsigned rowLanes[kMaxLaneParts];
  for (int p = 0; p < plan.nparts; p++) rowLanes[p] = p == 0 || (filled >> p & 1u) != 0 ? live : 0u;
  for (int t = 0; t < plan.nterm && (openLo | openHi) != 0; t++) {
    const LaneTerm &q = plan.term[t];
    int *row = node + q.part * kMaxLanes;
    if (rowLanes[q.part] == 0) {
      // the row term counts every live lane; the other terms read the open ones
      rowLanes[q.part] = t == plan.rowTerm ? live : ((unsigned)openLo | (unsigned)openHi << 8);
      fillRow512(plan, q.part, node, (__mmask16)rowLanes[q.part]);
    }
    const unsigned lanes = rowLanes[q.part];
    __m512d rLo = _mm512_sub_pd(eLo, one), rHi = _mm512_sub_pd(eHi, one);
    if (t == plan.rowTerm) {
      // w once per mismatch in every open lane, the lanes with more mismatches going on longer
      alignas(64) int mm[16];
      if (rowCounts != nullptr)
        memcpy(mm, rowCounts, sizeof mm);
      else
        (void)rowCountsAt(q.code, plan.rows, row, count, q.n, mm);
      const __m512i c = _mm512_load_si512((const void *)mm);
      const __mmask16 open = (__mmask16)((unsigned)openLo | (unsigned)openHi << 8);
      int most = 0;
      for (unsigned o = open; o != 0; o &= o - 1) most = mm[__builtin_ctz(o)] > most ? mm[__builtin_ctz(o)] : most;
      const __m512d w = _mm512_set1_pd(q.uw * 1.0);
      for (int j = 1; j <= most; j++) {
        const __mmask16 more = _mm512_mask_cmpge_epi32_mask(open, c, _mm512_set1_epi32(j));
        rLo = _mm512_mask_add_pd(rLo, (__mmask8)(more & 0xffu), rLo, w);
        rHi = _mm512_mask_add_pd(rHi, (__mmask8)(more >> 8), rHi, w);
      }
      openLo = _mm512_mask_cmp_pd_mask(openLo, rLo, bound, _CMP_NGT_UQ);
      openHi = _mm512_mask_cmp_pd_mask(openHi, rHi, bound, _CMP_NGT_UQ);
    } else if (q.type <= 1) {
      for (int k = 0; k < q.n && (openLo | openHi) != 0; k++) {
        __m512d xLo, xHi;
        slotValues512(q, k, row, lanes, xLo, xHi);
        const real w = q.weight != nullptr ? q.weight[k] : q.uw;
        const __m512d v = _mm512_set1_pd(q.val[k]);
        __m512d aLo, aHi;
        if (q.type == 0) {
          // w * 1.0 or w * 0.0, as the serial term weighs a slot; unordered is a mismatch, as != is
          const __m512d w1 = _mm512_set1_pd(w * 1.0), w0 = _mm512_set1_pd(w * 0.0);
          aLo = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(xLo, v, _CMP_NEQ_UQ), w0, w1);
          aHi = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(xHi, v, _CMP_NEQ_UQ), w0, w1);
        } else {
          const __m512d wv = _mm512_set1_pd(w);
          aLo = _mm512_mul_pd(wv, abs512(_mm512_sub_pd(v, xLo)));
          aHi = _mm512_mul_pd(wv, abs512(_mm512_sub_pd(v, xHi)));
        }
        rLo = _mm512_add_pd(rLo, aLo);
        rHi = _mm512_add_pd(rHi, aHi);
        // dropped when r > best; an unordered sum is not past best, as > says
        openLo = _mm512_mask_cmp_pd_mask(openLo, rLo, bound, _CMP_NGT_UQ);
        openHi = _mm512_mask_cmp_pd_mask(openHi, rHi, bound, _CMP_NGT_UQ);
      }
    } else {
      // the sum of w (d d) or the largest w |d|, then added to e - 1 as the serial term adds it
      const bool squares = q.type == 2;
      __m512d sLo = zero, sHi = zero;
      for (int k = 0; k < q.n && (openLo | openHi) != 0; k++) {
        __m512d xLo, xHi;
        slotValues512(q, k, row, lanes, xLo, xHi);
        const __m512d wv = _mm512_set1_pd(q.weight != nullptr ? q.weight[k] : q.uw);
        const __m512d v = _mm512_set1_pd(q.val[k]);
        const __m512d dLo = _mm512_sub_pd(v, xLo), dHi = _mm512_sub_pd(v, xHi);
        if (squares) {
          sLo = _mm512_add_pd(sLo, _mm512_mul_pd(wv, _mm512_mul_pd(dLo, dLo)));
          sHi = _mm512_add_pd(sHi, _mm512_mul_pd(wv, _mm512_mul_pd(dHi, dHi)));
          continue;
        }
        // a deviation replaces the largest when greater, as > says (never when unordered)
        const __m512d aLo = _mm512_mul_pd(wv, abs512(dLo)), aHi = _mm512_mul_pd(wv, abs512(dHi));
        sLo = _mm512_mask_mov_pd(sLo, _mm512_cmp_pd_mask(aLo, sLo, _CMP_GT_OQ), aLo);
        sHi = _mm512_mask_mov_pd(sHi, _mm512_cmp_pd_mask(aHi, sHi, _CMP_GT_OQ), aHi);
        openLo = _mm512_mask_cmp_pd_mask(openLo, _mm512_add_pd(rLo, sLo), bound, _CMP_NGT_UQ);
        openHi = _mm512_mask_cmp_pd_mask(openHi, _mm512_add_pd(rHi, sHi), bound, _CMP_NGT_UQ);
      }
      if (squares) {
        const __m512d scale = _mm512_set1_pd(q.scale);
        sLo = _mm512_mul_pd(_mm512_maskz_sqrt_pd(0xff, sLo), scale);
        sHi = _mm512_mul_pd(_mm512_maskz_sqrt_pd(0xff, sHi), scale);
      }
      rLo = _mm512_add_pd(rLo, sLo);
      rHi = _mm512_add_pd(rHi, sHi);
      openLo = _mm512_mask_cmp_pd_mask(openLo, rLo, bound, _CMP_NGT_UQ);
      openHi = _mm512_mask_cmp_pd_mask(openHi, rHi, bound, _CMP_NGT_UQ);
    }
    nanLo |= _mm512_mask_cmp_pd_mask(openLo, rLo, rLo, _CMP_UNORD_Q);
    nanHi |= _mm512_mask_cmp_pd_mask(openHi, rHi, rHi, _CMP_UNORD_Q);
    eLo = _mm512_mask_mov_pd(eLo, _mm512_cmp_pd_mask(rLo, eLo, _CMP_GT_OQ), rLo);
    eHi = _mm512_mask_mov_pd(eHi, _mm512_cmp_pd_mask(rHi, eHi, _CMP_GT_OQ), rHi);
  }
  _mm512_storeu_pd(err, eLo);
  _mm512_storeu_pd(err + 8, eHi);
  *unordered = ((unsigned)nanLo | (unsigned)nanHi << 8) & ((unsigned)openLo | (unsigned)openHi << 8);
  return (unsigned)openLo | (unsigned)openHi << 8;
}

// Lanes 0..count-1 of an 8-lane mask as a vector of all-ones words.
__attribute__((target("avx2"))) __m256i liveMask256(int count) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lane);
}

// 8 lanes of single-precision values.
__attribute__((target("avx2"))) unsigned lanes256(const float *tiv, const int *node, int count, const float *val,
                                                  const int *off, int n, int lim, int *mm) {
  const __m256i live = liveMask256(count);
  __m256i open = live;
  const __m256i base = _mm256_maskload_epi32(node, live);
  const __m256i limit = _mm256_set1_epi32(lim);
  __m256i c = _mm256_setzero_si256();
  for (int j = 0; j < n && !_mm256_testz_si256(open, open); j++) {
    const __m256i at = _mm256_add_epi32(base, _mm256_set1_epi32(off[j]));
    // every live lane loads, so that no gather waits for the comparison before it
    const __m256 x = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), tiv, at, _mm256_castsi256_ps(live), 4);
    // unordered counts as a mismatch, as != does
    const __m256i ne = _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(x, _mm256_set1_ps(val[j]), _CMP_NEQ_UQ)), open);
    c = _mm256_sub_epi32(c, ne);
    open = _mm256_andnot_si256(_mm256_cmpgt_epi32(c, limit), open);
  }
  _mm256_storeu_si256((__m256i *)mm, c);
  return (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(open));
}

// 8 lanes of double-precision values, as two halves of 4.
__attribute__((target("avx2"))) unsigned lanes256(const real *tiv, const int *node, int count, const real *val,
                                                  const int *off, int n, int lim, int *mm) {
  const __m256i live = liveMask256(count);
  __m256i open = live;
  const __m256i base = _mm256_maskload_epi32(node, live);
  const __m256i limit = _mm256_set1_epi32(lim);
  // the 32-bit lanes of each half spread to 64 bits for the double-precision masks
  const __m256i spreadLo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i spreadHi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  const __m256d liveLo = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(live, spreadLo));
  const __m256d liveHi = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(live, spreadHi));
  __m256i c = _mm256_setzero_si256();
  for (int j = 0; j < n && !_mm256_testz_si256(open, open); j++) {
    const __m256i at = _mm256_add_epi32(base, _mm256_set1_epi32(off[j]));
    const __m256d v = _mm256_set1_pd(val[j]);
    // every live lane loads, so that no gather waits for the comparison before it
    const __m256d xlo = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), tiv, _mm256_castsi256_si128(at), liveLo, 8);
    const __m256d xhi = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), tiv, _mm256_extracti128_si256(at, 1), liveHi, 8);
    const __m256i neLo = _mm256_castpd_si256(_mm256_cmp_pd(xlo, v, _CMP_NEQ_UQ));
    const __m256i neHi = _mm256_castpd_si256(_mm256_cmp_pd(xhi, v, _CMP_NEQ_UQ));
    // the low 32 bits of each 64-bit answer, back in lane order
    const __m256i lo = _mm256_permutevar8x32_epi32(neLo, pack), hi = _mm256_permutevar8x32_epi32(neHi, pack);
    const __m256i ne = _mm256_and_si256(_mm256_blend_epi32(lo, hi, 0xf0), open);
    c = _mm256_sub_epi32(c, ne);
    open = _mm256_andnot_si256(_mm256_cmpgt_epi32(c, limit), open);
  }
  _mm256_storeu_si256((__m256i *)mm, c);
  return (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(open));
}

// Whether a lane of either half is open.
__attribute__((target("avx2"))) inline bool anyOpen256(__m256d lo, __m256d hi) {
  return _mm256_movemask_pd(_mm256_or_pd(lo, hi)) != 0;
}

// The values of slot k of term q at the 8 lanes' nodes row (the lanes of live loaded), as two
// halves of 4 doubles; every live lane loads, so that no gather waits for a comparison.
// The nodes of row p of the 8 lanes at their nodes in row 0 (node), through the counterpart map
// of the part, for the lanes of mask `lanes` (all ones where set; the others 0).
__attribute__((target("avx2"))) inline void fillRow256(const ErrorLanePlan &plan, int p, int *node, __m256i lanes) {
  const __m256i at = _mm256_loadu_si256((const __m256i *)node);
  _mm256_storeu_si256((__m256i *)(node + p * kMaxLanes),
                      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), plan.map[p], at, lanes, 4));
}

__attribute__((target("avx2"))) inline void slotValues256(const LaneTerm &q, int k, const int *row, __m256i live,
                                                          __m256d liveLo, __m256d liveHi, __m256d &xLo, __m256d &xHi) {
  const __m256i at = _mm256_add_epi32(_mm256_loadu_si256((const __m256i *)row), _mm256_set1_epi32(q.off[k]));
  if (q.tivF != nullptr) {
    // one gather of 8 exact single-precision copies, widened to the values themselves
    const __m256 x = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), q.tivF, at, _mm256_castsi256_ps(live), 4);
    xLo = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
    xHi = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
  } else {
    xLo = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), q.tiv, _mm256_castsi256_si128(at), liveLo, 8);
    xHi = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), q.tiv, _mm256_extracti128_si256(at, 1), liveHi, 8);
  }
}

// Errors of 8 lanes as two halves of 4 doubles, as errors512 forms them.
__attribute__((target("avx2"))) unsigned errors256(const ErrorLanePlan &plan, int *node, unsigned filled, int count,
                                                   real best, real *err, unsigned *unordered) {
  const __m256i live = liveMask256(count);
  // the 32-bit lanes of each half spread to 64 bits for the double-precision masks
  const __m256d liveLo = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(live, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
  const __m256d liveHi = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(live, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
  __m256d openLo = liveLo, openHi = liveHi, nanLo = _mm256_setzero_pd(), nanHi = _mm256_setzero_pd();
  const __m256d bound = _mm256_set1_pd(best), one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffll));
  __m256d eLo = zero, eHi = zero;
  // per row, the lanes that hold their nodes there (all ones), and whether it is filled
  __m256i rowLanes[kMaxLaneParts];
  for (int p = 0; p < plan.nparts; p++) rowLanes[p] = live;
  for (int t = 0; t < plan.nterm && anyOpen256(openLo, openHi); t++) {
    const LaneTerm &q = plan.term[t];
    const int *row = node + q.part * kMaxLanes;
    if ((filled >> q.part & 1u) == 0) {
      // the lanes still open, each half's 64-bit masks back to 32-bit lanes
      const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
      const __m256i lo = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(openLo), pack);
      const __m256i hi = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(openHi), pack);
      rowLanes[q.part] = _mm256_blend_epi32(lo, hi, 0xf0);
      fillRow256(plan, q.part, node, rowLanes[q.part]);
      filled |= 1u << q.part;
    }
    const __m256i lanes = rowLanes[q.part];
    const __m256d lanesLo = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)));
    const __m256d lanesHi = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
    __m256d rLo = _mm256_sub_pd(eLo, one), rHi = _mm256_sub_pd(eHi, one);
    if (q.type <= 1) {
      for (int k = 0; k < q.n && anyOpen256(openLo, openHi); k++) {
        __m256d xLo, xHi;
        slotValues256(q, k, row, lanes, lanesLo, lanesHi, xLo, xHi);
        const real w = q.weight != nullptr ? q.weight[k] : q.uw;
        const __m256d v = _mm256_set1_pd(q.val[k]);
        __m256d aLo, aHi;
        if (q.type == 0) {
          // w * 1.0 or w * 0.0, as the serial term weighs a slot; unordered is a mismatch, as != is
          const __m256d w1 = _mm256_set1_pd(w * 1.0), w0 = _mm256_set1_pd(w * 0.0);
          aLo = _mm256_blendv_pd(w0, w1, _mm256_cmp_pd(xLo, v, _CMP_NEQ_UQ));
          aHi = _mm256_blendv_pd(w0, w1, _mm256_cmp_pd(xHi, v, _CMP_NEQ_UQ));
        } else {
          const __m256d wv = _mm256_set1_pd(w);
          aLo = _mm256_mul_pd(wv, _mm256_and_pd(_mm256_sub_pd(v, xLo), magnitude));
          aHi = _mm256_mul_pd(wv, _mm256_and_pd(_mm256_sub_pd(v, xHi), magnitude));
        }
        rLo = _mm256_add_pd(rLo, aLo);
        rHi = _mm256_add_pd(rHi, aHi);
        // dropped when r > best; an unordered sum is not past best, as > says
        openLo = _mm256_and_pd(openLo, _mm256_cmp_pd(rLo, bound, _CMP_NGT_UQ));
        openHi = _mm256_and_pd(openHi, _mm256_cmp_pd(rHi, bound, _CMP_NGT_UQ));
      }
    } else {
      // the sum of w (d d) or the largest w |d|, then added to e - 1 as the serial term adds it
      const bool squares = q.type == 2;
      __m256d sLo = zero, sHi = zero;
      for (int k = 0; k < q.n && anyOpen256(openLo, openHi); k++) {
        __m256d xLo, xHi;
        slotValues256(q, k, row, lanes, lanesLo, lanesHi, xLo, xHi);
        const __m256d wv = _mm256_set1_pd(q.weight != nullptr ? q.weight[k] : q.uw);
        const __m256d v = _mm256_set1_pd(q.val[k]);
        const __m256d dLo = _mm256_sub_pd(v, xLo), dHi = _mm256_sub_pd(v, xHi);
        if (squares) {
          sLo = _mm256_add_pd(sLo, _mm256_mul_pd(wv, _mm256_mul_pd(dLo, dLo)));
          sHi = _mm256_add_pd(sHi, _mm256_mul_pd(wv, _mm256_mul_pd(dHi, dHi)));
          continue;
        }
        // a deviation replaces the largest when greater, as > says (never when unordered)
        const __m256d aLo = _mm256_mul_pd(wv, _mm256_and_pd(dLo, magnitude));
        const __m256d aHi = _mm256_mul_pd(wv, _mm256_and_pd(dHi, magnitude));
        sLo = _mm256_blendv_pd(sLo, aLo, _mm256_cmp_pd(aLo, sLo, _CMP_GT_OQ));
        sHi = _mm256_blendv_pd(sHi, aHi, _mm256_cmp_pd(aHi, sHi, _CMP_GT_OQ));
        openLo = _mm256_and_pd(openLo, _mm256_cmp_pd(_mm256_add_pd(rLo, sLo), bound, _CMP_NGT_UQ));
        openHi = _mm256_and_pd(openHi, _mm256_cmp_pd(_mm256_add_pd(rHi, sHi), bound, _CMP_NGT_UQ));
      }
      if (squares) {
        const __m256d scale = _mm256_set1_pd(q.scale);
        sLo = _mm256_mul_pd(_mm256_sqrt_pd(sLo), scale);
        sHi = _mm256_mul_pd(_mm256_sqrt_pd(sHi), scale);
      }
      rLo = _mm256_add_pd(rLo, sLo);
      rHi = _mm256_add_pd(rHi, sHi);
      openLo = _mm256_and_pd(openLo, _mm256_cmp_pd(rLo, bound, _CMP_NGT_UQ));
      openHi = _mm256_and_pd(openHi, _mm256_cmp_pd(rHi, bound, _CMP_NGT_UQ));
    }
    nanLo = _mm256_or_pd(nanLo, _mm256_and_pd(openLo, _mm256_cmp_pd(rLo, rLo, _CMP_UNORD_Q)));
    nanHi = _mm256_or_pd(nanHi, _mm256_and_pd(openHi, _mm256_cmp_pd(rHi, rHi, _CMP_UNORD_Q)));
    eLo = _mm256_blendv_pd(eLo, rLo, _mm256_cmp_pd(rLo, eLo, _CMP_GT_OQ));
    eHi = _mm256_blendv_pd(eHi, rHi, _mm256_cmp_pd(rHi, eHi, _CMP_GT_OQ));
  }
  _mm256_storeu_pd(err, eLo);
  _mm256_storeu_pd(err + 4, eHi);
  const unsigned open = (unsigned)_mm256_movemask_pd(openLo) | (unsigned)_mm256_movemask_pd(openHi) << 4;
  *unordered = ((unsigned)_mm256_movemask_pd(nanLo) | (unsigned)_mm256_movemask_pd(nanHi) << 4) & open;
  return open;
}

#endif

// Whether the processor has the byte instructions of the row form.
bool hasRowInstructions() {
#ifdef ZARN_SCAN_LANES_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

// The widest form the processor has.
LaneForm widestForm() {
#ifdef ZARN_SCAN_LANES_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return LaneForm::kAvx512;
  if (__builtin_cpu_supports("avx2")) return LaneForm::kAvx2;
#endif
  return LaneForm::kScalar;
}

// The widest form, capped by the ZARN_SCAN_LANES setting.
LaneForm formInForce() {
  const LaneForm widest = widestForm();
  const char *s = getenv("ZARN_SCAN_LANES");
  if (s == nullptr) return widest;
  if (strcmp(s, "scalar") == 0) return LaneForm::kScalar;
  if (strcmp(s, "avx2") == 0) return widest > LaneForm::kAvx2 ? LaneForm::kAvx2 : widest;
  return widest;
}

template <class V>
unsigned countLanes(LaneForm f, const V *tiv, const int *node, int count, const V *val, const int *off, int n, int lim,
                    int *mm) {
#ifdef ZARN_SCAN_LANES_X86
  if (f == LaneForm::kAvx512) return lanes512(tiv, node, count, val, off, n, lim, mm);
  if (f == LaneForm::kAvx2) return lanes256(tiv, node, count, val, off, n, lim, mm);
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

bool rowLanesAvailable() {
  static const bool available = scanLaneForm() == LaneForm::kAvx512 && hasRowInstructions();
  return available;
}

bool makeCategoryCodes(const float *x, int64_t n, uint8_t *code, real *value, int *count) {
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
    } else if (off8[s] != start || (bits[s] >> b & 1u) != 0) {
      // a lag met twice (a homothety below one rounds lags alike) is two slots, one byte
      return false;
    }
    const real y = val[k];
    int lo = 0, hi = c.count;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (c.value[mid] < y) lo = mid + 1; else hi = mid;
    }
    // a value the image does not have never matches
    const uint64_t code = lo < c.count && c.value[lo] == y ? (uint64_t)lo : (uint64_t)kMaxCodes;
    pattern[s] |= code << (8 * b);
    bits[s] |= 1u << b;
    used[s]++;
  }
  // segments with more slots first
  plan.count = 0;
  for (int want = 8; want >= 1; want--)
    for (int s = 0; s < count; s++) {
      if (used[s] != want) continue;
      const int q = plan.count++;
      plan.off[q] = off8[s];
      plan.pattern[q] = pattern[s];
      // the byte mask of one lane, repeated for the 8 lanes of a register
      plan.byteMask[q] = (uint64_t)bits[s] * 0x0101010101010101ull;
    }
  return true;
}

void laneCursorNodes(LaneCursors &c, int *node) {
#ifdef ZARN_SCAN_LANES_X86
  cursorNodes512(c, node);
#else
  (void)c; (void)node;
#endif
}

unsigned countRowLanes(const uint8_t *code, LaneCursors &c, int count, const RowPlan &plan, int lim, int *node,
                       int *mm) {
#ifdef ZARN_SCAN_LANES_X86
  return rows512(code, c, count, plan, lim, node, mm);
#else
  (void)code; (void)c; (void)count; (void)plan; (void)lim; (void)node; (void)mm;
  return 0;
#endif
}

unsigned errorLanes(LaneForm f, const ErrorLanePlan &plan, int *node, unsigned filled, int count, real best,
                    real *err, unsigned *unordered, const int *rowCounts) {
#ifdef ZARN_SCAN_LANES_X86
  if (f == LaneForm::kAvx512) return errors512(plan, node, filled, count, best, err, unordered, rowCounts);
  if (f == LaneForm::kAvx2) return errors256(plan, node, filled, count, best, err, unordered);
#endif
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

unsigned rowTermCounts(const ErrorLanePlan &plan, const int *row, int count, int lim, int *mm) {
#ifdef ZARN_SCAN_LANES_X86
  return rowCountsAt(plan.term[plan.rowTerm].code, plan.rows, row, count, lim, mm);
#else
  (void)plan; (void)row; (void)count; (void)lim; (void)mm;
  return 0;
#endif
}

LaneForm scanLaneForm() {
  static const LaneForm form = formInForce();
  return form;
}

bool laneFormAvailable(LaneForm f) { return f <= widestForm(); }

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
