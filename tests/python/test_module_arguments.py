"""Arguments refused before the C function runs: the exception and its exact message, and the
values that are accepted in their place."""
import numpy as np
import pytest

import _tovrik as t

from tovrik_helpers import free_image, ints, new_image, real_array, set_grid


@pytest.fixture
def rec():
    """One record of each kind the cases need, released afterwards."""
    r = {"grid": t.new_zarn_grid(), "pm": t.new_zarn_progressMonitor(),
         "block": t.new_zarn_blockData(), "err": t.new_int_array(1), "img": new_image()}
    t.ZARNInitProgressMonitor(r["pm"])
    t.ZARNInitBlockData(r["block"])
    assert t.ZARNMallocImage(r["img"], 4, 2) == 0
    t.zarn_image_nvar_set(r["img"], 2)
    t.zarn_image_nxyzv_set(r["img"], 8)
    set_grid(t.zarn_image_grid_get(r["img"]), 4, 1, 1)
    yield r
    t.delete_zarn_grid(r["grid"])
    t.delete_zarn_progressMonitor(r["pm"])
    t.delete_zarn_blockData(r["block"])
    t.delete_int_array(r["err"])
    free_image(r["img"])


def in_method(entry, arg, ctype):
    return "in method '%s', argument %d of type '%s'" % (entry, arg, ctype)


CASES = [
    # (entry, arguments (callables of the fixture give records), exception, message)
    ("zarn_grid_nx_set", lambda r: (r["grid"], 2147483648), OverflowError,
     in_method("zarn_grid_nx_set", 2, "int")),
    ("zarn_grid_nx_set", lambda r: (r["grid"], 1.5), TypeError,
     in_method("zarn_grid_nx_set", 2, "int")),
    ("zarn_grid_sx_set", lambda r: (r["grid"], "1"), TypeError,
     in_method("zarn_grid_sx_set", 2, "real")),
    ("zarn_grid_nx_get", lambda r: (r["img"],), TypeError,
     in_method("zarn_grid_nx_get", 1, "struct zarn_grid *")),
    ("zarn_grid_nx_get", lambda r: (None,), ValueError,
     "invalid null reference " + in_method("zarn_grid_nx_get", 1, "struct zarn_grid *")),
    ("zarn_image_var_get", lambda r: (None,), ValueError,
     "invalid null reference " + in_method("zarn_image_var_get", 1, "struct zarn_image *")),
    ("zarn_progressMonitor_abortedJobFlag_set", lambda r: (r["pm"], 200), OverflowError,
     in_method("zarn_progressMonitor_abortedJobFlag_set", 2, "BOOLEAN")),
    ("zarn_progressMonitor_abortedJobFlag_set", lambda r: (r["pm"], "ab"), TypeError,
     in_method("zarn_progressMonitor_abortedJobFlag_set", 2, "BOOLEAN")),
    ("zarn_progressMonitor_progressName_set", lambda r: (r["pm"], "x" * 32), TypeError,
     in_method("zarn_progressMonitor_progressName_set", 2, "char [32]")),
    ("zarn_progressMonitor_warningNumberList_set", lambda r: (r["pm"], None), ValueError,
     "invalid null reference in variable 'warningNumberList' of type 'int [256]'"),
    ("ZARNValidateBlockData",
     lambda r: (r["block"], r["pm"], t.ZARNUpdateProgressMonitor2, r["err"]), TypeError,
     in_method("ZARNValidateBlockData", 3, "int (*)(ZARN_PROGRESSMONITOR *)")),
    ("ZARNValidateBlockData", lambda r: (r["block"], r["pm"], None), TypeError,
     "ZARNValidateBlockData expected 4 arguments, got 3"),
    ("ZARNCopyGrid", lambda r: (r["grid"],), TypeError, "ZARNCopyGrid expected 2 arguments, got 1"),
    ("ZARNInitGrid", lambda r: (), TypeError, "ZARNInitGrid() takes exactly one argument (0 given)"),
    ("new_int_array", lambda r: (-1,), OverflowError, in_method("new_int_array", 1, "size_t")),
    ("new_int_array", lambda r: (2.0,), TypeError, in_method("new_int_array", 1, "size_t")),
    ("real_array_getitem", lambda r: (None, 0), ValueError,
     "invalid null reference " + in_method("real_array_getitem", 1, "real *")),
    ("int_array_setitem", lambda r: (None, 0, 1), ValueError,
     "invalid null reference " + in_method("int_array_setitem", 1, "int *")),
    ("ZARN_IMAGEp_array_getitem", lambda r: (None, 0), ValueError,
     "invalid null reference " + in_method("ZARN_IMAGEp_array_getitem", 1, "ZARN_IMAGE **")),
    ("ZARN_IMAGE_array_setitem", lambda r: (t.new_ZARN_IMAGE_array(1), 0, None), ValueError,
     "invalid null reference " + in_method("ZARN_IMAGE_array_setitem", 3, "ZARN_IMAGE")),
    ("malloc_ZARN_IMAGE", lambda r: (1, 2), TypeError,
     "malloc_ZARN_IMAGE expected at most 1 arguments, got 2"),
    ("calloc_ZARN_IMAGE", lambda r: (1, 2, 3), TypeError,
     "calloc_ZARN_IMAGE expected at most 2 arguments, got 3"),
    ("ZARNGetImageVarVectorMissing", lambda r: (r["img"], "ab", r["err"]), TypeError,
     in_method("ZARNGetImageVarVectorMissing", 2, "BOOLEAN *")),
    ("ZARNGetImageVarVectorMissing", lambda r: (r["img"], np.zeros(2, np.int32), r["err"]),
     TypeError, in_method("ZARNGetImageVarVectorMissing", 2, "BOOLEAN *")),
    ("ZARNGetImageVarVectorMissing", lambda r: (r["img"], np.zeros(3, np.int8), r["err"]),
     ValueError, "in method 'ZARNGetImageVarVectorMissing', argument 2 holds fewer flags than the "
     "grid has nodes"),
    ("fclose", lambda r: (None,), ValueError,
     "invalid null reference " + in_method("fclose", 1, "FILE *")),
    ("zarn_set_int_vector_from_array", lambda r: (r["err"], "0", [1]), TypeError,
     in_method("zarn_set_int_vector_from_array", 2, "int")),
    ("zarn_simInput_simName_set", lambda r: (r["img"], "sim"), TypeError,
     in_method("zarn_simInput_simName_set", 1, "struct zarn_simInput *")),
    ("zarn_simInput_consoleAppFlag_set", lambda r: (None, 1), ValueError,
     "invalid null reference " + in_method("zarn_simInput_consoleAppFlag_set", 1,
                                           "struct zarn_simInput *")),
    ("zarn_XSubSimInput_nvar_get", lambda r: (None,), ValueError,
     "invalid null reference " + in_method("zarn_XSubSimInput_nvar_get", 1,
                                           "struct zarn_XSubSimInput *")),
    ("zarn_XSimInput_consoleAppFlag_set", lambda r: (None, 1), ValueError,
     "invalid null reference " + in_method("zarn_XSimInput_consoleAppFlag_set", 1,
                                           "struct zarn_XSimInput *")),
    ("zarn_simOutput_nreal_get", lambda r: (None,), ValueError,
     "invalid null reference " + in_method("zarn_simOutput_nreal_get", 1,
                                           "struct zarn_simOutput *")),
    ("zarn_XSectionParameters_nsection_get", lambda r: (r["grid"],), TypeError,
     in_method("zarn_XSectionParameters_nsection_get", 1, "struct zarn_XSectionParameters *")),
    ("malloc_ZARN_SIMINPUT", lambda r: (1, 2), TypeError,
     "malloc_ZARN_SIMINPUT expected at most 1 arguments, got 2"),
    ("ZARN_SIMINPUTp_value", lambda r: (None,), ValueError,
     "invalid null reference " + in_method("ZARN_SIMINPUTp_value", 1, "ZARN_SIMINPUT **")),
    ("ZARN_XSIMINPUTp_assign", lambda r: (r["grid"], None), TypeError,
     in_method("ZARN_XSIMINPUTp_assign", 1, "ZARN_XSIMINPUT **")),
]


