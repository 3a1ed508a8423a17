#!/usr/bin/python3
"""Times geobody labelling of a 200^3 field at densities 0.31 and 0.6 in 6-, 18- and
26-connectivity beside scipy.ndimage.label with the matching structure, and the Euler number
beside skimage.measure.euler_number (connectivity 3: cubes of the class joined by faces, edges
and corners). Each tool runs three times; the best time is shown, and the results are compared.

The labellings are C-only (the module offers none of them): they are called in the library
that the module loads, with an image built through the module. The Euler number is timed in
its serial C form and in the module's OpenMP form with 1 and 8 threads.

Run with the built module on the path:
    PYTHONPATH=<build>/pymodule /usr/bin/python3 bench/connectivity_vs_scipy.py
Debian's python3-scipy and python3-skimage are installed with apt-get when they are missing.
"""
import ctypes
import os
import subprocess
import time

import numpy as np

N = 200
DENSITIES = (0.31, 0.6)
REPEAT = 3


def ensure_packages():
    try:
        import scipy.ndimage  # noqa: F401
        import skimage.measure  # noqa: F401
    except ImportError:
        print("python3-scipy or python3-skimage missing: installing them with apt-get",
              flush=True)
        cmd = ["apt-get", "install", "-y", "-q", "python3-scipy", "python3-skimage"]
        if subprocess.call(cmd, stdout=subprocess.DEVNULL) != 0:
            subprocess.check_call(["apt-get", "update", "-q"], stdout=subprocess.DEVNULL)
            subprocess.check_call(cmd, stdout=subprocess.DEVNULL)
    import scipy.ndimage
    import skimage.measure
    return scipy.ndimage, skimage.measure


def library(t):
    """The library the module is linked to, for the C-only functions."""
    lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(t.__file__)), "..",
                                   "libzarn.so"))
    vec = ctypes.POINTER(ctypes.c_int)
    real = ctypes.POINTER(ctypes.c_double)
    for c in (6, 18, 26):
        fn = getattr(lib, "ZARNImageGeobody%dVector" % c)
        fn.argtypes = [ctypes.c_void_p, vec, ctypes.c_int, ctypes.c_char, ctypes.c_int, real,
                       real, ctypes.c_char, ctypes.c_char, vec]
        fn.restype = ctypes.c_int
    lib.ZARNImageConnectivityEulerNumber.argtypes = [ctypes.c_void_p, ctypes.c_int, vec]
    lib.ZARNImageConnectivityEulerNumber.restype = ctypes.c_int
    return lib


def var_of(t, img):
    """The values of an image as a NumPy view (no copy)."""
    n = t.zarn_image_nxyzv_get(img)
    address = int(t.zarn_image_var_get(img))
    return np.ctypeslib.as_array((ctypes.c_double * n).from_address(address))


def make_image(t, values):
    """One-variable _tovrik image holding values (shape nz, ny, nx), unit cells."""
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


def best_time(fn):
    """Best time of REPEAT calls of fn, and its last result."""
    best, result = None, None
    for _ in range(REPEAT):
        start = time.perf_counter()
        result = fn()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def main():
    import _tovrik as t
    ndimage, measure = ensure_packages()
    lib = library(t)
    rng = np.random.default_rng(1)
    print("grid %d^3, best of %d" % (N, REPEAT))
    for density in DENSITIES:
        fore = rng.random((N, N, N)) < density
        img = make_image(t, fore.astype(np.float64))
        ptr = ctypes.c_void_p(int(img))
        print("density %.2f" % density)

        one = ctypes.c_double(1.0)
        label = np.empty(N * N * N, dtype=np.intc)
        label_ptr = label.ctypes.data_as(ctypes.POINTER(ctypes.c_int))
        ng = ctypes.c_int()
        for rank, c in ((1, 6), (2, 18), (3, 26)):
            structure = ndimage.generate_binary_structure(3, rank)
            t_scipy, (ref, nref) = best_time(lambda: ndimage.label(fore, structure=structure))
            fn = getattr(lib, "ZARNImageGeobody%dVector" % c)
            t_ours, code = best_time(lambda: fn(ptr, label_ptr, 0, b"\0", 1, ctypes.byref(one),
                                                ctypes.byref(one), b"\0", b"\0",
                                                ctypes.byref(ng)))
            assert code == 0
            same = ng.value == nref and np.array_equal(label.reshape(fore.shape), ref)
            print("  %2d-connectivity: scipy label %7.3f s, ZARNImageGeobody%dVector %7.3f s"
                  " (%.2fx scipy), %d geobodies, same labels: %s"
                  % (c, t_scipy, c, t_ours, t_scipy / t_ours, ng.value, same))

        t_sk, e_sk = best_time(lambda: measure.euler_number(fore, connectivity=3))
        e = ctypes.c_int()
        t_ser, code = best_time(lambda: lib.ZARNImageConnectivityEulerNumber(ptr, 0,
                                                                             ctypes.byref(e)))
        assert code == 0
        print("  Euler number: skimage euler_number %7.3f s (%d); "
              "ZARNImageConnectivityEulerNumber %7.3f s (%.2fx skimage, %d)"
              % (t_sk, e_sk, t_ser, t_sk / t_ser, e.value))
        cell = t.new_int_array(1)
        for nth in (1, 8):
            t_omp, code = best_time(
                lambda: t.ZARNOMPImageConnectivityEulerNumber(img, 0, cell, nth))
            assert code == 0
            print("  ZARNOMPImageConnectivityEulerNumber, %d thread%s %7.3f s (%.2fx skimage, %d)"
                  % (nth, "s" if nth > 1 else "", t_omp, t_sk / t_omp,
                     t.int_array_getitem(cell, 0)))
        t.delete_int_array(cell)
        t.ZARNFreeImage(img)
        t.delete_zarn_image(img)


if __name__ == "__main__":
    main()
