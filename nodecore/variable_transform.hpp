// The per-candidate transform of the node core: homothety ratios and rotation angles drawn
// within their ranges while a node scans the whole training image.
//
// A node scans every node of its training image (its own domain, not a window fixed for the
// node). At the first candidate that passes its tests and again after every 20 such
// candidates, the transform draws new factors and angles and maps the event lags anew; each
// candidate is then refused when the mapped event does not fit around it. The transform in
// force outlives the node: it is the mapping a node without a draw of its own reads (unless the
// source starts every node from the identity, as the OpenMP kernel's do).
#ifndef ZARN_NODECORE_VARIABLE_TRANSFORM_HPP
#define ZARN_NODECORE_VARIABLE_TRANSFORM_HPP

#include <math.h>
#include <stdint.h>

#include "nodecore/node_core.hpp"

namespace zarn::detail::sim {

// Counted candidates served by one draw.
constexpr int kCandidatesPerDraw = 20;

// Sources of the factors and angles, and the transform in force, kept for a kernel call.
// With usage 1 a source holds one number (1/ratio, or an angle in radians); with usage 2 two:
// the lower bound and the width, of the log of the ratio or of the angle (image variables 0
// and 1 read at the node, or values 0 and 1).
struct TransformSource {
  int homothetyUsage = 0, rotationUsage = 0;
  LagTransform current;  // identity until the first draw
  // every node starts again from the identity (the OpenMP kernel, whose nodes must not depend
  // on what their thread simulated before)
  bool freshPerNode = false;
};

struct VariableTransform : TransformHooks {
  TransformSource *src = nullptr;
  // scan domain: the whole training image of the node
  int N = 0, Wx = 0, Wy = 0, Wz = 0;
  int nx = 0, nxy = 0;
  int pos = 0, stride = 0;
  // window of the transform in force: the node indices whose mapped event lies in the image
  int xlo = 0, xhi = -1, ylo = 0, yhi = -1, zlo = 0, zhi = -1;
  int counted = 0;
  bool redraw = true, drawn = false, kept = false;
  LagTransform retained;
  int t = 0;
  const TiView *T = nullptr;

  explicit VariableTransform(TransformSource *s) : src(s) {}

  // Starts node nd: the scan domain is the node's training image; no node-level window.
  bool mapNode(const CoreContext &cx, const Node &nd, Event &) {
    t = nd.t;
    T = &cx.ti[t];
    N = T->nxyz;
    Wx = T->nx;
    Wy = T->ny;
    Wz = T->nz;
    nx = T->nx;
    nxy = T->nxy;
    counted = 0;
    redraw = true;
    drawn = kept = false;
    if (src->freshPerNode) src->current = LagTransform{};
    return true;
  }
  // candidates of the node: the scan may go round the image more than once
  static int scanMax(int limit) { return limit; }
  void start(int c, int s) {
    pos = c;
    stride = s;
  }
  int candidateNode() const { return pos; }
  void advance() {
    int64_t p = (int64_t)pos + stride;
    if (p >= N) p -= N;
    pos = (int)p;
  }
  // Draws a transform at the first counted candidate of the node and after every 20.
  void onCounted(const CoreContext &cx, const Node &nd, Event &ev) {
    if (redraw) {
      draw(cx, nd, src->homothetyUsage, src->rotationUsage, src->current);
      apply(cx, src->current, ev);
      drawn = true;
    }
    counted++;
    redraw = counted % kCandidatesPerDraw == 0;
  }
  bool inWindow(int m) const {
    const int r = m % nxy, ix = r % nx, iy = r / nx, iz = m / nxy;
    return ix >= xlo && ix <= xhi && iy >= ylo && iy <= yhi && iz >= zlo && iz <= zhi;
  }
  static constexpr bool kEveryPositionInWindow = false;
  // the transform in force becomes the one of the kept candidate
  void onBest(int) {
    kept = true;
    retained = src->current;
  }
  // The slots take the mapping of the kept candidate, which later draws overwrote; a node
  // without a kept candidate nor a draw of its own maps its slots with the transform in force,
  // so that a look-up around its random node reads its own lags.
  void afterScan(const CoreContext &cx, const Node &, Event &ev) {
    if (kept) apply(cx, retained, ev);
    else if (!drawn) apply(cx, src->current, ev);
  }

  // Factors and angles of a draw at node nd: one uniform draw per component of usage 2, in
  // the order hx, hy, hz, azimuth, dip, plunge; a component of usage 1 is read.
  static void draw(const CoreContext &cx, const Node &nd, int homothetyUsage, int rotationUsage, LagTransform &lt) {
    lt.mode = cx.transformMode;
    auto at = [&](const ZARN_IMAGE *img, const real *val, int k) {
      return img != nullptr ? img->var[(size_t)k * img->grid->nxyz + nd.i] : val[k];
    };
    if (lt.mode & 1)
      for (int a = 0; a < 3; a++) {
        if (homothetyUsage == 2) {
          const real u = ZARNDoubleRand(0, cx.rc);
          lt.f[a] = exp(-(at(cx.hImage[a], cx.hValue[a], 0) + u * at(cx.hImage[a], cx.hValue[a], 1)));
        } else {
          lt.f[a] = at(cx.hImage[a], cx.hValue[a], 0);
        }
      }
    if (lt.mode & 2)
      for (int a = 0; a < 3; a++) {
        if (rotationUsage == 2) {
          const real u = ZARNDoubleRand(0, cx.rc);
          lt.ang[a] = at(cx.angleImage[a], cx.angleValue[a], 0) + u * at(cx.angleImage[a], cx.angleValue[a], 1);
        } else {
          lt.ang[a] = at(cx.angleImage[a], cx.angleValue[a], 0);
        }
      }
  }

 private:
  // Maps the slots by lt and sets the window of the mapped event.
  void apply(const CoreContext &cx, const LagTransform &lt, Event &ev) {
    mapEventLags(cx, *T, t, lt, ev);
    xlo = -ev.xmin;
    xhi = T->nx - 1 - ev.xmax;
    ylo = -ev.ymin;
    yhi = T->ny - 1 - ev.ymax;
    zlo = -ev.zmin;
    zhi = T->nz - 1 - ev.zmax;
  }
};

}  // namespace zarn::detail::sim

#endif
