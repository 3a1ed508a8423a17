#!/usr/bin/python3
"""Times the moving box average and the variogram of _tovrik with 1 and 8 threads, beside
scipy.ndimage.uniform_filter on the same data.

Run with the built module on the path:
    PYTHONPATH=<build>/pymodule /usr/bin/python3 bench/box_average_vs_scipy.py
Debian's python3-scipy is installed with apt-get when it is missing.
"""
import sys

import numpy as np

from bench_common import best_of, ensure, free_image, make_image, new_image, var_of


def main():
    ndimage = ensure("scipy.ndimage", "python3-scipy")
    import _tovrik as t

    rng = np.random.default_rng(7)

    # Variogram of a 128 x 128 x 64 grid over 21 x 21 x 6 lags.
    vimg = make_image(t, rng.random((64, 128, 128)))
    for nth in (1, 8):
        def run():
            out = new_image(t)
            assert t.ZARNOMPImageVariogram(vimg, out, 0, -10, 10, 1, -10, 10, 1, 0, 5, 1, 0, nth) == 0
            free_image(t, out)
        print("variogram 128x128x64, 21x21x6 lags, %d thread(s): %.3f s"
              % (nth, best_of(1 if nth == 1 else 3, run)[0]))

    # Box average of a 256 x 256 x 128 image over an 11 x 11 x 5 box.
    data = rng.random((128, 256, 256))
    bimg = make_image(t, data)
    results = {}
    for nth in (1, 8):
        def run():
            out = new_image(t)
            assert t.ZARNOMPMovingBoxAverageImage(11.0, 11.0, 5.0, bimg, out, 0, 0.0, 0, nth) == 0
            results[nth] = var_of(t, out).copy()
            free_image(t, out)
        results["t%d" % nth] = best_of(3, run)[0]
        print("box average 256x256x128, box 11x11x5, %d thread(s): %.3f s" % (nth, results["t%d" % nth]))
    ref = {}

    def run_scipy():
        ref["v"] = ndimage.uniform_filter(data, size=(5, 11, 11), mode="constant")
    ts = best_of(3, run_scipy)[0]
    print("scipy.ndimage.uniform_filter, same data and box: %.3f s" % ts)
    print("ratio scipy / _tovrik: 1 thread %.2f, 8 threads %.2f" % (ts / results["t1"], ts / results["t8"]))

    # Same values where the box fits (scipy pads the border, _tovrik leaves it missing).
    inner = results[1].reshape(data.shape)[2:-2, 5:-5, 5:-5]
    print("max |difference| inside: %.3g; 1 and 8 threads identical: %s"
          % (np.abs(inner - ref["v"][2:-2, 5:-5, 5:-5]).max(),
             np.array_equal(results[1].view(np.int64), results[8].view(np.int64))))
    for img in (vimg, bimg):
        free_image(t, img)
    return 0


if __name__ == "__main__":
    sys.exit(main())
