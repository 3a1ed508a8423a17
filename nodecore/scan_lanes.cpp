// Mismatch counts of blocks of candidates in vector lanes, each form compiled for its own
// instruction set and chosen at run time; the library itself is built for the baseline target.
#include "nodecore/scan_lanes.hpp"

#include <stdlib.h>
#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_SCAN_LANES_X86 1
#include <immintrin.h>
#endif

namespace zarn::detail::sim {

namespace {

#ifdef ZARN_SCAN_LANES_X86

// 16 lanes of single-precision values: one gather per slot over the lanes still open.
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
  const __m512i base = _mm512_maskz_loadu_epi32(live, node);
  const __m512i limit = _mm512_set1_epi32(lim);
  const __m512i one = _mm512_set1_epi32(1);
  __m512i c = _mm512_setzero_si512();
  __mmask16 open = live;
  for (int j = 0; j < n && open != 0; j++) {
    const __m512i at = _mm512_add_epi32(base, _mm512_set1_epi32(off[j]));
    const __m512d v = _mm512_set1_pd(val[j]);
    const __mmask8 openLo = (__mmask8)(open & 0xffu), openHi = (__mmask8)(open >> 8);
    const __m512d xlo = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), openLo, _mm512_maskz_extracti64x4_epi64(0xff, at, 0), tiv, 8);
    const __m512d xhi =
        _mm512_mask_i32gather_pd(_mm512_setzero_pd(), openHi, _mm512_maskz_extracti64x4_epi64(0xff, at, 1), tiv, 8);
    const unsigned neLo = _mm512_mask_cmp_pd_mask(openLo, xlo, v, _CMP_NEQ_UQ);
    const unsigned neHi = _mm512_mask_cmp_pd_mask(openHi, xhi, v, _CMP_NEQ_UQ);
    c = _mm512_mask_add_epi32(c, (__mmask16)(neLo | neHi << 8), c, one);
    open = _mm512_mask_cmple_epi32_mask(open, c, limit);
  }
  _mm512_storeu_si512((void *)mm, c);
  return open;
}

// Lanes 0..count-1 of an 8-lane mask as a vector of all-ones words.
__attribute__((target("avx2"))) __m256i liveMask256(int count) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lane);
}

// 8 lanes of single-precision values.
__attribute__((target("avx2"))) unsigned lanes256(const float *tiv, const int *node, int count, const float *val,
                                                  const int *off, int n, int lim, int *mm) {
  __m256i open = liveMask256(count);
  const __m256i base = _mm256_maskload_epi32(node, open);
  const __m256i limit = _mm256_set1_epi32(lim);
  __m256i c = _mm256_setzero_si256();
  for (int j = 0; j < n && !_mm256_testz_si256(open, open); j++) {
    const __m256i at = _mm256_add_epi32(base, _mm256_set1_epi32(off[j]));
    const __m256 x = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), tiv, at, _mm256_castsi256_ps(open), 4);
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
  __m256i open = liveMask256(count);
  const __m256i base = _mm256_maskload_epi32(node, open);
  const __m256i limit = _mm256_set1_epi32(lim);
  // the 32-bit lanes of each half spread to 64 bits for the double-precision masks
  const __m256i spreadLo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i spreadHi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  __m256i c = _mm256_setzero_si256();
  for (int j = 0; j < n && !_mm256_testz_si256(open, open); j++) {
    const __m256i at = _mm256_add_epi32(base, _mm256_set1_epi32(off[j]));
    const __m256d v = _mm256_set1_pd(val[j]);
    const __m256d openLo = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(open, spreadLo));
    const __m256d openHi = _mm256_castsi256_pd(_mm256_permutevar8x32_epi32(open, spreadHi));
    const __m256d xlo = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), tiv, _mm256_castsi256_si128(at), openLo, 8);
    const __m256d xhi = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), tiv, _mm256_extracti128_si256(at, 1), openHi, 8);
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

#endif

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
