// The categorical scan in vector lanes: the mismatches of a block of upcoming candidates, in
// scan order, counted side by side, then the block walked with the serial scan's rules.
//
// A tabulated categorical variable (uniform weights, exact slots) decides a candidate by its
// mismatch count alone: it is dropped when the count passes the limit, kept when its tabulated
// error improves on the best. Both depend on the full count only (the serial loop's early drop
// happens exactly when the full count passes the limit), so counting 8 or 16 candidates at
// once and then walking them in order keeps the candidate the serial loop keeps, with the same
// error bits and the same scan count. The form is the one core/vector_forms chooses for the
// scan lanes: ZARN_SCAN_LANES=scalar forces the serial loop, =avx2 caps the lanes at AVX2.
#ifndef ZARN_NODECORE_SCAN_LANES_HPP
#define ZARN_NODECORE_SCAN_LANES_HPP

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include "core/vector_forms.hpp"
#include "core/zarn_constants.h"

namespace zarn::detail::sim {

// Forms of the mismatch count: the serial loop, 8 lanes (AVX2), 16 lanes (AVX-512).
using LaneForm = VectorForm;

constexpr int kMaxLanes = 16;

// The form in force for the scan lanes.
inline LaneForm scanLaneForm() { return pieceForm(VectorPiece::kScanLanes); }
// Whether the processor (and the system) can run form f of the scan lanes.
inline bool laneFormAvailable(LaneForm f) { return formRuns(VectorPiece::kScanLanes, f); }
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

// A scan walked in lanes to its end.
struct NoRest {
  int from = INT_MAX;
  template <class Transform>
  int operator()(Transform &, int, int, int, real &, int &) const {
    return -1;
  }
};

// The walk of a scan over blocks of `width` candidates in scan order: countBlock(count, lim,
// node, mm) gives the nodes of the block's candidates and counts their mismatches as
// countMismatchLanes does, then the block's candidates are decided one by one with the serial
// loop's rules. tab holds the error of each mismatch count of the n >= 1 slots. From the
// candidate index rest.from on, rest(tr, k, M, lim, best, bestNode) may decide the rest of the
// scan from candidate k (then giving the count to return; -1 when it cannot). Returns the
// number of candidates counted, as the serial loop does.
template <class CountBlock, class Transform, class Rest = NoRest>
int walkLaneBlocks(int width, CountBlock countBlock, int n, const real *tab, Transform &tr, int M, real &best,
                   int &bestNode, const Rest &rest = Rest()) {
  alignas(64) int node[kMaxLanes];
  alignas(64) int mm[kMaxLanes];
  int lim = n;
  bool counting = rest.from < M;
  for (int k = 0; k < M;) {
    if (counting && k >= rest.from) {
      const int r = rest(tr, k, M, lim, best, bestNode);
      if (r >= 0) return r;
      counting = false;
    }
    if (tr.halt(k)) return k;
    const int count = M - k < width ? M - k : width;
    // only the candidates within the limit at the block's start can be kept
    for (unsigned open = countBlock(count, lim, node, mm); open != 0; open &= open - 1) {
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

// The scan of one tabulated categorical variable (n >= 1 slots) in blocks of form f.
template <class V, class Transform, class Rest = NoRest>
int scanMismatchLanes(LaneForm f, const V *tiv, const V *val, const int *off, int n, const real *tab, Transform &tr,
                      int M, real &best, int &bestNode, const Rest &rest = Rest()) {
  auto count = [&](int c, int lim, int *node, int *mm) {
    // the cursor in a local copy stays in registers while the nodes are stored; it ends past
    // the last block read
    Transform cursor = tr;
    for (int i = 0; i < c; i++, cursor.advance()) node[i] = cursor.candidateNode();
    tr = cursor;
    return countMismatchLanes(f, tiv, node, c, val, off, n, lim, mm);
  };
  return walkLaneBlocks(laneWidth(f), count, n, tab, tr, M, best, bestNode, rest);
}

// ---------------------------------------------------------------------------------------
// Rows of byte codes: a categorical image with at most 255 distinct values is read as one byte
// per node, and the slots of an event that lie on one image row within 8 nodes are compared
// with a single 8-byte load per candidate.

constexpr int kCodePadding = 8;
constexpr int kMaxCodes = 255;  // code 255 stands for a value the image does not have

// Bitmaps of the codes of an image, one of `words` words per code and one of no node after
// them: bit m of code c's map is set when node m has code c.
struct CodeBitmaps {
  const uint64_t *bits = nullptr;
  int64_t words = 0;
  int count = 0;
  // the map of code c, the empty one for kMaxCodes
  const uint64_t *of(int c) const { return bits + words * (c == kMaxCodes ? count : c); }
};

// Byte codes of a categorical training-image variable: code[m] is the code of node m (value[c]
// is the value of code c, in increasing order), and kCodePadding bytes follow the last node;
// miss[c] is the share of the image's nodes whose code is not c (all 0 when not taken); the
// codes' bitmaps when made (for the counting of long scans).
struct CategoryCodes {
  const uint8_t *code = nullptr;
  const real *value = nullptr;
  int count = 0;
  float miss[kMaxCodes + 1] = {};
  CodeBitmaps bitmaps;
};

// Whether the row form of the categorical scan runs here: 16 lanes of byte compares, in the
// form core/vector_forms chooses for the byte rows (AVX-512 or AVX2).
inline bool rowLanesAvailable() { return pieceForm(VectorPiece::kByteRows) != VectorForm::kScalar; }
// Whether the errors in lanes count a mismatch term on rows: the rows in AVX-512 beside the 16
// lanes of the AVX-512 errors.
inline bool errorRowsAvailable() { return pieceForm(VectorPiece::kByteRows) == VectorForm::kAvx512; }

// Codes of the n values x (each exact in single precision) into code, the distinct values in
// increasing order into value (room for kMaxCodes) and their number into count, and when miss
// is given (room for kMaxCodes + 1), the share of the values other than each code's; false
// when there are more than kMaxCodes of them.
bool makeCategoryCodes(const float *x, int64_t n, uint8_t *code, real *value, int *count, float *miss = nullptr);

// Segments of an event on rows of byte codes: segment s reads 8 codes from offset off[s] of a
// candidate and compares the bytes set in byteMask[s] (the bytes of one 8-byte load, repeated
// for the 8 loads of a register; byteOnes[s] holds a 1 in each of them) with pattern[s]. The
// segments likelier to mismatch a candidate come first (by the sum of the shares miss of their
// slots' codes, then by their number of slots), so that blocks drop early.
constexpr int kMaxRowSlots = 64;
struct RowPlan {
  int count = 0;
  int off[kMaxRowSlots];
  uint64_t pattern[kMaxRowSlots];
  uint64_t byteMask[kMaxRowSlots];
  uint64_t byteOnes[kMaxRowSlots];
};

// Plans the n slots of an event (values val, flat offsets off, lags lagX, lagY, lagZ) on codes
// c; false when n passes kMaxRowSlots, when the box of the lags holds more than kMaxRowCells
// cells of one row and 8 nodes, when the offsets do not follow the lags along x, or when two
// slots share a lag.
constexpr int kMaxRowCells = 4096;
bool planRows(const CategoryCodes &c, const real *val, const int *off, const int *lagX, const int *lagY,
              const int *lagZ, int n, RowPlan &plan);

// Cursors of a scan over a Wx x Wy x Wz window, one per lane: lane i at window position (cx,
// cy, cz)[i], the node there being origin + cx + cy nx + cz nxy; a block moves every lane by
// (px, py, pz), the split of 16 strides; form is the byte rows' form the cursors move in.
struct LaneCursors {
  alignas(64) int cx[kMaxLanes];
  alignas(64) int cy[kMaxLanes];
  alignas(64) int cz[kMaxLanes];
  int px = 0, py = 0, pz = 0, Wx = 1, Wy = 1, Wz = 1, origin = 0, nx = 0, nxy = 0;
  VectorForm form = VectorForm::kScalar;
};

// The lane cursors of a scan from the window cursor of tr (a FixedTransform), which is left as
// it was: lane i i candidates on.
template <class Transform>
void startLaneCursors(const Transform &tr, LaneCursors &c) {
  Transform cursor = tr;
  for (int i = 0; i < kMaxLanes; i++, cursor.advance()) {
    c.cx[i] = cursor.cx;
    c.cy[i] = cursor.cy;
    c.cz[i] = cursor.cz;
  }
  const int64_t wxy = (int64_t)tr.Wx * tr.Wy, N = wxy * tr.Wz;
  const int64_t stride = tr.px + tr.Wx * ((int64_t)tr.py + (int64_t)tr.Wy * tr.pz);
  const int64_t step = kMaxLanes * stride % N;
  c.pz = (int)(step / wxy);
  c.py = (int)(step % wxy / tr.Wx);
  c.px = (int)(step % wxy % tr.Wx);
  c.Wx = tr.Wx;
  c.Wy = tr.Wy;
  c.Wz = tr.Wz;
  c.origin = tr.origin;
  c.nx = tr.nx;
  c.nxy = tr.nxy;
  c.form = pieceForm(VectorPiece::kByteRows);
}

// The nodes of the 16 lanes at the cursors c into node, then every cursor 16 candidates on, as
// the window cursor moves; the row form must be available.
void laneCursorNodes(LaneCursors &c, int *node);

// Mismatch counts of the `count` candidates (at most 16) at the lane cursors c, on the codes
// by the plan, as countMismatchLanes gives them; their nodes go to node and every cursor moves
// on by 16 candidates. The row form must be available.
unsigned countRowLanes(const uint8_t *code, LaneCursors &c, int count, const RowPlan &plan, int lim, int *node,
                       int *mm);

// The scan of one tabulated categorical variable (n >= 1 slots) on rows of byte codes, its
// candidates placed by the window cursor of tr (a FixedTransform), which is left as it was.
template <class Transform, class Rest = NoRest>
int scanMismatchRows(const uint8_t *code, const RowPlan &plan, int n, const real *tab, Transform &tr, int M,
                     real &best, int &bestNode, const Rest &rest = Rest()) {
  LaneCursors c;
  startLaneCursors(tr, c);
  auto count = [&](int k, int lim, int *node, int *mm) { return countRowLanes(code, c, k, plan, lim, node, mm); };
  return walkLaneBlocks(kMaxLanes, count, n, tab, tr, M, best, bestNode, rest);
}

// ---------------------------------------------------------------------------------------
// Errors in lanes: the mismatch (type 0), L-1 (type 1), L-2 (type 2) and L-infinity (type 4)
// terms of exact slots, over the variables and parts of an event, for a block of candidates
// side by side.
//
// Each lane adds the terms of its candidate as the serial error does, slot by slot in the same
// order with the same operations, so its sums carry the same bits. With weights that are not
// negative a term's sum only grows slot after slot, and the error only grows term after term,
// so the serial early drop (a partial sum past the best) happens exactly when the full error
// passes the best: the lanes drop against the best at the block's start, which is never below
// the best when a candidate is decided, and the block is then decided candidate by candidate.
// An unordered sum (a NaN met on the way) has no such order: its candidate is decided by the
// serial error. The L-2 term is decided once its sum of squares is complete, as the serial term
// is (a NaN further on would keep a candidate a partial sum drops); the largest deviation of the
// L-infinity term never shrinks and is never NaN, so it drops lanes slot by slot.

// One term of the error: n slots of variable values tiv (the variable in its part's training
// image), the candidate read at the node of its part's row.
struct LaneTerm {
  const real *tiv = nullptr;
  const int *off = nullptr;     // flat slot offsets
  const real *val = nullptr;    // slot values
  const real *weight = nullptr;  // slot weights, or NULL for the uniform weight uw
  real uw = 0.0;
  int n = 0;
  int type = 0;  // 0 mismatches, 1 absolute differences, 2 root of squares, 4 largest deviation
  real scale = 0.0;  // type 2: the factor of the root (the reciprocal of the threshold)
  int part = 0;  // row of candidate nodes
  // byte codes of the variable when the plan's rows count the term's mismatches, or NULL
  const uint8_t *code = nullptr;
  // the values tiv in single precision when each converts exactly, or NULL: a lane widens
  // what it reads back to the value itself
  const float *tivF = nullptr;
};
constexpr int kMaxLaneTerms = 32;
constexpr int kMaxLaneParts = 8;

// The terms of an event in the order the error adds them, and the counterpart map of each
// part's row (NULL for row 0, the candidate itself): row p holds map[p][m] for candidate m.
// Term rowTerm (a mismatch term of uniform finite weight w, or none when -1) counts its
// mismatches on rows of byte codes by the plan `rows` when the row form runs: its sum is e - 1
// plus w once per mismatch, the serial sum without its additions of w * 0.0 = +0.0.
struct ErrorLanePlan {
  int nterm = 0, nparts = 0;
  LaneTerm term[kMaxLaneTerms];
  const int *map[kMaxLaneParts];
  int rowTerm = -1;
  RowPlan rows;
};

// Errors of `count` candidates (at most laneWidth(f)) over the plan's terms, candidate i at
// node[p * kMaxLanes + i] in row p. The rows whose bits are set in `filled` (row 0 always) hold
// their nodes; every other row is filled through its counterpart map when a term first reads
// it, for the candidates still open then. Returns the bit set of the candidates whose error does
// not pass best, their errors in err; the candidates of that set met by an unordered sum go to
// *unordered. f is a lane form the processor has. rowCounts holds the row term's exact mismatch
// counts of the candidates when they are counted already, or is NULL; sums holds the sums of the
// first `slots` slots of term 0 (a mismatch or L-1 term) from 0 when they are read already, as
// firstSlotLanes gives them, or is NULL.
unsigned errorLanes(LaneForm f, const ErrorLanePlan &plan, int *node, unsigned filled, int count, real best,
                    real *err, unsigned *unordered, const int *rowCounts = nullptr, const real *sums = nullptr,
                    int slots = 0);

// The nodes of `count` candidates in the rows p >= 1 of the plan whose bits are set in rows,
// from their nodes in row 0 through the counterpart maps.
inline void counterpartRows(const ErrorLanePlan &plan, int *node, int count, unsigned rows) {
  for (int p = 1; p < plan.nparts; p++)
    if ((rows >> p & 1u) != 0)
      for (int i = 0; i < count; i++) node[p * kMaxLanes + i] = plan.map[p][node[i]];
}

// The nodes of a scan's candidates, in blocks of `width`, from the window cursor of a transform
// (a FixedTransform): for blocks of 16 or 8 where the row form runs, 16 lane cursors moved side
// by side (a block of 8 taking half of their nodes); otherwise the cursor itself, moved
// candidate by candidate.
template <class Transform>
struct LaneNodes {
  Transform &tr;
  const bool side, half;
  LaneCursors c;
  // blocks of 8: the nodes of the lane cursors not handed out yet
  alignas(64) int ahead[kMaxLanes];
  int left = 0;
  LaneNodes(Transform &t, int width)
      : tr(t), side((width == kMaxLanes || 2 * width == kMaxLanes) && rowLanesAvailable()), half(width < kMaxLanes) {
    if (side) startLaneCursors(tr, c);
  }
  // the nodes of the next `count` candidates (at most the width) in row 0 of node, and the rows
  // p >= 1 of the plan whose bits are set in rows
  void next(const ErrorLanePlan &plan, int count, int *node, unsigned rows) {
    if (side && !half) {
      laneCursorNodes(c, node);
    } else if (side) {
      if (left == 0) {
        laneCursorNodes(c, ahead);
        left = kMaxLanes;
      }
      memcpy(node, ahead + kMaxLanes - left, kMaxLanes / 2 * sizeof(int));
      left -= kMaxLanes / 2;
    } else {
      // the cursor in a local copy stays in registers while the nodes are stored
      Transform cursor = tr;
      for (int i = 0; i < count; i++, cursor.advance()) node[i] = cursor.candidateNode();
      tr = cursor;
    }
    if (rows > 1u) counterpartRows(plan, node, count, rows);
  }
};

// Mismatch counts of the plan's row term for the `count` candidates at nodes row (16 of them),
// exact up to lim and some number above lim otherwise; returns the bit set of the candidates
// whose count does not pass lim. The row form must be available.
unsigned rowTermCounts(const ErrorLanePlan &plan, const int *row, int count, int lim, int *mm);

// The first slots of the first term (a mismatch or L-1 term) read before the rest of the error.
constexpr int kFilterSlots = 4;

// The candidates of `count` (at most laneWidth(f)) at nodes node whose sum of the first `slots`
// slots of term 0 (a mismatch or L-1 term) from 0, -1 + w |d| + ..., does not pass best, as the
// bit set, their sums in sums; row p of node holds the nodes of term 0's part p. f is a lane form.
unsigned firstSlotLanes(LaneForm f, const ErrorLanePlan &plan, const int *node, int count, int slots, real best,
                        real *sums);

// Decides `count` candidates of a lane walk in scan order as the serial loop does, candidate i
// of index index[i] at node node[i] with the error err[i] of errorLanes (open the bit set of the
// errors not past best, unordered of those met by an unordered sum, whose serial error serial
// gives): the halt asked first, then decide(index, node, e) as walkErrorLanes describes it. True
// when the scan ends at candidate *end.
template <class Transform, class Decide, class Serial>
bool decideInOrder(Transform &tr, const int *node, const int *index, int count, const real *err, unsigned open,
                   unsigned unordered, Decide &decide, Serial &serial, int *end) {
  for (int i = 0; i < count; i++) {
    if (tr.halt(index[i])) {
      *end = index[i];
      return true;
    }
    if ((open >> i & 1u) == 0) continue;
    real e = err[i];
    if ((unordered >> i & 1u) != 0 && !serial(node[i], e)) continue;
    if (decide(index[i], node[i], e)) {
      *end = index[i];
      return true;
    }
  }
  return false;
}

// The scan of an event planned in lanes in blocks of form f whose candidates a bound of their
// own drops first: filter(count, node, mm, sums) gives the bit set of the `count` candidates at
// node (rows 0 and `part` filled) that the bound keeps, and when `counted`, the row term's exact
// counts of those in mm, when `slots` > 0 the sums of term 0's first slots in sums. From an error
// e >= 0 a term's sum from e - 1 is never below the same sum from 0, -1 + ..., slot after slot
// (rounding keeps the order), and the error never below either, so a candidate whose sum from 0
// passes best is dropped by the serial error too, and the best only falls while the scan goes on.
// The kept candidates are gathered in scan order into blocks and decided as walkErrorLanes
// decides them; the counterparts of the other parts are looked up for those alone, when their
// parts are scored. A candidate is asked whether the scan halts before it is decided; a halt is
// final, so one found at a later candidate than the serial loop finds it keeps the same
// decisions.
template <class Transform, class Filter, class Decide, class Serial>
int walkKeptLanes(LaneForm f, const ErrorLanePlan &plan, int part, bool counted, int slots, Transform &tr, int M,
                  const real &best, Filter filter, Decide decide, Serial serial) {
  alignas(64) int node[kMaxLaneParts * kMaxLanes] = {};
  alignas(64) int kept[kMaxLaneParts * kMaxLanes] = {};
  alignas(64) int mm[kMaxLanes] = {};
  alignas(64) int keptCount[kMaxLanes] = {};
  alignas(64) real err[kMaxLanes];
  alignas(64) real sums[kMaxLanes] = {};
  alignas(64) real keptSum[kMaxLanes] = {};
  int keptIndex[kMaxLanes];
  const int width = laneWidth(f);
  int nkept = 0;
  // the rows read before the filter
  const unsigned filterRows = 1u << part;
  // decides the kept candidates in order, their counts as the filter found them; true when the
  // scan ends at candidate *end
  auto decideKept = [&](int *end) {
    unsigned unordered = 0;
    const unsigned open = errorLanes(f, plan, kept, 1u | filterRows, nkept, best, err, &unordered,
                                     counted ? keptCount : nullptr, slots > 0 ? keptSum : nullptr, slots);
    if (decideInOrder(tr, kept, keptIndex, nkept, err, open, unordered, decide, serial, end)) return true;
    nkept = 0;
    return false;
  };
  int end = M;
  LaneNodes<Transform> nodes(tr, width);
  for (int k = 0; k < M;) {
    // with every candidate before k decided, a halt here ends the scan where the serial loop does
    if (nkept == 0 && tr.halt(k)) return k;
    const int count = M - k < width ? M - k : width;
    nodes.next(plan, count, node, filterRows);
    for (unsigned in = filter(count, node, mm, sums); in != 0; in &= in - 1) {
      const int i = __builtin_ctz(in);
      kept[nkept] = node[i];
      kept[part * kMaxLanes + nkept] = node[part * kMaxLanes + i];
      keptCount[nkept] = mm[i];
      keptSum[nkept] = sums[i];
      keptIndex[nkept++] = k + i;
      if (nkept == width && decideKept(&end)) return end;
    }
    k += count;
  }
  if (nkept > 0 && decideKept(&end)) return end;
  return M;
}

// The scan of an event planned in lanes whose row term comes after other terms, on rows of
// byte codes: every candidate whose row term alone passes best is dropped first, as
// walkKeptLanes drops them, the others decided in blocks of 16.
template <class Transform, class Decide, class Serial>
int walkFilteredLanes(const ErrorLanePlan &plan, Transform &tr, int M, const real &best, Decide decide,
                      Serial serial) {
  const LaneTerm &q = plan.term[plan.rowTerm];
  // lim: the largest count whose sum from 0 does not pass the best the limit was taken for
  int lim = -1;
  real limBest = -1.0;
  auto filter = [&](int count, const int *node, int *mm, real *) {
    if (best != limBest) {
      limBest = best;
      real r = 0.0 - 1.0;
      lim = -1;
      if (!(r > best))
        for (lim = 0; lim < q.n && !(r + q.uw * 1.0 > best); lim++) r += q.uw * 1.0;
    }
    return rowTermCounts(plan, node + q.part * kMaxLanes, count, lim, mm);
  };
  return walkKeptLanes(LaneForm::kAvx512, plan, q.part, true, 0, tr, M, best, filter, decide, serial);
}

// The scan of an event planned in lanes, in blocks of form f: decide(i, node, e) decides
// candidate i (index in the scan) of node `node` with error e as the serial scan does after
// the error and returns true when the scan ends there; serial(node, e) gives the serial error
// of a candidate whose lane met an unordered sum (false when dropped). Returns the number of
// candidates counted, as the serial loop does. A first term of mismatches or L-1 differences
// (not counted on rows) drops candidates by its first kFilterSlots slots first, as
// walkKeptLanes drops them.
template <class Transform, class Decide, class Serial>
int walkErrorLanes(LaneForm f, const ErrorLanePlan &plan, Transform &tr, int M, const real &best, Decide decide,
                   Serial serial) {
  if (plan.nterm > 0 && plan.term[0].type <= 1 && plan.rowTerm != 0) {
    // most candidates pass best within the first slots: those are read for every candidate,
    // the rest of the error in full blocks of the kept ones
    auto filter = [&](int count, const int *node, int *, real *sums) {
      return firstSlotLanes(f, plan, node, count, kFilterSlots, best, sums);
    };
    return walkKeptLanes(f, plan, plan.term[0].part, false, kFilterSlots, tr, M, best, filter, decide, serial);
  }
  alignas(64) int node[kMaxLaneParts * kMaxLanes] = {};
  alignas(64) real err[kMaxLanes];
  const int width = laneWidth(f);
  LaneNodes<Transform> nodes(tr, width);
  for (int k = 0; k < M;) {
    if (tr.halt(k)) return k;
    const int count = M - k < width ? M - k : width;
    nodes.next(plan, count, node, 0u);
    unsigned unordered = 0;
    for (unsigned open = errorLanes(f, plan, node, 1u, count, best, err, &unordered); open != 0; open &= open - 1) {
      const int i = __builtin_ctz(open);
      // a halt is final for the rest of the scan, so asking it at the candidates alone is enough
      if (tr.halt(k + i)) return k + i;
      real e = err[i];
      if ((unordered >> i & 1u) != 0 && !serial(node[i], e)) continue;
      if (decide(k + i, node[i], e)) return k + i;
    }
    k += count;
  }
  return M;
}

}  // namespace zarn::detail::sim

#endif
