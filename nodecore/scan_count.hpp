// Long categorical scans by counting: once the scan of one tabulated categorical variable has
// passed many candidates without an exact match, the mismatches of every position of its
// window are counted at once, 512 positions side by side per slot on bitmaps of the image's
// categories, and the rest of the scan is decided from the counts.
//
// The serial loop decides a candidate by its full mismatch count alone: dropped past the limit,
// kept when its tabulated error improves on the best, the scan ending at an exact match. The
// best and the limit only go down as the scan goes on, so of the candidates of one count only
// the first in scan order can ever be kept: a later one meets a best no higher and a limit no
// higher than the first met. Deciding the first candidate of each count within the limit, in
// scan order, with the serial rules keeps the candidate the serial loop keeps, with the same
// error bits, and ends the scan at the same candidate.
//
// The counting has three forms (core/vector_forms, the counting piece): a portable one on
// 64-bit words, the reference of the others, and 256-bit AVX2 and 512-bit AVX-512 ones; all
// give the same counts. The serial loop hands its long scans to the counting as the lanes do,
// so a processor without lanes counts them in the portable form.
#ifndef ZARN_NODECORE_SCAN_COUNT_HPP
#define ZARN_NODECORE_SCAN_COUNT_HPP

#include <limits.h>
#include <stdint.h>

#include "nodecore/scan_lanes.hpp"

