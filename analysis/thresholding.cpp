// Thresholding of a sample into ordered classes: Otsu's criterion maximised by simulated
// annealing or by exhaustive search over binned values, and thresholds matching target class
// proportions. Missing values are left out of the thresholds and keep the missing value as
// class index.
#include "analysis/thresholding.h"

#include <algorithm>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "core/error_codes.hpp"
#include "core/numeric.h"
#include "core/compare.h"
#include "core/memory.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "core/zarn_constants.h"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;

const real kMissing = ZARN_MISSING_VALUE;

// Progress line of the two Otsu forms, printed when the percentage passes the last one shown.
struct Progress {
  bool on;
  // Starts below 0 so that show(0) prints; repeated or falling percentages stay silent.
  int last = -1;
  void show(int p) {
    if (!on || p <= last) return;
    printf("Computing Otsu thresholding: %3d %%\n", p);
    last = p;
  }
};

// The informed values of x, sorted ascending; returns their number through m.
int sortedInformed(int n, const real *x, WorkArray<real> &sorted, int *m) {
  int count = 0;
  for (int i = 0; i < n; i++)
    if (x[i] != kMissing) count++;
  *m = count;
  // With no informed value, sorted stays unallocated although the result is 0, so callers must
  // test *m before reading it.
  if (count == 0) return 0;
  int err = sorted.alloc(count);
  if (err) return err;
  for (int i = 0, j = 0; i < n; i++)
    if (x[i] != kMissing) sorted[j++] = x[i];
  qsort(sorted.get(), (size_t)count, sizeof(real), ZARNCmpReal);
  return 0;
}

// Distinct values of a sorted sample with their proportions multiplicity / m.
int distinctValues(const real *sorted, int m, WorkArray<real> &value, WorkArray<real> &prop,
                   int *nd) {
  // Both arrays get m entries, enough when no value repeats; only the first *nd are filled.
  int err;
  if ((err = value.alloc(m)) != 0) return err;
  if ((err = prop.alloc(m)) != 0) return err;
  int d = 0;
  // Each turn consumes one run of equal values: 1, 1, 3, 5 gives values 1, 3, 5 with proportions
  // 0.5, 0.25, 0.25.
  for (int i = 0; i < m;) {
    int j = i + 1;
    while (j < m && sorted[j] == sorted[i]) j++;
    value[d] = sorted[i];
    prop[d] = (real)(j - i) / (real)m;
    d++;
    i = j;
  }
  *nd = d;
  return 0;
}

void setMissing(int n, real *v) {
  for (int i = 0; i < n; i++) v[i] = kMissing;
}

// Mean of sq over [lo, hi), 0 for an empty range.
real meanOf(const real *sq, int lo, int hi) {
  if (hi <= lo) return 0.0;
  real s = 0.0;
  for (int i = lo; i < hi; i++) s += sq[i];
  return s / (real)(hi - lo);
}

// Class of an informed value under nclass - 1 upper-exclusive thresholds.
real classBelow(real v, int k, const real *threshold) {
  // A value equal to a threshold belongs to the class above: with thresholds 2 and 5, the value 2
  // gets class 1 and 5 gets class 2.
  for (int c = 0; c < k - 1; c++)
    if (v < threshold[c]) return (real)c;
  return (real)(k - 1);
}

void classifyBelow(int n, const real *x, int k, const real *threshold, real *classIndex) {
  for (int i = 0; i < n; i++)
    classIndex[i] = x[i] == kMissing ? kMissing : (k == 1 ? 0.0 : classBelow(x[i], k, threshold));
}

// Otsu term of a class: (1/W) M M, with 1/W taken as 0 for a negligible class weight.
real otsuTerm(real W, real M) { return ((W < ZARN_EPSILON ? 0.0 : 1.0 / W) * M) * M; }

}  // namespace

