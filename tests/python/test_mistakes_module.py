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
t.delete_int_array(v)
"""),
    ("a negative offset", """
v = real_array([1.0, 2.0])
refused(ValueError, "offset -1 passes the start of argument 1, which holds 2 values",
        t.zarn_set_double_vector_from_array, v, -1, [3.0])
assert reals(v, 2) == [1.0, 2.0]
t.delete_real_array(v)
"""),
    ("an offset near the int limit", """
v = real_array([1.0, 2.0])
refused(ValueError, "1 value from offset 2147483647 passes the end of argument 1, which holds 2 values",
        t.zarn_set_real_vector_from_array, v, 2**31 - 1, [3.0])
t.delete_real_array(v)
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
w = real_array([1.0, 2.0])
refused(ValueError, "3 values from offset 0 pass the end of argument 1, which holds 2 values",
        t.zarn_get_array_from_double_vector, w, 0, np.zeros(3))
t.delete_int_array(v)
t.delete_real_array(w)
"""),
    ("a constant over a stretch past the end", """
v = real_array([0.0] * 4)
refused(ValueError, "3 values from offset 2 pass the end of argument 1, which holds 4 values",
        t.zarn_set_real_vector_to_cst, v, 2, 1.5, 3)
assert reals(v, 4) == [0.0] * 4
t.delete_real_array(v)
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
t.delete_realp_array(rows)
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
t.delete_int_array(v)
"""),
    ("reading more flags than the field holds", """
si = t.new_zarn_simInput()
out = np.full(3, 7, dtype=np.intc)
refused(ValueError, "in method 'zarn_get_outputVarFlag', 3 flags pass the end of the flag array of "
        "argument 1, which holds 0 flags", t.zarn_get_outputVarFlag, si, out)
refused(ValueError, "1 flag passes the end of the flag array of argument 1, which holds 0 flags",
        t.zarn_get_simGridAsTiFlag, si, out[:1])
