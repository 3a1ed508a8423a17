"""The flag and name helpers of the simulation and cross-section input records, and the pointer
cells through which a new input comes back."""
import numpy as np
import pytest

import _tovrik as t

from tovrik_helpers import LONG_NAME_IDS, LONG_NAMES, NOT_AS_C_READS, whole_characters


def new_record(tag):
    """A record of struct tag tag, every field 0 or NULL."""
    return getattr(t, "new_" + tag)()


FLAG_HELPERS = [
    # (allocating helper, reading helper, struct tag, field)
    ("zarn_allocate_and_set_outputVarFlag", "zarn_get_outputVarFlag", "zarn_simInput",
     "outputVarFlag"),
    ("zarn_x_allocate_and_set_outputVarFlag", "zarn_x_get_outputVarFlag", "zarn_XSimInput",
     "outputVarFlag"),
    ("zarn_allocate_and_set_simGridAsTiFlag", "zarn_get_simGridAsTiFlag", "zarn_simInput",
     "simGridAsTiFlag"),
    ("zarn_xsub_allocate_and_set_simGridAsTiFlag", "zarn_xsub_get_simGridAsTiFlag",
     "zarn_XSubSimInput", "simGridAsTiFlag"),
    ("zarn_allocate_and_set_relativeDistanceFlag", "zarn_get_relativeDistanceFlag",
     "zarn_simInput", "relativeDistanceFlag"),
    ("zarn_x_allocate_and_set_relativeDistanceFlag", "zarn_x_get_relativeDistanceFlag",
     "zarn_XSimInput", "relativeDistanceFlag"),
]


@pytest.mark.parametrize("set_name, get_name, tag, field", FLAG_HELPERS,
                         ids=[c[0] for c in FLAG_HELPERS])
def test_flag_arrays_in_and_out(set_name, get_name, tag, field):
    set_flags, get_flags = getattr(t, set_name), getattr(t, get_name)
    as_text = getattr(t, "%s_%s_get" % (tag, field))
    rec = new_record(tag)
    set_flags(rec, [0, 5, -1])  # any non-zero value is true; a list is a converted input
    a = np.full(3, 9, dtype=np.intc)
    get_flags(rec, a)
    assert a.tolist() == [0, 1, 1]
    assert as_text(rec) == "\x00\x01\x01"  # read as text, every flag of the array
    set_flags(rec, np.array([1, 0, 1, 1], dtype=np.int8))  # replaced, from a converted copy
    b = np.zeros(4, dtype=np.intc)
    get_flags(rec, b)
    assert b.tolist() == [1, 0, 1, 1]
    assert as_text(rec) == "\x01\x00\x01\x01"

    wrong = np.full(4, 7, dtype=np.int64)
    with pytest.raises(TypeError, match="Array of type 'int' required.  Array of type 'long' given"):
        get_flags(rec, wrong)
    assert wrong.tolist() == [7] * 4  # nothing written
    with pytest.raises(TypeError, match="Array of type 'int' required.  A 'list' was given"):
        get_flags(rec, [0, 0])
    frozen = np.full(4, 7, dtype=np.intc)
    frozen.flags.writeable = False
    for read_only in (frozen, np.frombuffer(np.full(4, 7, dtype=np.intc).tobytes(), dtype=np.intc)):
        with pytest.raises(ValueError, match=r"^in method '%s', argument 2 is a read-only array$"
                           % get_name):
            get_flags(rec, read_only)
        assert read_only.tolist() == [7] * 4  # nothing written
    for fn, arg in ((set_flags, [1]), (get_flags, b)):
        with pytest.raises(ValueError, match="invalid null reference in method '%s', argument 1"
                           % fn.__name__):
            fn(None, arg)

    set_flags(rec, [])  # no flags: the field is released and left NULL
    assert as_text(rec) is None
    getattr(t, "delete_" + tag)(rec)


