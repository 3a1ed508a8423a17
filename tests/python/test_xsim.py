"""Section parameters, the OpenMP section path builder and the OpenMP cross-section entry point
are reachable from Python, and a sub-input's fault has one verdict from the validation, the run
and the exporter."""
import warnings

import pytest

import _tovrik as t

from tovrik_helpers import free_image, ints, make_image, reals, section_xsim_input


def test_section_mode_constants():
    assert (t.SECTION_XY_XZ_YZ, t.SECTION_X_Y_Z, t.SECTION_Z_Y) == (0, 18, 29)
    assert (t.SECTION_PATH_RANDOM, t.SECTION_PATH_POW_2, t.SECTION_PATH_SUBDIV, t.SECTION_PATH_MANUAL) == (0, 1, 2, 3)


def test_section_parameters_read_validate_print_copy(tmp_path):
    p = t.malloc_ZARN_XSECTIONPARAMETERS()
    t.ZARNInitXSectionParameters(p)
    src = tmp_path / "xsec.txt"
    src.write_text("SECTION_Z_XY // lines first\nSECTION_PATH_MANUAL 3\n3 0\n0 5 3 11\n")
    f = t.fopen(str(src), "r")
    assert t.ZARNReadXSectionParameters(p, f) == 0
    t.fclose(f)
    assert t.zarn_XSectionParameters_XSectionMode_get(p) == t.SECTION_Z_XY
    n = t.zarn_XSectionParameters_nsection_get(p)
    assert n == 3
    assert ints(t.zarn_XSectionParameters_sectionType_get(p), n) == [3, 0, 3]
    assert ints(t.zarn_XSectionParameters_sectionLoc_get(p), n) == [0, 5, 11]

    err = t.new_int_array(1)
    assert t.ZARNValidateXSectionParameters(p, 4, 2, 6, err) == 0
    assert t.int_array_getitem(err, 0) == -15023  # z line 11 on a 4 x 2 grid
    assert t.ZARNValidateXSectionParameters(p, 4, 3, 6, err) == 0
    assert t.int_array_getitem(err, 0) == 0

    out = str(tmp_path / "print.txt")
    f = t.fopen(out, "w")
    assert t.ZARNPrintXSectionParameters(p, 4, 3, "> ", f) == 0
    t.fclose(f)
    lines = open(out).read().splitlines()
    assert lines[0] == "> XSection mode: SECTION_Z_XY"
    assert lines[2] == "> XSection path mode: SECTION_PATH_MANUAL"
    assert lines[-1] == ">        2: type: 3 (z section  (1D)) location:    11 (  3,   2)"

    q = t.new_zarn_XSectionParameters()
    t.ZARNInitXSectionParameters(q)
    assert t.ZARNCopyXSectionParameters(q, p) == 0
    assert ints(t.zarn_XSectionParameters_sectionLoc_get(q), 3) == [0, 5, 11]
    t.ZARNFreeXSectionParameters(q)
    t.delete_zarn_XSectionParameters(q)
    t.ZARNFreeXSectionParameters(p)
    t.free_ZARN_XSECTIONPARAMETERS(p)
    t.delete_int_array(err)


