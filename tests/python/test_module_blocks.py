"""Blocks and records at the module's door: a pointer the library's allocators did not give (one
released, released twice, or made elsewhere) is refused where it enters, a record whose counts
pass its arrays gives its code instead of being read, the drivers that take validated input are
validated first, and a long run stops at Ctrl-C. Cases that used to crash run in an interpreter
of their own."""
import importlib.util
import os
import pathlib
import re

import pytest

import _tovrik as t
from tovrik_helpers import MODULE_DIR, isolated_answer, run_isolated, small_pyramid_input

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = pathlib.Path(HERE).parents[1] / "fuzz" / "one_field_probe.py"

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


# The prelude of the cases whose released address goes to a new block: reused(prepare, release,
# make, unmake) prepares a handle and releases its block, then makes blocks until one takes its
# address (the others unmade), and gives the handle and that block; a new handle is tried when
# the allocator gave the address to something else, and the case fails when no try reuses it, so
# that each case shows the handle refused with its old address live again. Blocks of the size
# made first empty the allocator's free lists of that size, so that the released block heads them.
REUSE = RUN + """
from tovrik_helpers import make_image, point_set
def reused(prepare, release, make, unmake):
    for _ in range(20):
        misses = [make() for _ in range(64)]
        handle = prepare()
        address = int(handle)
        release(handle)
        block = None
        for _ in range(64):
            block = make()
            if int(block) == address:
                break
            misses.append(block)
            block = None
        for m in misses:
            unmake(m)
        if block is not None:
            return handle, block
    raise AssertionError("the allocator did not give the address again")
def free_image(r):
    t.ZARNFreeImage(r)
    t.free_ZARN_IMAGE(r)
def free_point_set(ps):
    t.ZARNFreePointSet(ps)
    t.free_ZARN_POINTSET(ps)
"""

# (name, statements that set answer, answer): a handle released through the module, used again
# once its block's address belongs to a new block.
REUSED = [
    ("released image stored into the new array at its address",
     "r, a = reused(lambda: make_image(2, 2, 1, [0.0, 1.0, 2.0, 3.0]), free_image,"
     " lambda: t.new_ZARN_IMAGE_array(1), t.delete_ZARN_IMAGE_array)\n"
     "answer = refusal(t.ZARN_IMAGE_array_setitem, a, 0, r)\n"
     "t.ZARNFreeImage(a); t.delete_ZARN_IMAGE_array(a)", "argument 3 " + NOT_KNOWN % "a record"),
    ("released point set stored into an input",
     "ps, n = reused(lambda: point_set([(0.5, 0.5, 0.5)], [1.0], 'facies'), free_point_set,"
     " t.malloc_ZARN_POINTSET, t.free_ZARN_POINTSET)\n"
     "answer = refusal(t.zarn_simInput_dataPointSet_set, si, ps)\n"
     "t.free_ZARN_POINTSET(n)", "argument 2 " + NOT_KNOWN % "a record"),
    ("released image released again, its address a new image's",
     "img, img2 = reused(t.new_zarn_image, t.delete_zarn_image, t.new_zarn_image, t.delete_zarn_image)\n"
     "t.ZARNInitImage(img2)\n"
     "answer = (refusal(t.delete_zarn_image, img), refusal(t.ZARNFreeImage, img), t.zarn_image_nvar_get(img2))\n"
     "t.delete_zarn_image(img2)", ("argument 1 " + NOT_KNOWN % "a record",) * 2 + (0,)),
    ("released real array stored as a point set's x, its address an int array's",
     "ps = point_set([(0.5, 0.5, 0.5)], [1.0], 'facies')\n"
     "x, ints = reused(lambda: t.new_real_array(2), t.delete_real_array, lambda: t.new_int_array(4),"
     " t.delete_int_array)\n"
     "answer = (refusal(t.zarn_pointSet_x_set, ps, x), refusal(t.real_array_getitem, x, 0))\n"
     "t.delete_int_array(ints); free_point_set(ps)", ("argument 2 " + NOT_KNOWN % "an array",
                                                      "argument 1 " + NOT_KNOWN % "an array")),
    ("run of a released input, its address a new input's",
     "r, r2 = reused(t.malloc_ZARN_SIMINPUT, t.free_ZARN_SIMINPUT, t.malloc_ZARN_SIMINPUT, t.free_ZARN_SIMINPUT)\n"
     "t.ZARNInitSimInput(r2)\n"
     "answer = (refusal(t.ZARNOMPSim, r, out, pm, cb, 1), refusal(t.free_ZARN_SIMINPUT, r))\n"
     "t.ZARNFreeSimInput(r2); t.free_ZARN_SIMINPUT(r2)", ("argument 1 " + NOT_KNOWN % "a record",) * 2),
    ("getter and setter of a deleted grid, its address a new grid's",
     "g, g2 = reused(t.new_zarn_grid, t.delete_zarn_grid, t.new_zarn_grid, t.delete_zarn_grid)\n"
     "answer = (refusal(t.zarn_grid_nx_get, g), refusal(t.zarn_grid_nx_set, g, 3), t.zarn_grid_nx_get(g2))\n"
     "t.delete_zarn_grid(g2)", ("argument 1 " + NOT_KNOWN % "a record",) * 2 + (0,)),
    ("released pointer cell given to the importer, its address a new cell's",
     "c, c2 = reused(t.new_ZARN_SIMINPUTp, t.delete_ZARN_SIMINPUTp, t.new_ZARN_SIMINPUTp, t.delete_ZARN_SIMINPUTp)\n"
     "answer = (refusal(t.ZARNImportSimInput, 'none.in', c), refusal(t.ZARN_SIMINPUTp_value, c))\n"
     "t.delete_ZARN_SIMINPUTp(c2)", ("argument 2 " + NOT_KNOWN % "a pointer cell",
                                     "argument 1 " + NOT_KNOWN % "a pointer cell")),
    ("block moved by realloc_, its old address a new block's",
     "moved = []\n"
     "a, c = reused(t.malloc_ZARN_IMAGE, lambda a: moved.append(t.realloc_ZARN_IMAGE(a, 64)), t.malloc_ZARN_IMAGE,"
     " t.free_ZARN_IMAGE)\n"
     "answer = (refusal(t.zarn_image_nvar_get, a), refusal(t.realloc_ZARN_IMAGE, a, 0))\n"
     "[t.free_ZARN_IMAGE(b) for b in moved + [c]]", ("argument 1 " + NOT_KNOWN % "a record",) * 2),
]