# Every flag helper pair: those of the input records and that of the pyramid parameters.
ALL_FLAG_HELPERS = FLAG_HELPERS + [
    ("zarn_allocate_and_set_pyramid_outputLevelFlag", "zarn_get_pyramid_outputLevelFlag",
     "zarn_pyramidParameters", "outputLevelFlag"),
]

FLAG_INPUTS = [
    # (allocating helper, reading helper, struct tag, dtype of the flags, how their bytes lie)
    (set_name, get_name, tag, dtype, layout)
    for set_name, get_name, tag, _ in ALL_FLAG_HELPERS
    for dtype in ("f8", "i4", "f4", "i8")
    for layout in NOT_AS_C_READS
]


@pytest.mark.parametrize("set_name, get_name, tag, dtype, layout", FLAG_INPUTS,
                         ids=["%s-%s-%s" % (c[0], c[3], c[4]) for c in FLAG_INPUTS])
def test_flags_are_the_values_an_array_holds(set_name, get_name, tag, dtype, layout):
    set_flags, get_flags = getattr(t, set_name), getattr(t, get_name)
    rec = new_record(tag)
    set_flags(rec, [1, 1, 1, 1])
    values = NOT_AS_C_READS[layout]([0, 1, -2, 0], dtype)
    if dtype.startswith("f"):
        with pytest.raises(TypeError) as info:
            set_flags(rec, values)  # floats, whatever their byte order
        assert str(info.value) == ("Cannot cast array data from %r to dtype('int32') according "
                                   "to the rule 'safe'" % values.dtype)
        stored = [1, 1, 1, 1]
    else:
        set_flags(rec, values)
        stored = [0, 1, 1, 0]
    out = np.full(4, 9, dtype=np.intc)
    get_flags(rec, out)
    assert out.tolist() == stored
    if dtype == "i8":
        # 2**32 with its bytes in the other order would read as 16777216, which fits C int
        with pytest.raises(OverflowError, match=r"^in method '%s', argument 2 holds a value out "
                                                r"of range of type 'int'$" % set_name):
            set_flags(rec, NOT_AS_C_READS[layout]([0, 2**32], "i8"))
        get_flags(rec, out)
        assert out.tolist() == stored  # the flags kept
    set_flags(rec, [])
    getattr(t, "delete_" + tag)(rec)


FLAG_OUTPUTS = [(set_name, get_name, tag, layout) for set_name, get_name, tag, _ in ALL_FLAG_HELPERS
                for layout in NOT_AS_C_READS]


@pytest.mark.parametrize("set_name, get_name, tag, layout", FLAG_OUTPUTS,
                         ids=["%s-%s" % (c[1], c[3]) for c in FLAG_OUTPUTS])
def test_a_flag_output_c_cannot_write_as_it_lies_is_refused(set_name, get_name, tag, layout):
    rec = new_record(tag)
    getattr(t, set_name)(rec, [1, 0, 1])
    out = NOT_AS_C_READS[layout]([7, 7, 7], np.intc)
    if layout == "other byte order":
        with pytest.raises(TypeError, match=r"^Array must have native byteorder\.  A byte-swapped "
                                            r"array was given$"):
            getattr(t, get_name)(rec, out)
    else:
        with pytest.raises(ValueError, match=r"^in method '%s', argument 2 is an unaligned array$"
                           % get_name):
            getattr(t, get_name)(rec, out)
    assert out.tolist() == [7, 7, 7]  # nothing written
    getattr(t, set_name)(rec, [])
    getattr(t, "delete_" + tag)(rec)


NAME_HELPERS = [
    # (helper, struct tag, field, bytes of the buffer)
    ("zarn_allocate_and_set_simname", "zarn_simInput", "simName", 256),
    ("zarn_x_allocate_and_set_simname", "zarn_XSimInput", "simName", 256),
    ("zarn_allocate_and_set_outputReportFileName", "zarn_simInput", "outputReportFileName", 512),
    ("zarn_x_allocate_and_set_outputReportFileName", "zarn_XSimInput", "outputReportFileName",
     512),
]


