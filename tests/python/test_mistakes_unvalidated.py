"""Out-of-range values given to the entries that do not validate on their own in the library (the
pyramid driver and the cross-section core, which the module validates first, the printers and
exporters), one damaged field of a valid input each: every case answers with a code and nothing
crashes. Each case runs in its own interpreter,
so that a crash fails its case instead of ending the run."""
import os

import pytest

import _tovrik as t
from tovrik_helpers import damaged, isolated_answer

# A small pyramid run of the pyramid example (24 x 20, one level halving x and y), completed by
# the validating entry: si, its output record out, the monitor pm and the callback cb.
PYRAMID = """
import numpy as np
import _tovrik as t
from tovrik_helpers import small_pyramid_input
h, si = small_pyramid_input(1)
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
cb = t.ZARNUpdateProgressMonitor0_ptr
out = t.malloc_ZARN_SIMOUTPUT()
t.ZARNInitSimOutput(out)
assert t.ZARNOMPSim(si, out, pm, cb, 2) == 0
t.ZARNFreeSimOutput(out)
t.ZARNInitSimOutput(out)
t.ZARNInitProgressMonitor(pm)
gp = t.zarn_simInput_pyramidGeneralParameters_get(si)
pp = t.zarn_simInput_pyramidParameters_get(si)
made = []
def levels(n):
    # a pyramid record of n levels, every array of its full length
    g = t.malloc_ZARN_PYRAMIDGENERALPARAMETERS()
    t.ZARNInitPyramidGeneralParameters(g)
    t.zarn_pyramidGeneralParameters_npyramidLevel_set(g, n)
    t.zarn_pyramidGeneralParameters_pyramidSimulationMode_set(g, t.PYRAMID_SIM_HIERARCHICAL)
    for axis in ("kx", "ky", "kz"):
        getattr(t, "zarn_pyramidGeneralParameters_%s_set" % axis)(g, h.filled("int", [2] * n))
    t.zarn_pyramidGeneralParameters_factorNneighboringNode_set(g, h.filled("double", [1.0] * (4 * n + 1)))
    t.zarn_pyramidGeneralParameters_factorDistanceThreshold_set(g, h.filled("real", [1.0] * (4 * n + 1)))
    t.zarn_pyramidGeneralParameters_factorMaxScanFraction_set(g, h.filled("double", [1.0] * (n + 1)))
    made.append(g)
    return g
def release():
    for g in made:
        t.ZARNFreePyramidGeneralParameters(g)
        t.free_ZARN_PYRAMIDGENERALPARAMETERS(g)
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
    t.delete_zarn_progressMonitor(pm)
"""

# The cross-section example's input on a field of its size: xin, its output record xout, pm, cb
# and the section parameters xsp.
XSECTION = """
import numpy as np
import _tovrik as t
from tovrik_helpers import load_example, subdivision as h_subdivision
ex = load_example("xsection_example")
nx, ny, nz = ex.TRUTH_SIZE
field = (np.arange(nx * ny * nz).reshape(nz, ny, nx) % 3).astype(float)
xin = ex.build_input(field[:, ex.TI_SECTION["xz"], :], field[:, :, ex.TI_SECTION["yz"]], field, ".")
xout = t.malloc_ZARN_XSIMOUTPUT()
t.ZARNInitXSimOutput(xout)
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
cb = t.ZARNUpdateProgressMonitor0_ptr
xsp = t.zarn_XSimInput_XSectionParameters_get(xin)
def subdivision(sx, sy, sz):
    h_subdivision(xsp, sx, sy, sz)
def release():
    t.ZARNFreeXSimOutput(xout)
    t.free_ZARN_XSIMOUTPUT(xout)
    t.ZARNFreeXSimInput(xin)
    t.free_ZARN_XSIMINPUT(xin)
    t.delete_zarn_progressMonitor(pm)
"""

PRELUDES = {"pyramid": PYRAMID, "xsection": XSECTION}



PYRAMID_RUN = "t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2)"
ALL_FACTORS = ("[t.double_array_setitem(t.zarn_pyramidGeneralParameters_factorNneighboringNode_get(gp), i, %s)"
               " for i in range(5)]")
XSECTION_CORE = "t.ZARNOMPXSimCore(xin, xout, None, pm, cb, 2)"
XSECTION_RUN = "t.ZARNOMPXSim(xin, xout, pm, cb, 2)"

