// k-means clustering by Lloyd's iterations, in a serial form and an OpenMP form that share one
// body: the point loops (seeding distances, index pool, assignment, inertia) run over ranges of
// points split into contiguous blocks per thread; counting, centre sums, draws and the choice
// of the best restart stay serial.
#include "analysis/kmeans.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "core/arg_table.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/random_draw.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"

using namespace zarn::codes;

// ZARNKMeans (its OpenMP twin takes the same list, then the thread count).
#define ZARN_KMEANS(X)             \
  X(int, npoint)                   \
  X(int, nfeature)                 \
  X(int, k)                        \
  X(int, kFixed)                   \
  X(real **, x)                    \
  X(BOOLEAN *, active)             \
  X(real *, weight)                \
  X(real **, centre)               \
  X(real *, clusterWeight)         \
  X(int *, label)                  \
  X(int *, size)                   \
  X(real *, inertia)               \
  X(real, tol)                     \
  X(int, itMax)                    \
  X(int, nInit)                    \
  X(int, initMode)                 \
  X(ZARN_RANDCONTEXT *, randContext)

namespace {

struct KMeansArgs {
  ZARN_ARG_RECORD(KMeansArgs, ZARN_KMEANS)
};

typedef int64_t i64;
using zarn::detail::OmpSplit;
using zarn::detail::SerialSplit;
using zarn::detail::ThreadRows;
using zarn::detail::ThreadSlots;
using zarn::detail::WorkArray;
using zarn::detail::WorkArray2D;

// The arrays one run works on: the outputs themselves, or private copies with restarts.
struct RunArrays {
  real **centre;
  int *label;
  int *size;
  real *clusterWeight;
};

struct Problem {
  i64 npoint;
  int nfeature, k, kFixed;
  real **x;
  const BOOLEAN *active;
  const real *weight;
  bool isActive(i64 i) const { return active == NULL || active[i] != 0; }
};

template <class Split>
class KMeans {
 public:
  // Up to this many features the assignment sums every centre completely.
  static constexpr int kFewFeatures = 16;
  // Centres summed together in registers by the complete-sum assignment.
  static constexpr int kBlock = 8;
  // Length of the per-thread scratch row of the assignment.
  static i64 rowLength(int nfeature, int k) { return nfeature > k ? nfeature : k; }
  i64 rowLength() const { return rowLength(pb_.nfeature, pb_.k); }

  // partial: one real per thread; centreRows: k * nfeature reals; pointRows: one row of
  // rowLength() reals per thread, each on its own cache lines so that the threads' scratch
  // writes do not contend.
  KMeans(const Problem &pb, Split split, const ThreadSlots<real> *partial, real *centreRows,
         const ThreadRows<real> *pointRows)
      : pb_(pb), split_(split), partial_(partial), centreRows_(centreRows), pointRows_(pointRows) {}

  // D-squared seeding of centres kFixed .. k-1 (centre 0 drawn uniformly when kFixed = 0).
  // D receives the distances and their cumulative sums, Dmin keeps the running minimum.
  // Returns TRUE when the total distance vanished, after which no further run is made.
  bool seedD2(real **c, real *D, real *Dmin, ZARN_RANDCONTEXT *rc) {
    const i64 n = pb_.npoint;
    int j0 = pb_.kFixed;
    if (j0 == 0) {
      i64 p;
      do p = zarn::detail::intRand(0, (int)n, rc);
      while (!pb_.isActive(p));
      copyPoint(c, 0, p);
      j0 = 1;
    }
    if (j0 >= pb_.k) return false;
    // Smallest distance of each active point to centres 0 .. j0-1, then folded with each new
    // centre: the minimum does not depend on the order in which the centres are visited.
    split_(n, [&](i64 lo, i64 hi, int) {
      for (i64 i = lo; i < hi; i++) {
        if (!pb_.isActive(i)) {
          Dmin[i] = 0.0;
          continue;
        }
        real m = INFINITY;
        for (int j = 0; j < j0; j++) m = foldDistance(c, i, j, m);
        Dmin[i] = m;
      }
    });
    for (int j = j0; j < pb_.k; j++) {
      if (j > j0) {
        split_(n, [&](i64 lo, i64 hi, int) {
          for (i64 i = lo; i < hi; i++)
            if (pb_.isActive(i)) Dmin[i] = foldDistance(c, i, j - 1, Dmin[i]);
        });
      }
      D[0] = Dmin[0];
      for (i64 i = 1; i < n; i++) D[i] = Dmin[i] + D[i - 1];
      const real total = D[n - 1];
      if (total == 0.0) {
        // Every active point sits on a chosen centre: the remaining centres repeat a point.
        const i64 p = firstActive();
        for (int jj = j; jj < pb_.k; jj++) copyPoint(c, jj, p);
        return true;
      }
      const real t = ZARNDoubleRand(0, rc) * total;
      i64 chosen;
      if (D[0] > t) {
        chosen = 0;
      } else {
        i64 lo = 0, hi = n;
        while (hi - lo > 1) {
          i64 mid = (lo + hi) / 2;
          if (t < D[mid])
            hi = mid;
          else
            lo = mid;
        }
        chosen = hi;
      }
      // Only a non-finite total can leave the search without a point.
      if (chosen >= n || !pb_.isActive(chosen)) chosen = firstActive();
      copyPoint(c, j, chosen);
    }
    return false;
  }

