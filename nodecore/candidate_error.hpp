// The error of a candidate: its pattern mean, the slot deviations, the tabulated categorical
// term and the distance terms, added variable by variable with an early drop against the best
// error.
#ifndef ZARN_NODECORE_CANDIDATE_ERROR_HPP
#define ZARN_NODECORE_CANDIDATE_ERROR_HPP

#include <math.h>

#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/node_policies.hpp"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// Candidate error.

// Pattern mean of the candidate for a relative distance.
template <class P>
inline real candidateMean(const Event &ev, int b, int e, P tp, bool tiHasMissing) {
  if (tiHasMissing) {
    real s = 0.0;
    int n = 0;
    for (int k = b; k < e; k++) {
      const real x = tp[ev.offset[k]];
      if (x != ZARN_MISSING_VALUE) { s += x; n++; }
    }
    return n > 0 ? s / n : 0.0;
  }
  real s = 0.0;
  for (int k = b; k < e; k++) s += tp[ev.offset[k]];
  return (1.0 / (e - b)) * s;
}

// Difference of slot k for a candidate value x: indicator (type 0) or deviation.
inline real slotDeviation(const Event &ev, int k, real x, real muC, bool relative) {
  switch (ev.kind[k]) {
    case 0:
      return relative ? ev.value[k] - x + muC : ev.value[k] - x;
    case 1: {
      const real a = ev.lo[k] - x;
      return a > 0.0 ? a : 0.0;
    }
    case 2: {
      const real a = x - ev.hi[k];
      return a > 0.0 ? a : 0.0;
    }
    default: {
      const real a = ev.lo[k] - x, b = x - ev.hi[k];
      real m = a > b ? a : b;
      return m > 0.0 ? m : 0.0;
    }
  }
}

inline bool slotMismatch(const Event &ev, int k, real x) {
  switch (ev.kind[k]) {
    case 0: return ev.value[k] != x;
    case 1: return ev.lo[k] > x;
    case 2: return x > ev.hi[k];
    default: return x < ev.lo[k] || x > ev.hi[k];
  }
}

// Adds the tabulated categorical term of variable v (uniform weights, exact slots, entered
// with e = 0): mismatches counted as integers, dropped past the count the best allows.
template <class P>
inline bool addMismatchTerm(const Event &ev, int v, P tp, real &e) {
  const int b = ev.varStart[v], end = ev.varStart[v + 1];
  const int *off = ev.offset;
  const real *val = ev.value;
  const int lim = ev.mismatchLimit[v];
  int mm = 0;
  for (int k = b; k < end; k++) {
    mm += tp[off[k]] != val[k];
    if (mm > lim) return false;
  }
  const real r = ev.mismatchTable[(size_t)v * (ev.capacity + 1) + mm];
  if (r > e) e = r;
  return true;
}

// Adds the mismatch (type 0) or L-1 (type 1) term of slots b..end-1, every slot exact and no
// relative distance: the general loop's additions in its order, without the per-slot choice of
// slot kind and weight. weight is NULL for the uniform weight uw.
template <class P>
inline bool addExactSlotsTerm(const real *val, const int *off, const real *weight, real uw, int type, int b, int end,
                              P tp, real &e, real best) {
  real r = e - 1.0;
  if (type == 0) {
    if (weight == nullptr) {
      for (int k = b; k < end; k++) {
        r += uw * (val[k] != tp[off[k]] ? 1.0 : 0.0);
        if (r > best) return false;
      }
    } else {
      for (int k = b; k < end; k++) {
        r += weight[k] * (val[k] != tp[off[k]] ? 1.0 : 0.0);
        if (r > best) return false;
      }
    }
  } else if (weight == nullptr) {
    for (int k = b; k < end; k++) {
      r += uw * fabs(val[k] - tp[off[k]]);
      if (r > best) return false;
    }
  } else {
    for (int k = b; k < end; k++) {
      r += weight[k] * fabs(val[k] - tp[off[k]]);
      if (r > best) return false;
    }
  }
  if (r > e) e = r;
  return true;
}