@pytest.mark.parametrize("entry, args, exc, message", CASES,
                         ids=["%s-%d" % (c[0], i) for i, c in enumerate(CASES)])
def test_refused_argument(rec, entry, args, exc, message):
    with pytest.raises(exc) as info:
        getattr(t, entry)(*args(rec))
    assert str(info.value).endswith(message)  # the interpreter prefixes its own messages


def test_boolean_field_of_the_input_record():
    si = t.new_zarn_simInput()
    assert t.zarn_simInput_consoleAppFlag_get(si) == 0  # a zeroed flag reads false
    # 0 and 1 as ints, bools, NumPy integers or the one-character str of that byte
    for value, stored in ((1, 1), (True, 1), (0, 0), (False, 0), ("\x01", 1), ("\x00", 0),
                          (np.int64(1), 1), (np.uint8(0), 0), (np.bool_(True), 1), (np.bool_(False), 0)):
        t.zarn_simInput_consoleAppFlag_set(si, 1 - stored)
        t.zarn_simInput_consoleAppFlag_set(si, value)
        got = t.zarn_simInput_consoleAppFlag_get(si)
        assert got == stored and type(got) is int
    # anything else is refused and leaves the flag as it was; the str "1" is the byte 49
    for value, exc in ((200, OverflowError), (2, OverflowError), (-1, OverflowError),
                       ("1", OverflowError), (np.int32(2), OverflowError), ("\x01\x01", TypeError),
                       ("", TypeError), ("\u00e9", TypeError), (1.0, TypeError), (np.float64(1.0), TypeError)):
        with pytest.raises(exc, match=in_method("zarn_simInput_consoleAppFlag_set", 2, "BOOLEAN")):
            t.zarn_simInput_consoleAppFlag_set(si, value)
        assert t.zarn_simInput_consoleAppFlag_get(si) == 0
    t.delete_zarn_simInput(si)


