// A second part of the data event: the neighbours of the node's counterpart on another grid
// (a neighbouring pyramid level), matched in that grid's own training images.
//
// The part plugs into the node core through the two policies the walk of the main path
// takes: its terms gather the part right after the simulated part (its density draws follow
// those of the simulated part) and add its distance first in the candidate error, with the
// early drop running on through both parts; its transforms map the part's lags with the same
// factors and angles as the simulated part and narrow the candidates to those around which
// both parts fit. A fixed transform asks the owner of the part for the window (the owner
// knows how the two grids correspond); a drawn transform tests each candidate's counterpart
// in the part's image. Post-processing paths use the simulated part alone, with the plain
// policies.
#ifndef ZARN_NODECORE_SECOND_PART_HPP
#define ZARN_NODECORE_SECOND_PART_HPP

#include "nodecore/node_core.hpp"
#include "nodecore/variable_transform.hpp"

namespace zarn::detail::sim {

// Candidate window of a node on training image t: first position and width along x, y, z of
// the simulated part's image S, from the mapped lags of the simulated part (simEv) and of the
// second part (partEv, in image P); false when the window is empty.
using PartWindowFn = bool (*)(const void *data, int t, const TiView &S, const Event &simEv, const TiView &P,
                              const Event &partEv, int first[3], int width[3]);

struct SecondPart {
  CoreContext cx;    // its grid and statuses, neighbourhoods, training images, variable settings
  PassParams pp;     // its neighbour counts, densities and reciprocal thresholds
  Event ev;          // its slots
  const int *nodeMap = nullptr;      // node of the simulated grid -> node of the part's grid
  int *const *tiNodeMap = nullptr;   // [t][node of simulated image t] -> node of the part's image t
  PartWindowFn window = nullptr;
  const void *windowData = nullptr;
  int simNvar = 0;   // variables of the simulated grid: the last one ends the simulated part
  Node node;         // the counterpart of the node being simulated
};

// Terms of the second part: gathered after the simulated part, its distance added first.
struct SecondPartTerms : NoTerms {
  static constexpr bool kActive = true;
  SecondPart *sp;
  explicit SecondPartTerms(SecondPart *s) : sp(s) {}

  void endGather(const Node &nd, int v) {
    if (v != sp->simNvar - 1) return;
    const SimGridView &g = sp->cx.grid;
    Node &c = sp->node;
    c = Node{};
    c.i = sp->nodeMap[nd.i];
    c.iz = c.i / g.nxy;
    c.iy = (c.i % g.nxy) / g.nx;
    c.ix = c.i % g.nxy % g.nx;
    c.t = nd.t;
    c.vector = nd.vector;
    NoTerms none;
    gatherEvent<PlainRead>(sp->cx, sp->pp, c, sp->ev, none);
    normaliseEvent(sp->cx, sp->pp, sp->ev);
  }
  // the whole second part before the first variable of the simulated part
  bool beforeMean(const Node &nd, int v, int m, real &e, real best) {
    if (v != 0) return true;
    const TiView &P = sp->cx.ti[nd.t];
    const int q = sp->tiNodeMap[nd.t][m];
    const Event &ev = sp->ev;
    for (int w = 0; w < sp->cx.grid.nvar; w++) {
      const int b = ev.varStart[w], end = ev.varStart[w + 1];
      if (end == b) continue;
      const VarSettings &vs = sp->cx.var[w];
      const real *tp = P.val + ((ptrdiff_t)w * P.nxyz + q);
      const real muC = vs.relative ? candidateMean(ev, b, end, tp, P.missingCount[w] > 0) : 0.0;
      if (!addVariableTerm(ev, vs, sp->pp.invThreshold[w], sp->cx.nb.weightUnifFlag[w] != 0, w, tp, muC, e, best))
        return false;
    }
    return !(e > best);
  }
};

// Lags mapped once per node for both parts, candidates in the window where both fit.
struct SecondPartFixedTransform : FixedTransform {
  SecondPart *sp;
  explicit SecondPartFixedTransform(SecondPart *s) : sp(s) {}

  bool mapNode(const CoreContext &cx_, const Node &nd, Event &ev) {
    const TiView &S = cx_.ti[nd.t], &P = sp->cx.ti[nd.t];
    const LagTransform lt = nodeLagTransform(cx_, nd);
    mapEventLags(cx_, S, nd.t, lt, ev);
    mapEventLags(sp->cx, P, nd.t, lt, sp->ev);
    int first[3], width[3];
    if (!sp->window(sp->windowData, nd.t, S, ev, P, sp->ev, first, width)) return false;
    Wx = width[0];
    Wy = width[1];
    Wz = width[2];
    if (Wx < 1 || Wy < 1 || Wz < 1) return false;
    N = Wx * Wy * Wz;
    nx = S.nx;
    nxy = S.nxy;
    origin = first[0] + first[1] * S.nx + first[2] * S.nxy;
    return true;
  }
};

// Factors and angles drawn per candidate for both parts with one draw; a candidate is
// admitted when the simulated part fits around it and the second part around its
// counterpart.
struct SecondPartVariableTransform : VariableTransform {
  SecondPart *sp;
  int pxlo = 0, pxhi = -1, pylo = 0, pyhi = -1, pzlo = 0, pzhi = -1;
  SecondPartVariableTransform(TransformSource *s, SecondPart *p) : VariableTransform(s), sp(p) {}

  void onCounted(const CoreContext &cx, const Node &nd, Event &ev) {
    const bool drawNow = redraw;
    VariableTransform::onCounted(cx, nd, ev);
    if (!drawNow) return;
    const TiView &P = sp->cx.ti[t];
    Event &pe = sp->ev;
    mapEventLags(sp->cx, P, t, src->current, pe);
    pxlo = -pe.xmin;
    pxhi = P.nx - 1 - pe.xmax;
    pylo = -pe.ymin;
    pyhi = P.ny - 1 - pe.ymax;
    pzlo = -pe.zmin;
    pzhi = P.nz - 1 - pe.zmax;
  }
  bool inWindow(int m) const {
    if (!VariableTransform::inWindow(m)) return false;
    const TiView &P = sp->cx.ti[t];
    const int q = sp->tiNodeMap[t][m];
    const int r = q % P.nxy, ix = r % P.nx, iy = r / P.nx, iz = q / P.nxy;
    return ix >= pxlo && ix <= pxhi && iy >= pylo && iy <= pyhi && iz >= pzlo && iz <= pzhi;
  }
};

}  // namespace zarn::detail::sim

#endif
