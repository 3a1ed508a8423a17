// One node from the training-image choice to the flags (simulateNode), the decoding of a path
// entry, and the serial kernels' policies and scan limits.
#ifndef ZARN_NODECORE_NODE_STEP_HPP
#define ZARN_NODECORE_NODE_STEP_HPP

#include <limits.h>

#include "core/random.h"
#include "core/random_draw.hpp"
#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/event_gather.hpp"
#include "nodecore/node_paste.hpp"
#include "nodecore/node_policies.hpp"
#include "nodecore/node_scan.hpp"
#include "nodecore/scan_window.hpp"

namespace zarn::detail::sim {

// ---------------------------------------------------------------------------------------
// One node, from the training-image choice to the flags.

// Splits path entry `entry` at position pos into variable, node and coordinates (a
// one-by-one entry counts the variables from the first simulated one).
inline void decodeNode(const SimGridView &g, bool vector, int pos, int entry, Node &nd) {
  nd.pos = pos;
  nd.entry = entry;
  nd.vector = vector;
  nd.v = vector ? 0 : entry / g.nxyz + g.nskipPath;
  nd.i = vector ? entry : entry % g.nxyz;
  nd.iz = nd.i / g.nxy;
  nd.iy = (nd.i % g.nxy) / g.nx;
  nd.ix = nd.i % g.nxy % g.nx;
}

// Chooses the training image of node nd from the pdf of the images at the node.
inline int chooseTrainingImage(const CoreContext &cx, const Node &nd) {
  if (cx.nti <= 1) return 0;
  const real u = ZARNDoubleRand(0, cx.rc);
  const real *pdf = cx.pdfTrainImage->var;
  const int n = cx.pdfTrainImage->grid->nxyz;
  real sum = 0.0;
  for (int t = 0; t < cx.nti - 1; t++) {
    sum += pdf[(size_t)t * n + nd.i];
    if (u < sum) return t;
  }
  return cx.nti - 1;
}

// Whether node nd carries inequality data.
template <class Read = PlainRead>
bool nodeHasInequality(const CoreContext &cx, const Node &nd) {
  if (!cx.inequality) return false;
  const SimGridView &g = cx.grid;
  if (!nd.vector) return Read::status(cx, nd.v, nd.i) < 0;
  for (int v = g.nskipPath; v < g.nvar; v++)
    if (Read::status(cx, v, nd.i) < 0) return true;
  return false;
}

// Simulates node nd (already decoded and reseeded) of the part cx of the data event `parts`:
// training image, event, scan or random node, paste, flags and statistics. Returns 0, a
// warning's stop code or -547/-548; a node that Read puts off returns 0 with nothing pasted,
// to be simulated again from its seed. The transform tr may keep state from node to node (a
// transform drawn per candidate). Only the grid of cx receives the value.
template <class Transform, class Read, class Stats, class Terms, class Parts>
int simulateNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, NodeBounds &bounds,
                 Terms &terms, PassStats &stats, const OutputMaps &maps, int *flaggedCount, Transform &tr,
                 Parts &parts) {
  nd.t = chooseTrainingImage(cx, nd);
  if (pp.mainPath && maps.tiIndex != nullptr) maps.tiIndex[nd.vector ? nd.i : nd.entry] = nd.t;
  parts.beginNode(nd);
  nd.ineq = nodeHasInequality<Read>(cx, nd);
  parts.template gather<Read>(cx, pp, nd, ev, terms);
  // put off before anything of the node is written but its training-image index, which a
  // later attempt writes again with the same draws
  if (Read::putOff(cx)) return 0;
  collectNodeBounds<Read>(cx, nd, bounds);
  // normalised before the window test so that a random node's paste sees this node's means
  normaliseEvent(cx, pp, ev);
  parts.normalise();
  nd.fallback = false;
  nd.scanCount = 0;
  nd.error = 0.0;
  int err;
  if (!tr.mapNode(cx, nd, ev)) {
    if ((err = nodeWarning(cx, pp.warnEmptyWindow)) != 0) return err;
    nd.fallback = true;
  } else {
    const int limit = pp.scanLimit[nd.t][nd.vector ? 0 : nd.v];
    const int M = tr.scanMax(limit);
    const int stride = drawStride(tr.N, M, tr.Wx, tr.Wy, tr.Wz, cx.rc);
    if (pp.mainPath) terms.prepareNode(nd);
    const int c0 = intRand(0, tr.N, cx.rc);
    tr.start(c0, stride);
    real best;
    int bestNode;
    // a shared scan reads the simulated part only
    static_assert(!Transform::kSharedScan || Parts::kSingle, "a shared scan takes a single-part event");
    if constexpr (Transform::kSharedScan)
      tr.scan(cx, pp, nd, ev, bounds, terms, M, best, bestNode);
    else
      scanNode(cx, pp, nd, ev, bounds, tr, terms, parts, M, best, bestNode);
    tr.afterScan(cx, nd, ev);
    if (best == ZARN_INFINITY) {
      if ((err = nodeWarning(cx, pp.warnNoCandidate)) != 0) return err;
      nd.fallback = true;
    } else {
      nd.m = bestNode;
      nd.error = best;
    }
  }
  if (nd.fallback) {
    if ((err = drawRandomNode(cx, pp, nd, bounds, &nd.m)) != 0) return err;
    nd.error = 0.0;
    if (pp.mainPath) terms.onRetained(nd, nd.m);
  }
  *flaggedCount += pasteNode<Terms, Read>(cx, pp, nd, ev, terms, maps);
  Stats::record(stats, nd, pp.mainPath);
  return 0;
}

// Simulates node nd of a single grid.
template <class Transform, class Read, class Stats, class Terms>
int simulateNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, NodeBounds &bounds,
                 Terms &terms, PassStats &stats, const OutputMaps &maps, int *flaggedCount, Transform &tr) {
  OnePart one;
  return simulateNode<Transform, Read, Stats>(cx, pp, nd, ev, bounds, terms, stats, maps, flaggedCount, tr, one);
}

template <class Transform, class Read, class Stats, class Terms>
int simulateNode(const CoreContext &cx, const PassParams &pp, Node &nd, Event &ev, NodeBounds &bounds,
                 Terms &terms, PassStats &stats, const OutputMaps &maps, int *flaggedCount) {
  Transform tr;
  return simulateNode<Transform, Read, Stats>(cx, pp, nd, ev, bounds, terms, stats, maps, flaggedCount, tr);
}

// The serial kernels' choice of policies.
struct SerialPolicy {
  using Transform = FixedTransform;
  using Read = PlainRead;
  using Stats = DirectStats;
  using Terms = NoTerms;
};
// Scan limits of every image and variable for the given fractions.
inline void setScanLimits(int **limit, const TiView *ti, int nti, int nvar, const double *fraction) {
  for (int t = 0; t < nti; t++) {
    const double x = ti[t].nxyz * fraction[t];
    int n = x >= (double)INT_MAX ? INT_MAX : (int)x;
    if (n < 1) n = 1;
    for (int v = 0; v < nvar; v++) limit[t][v] = n;
  }
}

}  // namespace zarn::detail::sim

#endif
