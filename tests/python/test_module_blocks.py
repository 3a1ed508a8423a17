"""Blocks and records at the module's door: a pointer the library's allocators did not give (one
released, released twice, or made elsewhere) is refused where it enters, a record whose counts
pass its arrays gives its code instead of being read, the drivers that take validated input are
validated first, and a long run stops at Ctrl-C. Cases that used to crash run in an interpreter
of their own."""
import os
import re

import pytest

import _tovrik as t
from tovrik_helpers import MODULE_DIR, isolated_answer, run_isolated, small_pyramid_input

HERE = os.path.dirname(os.path.abspath(__file__))

# The small pyramid input of the tests, validated by one run: si, its output out, pm, cb.
RUN = """
import numpy as np
import _tovrik as t
from tovrik_helpers import small_pyramid_input
h, si = small_pyramid_input(0)
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
cb = t.ZARNUpdateProgressMonitor0_ptr
out = t.malloc_ZARN_SIMOUTPUT()
t.ZARNInitSimOutput(out)
def release():
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
    t.delete_zarn_progressMonitor(pm)
def refusal(call, *args):
    try:
        call(*args)
    except ValueError as e:
        return str(e).partition("', ")[2]
    return "accepted"
"""
NOT_KNOWN = "is not %s the module knows (one released, or one the library did not allocate)"

# (name, expression, answer)
CASES = [
    # a typed array released, then stored into a pointer field or given as an argument
    ("released array stored into a field",
     "(lambda a: (t.delete_double_array(a), refusal(t.zarn_simInput_maxScanFraction_set, si, a))[1])"
     "(t.new_double_array(1))", "argument 2 " + NOT_KNOWN % "an array"),
    ("released array as the verdict of a validation",
     "(lambda a: (t.delete_int_array(a), refusal(t.ZARNValidateImage, t.zarn_simInput_simImage_get(si), 0, a))[1])"
     "(t.new_int_array(1))", "argument 3 " + NOT_KNOWN % "an array"),
    ("typed array released twice",
     "(lambda a: (t.delete_int_array(a), refusal(t.delete_int_array, a))[1])(t.new_int_array(1))",
     "argument 1 " + NOT_KNOWN % "an array"),
    # records released, then used or released again
    ("image deleted twice",
     "(lambda img: (t.delete_zarn_image(img), refusal(t.delete_zarn_image, img))[1])(t.new_zarn_image())",
     "argument 1 " + NOT_KNOWN % "a record"),
    ("input freed twice",
     "(lambda r: (t.free_ZARN_SIMINPUT(r), refusal(t.free_ZARN_SIMINPUT, r))[1])(t.malloc_ZARN_SIMINPUT())",
     "argument 1 " + NOT_KNOWN % "a record"),
    ("run of a deleted input",
     "(lambda r: (t.free_ZARN_SIMINPUT(r), refusal(t.ZARNOMPSim, r, out, pm, cb, 1))[1])(t.malloc_ZARN_SIMINPUT())",
     "argument 1 " + NOT_KNOWN % "a record"),
    ("field of a deleted image",
     "(lambda img: (t.delete_zarn_image(img), refusal(t.zarn_image_nvar_get, img))[1])(t.new_zarn_image())",
     "argument 1 " + NOT_KNOWN % "a record"),
    ("validation of a deleted image",
     "(lambda img, e: (t.delete_zarn_image(img), refusal(t.ZARNValidateImage, img, 0, e), t.delete_int_array(e))[1])"
     "(t.new_zarn_image(), t.new_int_array(1))", "argument 1 " + NOT_KNOWN % "a record"),
    # a record whose counts pass its arrays gives the code of the field, the call is not made
    ("print of an input whose point count passes its arrays",
     "(lambda f: (t.zarn_image_nxyzv_set(t.zarn_simInput_simImage_get(si), 10**6), t.ZARNPrintSimInput(si, '', f),"
     " t.fclose(f))[1])(t.fopen(os.devnull, 'w'))", "code"),
    # a call refused after its record's counts were checked leaves no code for the next call
    ("record code of a refused call",
     "(lambda img, a, e: (t.zarn_image_nxyzv_set(img, 10**6), t.delete_int_array(a),"
     " refusal(t.ZARNValidateImage, img, 0, a), t.ZARNValidateGrid(t.zarn_image_grid_get(img), e),"
     " t.zarn_grid_nx_get(t.zarn_image_grid_get(img)), t.delete_int_array(e))[3:5])"
     "(t.zarn_simInput_simImage_get(si), t.new_int_array(1), t.new_int_array(1))", (0, 24)),
    # the drivers that take validated input are validated first
    ("driver given a probability-constraint usage of -7",
     "(t.zarn_softProbability_probabilityConstraintUsage_set(t.zarn_simInput_softProbability_get(si), -7),"
     " t.ZARNOMPSimStandard(si, out, None, pm, cb, 2))[-1]", "code"),
    ("pyramid driver given 2^31 - 1 point sets for the levels",
     "(t.zarn_simInput_ndataPointSetInPyramid_set(si, 2**31 - 1), t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2))[-1]",
     "code"),
    ("driver given 2^30 neighbours",
     "(t.int_array_setitem(t.zarn_simInput_nneighboringNode_get(si), 0, 2**30),"
     " t.ZARNOMPSimStandard(si, out, None, pm, cb, 2))[-1]", "code"),
]


