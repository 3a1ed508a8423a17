"""Every refusal of a validation, a run or an exporter offered to Python comes with a UserWarning
naming the field whose check failed and what it held, as the library recorded it at the check;
the code stays the library's. Two faults in one record name the one the validation meets
first."""
import os
import warnings

import numpy as np
import pytest

import _tovrik as t
from tovrik_helpers import (load_example, moved, point_set, section_xsim_input, set_grid, small_pyramid_input,
                            typed_array)


def small_sim_input():
    """The simulation example's input on a 12 x 10 grid, one realization, no data."""
    ex = load_example("simulation_example")
    ex.NX, ex.NY, ex.NREAL = 12, 10, 1
    return ex, ex.build_input(ex.channel_image(20, 20), np.full((10, 12), t.ZARN_MISSING_VALUE))


def free_sim_input(si):
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)


def calls(fn, *args):
    """The result of fn(*args) and the texts of the UserWarnings it gave."""
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        ret = fn(*args)
    return ret, [str(w.message) for w in seen if issubclass(w.category, UserWarning)]


class Unset:
    """Within the block, field of record (getter and setter prefix such as zarn_simInput) is
    None; the value it held is put back after."""

    def __init__(self, prefix, record, field):
        self.get = getattr(t, "%s_%s_get" % (prefix, field))
        self.set = getattr(t, "%s_%s_set" % (prefix, field))
        self.record = record

    def __enter__(self):
        self.kept = self.get(self.record)
        self.set(self.record, None)

    def __exit__(self, *exc):
        self.set(self.record, self.kept)


def verdict(validate, *records):
    """Result, input error and warnings of a validation of records with a monitor of its own."""
    err = t.new_int_array(1)
    pm = monitor()
    try:
        ret, said = calls(validate, *(records + (pm, t.ZARNUpdateProgressMonitor0_ptr, err)))
        return ret, t.int_array_getitem(err, 0), said
    finally:
        t.delete_int_array(err)
        t.delete_zarn_progressMonitor(pm)


def monitor():
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    return pm


def run(entry, record, kind, *report):
    """Code and warnings of a run of entry on record (a report argument after the output record
    when given), with an output record of the kind ("SimOutput", "XSimOutput") and a monitor."""
    out = getattr(t, "malloc_ZARN_" + kind.upper())()
    getattr(t, "ZARNInit" + kind)(out)
    pm = monitor()
    try:
        return calls(entry, *((record, out) + report + (pm, t.ZARNUpdateProgressMonitor0_ptr, 2)))
    finally:
        getattr(t, "ZARNFree" + kind)(out)
        getattr(t, "free_ZARN_" + kind.upper())(out)
        t.delete_zarn_progressMonitor(pm)


# The 25 fields of the simulation input that every run needs, in the order of the validation.
SIM_REQUIRED = ["simImage", "outputVarFlag", "simGridAsTiFlag", "trainImage", "distanceType",
                "relativeDistanceFlag", "powerLpDistance", "powerLpDistanceInv", "searchNeighborhoodParameters",
                "nneighboringNode", "maxPropInequalityNode", "neighboringNodeDensity", "rescalingMode",
                "rescalingTargetMin", "rescalingTargetMax", "rescalingTargetLength", "conditioningWeightFactor",
                "distanceThreshold", "simAndPathParameters", "softProbability", "connectivity", "blockData",
                "maxScanFraction", "pyramidGeneralParameters", "pyramidParameters"]


@pytest.fixture(scope="module")
def sim_input():
    ex, si = small_sim_input()
    yield si
    free_sim_input(si)


def test_the_fixture_runs_without_a_word(sim_input):
    ret, err, said = verdict(t.ZARNValidateSimInput, sim_input)
    assert (ret, err, said) == (0, 0, [])
    code, said = run(t.ZARNOMPSim, sim_input, "SimOutput")
    assert (code, said) == (0, [])