t.zarn_allocate_and_set_outputVarFlag(si, [1, 0])
refused(ValueError, "3 flags pass the end of the flag array of argument 1, which holds 2 flags",
        t.zarn_get_outputVarFlag, si, np.zeros(3, dtype=np.intc))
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
    refused(ValueError, "in method '%s', 2 flags pass the end of the flag array of argument 1, which holds 1 flag" % read,
            getattr(t, read), r, np.zeros(2, dtype=np.intc))
    out = np.zeros(1, dtype=np.intc)
    getattr(t, read)(r, out)
    assert out[0] == 1, read
    getattr(t, fill)(r, [])
    getattr(t, "delete_" + new.__name__[len("new_"):])(r)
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
element = t.ZARN_IMAGE_array_getitem(a, 0)
t.ZARNFreeImage(element)
t.delete_zarn_image(element)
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
    element = getattr(t, "%s_array_getitem" % kind)(a, 1)
    if free:
        getattr(t, free)(r)                                    # finds an empty record
        getattr(t, free)(element)                              # the members, once
    getattr(t, "delete_" + tag)(element)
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
    # Flags read back as the ints 0 and 1 and take only 0, 1, True, False, an integer object of
    # those values, or the one-character str of byte 0 or 1.
    ("a flag of a new input reads false", """
si = t.new_zarn_simInput()
assert t.zarn_simInput_consoleAppFlag_get(si) == 0 and not t.zarn_simInput_consoleAppFlag_get(si)
t.zarn_simInput_consoleAppFlag_set(si, True)
assert t.zarn_simInput_consoleAppFlag_get(si) == 1
t.delete_zarn_simInput(si)
"""),
    ("a flag set from a one-character str", """
si = t.new_zarn_simInput()
t.zarn_simInput_consoleAppFlag_set(si, "\\x01")  # its byte, 1
assert t.zarn_simInput_consoleAppFlag_get(si) == 1
t.zarn_simInput_consoleAppFlag_set(si, "\\x00")
assert t.zarn_simInput_consoleAppFlag_get(si) == 0
# "1" is the byte 49, refused as the int 49 is; a longer str is not one byte
for value, exc in (("1", OverflowError), (49, OverflowError), ("\\x01\\x00", TypeError), ("", TypeError),
                   ("\\u00e9", TypeError)):
    refused(exc, "in method 'zarn_simInput_consoleAppFlag_set', argument 2 of type 'BOOLEAN'",
            t.zarn_simInput_consoleAppFlag_set, si, value)
assert t.zarn_simInput_consoleAppFlag_get(si) == 0
t.delete_zarn_simInput(si)
"""),
    ("a flag argument of a function", """
src = make_image(2, 1, 1, [1, 2])
dst = make_image(2, 1, 1, [0, 0])
idx = t.new_int_array(4)
refused(OverflowError, "in method 'ZARNImageToImage', argument 9 of type 'BOOLEAN'",
        t.ZARNImageToImage, src, dst, None, None, 1, 0, idx, idx, "0")  # the byte 48
refused(TypeError, "in method 'ZARNImageToImage', argument 9 of type 'BOOLEAN'",
        t.ZARNImageToImage, src, dst, None, None, 1, 0, idx, idx, 0.0)
assert image_values(dst) == [0, 0]
free_image(src, dst)
t.delete_int_array(idx)
"""),
    # A flag array has no terminating zero: its field reads back as the flags its block holds,
    # zero flags included, and never past them.
    ("the flag fields of an imported input and of a text-form input read as text", """
import os, tempfile
from tovrik_helpers import import_input_file, free_input
os.chdir(tempfile.mkdtemp())
open("ti.gslib", "w").write("4 3 1 1 1 1 0 0 0\\n1\\nv\\n" + "".join("%d\\n" % (i % 2) for i in range(12)))
open("sim.in", "w").write(\"\"\"sim 3 3 1  1 1 1  0 0 0
1 v 1 DEFAULT_FORMAT
OUTPUT_SIM_NO_FILE
0 0 0 0 0
1 ti.gslib
0 0 0 0 0
0.0 NORMALIZING_LINEAR
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 2 2 0 SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
8 0.25 1 RESCALING_NONE 0 0 1
SIM_ONE_BY_ONE PATH_RANDOM
0.05
0 0 0
0.5
0 0.0 0
12 1 3
END
\"\"\")
ret, si = import_input_file("SimInput", "sim.in")
assert ret == 0
assert t.zarn_simInput_outputVarFlag_get(si) == "\\x01"
assert t.zarn_simInput_relativeDistanceFlag_get(si) == "\\x00"
free_input("SimInput", si)
a = t.new_zarn_simInputASCII()
t.ZARNInitSimInputASCII(a)
f = t.fopen("sim.in", "r")
assert t.ZARNReadSimInputASCII(a, f) == 0
t.fclose(f)
assert t.zarn_simInputASCII_outputVarFlag_get(a) == "\\x01"
t.ZARNFreeSimInputASCII(a)
t.delete_zarn_simInputASCII(a)
"""),
    ("every flag field reads the flags of its block, every one set or not", """
fields = [("zarn_simInput", "outputVarFlag", "zarn_allocate_and_set_outputVarFlag"),
          ("zarn_simInput", "simGridAsTiFlag", "zarn_allocate_and_set_simGridAsTiFlag"),
          ("zarn_simInput", "relativeDistanceFlag", "zarn_allocate_and_set_relativeDistanceFlag"),
          ("zarn_XSimInput", "outputVarFlag", "zarn_x_allocate_and_set_outputVarFlag"),
          ("zarn_XSimInput", "relativeDistanceFlag", "zarn_x_allocate_and_set_relativeDistanceFlag"),
          ("zarn_XSubSimInput", "simGridAsTiFlag", "zarn_xsub_allocate_and_set_simGridAsTiFlag"),
          ("zarn_pyramidParameters", "outputLevelFlag", "zarn_allocate_and_set_pyramid_outputLevelFlag")]
for tag, field, fill in fields:
    r = getattr(t, "new_" + tag)()
    get = getattr(t, "%s_%s_get" % (tag, field))
    assert get(r) is None
    for flags in ([1], [1, 1], [1, 1, 1], [0, 1, 0]):
        getattr(t, fill)(r, flags)
        assert get(r) == "".join(chr(f) for f in flags), (tag, field, flags)
    getattr(t, fill)(r, [])
    assert get(r) is None
    getattr(t, "delete_" + tag)(r)
"""),
    # Set from text, a flag array comes from the library's allocator: its size is known to the
    # checks, and the record's Free releases it.
    ("flag fields set from text", """
pp = t.new_zarn_pyramidParameters()
t.ZARNInitPyramidParameters(pp)
t.zarn_pyramidParameters_outputLevelFlag_set(pp, "\\x01\\x00")   # a zero flag is kept
assert t.zarn_pyramidParameters_outputLevelFlag_get(pp) == "\\x01\\x00"
out = np.full(2, 7, dtype=np.intc)
t.zarn_get_pyramid_outputLevelFlag(pp, out)
assert list(out) == [1, 0]
refused(ValueError, "3 flags pass the end of the flag array of argument 1, which holds 2 flags",
        t.zarn_get_pyramid_outputLevelFlag, pp, np.zeros(3, dtype=np.intc))
t.zarn_pyramidParameters_outputLevelFlag_set(pp, "")               # no flags: NULL
assert t.zarn_pyramidParameters_outputLevelFlag_get(pp) is None
refused(ValueError, "1 flag passes the end of the flag array of argument 1, which holds 0 flags",
        t.zarn_get_pyramid_outputLevelFlag, pp, np.zeros(1, dtype=np.intc))
t.zarn_pyramidParameters_outputLevelFlag_set(pp, "\\x01\\x01\\x01")
t.zarn_pyramidParameters_outputLevelFlag_set(pp, None)
assert t.zarn_pyramidParameters_outputLevelFlag_get(pp) is None
si = t.new_zarn_simInput()
t.ZARNInitSimInput(si)
t.zarn_simInput_outputVarFlag_set(si, "\\x01")
t.zarn_allocate_and_set_simGridAsTiFlag(si, [0, 1])
t.zarn_simInput_simGridAsTiFlag_set(si, t.zarn_simInput_outputVarFlag_get(si))
assert t.zarn_simInput_simGridAsTiFlag_get(si) == "\\x01"
t.zarn_simInput_relativeDistanceFlag_set(si, t.zarn_simInput_outputVarFlag_get(si))  # a str copy
t.ZARNFreeSimInput(si)   # releases the three copies
assert t.zarn_simInput_outputVarFlag_get(si) is None
refused(TypeError, "in method 'zarn_simInput_outputVarFlag_set', argument 2 of type 'BOOLEAN *'",
        t.zarn_simInput_outputVarFlag_set, si, 1)
t.delete_zarn_simInput(si)
t.ZARNFreePyramidParameters(pp)
t.delete_zarn_pyramidParameters(pp)
"""),
    # A record array's store takes only a record whose block the library knows: a released
    # record is refused, and so is the copy that getitem gives, which shares an element's members.
    ("a released record stored into a record array", """
a = t.new_ZARN_IMAGE_array(2)
r = make_image(2, 1, 1, [1, 2])
free_image(r)
refused(ValueError, "in method 'ZARN_IMAGE_array_setitem', argument 3 is not a record the module knows "
        "(one released, or one the library did not allocate)", t.ZARN_IMAGE_array_setitem, a, 0, r)
assert t.zarn_image_var_get(a) is None
pa = t.new_ZARN_POINTSET_array(1)
ps = t.malloc_ZARN_POINTSET()
t.free_ZARN_POINTSET(ps)
refused(ValueError, "argument 3 is not a record the module knows (one released, or one the library did not "
        "allocate)", t.ZARN_POINTSET_array_setitem, pa, 0, ps)
t.delete_ZARN_POINTSET_array(pa)
t.delete_ZARN_IMAGE_array(a)
"""),
    ("an element's copy stored into another element", """
a = t.new_ZARN_IMAGE_array(2)
r = t.new_zarn_image()
t.ZARNInitImage(r)
fill_image(r, 2, 1, 1, [1, 2])
t.ZARN_IMAGE_array_setitem(a, 0, r)
copy = t.ZARN_IMAGE_array_getitem(a, 0)
refused(ValueError, "in method 'ZARN_IMAGE_array_setitem', argument 3 is not a record the module knows (the "
        "copy getitem gave of another element, which goes back only to its own)", t.ZARN_IMAGE_array_setitem, a, 1, copy)
other = t.new_ZARN_IMAGE_array(1)
refused(ValueError, "argument 3 is not a record the module knows (the copy getitem gave of another element, which "
        "goes back only to its own)", t.ZARN_IMAGE_array_setitem, other, 0, copy)
t.delete_ZARN_IMAGE_array(other)
empty = t.ZARN_IMAGE_array_getitem(a, 1)
assert t.zarn_image_var_get(empty) is None
t.delete_zarn_image(copy)
t.delete_zarn_image(empty)
t.ZARN_IMAGE_array_setitem(a, 1, a)   # element 0 itself is moved: it is left empty
assert t.zarn_image_var_get(a) is None
e1 = t.ZARN_IMAGE_array_getitem(a, 1)
assert image_values(e1) == [1, 2]
t.ZARNFreeImage(e1)   # the members of element 1, once
t.delete_zarn_image(e1)
t.delete_zarn_image(r)
t.delete_ZARN_IMAGE_array(a)
"""),
    # The natural edit of one element: its copy from getitem, a field set, the copy stored back at
    # its own index. The element takes the fields; the copy still shares its members, the element
    # owns them. A copy stored back after its array went is refused.
    ("getitem, a field set, setitem at the same index", """
a = t.new_ZARN_POINTSET_array(2)
for i in range(2):
    ps = t.malloc_ZARN_POINTSET()
    t.ZARNInitPointSet(ps)
    assert t.ZARNMallocPointSet(ps, 3, 1) == 0
    t.ZARN_POINTSET_array_setitem(a, i, ps)
    t.free_ZARN_POINTSET(ps)
e = t.ZARN_POINTSET_array_getitem(a, 1)
t.zarn_pointSet_npoint_set(e, 3)
t.zarn_pointSet_nvar_set(e, 1)
t.ZARN_POINTSET_array_setitem(a, 1, e)
again = t.ZARN_POINTSET_array_getitem(a, 1)
assert (t.zarn_pointSet_npoint_get(again), t.zarn_pointSet_nvar_get(again)) == (3, 1)
assert t.zarn_pointSet_x_get(again) is not None and t.zarn_pointSet_x_get(e) is not None   # shared, not moved
t.ZARN_POINTSET_array_setitem(a, 1, e)   # twice: the same
for i in range(2):
    el = t.ZARN_POINTSET_array_getitem(a, i)
    t.ZARNFreePointSet(el)
    t.delete_zarn_pointSet(el)
t.delete_ZARN_POINTSET_array(a)
refused(ValueError, "argument 1 is not an array the module knows (one released, or one the library did not "
        "allocate)", t.ZARN_POINTSET_array_getitem, a, 0)
t.delete_zarn_pointSet(e)
t.delete_zarn_pointSet(again)
"""),
    # A flag-array helper takes integers and bools, in which any non-zero value is true.
    ("flag-array helpers given integers and bools", """
si = t.new_zarn_simInput()
for flags, stored in (([0, 5, -1], [0, 1, 1]), ([True, False], [1, 0]), ([2], [1]),
                      ([2**31 - 1, -2**31], [1, 1]), ((0, 3), [0, 1]),
                      ([np.int64(7), np.uint8(0), np.bool_(True)], [1, 0, 1]),
                      (np.array([0, -3, 127], dtype=np.int8), [0, 1, 1]), (np.array([9, 0], dtype=np.uint16), [1, 0]),
                      (np.array([5, 0, 1], dtype=np.intc)[::2], [1, 1]), (np.array([True, False, True]), [1, 0, 1]),
                      (np.array([2**31 - 1, 0], dtype=np.uint64), [1, 0]), (np.array([1, 0, 3]), [1, 0, 1])):
    t.zarn_allocate_and_set_outputVarFlag(si, flags)
    assert t.zarn_simInput_outputVarFlag_get(si) == "".join(chr(f) for f in stored), flags
    out = np.full(len(stored), 7, dtype=np.intc)
    t.zarn_get_outputVarFlag(si, out)
    assert list(out) == stored, flags
refused(ValueError, "4 flags pass the end of the flag array of argument 1, which holds 3 flags",
        t.zarn_get_outputVarFlag, si, np.zeros(4, dtype=np.intc))  # no terminating byte counted
t.zarn_allocate_and_set_outputVarFlag(si, [])
assert t.zarn_simInput_outputVarFlag_get(si) is None
t.delete_zarn_simInput(si)
"""),
    # An int vector takes an integer array of any width whose values fit C int (the default integer
    # type of NumPy is int64), and refuses a value out of range before anything is written.
    ("an int vector given NumPy's default integers", """
v = int_array([0, 0, 0])
t.zarn_set_int_vector_from_array(v, 0, np.array([4, -5, 6]))
t.zarn_set_int_vector_from_array(v, 2, np.array([7], dtype=np.uint64))
assert ints(v, 3) == [4, -5, 7]
for big in (np.array([1, 2**31]), np.array([-2**31 - 1]), np.array([2**32], dtype=np.uint64)):
    refused(OverflowError, "in method 'zarn_set_int_vector_from_array', argument 3 holds a value out of range of type 'int'",
            t.zarn_set_int_vector_from_array, v, 0, big)
assert ints(v, 3) == [4, -5, 7]
t.delete_int_array(v)
"""),
    # NumPy integers pass wherever an int does, with the same range checks; floats do not.
    ("NumPy integers for int, size, enumeration and flag arguments and fields", """
si = t.new_zarn_simInput()
t.ZARNInitSimInput(si)
t.zarn_simInput_nrealization_set(si, np.int64(5))
t.zarn_simInput_seed_set(si, np.int32(-7))
t.zarn_simInput_outputSimJob_set(si, np.int16(1))
t.zarn_simInput_consoleAppFlag_set(si, np.bool_(True))
assert (t.zarn_simInput_nrealization_get(si), t.zarn_simInput_seed_get(si)) == (5, -7)
assert t.zarn_simInput_outputSimJob_get(si) == 1 and t.zarn_simInput_consoleAppFlag_get(si) == 1
values = np.array([3, 1, 4])
t.zarn_simInput_nvar_set(si, values.max())
t.zarn_simInput_ntrainImage_set(si, values.argmin())
assert (t.zarn_simInput_nvar_get(si), t.zarn_simInput_ntrainImage_get(si)) == (4, 1)
for value, exc in ((np.int64(2**31), OverflowError), (np.uint64(2**63), OverflowError),
                   (np.float64(5.0), TypeError), (np.float32(5.0), TypeError), (5.0, TypeError)):
    refused(exc, "in method 'zarn_simInput_nrealization_set', argument 2 of type 'int'",
            t.zarn_simInput_nrealization_set, si, value)
assert t.zarn_simInput_nrealization_get(si) == 5
refused(OverflowError, "in method 'zarn_simInput_consoleAppFlag_set', argument 2 of type 'BOOLEAN'",
        t.zarn_simInput_consoleAppFlag_set, si, np.int8(2))
v = t.new_int_array(np.int64(3))
t.int_array_setitem(v, np.uint8(2), np.int32(9))
assert t.int_array_getitem(v, np.int64(2)) == 9
refused(OverflowError, "in method 'new_int_array', argument 1 of type 'size_t'", t.new_int_array, np.int64(-1))
refused(TypeError, "in method 'int_array_getitem', argument 2 of type 'size_t'", t.int_array_getitem, v, np.float64(1))
refused(ValueError, "index 3 passes the end of argument 1, which holds 3 values", t.int_array_getitem, v, np.int64(3))
t.zarn_set_int_vector_from_array(v, np.int64(1), [5])
assert ints(v, 3) == [0, 5, 9]
t.delete_int_array(v)
t.delete_zarn_simInput(si)
"""),
]

