// Timings of the Gaussian-pyramid kernels, k-means, category ordering and the thresholding
// forms, serial and with threads.
#include <math.h>
#include <omp.h>
#include <stdio.h>

#include <random>
#include <vector>

#include "analysis/zarn_analysis.h"
#include "bench/bench_common.hpp"

namespace {

using bench::best;

// The value the draw returns is dropped: the call is made for the seed handed to it. The state is
// returned by value, so each caller owns its own.
ZARN_RANDCONTEXT seeded(int seed) {
  ZARN_RANDCONTEXT rc;
  ZARNInitRandContext(&rc);
  ZARNDoubleRand(seed, &rc);
  return rc;
}

}  // namespace

// Each block builds its own data from a generator with its own fixed seed (1 to 4), so a change to
// one block leaves the input of the others as it was.
int main() {
  const int threads[] = {1, 2, 4, 8};

  {  // pyramid kernels on a 256^3 grid, factor 2 along every axis
    const int n = 256, k = 2;
    std::mt19937 gen(1);
    std::uniform_real_distribution<real> u(0.0, 1.0);
    std::vector<real> in((size_t)n * n * n);
    // The first draw decides whether the node is missing (about 2 % are), and a second one gives
    // the value of a node that is kept.
    for (real &v : in) v = u(gen) < 0.02 ? ZARN_MISSING_VALUE : u(gen);
    int no, off;
    // The grid is a cube with one factor, so a single size, offset and weight array serve the
    // three axes.
    ZARNPyramidReduceDimension(n, k, &no, &off);
    real w[3];
    ZARNPyramidWeight(k, w, -1.0);
    std::vector<real> out((size_t)no * no * no), weight(out.size());
    double ts = best(3, [&] {
      ZARNPyramidReduce(in.data(), n, n, n, k, k, k, w, w, w, off, off, off, no, no, no, out.data(), weight.data(), 0.6);
    });
    printf("pyramid reduce %d^3 by %d: serial %.3f s", n, k, ts);
    for (int nth : threads)
      printf(", %d threads %.3f s", nth, best(3, [&] {
               // The threaded runs write over the serial run's buffers; only the times are kept.
               ZARNOMPPyramidReduce(in.data(), n, n, n, k, k, k, w, w, w, off, off, off, no, no, no, out.data(),
                                    weight.data(), 0.6, nth);
             }));
    printf("\n");
    // The expansion reads the first 129^3 values of the 256^3 input as a smaller cube, so m must
    // not exceed n.
    const int m = 129;
    int me;
    ZARNPyramidExpandDimension(m, k, &me);
    std::vector<real> big((size_t)me * me * me), bigw(big.size());
    ts = best(3, [&] {
      ZARNPyramidExpand(in.data(), m, m, m, k, k, k, w, w, w, me, me, me, big.data(), bigw.data(), 0.6);
    });
    printf("pyramid expand %d^3 by %d: serial %.3f s", m, k, ts);
    for (int nth : threads)
      printf(", %d threads %.3f s", nth, best(3, [&] {
               ZARNOMPPyramidExpand(in.data(), m, m, m, k, k, k, w, w, w, me, me, me, big.data(), bigw.data(), 0.6,
                                    nth);
             }));
    printf("\n");
  }

  {  // k-means: 10^6 points, 8 features, 32 centres, D-squared seeding, 30 Lloyd steps at most
    const int npoint = 1000000, nfeature = 8, k = 32, itMax = 30;
    std::mt19937 gen(2);
    std::normal_distribution<real> g(0.0, 1.0);
    // Points are stored by feature, x[f][i], whereas the generating centres are stored by centre,
    // where[j][f].
    std::vector<std::vector<real>> x(nfeature, std::vector<real>(npoint));
    std::vector<std::vector<real>> where(k, std::vector<real>(nfeature));
    for (auto &c : where)
      for (real &v : c) v = 10.0 * g(gen);
    // Point i is drawn around centre i % k, which gives each of the 32 centres exactly 31250
    // points.
    for (int i = 0; i < npoint; i++)
      for (int f = 0; f < nfeature; f++) x[f][i] = where[i % k][f] + 3.0 * g(gen);
    // These pointers stay valid because the vectors behind them are not resized afterwards.
    std::vector<real *> xp(nfeature);
    for (int f = 0; f < nfeature; f++) xp[f] = x[f].data();
    std::vector<std::vector<real>> c(nfeature, std::vector<real>(k));
    std::vector<real *> cp(nfeature);
    for (int f = 0; f < nfeature; f++) cp[f] = c[f].data();
    std::vector<int> label(npoint), size(k);
    real inertia;
    // Zero selects the serial function, any other value the threaded one with that many threads.
    // The random state is rebuilt on each call, so all runs start from the same one.
    auto runOnce = [&](int nth) {
      ZARN_RANDCONTEXT rc = seeded(7);
      if (nth == 0)
        ZARNKMeans(npoint, nfeature, k, 0, xp.data(), nullptr, nullptr, cp.data(), nullptr, label.data(), size.data(),
                   &inertia, 1e-6, itMax, 1, 1, &rc);
      else
        ZARNOMPKMeans(npoint, nfeature, k, 0, xp.data(), nullptr, nullptr, cp.data(), nullptr, label.data(),
                      size.data(), &inertia, 1e-6, itMax, 1, 1, &rc, nth);
    };
    // Timed in its own statement so that inertia is set before the printf below reads it.
    const double ts = best(1, [&] { runOnce(0); });
    printf("k-means %d points x %d features, %d centres: serial %.3f s (inertia %.6e)", npoint, nfeature, k, ts,
           inertia);
    for (int nth : threads) printf(", %d threads %.3f s", nth, best(2, [&] { runOnce(nth); }));
    printf("\n");
  }

  {  // category ordering over a 200^3 grid of 12 categories, counted along the three axes
    const int n = 200, nvalue = 12;
    std::mt19937 gen(3);
    std::vector<int> cat((size_t)n * n * n);
    // The index moves up one category every 7 nodes, with a jitter of 0 to 2, and wraps: at i =
    // 80, 80 / 7 is 11, so the category is 11, 0 or 1.
    for (size_t i = 0; i < cat.size(); i++) cat[i] = (int)((i / 7 + gen() % 3) % nvalue);
    std::vector<int> order(nvalue), newIndex(nvalue);
    double ts = best(3, [&] {
      ZARNGetImageOneVarNewValueIndexOrder(n, n, n, nvalue, cat.data(), newIndex.data(), order.data(), 1, 1, 1);
    });
    printf("category ordering %d^3: serial %.3f s", n, ts);
    for (int nth : threads)
      printf(", %d threads %.3f s", nth, best(3, [&] {
               ZARNOMPGetImageOneVarNewValueIndexOrder(n, n, n, nvalue, cat.data(), newIndex.data(), order.data(), 1,
                                                       1, 1, nth);
             }));
    printf("\n");
  }

  {  // thresholding of 10^6 values into 3 and 4 classes
    const int n = 1000000;
    std::mt19937 gen(4);
    std::normal_distribution<real> g(0.0, 1.0);
    std::vector<real> x(n), cls(n), t(8);
    // Three equal groups centred on 0, 4 and 8; asking for 4 classes goes beyond the groups
    // present.
    for (int i = 0; i < n; i++) x[i] = (i % 3) * 4.0 + g(gen);
    for (int nclass : {3, 4}) {
      double te = best(3, [&] { ZARNOtsuThresholdingPreCateg(n, x.data(), 256, nclass, t.data(), cls.data(), 0); });
      printf("Otsu exhaustive, 256 bins, %d classes: %.3f s (thresholds", nclass, te);
      // Printed before the next two methods run, since they are given the same t.
      for (int c = 0; c < nclass - 1; c++) printf(" %.4f", t[c]);
      ZARN_RANDCONTEXT rc = seeded(5);
      // One repeat only: the state is seeded outside the lambda, so a second repeat would not
      // start from a fresh one.
      double ta = best(1, [&] { ZARNOtsuThresholding(n, x.data(), nclass, t.data(), cls.data(), 1000, 1.0, 0, &rc, 0); });
      printf("); annealing, 1000 iterations: %.3f s; pdf thresholding: %.3f s\n", ta, best(3, [&] {
               real pdf[4] = {0.25, 0.25, 0.25, 0.25};
               ZARNPdfThresholding(n, x.data(), nclass, pdf, t.data(), cls.data());
             }));
    }
  }
  return 0;
}