@pytest.mark.parametrize("field", SIM_REQUIRED)
def test_a_simulation_input_missing_one_field_is_told_which(sim_input, field):
    with Unset("zarn_simInput", sim_input, field):
        ret, err, said = verdict(t.ZARNValidateSimInput, sim_input)
        assert (ret, err) == (0, -20)
        assert said == ["ZARNValidateSimInput: code -20: zarn_simInput.%s is not set (NULL)" % field]
        code, said = run(t.ZARNOMPSim, sim_input, "SimOutput")
        assert code == -20
        assert said == ["ZARNOMPSim: code -20: zarn_simInput.%s is not set (NULL)" % field]


# Fields needed only by a setting: (what, the setting, which gives the field it needs, code).
def mean_length(si):
    t.zarn_set_int_vector_from_array(t.zarn_simInput_distanceType_get(si), 0, [1])
    t.ZARN_RESCALINGMODE_array_setitem(t.zarn_simInput_rescalingMode_get(si), 0, t.RESCALING_MEAN_LENGTH)
    t.zarn_set_real_vector_from_array(t.zarn_simInput_rescalingTargetLength_get(si), 0, [1.0])
    return "rescalingTargetMean"


def mask(si):
    t.zarn_simInput_maskImageFlag_set(si, 1)
    return "maskImage"


def one_file(si):
    t.zarn_simInput_outputSimJob_set(si, t.OUTPUT_SIM_ALL_IN_ONE_FILE)
    return "outputSimImageFileName"


CONDITIONAL = [("a data image count without its images", lambda si: "dataImage", -20),
               ("a mean-length rescaling without its means", mean_length, -20),
               ("a mask flag without its image", mask, -20),
               ("a file job without its names", one_file, -20)]


@pytest.mark.parametrize("what, setting, code", CONDITIONAL, ids=[c[0] for c in CONDITIONAL])
def test_a_field_that_a_setting_needs_is_named(what, setting, code):
    ex, si = small_sim_input()
    try:
        field = setting(si)
        with Unset("zarn_simInput", si, field):
            ret, err, said = verdict(t.ZARNValidateSimInput, si)
            assert (ret, err) == (0, code)
            assert said == ["ZARNValidateSimInput: code %d: zarn_simInput.%s is not set (NULL)" % (code, field)]
    finally:
        free_sim_input(si)


def test_the_values_of_a_training_image_and_its_grid_are_named_when_absent():
    ex, si = small_sim_input()
    ti = t.zarn_simInput_trainImage_get(si)
    try:
        for field, code in (("var", -625), ("grid", -611)):
            with Unset("zarn_image", ti, field):
                ret, err, said = verdict(t.ZARNValidateSimInput, si)
                assert (ret, err) == (0, code)
                assert said == ["ZARNValidateSimInput: code %d: zarn_simInput.trainImage[0].%s is not set (NULL)"
                                % (code, field)]
    finally:
        free_sim_input(si)


def sim_grid(si):
    return t.zarn_image_grid_get(t.zarn_simInput_simImage_get(si))


# Two faults in one record: a wrong value that the validation meets first, and a field absent
# later with the same code (or a later code): the warning names the value.
def nx_zero(si):
    t.zarn_grid_nx_set(sim_grid(si), 0)
    return lambda: t.zarn_grid_nx_set(sim_grid(si), 12)


def nxyzv_off(si):
    sim = t.zarn_simInput_simImage_get(si)
    t.zarn_image_nxyzv_set(sim, 0)
    return lambda: t.zarn_image_nxyzv_set(sim, 120)


TWO_FAULTS = [
    ("simulation grid nx 0, training image grid absent", nx_zero, ("zarn_image", "trainImage", "grid"), -611,
     "zarn_simInput.simImage.grid.nx is 0"),
    ("simulation grid nx 0, training image values absent", nx_zero, ("zarn_image", "trainImage", "var"), -611,
     "zarn_simInput.simImage.grid.nx is 0"),
    ("simulation image nxyzv 0, training image values absent", nxyzv_off, ("zarn_image", "trainImage", "var"), -625,
     "zarn_simInput.simImage.nxyzv is 0"),
    ("simulation image nxyzv 0, connectivity absent", nxyzv_off, ("zarn_simInput", None, "connectivity"), -625,
     "zarn_simInput.simImage.nxyzv is 0"),
]


