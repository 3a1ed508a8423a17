// The stride of the scan and the window it walks: the stride drawn from the table of primes,
// the lags of the event mapped into a training image, and FixedTransform, which maps them once
// per node and scans the window where the whole mapped event lies inside the image.
#ifndef ZARN_NODECORE_SCAN_WINDOW_HPP
#define ZARN_NODECORE_SCAN_WINDOW_HPP

#include <math.h>
#include <stdint.h>

#include "core/random.h"
#include "core/random_draw.hpp"
#include "nodecore/core_views.hpp"
#include "nodecore/data_event.hpp"
#include "nodecore/node_policies.hpp"

namespace zarn::detail::sim {

// The first 10000 primes in increasing order.
extern const int kPrimeTable[10000];
constexpr int kPrimeCount = 10000;

// ---------------------------------------------------------------------------------------
// Stride.

// Stride of the scan over N positions with at most M candidates on a Wx x Wy x Wz window.
inline int drawStride(int N, int M, int Wx, int Wy, int Wz, ZARN_RANDCONTEXT *rc) {
  const real t = (real)N / (real)M;
  const real s = ((real)Wx > t ? t : 0.0) + ((real)Wy > t ? (real)Wx * t : 0.0) +
                 ((real)Wz > t ? (real)Wx * (real)Wy * t : 0.0);
  const real tg = s > t ? s : t;
  const int64_t target = (int64_t)tg;
  int k0;
  if (target >= kPrimeTable[kPrimeCount - 1]) {
    k0 = kPrimeCount - 1;
  } else {
    int lo = 0, hi = kPrimeCount - 1;  // first prime >= target
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (kPrimeTable[mid] >= target) hi = mid; else lo = mid + 1;
    }
    k0 = lo;
  }
  int lo = k0, hi = k0 + 1, n = 1;
  int64_t P = kPrimeTable[k0];
  while (P <= N) {
    if (lo > 0) {
      lo--;
      n++;
      P *= kPrimeTable[lo];
      if (P > N) break;
    }
    if (hi < kPrimeCount) {
      n++;
      P *= kPrimeTable[hi];
    }
    hi++;
  }
  int p;
  do {
    p = kPrimeTable[lo + intRand(0, n, rc)];
  } while (N % p == 0);
  if (p > N) p %= N;
  return p;
}

// ---------------------------------------------------------------------------------------
// Transform policy: lags mapped once per node, scan over the window of the mapped event.

// Rounds to the nearest integer, exact halves toward zero.
inline int roundHalfTowardZero(real x) {
  int t = (int)x;
  const real f = x - (real)t;
  if (f > 0.5) t++;
  else if (f < -0.5) t--;
  return t;
}

// Factors and angles of a lag transform: mode = (homothety != 0) + 2 (rotation != 0).
struct LagTransform {
  int mode = 0;
  real f[3] = {1.0, 1.0, 1.0};  // homothety factors (reciprocals of the ratios)
  real ang[3] = {0.0, 0.0, 0.0};  // azimuth, dip, plunge in radians
};

// Maps the lag of every slot into training image T by the transform lt (rotation, then
// scaling, each component rounded with exact halves toward zero) and keeps the box of the
// mapped lags, each bound starting at 0. Without a transform the lags stay as they are, read
// from the offsets of the image when the neighbourhood has them.
inline void mapEventLags(const CoreContext &cx_, const TiView &T, int t, const LagTransform &lt, Event &ev) {
  const int nvar = cx_.grid.nvar;
  ev.xmin = ev.xmax = ev.ymin = ev.ymax = ev.zmin = ev.zmax = 0;
  const int mode = lt.mode;
  const real *f = lt.f;
  real R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (mode & 2) {
    const real *ang = lt.ang;
    const real ca = cos(ang[0]), sa = sin(ang[0]), cb = cos(ang[1]), sb = sin(ang[1]);
    const real cc = cos(ang[2]), sc = sin(ang[2]);
    R[0] = ca * cc + sa * sb * sc; R[1] = -sa * cc + ca * sb * sc; R[2] = cb * sc;
    R[3] = sa * cb;                R[4] = ca * cb;                 R[5] = -sb;
    R[6] = -ca * sc + sa * sb * cc; R[7] = sa * sc + ca * sb * cc; R[8] = cb * cc;
  }
  for (int v = 0; v < nvar; v++) {
    const int nbi = cx_.nb.indexOfVar[v];
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx_.nb.sn[nbi];
    const int st = cx_.nb.start[nbi];
    const int *offTi = mode == 0 && cx_.nb.offsetTi != nullptr ? cx_.nb.offsetTi[t] + st : nullptr;
    for (int k = ev.varStart[v]; k < ev.varStart[v + 1]; k++) {
      const int j = ev.entry[k];
      int X = sn.ix[j], Y = sn.iy[j], Z = sn.iz[j];
      if (offTi != nullptr) {
        ev.offset[k] = offTi[j];
      } else {
        if (mode != 0) {
          real x = X, y = Y, z = Z;
          if (mode & 2) {
            const real rx = R[0] * x + R[1] * y + R[2] * z;
            const real ry = R[3] * x + R[4] * y + R[5] * z;
            const real rz = R[6] * x + R[7] * y + R[8] * z;
            x = rx; y = ry; z = rz;
          }
          if (mode & 1) {
            x = f[0] * x; y = f[1] * y; z = f[2] * z;
          }
          X = roundHalfTowardZero(x);
          Y = roundHalfTowardZero(y);
          Z = roundHalfTowardZero(z);
        }
        ev.offset[k] = X + T.nx * Y + T.nxy * Z;
      }
      ev.lagX[k] = X; ev.lagY[k] = Y; ev.lagZ[k] = Z;
      if (X < ev.xmin) ev.xmin = X;
      if (X > ev.xmax) ev.xmax = X;
      if (Y < ev.ymin) ev.ymin = Y;
      if (Y > ev.ymax) ev.ymax = Y;
      if (Z < ev.zmin) ev.zmin = Z;
      if (Z > ev.zmax) ev.zmax = Z;
    }
  }
}

