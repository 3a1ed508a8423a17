#!/usr/bin/python3
"""Times the exact Euclidean distance map of _tovrik with 1 and 8 threads beside
scipy.ndimage.distance_transform_edt with the same sampling, and the dilation by the six face
neighbours beside scipy.ndimage.binary_dilation, on a 256^3 grid with 30 % foreground and
anisotropic cells. Each tool runs three times; the best time is shown.

Run with the built module on the path:
    PYTHONPATH=<build>/pymodule /usr/bin/python3 bench/distance_vs_scipy.py
Debian's python3-scipy is installed with apt-get when it is missing.
"""
import ctypes
import subprocess
import time

import numpy as np

N = 256
CELL = (1.0, 1.5, 2.5)  # sx, sy, sz
FOREGROUND = 0.3
REPEAT = 3


def ensure_scipy():
    try:
        import scipy.ndimage  # noqa: F401
    except ImportError:
        print("python3-scipy missing: installing it with apt-get", flush=True)
        subprocess.check_call(["apt-get", "install", "-y", "-q", "python3-scipy"],
                              stdout=subprocess.DEVNULL)
    import scipy.ndimage
    return scipy.ndimage


def var_of(t, img):
    """The values of an image as a NumPy view (no copy)."""
    n = t.zarn_image_nxyzv_get(img)
    address = int(t.zarn_image_var_get(img))
    return np.ctypeslib.as_array((ctypes.c_double * n).from_address(address))


def make_image(t, values, cell):
    """One-variable _tovrik image holding values (shape nz, ny, nx) with cell sizes cell."""
    nz, ny, nx = values.shape
    img = t.new_zarn_image()
    t.ZARNInitImage(img)
    assert t.ZARNMallocImage(img, nx * ny * nz, 1) == 0
    g = t.zarn_image_grid_get(img)
    for name, value in (("nx", nx), ("ny", ny), ("nz", nz), ("sx", cell[0]), ("sy", cell[1]),
                        ("sz", cell[2]), ("ox", 0.0), ("oy", 0.0), ("oz", 0.0),
                        ("nxy", nx * ny), ("nxyz", nx * ny * nz)):
        getattr(t, "zarn_grid_%s_set" % name)(g, value)
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, nx * ny * nz)
    var_of(t, img)[:] = values.ravel()
    return img


def best_time(fn):
    """Best time of REPEAT calls of fn, which returns (seconds, result)."""
    best, result = None, None
    for _ in range(REPEAT):
        elapsed, result = fn()
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def timed(fn):
    start = time.perf_counter()
    result = fn()
    return time.perf_counter() - start, result


def tovrik_run(t, fn, img, *args):
    """Times fn(img, out, *args) (output allocation included) and returns the time and a copy
    of the output values."""
    out = t.new_zarn_image()
    t.ZARNInitImage(out)
    try:
        start = time.perf_counter()
        code = fn(img, out, *args)
        elapsed = time.perf_counter() - start
        assert code == 0
        return elapsed, var_of(t, out).copy()
    finally:
        t.ZARNFreeImage(out)
        t.delete_zarn_image(out)


def int_array(t, values):
    a = t.new_int_array(len(values))
    for i, v in enumerate(values):
        t.int_array_setitem(a, i, v)
    return a


def main():
    import _tovrik as t
    ndimage = ensure_scipy()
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
    t.ZARNFreeImage(img)
    t.delete_zarn_image(img)


if __name__ == "__main__":
    main()