// Adds the distance term of variable v for the candidate whose values start at tp (variable
// v of the image, shifted to the candidate node); false when the candidate is dropped.
template <class P>
inline bool addDistanceTerm(const Event &ev, const VarSettings &vs, real invThr, bool unif, int v, P tp, real muC,
                            real &e, real best) {
  const int b = ev.varStart[v], end = ev.varStart[v + 1];
  const int *off = ev.offset;
  const real uw = ev.unifWeight[v];
  if (vs.distanceType <= 1 && !ev.hasBound[v] && !vs.relative)
    return addExactSlotsTerm(ev.value, off, unif ? nullptr : ev.weight, uw, vs.distanceType, b, end, tp, e, best);
  switch (vs.distanceType) {
    case 0: {
      real r = e - 1.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        r += w * (slotMismatch(ev, k, tp[off[k]]) ? 1.0 : 0.0);
        if (r > best) return false;
      }
      if (r > e) e = r;
      return true;
    }
    case 1: {
      real r = e - 1.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        r += w * fabs(slotDeviation(ev, k, tp[off[k]], muC, vs.relative));
        if (r > best) return false;
      }
      if (r > e) e = r;
      return true;
    }
    case 2: {
      real S = 0.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        const real d = slotDeviation(ev, k, tp[off[k]], muC, vs.relative);
        S += w * (d * d);
      }
      const real r = e - 1.0 + sqrt(S) * invThr;
      if (r > best) return false;
      if (r > e) e = r;
      return true;
    }
    case 3: {
      real S = 0.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        const real d = fabs(slotDeviation(ev, k, tp[off[k]], muC, vs.relative));
        if (ev.kind[k] != 0 && d == 0.0) continue;
        S += w * pow(d, vs.power);
      }
      const real r = e - 1.0 + pow(S, vs.powerInv) * invThr;
      if (r > best) return false;
      if (r > e) e = r;
      return true;
    }
    default: {
      real D = 0.0;
      for (int k = b; k < end; k++) {
        const real w = unif ? uw : ev.weight[k];
        const real a = w * fabs(slotDeviation(ev, k, tp[off[k]], muC, vs.relative));
        if (a > D) D = a;
      }
      const real r = e - 1.0 + D;
      if (r > best) return false;
      if (r > e) e = r;
      return true;
    }
  }
}

// Adds the distance term of variable v, tabulated when it can be; false when dropped.
template <class P>
inline bool addVariableTerm(const Event &ev, const VarSettings &vs, real invThr, bool unif, int v, P tp, real muC,
                            real &e, real best) {
  if (ev.useTable[v] && e == 0.0) return addMismatchTerm(ev, v, tp, e);
  return addDistanceTerm(ev, vs, invThr, unif, v, tp, muC, e, best);
}

// Adds to e the error of candidate m over every variable of the part cx (the error of the
// parts before it already in e), the image's values read through val (a plain pointer or
// SharedValues); false when the candidate is dropped.
template <class P, class Terms>
inline bool addPartError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms,
                         int m, real best, real &e, P val) {
  const TiView &T = cx.ti[nd.t];
  for (int v = 0; v < cx.grid.nvar; v++) {
    const VarSettings &vs = cx.var[v];
    const P tp = val + ((ptrdiff_t)v * T.nxyz + m);
    const int n = ev.varStart[v + 1] - ev.varStart[v];
    if (pp.mainPath && !terms.beforeMean(nd, v, m, e, best)) return false;
    real muC = 0.0;
    if (vs.relative && n > 0) {
      muC = candidateMean(ev, ev.varStart[v], ev.varStart[v + 1], tp, T.missingCount[v] > 0);
      ev.candMean[v] = muC;
    }
    if (pp.mainPath && !terms.beforeDistance(nd, v, m, muC, e, best)) return false;
    if (n > 0 && !addVariableTerm(ev, vs, pp.invThreshold[v], cx.nb.weightUnifFlag[v] != 0, v, tp, muC, e, best))
      return false;
    if (pp.mainPath) terms.afterDistance(nd, v, m, e);
  }
  return true;
}

// Error of candidate m over every variable, the image's values read through val (a plain
// pointer or SharedValues); false when the candidate is dropped.
template <class P, class Terms>
inline bool candidateError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev,
                           Terms &terms, int m, real best, real &e, P val) {
  e = 0.0;
  return addPartError(cx, pp, nd, ev, terms, m, best, e, val);
}

template <class P, class Terms>
inline bool OnePart::candidateError(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev,
                                    Terms &terms, int m, real best, real &e, P val) {
  return zarn::detail::sim::candidateError(cx, pp, nd, ev, terms, m, best, e, val);
}

}  // namespace zarn::detail::sim

#endif
