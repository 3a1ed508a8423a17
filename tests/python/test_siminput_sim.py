"""The simulation input and output records, the input validation and the version line are
reachable from Python; the OpenMP validation is not."""
import _tovrik as t


def printed(tmp_path, fn, *args):
    path = tmp_path / "out.txt"
    f = t.fopen(str(path), "w")
    try:
        ret = fn(*(args + (f,)))
    finally:
        t.fclose(f)
    return ret, path.read_text()


def verdict(si, pm):
    err = t.new_int_array(1)
    try:
        ret = t.ZARNValidateSimInput(si, pm, t.ZARNUpdateProgressMonitor0_ptr, err)
        return ret, t.int_array_getitem(err, 0)
    finally:
        t.delete_int_array(err)


def test_input_record_validation_codes_and_print(tmp_path):
    si = t.new_zarn_simInput()
    assert t.ZARNInitSimInput(si) == 0
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    assert verdict(si, pm) == (0, -1839)
    t.zarn_simInput_simName_set(si, "a/b")
    assert verdict(si, pm) == (-1841, 0)        # returned, not put in the error
    t.zarn_simInput_simName_set(si, "sim")
    assert verdict(si, pm) == (0, -20)          # no simulation image
    assert verdict(None, pm) == (0, -40)

    t.zarn_simInput_consoleAppFlag_set(si, 1)
    assert t.zarn_simInput_consoleAppFlag_get(si) == 1
    t.zarn_simInput_nrealization_set(si, 7)
    ret, text = printed(tmp_path, t.ZARNPrintSimInput, si, "")
    assert ret == 0
    assert text.startswith("consoleAppFlag: 1\n\nsimName: sim\n\nsimImage:\n   NOT ALLOCATED\n")
    assert text.endswith("nrealization: 7\n")
    t.ZARNFreeSimInput(si)  # releases the name set through the accessor
    t.delete_zarn_simInput(si)
    t.delete_zarn_progressMonitor(pm)
    assert not hasattr(t, "ZARNOMPValidateSimInput")


def test_output_record_and_allocators(tmp_path):
    so = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(so)
    ret, text = printed(tmp_path, t.ZARNPrintSimOutput, so, "")
    assert ret == 0
    assert text.startswith("nreal: 0\n\nnvarSimPerReal: 0\n\noriginalVarIndex:\n   UNUSED (NOT ALLOCATED)\n")
    t.ZARNFreeSimOutput(so)
    t.free_ZARN_SIMOUTPUT(so)
    assert t.sizeof_ZARN_SIMINPUT > t.sizeof_ZARN_SIMOUTPUT > 0
    modes = t.new_ZARN_RESCALINGMODE_array(2)
    t.ZARN_RESCALINGMODE_array_setitem(modes, 1, t.RESCALING_MEAN_LENGTH)
    assert t.ZARN_RESCALINGMODE_array_getitem(modes, 1) == 2
    t.delete_ZARN_RESCALINGMODE_array(modes)


def test_version_line_and_notice(tmp_path):
    stars = "*" * 80 + "\n"
    ret, text = printed(tmp_path, t.ZARNPrintVersion, t.ZARN_VERSION_NUMBER, t.ZARN_BUILD_NUMBER, 1, 4)
    assert ret == 0
    assert text == stars + "TOVRIK VERSION 3.2 / BUILD NUMBER 20230914 / OpenMP 4 thread(s)\n" + stars
    ret, text = printed(tmp_path, t.ZARNPrintVersion, "3.2", "20230914", 0, 4)
    assert text == stars + "TOVRIK VERSION 3.2 / BUILD NUMBER 20230914 / Serial\n" + stars
    ret, text = printed(tmp_path, t.ZARNPrintPreambleTovrik)
    assert ret == 0
    lines = text.split("\n")
    assert len(lines) == 12 and lines[-1] == ""
    assert all(len(line) == 80 for line in lines[1:10])
