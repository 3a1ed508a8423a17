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

import numpy as np

from bench_common import best_of, ensure, free_image, make_image
from bench_common import library as shared_library

N = 200
DENSITIES = (0.31, 0.6)
REPEAT = 3


def library(t):
    """The library the module is linked to, with the signatures of the C-only functions."""
    lib = shared_library(t)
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


def best_time(fn):
    """Best time of REPEAT calls of fn, and its last result."""
    return best_of(REPEAT, fn)


def main():
    import _tovrik as t
    ndimage = ensure("scipy.ndimage", "python3-scipy")
    measure = ensure("skimage.measure", "python3-skimage")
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
        free_image(t, img)


if __name__ == "__main__":
    main()
