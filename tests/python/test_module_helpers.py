"""The array, flag and name helpers: NumPy arrays in and out in one call, flags, names, texts."""
import mmap

import numpy as np
import pytest

import _tovrik as t

from tovrik_helpers import (LONG_NAME_IDS, LONG_NAMES, NOT_AS_C_READS, free_image, ints,
                            make_image, new_image, other_order, reals, set_grid, unaligned,
                            whole_characters)


@pytest.fixture
def ivec():
    v = t.new_int_array(6)
    for i in range(6):
        t.int_array_setitem(v, i, 10 + i)
    yield v
    t.delete_int_array(v)


def test_vector_copies_in_and_out(ivec):
    t.zarn_set_int_vector_from_array(ivec, 2, [7, 8])  # a list is a converted input
    assert ints(ivec, 6) == [10, 11, 7, 8, 14, 15]
    a = np.zeros(3, dtype=np.intc)
    t.zarn_get_array_from_int_vector(ivec, 1, a)
    assert a.tolist() == [11, 7, 8]
    t.zarn_set_int_vector_from_array(ivec, 0, np.array([], dtype=np.intc))  # empty: nothing
    assert ints(ivec, 6) == [10, 11, 7, 8, 14, 15]

    r = t.new_real_array(4)
    t.zarn_set_real_vector_from_array(r, 0, np.arange(4, dtype=np.float32))  # converted copy
    t.zarn_set_double_vector_from_array(r, 3, [0.25])
    out = np.empty(4)
    t.zarn_get_array_from_double_vector(r, 0, out)
    assert out.tolist() == [0.0, 1.0, 2.0, 0.25]
    t.zarn_set_real_vector_to_cst(r, 1, 2.5, 2)
    t.zarn_set_real_vector_to_cst(r, 3, 9.0, 0)  # n = 0 changes nothing
    t.zarn_get_array_from_real_vector(r, 0, out)
    assert out.tolist() == [0.0, 2.5, 2.5, 0.25]
    t.delete_real_array(r)


def noncontiguous():
    return np.zeros(6)[::2]


def byteswapped():
    return np.zeros(3, dtype=np.dtype(np.float64).newbyteorder())


OUTPUT_REFUSALS = [
    # (helper, array, message): the tests of an in-place output, in the order they are made
    ("int", np.zeros(3, dtype=np.int64), "Array of type 'int' required.  Array of type 'long' given"),
    ("int", np.zeros(3, dtype=np.int16), "Array of type 'int' required.  Array of type 'short' given"),
    ("double", [1.0, 2.0], "Array of type 'double' required.  A 'list' was given"),
    ("double", None, "Array of type 'double' required.  A 'Python None' was given"),
    ("double", 3.0, "Array of type 'double' required.  A 'float' was given"),
    ("double", (1.0,), "Array of type 'double' required.  A 'tuple' was given"),
    ("double", np.zeros((2, 2)), "Array must have 1 dimensions.  Given array has 2 dimensions"),
    ("double", noncontiguous(), "Array must be contiguous.  A non-contiguous array was given"),
    ("double", byteswapped(), "Array must have native byteorder.  A byte-swapped array was given"),
]


@pytest.mark.parametrize("kind, array, message", OUTPUT_REFUSALS)
def test_in_place_output_refusals(kind, array, message):
    v = t.new_int_array(4) if kind == "int" else t.new_double_array(4)
    before = array.copy() if isinstance(array, np.ndarray) else None
    with pytest.raises(TypeError) as info:
        getattr(t, "zarn_get_array_from_%s_vector" % kind)(v, 0, array)
    assert str(info.value) == message
    if before is not None:
        assert np.array_equal(array, before)  # nothing written
    getattr(t, "delete_%s_array" % kind)(v)


def test_converted_input_refusals(ivec):
    r = t.new_real_array(1)
    with pytest.raises(TypeError, match=r"^Array must have 1 dimensions\.  Given array has 2 "
                                         r"dimensions$"):
        t.zarn_set_real_vector_from_array(r, 0, np.zeros((2, 2)))
    t.delete_real_array(r)
    with pytest.raises(TypeError, match=r"^Array must have 1 dimensions\.  Given array has 2 "
                                         r"dimensions$"):
        t.zarn_set_int_vector_from_array(ivec, 0, [[1, 2]])
    assert ints(ivec, 6) == [10, 11, 12, 13, 14, 15]


