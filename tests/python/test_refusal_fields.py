"""A refusal whose code names no field ("memory not allocated" and its kin) comes with a
UserWarning naming the record and the field the validation found absent, from the validations
and the runs offered to Python; the code stays the library's. A cross-section run refused with
-555 is told which section's training images lack the value."""
import warnings

import numpy as np
import pytest

import _tovrik as t
from tovrik_helpers import load_example, moved, point_set, section_xsim_input, small_pyramid_input, typed_array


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


def test_the_values_of_a_training_image_and_its_grid_are_named_not_their_counts():
    ex, si = small_sim_input()
    ti = t.zarn_simInput_trainImage_get(si)
    try:
        for field, code in (("var", -625), ("grid", -611)):
            with Unset("zarn_image", ti, field):
                ret, err, said = verdict(t.ZARNValidateSimInput, si)
                assert (ret, err) == (0, code)
                assert said == ["ZARNValidateSimInput: code %d: zarn_simInput.trainImage[0].%s is not set (NULL): "
                                "absent, not a wrong value" % (code, field)]
    finally:
        free_sim_input(si)


def test_refusals_that_name_their_field_come_without_a_warning():
    ex, si = small_sim_input()
    try:
        ret, err, said = verdict(t.ZARNValidateSimInput, si)
        assert said == []
        t.zarn_simInput_ntrainImage_set(si, 0)  # -656 names ntrainImage
        ret, err, said = verdict(t.ZARNValidateSimInput, si)
        assert (err, said) == (-656, [])
        t.zarn_simInput_ntrainImage_set(si, 1)
        # a -20 that is not the validation's (no monitor): the input has no field to name
        assert calls(t.ZARNOMPSimStandard, si, None, None, None, t.ZARNUpdateProgressMonitor0_ptr, 1) == (-20, [])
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
            text = ("code %d: zarn_simInput.pyramidGeneralParameters.%s is not set (NULL): absent, not a wrong value"
                    % (code, field))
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
        assert said == ["ZARNValidateSimInput: code -2941: zarn_simInput.blockData[0].nnode is not set (NULL): "
                        "absent, not a wrong value"]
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
            "ZARNValidateSimInput: code -2094: zarn_simInput.connectivity[0].varName is not set (NULL): absent, not "
            "a wrong value"])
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
            "ZARNValidateXSimInput: code -15012: zarn_XSimInput.XSectionParameters.sectionType is not set (NULL): "
            "absent, not a wrong value"])
    finally:
        t.zarn_XSectionParameters_nsection_set(p, 0)
        t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_RANDOM)


def test_a_sub_input_validated_alone_names_what_its_parent_lacks(x_input):
    sub = t.zarn_XSimInput_XSubSimInput_xz_get(x_input)
    with Unset("zarn_XSimInput", x_input, "distanceType"):
        ret, err, said = verdict(t.ZARNValidateXSubSimInput, sub, x_input)
        assert (ret, err) == (0, -20)
        assert said == ["ZARNValidateXSubSimInput: code -20: zarn_XSimInput.distanceType is not set (NULL)"]


def test_a_sub_input_in_the_slot_of_another_section_type_is_refused(x_input):
    xz = t.zarn_XSimInput_XSubSimInput_xz_get(x_input)
    t.zarn_XSubSimInput_sectionType_set(xz, 2)  # a y-z sub-input in the x-z slot
    try:
        assert verdict(t.ZARNValidateXSimInput, x_input) == (0, -15001, [])
        assert run(t.ZARNOMPXSim, x_input, "XSimOutput") == (-15001, [])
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
        assert code == -555
        assert said == ["ZARNOMPXSim: code -555: the training images of XSubSimInput_yz (section type 2, yz sections) "
                        "do not hold the value 2 of variable 'f' that the conditioning data hold; each section's "
                        "training images must hold every category of the conditioning data and of the sections "
                        "that cross it"]
        # the same input on the library's validation first, then its core
        assert verdict(t.ZARNValidateXSimInput, xin)[:2] == (0, 0)
        code, said = run(t.ZARNOMPXSimCore, xin, "XSimOutput", None)
        assert code == -555 and len(said) == 1 and said[0].startswith("ZARNOMPXSimCore: code -555: the training "
                                                                      "images of XSubSimInput_yz")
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
