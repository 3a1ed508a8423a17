// A fixed transform for the scan tests that notes the candidates made the best and, as a halted
// share of a scan, lowers the best and halts, with the outcome a scan gives.
#ifndef ZARN_TESTS_NODECORE_NOTING_TRANSFORM_HPP
#define ZARN_TESTS_NODECORE_NOTING_TRANSFORM_HPP

#include <limits.h>

#include <vector>

#include "nodecore/node_core.hpp"

namespace ztest {

using zarn::detail::sim::FixedTransform;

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

}  // namespace ztest

#endif
