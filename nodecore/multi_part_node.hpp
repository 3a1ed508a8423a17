// The node core on a data event of several parts: one grid per part (a pyramid level, a
// conditioning level), each with its own statuses, neighbourhoods, training images and
// settings. The node is located in every part; every part gathers its event there; a
// candidate of the simulated part's training image is scored over every part at its
// counterparts in the parts' images, the errors of the parts summed into one; the retained
// value is pasted into the simulated part only.
//
// What differs between the simulators that run on several parts is a scan policy: how the
// lags of the parts map into their images and which candidates the scan visits, and where a
// candidate's counterparts lie. A policy Scan offers:
//   N, Wx, Wy, Wz                 the scan domain of the node (positions and window axes);
//   bool mapNode(PartSet &)       maps the lags of every part for the node; false: empty window;
//   int scanMax(int limit)        the candidates of the node for a scan limit;
//   start(c, stride), candidateNode(), advance()   the cursor over the domain;
//   onCounted(PartSet &)          a candidate passed the tests at its centre;
//   bool locate(const PartSet &, int m, int *cand) the counterparts of candidate m in every
//                                 part's image; false refuses the candidate.
// Everything else is the single-part core: the training-image choice, gathering, the node's
// bounds, normalisation, stride, candidate error, random node, paste, flags and statistics.
#ifndef ZARN_NODECORE_MULTI_PART_NODE_HPP
#define ZARN_NODECORE_MULTI_PART_NODE_HPP

#include "nodecore/node_core.hpp"

namespace zarn::detail::sim {

// The parts of a data event with the node located in each. Part `simulated` is the grid the
// node belongs to; order lists the parts in the order they are gathered and scored (NULL: by
// index). The parts share the random context, monitor and callback of the simulated part.
struct PartSet {
  int n = 0;
  int simulated = 0;
  CoreContext *cx = nullptr;
  Event *ev = nullptr;
  const PassParams *pp = nullptr;
  Node *nd = nullptr;
  const int *order = nullptr;

  int at(int q) const { return order != nullptr ? order[q] : q; }
};

// Scans the candidates of the simulated part; best is ZARN_INFINITY on return when no candidate
// was kept. cand receives the counterparts of each candidate.
template <class Scan>
void scanParts(PartSet &ps, const NodeBounds &b, Scan &scan, int *cand, int M, real &best, int &bestNode) {
  const int s = ps.simulated;
  const CoreContext &cs = ps.cx[s];
  Node &nd = ps.nd[s];
  const TiView &T = cs.ti[nd.t];
  const bool vectorTest = nd.vector && T.nodeMissingCount > 0;
  const bool varTest = !nd.vector && T.missingCount[nd.v] > 0;
  bool relative = false;
  for (int v = 0; v < cs.grid.nvar; v++) relative = relative || cs.var[v].relative;
  NoTerms terms;
  best = ZARN_INFINITY;
  bestNode = 0;
  int c = 0;
  withImageValues(T.isSimGrid, T.val, [&](auto val) {
    const auto varVal = val + (ptrdiff_t)nd.v * T.nxyz;
    for (; c < M; c++, scan.advance()) {
      const int m = scan.candidateNode();
      if (vectorTest && __atomic_load_n(T.nodeMissingFlag + m, __ATOMIC_RELAXED)) continue;
      if (varTest && varVal[m] == ZARN_MISSING_VALUE) continue;
      if (b.count > 0 && !boundsHold(T, val, b, m)) continue;
      scan.onCounted(ps);
      if (!scan.locate(ps, m, cand)) continue;
      real e = 0.0;
      bool kept = true;
      for (int q = 0; q < ps.n && kept; q++) {
        const int j = ps.at(q);
        const TiView &Tj = ps.cx[j].ti[nd.t];
        kept = withImageValues(Tj.isSimGrid, Tj.val, [&](auto vj) {
          return addPartError(ps.cx[j], ps.pp[j], ps.nd[j], ps.ev[j], terms, cand[j], best, e, vj);
        });
      }
      if (!kept || !(e < best)) continue;
      // only the simulated part's pattern means reach the paste
      if (relative)
        for (int v = 0; v < cs.grid.nvar; v++) ps.ev[s].bestCandMean[v] = ps.ev[s].candMean[v];
      bestNode = m;
      best = e;
      if (e == 0.0) break;
      for (int j = 0; j < ps.n; j++) updateMismatchLimits(ps.ev[j], ps.cx[j].grid.nvar, best);
    }
    return 0;
  });
  nd.scanCount = c;
}

// Simulates the node of the simulated part (decoded, located in every part and reseeded):
// training image, the event of every part, scan or random node, paste, flags and statistics
// (nodes from the marginal counted in every pass when countMarginal, else on the main path).
// Returns 0, a warning's stop code or -547/-548.
template <class Scan, class Read = PlainRead>
int simulatePartsNode(PartSet &ps, NodeBounds &bounds, Scan &scan, int *cand, PassStats &stats,
                      const OutputMaps &maps, bool countMarginal, int *flaggedCount) {
  const int s = ps.simulated;
  const CoreContext &cs = ps.cx[s];
  const PassParams &pp = ps.pp[s];
  Node &nd = ps.nd[s];
  nd.t = chooseTrainingImage(cs, nd);
  if (pp.mainPath && maps.tiIndex != nullptr) maps.tiIndex[nd.vector ? nd.i : nd.entry] = nd.t;
  for (int j = 0; j < ps.n; j++) {
    ps.nd[j].t = nd.t;
    ps.nd[j].ineq = false;
  }
  nd.ineq = nodeHasInequality<Read>(cs, nd);
  NoTerms terms;
  for (int q = 0; q < ps.n; q++) {
    const int j = ps.at(q);
    gatherEvent<Read>(ps.cx[j], ps.pp[j], ps.nd[j], ps.ev[j], terms);
  }
  collectNodeBounds<Read>(cs, nd, bounds);
  for (int j = 0; j < ps.n; j++) normaliseEvent(ps.cx[j], ps.pp[j], ps.ev[j]);
  nd.fallback = false;
  nd.scanCount = 0;
  nd.error = 0.0;
  int err;
  if (!scan.mapNode(ps)) {
    if ((err = nodeWarning(cs, pp.warnEmptyWindow)) != 0) return err;
    nd.fallback = true;
  } else {
    const int M = scan.scanMax(pp.scanLimit[nd.t][nd.vector ? 0 : nd.v]);
    const int stride = drawStride(scan.N, M, scan.Wx, scan.Wy, scan.Wz, cs.rc);
    scan.start(ZARNIntRand(0, scan.N, cs.rc), stride);
    real best;
    int bestNode;
    scanParts(ps, bounds, scan, cand, M, best, bestNode);
    if (best == ZARN_INFINITY) {
      if ((err = nodeWarning(cs, pp.warnNoCandidate)) != 0) return err;
      nd.fallback = true;
    } else {
      nd.m = bestNode;
      nd.error = best;
    }
  }
  if (nd.fallback) {
    if ((err = drawRandomNode(cs, pp, nd, bounds, &nd.m)) != 0) return err;
    nd.error = 0.0;
  }
  *flaggedCount += pasteNode<NoTerms, Read>(cs, pp, nd, ps.ev[s], terms, maps);
  DirectStats::record(stats, nd, countMarginal || pp.mainPath);
  return 0;
}

}  // namespace zarn::detail::sim

#endif
