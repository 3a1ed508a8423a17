// The scan of a node and the qualification of its candidates: the bounds the retained value
// must honour, the random node drawn when no candidate is kept, and the scan loop (the general
// form and the tight form of one tabulated categorical variable).
//
// The hot loop is the scan. Its work per candidate is: advance a mixed-radix cursor (no
// division), one qualification test, then per variable a loop over contiguous slot arrays
// (value, flat offset) with the early drop against the best error. For a categorical
// variable with uniform weights the floating sum -1 + w + w + ... depends only on the number
// of mismatches, so the core tabulates it once per node and counts mismatches as integers:
// the same additions in the same order, hence the same bits, without a floating add per
// slot; when that variable is alone, a tight loop scans it, on single-precision copies of
// the image and the event when every value converts exactly (equal then means equal).
#ifndef ZARN_NODECORE_NODE_SCAN_HPP
#define ZARN_NODECORE_NODE_SCAN_HPP

#include "core/error_codes.hpp"
#include "core/random.h"
#include "core/random_draw.hpp"
#include "core/work_array.hpp"
#include "nodecore/candidate_error.hpp"
#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/event_gather.hpp"
#include "nodecore/node_policies.hpp"
#include "nodecore/scan_count.hpp"
#include "nodecore/scan_lanes.hpp"
#include "nodecore/scan_survivors.hpp"