@pytest.mark.parametrize("name,statements,answer", REUSED, ids=[c[0] for c in REUSED])
def test_a_released_handle_is_refused_once_its_address_is_given_again(name, statements, answer, tmp_path):
    got = isolated_answer(name, str(tmp_path), REUSE + statements, "answer", epilogue="release()",
                          addresses_reused=True)
    assert got == answer


# The inputs of the runs, each with its output record, its runs in CALLS and release(): the
# simulation inputs of the one-field probe (fuzz/one_field_probe.py) and the cross-section input
# of the cross-section tests.
found = importlib.util.spec_from_file_location("one_field_probe", PROBE)
probe = importlib.util.module_from_spec(found)
found.loader.exec_module(probe)
XSECTION = """
import _tovrik as t
from tovrik_helpers import section_xsim_input
xin = section_xsim_input(9, 7, 6, 2, step_map=True)
xout = t.malloc_ZARN_XSIMOUTPUT()
t.ZARNInitXSimOutput(xout)
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
cb = t.ZARNUpdateProgressMonitor0_ptr
CALLS = {"run": lambda: t.ZARNOMPXSim(xin, xout, pm, cb, 2),
         "core": lambda: t.ZARNOMPXSimCore(xin, xout, None, pm, cb, 2)}
def release():
    t.ZARNFreeXSimOutput(xout)
    t.free_ZARN_XSIMOUTPUT(xout)
    t.ZARNFreeXSimInput(xin)
    t.free_ZARN_XSIMINPUT(xin)
    t.delete_zarn_progressMonitor(pm)
"""
INPUTS = {"simulation": probe.SIMULATION.replace("LEVELS", "0"), "pyramid": probe.SIMULATION.replace("LEVELS", "2"),
          "cross-section": XSECTION}
OUTPUTS = {"simulation": ("out", "SimOutput"), "pyramid": ("out", "SimOutput"), "cross-section": ("xout", "XSimOutput")}
# A second run into the output record of the first: refused while it holds the first run's
# results, which stay as they were; once they are released the run is made again. Every block is
# released at the end, under the leak checker when the tests run under one.
RERUN = """
def refusal(call):
    try:
        call()
    except ValueError as e:
        return str(e).partition("', ")[2]
    return "accepted"
image = lambda: t.%(tag)s_outputSimImage_get(%(out)s)
first = CALLS[%(call)r]()
held = int(image())
answer = [first, refusal(CALLS[%(call)r]), int(image()) == held]
t.ZARNFree%(record)s(%(out)s)
answer.append(CALLS[%(call)r]())
"""
HOLDS = ("argument 2 (the output record) still holds the results of an earlier run: release them with "
         "ZARNFree%s first (or clear it with ZARNInit%s if they are kept elsewhere)")


