#!/usr/bin/python3
"""Times k-means of _tovrik on 10^6 points with 8 features and 32 centres beside
sklearn.cluster.KMeans, and the multi-threshold Otsu forms beside
skimage.filters.threshold_multiotsu.

k-means runs twice: from the same given centres with a fixed number of Lloyd steps (the
OpenMP form through _tovrik, 1 and 8 threads; sklearn's Lloyd with 8 threads), and with
seeding (D-squared seeding of the library through its C entry, k-means++ in sklearn). The
Otsu forms are C-only, so they are called through the shared library with ctypes.

Run with the built module on the path:
    PYTHONPATH=<build>/pymodule /usr/bin/python3 bench/kmeans_otsu_vs_sklearn.py
Debian's python3-sklearn and python3-skimage are installed with apt-get when missing. To
time sklearn at its best, unset OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE for that command.
"""
import ctypes

import numpy as np

from bench_common import best_of, ensure, library, view

NPOINT, NFEATURE, K = 1_000_000, 8, 32
STEPS = 20
THREADS = 8
ANNEAL_IT = 1000


def make_points():
    rng = np.random.default_rng(2)
    where = 10.0 * rng.standard_normal((K, NFEATURE))
    return where[np.arange(NPOINT) % K] + 3.0 * rng.standard_normal((NPOINT, NFEATURE))


class TovrikKMeans:
    """Feature-major point and centre arrays of the module, filled from NumPy."""

    def __init__(self, t, points):
        self.t = t
        self.x = t.new_realp_array(NFEATURE)
        self.rows = []
        for f in range(NFEATURE):
            row = t.new_real_array(NPOINT)
            view(row, NPOINT)[:] = points[:, f]
            t.realp_array_setitem(self.x, f, row)
            self.rows.append(row)
        self.centre = t.new_realp_array(NFEATURE)
        self.crows = []
        for f in range(NFEATURE):
            row = t.new_real_array(K)
            t.realp_array_setitem(self.centre, f, row)
            self.crows.append(row)
        self.label = t.new_int_array(NPOINT)
        self.size = t.new_int_array(K)
        self.inertia = t.new_real_array(1)

    def run_from(self, start, steps, nth):
        for f in range(NFEATURE):
            view(self.crows[f], K)[:] = start[:, f]
        rc = self.t.ZARNOMPKMeans(NPOINT, NFEATURE, K, 0, self.x, None, None, self.centre, None,
                                  self.label, self.size, self.inertia, 0.0, steps, 0, 1, None, nth)
        assert rc == 0, rc
        return self.t.real_array_getitem(self.inertia, 0)

    def labels(self):
        return view(self.label, NPOINT, ctypes.c_int).copy()

    def run_seeded(self, lib, nth, seed):
        ctx = ctypes.create_string_buffer(4096)
        lib.ZARNInitRandContext(ctx)
        lib.ZARNDoubleRand.restype = ctypes.c_double
        lib.ZARNDoubleRand(ctypes.c_int(seed), ctx)
        ptr = ctypes.c_void_p
        rc = lib.ZARNOMPKMeans(NPOINT, NFEATURE, K, 0, ptr(int(self.x)), None, None,
                               ptr(int(self.centre)), None, ptr(int(self.label)),
                               ptr(int(self.size)), ptr(int(self.inertia)), ctypes.c_double(1e-4),
                               300, 1, 1, ctx, nth)
        assert rc == 0, rc
        return self.t.real_array_getitem(self.inertia, 0)