@pytest.mark.parametrize("helper, tag, field, size", NAME_HELPERS, ids=[c[0] for c in NAME_HELPERS])
def test_name_buffers(helper, tag, field, size):
    set_name = getattr(t, helper)
    get_text = getattr(t, "%s_%s_get" % (tag, field))
    rec = new_record(tag)
    set_name(rec, "abc")
    assert get_text(rec) == "abc"
    set_name(rec, "sim_\u00e9")  # UTF-8 bytes
    assert get_text(rec) == "sim_\u00e9"
    set_name(rec, "n" * (size + 40))  # cut to fit the buffer and its terminating zero
    assert get_text(rec) == "n" * (size - 1)
    set_name(rec, "x" * (size - 1))  # the longest name that fits
    assert get_text(rec) == "x" * (size - 1)
    set_name(rec, None)  # no name: the field keeps its text
    assert get_text(rec) == "x" * (size - 1)
    with pytest.raises(ValueError, match="invalid null reference in method '%s', argument 1"
                       % helper):
        set_name(None, "abc")
    getattr(t, "%s_%s_set" % (tag, field))(rec, None)  # releases the buffer
    getattr(t, "delete_" + tag)(rec)


@pytest.mark.parametrize("name", LONG_NAMES, ids=LONG_NAME_IDS)
@pytest.mark.parametrize("helper, tag, field, size", NAME_HELPERS, ids=[c[0] for c in NAME_HELPERS])
def test_a_long_name_is_cut_between_characters(helper, tag, field, size, name):
    rec = new_record(tag)
    getattr(t, helper)(rec, name)
    assert getattr(t, "%s_%s_get" % (tag, field))(rec) == whole_characters(name, size - 1)
    getattr(t, "%s_%s_set" % (tag, field))(rec, None)  # releases the buffer
    getattr(t, "delete_" + tag)(rec)


def printed_input(tmp_path, si):
    path = tmp_path / "input.txt"
    f = t.fopen(str(path), "w")
    assert t.ZARNPrintSimInput(si, "", f) == 0
    t.fclose(f)
    return path.read_text()


def test_the_library_reads_what_the_helpers_write(tmp_path):
    si = t.new_zarn_simInput()
    assert t.ZARNInitSimInput(si) == 0
    t.zarn_simInput_nvar_set(si, 3)
    t.zarn_simInput_ntrainImage_set(si, 2)
    t.zarn_allocate_and_set_simname(si, "run1")
    t.zarn_allocate_and_set_outputVarFlag(si, np.array([1, 0, 1], dtype=np.intc))
    t.zarn_allocate_and_set_simGridAsTiFlag(si, [0, 1])
    t.zarn_allocate_and_set_relativeDistanceFlag(si, [True, False, False])
    t.zarn_allocate_and_set_outputReportFileName(si, "report.txt")
    t.zarn_simInput_outputReportFlag_set(si, 1)
    text = printed_input(tmp_path, si)
    for line in ("simName: run1", "   outputVarFlag for variable   0: 1",
                 "   outputVarFlag for variable   1: 0", "   outputVarFlag for variable   2: 1",
                 "simGridAsTiFlag   0: 0", "simGridAsTiFlag   1: 1",
                 "   relativeDistanceFlag for variable    0 : 1",
                 "   relativeDistanceFlag for variable    1 : 0"):
        assert line + "\n" in text, line
    assert "report.txt" in text
    t.ZARNFreeSimInput(si)  # releases what the helpers allocated
    t.delete_zarn_simInput(si)


CELLS = [("ZARN_SIMINPUT", "zarn_simInput"), ("ZARN_XSIMINPUT", "zarn_XSimInput")]