@pytest.mark.parametrize("name,expression,answer", CASES, ids=[c[0] for c in CASES])
def test_block_or_record_mistake(name, expression, answer, tmp_path):
    got = isolated_answer(name, str(tmp_path), RUN, expression, epilogue="release()")
    if answer == "code":
        assert isinstance(got, int) and got < 0, got
    else:
        assert got == answer


def test_driver_block_data_without_its_index():
    code = RUN + """
b = t.zarn_simInput_blockData_get(si)
t.zarn_blockData_blockDataUsage_set(b, 1)
t.zarn_blockData_nblock_set(b, 1)
print("result", t.ZARNOMPSimStandard(si, out, None, pm, cb, 2))
release()
"""
    p = run_isolated("import os\nos.chdir(%r)\n%s" % (HERE, code))
    assert p.returncode == 0, p.stderr
    assert int(p.stdout.split("result")[-1]) < 0


def test_every_record_type_of_the_module_is_checked():
    listed = set(re.findall(r"^ZARN_MODULE_RECORD\((\w+),", open(os.path.join(
        HERE, "..", "..", "pymodule", "module_records.h")).read(), re.M))
    wrapper = open(os.path.join(MODULE_DIR, "tovrikPYTHON_wrap.c")).read()
    wrapped = set(re.findall(r'"_p_(zarn_\w+)"', wrapper))
    # the random context is an opaque type the module never allocates
    assert wrapped - {"zarn_randContext"} == listed
    for tag in listed:
        assert "zarn_record_code_%s(" % tag in wrapper, tag


def pointer_getters(record, tag):
    """(field, value) of every accessor of record (struct tag) that gives a pointer object."""
    for name in dir(t):
        m = re.match(r"%s_(\w+)_get$" % tag, name)
        if m and hasattr(t, "%s_%s_set" % (tag, m.group(1))):
            value = getattr(t, name)(record)
            if value is not None and type(value).__name__ == "SwigPyObject":
                yield m.group(1), value


def tag_of(value):
    m = re.search(r"type '(?:struct )?(zarn_\w+) \*'", repr(value))
    return m.group(1) if m else None


# The typed array that reads an element of a pointer of each C type.
ELEMENT_READERS = {"int *": "int_array", "double *": "double_array", "int **": "intp_array",
                   "double **": "realp_array", "struct zarn_image **": "ZARN_IMAGEp_array",
                   "enum ZARN_RESCALINGMODE *": "ZARN_RESCALINGMODE_array"}


def read_element(value):
    """Reads element 0 of a typed array the module gave, and element 0 of its first row."""
    m = re.search(r"type '(.*?)'", repr(value))
    reader = ELEMENT_READERS.get(m.group(1) if m else None)
    if m and m.group(1) == "char **":
        t.zarn_get_varname(value, 0)
    if reader:
        first = getattr(t, reader + "_getitem")(value, 0)
        if reader in ("intp_array", "realp_array") and first is not None:
            getattr(t, reader[:-len("p_array")] + "_array_getitem")(first, 0)