def bench_kmeans(t):
    sklearn_cluster = ensure("sklearn.cluster", "python3-sklearn")
    from threadpoolctl import threadpool_info, threadpool_limits
    points = make_points()
    start = points[np.random.default_rng(3).choice(NPOINT, K, replace=False)]
    ours = TovrikKMeans(t, points)
    print("k-means, %d points x %d features, %d centres" % (NPOINT, NFEATURE, K))
    for info in threadpool_info():
        print("  thread pool: %s %s %s" % (info.get("internal_api"), info.get("version"),
                                          info.get("architecture", "")))

    for nth in (1, THREADS):
        sec, inertia = best_of(2, lambda: ours.run_from(start, STEPS, nth))
        print("  _tovrik ZARNOMPKMeans, %d threads, %d Lloyd steps from given centres: %.3f s "
              "(inertia %.6e)" % (nth, STEPS, sec, inertia))
    ours_labels = ours.labels()

    with threadpool_limits(limits=THREADS):
        km = sklearn_cluster.KMeans(n_clusters=K, init=start, n_init=1, max_iter=STEPS, tol=0.0,
                                    algorithm="lloyd")
        sec, _ = best_of(2, lambda: km.fit(points))
    same = np.mean(km.labels_ == ours_labels)
    print("  sklearn KMeans lloyd, %d threads, same centres, %d steps done: %.3f s "
          "(inertia %.6e; labels equal for %.4f of the points)" % (THREADS, km.n_iter_, sec,
                                                                    km.inertia_, same))

    lib = library(t)
    for nth in (1, THREADS):
        sec, inertia = best_of(1, lambda: ours.run_seeded(lib, nth, 11))
        print("  _tovrik D2 seeding + Lloyd (tol 1e-4), %d threads: %.3f s (inertia %.6e)"
              % (nth, sec, inertia))
    with threadpool_limits(limits=THREADS):
        km = sklearn_cluster.KMeans(n_clusters=K, init="k-means++", n_init=1, tol=1e-4,
                                    algorithm="lloyd", random_state=0)
        sec, _ = best_of(1, lambda: km.fit(points))
    print("  sklearn k-means++ + Lloyd (tol 1e-4), %d threads: %.3f s, %d steps (inertia %.6e)"
          % (THREADS, sec, km.n_iter_, km.inertia_))


def bench_otsu(t):
    filters = ensure("skimage.filters", "python3-skimage")
    lib = library(t)
    rng = np.random.default_rng(4)
    n = 1_000_000
    x = (np.arange(n) % 3) * 4.0 + rng.standard_normal(n)
    image = x.reshape(1000, 1000)
    cls = np.empty(n)
    dptr = ctypes.POINTER(ctypes.c_double)
    print("multi-threshold Otsu, %d values, 256 bins" % n)
    for nclass in (3, 4):
        sec, ref = best_of(3, lambda: filters.threshold_multiotsu(image, classes=nclass, nbins=256))
        print("  skimage threshold_multiotsu, %d classes: %.3f s, thresholds %s"
              % (nclass, sec, " ".join("%.4f" % v for v in ref)))
        thr = np.empty(nclass + 1)

        def exhaustive():
            rc = lib.ZARNOtsuThresholdingPreCateg(n, x.ctypes.data_as(dptr), 256, nclass,
                                                  thr.ctypes.data_as(dptr), cls.ctypes.data_as(dptr), 0)
            assert rc == 0, rc
        sec, _ = best_of(3, exhaustive)
        print("  ZARNOtsuThresholdingPreCateg, %d classes: %.3f s, thresholds %s"
              % (nclass, sec, " ".join("%.4f" % v for v in thr[:nclass - 1])))

        ctx = ctypes.create_string_buffer(4096)
        lib.ZARNInitRandContext(ctx)
        lib.ZARNDoubleRand.restype = ctypes.c_double
        lib.ZARNDoubleRand(ctypes.c_int(5), ctx)

        def annealing():
            rc = lib.ZARNOtsuThresholding(n, x.ctypes.data_as(dptr), nclass, thr.ctypes.data_as(dptr),
                                          cls.ctypes.data_as(dptr), ANNEAL_IT, ctypes.c_double(1.0), 0,
                                          ctx, 0)
            assert rc == 0, rc
        sec, _ = best_of(1, annealing)
        print("  ZARNOtsuThresholding (annealing, %d iterations), %d classes: %.3f s, "
              "thresholds %s" % (ANNEAL_IT, nclass, sec, " ".join("%.4f" % v for v in thr[1:nclass])))


def main():
    import _tovrik as t
    bench_kmeans(t)
    bench_otsu(t)


if __name__ == "__main__":
    main()
