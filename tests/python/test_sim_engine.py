"""The parallel simulation engine from Python: ZARNOMPSim on an input filled through the module,
the same realizations for any thread count, and the argument codes."""
import ctypes

import numpy as np

import _tovrik as t
from tovrik_helpers import load_example, zarn_library


def example():
    return load_example("simulation_example")


def run(ex, nthreads):
    ti = ex.channel_image(60, 60)
    data = np.full((ex.NY, ex.NX), t.ZARN_MISSING_VALUE)
    data[::3, 20] = ex.channel_image(ex.NX, ex.NY, shift=2.0)[::3, 20]
    si = ex.build_input(ti, data)
    try:
        return ex.simulate(si, nthreads, t.ZARNUpdateProgressMonitor0_ptr), data
    finally:
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)


def test_realizations_equal_for_one_and_four_threads():
    ex = example()
    ex.NX, ex.NY = 40, 30
    one, data = run(ex, 1)
    four, _ = run(ex, 4)
    assert one.shape == (ex.NREAL, 30, 40)
    assert np.array_equal(one, four)
    informed = data != t.ZARN_MISSING_VALUE
    for r in range(ex.NREAL):
        assert np.array_equal(one[r][informed], data[informed])  # the data are honoured
        assert set(np.unique(one[r])) <= {0.0, 1.0, 2.0}
    assert not np.array_equal(one[0], one[1])


def test_four_threads_from_python_equal_the_serial_c_run():
    ex = example()
    ex.NX, ex.NY = 40, 30
    python_run, data = run(ex, 4)
    # the same input handed to the serial C entry point itself, without the module's wrappers
    lib = zarn_library()
    lib.ZARNSim.argtypes = [ctypes.c_void_p] * 4
    lib.ZARNSim.restype = ctypes.c_int
    si = ex.build_input(ex.channel_image(60, 60), data)
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        assert lib.ZARNSim(int(si), int(out), int(pm), None) == 0
        img = t.zarn_simOutput_outputSimImage_get(out)
        c_run = np.zeros(ex.NREAL * ex.NX * ex.NY)
        t.zarn_get_array_from_real_vector(t.zarn_image_var_get(img), 0, c_run)
    finally:
        t.ZARNFreeSimOutput(out)
        t.free_ZARN_SIMOUTPUT(out)
        t.delete_zarn_progressMonitor(pm)
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)
    assert np.array_equal(python_run.ravel(), c_run)


def test_argument_codes():
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    si = t.malloc_ZARN_SIMINPUT()
    t.ZARNInitSimInput(si)
    try:
        assert t.ZARNOMPSim(None, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 2) == -40
        assert t.ZARNOMPSim(si, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 0) == -99
        assert t.ZARNOMPSimStandard(si, out, None, pm, t.ZARNUpdateProgressMonitor0_ptr, 0) == -99
    finally:
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)
        t.free_ZARN_SIMOUTPUT(out)
        t.delete_zarn_progressMonitor(pm)