# A flag-array helper given what is not an integer or a bool, or an integer that does not fit C
# int, refuses it as NumPy refuses an array of floats, before anything is stored.
FLAG_REFUSALS = [
    ("[0.5]", TypeError, "Cannot cast array data from dtype('float64') to dtype('int32') according to the rule 'safe'"),
    ("[1.7]", TypeError, "Cannot cast array data from dtype('float64') to dtype('int32') according to the rule 'safe'"),
    ("[1, 0.5]", TypeError, "Cannot cast array data from dtype('float64') to dtype('int32') according to the rule 'safe'"),
    ("np.array([1.0])", TypeError, "Cannot cast array data from dtype('float64') to dtype('int32') according to the rule 'safe'"),
    ("[np.float32(1)]", TypeError, "Cannot cast array data from dtype('float32') to dtype('int32') according to the rule 'safe'"),
    ("[1 + 0j]", TypeError, "Cannot cast array data from dtype('complex128') to dtype('int32') according to the rule 'safe'"),
    ("['1']", TypeError, "Cannot cast array data from dtype('<U1') to dtype('int32') according to the rule 'safe'"),
    ("[None]", TypeError, "Cannot cast array data from dtype('O') to dtype('int32') according to the rule 'safe'"),
    ("[2**31]", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("[0, -2**31 - 1]", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("[2**40]", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("[2**64 - 1]", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("[np.uint32(2**32 - 1)]", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("np.array([2**40])", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("np.array([2**31], dtype=np.uint32)", OverflowError, "in method 'zarn_allocate_and_set_outputVarFlag', argument 2 holds a value out of range of type 'int'"),
    ("[[1, 0]]", TypeError, "Array must have 1 dimensions.  Given array has 2 dimensions"),
]
CASES += [("a flag-array helper given %s" % flags, """
si = t.new_zarn_simInput()
t.zarn_allocate_and_set_outputVarFlag(si, [1, 0, 1])
refused(%s, %r, t.zarn_allocate_and_set_outputVarFlag, si, %s)
assert t.zarn_simInput_outputVarFlag_get(si) == "\\x01\\x00\\x01"
t.ZARNFreeSimInput(si)
t.delete_zarn_simInput(si)
""" % (exc.__name__, text, flags)) for flags, exc, text in FLAG_REFUSALS]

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
    p = run_isolated(PRELUDE + code, leaks_checked=False)  # left behind on purpose
    assert p.returncode == 1, "%s: exit %d\n%s%s" % (name, p.returncode, p.stdout, p.stderr)
    assert "RuntimeError: a user's mistake" in p.stderr
    assert not reports(p), p.stdout + p.stderr
