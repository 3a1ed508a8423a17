// Internal: the weighted shuffle of a list by cumulative weights, serial or with its steps
// shared among the threads of one parallel region, with the same result bit for bit.
#ifndef ZARN_WEIGHTED_SHUFFLE_HPP
#define ZARN_WEIGHTED_SHUFFLE_HPP

#include <stdint.h>

#include "core/parallel.hpp"
#include "core/random.h"

namespace zarn::detail {

// Each entry gets its own single subtraction, so vector lanes change no rounding.
inline void subtractRange(real *C, int64_t from, int64_t to, real w) {
#pragma omp simd
  for (int64_t k = from; k < to; ++k) C[k] -= w;
}

// Weighted shuffle of list[0..n-1] by the cumulative weights C[0..n]: step i draws position
// lo among i .. n-1 with probability of its weight, swaps it to i and removes the weights of
// entries i and lo from the sums after them. Every step subtracts exactly one weight from each
// sum C[k], k > i: w_i for k <= lo and w_lo beyond. The OpenMP form keeps that sequence of
// subtractions per sum, hence the serial result bit for bit, but applies them in batches.
class WeightedShuffle {
 public:
  // Most steps of one batch: the draws rebuild the sums of the batch's own earlier steps for
  // the few entries the search reads, which costs up to a batch of subtractions per read.
  static constexpr int kMaxBatch = 256;
  // Below this many entries left the steps run on one thread: the subtractions of a batch no
  // longer repay its two barriers, which on a busy machine wait for sleeping threads.
  static constexpr int64_t kParallelMin = 1 << 15;

  // parallelMin and batch (at most kMaxBatch) are the defaults but for the tests of the
  // batched steps on short lists.
  WeightedShuffle(int n, int *list, real *C, ZARN_RANDCONTEXT *rc,
                  int64_t parallelMin = kParallelMin, int batch = kMaxBatch)
      : n_(n), list_(list), C_(C), rc_(rc), total_(n > 1 ? C[n] : 0.0),
        parallelMin_(parallelMin < 1 ? 1 : parallelMin),
        batch_(batch < 1 ? 1 : (batch > kMaxBatch ? kMaxBatch : batch)) {}

  // Runs the whole shuffle, the batched steps with split (SerialSplit or OmpSplit).
  template <class Split>
  void run(const Split &split) {
    if (n_ <= 1) return;
    int i = 0;
    const int64_t batched = split.threads() > 1 ? (int64_t)n_ - parallelMin_ : 0;
    if (batched > 0) {
      TeamBarrier barrier;
      split.team([&](int t, int nt) {
        if (t == 0) barrier.reset(nt);
#pragma omp barrier
        for (int64_t s0 = 0; s0 < batched; s0 += batch_) {
          const int64_t s1 = s0 + batch_ < batched ? s0 + batch_ : batched;
          if (t == 0)
            for (int64_t s = s0; s < s1; ++s) drawStep((int)s, (int)s0);
          barrier.wait();
          int64_t lo, hi;
          blockRange((int64_t)n_ - s0, nt, t, &lo, &hi);
          applyBatch((int)s0, (int)s1, s0 + 1 + lo, s0 + 1 + hi);
          barrier.wait();
        }
      });
      i = (int)batched;
    }
    for (; i < n_ - 1; ++i) {
      const Step st = drawStep(i, i);
      subtractRange(C_, i + 1, st.lo + 1, st.wi);
      subtractRange(C_, st.lo + 1, n_ + 1, st.wlo);
    }
  }

 private:
  struct Step {
    int lo;
    real wi, wlo;
  };

  // C[k] after the steps s0 .. i-1 of the current batch, which the stored sums do not hold yet.
  real sum(int64_t k, int s0, int i) const {
    real c = C_[k];
    for (int s = s0; s < i && s < k; ++s) {
      const Step &st = log_[s - s0];
      c -= k <= st.lo ? st.wi : st.wlo;
    }
    return c;
  }

  // Draw of step i (its batch starting at step s0): the position, the swap and the two
  // weights, kept in the batch log.
  Step drawStep(int i, int s0) {
    const real x = ZARNDoubleRand(0, rc_) * total_;
    int lo = i, hi = n_;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (x < sum(mid, s0, i))
        hi = mid;
      else
        lo = mid;
    }
    const real wi = sum(i + 1, s0, i) - sum(i, s0, i);
    const real wlo = sum(lo + 1, s0, i) - sum(lo, s0, i);
    const int tmp = list_[i];
    list_[i] = list_[lo];
    list_[lo] = tmp;
    total_ = total_ - wlo;
    const Step st{lo, wi, wlo};
    if (i - s0 < kMaxBatch) log_[i - s0] = st;
    return st;
  }

  // Applies the steps s0 .. s1-1 of the log to the sums C[a .. b-1], step by step within
  // tiles that stay in cache.
  void applyBatch(int s0, int s1, int64_t a, int64_t b) {
    constexpr int64_t kTile = 2048;
    for (int64_t ta = a; ta < b; ta += kTile) {
      const int64_t tb = ta + kTile < b ? ta + kTile : b;
      for (int s = s0; s < s1; ++s) {
        const Step &st = log_[s - s0];
        const int64_t from = ta > s + 1 ? ta : s + 1;  // step s touches the sums after s
        const int64_t mid = st.lo + 1 < from ? from : (st.lo + 1 < tb ? st.lo + 1 : tb);
        subtractRange(C_, from, mid, st.wi);
        subtractRange(C_, mid > from ? mid : from, tb, st.wlo);
      }
    }
  }

  int n_;
  int *list_;
  real *C_;
  ZARN_RANDCONTEXT *rc_;
  real total_;
  int64_t parallelMin_;
  int batch_;
  Step log_[kMaxBatch];
};

}  // namespace zarn::detail

#endif
