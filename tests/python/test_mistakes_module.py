"""A new user's mistakes with the module's arrays, records and flags: each is refused with a clear
Python exception, or made harmless, and never crashes the interpreter. Each case runs in its own
interpreter, so that a crash fails its case instead of the whole run."""
import pytest

from tovrik_helpers import run_isolated

# Names every case may use: the module, the helpers of the tests, NumPy, and refused(), which
# checks that a call raises exc with a message ending in text.
PRELUDE = """
import numpy as np
import _tovrik as t
from tovrik_helpers import make_image, fill_image, free_image, image_values, real_array, int_array, ints, reals

def refused(exc, text, call, *args):
    try:
        call(*args)
    except exc as e:
        assert str(e).endswith(text), str(e)
    else:
        raise AssertionError("accepted: %s%r" % (call.__name__, args))
"""

# (name, code): the code asserts what it expects; it must run to its end without a crash, an
# address or undefined-behaviour report, or a leak notice.
CASES = [
    # Copies between a NumPy array and a C array that would pass either end of the C array are
    # refused before anything is written, with a ValueError naming the two sizes.
    ("a 250 x 250 training image put into a 4-node image", """
img = make_image(2, 2, 1, [1, 2, 3, 4])
refused(ValueError, "in method 'zarn_set_real_vector_from_array', 62500 values from offset 0 pass "
        "the end of argument 1, which holds 4 values",
        t.zarn_set_real_vector_from_array, t.zarn_image_var_get(img), 0, np.zeros(250 * 250))
assert image_values(img) == [1, 2, 3, 4]
free_image(img)
"""),
    ("a copy one value too long at the end of a typed array", """
v = int_array([5, 6, 7])
refused(ValueError, "2 values from offset 2 pass the end of argument 1, which holds 3 values",
        t.zarn_set_int_vector_from_array, v, 2, [1, 2])
t.zarn_set_int_vector_from_array(v, 2, [9])  # the last value: fits
assert ints(v, 3) == [5, 6, 9]
"""),
    ("a negative offset", """
v = real_array([1.0, 2.0])
refused(ValueError, "offset -1 passes the start of argument 1, which holds 2 values",
        t.zarn_set_double_vector_from_array, v, -1, [3.0])
assert reals(v, 2) == [1.0, 2.0]
"""),
    ("an offset near the int limit", """
v = real_array([1.0, 2.0])
refused(ValueError, "1 value from offset 2147483647 passes the end of argument 1, which holds 2 values",
        t.zarn_set_real_vector_from_array, v, 2**31 - 1, [3.0])
"""),
    ("reading more values than the image holds", """
img = make_image(2, 2, 1, [1, 2, 3, 4])
out = np.full(5, -1.0)
refused(ValueError, "in method 'zarn_get_array_from_real_vector', 5 values from offset 0 pass the "
        "end of argument 1, which holds 4 values",
        t.zarn_get_array_from_real_vector, t.zarn_image_var_get(img), 0, out)
assert (out == -1.0).all()
free_image(img)
"""),
    ("reading past the end of a typed array", """
v = int_array([1, 2])
out = np.zeros(2, dtype=np.intc)
refused(ValueError, "2 values from offset 1 pass the end of argument 1, which holds 2 values",
        t.zarn_get_array_from_int_vector, v, 1, out)
refused(ValueError, "3 values from offset 0 pass the end of argument 1, which holds 2 values",
        t.zarn_get_array_from_double_vector, real_array([1.0, 2.0]), 0, np.zeros(3))
"""),
    ("a constant over a stretch past the end", """
v = real_array([0.0] * 4)
refused(ValueError, "3 values from offset 2 pass the end of argument 1, which holds 4 values",
        t.zarn_set_real_vector_to_cst, v, 2, 1.5, 3)
assert reals(v, 4) == [0.0] * 4
"""),
    ("the coordinates of a point set given too many values", """
ps = t.new_zarn_pointSet()
t.ZARNInitPointSet(ps)
assert t.ZARNMallocPointSet(ps, 2, 1) == 0
refused(ValueError, "3 values from offset 0 pass the end of argument 1, which holds 2 values",
        t.zarn_set_real_vector_from_array, t.zarn_pointSet_x_get(ps), 0, [1.0, 2.0, 3.0])
t.ZARNFreePointSet(ps)
t.delete_zarn_pointSet(ps)
"""),
    ("a row of a contiguous table, from its start to the table's end", """
rows = t.new_realp_array(1)
img = make_image(3, 1, 1, [1, 2, 3])
t.realp_array_setitem(rows, 0, t.zarn_image_var_get(img))
refused(ValueError, "4 values from offset 0 pass the end of argument 1, which holds 3 values",
        t.zarn_set_real_vector_from_array, t.realp_array_getitem(rows, 0), 0, [0.0] * 4)
free_image(img)
"""),
    ("a typed array used after its release", """
v = t.new_real_array(4)
t.delete_real_array(v)
refused(ValueError, "argument 1 is not an array whose size the module knows",
        t.zarn_set_real_vector_from_array, v, 0, [1.0])
"""),
    ("an element past the end of a typed array, read or written", """
v = int_array([5, 6, 7])
refused(ValueError, "in method 'int_array_getitem', index 3 passes the end of argument 1, which holds 3 values",
        t.int_array_getitem, v, 3)
refused(ValueError, "index 1099511627776 passes the end of argument 1, which holds 3 values",
        t.int_array_setitem, v, 2**40, 1)
assert ints(v, 3) == [5, 6, 7]
a = t.new_ZARN_IMAGE_array(2)
img = make_image(2, 2, 1, [1, 2, 3, 4])
refused(ValueError, "index 2 passes the end of argument 1, which holds 2 values", t.ZARN_IMAGE_array_setitem, a, 2, img)
refused(ValueError, "index 2 passes the end of argument 1, which holds 2 values", t.ZARN_IMAGE_array_getitem, a, 2)
assert image_values(img) == [1, 2, 3, 4]  # a refused store leaves the record as it was
free_image(img)
t.delete_ZARN_IMAGE_array(a)
"""),
    ("reading more flags than the field holds", """
si = t.new_zarn_simInput()
out = np.full(3, 7, dtype=np.intc)
refused(ValueError, "in method 'zarn_get_outputVarFlag', 3 flags pass the end of the flag array of "
        "argument 1, which holds 0 flags", t.zarn_get_outputVarFlag, si, out)
refused(ValueError, "1 flag passes the end of the flag array of argument 1, which holds 0 flags",
        t.zarn_get_simGridAsTiFlag, si, out[:1])
t.zarn_allocate_and_set_outputVarFlag(si, [1, 0])
refused(ValueError, "5 flags pass the end of the flag array of argument 1, which holds 3 flags",
        t.zarn_get_outputVarFlag, si, np.zeros(5, dtype=np.intc))
assert (out == 7).all()
t.zarn_get_outputVarFlag(si, out[:2])
assert list(out) == [1, 0, 7]
t.ZARNFreeSimInput(si)
t.delete_zarn_simInput(si)
"""),
    ("every flag reader checks its own field", """
readers = [("zarn_get_simGridAsTiFlag", "zarn_allocate_and_set_simGridAsTiFlag", t.new_zarn_simInput),
           ("zarn_get_relativeDistanceFlag", "zarn_allocate_and_set_relativeDistanceFlag", t.new_zarn_simInput),
           ("zarn_x_get_outputVarFlag", "zarn_x_allocate_and_set_outputVarFlag", t.new_zarn_XSimInput),
           ("zarn_x_get_relativeDistanceFlag", "zarn_x_allocate_and_set_relativeDistanceFlag", t.new_zarn_XSimInput),
           ("zarn_xsub_get_simGridAsTiFlag", "zarn_xsub_allocate_and_set_simGridAsTiFlag", t.new_zarn_XSubSimInput),
           ("zarn_get_pyramid_outputLevelFlag", "zarn_allocate_and_set_pyramid_outputLevelFlag", t.new_zarn_pyramidParameters)]
for read, fill, new in readers:
    r = new()
    getattr(t, fill)(r, [1])
    refused(ValueError, "in method '%s', 4 flags pass the end of the flag array of argument 1, which holds 2 flags" % read,
            getattr(t, read), r, np.zeros(4, dtype=np.intc))
    out = np.zeros(1, dtype=np.intc)
    getattr(t, read)(r, out)
    assert out[0] == 1, read
"""),
    ("a row beyond the table of variable names", """
img = make_image(2, 1, 1, [1, 2])
names = t.zarn_image_varName_get(img)
refused(ValueError, "in method 'zarn_set_varname', row 1 passes the end of argument 1, which holds 1 row",
        t.zarn_set_varname, names, 1, "x")
refused(ValueError, "in method 'zarn_get_varname', row -1 passes the start of argument 1",
        t.zarn_get_varname, names, -1)
refused(ValueError, "row 5 passes the end of argument 1, which holds 1 row", t.zarn_get_varname, names, 5)
assert t.zarn_get_varname(names, 0) == "v"
free_image(img)
"""),
    # A record stored into a typed array of records is moved: the element takes the members and
    # the source is left empty, so releasing both as the README teaches frees each member once.
    ("an image stored into an array, then both released", """
img = t.malloc_ZARN_IMAGE()
t.ZARNInitImage(img)
fill_image(img, 2, 2, 1, [1, 2, 3, 4])
a = t.new_ZARN_IMAGE_array(1)
t.ZARN_IMAGE_array_setitem(a, 0, img)
assert t.zarn_image_var_get(img) is None and t.zarn_image_nvar_get(img) == 0  # left empty
element = t.ZARN_IMAGE_array_getitem(a, 0)
assert image_values(element) == [1, 2, 3, 4]
t.delete_zarn_image(element)
t.ZARNFreeImage(img)
t.free_ZARN_IMAGE(img)
t.ZARNFreeImage(t.ZARN_IMAGE_array_getitem(a, 0))
t.delete_ZARN_IMAGE_array(a)
"""),
    ("an allocated image stored as a training image, then the input released", """
si = t.new_zarn_simInput()
t.ZARNInitSimInput(si)
ti = t.malloc_ZARN_IMAGE()
t.ZARNInitImage(ti)
assert t.ZARNMallocImage(ti, 4, 1) == 0
tis = t.new_ZARN_IMAGE_array(1)
t.ZARN_IMAGE_array_setitem(tis, 0, ti)
t.ZARNFreeImage(ti)
t.free_ZARN_IMAGE(ti)
t.zarn_simInput_ntrainImage_set(si, 1)
t.zarn_simInput_trainImage_set(si, tis)
t.ZARNFreeSimInput(si)
t.delete_zarn_simInput(si)
"""),
    ("every record kind stored into its array, then source and array released", """
def filled_image(r):
    assert t.ZARNMallocImage(r, 3, 1) == 0
def filled_points(r):
    assert t.ZARNMallocPointSet(r, 2, 1) == 0
def filled_blocks(r):
    t.zarn_blockData_value_set(r, t.new_real_array(2))
    t.zarn_blockData_nnode_set(r, t.new_int_array(2))
def filled_connectivity(r):
    t.zarn_allocate_and_set_connectivity_varname(r, "conn")
def filled_pyramid(r):
    t.zarn_allocate_and_set_pyramid_outputLevelFlag(r, [1, 1])
def filled_soft(r):
    t.zarn_softProbability_globalPdf_set(r, t.new_real_array(3))
    t.zarn_softProbability_localPdfSupportRadius_set(r, t.new_real_array(1))
def nothing(r):
    pass
kinds = [("ZARN_IMAGE", "zarn_image", "ZARNInitImage", "ZARNFreeImage", filled_image),
         ("ZARN_POINTSET", "zarn_pointSet", "ZARNInitPointSet", "ZARNFreePointSet", filled_points),
         ("ZARN_BLOCKDATA", "zarn_blockData", "ZARNInitBlockData", "ZARNFreeBlockData", filled_blocks),
         ("ZARN_CONNECTIVITY", "zarn_connectivity", "ZARNInitConnectivity", "ZARNFreeConnectivity", filled_connectivity),
         ("ZARN_PYRAMIDPARAMETERS", "zarn_pyramidParameters", "ZARNInitPyramidParameters", "ZARNFreePyramidParameters", filled_pyramid),
         ("ZARN_SOFTPROBABILITY", "zarn_softProbability", "ZARNInitSoftProbability", "ZARNFreeSoftProbability", filled_soft),
         ("ZARN_SEARCHNEIGHBORHOODPARAMETERS", "zarn_searchNeighborhoodParameters", "ZARNInitSearchNeighborhoodParameters", None, nothing)]
for kind, tag, init, free, fill in kinds:
    r = getattr(t, "new_" + tag)()
    getattr(t, init)(r)
    fill(r)
    a = getattr(t, "new_%s_array" % kind)(2)
    getattr(t, "%s_array_setitem" % kind)(a, 1, r)
    if free:
        getattr(t, free)(r)                                    # finds an empty record
        getattr(t, free)(getattr(t, "%s_array_getitem" % kind)(a, 1))  # the members, once
    getattr(t, "delete_" + tag)(r)
    getattr(t, "delete_%s_array" % kind)(a)
"""),
    ("an image stored into its own element", """
a = t.new_ZARN_IMAGE_array(1)
assert t.ZARNMallocImage(a, 2, 1) == 0
t.zarn_image_nvar_set(a, 1)
t.ZARN_IMAGE_array_setitem(a, 0, a)  # nothing to move
assert t.zarn_image_nvar_get(a) == 1 and t.zarn_image_var_get(a) is not None
t.ZARNFreeImage(a)
t.delete_ZARN_IMAGE_array(a)
"""),
    # Flags read back as the ints 0 and 1 and take only 0, 1, True and False.
    ("a flag of a new input reads false", """
si = t.new_zarn_simInput()
assert t.zarn_simInput_consoleAppFlag_get(si) == 0 and not t.zarn_simInput_consoleAppFlag_get(si)
t.zarn_simInput_consoleAppFlag_set(si, True)
assert t.zarn_simInput_consoleAppFlag_get(si) == 1
t.delete_zarn_simInput(si)
"""),
    ("a flag set from a one-character str", """
si = t.new_zarn_simInput()
refused(TypeError, "in method 'zarn_simInput_consoleAppFlag_set', argument 2 of type 'BOOLEAN'",
        t.zarn_simInput_consoleAppFlag_set, si, "1")
refused(OverflowError, "in method 'zarn_simInput_consoleAppFlag_set', argument 2 of type 'BOOLEAN'",
        t.zarn_simInput_consoleAppFlag_set, si, 49)
assert t.zarn_simInput_consoleAppFlag_get(si) == 0
t.delete_zarn_simInput(si)
"""),
    ("a flag argument of a function", """
src = make_image(2, 1, 1, [1, 2])
dst = make_image(2, 1, 1, [0, 0])
idx = t.new_int_array(4)
refused(TypeError, "in method 'ZARNImageToImage', argument 9 of type 'BOOLEAN'",
        t.ZARNImageToImage, src, dst, None, None, 1, 0, idx, idx, "0")
assert image_values(dst) == [0, 0]
free_image(src, dst)
"""),
]