// The fixed transform of node nd: its factors and angles read at the node.
inline LagTransform nodeLagTransform(const CoreContext &cx_, const Node &nd) {
  LagTransform lt;
  lt.mode = cx_.transformMode;
  if (lt.mode & 1)
    for (int a = 0; a < 3; a++)
      lt.f[a] = cx_.hImage[a] != nullptr ? cx_.hImage[a]->var[nd.i] : cx_.hValue[a][0];
  if (lt.mode & 2)
    for (int a = 0; a < 3; a++)
      lt.ang[a] = cx_.angleImage[a] != nullptr ? cx_.angleImage[a]->var[nd.i] : cx_.angleValue[a][0];
  return lt;
}

struct FixedTransform : TransformHooks {
  // scan domain of the node
  int N = 0, Wx = 0, Wy = 0, Wz = 0;
  int origin = 0, nx = 0, nxy = 0;
  // mixed-radix cursor and stride split along the window axes
  int cx = 0, cy = 0, cz = 0, px = 0, py = 0, pz = 0;

  // Maps the lags of every slot into training image nd.t; false when the window is empty.
  bool mapNode(const CoreContext &cx_, const Node &nd, Event &ev) {
    const TiView &T = cx_.ti[nd.t];
    mapEventLags(cx_, T, nd.t, nodeLagTransform(cx_, nd), ev);
    Wx = T.nx + ev.xmin - ev.xmax;
    Wy = T.ny + ev.ymin - ev.ymax;
    Wz = T.nz + ev.zmin - ev.zmax;
    if (Wx < 1 || Wy < 1 || Wz < 1) return false;
    N = Wx * Wy * Wz;
    nx = T.nx;
    nxy = T.nxy;
    origin = -ev.xmin - ev.ymin * T.nx - ev.zmin * T.nxy;
    return true;
  }
  // Places the cursor on window position c and splits the stride along the axes.
  void start(int c, int stride) {
    const int wxy = Wx * Wy;
    cz = c / wxy;
    cy = (c % wxy) / Wx;
    cx = (c % wxy) % Wx;
    pz = stride / wxy;
    py = (stride % wxy) / Wx;
    px = (stride % wxy) % Wx;
  }
  // Training-image node of the cursor; every window position is a candidate.
  int candidateNode() const { return origin + cx + cy * nx + cz * nxy; }
  // Moves the cursor to (c + stride) mod N without dividing.
  void advance() {
    cx += px;
    int carry = cx >= Wx;
    cx -= carry ? Wx : 0;
    cy += py + carry;
    carry = cy >= Wy;
    cy -= carry ? Wy : 0;
    cz += pz + carry;
    cz -= cz >= Wz ? Wz : 0;
  }
  // the lags stay as mapped for the whole node, and every position lies in the window
  void onCounted(const CoreContext &, const Node &, Event &) {}
  static constexpr bool inWindow(int) { return true; }
  static constexpr bool kEveryPositionInWindow = true;
  // candidates of the node: never more than the window holds
  int scanMax(int limit) const { return limit < N ? limit : N; }
  // the lags of the slots are the mapping of the retained candidate already
  void afterScan(const CoreContext &, const Node &, Event &) {}
};

}  // namespace zarn::detail::sim

#endif
