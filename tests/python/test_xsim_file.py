"""The cross-section text input file from Python: the reader of the text form, import through a
pointer cell, export of the input and of one section block, and import again."""
import _tovrik as t
from tovrik_helpers import free_input, import_input_file

TI = "4 3 1 1 1 1 0 0 0\n1\nv\n" + "".join("%d\n" % (i % 2) for i in range(12))

BLOCK = """1 ti.gslib 0 0
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 2 2 0 SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
8 0.25 1 SIM_ONE_BY_ONE PATH_RANDOM 0.05 0 1e-7 0 0.0 0
"""

INPUT = """// a small cross-section input
xsim 3 3 2  1 1 1  0 0 0
1 v 1 DEFAULT_FORMAT
OUTPUT_SIM_ALL_IN_ONE_FILE out.gslib
0 0 0
0 0 0
0.0 NORMALIZING_LINEAR RESCALING_NONE 0 0 1
SECTION_XY_Z SECTION_PATH_RANDOM
PARAMETERS_SECTION_XY
""" + BLOCK + """END_PARAMETERS_SECTION
PARAMETERS_SECTION_Z
""" + BLOCK + """END_PARAMETERS_SECTION
12 1 3
END
"""


def import_input(name):
    return import_input_file("XSimInput", name)


def release(xin):
    free_input("XSimInput", xin)


def test_import_export_and_import_again(tmp_path, monkeypatch):
    (tmp_path / "ti.gslib").write_text(TI)
    (tmp_path / "xsim.in").write_text(INPUT)
    monkeypatch.chdir(tmp_path)
    assert import_input("absent.in") == (-109, None)
    ret, xin = import_input("xsim.in")
    assert ret == 0
    assert t.zarn_XSimInput_simName_get(xin) == "xsim"
    assert t.zarn_XSimInput_nrealization_get(xin) == 3
    xy = t.zarn_XSimInput_XSubSimInput_xy_get(xin)
    assert t.double_array_getitem(t.zarn_XSubSimInput_maxScanFraction_get(xy), 0) == 1e-7

    out = tmp_path / "export"
    out.mkdir()
    assert t.ZARNExportXSimInput(xin, str(out), "a/b", "\n", 1) == -7101
    assert t.ZARNExportXSimInput(xin, str(out / "absent"), "run", "\n", 1) == -7100
    assert t.ZARNExportXSimInput(xin, str(out), "run", "\r\n", 2) == 0
    assert sorted(p.name for p in out.iterdir()) == ["run.in", "run_xy_ti0.gslib", "run_z_ti0.gslib"]
    text = (out / "run.in").read_bytes()
    assert text.count(b"\n") == text.count(b"\r\n")
    assert b"\r\n9.9999999999999995e-08\r\n" in text

    f = t.fopen(str(tmp_path / "block.txt"), "w")
    assert t.ZARNExportXSubSimInput(xy, str(out), "one", "\n", 0, f) == 0
    t.fclose(f)
    assert (tmp_path / "block.txt").read_text().startswith("PARAMETERS_SECTION_XY\n\n1\none_ti0.gslib\n")

    monkeypatch.chdir(out)
    ret, again = import_input("run.in")
    assert ret == 0
    assert t.zarn_XSimInput_simName_get(again) == "sim_run"
    assert t.zarn_XSimInput_outputSimJob_get(again) == t.OUTPUT_SIM_ONE_FILE_PER_REALIZATION
    release(xin)
    release(again)


def test_text_form_reader(tmp_path):
    (tmp_path / "xsim.in").write_text(INPUT)
    a = t.new_zarn_XSimInputASCII()
    assert t.ZARNInitXSimInputASCII(a) == 0
    f = t.fopen(str(tmp_path / "xsim.in"), "r")
    assert t.ZARNReadXSimInputASCII(a, f) == 0
    t.fclose(f)
    assert t.zarn_XSimInputASCII_simGridNz_get(a) == 2
    z = t.zarn_XSimInputASCII_XSubSimInputASCII_z_get(a)
    assert t.zarn_XSubSimInputASCII_sectionType_get(z) == 3
    assert t.ZARNFreeXSimInputASCII(a) == 0
    t.delete_zarn_XSimInputASCII(a)

    (tmp_path / "block.txt").write_text(BLOCK)
    s = t.new_zarn_XSubSimInputASCII()
    assert t.ZARNInitXSubSimInputASCII(s) == 0
    t.zarn_XSubSimInputASCII_nsimVar_set(s, 1)
    f = t.fopen(str(tmp_path / "block.txt"), "r")
    assert t.ZARNReadXSubSimInputASCII(s, f) == 0
    t.fclose(f)
    assert t.int_array_getitem(t.zarn_XSubSimInputASCII_nneighboringNode_get(s), 0) == 8
    assert t.ZARNFreeXSubSimInputASCII(s) == 0
    t.delete_zarn_XSubSimInputASCII(s)