namespace zarn::detail::sim {

constexpr int kMaxBoundDraws = 10000;

// ---------------------------------------------------------------------------------------
// Qualification of candidates and random nodes.

// Bounds the retained value of the node must honour: the node's own variable (one-by-one)
// or every uninformed bounded variable of the node (vector). Sized nvar once per call.
struct NodeBounds {
  int count = 0;
  int *var = nullptr;
  int *kind = nullptr;
  real *lo = nullptr;
  real *hi = nullptr;
};

struct NodeBoundBuffers {
  WorkArray<int> var, kind;
  WorkArray<real> lo, hi;
  int alloc(int nvar, NodeBounds *nb) {
    int err;
    if ((err = var.allocCount(nvar)) || (err = kind.allocCount(nvar)) || (err = lo.allocCount(nvar)) ||
        (err = hi.allocCount(nvar)))
      return err;
    nb->var = var.get();
    nb->kind = kind.get();
    nb->lo = lo.get();
    nb->hi = hi.get();
    return 0;
  }
};

// Collects the bounds of node nd.
template <class Read = PlainRead>
void collectNodeBounds(const CoreContext &cx, const Node &nd, NodeBounds &b) {
  b.count = 0;
  if (!nd.ineq) return;
  const SimGridView &g = cx.grid;
  const int v0 = nd.vector ? g.nskipPath : nd.v, v1 = nd.vector ? g.nvar : nd.v + 1;
  for (int v = v0; v < v1; v++) {
    const int s = Read::status(cx, v, nd.i);
    if (s >= 0) continue;
    if (nd.vector && g.val[(size_t)v * g.nxyz + nd.i] != ZARN_MISSING_VALUE) continue;
    const int kind = (-s) % 4;
    if (kind == 0) continue;
    b.var[b.count] = v;
    b.kind[b.count] = kind;
    // a variable bounded on one side only has no array for the other side
    b.lo[b.count] = (kind == 1 || kind == 3) ? cx.lower(v, nd.i) : 0.0;
    b.hi[b.count] = (kind == 2 || kind == 3) ? cx.upper(v, nd.i) : 0.0;
    b.count++;
  }
}

// True when every bound holds at training-image node m, the image's values read through val.
template <class P>
inline bool boundsHold(const TiView &T, P val, const NodeBounds &b, int m) {
  for (int q = 0; q < b.count; q++) {
    const real y = val[(ptrdiff_t)b.var[q] * T.nxyz + m];
    const int kind = b.kind[q];
    if ((kind == 1 || kind == 3) && b.lo[q] > y) return false;
    if ((kind == 2 || kind == 3) && y > b.hi[q]) return false;
  }
  return true;
}

// Draws a random training-image node for node nd; the code of a warning that ends the run,
// or -547/-548 when the image has no informed node to draw.
inline int drawRandomNode(const CoreContext &cx, const PassParams &pp, const Node &nd,
                          const NodeBounds &b, int *out) {
  const TiView &T = cx.ti[nd.t];
  const bool bounded = b.count > 0;
  int m = 0;
  bool ok = true;
  // the draws below stop only on an informed node, so one must exist
  auto informed = [&](int node) {
    return nd.vector ? !(T.nodeMissingFlag != nullptr && __atomic_load_n(T.nodeMissingFlag + node, __ATOMIC_RELAXED))
                     : loadValue(T.val + (size_t)nd.v * T.nxyz + node) != ZARN_MISSING_VALUE;
  };
  const bool hasMissing = nd.vector ? T.nodeMissingCount > 0 : T.missingCount[nd.v] > 0;
  if (!hasMissing) {
    m = intRand(0, T.nxyz, cx.rc);
    if (bounded) {
      int draws = 1;
      while (!(ok = boundsHold(T, SharedValues{T.val}, b, m)) && draws < kMaxBoundDraws) {
        m = intRand(0, T.nxyz, cx.rc);
        draws++;
      }
    }
  } else {
    const int empty = nd.vector ? -kErrInvalidTrainingImageNoNode : -kErrInvalidTrainingImageNoInformed;
    if (nd.vector ? T.nodeMissingCount >= T.nxyz : T.missingCount[nd.v] >= T.nxyz) return empty;
    int draws = 0, misses = 0;
    for (;;) {
      m = intRand(0, T.nxyz, cx.rc);
      draws++;
      if (!informed(m)) {
        // counts that promise an informed node the image lacks would keep the draws going for
        // ever: after many misses, one look at the whole image settles it
        if (++misses == kMaxBoundDraws) {
          int k = 0;
          while (k < T.nxyz && !informed(k)) k++;
          if (k == T.nxyz) return empty;
        }
        continue;
      }
      if (!bounded || (ok = boundsHold(T, SharedValues{T.val}, b, m))) break;
      if (draws >= kMaxBoundDraws) break;
    }
  }
  *out = m;
  if (bounded && !ok) return nodeWarning(cx, pp.warnBounds);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Scan.

// Scan of one tabulated categorical variable with nothing else to test: the decisions of
// the general scan, with the error's drop bound folded into an integer mismatch limit,
// tightened to the counts that could still improve on the best (a candidate that cannot
// changes nothing either way). Blocks of candidates are counted in vector lanes when the
// form f has them. From the candidate index rest.from on, rest may decide the rest of the scan
// as walkLaneBlocks lets it, in the serial loop too. Returns the number of candidates counted.
template <class V, class Transform, class Rest = NoRest>
int scanMismatchOnly(const V *tiv, const V *val, const int *off, int n, const real *tab, Transform &tr, int M,
                     real &best, int &bestNode, LaneForm f = scanLaneForm(), const Rest &rest = Rest()) {
  if (f != LaneForm::kScalar && n > 0)
    return scanMismatchLanes(f, tiv, val, off, n, tab, tr, M, best, bestNode, rest);
  int lim = n;
  int k = 0;
  // the candidates before rest.from, then (when rest leaves them) the others
  for (int upto = rest.from < M ? rest.from : M;; upto = M) {
    for (; k < upto; k++, tr.advance()) {
      if (tr.halt(k)) return k;
      const V *tp = tiv + tr.candidateNode();
      int mm = 0, j = 0;
      for (; j < n; j++) {
        mm += tp[off[j]] != val[j];
        if (mm > lim) break;
      }
      if (j < n) continue;
      const real e = tab[mm] > 0.0 ? tab[mm] : 0.0;
      if (!(e < best)) continue;
      best = e;
      bestNode = (int)(tp - tiv);
      tr.onBest(k);
      if (e == 0.0) return k;
      while (lim >= 0 && !((tab[lim] > 0.0 ? tab[lim] : 0.0) < best)) lim--;
    }
    if (k == M) return k;
    const int r = n > 0 ? rest(tr, k, M, lim, best, bestNode) : -1;
    if (r >= 0) return r;
  }
}

// Plans the error of node nd's event (the parts `parts`) in lanes: every part's training image
// read as plain memory, every variable with slots a mismatch, L-1, L-2 or L-infinity term of
// exact slots, without relative distance, its weights not negative; false otherwise (the L-p
// term's powers have no exact form in lanes).
template <class Parts>
bool planErrorLanes(const CoreContext &cx, const PassParams &pp, const Node &nd, const Event &ev, const Parts &parts,
                    ErrorLanePlan &plan) {
  plan.nterm = 0;
  plan.nparts = 1;
  plan.map[0] = nullptr;
  plan.rowTerm = -1;
  const bool rows = errorRowsAvailable();
  return parts.eachScoredPart(cx, pp, ev, nd.t, [&](const CoreContext &c, const PassParams &p, const Event &e,
                                                     const int *map) {
    const TiView &T = c.ti[nd.t];
    if (T.isSimGrid || (map != nullptr && plan.nparts == kMaxLaneParts)) return false;
    const int row = map == nullptr ? 0 : plan.nparts++;
    plan.map[row] = map;
    for (int v = 0; v < c.grid.nvar; v++) {
      const int b = e.varStart[v], n = e.varStart[v + 1] - b;
      if (n == 0) continue;
      const VarSettings &vs = c.var[v];
      if (vs.relative || vs.distanceType == 3 || vs.distanceType > 4 || e.hasBound[v] || plan.nterm == kMaxLaneTerms)
        return false;
      const bool unif = c.nb.weightUnifFlag[v] != 0;
      LaneTerm &q = plan.term[plan.nterm++];
      q.tiv = T.val + (ptrdiff_t)v * T.nxyz;
      q.off = e.offset + b;
      q.val = e.value + b;
      q.weight = unif ? nullptr : e.weight + b;
      q.uw = unif ? e.unifWeight[v] : 0.0;
      q.n = n;
      q.type = vs.distanceType;
      q.scale = p.invThreshold[v];
      q.part = row;
      q.tivF = T.valFloat != nullptr ? T.valFloat[v] : nullptr;
      // a negative weight lets a sum shrink, and the drop then depends on the partial sums
      if (unif && !(q.uw >= 0.0)) return false;
      for (int k = 0; !unif && k < n; k++)
        if (!(q.weight[k] >= 0.0)) return false;
      // the first mismatch term of uniform finite weight on a coded image counts on rows
      q.code = nullptr;
      if (rows && plan.rowTerm < 0 && q.type == 0 && unif && isfinite(q.uw) && T.codes != nullptr &&
          T.codes[v].code != nullptr &&
          planRows(T.codes[v], q.val, q.off, e.lagX + b, e.lagY + b, e.lagZ + b, n, plan.rows)) {
        plan.rowTerm = plan.nterm - 1;
        q.code = T.codes[v].code;
      }
    }
    return true;
  });
}

// Whether node nd's scan is one tabulated categorical variable with nothing else to test (the
// tight scan of scanMismatchOnly and the lanes).
template <class Transform, class Terms, class Parts>
bool scansMismatchOnly(const CoreContext &cx, const Node &nd, const Event &ev, const NodeBounds &b) {
  const TiView &T = cx.ti[nd.t];
  const bool vectorTest = nd.vector && T.nodeMissingCount > 0;
  const bool varTest = !nd.vector && T.missingCount[nd.v] > 0;
  return Parts::kSingle && cx.grid.nvar == 1 && ev.useTable[0] && !Terms::kActive && !vectorTest && !varTest &&
         b.count == 0 && Transform::kEveryPositionInWindow && !T.isSimGrid;
}

// Whether such a scan has the image's byte codes, which its window's counting needs (in every
// form of the scan: the serial loop hands a long scan to the counting as the lanes do).
inline bool scanHasCodes(const TiView &T, const Event &ev) {
  return T.codes != nullptr && T.codes[0].code != nullptr && ev.varStart[1] > 0;
}

// Scans node nd, its event made of the parts `parts`; best is ZARN_INFINITY on return when no
// candidate was kept.
template <class Transform, class Terms, class Parts>
void scanNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, const NodeBounds &b,
              Transform &tr, Terms &terms, Parts &parts, int M, real &best, int &bestNode) {
  const TiView &T = cx.ti[nd.t];
  const int nvar = cx.grid.nvar;
  const bool vectorTest = nd.vector && T.nodeMissingCount > 0;
  const bool varTest = !nd.vector && T.missingCount[nd.v] > 0;
  const bool anyRelative = [&] {
    for (int v = 0; v < nvar; v++)
      if (cx.var[v].relative) return true;
    return false;
  }();
  best = ZARN_INFINITY;
  bestNode = 0;
  int k = 0;
  if (scansMismatchOnly<Transform, Terms, Parts>(cx, nd, ev, b)) {
    // One tabulated categorical variable and nothing else. Single-precision copies compare
    // alike when every value they hold converts exactly, and halve the bytes the scan reads.
    const int n = ev.varStart[1];
    const float *tivF = T.valFloat != nullptr ? T.valFloat[0] : nullptr;
    const bool coded = T.codes != nullptr && T.codes[0].code != nullptr && n > 0;
    auto scan = [&](const auto &rest) {
      RowPlan plan;
      if (coded && rowLanesAvailable() && planRows(T.codes[0], ev.value, ev.offset, ev.lagX, ev.lagY, ev.lagZ, n, plan)) {
        // the rows follow the window cursor of a transform that maps the lags once per node
        if constexpr (Transform::kEveryPositionInWindow)
          k = scanMismatchRows(T.codes[0].code, plan, n, ev.mismatchTable, tr, M, best, bestNode, rest);
      } else if (tivF != nullptr && ev.valueFloatExact[0])
        k = scanMismatchOnly(tivF, ev.valueFloat, ev.offset, n, ev.mismatchTable, tr, M, best, bestNode,
                             scanLaneForm(), rest);
      else
        k = scanMismatchOnly(T.val, ev.value, ev.offset, n, ev.mismatchTable, tr, M, best, bestNode,
                             scanLaneForm(), rest);
    };
    // a long scan of the serial walk counts the rest of its window (a shared scan's chunks are
    // short: the team counts it)
    if constexpr (Transform::kEveryPositionInWindow && !Transform::kSharedScan) {
      if (scanHasCodes(T, ev))
        scan(WindowCount(T.codes[0], T.nxyz, ev.value, ev.offset, n, ev.mismatchTable, tr, M));
      else
        scan(NoRest());
    } else {
      scan(NoRest());
    }
    nd.scanCount = k;
    return;
  }
  // the general scan of candidates from..upto-1, on the image's values as a plain pointer or as
  // SharedValues; returns the candidate it ends at, upto when it does not end
  auto general = [&](int from, int upto) {
    return withImageValues(T.isSimGrid, T.val, [&](auto val) {
      const auto varVal = val + (ptrdiff_t)nd.v * T.nxyz;
      int c = from;
      for (; c < upto; c++, tr.advance()) {
        if (tr.halt(c)) break;
        const int m = tr.candidateNode();
        if (vectorTest && __atomic_load_n(T.nodeMissingFlag + m, __ATOMIC_RELAXED)) continue;
        if (varTest && varVal[m] == ZARN_MISSING_VALUE) continue;
        if (b.count > 0 && !boundsHold(T, val, b, m)) continue;
        if (pp.mainPath && terms.rejectFirst(nd, m)) continue;
        tr.onCounted(cx, nd, ev);
        if (!tr.inWindow(m)) continue;
        parts.locate(nd.t, m);
        real e;
        if (!parts.candidateError(cx, pp, nd, ev, terms, m, best, e, val)) continue;
        if (!(e < best)) continue;
        if (pp.mainPath && terms.rejectLast(nd, m)) continue;
        if (pp.mainPath) terms.onRetained(nd, m);
        if (anyRelative)
          for (int v = 0; v < nvar; v++) ev.bestCandMean[v] = ev.candMean[v];
        bestNode = m;
        best = e;
        tr.onBest(c);
        if (e == 0.0) break;
        updateMismatchLimits(ev, nvar, best);
        parts.updateLimits(best);
      }
      return c;
    });
  };
  if constexpr (Transform::kEveryPositionInWindow) {
    // Mismatch and L-1 terms over several variables or parts: blocks of candidates in lanes,
    // then decided one by one as below. In the serial loop, only a scan long enough for the
    // counts of a categorical term.
    const LaneForm f = scanLaneForm();
    const bool serialCounted = f == LaneForm::kScalar && !Transform::kSharedScan && M > CountedTerm::kScannedFirst;
    ErrorLanePlan plan;
    if ((f != LaneForm::kScalar || serialCounted) && !(Terms::kActive && pp.mainPath) && !vectorTest && !varTest &&
        b.count == 0 && !anyRelative && planErrorLanes(cx, pp, nd, ev, parts, plan)) {
      auto decide = [&](int c, int m, real e) {
        if (!(e < best)) return false;
        bestNode = m;
        best = e;
        tr.onBest(c);
        if (e == 0.0) return true;
        updateMismatchLimits(ev, nvar, best);
        parts.updateLimits(best);
        return false;
      };
      auto serial = [&](int m, real &e) {
        parts.locate(nd.t, m);
        return parts.candidateError(cx, pp, nd, ev, terms, m, best, e, T.val);
      };
      auto lanes = [&](auto &t, int m, auto dec) {
        return plan.rowTerm > 0 ? walkFilteredLanes(plan, t, m, best, dec, serial)
                                : walkErrorLanes(f, plan, t, m, best, dec, serial);
      };
      if constexpr (!Transform::kSharedScan) {
        // a long scan of the serial walk drops what the counts of a categorical term rule out
        const CountedTerm ct(plan, ev, T.val, nvar, T.nxyz, T.codes, tr);
        if (f != LaneForm::kScalar) {
          nd.scanCount = scanCountedLanes(f, plan, ct, tr, M, best, lanes, decide, serial);
          return;
        }
        if (ct.term >= 0) {
          // the serial loop's first candidates, then its survivors decided one at a time in the
          // serial error's portable lane when the counts pay
          const int from = CountedTerm::kScannedFirst;
          k = general(0, from);
          if (k == from && ct.pays(plan, from, M, ct.limit(plan, best)))
            k = walkCountedLanes(f, plan, ct, nullptr, tr, from, M, best, decide, serial);
          else if (k == from)
            k = general(from, M);
          nd.scanCount = k;
          return;
        }
      } else {
        nd.scanCount = lanes(tr, M, decide);
        return;
      }
    }
  }
  k = general(0, M);
  nd.scanCount = k;
}

// Scans node nd of a single grid.
template <class Transform, class Terms>
void scanNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, const NodeBounds &b,
              Transform &tr, Terms &terms, int M, real &best, int &bestNode) {
  OnePart one;
  scanNode(cx, pp, nd, ev, b, tr, terms, one, M, best, bestNode);
}

// Whether training-image node m shifted by the mapped lag of slot k lies inside image T.
// Around a random node the event need not fit, so a term that reads the image at a slot's
// offset from the retained node (connectivity labels at the paste) asks this first and
// counts a slot outside as unmatched.
inline bool slotInsideImage(const TiView &T, const Event &ev, int k, int m) {
  const int x = m % T.nxy % T.nx + ev.lagX[k], y = (m % T.nxy) / T.nx + ev.lagY[k], z = m / T.nxy + ev.lagZ[k];
  return x >= 0 && x < T.nx && y >= 0 && y < T.ny && z >= 0 && z < T.nz;
}

}  // namespace zarn::detail::sim

#endif
