// Long scans of an event whose error holds a tabulated categorical term beside other terms (the
// finest level of mode 2: the categorical variable beside the L-1 term of the expanded coarser
// level): the categorical term's mismatches at every position of the window are counted at once
// on the image's code bitmaps, and as its sum bounds the error from below, only the candidates
// whose count could still be kept survive; their whole errors are read in lanes and decided in
// scan order with the serial rules.
//
// The bound. The term's sum starts from e - 1, e >= 0 the error of the terms before it, and adds
// w * 1.0 per mismatch and w * 0.0 = +0.0 per match (w uniform, finite, not negative): slot after
// slot it is never below the table's -1 + w + ... + w of the same count (rounding keeps the
// order), and the error, the largest of the terms' sums and 0, is never below the term's sum.
// Nothing makes the error NaN, so a candidate whose count's table entry is not below best is
// not kept by the serial loop, at that best or any lower one met later, and cannot end the scan
// (an error of 0 kept does). The table rises with the count, so the survivors are the positions
// of at most lim mismatches, lim the largest count below best; the planes of the counts give
// them for every lim up to the one they were counted for, as best falls.
//
// Without lanes (the scalar cap, a processor without AVX2), the serial loop reads the first
// kScannedFirst candidates and hands a long scan to walkCountedLanes in the portable forms: the
// counts on 64-bit words, the survivors' errors one at a time as the serial error adds them.
#ifndef ZARN_NODECORE_SCAN_SURVIVORS_HPP
#define ZARN_NODECORE_SCAN_SURVIVORS_HPP

#include <math.h>

#include "nodecore/data_event.hpp"
#include "nodecore/scan_count.hpp"
#include "nodecore/scan_lanes.hpp"

namespace zarn::detail::sim {

// The counts of a window's positions, as countPlanes gives them over the blocks of 512 nodes of
// its span from its first position's node: L planes of 8 words per block, plane l marking the
// nodes of more than l mismatches.
struct WindowPlanes {
  const uint64_t *planes = nullptr;
  int L = 0, origin = 0;
  // whether the position at node m has more than l < L mismatches
  bool past(int m, int l) const {
    const int64_t f = (int64_t)m - origin;
    return (planes[(f >> 9) * 8 * L + 8 * l + ((f >> 6) & 7)] >> (f & 63) & 1u) != 0;
  }
};

// Counts the mismatches of every position of window w on the bitmaps bm in form f (slot j
// reading its node's code at offset off[j] against slotCode[j], kMaxCodes matching none), in
// L planes (1..kMaxCountPlanes) that live until the calling thread counts again; false without
// memory for them.
bool countWindowPlanes(VectorForm f, const CodeBitmaps &bm, const CountWindow &w, const uint8_t *slotCode,
                       const int *off, int n, int L, WindowPlanes &wp);

// The bit set of the `count` positions (at most 16) at nodes node that have at most lim < wp.L
// mismatches, in form f of the counting.
unsigned survivingPositions(VectorForm f, const WindowPlanes &wp, const int *node, int count, int lim);

// The term of an event planned in lanes whose mismatches are counted: a mismatch term of
// uniform finite weight read at the candidate itself (part 0), on the codes of its variable
// when they have bitmaps; term is -1 when the plan has none. The window and the order of the
// scan are those of tr (a FixedTransform) when this is made, before the scan moves it.
struct CountedTerm {
  // Most scans end within their first candidates, which the lanes take; past them the term's
  // counts on rows of byte codes drop the candidates they rule out, and the counts of the
  // window pay for a long scan only.
  static constexpr int kLanesFirst = 64;
  static constexpr int kScannedFirst = 768;
  VectorForm form = pieceForm(VectorPiece::kCounting);
  int term = -1;
  const CategoryCodes *codes = nullptr;
  const int *lagX = nullptr, *lagY = nullptr, *lagZ = nullptr;
  CountWindow w;
  CountOrder o;
  // the table of the term's sums from -1 by count, -1 + w + ... + w
  real bound[kMaxCodes + 2];