  // Distinct random active points as centres kFixed .. k-1, drawn from a pool of indices.
  void seedRandom(real **c, int *pool, ZARN_RANDCONTEXT *rc) {
    const i64 n = pb_.npoint;
    split_(n, [&](i64 lo, i64 hi, int) {
      for (i64 i = lo; i < hi; i++) pool[i] = (int)i;
    });
    i64 top = n - 1;
    for (int j = pb_.kFixed; j < pb_.k; j++) {
      for (;;) {
        i64 r = zarn::detail::intRand(0, (int)(top + 1), rc);
        i64 p = pool[r];
        if (!pb_.isActive(p)) {
          pool[r] = pool[top];
          top--;
          p = pool[r];
          if (!pb_.isActive(p)) continue;
        }
        copyPoint(c, j, p);
        pool[r] = pool[top];
        top--;
        break;
      }
    }
  }

  // Lloyd steps from the centres in a; returns the inertia of the last step.
  real lloyd(const RunArrays &a, real tol, int itMax) {
    real prev = 0.0, I = 0.0;
    for (int s = 0;; s++) {
      assign(a);
      update(a);
      I = inertia(a);
      if (s >= 1 && tol > fabs((prev - I) / prev)) break;
      if (s + 1 == itMax) break;
      prev = I;
    }
    return I;
  }

 private:
  // Squared distance of point i to centre j folded into the running minimum m: the partial
  // sum is abandoned once it exceeds m, and a complete sum replaces m only when smaller.
  real foldDistance(real **c, i64 i, int j, real m) const {
    real s = 0.0;
    for (int f = 0; f < pb_.nfeature; f++) {
      real d = pb_.x[f][i] - c[f][j];
      s += d * d;
      if (s > m) return m;
    }
    return s < m ? s : m;
  }

  void copyPoint(real **c, int j, i64 p) const {
    for (int f = 0; f < pb_.nfeature; f++) c[f][j] = pb_.x[f][p];
  }

  i64 firstActive() const {
    i64 i = 0;
    while (i < pb_.npoint - 1 && !pb_.isActive(i)) i++;
    return i;
  }

  // Nearest centre of every active point, ties to the lowest index; a point at no finite
  // distance from any centre goes to cluster 0. Sizes are counted serially afterwards.
  void assign(const RunArrays &a) {
    if (pb_.nfeature <= kFewFeatures)
      assignAllSums(a);
    else
      assignAbandoning(a);
    for (int j = 0; j < pb_.k; j++) a.size[j] = 0;
    for (i64 i = 0; i < pb_.npoint; i++)
      if (pb_.isActive(i)) a.size[a.label[i]]++;
  }

  // Many features: a centre is abandoned as soon as its partial sum reaches the best so far.
  // The centres are read from a copy with one row per centre, each point from a row of its own.
  void assignAbandoning(const RunArrays &a) {
    const int k = pb_.k, nf = pb_.nfeature;
    for (int j = 0; j < k; j++)
      for (int f = 0; f < nf; f++) centreRows_[(i64)j * nf + f] = a.centre[f][j];
    int *label = a.label;
    split_(pb_.npoint, [&](i64 lo, i64 hi, int t) {
      real *xi = pointRows_->row(t);
      const real *ct = centreRows_;
      for (i64 i = lo; i < hi; i++) {
        if (!pb_.isActive(i)) continue;
        for (int f = 0; f < nf; f++) xi[f] = pb_.x[f][i];
        real best = INFINITY;
        int lab = 0;
        for (int j = 0; j < k; j++) {
          const real *cj = ct + (i64)j * nf;
          real s = 0.0;
          int f = 0;
          for (; f < nf; f++) {
            real d = xi[f] - cj[f];
            s += d * d;
            if (s >= best) break;
          }
          if (f == nf && s < best) {
            lab = j;
            best = s;
          }
        }
        label[i] = lab;
      }
    });
  }

