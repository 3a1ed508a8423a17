// The paste of a node: the value taken from the retained training-image node (shifted by the
// means for a relative distance), the output maps and the flags of a badly matched node.
#ifndef ZARN_NODECORE_NODE_PASTE_HPP
#define ZARN_NODECORE_NODE_PASTE_HPP

#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/node_policies.hpp"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// Paste and flags.

// Output maps of the main path (NULL when not asked for).
struct OutputMaps {
  real *error = nullptr;
  real *tiNode = nullptr;
  real *tiIndex = nullptr;
};

// Weighted mean of the block targets around node nd (inverse squared node distance).
inline real blockTargetMean(const CoreContext &cx, int v, const Node &nd) {
  const SimGridView &g = cx.grid;
  const int *start = cx.block.nodeStart[v];
  const int *list = cx.block.nodeList[v];
  const real *target = cx.block.target[v];
  real sw = 0.0, s = 0.0;
  for (int j = 0; j < g.nxyz; j++) {
    if (start[j] == start[j + 1]) continue;
    const int dz = j / g.nxy - nd.iz, dy = (j % g.nxy) / g.nx - nd.iy, dx = j % g.nxy % g.nx - nd.ix;
    const real d2 = (real)dx * dx + (real)dy * dy + (real)dz * dz;
    const real w = j == nd.i ? 1.0 / 0.2 : 1.0 / d2;
    for (int q = start[j]; q < start[j + 1]; q++) {
      s += w * target[list[q]];
      sw += w;
    }
  }
  return sw > 0.0 ? s / sw : 0.0;
}

// Value of variable v pasted at node nd from training-image node nd.m.
inline real pasteValue(const CoreContext &cx, const Node &nd, const Event &ev, int v) {
  const TiView &T = cx.ti[nd.t];
  const real y = loadValue(T.val + (size_t)v * T.nxyz + nd.m);
  const VarSettings &vs = cx.var[v];
  if (!vs.relative) return y;
  real muC, muE;
  if (ev.varStart[v + 1] > ev.varStart[v]) {
    muE = ev.mean[v];
    muC = !nd.fallback ? ev.bestCandMean[v] : (vs.blockData ? y : cx.tiMean[nd.t][v]);
  } else if (vs.blockData) {
    muC = y;
    muE = blockTargetMean(cx, v, nd);
  } else {
    muC = cx.tiMean[nd.t][v];
    muE = cx.dataMean[v] == ZARN_MISSING_VALUE ? 0.0 : cx.dataMean[v];
  }
  return y - muC + muE;
}

// Pastes the retained value(s) of node nd, writes the maps and flags a badly matched node.
template <class Terms, class Read = PlainRead>
int pasteNode(const CoreContext &cx, const PassParams &pp, const Node &nd, const Event &ev, Terms &terms,
              const OutputMaps &maps) {
  const SimGridView &g = cx.grid;
  const TiView &T = cx.ti[nd.t];
  if (!nd.vector) {
    const size_t e = (size_t)nd.v * g.nxyz + nd.i;
    const real x = pasteValue(cx, nd, ev, nd.v);
    storeValue(g.val + e, x);
    if (pp.mainPath) {
      terms.onPaste(nd, nd.v, x);
      // the maps are indexed like the path entries
      if (maps.error != nullptr) maps.error[nd.entry] = nd.error;
      if (maps.tiNode != nullptr) maps.tiNode[nd.entry] = nd.m;
    }
  } else {
    for (int v = g.nskipPath; v < g.nvar; v++) {
      const size_t e = (size_t)v * g.nxyz + nd.i;
      if (Read::status(cx, v, nd.i) == 0) continue;
      const real x = pasteValue(cx, nd, ev, v);
      storeValue(g.val + e, x);
      if (pp.mainPath) terms.onPaste(nd, v, x);
    }
    if (T.isSimGrid && T.nodeMissingFlag != nullptr) __atomic_store_n(T.nodeMissingFlag + nd.i, (BOOLEAN)FALSE, __ATOMIC_RELAXED);
    if (pp.mainPath) {
      if (maps.error != nullptr) maps.error[nd.i] = nd.error;
      if (maps.tiNode != nullptr) maps.tiNode[nd.i] = nd.m;
    }
  }
  if (!(nd.error > pp.tolerance)) return 0;
  int flagged = 0;
  if (!nd.vector) {
    flagged += Read::flag(cx, nd.v, nd.i, pp.mainPath);
  } else {
    for (int v = g.nskipPath; v < g.nvar; v++) flagged += Read::flag(cx, v, nd.i, false);
  }
  // the neighbours of the event, of the simulated variables only
  for (int v = g.nskipPath; v < g.nvar; v++) {
    const int nbi = cx.nb.indexOfVar[v];
    const int *off = cx.nb.offset + cx.nb.start[nbi];
    for (int k = ev.varStart[v]; k < ev.varStart[v + 1]; k++)
      flagged += Read::flag(cx, v, nd.i + off[ev.entry[k]], false);
  }
  return flagged;
}

}  // namespace zarn::detail::sim

#endif