extern "C" {

// Starts from quantile thresholds, then moves one interior threshold per iteration. cur, start, S
// and J describe the current state, while threshold keeps the best state met. The outer bounds,
// entries 0 and k, stay fixed at their starting values.
int ZARNOtsuThresholding(int n, real *x, int nclass, real *threshold, real *classIndex, int nit,
                         real T0, int coolingType, ZARN_RANDCONTEXT *randContext, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  const int k = nclass;
  if (coolingType != 0 && coolingType != 1 && coolingType != 2)
    return -kErrInvalidCoolingSchemeSimulatedAnnealing;
  if ((n > 0 && (x == NULL || classIndex == NULL)) || (k >= 0 && threshold == NULL))
    return -kErrMemoryNotAllocated;
  // Random numbers are drawn only when there is a threshold to move and at least one iteration, so
  // otherwise randContext may be NULL.
  if (n > 0 && k >= 2 && nit > 0 && randContext == NULL) return -kErrMemoryNotAllocated;
  if (n <= 0) {
    if (k >= 0) setMissing(k + 1, threshold);
    return 0;
  }
  if (k <= 0) {
    setMissing(n, classIndex);
    if (k == 0) threshold[0] = kMissing;
    return 0;
  }
  WorkArray<real> sorted;
  int m, err;
  if ((err = sortedInformed(n, x, sorted, &m)) != 0) return err;
  if (m == 0) {
    setMissing(k + 1, threshold);
    setMissing(n, classIndex);
    return 0;
  }
  Progress progress{verbose != 0};
  progress.show(0);

  if (k == 1) {
    threshold[0] = sorted[0];
    threshold[1] = sorted[m - 1];
  } else {
    WorkArray<real> value, prop;
    int nd;
    if ((err = distinctValues(sorted.get(), m, value, prop, &nd)) != 0) return err;
    // With no more distinct values than classes there is nothing to optimise. Values 1 and 4 with
    // k = 3 give thresholds 1, 4, 4, 4; the final scan runs from the top, so 4 gets class 2 and
    // class 1 stays empty.
    if (nd <= k) {
      for (int j = 0; j < nd; j++) threshold[j] = value[j];
      for (int j = nd; j <= k; j++) threshold[j] = value[nd - 1];
    } else {
      // Starting thresholds: the quantiles of equal probability steps.
      WorkArray<real> prob, cur, sq, S;
      WorkArray<int> start;
      if ((err = prob.alloc(k + 1)) != 0) return err;
      if ((err = cur.alloc(k + 1)) != 0) return err;
      if ((err = start.alloc(k + 1)) != 0) return err;
      if ((err = S.alloc(k)) != 0) return err;
      if ((err = sq.alloc(m)) != 0) return err;
      // Cumulated in place: from here on prop holds the distribution function, not the
      // proportions.
      ZARNPdfToCdf(nd, prop.get(), prop.get());
      const real step = 1.0 / (real)k;
      for (int j = 0; j <= k; j++) prob[j] = (real)j * step;
      ZARNQuantileFromCdf(nd, value.get(), prop.get(), k + 1, prob.get(), threshold);

      for (int j = 0; j <= k; j++) cur[j] = threshold[j];
      const real R = threshold[k] - threshold[0];
      for (int i = 0; i < m; i++) sq[i] = sorted[i] * sorted[i];
      start[0] = 0;
      start[k] = m;
      // start[c] is the index of the first sorted value not below cur[c], so class c owns
      // sorted[start[c]] up to, but excluding, sorted[start[c + 1]]. The thresholds ascend, so
      // each scan can resume at the previous start.
      for (int c = 1; c < k; c++) {
        int b = start[c - 1];
        while (b < m && cur[c] > sorted[b]) b++;
        start[c] = b;
      }
      real J = 0.0;
      for (int c = 0; c < k; c++) {
        S[c] = meanOf(sq.get(), start[c], start[c + 1]);
        J += S[c];
      }
      real Jbest = J;

      for (int it = 0; it < nit; it++) {
        progress.show((int)(((real)it / (real)nit) * 100.0));
        // Threshold j chosen with probability proportional to the width it may move in.
        const real L = ZARNDoubleRand(0, randContext) * (R + cur[k - 1] - cur[1]);
        // The widths cur[j + 1] - cur[j - 1] telescope to R + cur[k - 1] - cur[1], the factor used
        // in L. For cur = 0, 2, 5, 10 they are 5 and 8, total 13, so L = 6 selects j = 2. The
        // bound k - 1 keeps j interior even if rounding leaves L above the sum.
        int j = 1;
        real sum = cur[2] - cur[0];
        while (j < k - 1 && !(L <= sum)) {
          j++;
          sum += cur[j + 1] - cur[j - 1];
        }
        const real u2 = ZARNDoubleRand(0, randContext);
        const real nw = cur[j - 1] + u2 * (cur[j + 1] - cur[j - 1]);
        // Moving threshold j only shifts values between classes j - 1 and j, so the search stays
        // between their outer starts and two terms of J are replaced.
        int b = start[j - 1];
        while (b < start[j + 1] && nw > sorted[b]) b++;
        const real s1 = meanOf(sq.get(), start[j - 1], b);
        const real s2 = meanOf(sq.get(), b, start[j + 1]);
        const real Jn = J - S[j - 1] - S[j] + s1 + s2;
        real T;
        // The offsets keep the divisors nonzero at it = 0: log(2) here, and 1 in the two other
        // schemes.
        if (coolingType == 0)
          T = T0 / log((real)(it + 2));
        else if (coolingType == 1)
          T = T0 / sqrt((real)(it + 1));
        else
          T = T0 / (real)(it + 1);
        // Drawn even when the move is a gain, so every iteration uses three numbers; skipping or
        // reordering draws would change the result for a given random context.
        const real u3 = ZARNDoubleRand(0, randContext);
        // Metropolis rule: for positive T a gain makes the exponential exceed 1, and a loss of 0.5
        // at T = 1 is accepted with probability of about 0.61.
        if (u3 < exp((Jn - J) / T)) {
          cur[j] = nw;
          S[j - 1] = s1;
          S[j] = s2;
          start[j] = b;
          J = Jn;
        }
        // Jbest is never below J, so a new best is also a gain over the current state. This test
        // must follow the acceptance step, which puts the moved threshold into cur before it is
        // copied.
        if (Jn > Jbest) {
          for (int q = 0; q <= k; q++) threshold[q] = cur[q];
          Jbest = Jn;
        }
      }
    }
  }

  for (int i = 0; i < n; i++) {
    if (x[i] == kMissing) {
      classIndex[i] = kMissing;
      continue;
    }
    int c = 0;
    // Finds the highest class whose lower threshold does not exceed the value. threshold[0] and
    // threshold[k] are not consulted, so anything below threshold[1] falls in class 0.
    for (int j = k - 1; j >= 1; j--) {
      if (threshold[j] <= x[i]) {
        c = j;
        break;
      }
    }
    classIndex[i] = (real)c;
  }
  progress.show(100);
  return 0;
}

// Bins the informed range into ncategory equal intervals, then tries every way to cut the bins
// into nclass consecutive non-empty runs of bins, updating the criterion incrementally from one
// cut vector to the next.
int ZARNOtsuThresholdingPreCateg(int n, real *x, int ncategory, int nclass, real *threshold,
                                 real *classIndex, BOOLEAN verbose) {
  zarn::detail::RefusalCall call;
  const int k = nclass, m = ncategory;
  if ((n > 0 && (x == NULL || classIndex == NULL)) || (k > 1 && threshold == NULL))
    return -kErrMemoryNotAllocated;
  if (k <= 0 || m <= 0) {
    if (n >= 1) setMissing(n, classIndex);
    return 0;
  }
  if (n <= 0) return 0;
  if (k == 1 || m == 1) {
    // A single bin puts every informed value in class 0.
    for (int c = 0; c < k - 1; c++) threshold[c] = ZARN_INFINITY;
    classifyBelow(n, x, k, threshold, classIndex);
    return 0;
  }
  WorkArray<real> sorted;
  int nInf, err;
  if ((err = sortedInformed(n, x, sorted, &nInf)) != 0) return err;
  if (nInf == 0) {
    setMissing(n, classIndex);
    return 0;
  }
  const real vmin = sorted[0], vmax = sorted[nInf - 1];
  const real w = (vmax - vmin) / (real)m;
  // Covers a constant sample: the infinite thresholds put the informed values in class 0.
  if (w < ZARN_EPSILON) {
    for (int c = 0; c < k - 1; c++) threshold[c] = ZARN_INFINITY;
    classifyBelow(n, x, k, threshold, classIndex);
    return 0;
  }
  WorkArray<real> e, p, q;
  WorkArray<int64_t> count;
  if ((err = e.alloc(m - 1)) != 0) return err;
  if ((err = p.alloc(m)) != 0) return err;
  if ((err = q.alloc(m)) != 0) return err;
  if ((err = count.alloc(m)) != 0) return err;
  real edge = vmin;
  // Only the m - 1 inner edges are stored: a range of 0 to 10 with m = 5 gives 2, 4, 6, 8.
  for (int b = 0; b < m - 1; b++) {
    edge += w;
    e[b] = edge;
  }
  for (int b = 0; b < m; b++) count[b] = 0;
  const real *edges = e.get();
  // The bin is the number of edges not above the value, so 4 among edges 2, 4, 6, 8 goes to bin 2.
  // This matches classBelow, which also sends a value on a threshold upwards, and the maximum
  // cannot pass bin m - 1.
  for (int i = 0; i < nInf; i++)
    count[std::upper_bound(edges, edges + (m - 1), sorted[i]) - edges]++;
  // The bin index stands in for the bin's value. Bin centres are linear in the index, so the
  // criterion ranks the partitions alike.
  for (int b = 0; b < m; b++) {
    p[b] = (real)count[b] / (real)nInf;
    q[b] = (real)b * p[b];
  }

  // Each bin can have its own class; infinite thresholds leave the surplus classes empty. Past
  // this point 2 <= k < m holds, which the search relies on.
  if (k >= m) {
    for (int c = 0; c < m - 1; c++) threshold[c] = e[c];
    for (int c = m - 1; c < k - 1; c++) threshold[c] = ZARN_INFINITY;
    classifyBelow(n, x, k, threshold, classIndex);
    return 0;
  }

  // Exhaustive search over the cut vectors c[0] < ... < c[k-2] in lexicographic order; class a
  // holds the bins after c[a-1] up to c[a], the last class the bins after c[k-2].
  WorkArray<int> cut, best;
  WorkArray<real> W, M, term;
  if ((err = cut.alloc(k - 1)) != 0) return err;
  if ((err = best.alloc(k - 1)) != 0) return err;
  if ((err = W.alloc(k)) != 0) return err;
  if ((err = M.alloc(k)) != 0) return err;
  if ((err = term.alloc(k)) != 0) return err;
  const int last = k - 1;
  auto formLast = [&]() {
    real sw = 0.0, sm = 0.0;
    for (int b = cut[k - 2] + 1; b < m; b++) {
      sw += p[b];
      sm += q[b];
    }
    W[last] = sw;
    M[last] = sm;
  };
  real J = 0.0;
  // The first cut vector is 0, 1, ..., k - 2: one bin per class, with the rest in the last class.
  for (int a = 0; a < k - 1; a++) {
    cut[a] = a;
    W[a] = p[a];
    M[a] = q[a];
  }
  formLast();
  for (int a = 0; a < k; a++) {
    term[a] = otsuTerm(W[a], M[a]);
    J += term[a];
  }
  real Jbest = J;
  for (int a = 0; a < k - 1; a++) best[a] = cut[a];

  Progress progress{verbose != 0};
  real C = 1.0;
  for (int a = 0; a <= k - 2; a++) C = C * ((real)(m - a) / (real)(a + 1));
  progress.show(0);
  const real invC = 1.0 / C;
  int64_t s = 0;
  for (;;) {
    s++;
    progress.show((int)((real)s * 100.0 * invC));
    // Finds the rightmost cut that can still advance. Cut a stops at m - k + a, leaving a bin for
    // each later class: with m = 5 and k = 3, the vector 0, 3 is followed by 1, 2, and 2, 3 is the
    // last.
    int a = k - 2;
    while (a >= 0 && cut[a] >= m - k + a) a--;
    if (a < 0) break;
    cut[a]++;
    W[a] += p[cut[a]];
    M[a] += q[cut[a]];
    // The cuts to the right restart directly behind cut a, so their classes hold a single bin
    // again.
    for (int r = a + 1; r <= k - 2; r++) {
      cut[r] = cut[r - 1] + 1;
      W[r] = p[cut[r]];
      M[r] = q[cut[r]];
    }
    // If only the last cut moved, the last class loses exactly that bin. Otherwise the later cuts
    // jumped back and its sums are formed anew.
    if (a == k - 2) {
      W[last] -= p[cut[a]];
      M[last] -= q[cut[a]];
    } else {
      formLast();
    }
    // Classes before a are unchanged, so only the terms from a onwards are exchanged. Each old
    // term must leave J before it is overwritten.
    J -= term[last];
    J -= term[a];
    term[a] = otsuTerm(W[a], M[a]);
    J += term[a];
    for (int r = a + 1; r <= k - 2; r++) {
      J -= term[r];
      term[r] = otsuTerm(W[r], M[r]);
      J += term[r];
    }
    term[last] = otsuTerm(W[last], M[last]);
    J += term[last];
    // The strict comparison keeps the lexicographically first cut vector on ties.
    if (J > Jbest) {
      Jbest = J;
      for (int b = 0; b < k - 1; b++) best[b] = cut[b];
    }
  }
  if (progress.last <= 99) progress.show(100);
  // The threshold is the upper edge of the class's last bin; a cut is at most m - 2, the last
  // index of e.
  for (int a = 0; a < k - 1; a++) threshold[a] = e[best[a]];
  classifyBelow(n, x, k, threshold, classIndex);
  return 0;
}

// Fills the classes from the smallest value upwards, handing out whole distinct values, so equal
// values are never split and the target proportions are met only approximately.
int ZARNPdfThresholding(int n, real *x, int nclass, real *pdf, real *threshold, real *classIndex) {
  zarn::detail::RefusalCall call;
  const int k = nclass;
  if (n <= 0) return 0;
  if (x == NULL || classIndex == NULL || (k > 1 && (pdf == NULL || threshold == NULL)))
    return -kErrMemoryNotAllocated;
  if (k <= 0) {
    setMissing(n, classIndex);
    return 0;
  }
  if (k == 1) {
    classifyBelow(n, x, k, threshold, classIndex);
    return 0;
  }
  WorkArray<real> sorted, val, s;
  int nInf, nd, err;
  if ((err = sortedInformed(n, x, sorted, &nInf)) != 0) return err;
  if (nInf == 0) {
    setMissing(n, classIndex);
    return 0;
  }
  if ((err = distinctValues(sorted.get(), nInf, val, s, &nd)) != 0) return err;
  // Index of the first distinct value not yet given to a class; it carries over from one class to
  // the next.
  int h = 0;
  for (int t = 0; t < k - 1; t++) {
    real total = 0.0;
    // Runs until the target is exceeded. With proportions 0.2, 0.3, 0.5 and a target of 0.3, total
    // reaches 0.5; the overshoot 0.2 is larger than the shortfall 0.1 without the second value, so
    // that value is given back.
    while (h < nd && total <= pdf[t]) {
      total += s[h];
      h++;
    }
    // Give the last value back when that leaves the class nearer to its target.
    if (h >= 1 && total - pdf[t] > pdf[t] - (total - s[h - 1])) h--;
    // Thresholds are upper-exclusive, so this is the first value outside the class. When the
    // values run out it is the largest one, which then falls in a later class.
    threshold[t] = val[h < nd - 1 ? h : nd - 1];
  }
  classifyBelow(n, x, k, threshold, classIndex);
  return 0;
}

}  // extern "C"
