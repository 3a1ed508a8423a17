// A data event of several parts: one grid per part (a pyramid level, a conditioning level),
// each with its own statuses, neighbourhoods, training images and distance settings, run by
// the node core (simulateNode, scanNode) as its Parts policy.
//
// The node belongs to one part, the simulated one: its context, pass parameters, node and
// event are the ones the core is called with, and only its grid receives the value. Every other
// part locates the node's counterpart in its grid (the owner's locate hook), gathers its event
// there through the node's Read policy and on the node's random stream, in the gathering
// order, and is scored at the candidate's counterpart in its own training image (the owner's
// training-image maps), in the error order, the early drop running through every part. The
// transforms of parts map every part with the node's factors and angles: PartsFixedTransform
// once per node, its window asked of the owner, who knows how the grids correspond;
// PartsDrawnTransform with each draw, a candidate admitted only when every part fits around
// its counterpart.
//
// How a frame plugs parts in. EventParts holds no storage: it points at arrays the owner
// sizes once per call (contexts, pass parameters, nodes, events with their buffers, the
// counterparts and the fit windows of a candidate). A frame that simulates several nodes at
// once gives each thread its own EventParts over its own nodes, events, counterparts and fit
// windows (the contexts may be shared once each thread's random context is set in its own
// copies), and passes it with the thread's transform to simulateNode, which it calls as for a
// single grid: simulateNode<Transform, Read, Stats>(cx, pp, nd, ev, bounds, terms, stats, maps,
// &flagged, tr, parts). The other grids are read through the frame's Read policy, which
// decides which of their values a node may see. A transform that shares the scan of one node
// between threads takes a single part only.
#ifndef ZARN_NODECORE_EVENT_PARTS_HPP
#define ZARN_NODECORE_EVENT_PARTS_HPP

#include "nodecore/node_core.hpp"
#include "nodecore/variable_transform.hpp"

namespace zarn::detail::sim {

struct EventParts;

// Locates the counterparts of node nd (of the simulated part) in every other part: index and
// coordinates of parts.nd[j].
using PartsLocateFn = void (*)(const void *data, EventParts &parts, const Node &nd);

// Candidate window of a node whose lags are mapped (the simulated part's in ev, the others'
// in parts.ev): first position and width along x, y, z of the simulated part's training image
// nd.t; false when the window is empty.
using PartsWindowFn = bool (*)(const void *data, const EventParts &parts, const CoreContext &cx, const Node &nd,
                               const Event &ev, int first[3], int width[3]);

struct EventParts {
  static constexpr bool kSingle = false;
  int n = 0;          // parts, the simulated one included
  int simulated = 0;  // the part the node belongs to: its entries below are not read
  CoreContext *cx = nullptr;
  const PassParams *pp = nullptr;
  Node *nd = nullptr;
  Event *ev = nullptr;
  const int *gatherOrder = nullptr;  // n parts
  const int *errorOrder = nullptr;   // n parts
  // counterpart maps: tiMap[t * tiMapStride + j][m] is the node of training image t of part j
  // that node m of the simulated part's image t corresponds to
  const int *const *tiMap = nullptr;
  int tiMapStride = 0;
  PartsLocateFn locateNode = nullptr;
  const void *locateData = nullptr;
  PartsWindowFn window = nullptr;
  const void *windowData = nullptr;
  // scratch: the counterparts of the current candidate (n) and the fit windows of the drawn
  // transform (6 per part: x, y, z first and last)
  int *cand = nullptr;
  int *fit = nullptr;

