#!/usr/bin/python3
"""Times the moving box average and the variogram of _tovrik with 1 and 8 threads, beside
scipy.ndimage.uniform_filter on the same data.

Run with the built module on the path:
    PYTHONPATH=<build>/pymodule /usr/bin/python3 bench/box_average_vs_scipy.py
Debian's python3-scipy is installed with apt-get when it is missing.
"""
import ctypes
import subprocess
import sys
import time

import numpy as np


def ensure_scipy():
    try:
        import scipy.ndimage  # noqa: F401
    except ImportError:
        print("python3-scipy missing: installing it with apt-get", flush=True)
        subprocess.check_call(["apt-get", "install", "-y", "-q", "python3-scipy"],
                              stdout=subprocess.DEVNULL)
    import scipy.ndimage
    return scipy.ndimage


def make_image(t, values):
    """One-variable _tovrik image on a grid of unit cells holding values (shape nz, ny, nx)."""
    nz, ny, nx = values.shape
    img = t.new_zarn_image()
    t.ZARNInitImage(img)
    assert t.ZARNMallocImage(img, nx * ny * nz, 1) == 0
    g = t.zarn_image_grid_get(img)
    for name, value in (("nx", nx), ("ny", ny), ("nz", nz), ("sx", 1.0), ("sy", 1.0),
                        ("sz", 1.0), ("ox", 0.0), ("oy", 0.0), ("oz", 0.0),
                        ("nxy", nx * ny), ("nxyz", nx * ny * nz)):
        getattr(t, "zarn_grid_%s_set" % name)(g, value)
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, nx * ny * nz)
    var_of(t, img)[:] = values.ravel()
    return img


def var_of(t, img):
    """The values of an image as a NumPy view (no copy)."""
    n = t.zarn_image_nxyzv_get(img)
    address = int(t.zarn_image_var_get(img))
    return np.ctypeslib.as_array((ctypes.c_double * n).from_address(address))


def best_of(repeat, run):
    best = float("inf")
    for _ in range(repeat):
        t0 = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - t0)
    return best


def main():
    ndimage = ensure_scipy()
    import _tovrik as t

    rng = np.random.default_rng(7)

    # Variogram of a 128 x 128 x 64 grid over 21 x 21 x 6 lags.
    vimg = make_image(t, rng.random((64, 128, 128)))
    for nth in (1, 8):
        def run():
            out = t.new_zarn_image()
            t.ZARNInitImage(out)
            assert t.ZARNOMPImageVariogram(vimg, out, 0, -10, 10, 1, -10, 10, 1, 0, 5, 1, 0, nth) == 0
            t.ZARNFreeImage(out)
            t.delete_zarn_image(out)
        print("variogram 128x128x64, 21x21x6 lags, %d thread(s): %.3f s"
              % (nth, best_of(1 if nth == 1 else 3, run)))

    # Box average of a 256 x 256 x 128 image over an 11 x 11 x 5 box.
    data = rng.random((128, 256, 256))
    bimg = make_image(t, data)
    results = {}
    for nth in (1, 8):
        def run():
            out = t.new_zarn_image()
            t.ZARNInitImage(out)
            assert t.ZARNOMPMovingBoxAverageImage(11.0, 11.0, 5.0, bimg, out, 0, 0.0, 0, nth) == 0
            results[nth] = var_of(t, out).copy()
            t.ZARNFreeImage(out)
            t.delete_zarn_image(out)
        results["t%d" % nth] = best_of(3, run)
        print("box average 256x256x128, box 11x11x5, %d thread(s): %.3f s" % (nth, results["t%d" % nth]))
    ref = {}

    def run_scipy():
        ref["v"] = ndimage.uniform_filter(data, size=(5, 11, 11), mode="constant")
    ts = best_of(3, run_scipy)
    print("scipy.ndimage.uniform_filter, same data and box: %.3f s" % ts)
    print("ratio scipy / _tovrik: 1 thread %.2f, 8 threads %.2f" % (ts / results["t1"], ts / results["t8"]))

    # Same values where the box fits (scipy pads the border, _tovrik leaves it missing).
    inner = results[1].reshape(data.shape)[2:-2, 5:-5, 5:-5]
    print("max |difference| inside: %.3g; 1 and 8 threads identical: %s"
          % (np.abs(inner - ref["v"][2:-2, 5:-5, 5:-5]).max(),
             np.array_equal(results[1].view(np.int64), results[8].view(np.int64))))
    for img in (vimg, bimg):
        t.ZARNFreeImage(img)
        t.delete_zarn_image(img)
    return 0


if __name__ == "__main__":
    sys.exit(main())
