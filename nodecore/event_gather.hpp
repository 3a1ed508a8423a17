// The data event of a node gathered from its neighbours (bound slots and their replacement),
// then centred and weighted, with the mismatch tables of tabulated categorical variables and
// their limits against the best error.
#ifndef ZARN_NODECORE_EVENT_GATHER_HPP
#define ZARN_NODECORE_EVENT_GATHER_HPP

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "core/random.h"
#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/informed_index.hpp"
#include "nodecore/node_policies.hpp"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// Data event.

// The entries of the ordered offset list a gathering visits: all of them in turn, or the ranks
// of those that may hold an informed node, in increasing order.
struct AllOffsets {
  int operator[](int n) const { return n; }
};
struct RankedOffsets {
  const int *rank;
  int operator[](int n) const { return rank[n]; }
};

// How the walk of a variable's offsets ended: at the last offset given, at a complete event
// (or the end of a term's count), or with the node put off.
enum class WalkEnd { kExhausted, kComplete, kPutOff };

// One variable of a data event being gathered: its neighbourhood and rules, and the walk's
// slots (c), bound slots (q) and the bound slot being replaced (r, -1 for none).
struct VarGather {
  int v = 0, base = 0;
  const ZARN_SEARCHNEIGHBORHOOD *sn = nullptr;
  const int *off = nullptr;
  const VarSettings *vs = nullptr;
  bool unif = false, withStatus = false, boundsOfV = false;
  double d = 1.0, pmax = 1.0;
  int nmax = 0;
  int c = 0, q = 0, r = -1;
  bool hasBound = false, countingOnly = false;
};

// The first nmax informed neighbours among offsets seq[from, to) of variable w.v, with no
// bound, thinning draw or term. Whether a neighbour is informed is as good as random along the
// walk, so it is added to the count rather than branched on, the slot's value and entry written
// either way and kept when counted; an entry outside the grid reads the node itself and is not
// counted.
template <class Read, class Seq>
WalkEnd walkFirstInformed(const CoreContext &cx, const Node &nd, Event &ev, VarGather &w, Seq seq, int from, int to) {
  const SimGridView &g = cx.grid;
  const ZARN_SEARCHNEIGHBORHOOD &sn = *w.sn;
  const int *off = w.off;
  const int nx = g.nx, ny = g.ny, nz = g.nz, at = nd.i, v = w.v, base = w.base, nmax = w.nmax;
  // the missing value is a whole number, so x equals it exactly when their bits agree
  const real missing = ZARN_MISSING_VALUE;
  uint64_t missingBits;
  memcpy(&missingBits, &missing, sizeof missingBits);
  int c = w.c;
  for (int n = from; n < to && c < nmax; n++) {
    const int j = seq[n];
    const int ix = nd.ix + sn.ix[j], iy = nd.iy + sn.iy[j], iz = nd.iz + sn.iz[j];
    const bool inside = (unsigned)ix < (unsigned)nx && (unsigned)iy < (unsigned)ny && (unsigned)iz < (unsigned)nz;
    const int k = inside ? at + off[j] : at;
    const real x = Read::value(cx, nd, v, k);
    // the node is put off: nothing gathered so far counts
    if (Read::putOff(cx)) return WalkEnd::kPutOff;
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    const int taken = (int)inside & (int)(bits != missingBits);
    ev.value[base + c] = x;
    ev.entry[base + c] = j;
    c += taken;
  }
  w.c = c;
  return c < nmax ? WalkEnd::kExhausted : WalkEnd::kComplete;
}

// The kinds and weights of the slots walkFirstInformed kept, apart from the walk.
template <class Read>
void weighFirstInformed(const CoreContext &cx, const Node &nd, Event &ev, const VarGather &w) {
  for (int slot = w.base; slot < w.base + w.c; slot++) {
    real wt = 0.0;
    if (!w.unif) {
      const int j = ev.entry[slot];
      wt = w.sn->weight[j];
      if (w.withStatus && Read::status(cx, w.v, nd.i + w.off[j]) <= 0) wt = wt * w.vs->conditioningWeight;
    }
    ev.kind[slot] = 0;
    ev.weight[slot] = wt;
  }
}