def test_nothing_the_module_gives_is_refused():
    h, si = small_pyramid_input(1)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    assert t.ZARNOMPSim(si, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 2) == 0
    seen, todo, fed = set(), [(si, "zarn_simInput"), (out, "zarn_simOutput")], 0
    while todo:
        record, tag = todo.pop()
        for field, value in pointer_getters(record, tag):
            getattr(t, "%s_%s_set" % (tag, field))(record, value)   # given back as it came
            fed += 1
            read_element(value)
            sub = tag_of(value)
            if sub and int(value) not in seen:
                seen.add(int(value))
                todo.append((value, sub))
    assert fed > 40
    err = t.new_int_array(1)
    # element 0 through the array's pointer, and a library-made image, at the entries that read them
    assert t.ZARNValidateImage(t.zarn_simInput_trainImage_get(si), 0, err) == 0
    assert t.ZARNValidateImage(t.zarn_simOutput_outputSimImage_get(out), 0, err) == 0
    assert t.ZARNValidateSimInput(si, pm, t.ZARNUpdateProgressMonitor0_ptr, err) == 0
    copy = t.ZARN_IMAGE_array_getitem(t.zarn_simInput_trainImage_get(si), 0)
    assert t.ZARNValidateImage(copy, 0, err) == 0
    t.delete_zarn_image(copy)
    t.delete_int_array(err)
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
    t.delete_zarn_progressMonitor(pm)


def test_a_console_run_that_keeps_nothing_warns():
    h, si = small_pyramid_input(0)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    t.zarn_simInput_consoleAppFlag_set(si, 1)
    with pytest.warns(UserWarning, match="consoleAppFlag is 1 and the output job writes no file"):
        assert t.ZARNOMPSim(si, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 1) == 0
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
    t.delete_zarn_progressMonitor(pm)


def test_ctrl_c_stops_a_long_run():
    code = """
import os, signal, threading, time
# A process started in the background by a shell without job control (a CI script, nohup)
# inherits SIGINT ignored, and the module leaves an ignored interrupt alone: this interpreter
# takes Ctrl-C as an interactive one does.
signal.signal(signal.SIGINT, signal.default_int_handler)
import numpy as np
import _tovrik as t
from tovrik_helpers import load_example
h = load_example("simulation_example")
h.NX, h.NY, h.NREAL = 200, 200, 200
si = h.build_input(h.channel_image(150, 150), np.full((200, 200), t.ZARN_MISSING_VALUE))
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
out = t.malloc_ZARN_SIMOUTPUT()
t.ZARNInitSimOutput(out)
def interrupt_once_running():
    # the monitor counts the realizations once the run has begun them, its handler in place
    while t.zarn_progressMonitor_nrealization_get(pm) == 0:
        time.sleep(0.01)
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=interrupt_once_running, daemon=True).start()
try:
    t.ZARNOMPSim(si, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 1)
    print("result finished")
except KeyboardInterrupt:
    print("result interrupted %d %d %d %d" % (t.zarn_progressMonitor_currentRealization_get(pm),
          t.zarn_progressMonitor_nrealization_get(pm), t.zarn_progressMonitor_allRealizationProgress_get(pm),
          t.zarn_progressMonitor_abortedJobFlag_get(pm)))
assert signal.getsignal(signal.SIGINT) is signal.default_int_handler
t.ZARNFreeSimOutput(out)
t.free_ZARN_SIMOUTPUT(out)
t.ZARNFreeSimInput(si)
t.free_ZARN_SIMINPUT(si)
t.delete_zarn_progressMonitor(pm)
"""
    p = run_isolated(code, timeout=300)
    assert p.returncode == 0, p.stderr
    words = p.stdout.split("result ")[-1].split()
    assert words[0] == "interrupted", p.stdout
    # 200 realizations of 200 x 200 run for minutes and the interrupt comes once they have begun:
    # the stop came before the last one, whatever the load, and the monitor's abort flag is
    # given back its value for the next run
    current, nrealization, progress, aborted = map(int, words[1:5])
    assert nrealization == 200 and current < nrealization - 1 and progress < 100, p.stdout
    assert aborted == 0, p.stdout