def frozen(dtype):
    a = np.full(3, 5, dtype=dtype)
    a.flags.writeable = False
    return a


def over_bytes(dtype):
    return np.frombuffer(np.full(3, 5, dtype=dtype).tobytes(), dtype=dtype)  # immutable bytes


@pytest.fixture
def read_only_mmap(tmp_path):
    """Makes a NumPy array over a read-only mapping of a file holding 3 values 5 of dtype; gives
    it and the file's path, and closes the mapping after the test."""
    made = []

    def make(dtype):
        path = tmp_path / "values.bin"
        path.write_bytes(np.full(3, 5, dtype=dtype).tobytes())
        f = open(path, "rb")
        m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        made.append((f, m))
        return np.frombuffer(m, dtype=dtype), path

    yield make
    for f, m in made:
        m.close()
        f.close()


READ_ONLY_OUTPUTS = [
    # (vector kind, dtype, source of the read-only output array)
    (kind, dtype, source)
    for kind, dtype in (("int", np.intc), ("double", np.float64), ("real", np.float64))
    for source in ("writeable False", "bytes", "read-only mmap")
]


@pytest.mark.parametrize("kind, dtype, source", READ_ONLY_OUTPUTS,
                         ids=["%s-%s" % (c[0], c[2]) for c in READ_ONLY_OUTPUTS])
def test_read_only_outputs_are_refused(kind, dtype, source, read_only_mmap):
    v = getattr(t, "new_%s_array" % kind)(3)  # zeros, which would overwrite the fives
    path = None
    if source == "writeable False":
        out = frozen(dtype)
    elif source == "bytes":
        out = over_bytes(dtype)
    else:
        out, path = read_only_mmap(dtype)
    name = "zarn_get_array_from_%s_vector" % kind
    with pytest.raises(ValueError) as info:
        getattr(t, name)(v, 0, out)
    assert str(info.value) == "in method '%s', argument 3 is a read-only array" % name
    assert out.tolist() == [5, 5, 5]  # nothing written
    if path is not None:
        assert path.read_bytes() == np.full(3, 5, dtype=dtype).tobytes()
    del out
    getattr(t, "delete_%s_array" % kind)(v)


def test_a_writable_view_of_a_bytearray_is_written():
    v = t.new_int_array(2)
    t.zarn_set_int_vector_from_array(v, 0, [3, -4])
    buf = bytearray(8)
    t.zarn_get_array_from_int_vector(v, 0, np.frombuffer(buf, dtype=np.intc))
    assert np.frombuffer(buf, dtype=np.intc).tolist() == [3, -4]
    t.delete_int_array(v)


# No value of these reads as itself with its bytes in the other order, nor from the wrong address.
VALUES = [1, -2, 300000]

VECTOR_INPUTS = [
    # (vector kind, dtype of the array, how its bytes lie)
    (kind, dtype, layout)
    for kind in ("int", "double", "real")
    for dtype in ("f8", "i4", "f4", "i8")
    for layout in NOT_AS_C_READS
]


@pytest.mark.parametrize("kind, dtype, layout", VECTOR_INPUTS,
                         ids=["%s-%s-%s" % c for c in VECTOR_INPUTS])
def test_a_vector_takes_the_values_an_array_holds(kind, dtype, layout):
    v = getattr(t, "new_%s_array" % kind)(4)  # zeros
    name = "zarn_set_%s_vector_from_array" % kind
    values = NOT_AS_C_READS[layout](VALUES, dtype)
    if kind == "int" and dtype.startswith("f"):
        with pytest.raises(TypeError, match=r"^in method '%s', argument 3 holds a value not of type "
                                            r"'int'$" % name):
            getattr(t, name)(v, 1, values)  # floats, whatever their byte order
        stored = [0, 0, 0]
    else:
        getattr(t, name)(v, 1, values)
        stored = VALUES
    assert (ints if kind == "int" else reals)(v, 4) == [0] + stored
    getattr(t, "delete_%s_array" % kind)(v)


VECTOR_OUTPUTS = [(kind, layout) for kind in ("int", "double", "real") for layout in NOT_AS_C_READS]