def test_openmp_section_path():
    assert not hasattr(t, "ZARNXSimComputeXSectionPath")  # the serial builder is C-only
    sim = make_image(5, 3, 2, [0.0] * 30)
    xin = t.new_zarn_XSimInput()
    t.zarn_XSimInput_simImage_set(xin, sim)
    t.zarn_XSimInput_nvar_set(xin, 1)
    p = t.new_zarn_XSectionParameters()
    t.ZARNInitXSectionParameters(p)
    t.zarn_XSectionParameters_XSectionMode_set(p, t.SECTION_X_Y_Z)
    t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_POW_2)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    assert t.ZARNOMPXSimComputeXSectionPath(p, xin, None, pm, t.ZARNUpdateProgressMonitor0_ptr, 3) == 0
    n = t.zarn_XSectionParameters_nsection_get(p)
    assert n == 15
    assert ints(t.zarn_XSectionParameters_sectionType_get(p), n) == [5, 4, 3, 4, 3, 5, 4, 3, 3, 3, 3, 5, 5, 5, 5]
    assert ints(t.zarn_XSectionParameters_sectionLoc_get(p), n) == [0, 0, 0, 4, 4, 2, 2, 2, 10, 12, 14, 1, 3, 4, 5]
    # The random order needs a random context; none is given.
    t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_RANDOM)
    assert t.ZARNOMPXSimComputeXSectionPath(p, xin, None, pm, t.ZARNUpdateProgressMonitor0_ptr, 3) == -20
    assert t.ZARNOMPXSimComputeXSectionPath(p, None, None, pm, t.ZARNUpdateProgressMonitor0_ptr, 3) == -41
    assert t.ZARNOMPXSimComputeXSectionPath(p, xin, None, pm, t.ZARNUpdateProgressMonitor0_ptr, 0) == -99
    t.ZARNFreeXSectionParameters(p)
    t.delete_zarn_XSectionParameters(p)
    t.delete_zarn_XSimInput(xin)
    t.delete_zarn_progressMonitor(pm)
    free_image(sim)


def test_output_record_print_and_release_with_its_step_file_name(tmp_path):
    out = t.malloc_ZARN_XSIMOUTPUT()
    assert t.ZARNInitXSimOutput(out) == 0
    t.zarn_XSimOutput_outputSectionStepFileName_set(out, "steps")  # released by the Free function
    name = str(tmp_path / "out.txt")
    f = t.fopen(name, "w")
    assert t.ZARNPrintXSimOutput(out, "", f) == 0
    t.fclose(f)
    assert open(name).read().startswith("nreal: 0\n\nnvarSimPerReal: 0\n\noriginalVarIndex:\n   UNUSED (NOT ALLOCATED)\n")
    assert t.ZARNFreeXSimOutput(out) == 0
    t.free_ZARN_XSIMOUTPUT(out)


def test_cross_section_validation_and_text_records_reachable():
    err = t.new_int_array(1)
    assert t.ZARNValidateXSimInput(None, None, None, err) == 0
    assert t.int_array_getitem(err, 0) == -41
    t.delete_int_array(err)
    assert not hasattr(t, "ZARNOMPValidateXSimInput")  # the OpenMP form is C-only
    text = t.new_zarn_XSimInputASCII()
    assert t.ZARNInitXSimInputASCII(text) == 0
    xin = t.new_zarn_XSimInput()
    assert t.ZARNInitXSimInput(xin) == 0
    assert t.ZARNXSimInputASCIIToXSimInput(text, xin) == -601  # no grid: nx below 1
    assert t.zarn_XSimInput_consoleAppFlag_get(xin) == 1  # a flag reads as an int
    assert t.ZARNFreeXSimInput(xin) == 0
    assert t.ZARNFreeXSimInputASCII(text) == 0
    t.delete_zarn_XSimInput(xin)
    t.delete_zarn_XSimInputASCII(text)


def _run(nth):
    nx, ny, nz = 9, 7, 6
    xin = section_xsim_input(nx, ny, nz, 2, step_map=True)
    out = t.malloc_ZARN_XSIMOUTPUT()
    t.ZARNInitXSimOutput(out)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        code = t.ZARNOMPXSim(xin, out, pm, t.ZARNUpdateProgressMonitor0_ptr, nth)
        if code != 0:
            return code, None, None
        n = nx * ny * nz
        sim = reals(t.zarn_image_var_get(t.zarn_XSimOutput_outputSimImage_get(out)), 2 * n)
        steps = reals(t.zarn_image_var_get(t.zarn_XSimOutput_outputSectionStepImage_get(out)), 2 * n)
        assert t.zarn_XSimOutput_nreal_get(out) == 2
        assert t.zarn_progressMonitor_progressName_get(pm) == "X-Tovrik progress... "
        return code, sim, steps
    finally:
        t.ZARNFreeXSimOutput(out)
        t.free_ZARN_XSIMOUTPUT(out)
        t.delete_zarn_progressMonitor(pm)
        t.ZARNFreeXSimInput(xin)
        t.free_ZARN_XSIMINPUT(xin)


