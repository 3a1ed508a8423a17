"""The text input file of the cross-section example (examples/xsection_example.in) imports into
the input that examples/xsection_example.py builds, but for the outputs: the file names its run
and writes one file per realization."""
import os

import numpy as np
import pytest

import _tovrik as t
from tovrik_helpers import free_input, import_input_file, ints, load_example, reals

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "examples", "xsection_example.py")
INPUT = os.path.join(ROOT, "examples", "xsection_example.in")


def example_module():
    if not os.path.exists(SCRIPT):
        pytest.skip("the cross-section example script is absent")
    return load_example("xsection_example")


def printed(tmp_path, name, write):
    """What a print function of the module writes to a file."""
    path = str(tmp_path / name)
    f = t.fopen(path, "w")
    assert write(f) == 0
    t.fclose(f)
    return open(path).read()


def image_of(img):
    g = t.zarn_image_grid_get(img)
    grid = [getattr(t, "zarn_grid_%s_get" % a)(g) for a in ("nx", "ny", "nz", "sx", "sy", "sz", "ox", "oy", "oz")]
    n = t.zarn_image_nxyzv_get(img)
    names = [t.zarn_get_varname(t.zarn_image_varName_get(img), v) for v in range(t.zarn_image_nvar_get(img))]
    return grid, names, reals(t.zarn_image_var_get(img), n)


def point_set_of(ps):
    n = t.zarn_pointSet_npoint_get(ps)
    nvar = t.zarn_pointSet_nvar_get(ps)
    return [reals(getattr(t, "zarn_pointSet_%s_get" % a)(ps), n) for a in ("x", "y", "z")] + [
        reals(t.zarn_pointSet_var_get(ps), n * nvar),
        [t.zarn_get_varname(t.zarn_pointSet_varName_get(ps), v) for v in range(nvar)]]


def import_input(name):
    return import_input_file("XSimInput", name)


def test_example_file_imports_into_the_example_input(tmp_path, monkeypatch):
    ex = example_module()
    # Any field of the example's size will do: the settings are compared, not the pictures.
    nx, ny, nz = ex.TRUTH_SIZE
    field = (np.arange(nx * ny * nz).reshape(nz, ny, nx) % 3).astype(float)
    ti_xz = field[:, ex.TI_SECTION["xz"], :]
    ti_yz = field[:, :, ex.TI_SECTION["yz"]]
    built = ex.build_input(ti_xz, ti_yz, field, str(tmp_path))
    monkeypatch.chdir(tmp_path)
    ret, read = import_input(INPUT)
    assert ret == 0
    try:
        def x(field, record):
            return getattr(t, "zarn_XSimInput_%s_get" % field)(record)

        # The outputs are the file's own.
        assert x("simName", read) == "xsection_example_infile"
        assert x("outputSimJob", read) == t.OUTPUT_SIM_ONE_FILE_PER_REALIZATION
        assert x("outputSimJob", built) == t.OUTPUT_SIM_NO_FILE
        assert x("outputReportFileName", read) == "xsection_example_infile_report.txt"

        for field in ("nvar", "outputReportFlag", "outputSectionTypeFlag", "outputSectionStepFlag", "ndataImage",
                      "ndataPointSet", "maskImageFlag", "trainValueRangeExtensionMax", "normalizingType", "seed",
                      "seedIncrement", "nrealization"):
            assert x(field, read) == x(field, built), field
        assert image_of(x("simImage", read)) == image_of(x("simImage", built))
        for getter in (t.zarn_x_get_outputVarFlag, t.zarn_x_get_relativeDistanceFlag):
            flags = [np.full(1, 7, dtype=np.intc) for _ in range(2)]
            getter(read, flags[0])
            getter(built, flags[1])
            assert flags[0].tolist() == flags[1].tolist()
        assert ints(x("distanceType", read), 1) == ints(x("distanceType", built), 1)
        for field in ("rescalingTargetMin", "rescalingTargetMax", "rescalingTargetMean", "rescalingTargetLength",
                      "conditioningWeightFactor"):
            assert reals(x(field, read), 1) == reals(x(field, built), 1), field
        assert t.ZARN_RESCALINGMODE_array_getitem(x("rescalingMode", read), 0) == t.RESCALING_NONE
        assert t.ZARN_RESCALINGMODE_array_getitem(x("rescalingMode", built), 0) == t.RESCALING_NONE
        wells = [t.ZARN_POINTSET_array_getitem(x("dataPointSet", r), 0) for r in (read, built)]
        assert point_set_of(wells[0]) == point_set_of(wells[1])

        sections = [printed(tmp_path, "sections%d.txt" % k,
                            lambda f, r=r: t.ZARNPrintXSectionParameters(x("XSectionParameters", r), 40, 30, "", f))
                    for k, r in enumerate((read, built))]
        assert sections[0] == sections[1]

        # Every setting of the two sub-inputs, their training images value by value, and no other.
        for slot in ("xy", "z", "y", "x"):
            assert x("XSubSimInput_" + slot, read) is None and x("XSubSimInput_" + slot, built) is None
        for slot in ("xz", "yz"):
            subs = [x("XSubSimInput_" + slot, r) for r in (read, built)]
            texts = [printed(tmp_path, "%s%d.txt" % (slot, k), lambda f, s=s: t.ZARNPrintXSubSimInput(s, "", f))
                     for k, s in enumerate(subs)]
            assert texts[0] == texts[1], slot
            tis = [t.ZARN_IMAGE_array_getitem(t.zarn_XSubSimInput_trainImage_get(s), 0) for s in subs]
            assert image_of(tis[0]) == image_of(tis[1]), slot
            for field in ("distanceThreshold", "maxScanFraction", "maxPropInequalityNode", "neighboringNodeDensity"):
                get = getattr(t, "zarn_XSubSimInput_%s_get" % field)
                assert reals(get(subs[0]), 1) == reals(get(subs[1]), 1), field
    finally:
        free_input("XSimInput", read, built)
