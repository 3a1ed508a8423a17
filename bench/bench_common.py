"""Helpers shared by the Python benchmarks: Debian packages installed on demand, _tovrik images
built from NumPy arrays and read without copies, the shared library for the C-only functions,
and best times of repeated runs."""
import ctypes
import importlib
import os
import subprocess
import time

import numpy as np


def ensure(module, package):
    """Imports module, installing the Debian package with apt-get first when it is missing
    (after refreshing the package lists when the first attempt fails)."""
    try:
        return importlib.import_module(module)
    except ImportError:
        print("%s missing: installing it with apt-get" % package, flush=True)
        cmd = ["apt-get", "install", "-y", "-q", package]
        if subprocess.call(cmd, stdout=subprocess.DEVNULL) != 0:
            subprocess.check_call(["apt-get", "update", "-q"], stdout=subprocess.DEVNULL)
            subprocess.check_call(cmd, stdout=subprocess.DEVNULL)
    importlib.invalidate_caches()
    return importlib.import_module(module)


def library(t):
    """The shared library the module is linked against, for the C-only functions."""
    lib = os.path.join(os.path.dirname(os.path.abspath(t.__file__)), "..", "libzarn.so")
    return ctypes.CDLL(os.path.abspath(lib))


def view(pointer, n, ctype=ctypes.c_double):
    """A NumPy view (no copy) of n elements at a pointer object of the module."""
    return np.ctypeslib.as_array((ctype * n).from_address(int(pointer)))


def var_of(t, img):
    """The values of an image as a NumPy view (no copy)."""
    return view(t.zarn_image_var_get(img), t.zarn_image_nxyzv_get(img))


def new_image(t):
    """An empty image record, for the outputs of the tools."""
    img = t.new_zarn_image()
    t.ZARNInitImage(img)
    return img


def free_image(t, img):
    """Releases an image record and its members."""
    t.ZARNFreeImage(img)
    t.delete_zarn_image(img)


def make_image(t, values, cell=(1.0, 1.0, 1.0)):
    """One-variable _tovrik image holding values (shape nz, ny, nx) on cells of sizes
    cell = (sx, sy, sz) at origin 0."""
    nz, ny, nx = values.shape
    img = new_image(t)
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


def timed(run):
    """Seconds taken by run() and its result."""
    start = time.perf_counter()
    result = run()
    return time.perf_counter() - start, result


def best_of_timed(repeat, run):
    """Best of repeat calls of run(), which times itself and returns (seconds, result); gives
    the best time and the last result."""
    best, result = float("inf"), None
    for _ in range(repeat):
        elapsed, result = run()
        best = min(best, elapsed)
    return best, result


def best_of(repeat, run):
    """Best time of repeat calls of run() and the last result."""
    return best_of_timed(repeat, lambda: timed(run))