def test_codes_come_back_as_ints(rec):
    # A library failure is a return code, never an exception.
    assert t.ZARNValidateBlockData(rec["block"], rec["pm"], t.ZARNUpdateProgressMonitor0_ptr,
                                   rec["err"]) == 0
    assert t.ZARNValidateBlockData(rec["block"], rec["pm"], None, rec["err"]) == 0
    assert t.ZARNGetImageVarVectorMissing(rec["img"], None, rec["err"]) == -20
    assert t.fopen("/nonexistent-folder/file", "r") is None


def test_char_and_boolean_conversions(rec):
    pm = rec["pm"]
    for value in (1, True):
        t.zarn_progressMonitor_abortedJobFlag_set(pm, 0)
        t.zarn_progressMonitor_abortedJobFlag_set(pm, value)
        assert t.zarn_progressMonitor_abortedJobFlag_get(pm) == 1
    t.zarn_progressMonitor_progressName_set(pm, "y" * 31)
    assert t.zarn_progressMonitor_progressName_get(pm) == "y" * 31
    t.zarn_progressMonitor_progressName_set(pm, "ab")
    assert t.zarn_progressMonitor_progressName_get(pm) == "ab"  # the rest is zero-filled


def test_cvar_stdout_is_read_only():
    assert "FILE" in repr(t.cvar.stdout)
    with pytest.raises(AttributeError, match=r"^Variable stdout is read-only\.$"):
        t.cvar.stdout = None
    with pytest.raises(AttributeError, match=r"^Unknown C global variable 'other'$"):
        t.cvar.other


def test_flags_written_into_a_numpy_buffer(rec):
    img = rec["img"]
    var = t.zarn_image_var_get(img)
    t.zarn_set_real_vector_from_array(var, 0, [1, 2, 3, 4, 5, t.ZARN_MISSING_VALUE, 7, 8])
    for dtype in (np.int8, np.uint8, np.bool_):
        flags = np.full(4, 7, dtype=dtype)
        assert t.ZARNGetImageVarVectorMissing(img, flags, rec["err"]) == 0
        assert flags.astype(int).tolist() == [0, 1, 0, 0]
        assert t.int_array_getitem(rec["err"], 0) == 1
    with pytest.raises(TypeError):  # a read-only array is not a writable buffer
        ro = np.zeros(4, np.int8)
        ro.flags.writeable = False
        t.ZARNGetImageVarVectorMissing(img, ro, rec["err"])


def test_failed_allocations_give_none():
    # calloc refuses the size: None, which every typed-array helper then refuses.
    assert t.new_int_array(2 ** 62) is None
    assert t.malloc_ZARN_IMAGE(2 ** 62) is None
    assert t.calloc_ZARN_IMAGE(2 ** 40, 2 ** 40) is None
    p = t.malloc_ZARN_IMAGE()
    assert t.realloc_ZARN_IMAGE(p, 2 ** 62) is None  # p is still valid
    t.free_ZARN_IMAGE(p)
    with pytest.raises(ValueError):
        t.int_array_getitem(t.new_int_array(2 ** 62), 0)


def test_kmeans_mask_is_a_flag_buffer():
    x = t.new_realp_array(1)
    t.realp_array_setitem(x, 0, real_array([0.0, 1.0, 2.0, 10.0, 11.0, 12.0]))
    centre = t.new_realp_array(1)
    t.realp_array_setitem(centre, 0, real_array([0.0, 1.0]))
    label, size, inertia = t.new_int_array(6), t.new_int_array(2), t.new_real_array(1)

    def kmeans(mask):
        return t.ZARNOMPKMeans(6, 1, 2, 0, x, mask, None, centre, None, label, size, inertia,
                               1e-8, 50, 0, 1, None, 2)

    assert kmeans(np.array([1, 1, 1, 1, 1, 0], dtype=np.int8)) == 0
    assert ints(size, 2) == [3, 2]  # the last point is left out
    with pytest.raises(ValueError, match="argument 6 holds fewer flags than there are points"):
        kmeans(np.ones(5, dtype=np.bool_))
    with pytest.raises(TypeError, match=r"argument 6 of type 'BOOLEAN \*'"):
        kmeans("\x01" * 6)
    for a in (t.realp_array_getitem(x, 0), t.realp_array_getitem(centre, 0), inertia):
        t.delete_real_array(a)
    for a in (x, centre):
        t.delete_realp_array(a)
    t.delete_int_array(label)
    t.delete_int_array(size)