  // Few features: the complete sums of all centres, feature by feature, then the first strict
  // minimum. Partial sums never decrease, so an abandoned centre could not have won: the labels
  // are those of the abandoning form, with loops the compiler can vectorise over the centres.
  void assignAllSums(const RunArrays &a) {
    const int k = pb_.k, nf = pb_.nfeature;
    for (int f = 0; f < nf; f++)
      for (int j = 0; j < k; j++) centreRows_[(i64)f * k + j] = a.centre[f][j];
    int *label = a.label;
    split_(pb_.npoint, [&](i64 lo, i64 hi, int t) {
      real *sum = pointRows_->row(t);
      for (i64 i = lo; i < hi; i++) {
        if (!pb_.isActive(i)) continue;
        // Each centre keeps its own sum in feature order; blocks of centres are summed in
        // registers, which changes no result.
        int j0 = 0;
        for (; j0 + kBlock <= k; j0 += kBlock) {
          real acc[kBlock] = {};
          for (int f = 0; f < nf; f++) {
            const real xf = pb_.x[f][i];
            const real *cf = centreRows_ + (i64)f * k + j0;
#pragma GCC unroll 8
            for (int b = 0; b < kBlock; b++) {
              const real d = xf - cf[b];
              acc[b] += d * d;
            }
          }
          for (int b = 0; b < kBlock; b++) sum[j0 + b] = acc[b];
        }
        for (int j = j0; j < k; j++) {
          real s = 0.0;
          for (int f = 0; f < nf; f++) {
            const real d = pb_.x[f][i] - centreRows_[(i64)f * k + j];
            s += d * d;
          }
          sum[j] = s;
        }
        real best = INFINITY;
        int lab = 0;
        for (int j = 0; j < k; j++) {
          if (sum[j] < best) {
            best = sum[j];
            lab = j;
          }
        }
        label[i] = lab;
      }
    });
  }

  // Non-fixed centres become the (weighted) means of their points; empty ones the origin.
  // Each centre sum takes its points in index order.
  void update(const RunArrays &a) {
    real **c = a.centre;
    const int *label = a.label;
    const int k = pb_.k, kFixed = pb_.kFixed, nf = pb_.nfeature;
    const real *w = pb_.weight;
    for (int f = 0; f < nf; f++)
      for (int j = kFixed; j < k; j++) c[f][j] = 0.0;
    if (w != NULL) {
      for (int j = 0; j < k; j++) a.clusterWeight[j] = 0.0;
      for (i64 i = 0; i < pb_.npoint; i++)
        if (pb_.isActive(i)) a.clusterWeight[label[i]] += w[i];
    }
    for (int f = 0; f < nf; f++) {
      const real *xf = pb_.x[f];
      real *cf = c[f];
      for (i64 i = 0; i < pb_.npoint; i++) {
        if (!pb_.isActive(i) || label[i] < kFixed) continue;
        cf[label[i]] += w != NULL ? xf[i] * w[i] : xf[i];
      }
    }
    for (int j = kFixed; j < k; j++) {
      if (a.size[j] <= 0) continue;
      const real inv = w != NULL ? 1.0 / a.clusterWeight[j] : 1.0 / (real)a.size[j];
      for (int f = 0; f < nf; f++) c[f][j] = c[f][j] * inv;
    }
  }

  // Sum of the (weighted) squared distances to the centres; each thread sums its own block
  // and the partial sums are added in thread order.
  real inertia(const RunArrays &a) {
    real **c = a.centre;
    const int *label = a.label;
    const real *w = pb_.weight;
    return zarn::detail::orderedReduce(
        split_, *partial_, pb_.npoint, 0.0,
        [&](i64 lo, i64 hi) {
          real s = 0.0;
          for (i64 i = lo; i < hi; i++) {
            if (!pb_.isActive(i)) continue;
            const int j = label[i];
            for (int f = 0; f < pb_.nfeature; f++) {
              real d = pb_.x[f][i] - c[f][j];
              s += w != NULL ? (d * w[i]) * d : d * d;
            }
          }
          return s;
        },
        [](real total, real part) { return total + part; });
  }