def test_openmp_cross_section_simulation():
    code, sim, steps = _run(3)
    assert code == 0
    assert set(sim) <= {0.0, 1.0, 2.0}  # every node simulated, from the three facies
    assert t.ZARN_MISSING_VALUE not in steps
    assert _run(1)[1:] == (sim, steps)
    assert _run(0)[0] == -99
    assert t.ZARNOMPXSim(None, None, None, None, 2) == -41
    assert t.ZARNOMPXSimCore(None, None, None, None, None, 2) == -41


def test_cross_section_version_line_and_banner(tmp_path):
    path = str(tmp_path / "version.txt")
    f = t.fopen(path, "w")
    assert t.ZARNPrintVersionX("1.0", "20230914", 1, 4, f) == 0
    assert t.ZARNPrintPreambleTovrikX(f) == 0
    t.fclose(f)
    lines = open(path).read().splitlines()
    assert lines[1] == "X-TOVRIK VERSION 1.0 / BUILD NUMBER 20230914 / OpenMP 4 thread(s)"
    assert all(len(line) == 80 for line in lines[4:] if line)
    assert not hasattr(t, "ZARNXSim") and not hasattr(t, "ZARNXSimCore")


def _said(fn, *args):
    """The result of fn(*args) and the texts of the UserWarnings it gave."""
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        ret = fn(*args)
    return ret, [str(w.message) for w in seen if issubclass(w.category, UserWarning)]


def _validate(xin):
    err = t.new_int_array(1)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        ret, said = _said(t.ZARNValidateXSimInput, xin, pm, t.ZARNUpdateProgressMonitor0_ptr, err)
        assert ret == 0
        return t.int_array_getitem(err, 0), said
    finally:
        t.delete_int_array(err)
        t.delete_zarn_progressMonitor(pm)


def _simulate(xin):
    out = t.malloc_ZARN_XSIMOUTPUT()
    t.ZARNInitXSimOutput(out)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        return _said(t.ZARNOMPXSim, xin, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 2)
    finally:
        t.ZARNFreeXSimOutput(out)
        t.free_ZARN_XSIMOUTPUT(out)
        t.delete_zarn_progressMonitor(pm)


# A sub-input whose flags of the training images are None: the validation, the run and the
# exporter refuse it alike, the field named.
@pytest.mark.parametrize("entry, call", [
    ("ZARNValidateXSimInput", lambda xin, folder: _validate(xin)),
    ("ZARNOMPXSim", lambda xin, folder: _simulate(xin)),
    ("ZARNExportXSimInput", lambda xin, folder: _said(t.ZARNExportXSimInput, xin, folder, "run", "\n", 1)),
])
def test_a_sub_input_without_its_flags_has_one_verdict(tmp_path, entry, call):
    xin = section_xsim_input(6, 5, 4, 1)
    yz = t.zarn_XSimInput_XSubSimInput_yz_get(xin)
    kept = t.zarn_XSubSimInput_simGridAsTiFlag_get(yz)
    t.zarn_XSubSimInput_simGridAsTiFlag_set(yz, None)
    try:
        assert call(xin, str(tmp_path)) == (-20, [
            "%s: code -20: zarn_XSimInput.XSubSimInput_yz.simGridAsTiFlag is not set (NULL)" % entry])
        assert list(tmp_path.iterdir()) == []
    finally:
        t.zarn_XSubSimInput_simGridAsTiFlag_set(yz, kept)
        t.ZARNFreeXSimInput(xin)
        t.free_ZARN_XSIMINPUT(xin)