@pytest.mark.parametrize("what, damage, absent, code, named", TWO_FAULTS, ids=[c[0] for c in TWO_FAULTS])
def test_two_faults_name_the_one_the_validation_meets_first(what, damage, absent, code, named):
    ex, si = small_sim_input()
    prefix, holder, field = absent
    record = si if holder is None else t.zarn_simInput_trainImage_get(si)
    try:
        undo = damage(si)
        with Unset(prefix, record, field):
            ret, err, said = verdict(t.ZARNValidateSimInput, si)
            assert (ret, err) == (0, code)
            assert said == ["ZARNValidateSimInput: code %d: %s" % (code, named)]
            assert run(t.ZARNOMPSim, si, "SimOutput") == (code, ["ZARNOMPSim: code %d: %s" % (code, named)])
        undo()
    finally:
        free_sim_input(si)


def test_refusals_of_a_value_name_the_value():
    ex, si = small_sim_input()
    try:
        assert verdict(t.ZARNValidateSimInput, si) == (0, 0, [])
        t.zarn_simInput_ntrainImage_set(si, 0)
        assert verdict(t.ZARNValidateSimInput, si) == (0, -656, [
            "ZARNValidateSimInput: code -656: zarn_simInput.ntrainImage is 0, below 1"])
        t.zarn_simInput_ntrainImage_set(si, 1)
        threshold = t.zarn_simInput_distanceThreshold_get(si)
        t.zarn_set_real_vector_from_array(threshold, 0, [2.0])
        ret, err, said = verdict(t.ZARNValidateSimInput, si)
        assert len(said) == 1 and said[0].startswith(
            "ZARNValidateSimInput: code %d: zarn_simInput.distanceThreshold[0] is 2" % err), said
        t.zarn_set_real_vector_from_array(threshold, 0, [0.05])
        # a -20 that is not the validation's (no monitor): nothing of the input is named
        assert calls(t.ZARNOMPSimStandard, si, None, None, None, t.ZARNUpdateProgressMonitor0_ptr, 1) == (-20, [])
    finally:
        free_sim_input(si)


def test_a_sub_record_validated_alone_names_its_own_field():
    ex, si = small_sim_input()
    try:
        ti = t.zarn_simInput_trainImage_get(si)
        g = t.zarn_image_grid_get(ti)
        nx = t.zarn_grid_nx_get(g)
        t.zarn_grid_nx_set(g, -2)
        err = t.new_int_array(1)
        try:
            ret, said = calls(t.ZARNValidateImage, ti, 0, err)
            assert (ret, t.int_array_getitem(err, 0)) == (0, -611)
            assert said == ["ZARNValidateImage: code -611: zarn_image.grid.nx is -2"]
        finally:
            t.zarn_grid_nx_set(g, nx)
            t.delete_int_array(err)
    finally:
        free_sim_input(si)


def local_pdf_image(nx, ny, nclass):
    """An image of the module's allocator with one proportion per class at every node, owned by
    the record it is put in."""
    img = t.malloc_ZARN_IMAGE()
    t.ZARNInitImage(img)
    n = nx * ny
    assert t.ZARNMallocImage(img, n, nclass) == 0
    set_grid(t.zarn_image_grid_get(img), nx, ny, 1)
    t.zarn_image_nvar_set(img, nclass)
    t.zarn_image_nxyzv_set(img, n * nclass)
    for k in range(nclass):
        t.zarn_set_varname(t.zarn_image_varName_get(img), k, "p%d" % k)
    t.zarn_set_real_vector_from_array(t.zarn_image_var_get(img), 0, [1.0 / nclass] * (n * nclass))
    return img


