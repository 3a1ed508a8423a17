"""The text input file of a simulation from Python: import through a pointer cell, export and
import again, the text-form record with its reader, print and converter."""
import _tovrik as t
from tovrik_helpers import free_input, import_input_file

TI = "4 3 1 1 1 1 0 0 0\n1\nv\n" + "".join("%d\n" % (i % 2) for i in range(12))

INPUT = """// a small input
sim 3 3 1  1 1 1  0 0 0
1 v 1 DEFAULT_FORMAT
OUTPUT_SIM_ALL_IN_ONE_FILE out.gslib
0 0 0 0 0
1 ti.gslib
0 0 0 0 0
0.0 NORMALIZING_LINEAR
SEARCHNEIGHBORHOOD_RADIUS_MANUAL 2 2 0 SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE SEARCHNEIGHBORHOOD_ROTATION_OFF 0
8 0.25 1 RESCALING_NONE 0 0 1
SIM_ONE_BY_ONE PATH_RANDOM
0.05
0 0 0
1e-7
0 0.0 0
12 1 3
END
"""


def write_inputs(tmp_path):
    (tmp_path / "ti.gslib").write_text(TI)
    (tmp_path / "sim.in").write_text(INPUT)


def import_input(name):
    return import_input_file("SimInput", name)


def release(si):
    free_input("SimInput", si)


def test_import_export_and_import_again(tmp_path, monkeypatch):
    write_inputs(tmp_path)
    monkeypatch.chdir(tmp_path)
    assert import_input("absent.in") == (-109, None)
    ret, si = import_input("sim.in")
    assert ret == 0
    assert t.zarn_simInput_simName_get(si) == "sim"
    assert t.zarn_simInput_consoleAppFlag_get(si) == 1
    assert t.zarn_simInput_nrealization_get(si) == 3
    assert t.double_array_getitem(t.zarn_simInput_maxScanFraction_get(si), 0) == 1e-7

    out = tmp_path / "export"
    out.mkdir()
    assert t.ZARNExportSimInput(si, str(out), "a/b", "\n", 1) == -7101
    assert t.ZARNExportSimInput(si, str(out), "run", "\n", 2) == 0
    assert sorted(p.name for p in out.iterdir()) == ["run.in", "run_ti0.gslib"]
    text = (out / "run.in").read_text()
    assert "\n9.9999999999999995e-08\n" in text
    monkeypatch.chdir(out)
    ret, again = import_input("run.in")
    assert ret == 0
    assert t.zarn_simInput_simName_get(again) == "sim_run"
    assert t.double_array_getitem(t.zarn_simInput_maxScanFraction_get(again), 0) == 1e-7
    release(si)
    release(again)


def test_text_form_record_read_print_and_convert(tmp_path, monkeypatch):
    write_inputs(tmp_path)
    monkeypatch.chdir(tmp_path)
    a = t.new_zarn_simInputASCII()
    assert t.ZARNInitSimInputASCII(a) == 0
    f = t.fopen("sim.in", "r")
    assert t.ZARNReadSimInputASCII(a, f) == 0
    t.fclose(f)
    assert t.zarn_simInputASCII_nsimVar_get(a) == 1
    assert t.zarn_simInputASCII_seed_get(a) == 12
    assert t.zarn_simInputASCII_simGridNx_get(a) == 3
    # The text-form sub-records are reached as plain pointers; they have no class.
    assert t.zarn_simInputASCII_softProbabilityASCII_get(a) is not None
    assert not hasattr(t, "new_zarn_softProbabilityASCII")

    f = t.fopen(str(tmp_path / "print.txt"), "w")
    assert t.ZARNPrintSimInputASCII(a, "", f) == 0
    t.fclose(f)
    printed = (tmp_path / "print.txt").read_text()
    assert printed.startswith("simName: sim\nsimGridNx:       3\n")
    assert printed.endswith("nrealization: 3\n")

    si = t.new_zarn_simInput()
    t.ZARNInitSimInput(si)
    assert t.ZARNSimInputASCIIToSimInput(a, si) == 0
    assert t.zarn_simInput_nvar_get(si) == 1
    t.ZARNFreeSimInput(si)
    t.delete_zarn_simInput(si)
    t.ZARNFreeSimInputASCII(a)
    t.delete_zarn_simInputASCII(a)


def test_reading_error_comes_back_as_its_code(tmp_path):
    path = tmp_path / "bad.in"
    path.write_text(INPUT.replace("1 v 1 DEFAULT_FORMAT", "1 v 2 DEFAULT_FORMAT"))
    a = t.new_zarn_simInputASCII()
    t.ZARNInitSimInputASCII(a)
    f = t.fopen(str(path), "r")
    assert t.ZARNReadSimInputASCII(a, f) == -790
    t.fclose(f)
    t.ZARNFreeSimInputASCII(a)
    t.delete_zarn_simInputASCII(a)


def test_free_twice_as_a_cell_run_again(tmp_path, monkeypatch):
    write_inputs(tmp_path)
    monkeypatch.chdir(tmp_path)
    ret, si = import_input("sim.in")
    assert ret == 0
    t.ZARNFreeSimInput(si)
    assert t.zarn_simInput_simImage_get(si) is None and t.zarn_simInput_nvar_get(si) == 0
    t.ZARNFreeSimInput(si)  # finds an empty record
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    t.ZARNFreeSimOutput(out)
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.free_ZARN_SIMINPUT(si)