namespace zarn::detail::sim {

// The counts are kept up to kMaxCountPlanes - 1 mismatches: a limit above that scans on.
constexpr int kMaxCountPlanes = 8;
// Positions counted side by side: a block of 8 words of 64 bits.
constexpr int kCountBlock = 512;
// The words of a code bitmap past the image's last node: a slot reads a block of 8 words and
// the word after it from any node of the image on.
constexpr int64_t kBitmapPadding = 16;
// Codes with bitmaps of their own: the maps of at most 63 codes and the empty one hold no more
// bytes than the image's values.
constexpr int kMaxBitmapCodes = 63;

// The words of one code bitmap of an image of nxyz nodes.
inline int64_t codeBitmapWords(int64_t nxyz) { return (nxyz + 63) / 64 + kBitmapPadding; }

// The bitmaps of the count codes of the nxyz codes `code` into bits ((count + 1) maps of
// codeBitmapWords(nxyz) words, the last one empty).
void makeCodeBitmaps(const uint8_t *code, int64_t nxyz, int count, uint64_t *bits);

// The window of a scan: position c = cx + Wx (cy + Wy cz) is node origin + cx + cy nx + cz nxy
// of an image of nxyz nodes.
struct CountWindow {
  int Wx = 1, Wy = 1, Wz = 1, origin = 0, nx = 0, nxy = 0, nxyz = 0;
  int node(int c) const {
    const int wxy = Wx * Wy;
    return origin + c % wxy % Wx + c % wxy / Wx * nx + c / wxy * nxy;
  }
  // the nodes from the first position's to the last one's
  int64_t span() const { return (int64_t)(Wx - 1) + (int64_t)(Wy - 1) * nx + (int64_t)(Wz - 1) * nxy + 1; }
  // the blocks of 512 nodes that cover the span
  int64_t blocks() const { return (span() + kCountBlock - 1) / kCountBlock; }
};

// The scan order of a window of N positions: candidate k at position (c0 + k p) mod N.
struct CountOrder {
  int N = 1, c0 = 0, p = 0;
};

// The window and order of a scan of an image of nxyz nodes, read from the window cursor of tr
// (a FixedTransform) before it moves.
template <class Transform>
void countWindowOf(const Transform &tr, int nxyz, CountWindow &w, CountOrder &o) {
  w.Wx = tr.Wx;
  w.Wy = tr.Wy;
  w.Wz = tr.Wz;
  w.origin = tr.origin;
  w.nx = tr.nx;
  w.nxy = tr.nxy;
  w.nxyz = nxyz;
  o.N = tr.N;
  o.c0 = tr.cx + tr.Wx * (tr.cy + tr.Wy * tr.cz);
  o.p = tr.px + tr.Wx * (tr.py + tr.Wy * tr.pz);
}

// The slots of a count: slot j reads the bitmap of its matches from bit shift[j] of word at[j]
// on, bit i of block b at bit shift[j] + 512 b + i, for node i of block b past the window's first.
struct CountSlots {
  const uint64_t *at[kMaxCodes + 1];
  int shift[kMaxCodes + 1];
  int n = 0;
};

// The slots of an event of n slots (offsets off, codes slotCode, kMaxCodes matching none) over
// the window whose first position is node `origin`, on bitmaps bm.
void countSlotsOf(const CodeBitmaps &bm, const uint8_t *slotCode, const int *off, int n, int origin, CountSlots &s);

// The count planes of blocks b0..b1-1 in form f: L (1..kMaxCountPlanes) planes of 8 words per
// block, block after block; bit i of word q of plane l of block b set when node 512 b + 64 q + i
// past the window's first has more than l mismatches among the slots. f is a form of the
// counting the processor has.
void countPlanes(VectorForm f, const CountSlots &s, int L, int64_t b0, int64_t b1, uint64_t *planes);

// The first candidate of each count: for every count v <= lim, the smallest candidate index
// first[v] in from..M-1 whose count is v (INT_MAX when none) and its window position at[v].
struct FirstCounts {
  int first[kMaxCountPlanes];
  int at[kMaxCountPlanes];
};

struct WindowCount;

// What a count reads: the counting of a scan's window (its form, bitmaps, window, order, slot
// offsets and count), the codes of the event's slots (slot j's in slotCode[j], kMaxCodes
// matching none) and the candidates from..M-1 of the order whose first of each count up to
// lim < kMaxCountPlanes it gives.
struct CountJob {
  const WindowCount *wc;
  const uint8_t *slotCode;
  int lim, from, M;
};

// Counts the mismatches of every position of the window of job in its form and gives the first
// candidate of each count up to its limit among its candidates; false when the counts cannot
// be had (the stride not prime to the window). The form is one the processor has.
bool firstCounts(const CountJob &job, FirstCounts &fc);
// The same over the positions of blocks b0..b1-1 of the window alone (firstCounts counts blocks
// 0..blocks()-1 of the window): the counts of several block ranges merged by mergeFirstCounts
// are those of their union.
bool firstCounts(const CountJob &job, int64_t b0, int64_t b1, FirstCounts &fc);

// Merges the first candidates of each count of `of` into `into`: the earlier one of each count,
// with its position (two ranges never hold the same candidate).
inline void mergeFirstCounts(FirstCounts &into, const FirstCounts &of) {
  for (int v = 0; v < kMaxCountPlanes; v++)
    if (of.first[v] < into.first[v]) {
      into.first[v] = of.first[v];
      into.at[v] = of.at[v];
    }
}

// The code of event value y on codes c: kMaxCodes for a value the image does not have.
inline uint8_t codeOf(const CategoryCodes &c, real y) {
  int lo = 0, hi = c.count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (c.value[mid] < y) lo = mid + 1; else hi = mid;
  }
  return lo < c.count && c.value[lo] == y ? (uint8_t)lo : (uint8_t)kMaxCodes;
}

// The rest of a categorical scan by counting, for walkLaneBlocks and the serial loop: from the
// candidate index `from` on, the candidates left are decided from the counts of the whole
// window. The scan's
// window cursor is read when this is made, before the scan moves it.
struct WindowCount {
  // A scan that meets an exact match soon never pays for the counts: the lanes take the first
  // 768 candidates (48 blocks of 16) at least, past which most scans left are long ones.
  static constexpr int kScannedFirst = 768;
  int from = INT_MAX;  // the candidate index from which the rest may be counted
  VectorForm form = pieceForm(VectorPiece::kCounting);
  const CategoryCodes *codes = nullptr;
  const real *val = nullptr;  // event values
  const int *off = nullptr;
  int n = 0;
  const real *tab = nullptr;
  CountWindow w;
  CountOrder o;

  // No counting.
  WindowCount() = default;