def test_a_local_pdf_image_without_its_values_is_named(tmp_path):
    ex, si = small_sim_input()
    try:
        classes = t.malloc_ZARN_CLASSOFVALUES()
        t.ZARNInitClassOfValues(classes)
        (tmp_path / "classes.txt").write_text("2\n 1 -0.5 0.5\n 1 0.5 1.5\n")
        f = t.fopen(str(tmp_path / "classes.txt"), "r")
        assert t.ZARNReadClassOfValues(classes, f) == 0
        t.fclose(f)
        sp = t.zarn_simInput_softProbability_get(si)
        t.zarn_softProbability_probabilityConstraintUsage_set(sp, 2)
        t.zarn_softProbability_classOfValues_set(sp, classes)  # released with the input
        t.zarn_softProbability_localPdfSupportRadius_set(sp, typed_array("real", [1.0]))
        t.zarn_softProbability_constantThreshold_set(sp, 0.1)
        pdf = local_pdf_image(12, 10, 2)
        t.zarn_softProbability_localPdfImage_set(sp, pdf)
        assert verdict(t.ZARNValidateSimInput, si)[:2] == (0, 0)
        values = t.zarn_image_var_get(pdf)
        t.zarn_image_var_set(pdf, None)
        ret, err, said = verdict(t.ZARNValidateSimInput, si)
        t.zarn_image_var_set(pdf, values)
        assert err != 0
        assert said == ["ZARNValidateSimInput: code %d: zarn_simInput.softProbability[0].localPdfImage.var is not set "
                        "(NULL)" % err]
    finally:
        free_sim_input(si)


# The pyramid arrays: refused with the code of their first entry, whose text says "too small" or
# "less than zero"; the warning says they are absent.
PYRAMID_ARRAYS = [("kx", -3624), ("ky", -3626), ("kz", -3628), ("factorNneighboringNode", -3617),
                  ("factorDistanceThreshold", -3619), ("factorMaxScanFraction", -3651)]


@pytest.mark.parametrize("field, code", PYRAMID_ARRAYS)
def test_a_pyramid_array_left_out_is_named_as_absent(field, code):
    h, si = small_pyramid_input(1)
    gp = t.zarn_simInput_pyramidGeneralParameters_get(si)
    try:
        with Unset("zarn_pyramidGeneralParameters", gp, field):
            ret, err, said = verdict(t.ZARNValidateSimInput, si)
            assert (ret, err) == (0, code)
            text = "code %d: zarn_simInput.pyramidGeneralParameters.%s is not set (NULL)" % (code, field)
            assert said == ["ZARNValidateSimInput: " + text]
            assert run(t.ZARNOMPSim, si, "SimOutput") == (code, ["ZARNOMPSim: " + text])
            assert run(t.ZARNOMPSimPyramid, si, "SimOutput", None) == (code, ["ZARNOMPSimPyramid: " + text])
    finally:
        free_sim_input(si)


def test_block_data_without_their_tables():
    ex, si = small_sim_input()
    try:
        b = t.zarn_simInput_blockData_get(si)
        t.zarn_blockData_blockDataUsage_set(b, 1)
        t.zarn_blockData_nblock_set(b, 1)
        ret, err, said = verdict(t.ZARNValidateSimInput, si)
        assert (ret, err) == (0, -2941)
        assert said == ["ZARNValidateSimInput: code -2941: zarn_simInput.blockData[0].nnode is not set (NULL)"]
    finally:
        free_sim_input(si)


def test_an_active_connectivity_constraint_without_its_label_variable(tmp_path):
    ex, si = small_sim_input()
    try:
        classes = t.malloc_ZARN_CLASSOFVALUES()
        t.ZARNInitClassOfValues(classes)
        (tmp_path / "classes.txt").write_text("1\n 1 0.5 1.5\n")
        f = t.fopen(str(tmp_path / "classes.txt"), "r")
        assert t.ZARNReadClassOfValues(classes, f) == 0
        t.fclose(f)
        c = t.zarn_simInput_connectivity_get(si)
        t.zarn_connectivity_connectivityConstraintUsage_set(c, 1)
        t.zarn_connectivity_classOfValues_set(c, classes)  # released with the input
        assert t.zarn_connectivity_varName_get(c) is None
        assert verdict(t.ZARNValidateSimInput, si) == (0, -2094, [
            "ZARNValidateSimInput: code -2094: zarn_simInput.connectivity[0].varName is not set (NULL)"])
    finally:
        free_sim_input(si)


