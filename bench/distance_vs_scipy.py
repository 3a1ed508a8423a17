#!/usr/bin/python3
"""Times the exact Euclidean distance map of _tovrik with 1 and 8 threads beside
scipy.ndimage.distance_transform_edt with the same sampling, and the dilation by the six face
neighbours beside scipy.ndimage.binary_dilation, on a 256^3 grid with 30 % foreground and
anisotropic cells. Each tool runs three times; the best time is shown.

Run with the built module on the path:
    PYTHONPATH=<build>/pymodule /usr/bin/python3 bench/distance_vs_scipy.py
Debian's python3-scipy is installed with apt-get when it is missing.
"""
import time

import numpy as np

from bench_common import (best_of_timed, ensure, free_image, make_image, new_image, timed,
                          var_of)

N = 256
CELL = (1.0, 1.5, 2.5)  # sx, sy, sz
FOREGROUND = 0.3
REPEAT = 3


def best_time(fn):
    """Best time of REPEAT calls of fn, which returns (seconds, result)."""
    return best_of_timed(REPEAT, fn)


def tovrik_run(t, fn, img, *args):
    """Times fn(img, out, *args) (output allocation included) and returns the time and a copy
    of the output values."""
    out = new_image(t)
    try:
        start = time.perf_counter()
        code = fn(img, out, *args)
        elapsed = time.perf_counter() - start
        assert code == 0
        return elapsed, var_of(t, out).copy()
    finally:
        free_image(t, out)


def int_array(t, values):
    a = t.new_int_array(len(values))
    for i, v in enumerate(values):
        t.int_array_setitem(a, i, v)
    return a


def main():
    import _tovrik as t
    ndimage = ensure("scipy.ndimage", "python3-scipy")
    rng = np.random.default_rng(7)
    fore = rng.random((N, N, N)) < FOREGROUND
    values = fore.astype(np.float64)
    img = make_image(t, values, CELL)
    shape = values.shape
    print("grid %d^3, %.0f %% foreground, cells sx=%g sy=%g sz=%g, best of %d"
          % (N, 100 * FOREGROUND, CELL[0], CELL[1], CELL[2], REPEAT))

    sampling = (CELL[2], CELL[1], CELL[0])  # NumPy axes are z, y, x
    t_scipy, ref = best_time(
        lambda: timed(lambda: ndimage.distance_transform_edt(~fore, sampling=sampling)))
    print("%-50s %8.3f s" % ("scipy distance_transform_edt", t_scipy))
    for nth in (1, 8):
        t_ours, ours = best_time(
            lambda: tovrik_run(t, t.ZARNOMPImageDistanceEuclidean, img, nth))
        diff = np.max(np.abs(ours.reshape(shape) - ref))
        print("%-50s %8.3f s  (%.2fx scipy, max |diff| %.1e)"
              % ("ZARNOMPImageDistanceEuclidean, %d thread%s" % (nth, "s" if nth > 1 else ""),
                 t_ours, t_scipy / t_ours, diff))

    structure = ndimage.generate_binary_structure(3, 1)
    t_scipy, ref = best_time(
        lambda: timed(lambda: ndimage.binary_dilation(fore, structure=structure)))
    print("%-50s %8.3f s" % ("scipy binary_dilation (6 faces)", t_scipy))
    dx = int_array(t, [-1, 1, 0, 0, 0, 0])
    dy = int_array(t, [0, 0, -1, 1, 0, 0])
    dz = int_array(t, [0, 0, 0, 0, -1, 1])
    for nth in (1, 8):
        t_ours, ours = best_time(
            lambda: tovrik_run(t, t.ZARNOMPImageDilate, img, 6, dx, dy, dz, 1, 0, nth))
        same = np.array_equal(ours.reshape(shape) != 0, ref)
        print("%-50s %8.3f s  (%.2fx scipy, same set: %s)"
              % ("ZARNOMPImageDilate, %d thread%s" % (nth, "s" if nth > 1 else ""),
                 t_ours, t_scipy / t_ours, same))
    for a in (dx, dy, dz):
        t.delete_int_array(a)
    free_image(t, img)


if __name__ == "__main__":
    main()