  // Locates the node in every part and hands each its training image.
  void beginNode(const Node &node) {
    locateNode(locateData, *this, node);
    for (int j = 0; j < n; j++) {
      if (j == simulated) continue;
      Node &c = nd[j];
      c.v = 0;
      c.vector = node.vector;
      c.t = node.t;
      c.ineq = false;
    }
  }
  // Gathers every part in the gathering order; the simulated part with the node's terms.
  template <class Read, class Terms>
  void gather(const CoreContext &scx, const PassParams &spp, const Node &snd, Event &sev, Terms &terms) {
    NoTerms none;
    for (int q = 0; q < n; q++) {
      // a node put off gathers no further part
      if (Read::putOff(scx)) return;
      const int j = gatherOrder[q];
      if (j == simulated)
        gatherEvent<Read>(scx, spp, snd, sev, terms);
      else
        gatherEvent<Read>(cx[j], pp[j], nd[j], ev[j], none);
    }
  }
  void normalise() {
    for (int j = 0; j < n; j++)
      if (j != simulated) normaliseEvent(cx[j], pp[j], ev[j]);
  }
  // Counterparts of candidate m of training image t.
  void locate(int t, int m) const {
    const int *const *row = tiMap + (ptrdiff_t)t * tiMapStride;
    for (int j = 0; j < n; j++) cand[j] = j == simulated ? m : row[j][m];
  }
  // Error of the candidate whose counterparts are located, the parts in the error order; an
  // error past best drops it at once (a part never lowers the error).
  template <class P, class Terms>
  bool candidateError(const CoreContext &scx, const PassParams &spp, const Node &snd, Event &sev, Terms &terms,
                      int m, real best, real &e, P val) {
    e = 0.0;
    NoTerms none;
    for (int q = 0; q < n; q++) {
      const int j = errorOrder[q];
      bool kept;
      if (j == simulated) {
        kept = addPartError(scx, spp, snd, sev, terms, m, best, e, val);
      } else {
        const TiView &T = cx[j].ti[snd.t];
        kept = withImageValues(T.isSimGrid, T.val, [&](auto vj) {
          return addPartError(cx[j], pp[j], nd[j], ev[j], none, cand[j], best, e, vj);
        });
      }
      if (!kept || e > best) return false;
    }
    return true;
  }
  // f(context, pass parameters, event, counterpart map of training image t) for every part in
  // the error order, the map NULL for the simulated part; false as soon as f returns false
  template <class F>
  bool eachScoredPart(const CoreContext &scx, const PassParams &spp, const Event &sev, int t, F f) const {
    const int *const *row = tiMap + (ptrdiff_t)t * tiMapStride;
    for (int q = 0; q < n; q++) {
      const int j = errorOrder[q];
      if (!(j == simulated ? f(scx, spp, sev, (const int *)nullptr) : f(cx[j], pp[j], ev[j], row[j]))) return false;
    }
    return true;
  }
  void updateLimits(real best) {
    for (int j = 0; j < n; j++)
      if (j != simulated) updateMismatchLimits(ev[j], cx[j].grid.nvar, best);
  }
};

// Decodes node index i of grid g into the coordinates of node c.
inline void placeNode(const SimGridView &g, int i, Node &c) {
  c.i = i;
  c.iz = i / g.nxy;
  c.iy = (i % g.nxy) / g.nx;
  c.ix = i % g.nxy % g.nx;
}

// The lags of every part mapped once per node, the candidates in the owner's window.
struct PartsFixedTransform : FixedTransform {
  EventParts *parts;
  explicit PartsFixedTransform(EventParts *p) : parts(p) {}

  bool mapNode(const CoreContext &cx_, const Node &nd, Event &ev) {
    const int t = nd.t;
    const LagTransform lt = nodeLagTransform(cx_, nd);
    mapEventLags(cx_, cx_.ti[t], t, lt, ev);
    for (int j = 0; j < parts->n; j++)
      if (j != parts->simulated) mapEventLags(parts->cx[j], parts->cx[j].ti[t], t, lt, parts->ev[j]);
    int first[3], width[3];
    if (!parts->window(parts->windowData, *parts, cx_, nd, ev, first, width)) return false;
    Wx = width[0];
    Wy = width[1];
    Wz = width[2];
    if (Wx < 1 || Wy < 1 || Wz < 1) return false;
    const TiView &S = cx_.ti[t];
    N = Wx * Wy * Wz;
    nx = S.nx;
    nxy = S.nxy;
    origin = first[0] + first[1] * S.nx + first[2] * S.nxy;
    return true;
  }
};

// Factors and angles drawn per candidate for every part with one draw; a candidate is admitted
// when the simulated part fits around it and every other part around its counterpart.
struct PartsDrawnTransform : VariableTransform {
  EventParts *parts;
  PartsDrawnTransform(TransformSource *s, EventParts *p) : VariableTransform(s), parts(p) {}

  void onCounted(const CoreContext &cx, const Node &nd, Event &ev) {
    const bool drawNow = redraw;
    VariableTransform::onCounted(cx, nd, ev);
    if (!drawNow) return;
    for (int j = 0; j < parts->n; j++) {
      if (j == parts->simulated) continue;
      const TiView &P = parts->cx[j].ti[t];
      Event &pe = parts->ev[j];
      mapEventLags(parts->cx[j], P, t, src->current, pe);
      int *w = parts->fit + 6 * j;
      w[0] = -pe.xmin;
      w[1] = P.nx - 1 - pe.xmax;
      w[2] = -pe.ymin;
      w[3] = P.ny - 1 - pe.ymax;
      w[4] = -pe.zmin;
      w[5] = P.nz - 1 - pe.zmax;
    }
  }
  bool inWindow(int m) const {
    if (!VariableTransform::inWindow(m)) return false;
    parts->locate(t, m);
    for (int j = 0; j < parts->n; j++) {
      if (j == parts->simulated) continue;
      const TiView &P = parts->cx[j].ti[t];
      const int q = parts->cand[j];
      const int r = q % P.nxy, ix = r % P.nx, iy = r / P.nx, iz = q / P.nxy;
      const int *w = parts->fit + 6 * j;
      if (ix < w[0] || ix > w[1] || iy < w[2] || iy > w[3] || iz < w[4] || iz > w[5]) return false;
    }
    return true;
  }
};

// Statistics of a walk that counts the nodes taken from the marginal in every pass.
struct EveryPassMarginalStats {
  static void record(PassStats &s, const Node &nd, bool) { DirectStats::record(s, nd, true); }
};

}  // namespace zarn::detail::sim

#endif