@pytest.mark.parametrize("kind,call", [("simulation", "run"), ("simulation", "standard driver"),
                                       ("pyramid", "pyramid driver"), ("cross-section", "run"),
                                       ("cross-section", "core")])
def test_a_rerun_into_an_output_that_holds_results_is_refused(kind, call, tmp_path):
    out, record = OUTPUTS[kind]
    tag = "zarn_simOutput" if record == "SimOutput" else "zarn_XSimOutput"
    code = INPUTS[kind] + RERUN % {"tag": tag, "out": out, "call": call, "record": record}
    assert isolated_answer(kind, str(tmp_path), code, "answer", epilogue="release()") == [
        0, HOLDS % (record, record), True, 0]


# A long run (200 realizations of 200 x 200, tens of seconds at least) and a stop once it has begun
# its realizations, so that no load can let the stop come before the run. A process started in
# the background by a shell without job control (a CI script, nohup) inherits SIGINT ignored, and
# the module leaves an ignored interrupt alone: the interpreter takes Ctrl-C as an interactive
# one does.
LONG_RUN = """
import os, signal, threading, time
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
def stop_once_running(stop):
    # the monitor counts the realizations once the run has begun them, its handler in place
    def wait_then_stop():
        while t.zarn_progressMonitor_nrealization_get(pm) == 0:
            time.sleep(0.01)
        stop()
    threading.Thread(target=wait_then_stop, daemon=True).start()
"""

# A run stopped by its monitor's abort flag (-1000) or by Ctrl-C (KeyboardInterrupt) leaves its
# output record empty: no realization that could pass for a result.
STOPPED = LONG_RUN + """
if WAY == "Ctrl-C":
    stop_once_running(lambda: os.kill(os.getpid(), signal.SIGINT))
else:
    stop_once_running(lambda: t.zarn_progressMonitor_abortedJobFlag_set(pm, 1))
try:
    code = t.ZARNOMPSim(si, out, pm, t.ZARNUpdateProgressMonitor0_ptr, NTH)
except KeyboardInterrupt:
    code = "KeyboardInterrupt"
answer = (code, t.zarn_simOutput_nreal_get(out), t.zarn_simOutput_nvarSimPerReal_get(out),
          t.zarn_simOutput_outputSimImage_get(out), t.zarn_simOutput_originalVarIndex_get(out))
def release():
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
    t.delete_zarn_progressMonitor(pm)
"""


@pytest.mark.parametrize("way,nth,code", [("abort flag", 1, -1000), ("abort flag", 8, -1000),
                                          ("Ctrl-C", 1, "KeyboardInterrupt"), ("Ctrl-C", 8, "KeyboardInterrupt")])
def test_a_stopped_run_leaves_no_realization(way, nth, code, tmp_path):
    prelude = STOPPED.replace("WAY", repr(way)).replace("NTH", str(nth))
    assert isolated_answer(way, str(tmp_path), prelude, "answer", epilogue="release()", timeout=300) == (
        code, 0, 0, None, None)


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
    listed = set(re.findall(r"^\s*X\((zarn_\w+),", open(os.path.join(
        HERE, "..", "..", "xsim", "record_counts_module_checks.h")).read(), re.M))
    wrapper = open(os.path.join(MODULE_DIR, "tovrikPYTHON_wrap.c")).read()
    wrapped = set(re.findall(r'"_p_(zarn_\w+)"', wrapper))
    # the random context is an opaque type the module never allocates
    assert wrapped - {"zarn_randContext"} == listed
    for tag in listed:
        assert "ZARNModuleRecordCounts_%s(" % tag in wrapper, tag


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
    code = LONG_RUN + """
stop_once_running(lambda: os.kill(os.getpid(), signal.SIGINT))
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
    # 200 realizations of 200 x 200 run for tens of seconds and the interrupt comes once they have begun:
    # the stop came before the last one, whatever the load, and the monitor's abort flag is
    # given back its value for the next run
    current, nrealization, progress, aborted = map(int, words[1:5])
    assert nrealization == 200 and current < nrealization - 1 and progress < 100, p.stdout
    assert aborted == 0, p.stdout