// The slots of variable w.v among offsets seq[from, to), by every rule: thinning draws, bound
// slots and their replacement by informed neighbours farther out, and the constraint terms.
template <class Read, class Terms, class Seq>
WalkEnd walkEvent(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, VarGather &w, Terms &terms,
                  Seq seq, int from, int to) {
  const SimGridView &g = cx.grid;
  const ZARN_SEARCHNEIGHBORHOOD &sn = *w.sn;
  const int v = w.v, base = w.base;
  // thinning draw of entry j: passes when (j + 1) d - c > u; no draw for j = 0 or d = 1
  auto passes = [&](int j) -> bool {
    if (w.d == 1.0 || j == 0) return true;
    const real u = ZARNDoubleRand(0, cx.rc);
    return (real)(j + 1) * w.d - (real)w.c > u;
  };
  // the event of v is complete at entry j: true ends the walk, unless a term goes on counting
  auto complete = [&](int j) {
    if (pp.mainPath && terms.onComplete(nd, v, j)) {
      w.countingOnly = true;
      return false;
    }
    return true;
  };
  auto lastBoundBelow = [&](int from) {
    int s = from;
    while (s >= 0 && ev.kind[base + s] == 0) s--;
    return s;
  };
  auto tooManyBounds = [&]() { return (double)w.q / (double)w.c > w.pmax; };
  for (int n = from; n < to; n++) {
    const int j = seq[n];
    const int ix = nd.ix + sn.ix[j], iy = nd.iy + sn.iy[j], iz = nd.iz + sn.iz[j];
    if (ix < 0 || ix >= g.nx || iy < 0 || iy >= g.ny || iz < 0 || iz >= g.nz) continue;
    const int k = nd.i + w.off[j];
    const real x = Read::value(cx, nd, v, k);
    // the node is put off: nothing gathered so far counts
    if (Read::putOff(cx)) return WalkEnd::kPutOff;
    if (w.countingOnly) {
      // after the event is complete, a term may go on counting the informed neighbours
      if (x != ZARN_MISSING_VALUE && !terms.countOnly(nd, v, j, k)) return WalkEnd::kComplete;
      continue;
    }
    if (pp.mainPath && x != ZARN_MISSING_VALUE) terms.onInformed(nd, v, j, k);
    const int s = w.boundsOfV ? Read::status(cx, v, k) : 0;
    if (x != ZARN_MISSING_VALUE && passes(j)) {
      real wt = 0.0;
      if (!w.unif) {
        wt = sn.weight[j];
        if (w.withStatus && Read::status(cx, v, k) <= 0) wt = wt * w.vs->conditioningWeight;
      }
      const int slot = base + (w.r < 0 ? w.c : w.r);
      ev.kind[slot] = 0; ev.value[slot] = x; ev.entry[slot] = j; ev.weight[slot] = wt;
      if (w.r < 0) w.c++;
      else w.q--;
      if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
      if (w.r < 0 && w.c < w.nmax) continue;
      if (tooManyBounds()) {
        w.r = lastBoundBelow((w.r < 0 ? w.c : w.r) - 1);
        continue;
      }
      if (complete(j)) return WalkEnd::kComplete;
      continue;
    }
    // a simulated bounded node that failed the draw may still enter as a bound
    if (!(w.boundsOfV && s < 0 && w.r == -1)) continue;
    if (!passes(j)) continue;
    // bound slot
    const int slot = base + w.c;
    const int kind = (-s) % 4;
    ev.kind[slot] = kind;
    ev.value[slot] = x;
    ev.lo[slot] = (kind == 1 || kind == 3) ? cx.lower(v, k) : 0.0;
    ev.hi[slot] = (kind == 2 || kind == 3) ? cx.upper(v, k) : 0.0;
    ev.entry[slot] = j;
    ev.weight[slot] = w.unif ? 0.0 : sn.weight[j] * w.vs->conditioningWeight;
    w.hasBound = true;
    w.q++;
    w.c++;
    if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
    if (w.c < w.nmax) continue;
    if (tooManyBounds()) {
      w.r = w.c - 1;
      continue;
    }
    if (complete(j)) return WalkEnd::kComplete;
  }
  return WalkEnd::kExhausted;
}