# The cross-section input: x-z and y-z sections of three facies on a 6 x 5 x 4 grid.
NX, NY, NZ = 6, 5, 4


def xsim_input(yz_facies=(0, 1, 2)):
    return section_xsim_input(NX, NY, NZ, 1, yz_facies)


def free_xsim_input(xin):
    t.ZARNFreeXSimInput(xin)
    t.free_ZARN_XSIMINPUT(xin)


XSIM_REQUIRED = ["simImage", "outputVarFlag", "distanceType", "relativeDistanceFlag", "powerLpDistance",
                 "powerLpDistanceInv", "rescalingMode", "rescalingTargetMin", "rescalingTargetMax",
                 "rescalingTargetLength", "conditioningWeightFactor"]
XSUB_REQUIRED = ["trainImage", "searchNeighborhoodParameters", "nneighboringNode", "maxPropInequalityNode",
                 "neighboringNodeDensity", "simAndPathParameters", "distanceThreshold", "softProbability",
                 "maxScanFraction", "pyramidGeneralParameters", "pyramidParameters"]


@pytest.fixture(scope="module")
def x_input():
    xin = xsim_input()
    yield xin
    free_xsim_input(xin)


def test_the_cross_section_fixture_runs_without_a_word(x_input):
    assert verdict(t.ZARNValidateXSimInput, x_input) == (0, 0, [])
    assert run(t.ZARNOMPXSim, x_input, "XSimOutput") == (0, [])


def xsim_cases():
    return ([("zarn_XSimInput", f, "zarn_XSimInput.%s" % f) for f in XSIM_REQUIRED] +
            [("zarn_XSubSimInput", f, "zarn_XSimInput.XSubSimInput_yz.%s" % f) for f in XSUB_REQUIRED])


@pytest.mark.parametrize("prefix, field, named", xsim_cases())
def test_a_cross_section_input_missing_one_field_is_told_which(x_input, prefix, field, named):
    record = x_input if prefix == "zarn_XSimInput" else t.zarn_XSimInput_XSubSimInput_yz_get(x_input)
    with Unset(prefix, record, field):
        ret, err, said = verdict(t.ZARNValidateXSimInput, x_input)
        assert (ret, err) == (0, -20)
        assert said == ["ZARNValidateXSimInput: code -20: %s is not set (NULL)" % named]
        assert run(t.ZARNOMPXSim, x_input, "XSimOutput") == (-20, ["ZARNOMPXSim: code -20: %s is not set (NULL)" % named])
        if prefix == "zarn_XSubSimInput":
            ret, err, said = verdict(t.ZARNValidateXSubSimInput, record, x_input)
            assert (ret, err) == (0, -20)
            assert said == ["ZARNValidateXSubSimInput: code -20: zarn_XSubSimInput.%s is not set (NULL)" % field]


def test_a_manual_path_without_its_lists_is_named(x_input):
    p = t.zarn_XSimInput_XSectionParameters_get(x_input)
    t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_MANUAL)
    t.zarn_XSectionParameters_nsection_set(p, 2)
    try:
        assert verdict(t.ZARNValidateXSimInput, x_input) == (0, -15012, [
            "ZARNValidateXSimInput: code -15012: zarn_XSimInput.XSectionParameters.sectionType is not set (NULL)"])
    finally:
        t.zarn_XSectionParameters_nsection_set(p, 0)
        t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_RANDOM)


def test_a_sub_input_validated_alone_names_what_its_parent_lacks(x_input):
    sub = t.zarn_XSimInput_XSubSimInput_xz_get(x_input)
    with Unset("zarn_XSimInput", x_input, "distanceType"):
        ret, err, said = verdict(t.ZARNValidateXSubSimInput, sub, x_input)
        assert (ret, err) == (0, -20)
        assert said == ["ZARNValidateXSubSimInput: code -20: zarn_XSimInput.distanceType is not set (NULL)"]


