// A fixed transform for the scan tests that notes the candidates made the best and, as a halted
// share of a scan, lowers the best and halts, with the outcome a scan gives.
#ifndef ZARN_TESTS_NODECORE_NOTING_TRANSFORM_HPP
#define ZARN_TESTS_NODECORE_NOTING_TRANSFORM_HPP

#include <limits.h>
#include <math.h>

#include <vector>

#include "nodecore/node_core.hpp"

namespace ztest {

using zarn::detail::sim::ErrorLanePlan;
using zarn::detail::sim::FixedTransform;
using zarn::detail::sim::LaneTerm;

// The window of candidates of an nx x ny image that leaves r nodes on every side.
inline void windowInside(FixedTransform &tr, int nx, int ny, int r) {
  tr.Wx = nx - 2 * r;
  tr.Wy = ny - 2 * r;
  tr.Wz = 1;
  tr.N = tr.Wx * tr.Wy;
  tr.nx = nx;
  tr.nxy = nx * ny;
  tr.origin = r + r * nx;
}

// Notes every candidate it is told became the best; from index lowerAt on it lowers the best
// *best to `lowered` (another share's find), and from index haltAfter + 1 on it halts, as a
// share past the first exact match does.
struct NotingTransform : FixedTransform {
  std::vector<int> bests;
  int haltAfter = INT_MAX, lowerAt = INT_MAX;
  real lowered = 0.0;
  real *best = nullptr;
  bool halt(int i) {
    if (i >= lowerAt && lowered < *best) *best = lowered;
    return i > haltAfter;
  }
  void onBest(int i) { bests.push_back(i); }
};

// The noting transform of window w started at position c0 with the given stride, halting and
// lowering the best *best as NotingTransform says.
inline NotingTransform notingFrom(const FixedTransform &w, int c0, int stride, int haltAfter, int lowerAt,
                                  real lowered, real *best) {
  NotingTransform tr;
  static_cast<FixedTransform &>(tr) = w;
  tr.haltAfter = haltAfter;
  tr.lowerAt = lowerAt;
  tr.lowered = lowered;
  tr.best = best;
  tr.start(c0, stride);
  return tr;
}

// What a scan gave: its count of candidates, its best error and node, the candidates made best.
struct Outcome {
  int count;
  real best;
  int node;
  std::vector<int> bests;
};

// The serial error of candidate m by the kernel's rules: per term r = e - 1 plus the weighted
// slot terms, dropped as soon as r passes best, e = max(e, r); false when dropped.
inline bool serialError(const ErrorLanePlan &plan, int m, real best, real &e) {
  e = 0.0;
  for (int t = 0; t < plan.nterm; t++) {
    const LaneTerm &q = plan.term[t];
    const real *tp = q.tiv + (q.part == 0 ? m : plan.map[q.part][m]);
    real r = e - 1.0;
    if (q.type >= 2) {
      // the whole sum of squares, or the largest deviation, before the drop
      real s = 0.0;
      for (int k = 0; k < q.n; k++) {
        const real w = q.weight != nullptr ? q.weight[k] : q.uw;
        const real d = q.val[k] - tp[q.off[k]];
        if (q.type == 2) {
          s += w * (d * d);
        } else {
          const real a = w * fabs(d);
          if (a > s) s = a;
        }
      }
      r = q.type == 2 ? e - 1.0 + sqrt(s) * q.scale : e - 1.0 + s;
      if (r > best) return false;
    }
    for (int k = 0; k < q.n && q.type < 2; k++) {
      const real w = q.weight != nullptr ? q.weight[k] : q.uw;
      const real x = tp[q.off[k]];
      r += q.type == 0 ? w * (q.val[k] != x ? 1.0 : 0.0) : w * fabs(q.val[k] - x);
      if (r > best) return false;
    }
    if (r > e) e = r;
  }
  return true;
}

// Decides candidate c of node m with error e as the kernel does, noting it in o and tr; true when
// the scan ends there.
inline bool decideInto(Outcome &o, NotingTransform &tr, int c, int m, real e) {
  if (!(e < o.best)) return false;
  o.best = e;
  o.node = m;
  tr.onBest(c);
  return e == 0.0;
}

// The serial scan loop of the kernel over M candidates of the plan, from the cursor of tr, into o;
// gives the number of candidates counted.
inline int serialScan(const ErrorLanePlan &plan, NotingTransform &tr, int M, Outcome &o) {
  int c = 0;
  for (; c < M; c++, tr.advance()) {
    if (tr.halt(c)) break;
    const int m = tr.candidateNode();
    real e;
    if (serialError(plan, m, o.best, e) && decideInto(o, tr, c, m, e)) break;
  }
  return c;
}

}  // namespace ztest

#endif
