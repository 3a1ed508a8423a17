// The data event of a node gathered from its neighbours (bound slots and their replacement),
// then centred and weighted, with the mismatch tables of tabulated categorical variables and
// their limits against the best error.
#ifndef ZARN_NODECORE_EVENT_GATHER_HPP
#define ZARN_NODECORE_EVENT_GATHER_HPP

#include <stdint.h>
#include <string.h>

#include "core/random.h"
#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/node_policies.hpp"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// Data event.

// Gathers the data event of node nd for every variable (main path: with bound slots and
// their replacement; post-processing: informed neighbours only).
template <class Read, class Terms>
void gatherEvent(const CoreContext &cx, const PassParams &pp, const Node &nd, Event &ev, Terms &terms) {
  const SimGridView &g = cx.grid;
  const bool allowBounds = pp.mainPath && cx.inequality;
  ev.varStart[0] = 0;
  for (int v = 0; v < g.nvar; v++) {
    const int base = ev.varStart[v];
    if (v < g.nskipCheck) {
      // a variable before the checked ones stays out of the event
      ev.hasBound[v] = FALSE;
      ev.varStart[v + 1] = base;
      continue;
    }
    const int nbi = cx.nb.indexOfVar[v];
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx.nb.sn[nbi];
    const int *off = cx.nb.offset + cx.nb.start[nbi];
    const bool unif = cx.nb.weightUnifFlag[v] != 0;
    const VarSettings &vs = cx.var[v];
    const double d = pp.density[v];
    const int nmax = pp.nneigh[v];
    const double pmax = vs.maxPropIneq;
    // only a simulated variable has statuses, and with them bounds
    const bool withStatus = g.hasStatus(v);
    const bool boundsOfV = allowBounds && withStatus;
    int c = 0, q = 0, r = -1;
    bool hasBound = false;
    if (pp.mainPath) terms.beginGather(nd, v);
    // Thinning draw of entry j: passes when (j + 1) d - c > u; no draw for j = 0 or d = 1.
    auto passes = [&](int j) -> bool {
      if (d == 1.0 || j == 0) return true;
      const real u = ZARNDoubleRand(0, cx.rc);
      return (real)(j + 1) * d - (real)c > u;
    };
    // The event of v is complete at entry j: true ends the walk, unless a term goes on counting.
    bool countingOnly = false;
    auto complete = [&](int j) {
      if (pp.mainPath && terms.onComplete(nd, v, j)) {
        countingOnly = true;
        return false;
      }
      return true;
    };
    auto lastBoundBelow = [&](int from) {
      int s = from;
      while (s >= 0 && ev.kind[base + s] == 0) s--;
      return s;
    };
    if (!Terms::kActive && !boundsOfV && d == 1.0 && nmax > 0 && !(0.0 > pmax)) {
      // No bound, no thinning draw and no term: the event is the first nmax informed
      // neighbours. Whether a neighbour is informed is as good as random along the walk, so
      // it is added to the count rather than branched on, the slot's value and entry written
      // either way and kept when counted; an entry outside the grid reads the node itself and
      // is not counted.
      // The missing value is a whole number, so x equals it exactly when their bits agree.
      const int nx = g.nx, ny = g.ny, nz = g.nz, at = nd.i;
      const real missing = ZARN_MISSING_VALUE;
      uint64_t missingBits;
      memcpy(&missingBits, &missing, sizeof missingBits);
      const real condW = vs.conditioningWeight;
      for (int j = 0; j < sn.size && c < nmax; j++) {
        const int ix = nd.ix + sn.ix[j], iy = nd.iy + sn.iy[j], iz = nd.iz + sn.iz[j];
        const bool inside = (unsigned)ix < (unsigned)nx && (unsigned)iy < (unsigned)ny && (unsigned)iz < (unsigned)nz;
        const int k = inside ? at + off[j] : at;
        const real x = Read::value(cx, nd, v, k);
        // the node is put off: nothing gathered so far counts
        if (Read::putOff(cx)) return;
        uint64_t bits;
        memcpy(&bits, &x, sizeof bits);
        const int taken = (int)inside & (int)(bits != missingBits);
        ev.value[base + c] = x;
        ev.entry[base + c] = j;
        c += taken;
      }
      // the kinds and weights of the slots kept, apart from the walk
      for (int slot = base; slot < base + c; slot++) {
        real w = 0.0;
        if (!unif) {
          const int j = ev.entry[slot];
          w = sn.weight[j];
          if (withStatus && Read::status(cx, v, at + off[j]) <= 0) w = w * condW;
        }
        ev.kind[slot] = 0;
        ev.weight[slot] = w;
      }
      ev.hasBound[v] = FALSE;
      ev.varStart[v + 1] = base + c;
      if (pp.mainPath) terms.endGather(nd, v);
      continue;
    }
    for (int j = 0; j < sn.size; j++) {
      const int ix = nd.ix + sn.ix[j], iy = nd.iy + sn.iy[j], iz = nd.iz + sn.iz[j];
      if (ix < 0 || ix >= g.nx || iy < 0 || iy >= g.ny || iz < 0 || iz >= g.nz) continue;
      const int k = nd.i + off[j];
      const real x = Read::value(cx, nd, v, k);
      // the node is put off: nothing gathered so far counts
      if (Read::putOff(cx)) return;
      if (countingOnly) {
        // after the event is complete, a term may go on counting the informed neighbours
        if (x != ZARN_MISSING_VALUE && !terms.countOnly(nd, v, j, k)) break;
        continue;
      }
      if (pp.mainPath && x != ZARN_MISSING_VALUE) terms.onInformed(nd, v, j, k);
      const int s = boundsOfV ? Read::status(cx, v, k) : 0;
      if (x != ZARN_MISSING_VALUE) {
        if (passes(j)) {
          real w = 0.0;
          if (!unif) {
            w = sn.weight[j];
            if (withStatus && Read::status(cx, v, k) <= 0) w = w * vs.conditioningWeight;
          }
          if (r < 0) {
            const int slot = base + c;
            ev.kind[slot] = 0; ev.value[slot] = x; ev.entry[slot] = j; ev.weight[slot] = w;
            c++;
            if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
            if (c >= nmax) {
              if ((double)q / (double)c > pmax) { r = lastBoundBelow(c - 1); continue; }
              if (complete(j)) break;
              continue;
            }
          } else {
            const int slot = base + r;
            ev.kind[slot] = 0; ev.value[slot] = x; ev.entry[slot] = j; ev.weight[slot] = w;
            q--;
            if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
            if ((double)q / (double)c > pmax) { r = lastBoundBelow(r - 1); continue; }
            if (complete(j)) break;
            continue;
          }
          continue;
        }
        // a simulated bounded node that failed the draw may still enter as a bound
        if (!(boundsOfV && s < 0 && r == -1)) continue;
        if (!passes(j)) continue;
      } else {
        if (!(boundsOfV && s < 0 && r == -1)) continue;
        if (!passes(j)) continue;
      }
      {
        // bound slot
        const int slot = base + c;
        const int kind = (-s) % 4;
        const int node = k;  // value index within variable v
        ev.kind[slot] = kind;
        ev.value[slot] = x;
        ev.lo[slot] = (kind == 1 || kind == 3) ? cx.lower(v, node) : 0.0;
        ev.hi[slot] = (kind == 2 || kind == 3) ? cx.upper(v, node) : 0.0;
        ev.entry[slot] = j;
        ev.weight[slot] = unif ? 0.0 : sn.weight[j] * vs.conditioningWeight;
        hasBound = true;
        q++;
        c++;
        if (pp.mainPath) terms.onSlot(nd, v, slot, j, k);
        if (c >= nmax) {
          if ((double)q / (double)c > pmax) { r = c - 1; continue; }
          if (complete(j)) break;
          continue;
        }
      }
    }
    // a replaced bound slot leaves the event: recount whether bounds remain
    if (hasBound) {
      hasBound = false;
      for (int s2 = 0; s2 < c; s2++) hasBound = hasBound || ev.kind[base + s2] != 0;
    }
    ev.hasBound[v] = hasBound;
    ev.varStart[v + 1] = base + c;
    if (pp.mainPath) terms.endGather(nd, v);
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