def test_a_sub_input_of_more_variables_than_its_arrays_names_its_slot_and_its_parent_comes_first(x_input):
    xz = t.zarn_XSimInput_XSubSimInput_xz_get(x_input)
    t.zarn_XSubSimInput_nvar_set(xz, 2)  # under a parent of one variable, its arrays of one entry
    held = "searchNeighborhoodParameters holds 1 entry, fewer than nvar (2)"
    try:
        assert verdict(t.ZARNValidateXSimInput, x_input) == (0, -15002, [
            "ZARNValidateXSimInput: code -15002: zarn_XSimInput.XSubSimInput_xz." + held])
        assert run(t.ZARNOMPXSim, x_input, "XSimOutput") == (-15002, [
            "ZARNOMPXSim: code -15002: zarn_XSimInput.XSubSimInput_xz." + held])
        assert verdict(t.ZARNValidateXSubSimInput, xz, x_input) == (0, -15002, [
            "ZARNValidateXSubSimInput: code -15002: zarn_XSubSimInput." + held])
        # validated alone, the sub-input is refused for what its parent lacks first, as from C
        with Unset("zarn_XSimInput", x_input, "simImage"):
            assert verdict(t.ZARNValidateXSubSimInput, xz, x_input) == (0, -20, [
                "ZARNValidateXSubSimInput: code -20: zarn_XSimInput.simImage is not set (NULL)"])
    finally:
        t.zarn_XSubSimInput_nvar_set(xz, 1)
    assert verdict(t.ZARNValidateXSubSimInput, xz, x_input) == (0, 0, [])


def test_counts_above_their_arrays_are_named_by_the_check_of_the_record_read(x_input):
    # the parent of a sub-input validated alone: the counts of what the sub-input reads of it
    xz = t.zarn_XSimInput_XSubSimInput_xz_get(x_input)
    t.zarn_XSimInput_nvar_set(x_input, 2)
    try:
        ret, err, said = verdict(t.ZARNValidateXSubSimInput, xz, x_input)
    finally:
        t.zarn_XSimInput_nvar_set(x_input, 1)
    assert (ret, err, said) == (0, -645, [
        "ZARNValidateXSubSimInput: code -645: zarn_XSimInput.outputVarFlag holds 1 entry, fewer than nvar (2)"])
    # a printer is preceded by the module's count check, which gives the code of the field
    f = t.fopen(os.devnull, "w")
    try:
        t.zarn_XSubSimInput_ntrainImage_set(xz, 3)
        try:
            assert t.ZARNPrintXSubSimInput(xz, "", f) == -657
        finally:
            t.zarn_XSubSimInput_ntrainImage_set(xz, 1)
        assert t.ZARNPrintXSubSimInput(xz, "", f) == 0
    finally:
        t.fclose(f)


def test_a_sub_input_in_the_slot_of_another_section_type_is_refused(x_input):
    xz = t.zarn_XSimInput_XSubSimInput_xz_get(x_input)
    t.zarn_XSubSimInput_sectionType_set(xz, 2)  # a y-z sub-input in the x-z slot
    try:
        ret, err, said = verdict(t.ZARNValidateXSimInput, x_input)
        assert (ret, err) == (0, -15001)
        assert len(said) == 1 and said[0].startswith(
            "ZARNValidateXSimInput: code -15001: zarn_XSimInput.XSubSimInput_xz.sectionType is 2"), said
        code, said = run(t.ZARNOMPXSim, x_input, "XSimOutput")
        assert code == -15001 and len(said) == 1 and "XSubSimInput_xz.sectionType is 2" in said[0]
    finally:
        t.zarn_XSubSimInput_sectionType_set(xz, 1)
    assert run(t.ZARNOMPXSim, x_input, "XSimOutput") == (0, [])