  // Counting of a scan of at most M candidates of the n slots (values val, offsets off) on the
  // codes c of an image of nxyz nodes, its window and order those of tr (a FixedTransform)
  // before it moves; `from` stays INT_MAX when counting cannot pay or the codes have no bitmaps.
  template <class Transform>
  WindowCount(const CategoryCodes &c, int nxyz, const real *val_, const int *off_, int n_, const real *tab_,
              const Transform &tr, int M)
      : codes(&c), val(val_), off(off_), n(n_), tab(tab_) {
    countWindowOf(tr, nxyz, w, o);
    // as many candidates scanned in lanes as the counts would cost (a slot reading 512
    // positions costs about half a candidate), then the rest counted when as many are left
    const int64_t cost = readings() / 2, start = cost > kScannedFirst ? cost : kScannedFirst;
    if (n >= 1 && c.bitmaps.bits != nullptr && (int64_t)M - start >= cost) from = (int)start;
  }
  // the slots' readings of 512 positions over the window
  int64_t readings() const { return w.blocks() * n; }

  // Whether counting candidates k.. of the M pays, lim the largest count that could still be
  // kept. The planes grow with the limit: a slot's reading of a block costs its loads and shift
  // (about 3 operations) and one operation per plane of the lim + 1, against a candidate of the
  // 16 lanes' block: the rest is counted when it holds (lim + 4) / 16 candidates per reading, a
  // loose best or too few candidates left staying in lanes. The serial loop keeps the rule: its
  // candidates cost more than the lanes', so the counts it takes pay there at least as well.
  bool pays(int k, int M, int lim) const {
    return lim < kMaxCountPlanes && n <= kMaxCodes + 1 && (int64_t)(M - k) * 16 >= readings() * (lim + 4);
  }
  // The codes of the event's values (slot j's into slotCode[j]).
  void slotCodes(uint8_t *slotCode) const {
    for (int j = 0; j < n; j++) slotCode[j] = codeOf(*codes, val[j]);
  }

  // Decides candidates k.. of the M, lim the largest count that could still be kept, as the
  // lane walk does; returns the number of candidates counted, or -1 when the rest is left to
  // the lanes.
  template <class Transform>
  int operator()(Transform &tr, int k, int M, int lim, real &best, int &bestNode) const {
    if (!pays(k, M, lim)) return -1;
    if (tr.halt(k)) return k;
    FirstCounts fc;
    if (lim >= 0) {
      uint8_t slotCode[kMaxCodes + 1];
      slotCodes(slotCode);
      if (!firstCounts(CountJob{this, slotCode, lim, k, M}, fc)) return -1;
    }
    return decide(tr, k, M, lim, fc, best, bestNode);
  }

  // Decides candidates k.. of the M from fc, the first candidate of each count up to lim among
  // them (unread when lim < 0), with the serial loop's rules, halt(k) asked already; returns
  // the number of candidates counted.
  template <class Transform>
  int decide(Transform &tr, int k, int M, int lim, const FirstCounts &fc, real &best, int &bestNode) const {
    // a halt is asked where the lanes ask it, at every 16th candidate and at the candidates
    // decided: it is final, and what it does to the best is seen before the next decision
    int asked = k;
    auto haltBy = [&](int c) {
      for (asked += kMaxLanes; asked <= c; asked += kMaxLanes)
        if (tr.halt(asked)) return asked;
      asked -= kMaxLanes;
      return -1;
    };
    if (lim < 0) {
      const int h = haltBy(M - 1);
      return h >= 0 ? h : M;
    }
    // the first candidates of the counts in scan order
    int order[kMaxCountPlanes], m = 0;
    for (int v = 0; v <= lim; v++) {
      if (fc.first[v] == INT_MAX) continue;
      int q = m++;
      for (; q > 0 && fc.first[order[q - 1]] > fc.first[v]; q--) order[q] = order[q - 1];
      order[q] = v;
    }
    for (int q = 0; q < m; q++) {
      const int mm = order[q], c = fc.first[mm];
      const int h = haltBy(c);
      if (h >= 0) return h;
      if (tr.halt(c)) return c;
      if (mm > lim) continue;
      const real e = tab[mm] > 0.0 ? tab[mm] : 0.0;
      if (!(e < best)) continue;
      best = e;
      bestNode = w.node(fc.at[mm]);
      tr.onBest(c);
      if (e == 0.0) return c;
      while (lim >= 0 && !((tab[lim] > 0.0 ? tab[lim] : 0.0) < best)) lim--;
    }
    const int h = haltBy(M - 1);
    return h >= 0 ? h : M;
  }
};

}  // namespace zarn::detail::sim

#endif