@pytest.mark.parametrize("type_name, tag", CELLS, ids=[c[0] for c in CELLS])
def test_pointer_cells(type_name, tag):
    def entry(fmt):
        return getattr(t, fmt % type_name)

    rec = new_record(tag)
    getattr(t, tag + "_seed_set")(rec, 17)
    cell = entry("new_%sp")()
    assert "%s **" % ("struct " + tag) in repr(cell) and not cell.own()
    assert entry("%sp_value")(cell) is None  # a new cell holds NULL
    assert entry("%sp_assign")(cell, rec) is None
    held = entry("%sp_value")(cell)
    assert not (held.this.own() if hasattr(held, "this") else held.own())  # not owned
    assert getattr(t, tag + "_seed_get")(held) == 17  # the same record, not a copy
    getattr(t, tag + "_seed_set")(held, 18)
    assert getattr(t, tag + "_seed_get")(rec) == 18
    entry("delete_%sp")(cell)  # the cell only: the record stays

    copy = entry("copy_%sp")(rec)
    assert getattr(t, tag + "_seed_get")(entry("%sp_value")(copy)) == 18
    entry("%sp_assign")(copy, None)
    assert entry("%sp_value")(copy) is None
    entry("delete_%sp")(copy)
    for fmt, args in (("%sp_value", ()), ("%sp_assign", (rec,)), ("delete_%sp", ())):
        name = fmt % type_name
        with pytest.raises(ValueError, match="invalid null reference in method '%s', argument 1"
                           % name):
            getattr(t, name)(None, *args)
    cell, img = entry("new_%sp")(), t.new_zarn_image()
    with pytest.raises(TypeError, match="in method '%s', argument 2" % (type_name + "p_assign")):
        entry("%sp_assign")(cell, img)  # no conversion between record types
    entry("delete_%sp")(cell)
    t.delete_zarn_image(img)
    getattr(t, "delete_" + tag)(rec)


def test_allocators_of_the_input_records():
    p = t.malloc_ZARN_SIMINPUT()  # one record of sizeof_ZARN_SIMINPUT bytes, owned by the caller
    assert not p.own()
    assert t.ZARNInitSimInput(p) == 0
    t.zarn_simInput_nrealization_set(p, 5)
    p = t.realloc_ZARN_SIMINPUT(p, 3)  # three records, the first one kept
    assert t.zarn_simInput_nrealization_get(p) == 5
    t.free_ZARN_SIMINPUT(p)
    for name, getter in (("ZARN_XSIMINPUT", "zarn_XSimInput_nvar_get"),
                         ("ZARN_XSUBSIMINPUT", "zarn_XSubSimInput_nvar_get"),
                         ("ZARN_XSECTIONPARAMETERS", "zarn_XSectionParameters_nsection_get")):
        q = getattr(t, "calloc_" + name)(2)  # two zero-filled records
        assert getattr(t, getter)(q) == 0
        getattr(t, "free_" + name)(q)


def filled(kind, values):
    """A typed array of kind ("int", "double" or "real") holding values, owned by the caller."""
    a = getattr(t, "new_%s_array" % kind)(len(values))
    getattr(t, "zarn_set_%s_vector_from_array" % kind)(a, 0, values)
    return a


def malloc_image(nx, ny, nz, values, name):
    """A one-variable image allocated with the module's allocator, so that the input owns it."""
    img = t.malloc_ZARN_IMAGE()
    t.ZARNInitImage(img)
    n = nx * ny * nz
    assert t.ZARNMallocImage(img, n, 1) == 0
    g = t.zarn_image_grid_get(img)
    for field, value in (("nx", nx), ("ny", ny), ("nz", nz), ("sx", 1.0), ("sy", 1.0),
                         ("sz", 1.0), ("nxy", nx * ny), ("nxyz", n)):
        getattr(t, "zarn_grid_%s_set" % field)(g, value)
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, n)
    t.zarn_set_varname(t.zarn_image_varName_get(img), 0, name)
    t.zarn_set_real_vector_from_array(t.zarn_image_var_get(img), 0, values)
    return img


def record_array(name, init):
    """A typed array of one record of type name, cleared by its Init function."""
    a = getattr(t, "new_%s_array" % name)(1)
    init(a)
    return a


