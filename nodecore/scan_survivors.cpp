// The counts of a window kept as planes for the survivors of a scan, and the survivors of a
// block of positions read off them, in the portable form and in AVX2 (compiled for it and
// chosen at run time; the library itself is built for the baseline target).
#include "nodecore/scan_survivors.hpp"

#include <new>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_SCAN_SURVIVORS_X86 1
#include <immintrin.h>
#endif

namespace zarn::detail::sim {

namespace {

#ifdef ZARN_SCAN_SURVIVORS_X86

// The survivors of 16 positions: the 32-bit word of each position's bit in the plane of lim
// gathered, shifted down to the bit.
__attribute__((target("avx2"))) unsigned survivors256(const WindowPlanes &wp, const int *node, int count, int lim) {
  const int *words = (const int *)wp.planes;
  const __m256i origin = _mm256_set1_epi32(wp.origin), perBlock = _mm256_set1_epi32(16 * wp.L);
  const __m256i plane = _mm256_set1_epi32(16 * lim), fifteen = _mm256_set1_epi32(15);
  const __m256i low = _mm256_set1_epi32(31), one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
  unsigned in = 0;
  for (int h = 0; h < 16 && h < count; h += 8) {
    const __m256i f = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i *)(node + h)), origin);
    // word (f >> 9) 16 L + 16 lim + (f >> 5) % 16 of 32 bits
    const __m256i at = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(f, 9), perBlock), plane),
                                        _mm256_and_si256(_mm256_srli_epi32(f, 5), fifteen));
    // the lanes past count hold no node
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - h), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i word = _mm256_mask_i32gather_epi32(zero, words, at, live, 4);
    const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(f, low)), one);
    in |= (unsigned)_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(bit, zero))) << h;
  }
  return in & ((1u << count) - 1u);
}

#endif

}  // namespace

bool countWindowPlanes(VectorForm f, const CodeBitmaps &bm, const CountWindow &w, const uint8_t *slotCode,
                       const int *off, int n, int L, WindowPlanes &wp) {
  if (L < 1 || L > kMaxCountPlanes || n < 1 || n > kMaxCodes + 1) return false;
  thread_local std::vector<uint64_t> planes;
  const int64_t words = w.blocks() * 8 * L;
  if ((int64_t)planes.size() < words) {
    try {
      planes.resize((size_t)words);
    } catch (const std::bad_alloc &) {
      return false;
    }
  }
  CountSlots s;
  countSlotsOf(bm, slotCode, off, n, w.origin, s);
  countPlanes(f, s, L, 0, w.blocks(), planes.data());
  wp.planes = planes.data();
  wp.L = L;
  wp.origin = w.origin;
  return true;
}

unsigned survivingPositions(VectorForm f, const WindowPlanes &wp, const int *node, int count, int lim) {
#ifdef ZARN_SCAN_SURVIVORS_X86
  if (f != VectorForm::kScalar) return survivors256(wp, node, count, lim);
#endif
  (void)f;
  unsigned in = 0;
  for (int i = 0; i < count; i++)
    if (!wp.past(node[i], lim)) in |= 1u << i;
  return in;
}

}  // namespace zarn::detail::sim