  const Problem &pb_;
  Split split_;
  const ThreadSlots<real> *partial_;
  real *centreRows_;
  const ThreadRows<real> *pointRows_;
};

template <class Split>
int kmeans(ZARN_PARAMS(ZARN_KMEANS), Split split) {
  if (nfeature < 1) return -kErrInvalidNumberFeaturesKMeans;
  if (k < 1 || npoint < k) return -kErrInvalidNumberClustersKMeans;
  if (kFixed < 0 || kFixed > k) return -kErrInvalidNumberFixedClustersK;
  if (itMax < 1) return -kErrInvalidNumberMaxKMeans;
  if (x == NULL || centre == NULL || label == NULL || size == NULL || inertia == NULL)
    return -kErrMemoryNotAllocated;
  if (weight != NULL && clusterWeight == NULL) return -kErrMemoryNotAllocated;
  for (int f = 0; f < nfeature; f++)
    if (x[f] == NULL || centre[f] == NULL) return -kErrMemoryNotAllocated;

  const bool seeding = nInit >= 1 && kFixed < k;
  const bool d2 = initMode == 1;
  if (seeding) {
    if (randContext == NULL) return -kErrMemoryNotAllocated;
    // Seeding needs one active point (D-squared) or one per centre to draw (random points).
    i64 nActive = 0;
    for (i64 i = 0; i < npoint; i++)
      if (active == NULL || active[i] != 0) nActive++;
    if (nActive < (d2 ? 1 : (i64)(k - kFixed))) return -kErrInvalidNumberClustersKMeans;
  }

  const int nth = split.threads();
  if (nth < 1) return -kErrTryAllocateMemoryVectorHavingNumber;
  ThreadSlots<real> partial;
  ThreadRows<real> pointRows;
  WorkArray<real> centreRows, D, Dmin, runClusterWeight;
  WorkArray<int> runLabel, runSize;
  WorkArray2D<real> runCentre;
  int err;
  if ((err = partial.alloc(nth, 0.0)) != 0) return err;
  if ((err = centreRows.alloc((i64)k * nfeature)) != 0) return err;
  if ((err = pointRows.alloc(nth, KMeans<Split>::rowLength(nfeature, k))) != 0) return err;
  if (nInit >= 1 && d2) {
    if ((err = D.alloc(npoint)) != 0) return err;
    if ((err = Dmin.alloc(npoint)) != 0) return err;
  }
  RunArrays out{centre, label, size, clusterWeight};
  RunArrays run = out;
  if (nInit >= 2) {
    if ((err = runCentre.alloc(nfeature, k)) != 0) return err;
    if ((err = runLabel.alloc(npoint)) != 0) return err;
    if ((err = runSize.alloc(k)) != 0) return err;
    if (weight != NULL && (err = runClusterWeight.alloc(k)) != 0) return err;
    for (int f = 0; f < nfeature; f++)
      for (int j = 0; j < kFixed; j++) runCentre[f][j] = centre[f][j];
    run = RunArrays{runCentre.get(), runLabel.get(), runSize.get(), runClusterWeight.get()};
  }

  const Problem pb{npoint, nfeature, k, kFixed, x, active, weight};
  KMeans<Split> km(pb, split, &partial, centreRows.get(), &pointRows);
  const int nRun = nInit > 1 ? nInit : 1;
  bool kept = false;
  real best = 0.0;
  for (int r = 0; r < nRun; r++) {
    bool last = false;
    if (seeding) {
      if (d2)
        last = km.seedD2(run.centre, D.get(), Dmin.get(), randContext);
      else
        km.seedRandom(run.centre, run.label, randContext);
    }
    const real I = km.lloyd(run, tol, itMax);
    if (nInit >= 2) {
      // The first run is always kept, later ones only when strictly better.
      if (!kept || I < best) {
        for (int f = 0; f < nfeature; f++) memcpy(centre[f], run.centre[f], (size_t)k * sizeof(real));
        memcpy(label, run.label, (size_t)npoint * sizeof(int));
        memcpy(size, run.size, (size_t)k * sizeof(int));
        if (weight != NULL) memcpy(clusterWeight, run.clusterWeight, (size_t)k * sizeof(real));
        best = I;
        kept = true;
      }
    } else {
      best = I;
    }
    if (last) break;
  }
  *inertia = best;
  return 0;
}

}  // namespace

extern "C" {

int ZARNKMeans(ZARN_PARAMS(ZARN_KMEANS)) {
  zarn::detail::RefusalCall call;
  return KMeansArgs::of(ZARN_ARGS(ZARN_KMEANS)).pass(kmeans<SerialSplit>, SerialSplit());
}

int ZARNOMPKMeans(ZARN_PARAMS(ZARN_KMEANS), int nth) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::checkThreads(nth, -3)) return e;
  return KMeansArgs::of(ZARN_ARGS(ZARN_KMEANS)).pass(kmeans<OmpSplit>, OmpSplit{nth});
}

}  // extern "C"