  // The counted term of plan for node event ev, the codes of the variables of the image of
  // values val (nvar variables of nxyz nodes) in codes (NULL when none).
  template <class Transform>
  CountedTerm(const ErrorLanePlan &plan, const Event &ev, const real *val, int nvar, int nxyz,
              const CategoryCodes *codes_, const Transform &tr) {
    for (int t = 0; t < plan.nterm && term < 0 && codes_ != nullptr; t++) {
      const LaneTerm &q = plan.term[t];
      if (q.part != 0 || q.type != 0 || q.weight != nullptr || !isfinite(q.uw) || !(q.uw >= 0.0) || q.n < 1 ||
          q.n > kMaxCodes + 1)
        continue;
      for (int v = 0; v < nvar && term < 0; v++)
        if (q.tiv == val + (ptrdiff_t)v * nxyz && codes_[v].code != nullptr && codes_[v].bitmaps.bits != nullptr) {
          term = t;
          codes = codes_ + v;
          lagX = ev.lagX + ev.varStart[v];
          lagY = ev.lagY + ev.varStart[v];
          lagZ = ev.lagZ + ev.varStart[v];
        }
    }
    if (term < 0) return;
    const LaneTerm &q = plan.term[term];
    real r = 0.0 - 1.0;
    bound[0] = r;
    for (int m = 1; m <= q.n; m++) bound[m] = r += q.uw * 1.0;
    countWindowOf(tr, nxyz, w, o);
  }
  // The largest count of the n slots whose sum is below best (n when none is ruled out).
  int limit(const ErrorLanePlan &plan, real best) const {
    const int n = plan.term[term].n;
    int lim = -1;
    while (lim < n && bound[lim + 1] < best) lim++;
    return lim;
  }
  // Whether the counts of the window pay for the rest of a scan of M candidates from k on, at
  // limit lim: a slot's reading of a block costs its loads and shift and one operation per plane,
  // against a candidate of the lanes, as for the counting of one categorical variable.
  bool pays(const ErrorLanePlan &plan, int k, int M, int lim) const {
    const int n = plan.term[term].n;
    return k >= kScannedFirst && lim < n && lim < kMaxCountPlanes &&
           (int64_t)(M - k) * 16 >= w.blocks() * n * (lim + 4);
  }
  // Places the cursor of tr (the scan's transform or a copy) on candidate k.
  template <class Transform>
  void place(Transform &tr, int k) const {
    tr.start((int)(((int64_t)o.c0 + (int64_t)k * o.p) % o.N), o.p);
  }
  // The planes of the term's counts up to lim; false when they cannot be had.
  bool count(const ErrorLanePlan &plan, int lim, WindowPlanes &wp) const {
    const LaneTerm &q = plan.term[term];
    uint8_t slotCode[kMaxCodes + 1];
    for (int j = 0; j < q.n; j++) slotCode[j] = codeOf(*codes, q.val[j]);
    return countWindowPlanes(form, codes->bitmaps, w, slotCode, q.off, q.n, lim + 1, wp);
  }
  // The plan of the term on rows of byte codes; false when the rows do not run or take it.
  bool planOnRows(const ErrorLanePlan &plan, RowPlan &rows) const {
    const LaneTerm &q = plan.term[term];
    return rowLanesAvailable() && planRows(*codes, q.val, q.off, lagX, lagY, lagZ, q.n, rows);
  }
};

// The rest of a scan from candidate k0 (the transform tr, a FixedTransform, at that candidate)
// on an event planned in lanes with a counted term ct, in blocks of 16 candidates: the term's
// mismatches drop every candidate whose count is ruled out, counted on the rows of byte codes
// by the plan `rows` (or, when it is NULL, not counted, every candidate read), and once a long
// scan is left and the best rules out enough counts, read off the counts of the whole window.
// The others, in scan order, are decided in blocks of form f as walkKeptLanes decides them:
// decide(i, node, e) decides candidate i of node `node` with error e and returns true when the
// scan ends there, serial(node, e) gives the serial error of a candidate whose lane met an
// unordered sum (false when dropped). A candidate is asked whether the scan halts before it is
// decided, and so is the first candidate of every 16 read while none waits; a halt is final.
// Returns the number of candidates counted, as the serial loop does.
template <class Transform, class Decide, class Serial>
int walkCountedLanes(LaneForm f, const ErrorLanePlan &plan, const CountedTerm &ct, const RowPlan *rows,
                     Transform &tr, int k0, int M, const real &best, Decide decide, Serial serial) {
  alignas(64) int node[kMaxLaneParts * kMaxLanes] = {};
  alignas(64) int kept[kMaxLaneParts * kMaxLanes] = {};
  alignas(64) int mm[kMaxLanes];
  alignas(64) real err[kMaxLanes];
  int keptIndex[kMaxLanes];
  const int width = laneWidth(f);
  int nkept = 0;
  auto decideKept = [&](int *end) {
    unsigned unordered = 0;
    const unsigned open = errorLanes(f, plan, kept, 1u, nkept, best, err, &unordered);
    if (decideInOrder(tr, kept, keptIndex, nkept, err, open, unordered, decide, serial, end)) return true;
    nkept = 0;
    return false;
  };
  WindowPlanes wp;
  bool counted = false, uncountable = false;
  int lim = plan.term[ct.term].n;
  real limBest = -1.0;
  int end = M;
  // the nodes in blocks of 16, side by side where the lane cursors run
  const bool side = rowLanesAvailable();
  LaneCursors c;
  if (side) startLaneCursors(tr, c);
  for (int k = k0; k < M;) {
    if (nkept == 0 && tr.halt(k)) return k;
    if (best != limBest) {
      limBest = best;
      lim = ct.limit(plan, best);
    }
    if (!counted && !uncountable && ct.pays(plan, k, M, lim)) {
      counted = ct.count(plan, lim, wp);
      uncountable = !counted;
    }
    const int count = M - k < kMaxLanes ? M - k : kMaxLanes;
    unsigned in;
    if (rows != nullptr && !counted) {
      in = countRowLanes(ct.codes->code, c, count, *rows, lim, node, mm);
    } else {
      if (side) {
        laneCursorNodes(c, node);
      } else {
        // the cursor in a local copy stays in registers while the nodes are stored
        Transform cursor = tr;
        for (int i = 0; i < count; i++, cursor.advance()) node[i] = cursor.candidateNode();
        tr = cursor;
      }
      in = counted ? survivingPositions(ct.form, wp, node, count, lim) : (1u << count) - 1u;
    }
    const bool rowCounted = rows != nullptr && !counted;
    for (; in != 0; in &= in - 1) {
      const int i = __builtin_ctz(in);
      if (best != limBest && (rowCounted || counted)) {
        // a decision in the block lowered the best: its later candidates meet the new limit
        limBest = best;
        lim = ct.limit(plan, best);
      }
      if (rowCounted ? mm[i] > lim : counted && wp.past(node[i], lim)) continue;
      kept[nkept] = node[i];
      keptIndex[nkept++] = k + i;
      if (nkept == width && decideKept(&end)) return end;
    }
    k += count;
    // a survivor waits for no more than the block after its own, so that a scan ending at it
    // reads on no further
    if (nkept > 0 && k - keptIndex[0] >= kMaxLanes && decideKept(&end)) return end;
  }
  if (nkept > 0 && decideKept(&end)) return end;
  return M;
}

// A scan's transform from its candidate k0 on, for a lane walk that counts its candidates from
// 0: the cursor on candidate k0, the halts asked of the scan's own transform at the scan's
// indices.
template <class Transform>
struct ScanFrom : Transform {
  Transform *scan;
  int k0;
  ScanFrom(Transform &t, const CountedTerm &ct, int k0_) : Transform(t), scan(&t), k0(k0_) { ct.place(*this, k0); }
  bool halt(int k) { return scan->halt(k0 + k); }
};

// The scan of M candidates of an event planned in lanes with a counted term ct: the first
// kLanesFirst candidates in lanes, by lanes(t, M', decide') (the lane walk of M' candidates on
// transform t with decide' in place of decide, giving their count as the serial loop does), as
// most scans end there; the rest as walkCountedLanes decides them on rows of byte codes where
// they take the term, and where they do not, in lanes up to kScannedFirst, then by
// walkCountedLanes when the counts may pay, all in lanes otherwise.
template <class Transform, class Lanes, class Decide, class Serial>
int scanCountedLanes(LaneForm f, const ErrorLanePlan &plan, const CountedTerm &ct, Transform &tr, int M,
                     const real &best, Lanes lanes, Decide decide, Serial serial) {
  const int first = CountedTerm::kLanesFirst, from = CountedTerm::kScannedFirst;
  // the lanes from candidate k0 up to candidate `upto`
  auto lanesFrom = [&](int k0, int upto) {
    ScanFrom<Transform> t(tr, ct, k0);
    auto decideFrom = [&](int c, int m, real e) { return decide(k0 + c, m, e); };
    return k0 + lanes(t, upto - k0, decideFrom);
  };
  if (ct.term < 0 || M <= first) return lanes(tr, M, decide);
  int k = lanes(tr, first, decide);
  if (k < first) return k;
  RowPlan rows;
  if (ct.planOnRows(plan, rows)) {
    ct.place(tr, first);
    return walkCountedLanes(f, plan, ct, &rows, tr, first, M, best, decide, serial);
  }
  if (M - from < kMaxLanes) return lanesFrom(first, M);
  k = lanesFrom(first, from);
  if (k < from || !ct.pays(plan, from, M, ct.limit(plan, best))) return k < from ? k : lanesFrom(from, M);
  ct.place(tr, from);
  return walkCountedLanes(f, plan, ct, nullptr, tr, from, M, best, decide, serial);
}

}  // namespace zarn::detail::sim

#endif