# (name, prelude, expression, expected code)
CASES = [
    ("pyramid: reduction factor 2^31 - 1",
     "pyramid", damaged("t.int_array_setitem(t.zarn_pyramidGeneralParameters_kx_get(gp), 0, 2**31 - 1)", PYRAMID_RUN),
     -3625),
    ("pyramid: infinite neighbour factors", "pyramid", damaged(ALL_FACTORS % "float('inf')", PYRAMID_RUN), -3618),
    ("pyramid: neighbour factors of 1e308", "pyramid", damaged(ALL_FACTORS % "1e308", PYRAMID_RUN), -3618),
    # the validation the module makes first refuses a type outside 1 .. 4
    ("pyramid: pyramid type 9", "pyramid", damaged("t.zarn_pyramidParameters_pyramidType_set(pp, 9)", PYRAMID_RUN),
     -3632),
    ("pyramid: no simulation name", "pyramid", damaged("t.zarn_simInput_simName_set(si, None)", PYRAMID_RUN), -1839),
    ("pyramid: too many threads", "pyramid", "t.ZARNOMPSimPyramid(si, out, None, pm, cb, 1025)", -98),
    ("simulation: too many threads", "pyramid", "t.ZARNOMPSim(si, out, pm, cb, 1025)", -98),
    # the printers refuse a level count above the arrays they were given
    ("print of a level count raised to 2^31 - 1", "pyramid",
     "(lambda g, f: (t.zarn_pyramidGeneralParameters_npyramidLevel_set(g, 2**31 - 1),"
     " t.ZARNPrintPyramidGeneralParameters(g, '', f), t.fclose(f))[1])(levels(10), t.fopen(os.devnull, 'w'))", -3622),
    ("print of a level count raised above the arrays", "pyramid",
     "(lambda f: (t.zarn_pyramidGeneralParameters_npyramidLevel_set(gp, 7),"
     " t.zarn_pyramidParameters_nlevel_set(pp, 7), t.ZARNPrintSimInput(si, '', f), t.fclose(f))[2])"
     "(t.fopen('print.txt', 'w'))", -3622),
    ("export into the empty folder", "pyramid",
     "(t.ZARNExportSimInput(si, '', 'zarn_empty', '\\n', 1), os.path.exists('zarn_empty.in'))", (0, True)),
    ("cross-section core: section mode 99", "xsection",
     damaged("t.zarn_XSectionParameters_XSectionMode_set(xsp, 99)", XSECTION_CORE), -15010),
    ("cross-section core: path mode 99", "xsection",
     damaged("t.zarn_XSectionParameters_XSectionPathMode_set(xsp, 99)", XSECTION_CORE), -15011),
    ("cross-section: NaN spacing", "xsection", damaged("subdivision(float('nan'), 2.0, 2.0)", XSECTION_RUN), -15016),
    ("cross-section: spacing of 1e308", "xsection", damaged("subdivision(2.0, 1e308, 2.0)", XSECTION_RUN), -15016),
    ("cross-section core: NaN spacing", "xsection", damaged("subdivision(2.0, 2.0, float('nan'))", XSECTION_CORE),
     -15016),
    ("cross-section: too many threads", "xsection", "t.ZARNOMPXSim(xin, xout, pm, cb, 1 << 20)", -98),
    ("cross-section export into the empty folder", "xsection",
     "(t.ZARNExportXSimInput(xin, '', 'zarn_empty', '\\n', 1), os.path.exists('zarn_empty.in'))", (0, True)),
]


@pytest.mark.parametrize("name,prelude,expression,expected", CASES, ids=[c[0] for c in CASES])
def test_out_of_range_value_gives_a_code(name, prelude, expression, expected, tmp_path):
    assert isolated_answer(name, str(tmp_path), PRELUDES[prelude], expression, epilogue="release()") == expected
    # nothing is written beside the folder of the run, at the root least of all
    assert not os.path.exists("/zarn_empty.in")


def test_the_code_above_the_thread_limit_says_so():
    assert t.zarn_get_error_message(98) == "ERROR 00098: invalid number of threads (greater than 1024)\n"
    assert t.zarn_get_error_message(99) == "ERROR 00099: invalid number of threads (less than or equal to zero)\n"