// Walks the offsets of variable w.v: with an index of the informed nodes and few of them, the
// ranks it finds in increasing order, the head lowest first and the others when the walk goes
// on past them; else the whole offset list.
template <class Walk>
WalkEnd walkOffsets(const CoreContext &cx, const PassParams &pp, const Node &nd, const VarGather &w, int head,
                    Walk walk) {
  int rank[InformedIndex::kMostRanks];
  bool complete = true;
  if (head < 1) head = 1;
  const int n = cx.informed != nullptr && pp.mainPath ? cx.informed->ranks(w.v, nd, head, rank, &complete) : -1;
  if (n < 0) return walk(AllOffsets{}, 0, w.sn->size);
  if (head > n) head = n;
  if (head < n) std::nth_element(rank, rank + head, rank + n);
  std::sort(rank, rank + head);
  const WalkEnd e = walk(RankedOffsets{rank}, 0, head);
  if (e != WalkEnd::kExhausted || (complete && head == n)) return e;
  if (complete) {
    std::sort(rank + head, rank + n);
    return walk(RankedOffsets{rank}, head, n);
  }
  // every offset up to the last rank walked has been read or reads a missing value: the list
  // goes on from there
  return walk(AllOffsets{}, head > 0 ? rank[head - 1] + 1 : 0, w.sn->size);
}

// Gathers the data event of variable v of node nd; false when the node is put off.
template <class Read, class Terms>
bool gatherVariable(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms, int v) {
  const SimGridView &g = cx.grid;
  VarGather w;
  w.v = v;
  w.base = ev.varStart[v];
  const int nbi = cx.nb.indexOfVar[v];
  w.sn = &cx.nb.sn[nbi];
  w.off = cx.nb.offset + cx.nb.start[nbi];
  w.unif = cx.nb.weightUnifFlag[v] != 0;
  w.vs = &cx.var[v];
  w.d = pp.neighboringNodeDensity[v];
  w.nmax = pp.nneighboringNode[v];
  w.pmax = w.vs->maxPropIneq;
  // only a simulated variable has statuses, and with them bounds
  w.withStatus = g.hasStatus(v);
  w.boundsOfV = pp.mainPath && cx.inequality && w.withStatus;
  if (pp.mainPath) terms.beginGather(nd, v);
  if (!Terms::kActive && !w.boundsOfV && w.d == 1.0 && w.nmax > 0 && !(0.0 > w.pmax)) {
    // no bound, no thinning draw and no term: the event is the first nmax informed neighbours
    const WalkEnd e = walkOffsets(cx, pp, nd, w, w.nmax, [&](auto seq, int from, int to) {
      return walkFirstInformed<Read>(cx, nd, ev, w, seq, from, to);
    });
    if (e == WalkEnd::kPutOff) return false;
    weighFirstInformed<Read>(cx, nd, ev, w);
  } else {
    // thinning keeps about a share d of the informed neighbours
    const double head = w.d > 0.0 ? 2.0 * w.nmax / w.d + 32.0 : (double)InformedIndex::kMostRanks;
    const int h = (int)std::min(head, (double)InformedIndex::kMostRanks);
    const WalkEnd e = walkOffsets(cx, pp, nd, w, h, [&](auto seq, int from, int to) {
      return walkEvent<Read>(cx, pp, nd, ev, w, terms, seq, from, to);
    });
    if (e == WalkEnd::kPutOff) return false;
    // a replaced bound slot leaves the event: recount whether bounds remain
    if (w.hasBound) {
      w.hasBound = false;
      for (int s2 = 0; s2 < w.c; s2++) w.hasBound = w.hasBound || ev.kind[w.base + s2] != 0;
    }
  }
  ev.hasBound[v] = w.hasBound;
  ev.varStart[v + 1] = w.base + w.c;
  if (pp.mainPath) terms.endGather(nd, v);
  return true;
}