def test_an_input_built_from_python_validates():
    # Everything the input points to comes from the module's allocators, typed arrays and
    # helpers, so that the library's Free function releases it all.
    si = t.malloc_ZARN_SIMINPUT()
    assert t.ZARNInitSimInput(si) == 0

    def put(field, value):
        getattr(t, "zarn_simInput_%s_set" % field)(si, value)

    t.zarn_allocate_and_set_simname(si, "sim")
    put("simImage", malloc_image(5, 4, 1, [t.ZARN_MISSING_VALUE] * 20, "v0"))
    put("nvar", 1)
    t.zarn_allocate_and_set_outputVarFlag(si, [1])
    put("outputSimJob", t.OUTPUT_SIM_NO_FILE)
    put("ntrainImage", 1)
    t.zarn_allocate_and_set_simGridAsTiFlag(si, [0])
    ti = malloc_image(8, 6, 1, [i % 3 for i in range(48)], "v0")
    tis = t.new_ZARN_IMAGE_array(1)
    t.ZARN_IMAGE_array_setitem(tis, 0, ti)  # the element takes over the members of ti
    t.free_ZARN_IMAGE(ti)
    put("trainImage", tis)
    snp = record_array("ZARN_SEARCHNEIGHBORHOODPARAMETERS", t.ZARNInitSearchNeighborhoodParameters)
    t.zarn_searchNeighborhoodParameters_radiusMode_set(snp, t.SEARCHNEIGHBORHOOD_RADIUS_MANUAL)
    t.zarn_searchNeighborhoodParameters_rx_set(snp, 2.0)
    t.zarn_searchNeighborhoodParameters_ry_set(snp, 2.0)
    put("searchNeighborhoodParameters", snp)
    for field, kind, value in (
            ("nneighboringNode", "int", 12), ("maxPropInequalityNode", "double", 0.25),
            ("neighboringNodeDensity", "double", 1.0), ("rescalingTargetMin", "real", 0.0),
            ("rescalingTargetMax", "real", 0.0), ("rescalingTargetMean", "real", 0.0),
            ("rescalingTargetLength", "real", 0.0), ("distanceType", "int", 0),
            ("powerLpDistance", "double", 1.0), ("powerLpDistanceInv", "double", 1.0),
            ("conditioningWeightFactor", "real", 1.0), ("distanceThreshold", "real", 0.05),
            ("maxScanFraction", "double", 0.5)):
        put(field, filled(kind, [value]))
    put("rescalingMode", t.new_ZARN_RESCALINGMODE_array(1))  # zero-filled: RESCALING_NONE
    t.zarn_allocate_and_set_relativeDistanceFlag(si, [0])
    sap = t.malloc_ZARN_SIMANDPATHPARAMETERS()
    t.ZARNInitSimAndPathParameters(sap)
    put("simAndPathParameters", sap)
    pgp = t.malloc_ZARN_PYRAMIDGENERALPARAMETERS()
    t.ZARNInitPyramidGeneralParameters(pgp)
    put("pyramidGeneralParameters", pgp)
    put("softProbability", record_array("ZARN_SOFTPROBABILITY", t.ZARNInitSoftProbability))
    put("connectivity", record_array("ZARN_CONNECTIVITY", t.ZARNInitConnectivity))
    put("blockData", record_array("ZARN_BLOCKDATA", t.ZARNInitBlockData))
    put("pyramidParameters", record_array("ZARN_PYRAMIDPARAMETERS", t.ZARNInitPyramidParameters))
    put("seed", 444)
    put("seedIncrement", 1)
    put("nrealization", 1)

    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    err = t.new_int_array(1)
    assert t.ZARNValidateSimInput(si, pm, t.ZARNUpdateProgressMonitor0_ptr, err) == 0
    assert t.int_array_getitem(err, 0) == 0
    t.zarn_allocate_and_set_outputVarFlag(si, [])  # the flags are gone: refused
    assert t.ZARNValidateSimInput(si, pm, t.ZARNUpdateProgressMonitor0_ptr, err) == 0
    assert t.int_array_getitem(err, 0) == -20
    t.delete_int_array(err)
    t.delete_zarn_progressMonitor(pm)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
