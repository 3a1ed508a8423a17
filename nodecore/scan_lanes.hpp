// The categorical scan in vector lanes: the mismatches of a block of upcoming candidates, in
// scan order, counted side by side, then the block walked with the serial scan's rules.
//
// A tabulated categorical variable (uniform weights, exact slots) decides a candidate by its
// mismatch count alone: it is dropped when the count passes the limit, kept when its tabulated
// error improves on the best. Both depend on the full count only (the serial loop's early drop
// happens exactly when the full count passes the limit), so counting 8 or 16 candidates at
// once and then walking them in order keeps the candidate the serial loop keeps, with the same
// error bits and the same scan count. The form is chosen at run time from what the processor
// has; ZARN_SCAN_LANES=scalar forces the serial loop and ZARN_SCAN_LANES=avx2 caps the lanes
// at AVX2.
#ifndef ZARN_NODECORE_SCAN_LANES_HPP
#define ZARN_NODECORE_SCAN_LANES_HPP

#include "core/zarn_constants.h"

namespace zarn::detail::sim {

// Forms of the mismatch count: the serial loop, 8 lanes (AVX2), 16 lanes (AVX-512).
enum class LaneForm { kScalar = 0, kAvx2 = 1, kAvx512 = 2 };

constexpr int kMaxLanes = 16;

// The form in force: the widest the processor has, capped by ZARN_SCAN_LANES (read once).
LaneForm scanLaneForm();
// Whether the processor (and the system) can run form f.
bool laneFormAvailable(LaneForm f);
// Candidates counted side by side in form f (1 for the serial loop).
int laneWidth(LaneForm f);

// Mismatch counts of `count` candidates (at most laneWidth(f)), candidate i reading tiv at
// node[i] + off[j] against val[j] for the n slots j. A count is exact when it does not pass
// lim and is some number above lim otherwise. Returns the bit set of the candidates whose
// count does not pass lim. f is a lane form the processor has.
unsigned countMismatchLanes(LaneForm f, const float *tiv, const int *node, int count, const float *val,
                            const int *off, int n, int lim, int *mm);
unsigned countMismatchLanes(LaneForm f, const real *tiv, const int *node, int count, const real *val,
                            const int *off, int n, int lim, int *mm);

// The scan of one tabulated categorical variable (n >= 1 slots) in blocks of form f: the
// decisions of the serial loop, candidate by candidate in scan order. tab holds the error of
// each mismatch count; the cursor of tr ends past the last block read. Returns the number of
// candidates counted, as the serial loop does.
template <class V, class Transform>
int scanMismatchLanes(LaneForm f, const V *tiv, const V *val, const int *off, int n, const real *tab, Transform &tr,
                      int M, real &best, int &bestNode) {
  const int width = laneWidth(f);
  int node[kMaxLanes], mm[kMaxLanes];
  int lim = n;
  for (int k = 0; k < M;) {
    if (tr.halt(k)) return k;
    const int count = M - k < width ? M - k : width;
    for (int i = 0; i < count; i++, tr.advance()) node[i] = tr.candidateNode();
    // only the candidates within the limit at the block's start can be kept
    for (unsigned open = countMismatchLanes(f, tiv, node, count, val, off, n, lim, mm); open != 0; open &= open - 1) {
      const int i = __builtin_ctz(open);
      // a halt is final for the rest of the scan, so asking it at the candidates alone is enough
      if (tr.halt(k + i)) return k + i;
      if (mm[i] > lim) continue;
      const real e = tab[mm[i]] > 0.0 ? tab[mm[i]] : 0.0;
      if (!(e < best)) continue;
      best = e;
      bestNode = node[i];
      tr.onBest(k + i);
      if (e == 0.0) return k + i;
      while (lim >= 0 && !((tab[lim] > 0.0 ? tab[lim] : 0.0) < best)) lim--;
    }
    k += count;
  }
  return M;
}

}  // namespace zarn::detail::sim

#endif