def test_a_datum_missing_from_one_section_image_names_that_section():
    # the y-z image holds facies 0 and 1 only; a datum of facies 2 lies on the first y-z plane,
    # which a manual path visits first
    xin = xsim_input(yz_facies=(0, 1))
    try:
        t.zarn_XSimInput_ndataPointSet_set(xin, 1)
        t.zarn_XSimInput_dataPointSet_set(xin, moved("ZARN_POINTSET", point_set([(0.5, 0.5, 0.5)], [2.0], "f")))
        p = t.zarn_XSimInput_XSectionParameters_get(xin)
        t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_MANUAL)
        t.zarn_XSectionParameters_nsection_set(p, 2)
        t.zarn_XSectionParameters_sectionType_set(p, typed_array("int", [2, 1]))
        t.zarn_XSectionParameters_sectionLoc_set(p, typed_array("int", [0, 0]))
        code, said = run(t.ZARNOMPXSim, xin, "XSimOutput")
        said_run = said
        assert code == -555
        assert said == ['ZARNOMPXSim: code -555: zarn_XSimInput.XSubSimInput_yz.trainImage holds no category 2 of '
                        'variable "f" of the conditioning data, at node (0, 0, 0)']
        # the same input on the library's validation first, then its core
        assert verdict(t.ZARNValidateXSimInput, xin)[:2] == (0, 0)
        code, said = run(t.ZARNOMPXSimCore, xin, "XSimOutput", None)
        assert (code, said) == (-555, [s.replace("ZARNOMPXSim:", "ZARNOMPXSimCore:") for s in said_run])
    finally:
        free_xsim_input(xin)


def test_a_warning_made_an_error_raises_and_keeps_the_input(sim_input):
    with Unset("zarn_simInput", sim_input, "connectivity"):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            err = t.new_int_array(1)
            pm = monitor()
            with pytest.raises(UserWarning, match="zarn_simInput.connectivity is not set"):
                t.ZARNValidateSimInput(sim_input, pm, t.ZARNUpdateProgressMonitor0_ptr, err)
            assert t.int_array_getitem(err, 0) == -20
            t.delete_int_array(err)
            t.delete_zarn_progressMonitor(pm)
    assert verdict(t.ZARNValidateSimInput, sim_input)[:2] == (0, 0)


def test_a_run_names_the_block_target_no_training_block_comes_near():
    # a training image of facies 0 with one node of facies 1: every 4 x 4 block mean is near 0,
    # and a block aiming at 1 finds no weight
    ex, si = small_sim_input()
    try:
        ti = t.zarn_simInput_trainImage_get(si)
        t.zarn_set_real_vector_from_array(t.zarn_image_var_get(ti), 0, [0.0] * 210 + [1.0] + [0.0] * 189)
        b = t.zarn_simInput_blockData_get(si)
        xs, ys = [x for y in range(4) for x in range(4)], [y for y in range(4) for x in range(4)]
        rows = {}
        for axis, coords in (("ix", xs), ("iy", ys), ("iz", [0] * 16)):
            rows[axis] = t.new_intp_array(1)
            t.intp_array_setitem(rows[axis], 0, typed_array("int", coords))
            getattr(t, "zarn_blockData_%s_set" % axis)(b, rows[axis])
        t.zarn_blockData_blockDataUsage_set(b, 1)
        t.zarn_blockData_nblock_set(b, 1)
        t.zarn_blockData_nnode_set(b, typed_array("int", [16]))
        for field, value in (("value", 1.0), ("tolerance", 0.05), ("activatePropMin", 0.0), ("activatePropMax", 1.0)):
            getattr(t, "zarn_blockData_%s_set" % field)(b, typed_array("real", [value]))
        assert verdict(t.ZARNValidateSimInput, si)[:2] == (0, 0)
        assert run(t.ZARNOMPSim, si, "SimOutput") == (-3075, [
            "ZARNOMPSim: code -3075: zarn_simInput.blockData[0].value[0] is 1, a mean that no block of its shape in "
            "trainImage[0] comes near"])
    finally:
        free_sim_input(si)


def test_a_validated_cross_section_input_runs_without_the_means_it_does_not_read(x_input):
    with Unset("zarn_XSimInput", x_input, "rescalingTargetMean"):
        assert verdict(t.ZARNValidateXSimInput, x_input) == (0, 0, [])
        assert run(t.ZARNOMPXSim, x_input, "XSimOutput") == (0, [])
