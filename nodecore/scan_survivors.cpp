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

// Blocks counted per call of the counting: their planes stay in the first level of the cache
// until they are laid out plane by plane.
constexpr int kBlocksPerCall = 8;

#ifdef ZARN_SCAN_SURVIVORS_X86

// The survivors of 16 positions: the 32-bit word of each position's bit gathered from the plane
// of lim, shifted down to it.
__attribute__((target("avx2"))) unsigned survivors256(const WindowPlanes &wp, const int *node, int count, int lim) {
  const uint32_t *plane = (const uint32_t *)(wp.planes + lim * wp.words);
  const __m256i origin = _mm256_set1_epi32(wp.origin), low = _mm256_set1_epi32(31), zero = _mm256_setzero_si256();
  unsigned in = 0;
  for (int h = 0; h < 16 && h < count; h += 8) {
    const __m256i f = _mm256_sub_epi32(_mm256_loadu_si256((const __m256i *)(node + h)), origin);
    const __m256i word = _mm256_i32gather_epi32((const int *)plane, _mm256_srli_epi32(f, 5), 4);
    const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(word, _mm256_and_si256(f, low)), _mm256_set1_epi32(1));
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
  const int64_t blocks = w.blocks(), words = blocks * 8;
  if ((int64_t)planes.size() < words * L) {
    try {
      planes.resize((size_t)(words * L));
    } catch (const std::bad_alloc &) {
      return false;
    }
  }
  CountSlots s;
  countSlotsOf(bm, slotCode, off, n, w.origin, s);
  uint64_t *out = planes.data();
  uint64_t part[kBlocksPerCall * 8 * kMaxCountPlanes];
  for (int64_t b0 = 0; b0 < blocks; b0 += kBlocksPerCall) {
    const int64_t b1 = b0 + kBlocksPerCall < blocks ? b0 + kBlocksPerCall : blocks;
    countPlanes(f, s, L, b0, b1, part);
    // the counting gives a block's planes side by side; the survivors read one plane
    for (int64_t b = b0; b < b1; b++)
      for (int l = 0; l < L; l++)
        for (int q = 0; q < 8; q++) out[l * words + 8 * b + q] = part[((b - b0) * L + l) * 8 + q];
  }
  wp.planes = out;
  wp.words = words;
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