# (name, code): code that ends in an uncaught exception with records still held by Python
# objects; the interpreter reports the exception and prints no leak notice at exit.
EXITS = [
    ("a progress monitor alive at an exception", """
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
raise RuntimeError("a user's mistake")
"""),
    ("every record kind and a record copy alive at an exception", """
import surface_table
held = [getattr(t, "new_" + tag)() for tag in surface_table.RECORD_FIELDS]
held.append(t.ZARN_IMAGE_array_getitem(t.new_ZARN_IMAGE_array(1), 0))
raise RuntimeError("a user's mistake")
"""),
]


def reports(p):
    """Reports of the address and undefined-behaviour checkers and leak notices in the output."""
    text = p.stdout + p.stderr
    return [line for line in text.splitlines()
            if "AddressSanitizer" in line or "runtime error" in line or "memory leak" in line]


@pytest.mark.parametrize("name,code", CASES, ids=[c[0] for c in CASES])
def test_mistake_is_refused_or_harmless(name, code):
    p = run_isolated(PRELUDE + code + "\nprint('done')\n")
    assert p.returncode == 0, "%s: exit %d\n%s%s" % (name, p.returncode, p.stdout, p.stderr)
    assert p.stdout.splitlines()[-1:] == ["done"] and not reports(p), p.stdout + p.stderr


@pytest.mark.parametrize("name,code", EXITS, ids=[c[0] for c in EXITS])
def test_exit_after_an_exception_prints_no_leak_notice(name, code):
    p = run_isolated(PRELUDE + code)
    assert p.returncode == 1, "%s: exit %d\n%s%s" % (name, p.returncode, p.stdout, p.stderr)
    assert "RuntimeError: a user's mistake" in p.stderr
    assert not reports(p), p.stdout + p.stderr
