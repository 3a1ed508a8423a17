"""The array, flag and name helpers: NumPy arrays in and out in one call, flags, names, texts."""
import numpy as np
import pytest

import _tovrik as t

from tovrik_helpers import free_image, ints, make_image, new_image, reals, set_grid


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
    with pytest.raises(TypeError, match=r"^Array must have 1 dimensions\.  Given array has 2 "
                                         r"dimensions$"):
        t.zarn_set_real_vector_from_array(t.new_real_array(1), 0, np.zeros((2, 2)))
    with pytest.raises(ValueError):  # NumPy's own refusal of a value it cannot convert
        t.zarn_set_int_vector_from_array(ivec, 0, ["a"])
    assert ints(ivec, 6) == [10, 11, 12, 13, 14, 15]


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