// Gathers the data event of node nd for every variable (main path: with bound slots and
// their replacement; post-processing: informed neighbours only).
template <class Read, class Terms>
void gatherEvent(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms) {
  ev.varStart[0] = 0;
  for (int v = 0; v < cx.grid.nvar; v++) {
    if (v < cx.grid.nskipCheck) {
      // a variable before the checked ones stays out of the event
      ev.hasBound[v] = FALSE;
      ev.varStart[v + 1] = ev.varStart[v];
      continue;
    }
    if (!gatherVariable<Read>(cx, pp, nd, ev, terms, v)) return;
  }
}

template <class Read, class Terms>
inline void OnePart::gather(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms) {
  gatherEvent<Read>(cx, pp, nd, ev, terms);
}

// Centres the event values and normalises the weights of every variable.
inline void normaliseEvent(const CoreContext &cx, const PassParams &pp, Event &ev) {
  for (int v = 0; v < cx.grid.nvar; v++) {
    const int b = ev.varStart[v], e = ev.varStart[v + 1], n = e - b;
    const VarSettings &vs = cx.var[v];
    ev.useTable[v] = FALSE;
    ev.valueFloatExact[v] = FALSE;
    ev.mean[v] = 0.0;
    if (n == 0) continue;
    const real invThr = pp.invThreshold[v];
    const real countInv = 1.0 / n;
    if (vs.relative) {
      real s = 0.0;
      for (int k = b; k < e; k++) s += ev.value[k];
      const real mu = countInv * s;
      ev.mean[v] = mu;
      for (int k = b; k < e; k++) ev.value[k] = ev.value[k] - mu;
    }
    const bool thrInside = vs.distanceType == 0 || vs.distanceType == 1 || vs.distanceType == 4;
    if (cx.nb.weightUnifFlag[v]) {
      ev.unifWeight[v] = thrInside ? invThr * countInv : countInv;
      if (vs.distanceType == 0 && !ev.hasBound[v]) {
        // r = -1 + w + ... + w for m mismatches: the sum the slot loop would form
        real *tab = ev.mismatchTable + (size_t)v * (ev.capacity + 1);
        real r = 0.0 - 1.0;
        tab[0] = r;
        for (int m = 1; m <= n; m++) {
          r += ev.unifWeight[v] * 1.0;
          tab[m] = r;
        }
        ev.useTable[v] = TRUE;
        ev.mismatchLimit[v] = n;
        bool exact = true;
        for (int k = b; k < e && exact; k++) {
          exact = fitsFloatExactly(ev.value[k]);
          if (exact) ev.valueFloat[k] = (float)ev.value[k];
        }
        ev.valueFloatExact[v] = exact;
      }
    } else {
      real S = 0.0;
      for (int k = b; k < e; k++) S += ev.weight[k];
      const real Sinv = 1.0 / S;
      for (int k = b; k < e; k++)
        ev.weight[k] = thrInside ? ev.weight[k] * invThr * Sinv : ev.weight[k] * Sinv;
    }
  }
}

// Largest mismatch count whose tabulated error does not exceed best.
inline void updateMismatchLimits(const Event &ev, int nvar, real best) {
  for (int v = 0; v < nvar; v++) {
    if (!ev.useTable[v]) continue;
    const real *tab = ev.mismatchTable + (size_t)v * (ev.capacity + 1);
    const int n = ev.varStart[v + 1] - ev.varStart[v];
    int lim = -1;
    while (lim < n && tab[lim + 1] <= best) lim++;
    ev.mismatchLimit[v] = lim;
  }
}

}  // namespace zarn::detail::sim

#endif