@pytest.mark.parametrize("kind, layout", VECTOR_OUTPUTS, ids=["%s-%s" % c for c in VECTOR_OUTPUTS])
def test_an_output_array_c_cannot_write_as_it_lies_is_refused(kind, layout):
    v = getattr(t, "new_%s_array" % kind)(3)
    name = "zarn_get_array_from_%s_vector" % kind
    getattr(t, "zarn_set_%s_vector_from_array" % kind)(v, 0, VALUES)
    out = NOT_AS_C_READS[layout]([7, 7, 7], np.intc if kind == "int" else np.float64)
    if layout == "other byte order":
        with pytest.raises(TypeError, match=r"^Array must have native byteorder\.  A byte-swapped "
                                            r"array was given$"):
            getattr(t, name)(v, 0, out)
    else:
        with pytest.raises(ValueError, match=r"^in method '%s', argument 3 is an unaligned array$"
                           % name):
            getattr(t, name)(v, 0, out)
    assert out.tolist() == [7, 7, 7]  # nothing written
    getattr(t, "delete_%s_array" % kind)(v)


INT_VALUE_REFUSALS = [
    # (values, exception): nothing of the list is stored, the first value being refused or not
    ([1.5], TypeError),
    ([2.0], TypeError),  # a whole float too, as an int field refuses it
    ([3e10], TypeError),
    ([1.5, 2.9, -0.7], TypeError),
    ([1, 2.0], TypeError),
    ([np.float64(2.0)], TypeError),
    ([np.float32(1.0)], TypeError),
    (np.array([2.0]), TypeError),
    (np.array([1, 2.0], dtype=object), TypeError),
    ([1 + 0j], TypeError),
    (["1"], TypeError),
    ([None], TypeError),
    ([[1], [2, 3]], TypeError),
    ([2**31], OverflowError),
    ([0, -2**31 - 1], OverflowError),
    ([-1, 2**63], OverflowError),  # NumPy alone would make floats of them
    ([2**64], OverflowError),  # and an array of objects of this one
    ([np.int64(2**31)], OverflowError),
    ([np.uint32(2**32 - 1)], OverflowError),
    (np.array([2**40]), OverflowError),
    # 2**40 with its bytes in the other order would read as 65536, which fits
    (other_order([0, 2**40], "i8"), OverflowError),
    (unaligned([0, 2**40], "i8"), OverflowError),
]


@pytest.mark.parametrize("values, exc", INT_VALUE_REFUSALS, ids=[repr(c[0]) for c in INT_VALUE_REFUSALS])
def test_an_int_vector_takes_only_integers_of_c_int(ivec, values, exc):
    reason = "not of type 'int'" if exc is TypeError else "out of range of type 'int'"
    with pytest.raises(exc) as info:
        t.zarn_set_int_vector_from_array(ivec, 1, values)
    assert str(info.value) == ("in method 'zarn_set_int_vector_from_array', argument 3 holds a "
                               "value %s" % reason)
    assert ints(ivec, 6) == [10, 11, 12, 13, 14, 15]  # nothing written


INT_VALUES = [
    # (values, stored): integers and bools, as an int field takes them
    ([2**31 - 1, -2**31], [2**31 - 1, -2**31]),
    ([True, False, np.bool_(True)], [1, 0, 1]),
    ([np.int64(-7), np.uint8(200), np.int16(3)], [-7, 200, 3]),
    ((4, 5), [4, 5]),
    (np.array([6, 7], dtype=object), [6, 7]),
    (np.array([8, 9], dtype=np.int64), [8, 9]),
    (np.array([True, False]), [1, 0]),
    ([], []),
    (np.zeros(0), []),  # an empty array of floats holds no float
]


@pytest.mark.parametrize("values, stored", INT_VALUES, ids=[repr(c[0]) for c in INT_VALUES])
def test_an_int_vector_takes_integers_and_bools(ivec, values, stored):
    t.zarn_set_int_vector_from_array(ivec, 1, values)
    assert ints(ivec, 6) == [10] + stored + [11, 12, 13, 14, 15][len(stored):]


@pytest.mark.parametrize("value, exc", [(2.0, TypeError), (1.5, TypeError), (2**31, OverflowError),
                                        (np.float64(3.0), TypeError)])
def test_an_int_array_element_takes_only_integers_of_c_int(ivec, value, exc):
    with pytest.raises(exc, match=r"^in method 'int_array_setitem', argument 3 of type 'int'$"):
        t.int_array_setitem(ivec, 0, value)
    assert t.int_array_getitem(ivec, 0) == 10


EMPTY_ARRAYS = ["int", "intp", "double", "real", "realp", "ZARN_RESCALINGMODE", "ZARN_IMAGE",
                "ZARN_IMAGEp", "ZARN_POINTSET"]


@pytest.mark.parametrize("name", EMPTY_ARRAYS)
def test_an_array_of_no_element_holds_nothing(name):
    a = getattr(t, "new_%s_array" % name)(0)
    held = "index 0 passes the end of argument 1, which holds 0 values"
    with pytest.raises(ValueError, match="^in method '%s_array_getitem', %s$" % (name, held)):
        getattr(t, "%s_array_getitem" % name)(a, 0)
    if name in ("int", "double", "real", "ZARN_RESCALINGMODE"):
        with pytest.raises(ValueError, match="^in method '%s_array_setitem', %s$" % (name, held)):
            getattr(t, "%s_array_setitem" % name)(a, 0, 1)
    getattr(t, "delete_%s_array" % name)(a)


def test_an_empty_array_copies_nothing_and_is_no_argument():
    v = t.new_int_array(0)
    t.zarn_set_int_vector_from_array(v, 0, [])  # nothing to copy
    t.zarn_get_array_from_int_vector(v, 0, np.zeros(0, dtype=np.intc))
    for call, args in ((t.zarn_set_int_vector_from_array, (v, 0, [1])),
                       (t.zarn_get_array_from_int_vector, (v, 0, np.zeros(1, dtype=np.intc)))):
        with pytest.raises(ValueError, match=r"1 value from offset 0 passes the end of argument 1, "
                                             r"which holds 0 values$"):
            call(*args)
    pm = t.new_zarn_progressMonitor()  # a function that writes its first element is not called
    t.ZARNInitProgressMonitor(pm)
    si = t.new_zarn_simInput()
    with pytest.raises(ValueError, match=r"^in method 'ZARNValidateSimInput', argument 4 is an "
                                         r"empty array \(it holds no value\)$"):
        t.ZARNValidateSimInput(si, pm, t.ZARNUpdateProgressMonitor0_ptr, v)
    with pytest.raises(ValueError, match=r"argument 2 is an empty array"):
        t.zarn_simInput_nneighboringNode_set(si, v)
    assert t.zarn_simInput_nneighboringNode_get(si) is None
    images = t.new_ZARN_IMAGE_array(0)
    with pytest.raises(ValueError, match=r"^in method 'ZARNInitImage', argument 1 holds 1 byte, "
                                         r"less than a record$"):
        t.ZARNInitImage(images)
    t.delete_ZARN_IMAGE_array(images)
    t.delete_zarn_simInput(si)
    t.delete_zarn_progressMonitor(pm)
    t.delete_int_array(v)


def test_pyramid_output_level_flags():
    p = t.new_zarn_pyramidParameters()
    t.ZARNInitPyramidParameters(p)
    t.zarn_allocate_and_set_pyramid_outputLevelFlag(p, [0, 5, -1])
    a = np.full(3, 9, dtype=np.intc)
    t.zarn_get_pyramid_outputLevelFlag(p, a)
    assert a.tolist() == [0, 1, 1]
    # The generic getter reads every flag of the array, zero flags included.
    assert t.zarn_pyramidParameters_outputLevelFlag_get(p) == "\x00\x01\x01"
    t.zarn_allocate_and_set_pyramid_outputLevelFlag(p, np.array([1, 1], dtype=np.intc))  # replaced
    assert t.zarn_pyramidParameters_outputLevelFlag_get(p) == "\x01\x01"
    with pytest.raises(TypeError, match="Array of type 'int' required.  Array of type 'long' given"):
        t.zarn_get_pyramid_outputLevelFlag(p, np.zeros(2, dtype=np.int64))
    with pytest.raises(ValueError, match="argument 2 is a read-only array"):
        t.zarn_get_pyramid_outputLevelFlag(p, frozen(np.intc))
    t.zarn_allocate_and_set_pyramid_outputLevelFlag(p, [])
    assert t.zarn_pyramidParameters_outputLevelFlag_get(p) is None
    t.ZARNFreePyramidParameters(p)
    t.delete_zarn_pyramidParameters(p)


def test_connectivity_name_buffer():
    c = t.new_zarn_connectivity()
    t.ZARNInitConnectivity(c)
    t.zarn_allocate_and_set_connectivity_varname(c, "abc")
    assert t.zarn_connectivity_varName_get(c) == "abc"
    t.zarn_allocate_and_set_connectivity_varname(c, "n" * 300)  # cut to fit the 256 bytes
    assert t.zarn_connectivity_varName_get(c) == "n" * 255
    with pytest.raises(ValueError):
        t.zarn_allocate_and_set_connectivity_varname(None, "abc")
    t.ZARNFreeConnectivity(c)
    t.delete_zarn_connectivity(c)


def test_rows_of_a_table_of_names():
    img = make_image(2, 1, 1, [0, 1])
    names = t.zarn_image_varName_get(img)
    t.zarn_set_varname(names, 0, "facies")
    assert t.zarn_get_varname(names, 0) == "facies"
    t.zarn_set_varname(names, 0, "v" * 400)
    assert t.zarn_get_varname(names, 0) == "v" * 255
    t.zarn_set_varname(names, 0, "caf\u00e9")
    assert t.zarn_get_varname(names, 0) == "caf\u00e9"
    free_image(img)


NAME_ROWS = ["row of a table of names", "varName of a connectivity constraint"]


@pytest.mark.parametrize("name", LONG_NAMES, ids=LONG_NAME_IDS)
@pytest.mark.parametrize("where", NAME_ROWS)
def test_a_long_name_is_cut_between_characters(where, name):
    if where == NAME_ROWS[0]:
        img = make_image(2, 1, 1, [0, 1])
        t.zarn_set_varname(t.zarn_image_varName_get(img), 0, name)
        kept = t.zarn_get_varname(t.zarn_image_varName_get(img), 0)
        free_image(img)
    else:
        c = t.new_zarn_connectivity()
        t.ZARNInitConnectivity(c)
        t.zarn_allocate_and_set_connectivity_varname(c, name)
        kept = t.zarn_connectivity_varName_get(c)
        t.ZARNFreeConnectivity(c)
        t.delete_zarn_connectivity(c)
    assert kept == whole_characters(name, 255)


def test_error_and_warning_texts():
    assert t.zarn_get_error_message(1) == "ERROR 00001: memory allocation (malloc)\n"
    text = t.zarn_get_error_message(40)
    assert text.startswith("ERROR 00040: ") and text.endswith("\n")
    assert t.zarn_get_error_message(13) == "ERROR: unknown\n"
    assert t.zarn_get_warning_message(26) == t.ZARN_WARNING_MSG_00026
    assert t.zarn_get_warning_message(4) == "WARNING: unknown\n"


def test_million_value_image_in_and_out_in_one_call_each():
    nx, ny, nz, nvar = 100, 100, 50, 2
    n = nx * ny * nz
    rng = np.random.default_rng(7)
    values = rng.random((nvar, nz, ny, nx))  # variables one after another, x fastest
    img = new_image()
    assert t.ZARNMallocImage(img, n, nvar) == 0
    set_grid(t.zarn_image_grid_get(img), nx, ny, nz)
    t.zarn_image_nvar_set(img, nvar)
    t.zarn_image_nxyzv_set(img, nvar * n)
    var = t.zarn_image_var_get(img)
    t.zarn_set_real_vector_from_array(var, 0, values.ravel())
    assert reals(var, 2) == values.ravel()[:2].tolist()
    out = np.empty(nvar * n)
    t.zarn_get_array_from_real_vector(var, 0, out)
    assert np.array_equal(out.reshape(values.shape), values)
    mean = t.new_real_array(1)
    assert t.ZARNGetImageOneVarValueMean(img, 1, mean) == 0
    assert t.real_array_getitem(mean, 0) == pytest.approx(values[1].mean(), rel=1e-12)
    t.delete_real_array(mean)
    free_image(img)
