#!/usr/bin/env python3
"""One-field random probe of the main input records through the entries that read them.

Each case builds a valid input in a new interpreter (a simulation input, the same with a pyramid
of two levels, a cross-section input, the text-form record of a simulation input read back from
its exported file, or a simulation input with a probability constraint on three classes and one
block of block data), damages it once at random, calls every printer and exporter of the input
and its records on it (printers to the null device, exporters into a folder of their own, which a
refused export must leave empty; the file of an export that gives 0 must import back, and the
record imported export, import and export again to the same files; an export that refuses an
input the validation also refuses must give the validation's code and name the same field), then
makes one call on it. Each case of an input with an exporter runs a second time as a round trip:
the same damage, then the export of the damaged input, and, when it gives 0, its file imported and
both inputs run serially (one thread, small grids); where the damaged input runs, the imported one
must run too, to the same realizations byte for byte.
The damage is a field of the input or of one of its records (a count, an array set to None, an enumeration, a huge or not-a-number
value), an element of one of its arrays, an element of a row of one of its two-level tables, a
row of such a table set to None, or a released block stored into a pointer field (which the
module must refuse). The call is one of the entries that read the input: the validating run
(ZARNOMPSim, ZARNOMPXSim), the drivers the module validates first, a printer, a writer of one of
its records, the exporter, the converter of the text form, or the Free function and the release
of the record (its file read back as the writers' exports are). The codes are printed. Each case then puts back what its change replaced and releases every record it made, so
that a leak checker counts only what the call lost (a case whose change hid a block, a count
lowered or an array dropped, from a release the call makes, the Free or a run releasing the data
sets it merged, ends without the check: that block is lost by the change). A case
whose interpreter dies, or writes a sanitizer report, is a finding. Run it under the sanitizer
build of the module as scripts/run_tests.sh runs the module's tables of mistakes:

  LD_PRELOAD="$(gcc -print-file-name=libasan.so)" ASAN_OPTIONS=detect_leaks=1 \\
    LSAN_OPTIONS=suppressions=tests/python/lsan.supp:malloc_context_size=2 \\
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 PYTHONPATH=build-asan-py/pymodule \\
    /usr/bin/python3 fuzz/one_field_probe.py --seconds 300 --jobs 8

Usage: one_field_probe.py [--seconds S | --cases N] [--seed SEED] [--jobs J]
Prints each finding with the seed that repeats it (--replay SEED runs that case and its round trip
alone) and ends with the number of cases run and of findings, and the round trips by what they
met (same realizations, an export refused, the damaged input refused by its run, a finding); the
exit status is 1 when there is a finding.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(os.path.dirname(HERE), "tests", "python")

# The valid inputs, and the records of each whose fields are changed: (expression, record type).
PRELUDE = """
import os, random, sys
import numpy as np
import _tovrik as t
from tovrik_helpers import free_input, image_values, import_input_file, load_example, moved, point_set, small_pyramid_input
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
cb = t.ZARNUpdateProgressMonitor0_ptr
freed = []
def devnull(call):
    f = t.fopen(os.devnull, "w")
    try:
        return call(f)
    finally:
        t.fclose(f)
exports = []
def new_folder():
    folder = "export%d" % len(exports)
    exports.append(folder)
    os.mkdir(folder)
    return folder
def files_of(folder):
    return {n: open(os.path.join(folder, n), "rb").read() for n in sorted(os.listdir(folder))}
def imported(kind, folder):
    # folder/probe.in read by the importer of kind, from that folder, where its data files lie;
    # an export that gave 0 wrote a file its importer must read
    here = os.getcwd()
    os.chdir(folder or ".")
    try:
        code, record = import_input_file(kind, "probe.in")
    finally:
        os.chdir(here)
    if code != 0:
        raise SystemExit("an export gave 0, the import of its file %d" % code)
    return record
def read_back(kind, folder):
    # The file of an export that gave 0 imported, the record read exported again and that file
    # imported and exported once more: the second and third exports give the same files. The
    # first is not compared: a record that leaves values to their default rule (pyramid factors,
    # post-processing settings) is written with the rule's keyword, which the importer turns into
    # the values, written as values from the second export on.
    folders = [new_folder(), new_folder()]
    for k, out in enumerate(folders):
        record = imported(kind, folder if k == 0 else folders[0])
        try:
            code = getattr(t, "ZARNExport" + kind)(record, out, "probe", "\\n", 1)
        finally:
            free_input(kind, record)
        if code != 0:
            raise SystemExit("an imported input refused by its exporter (%d)" % code)
    second, third = files_of(folders[0]), files_of(folders[1])
    if second != third:
        raise SystemExit("an imported input exported twice gave two files: %s" % sorted(
            n for n in set(second) | set(third) if second.get(n) != third.get(n)))
def exported(call, kind=None):
    # an export into a folder of its own, which a refusal must leave empty and whose file, when
    # the export gives 0, its importer reads back
    folder = new_folder()
    code = call(folder)
    if code != 0 and os.listdir(folder):
        raise SystemExit("a refused export (%d) left %s" % (code, sorted(os.listdir(folder))))
    if code == 0 and kind is not None:
        read_back(kind, folder)
    return code
def without_comments(text):
    # the text from its first item on, past the blanks and comments the readers skip
    i = 0
    while i < len(text):
        if text[i] in " \\t\\r\\n":
            i += 1
        elif text.startswith("//", i):
            i = text.find("\\n", i) + 1 or len(text)
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = end + 2 if end >= 0 else len(text)
        else:
            break
    return text[i:]
def loaded_block(name, folder, nvar):
    # A section block written with code 0 read back as the importer reads it: its keyword, the
    # body of a block of nvar variables and the end keyword, then loaded beside a run of the
    # distance types of xin, from its folder; the sub-input loaded, which the caller releases.
    words = without_comments(open(name).read()).split(None, 1)
    keywords = ["PARAMETERS_SECTION_" + s for s in ("XY", "XZ", "YZ", "Z", "Y", "X")]
    if not words or words[0] not in keywords:
        raise SystemExit("a section block written with code 0 opens with %r" % (words[:1],))
    section = keywords.index(words[0])
    body = os.path.join(folder, "body.txt")
    with open(body, "w") as out:
        out.write(words[1] if len(words) > 1 else "")
    block = t.new_zarn_XSubSimInputASCII()
    t.ZARNInitXSubSimInputASCII(block)
    t.zarn_XSubSimInputASCII_sectionType_set(block, section)
    t.zarn_XSubSimInputASCII_nsimVar_set(block, nvar)
    whole = t.new_zarn_XSimInputASCII()
    t.ZARNInitXSimInputASCII(whole)
    loaded = t.malloc_ZARN_XSUBSIMINPUT()
    t.ZARNInitXSubSimInput(loaded)
    here = os.getcwd()
    try:
        f = t.fopen(body, "r")
        code = t.ZARNReadXSubSimInputASCII(block, f)
        t.fclose(f)
        if code != 0:
            raise SystemExit("a section block written with code 0, read back %d" % code)
        # the reader stops at the end of the body: the end keyword follows
        rest = open(body).read()
        if "END_PARAMETERS_SECTION" not in rest:
            raise SystemExit("a section block written with code 0 has no end")
        t.zarn_XSimInputASCII_nsimVar_set(whole, nvar)
        # the text form's own copy of the run's distance types (a field holds a block of its own)
        kinds = t.zarn_XSimInput_distanceType_get(xin)
        if kinds is not None:
            values = []
            while True:
                try:
                    values.append(t.int_array_getitem(kinds, len(values)))
                except ValueError:
                    break
            own = t.new_int_array(len(values))
            for k, v in enumerate(values):
                t.int_array_setitem(own, k, v)
            t.zarn_XSimInputASCII_distanceType_set(whole, own)
        os.chdir(folder)
        code = t.ZARNXSubSimInputASCIIToXSubSimInput(block, whole, loaded, 2 if section < 3 else 1)
        if code != 0:
            raise SystemExit("a section block written with code 0, loaded back %d" % code)
        return loaded
    except BaseException:
        t.ZARNFreeXSubSimInput(loaded)
        t.free_ZARN_XSUBSIMINPUT(loaded)
        raise
    finally:
        os.chdir(here)
        t.ZARNFreeXSubSimInputASCII(block)
        t.delete_zarn_XSubSimInputASCII(block)
        t.ZARNFreeXSimInputASCII(whole)
        t.delete_zarn_XSimInputASCII(whole)
def block_read_back(sub, name):
    # The block of a sub-input written with code 0 read back and written again, twice: the second
    # and third blocks are the same (the first may hold default rules that the reader completes,
    # as in the whole input).
    nvar = t.zarn_XSubSimInput_nvar_get(sub)
    texts = []
    for k in range(2):
        loaded = loaded_block(name, os.path.dirname(name), nvar)
        try:
            again = new_folder()
            name = os.path.join(again, "block.in")
            f = t.fopen(name, "w")
            code = t.ZARNExportXSubSimInput(loaded, again, "probe", "\\n", 1, f)
            t.fclose(f)
        finally:
            t.ZARNFreeXSubSimInput(loaded)
            t.free_ZARN_XSUBSIMINPUT(loaded)
        if code != 0:
            raise SystemExit("a section block loaded back refused by its writer (%d)" % code)
        texts.append(open(name, "rb").read())
    if texts[0] != texts[1]:
        raise SystemExit("a section block loaded back written otherwise")
def sub_exported(sub):
    # a section block written into a file of its own, which a refusal must leave empty
    def call(folder):
        name = os.path.join(folder, "block.in")
        f = t.fopen(name, "w")
        code = t.ZARNExportXSubSimInput(sub, folder, "probe", "\\n", 1, f)
        t.fclose(f)
        if code != 0 and os.path.getsize(name) == 0:
            os.remove(name)
        if code == 0:
            block_read_back(sub, name)
        return code
    return exported(call)
def named(call):
    # what call returns, and what the warnings of the module name for each code ("code N: what")
    import warnings
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        result = call()
    texts = {}
    for w in seen:
        parts = str(w.message).split(": ", 2)
        if len(parts) == 3 and parts[1].startswith("code "):
            texts[parts[1]] = parts[2]
    return result, texts
def agreed(kind, record):
    # an export that refuses an input the validation refuses too gives the validation's code and
    # names the same field; the validation, which completes the input, runs only then
    code, exported_texts = named(lambda: exported(
        lambda folder: getattr(t, "ZARNExport" + kind)(record, folder, "probe", "\\n", 1), kind))
    if code == 0:
        return code
    err = t.new_int_array(1)
    try:
        ret, texts = named(lambda: getattr(t, "ZARNValidate" + kind)(record, None, None, err))
        error = t.int_array_getitem(err, 0)
    finally:
        t.delete_int_array(err)
    if ret == 0 and error != 0:
        key = "code %d" % error
        if error != code or texts.get(key) != exported_texts.get(key):
            raise SystemExit("the export refused with %d (%s), the validation with %d (%s)" % (
                code, exported_texts.get("code %d" % code), error, texts.get(key)))
    return code
def round_trip(kind, record, output, run):
    # The export of the damaged record, when it gives 0, imported from its folder, and both
    # records run serially into new output records of type output ("SimOutput", "XSimOutput"):
    # where the damaged record runs, the imported one runs too, to the same realizations byte for
    # byte. The output job of the imported record is the record's again, and neither runs as a
    # console run (as an import sets it), which would not fill the output record.
    folder = new_folder()
    code = getattr(t, "ZARNExport" + kind)(record, folder, "probe", "\\n", 1)
    if code != 0:
        return "export %d" % code
    field = {"SimInput": "zarn_simInput_", "XSimInput": "zarn_XSimInput_"}[kind]
    realizations = {"SimOutput": t.zarn_simOutput_outputSimImage_get, "XSimOutput": t.zarn_XSimOutput_outputSimImage_get}
    back = imported(kind, folder)
    outputs = []
    try:
        getattr(t, field + "outputSimJob_set")(back, getattr(t, field + "outputSimJob_get")(record))
        for r in (record, back):
            getattr(t, field + "consoleAppFlag_set")(r, 0)
        codes, values = [], []
        for r, where in ((record, "."), (back, folder)):
            o = getattr(t, "malloc_ZARN_" + output.upper())()
            getattr(t, "ZARNInit" + output)(o)
            outputs.append(o)
            t.ZARNInitProgressMonitor(pm)
            here = os.getcwd()
            os.chdir(where)
            try:
                codes.append(run(r, o))
            finally:
                os.chdir(here)
            img = realizations[output](o)
            # a run of no realization gives an image without values
            held = img is not None and t.zarn_image_var_get(img) is not None
            values.append(None if img is None else np.array(image_values(img) if held else [], np.float64).tobytes())
        if codes[0] != 0:
            return "runs %d %d" % tuple(codes)
        if codes[1] != 0:
            raise SystemExit("round trip: the record runs, the input imported from its export gives %d" % codes[1])
        if values[0] is None or values[1] != values[0]:
            n = 0 if values[0] is None else len(values[0]) // 8
            differ = n if values[1] is None or len(values[1]) != len(values[0]) else int(np.sum(
                np.frombuffer(values[0], np.uint64) != np.frombuffer(values[1], np.uint64)))
            raise SystemExit("round trip: %d of %d values differ" % (differ, n))
        return "same realizations"
    finally:
        for o in outputs:
            getattr(t, "ZARNFree" + output)(o)
            getattr(t, "free_ZARN_" + output.upper())(o)
        free_input(kind, back)
def exported_here(kind, record):
    # the export into the working folder, read back when it gives 0
    code = getattr(t, "ZARNExport" + kind)(record, "", "probe", "\\n", 1)
    if code == 0:
        read_back(kind, "")
    return code
"""

# The simulation input si (one data point set added) and its records, its calls and its writers:
# the printers of the input and of its records, and the exporter.
SIMULATION = PRELUDE + """
h, si = small_pyramid_input(LEVELS)
t.zarn_simInput_ndataPointSet_set(si, 1)
t.zarn_simInput_dataPointSet_set(si, moved("ZARN_POINTSET", point_set(
    [(2.5, 3.5, 0.5), (12.5, 10.5, 0.5), (20.5, 15.5, 0.5)], [1.0, 0.0, 1.0], "facies")))
out = t.malloc_ZARN_SIMOUTPUT()
t.ZARNInitSimOutput(out)
RECORDS = [
    (si, "simInput"), (si, "simInput"), (si, "simInput"),
    (t.zarn_simInput_pyramidGeneralParameters_get(si), "pyramidGeneralParameters"),
    (t.zarn_simInput_pyramidParameters_get(si), "pyramidParameters"),
    (t.zarn_simInput_dataPointSet_get(si), "pointSet"),
    (t.zarn_simInput_trainImage_get(si), "image"),
    (t.zarn_image_grid_get(t.zarn_simInput_simImage_get(si)), "grid"),
    (t.zarn_simInput_searchNeighborhoodParameters_get(si), "searchNeighborhoodParameters"),
    (t.zarn_simInput_simAndPathParameters_get(si), "simAndPathParameters"),
    (t.zarn_simInput_softProbability_get(si), "softProbability"),
    (t.zarn_simInput_connectivity_get(si), "connectivity"),
    (t.zarn_simInput_blockData_get(si), "blockData"),
]
def free():
    if not freed:
        freed.append(si)
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)
    return 0
CALLS = {
    "run": lambda: t.ZARNOMPSim(si, out, pm, cb, 2),
    "standard driver": lambda: t.ZARNOMPSimStandard(si, out, None, pm, cb, 2),
    "pyramid driver": lambda: t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2),
    "print": lambda: devnull(lambda f: t.ZARNPrintSimInput(si, "", f)),
    "print of the training image": lambda: devnull(lambda f: t.ZARNPrintImage(t.zarn_simInput_trainImage_get(si), "", f)),
    "write of the training image": lambda: devnull(lambda f: t.ZARNWriteImage(t.zarn_simInput_trainImage_get(si), "%.10g", 0, f)),
    "write of the point set": lambda: devnull(lambda f: t.ZARNWritePointSet(t.zarn_simInput_dataPointSet_get(si), "%g", "%g", f)),
    "print of the pyramid record": lambda: devnull(lambda f: t.ZARNPrintPyramidGeneralParameters(
        t.zarn_simInput_pyramidGeneralParameters_get(si), "", f)),
    "export": lambda: exported_here("SimInput", si),
    "free": free,
}
ROUND_TRIP = lambda: round_trip("SimInput", si, "SimOutput", lambda r, o: t.ZARNOMPSim(r, o, pm, cb, 1))
def first(field):
    return getattr(t, "zarn_simInput_%s_get" % field)(si)
def print_of(printer, record):
    return lambda: devnull(lambda f: printer(record, "", f)) if record is not None else None
WRITERS = {
    "print": print_of(t.ZARNPrintSimInput, si),
    "print of the probability constraint": print_of(t.ZARNPrintSoftProbability, first("softProbability")),
    "print of the connectivity constraint": print_of(t.ZARNPrintConnectivity, first("connectivity")),
    "print of the block data": print_of(t.ZARNPrintBlockData, first("blockData")),
    "print of the pyramid record": print_of(t.ZARNPrintPyramidGeneralParameters, first("pyramidGeneralParameters")),
    "print of the pyramid of the variable": print_of(t.ZARNPrintPyramidParameters, first("pyramidParameters")),
    "print of the classes": print_of(t.ZARNPrintClassOfValues,
                                     t.zarn_softProbability_classOfValues_get(first("softProbability"))),
    "export": lambda: agreed("SimInput", si),
}
def release():
    free()
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.delete_zarn_progressMonitor(pm)
"""

TEXT_FORM = PRELUDE + """
h, si = small_pyramid_input(2)
assert t.ZARNExportSimInput(si, "", "probe", "\\n", 1) == 0
ascii = t.new_zarn_simInputASCII()
assert t.ZARNInitSimInputASCII(ascii) == 0
f = t.fopen("probe.in", "r")
assert t.ZARNReadSimInputASCII(ascii, f) == 0
t.fclose(f)
RECORDS = [(ascii, "simInputASCII")] * 4
for field, kind in (("pyramidGeneralParameters", "pyramidGeneralParametersASCII"), ("softProbability", "softProbabilityASCII"),
                    ("connectivity", "connectivityASCII"), ("blockData", "blockDataASCII")):
    getter = "zarn_simInputASCII_%s_get" % field
    if hasattr(t, getter):
        RECORDS.append((getattr(t, getter)(ascii), kind))
targets = []
def converted():
    target = t.malloc_ZARN_SIMINPUT()
    t.ZARNInitSimInput(target)
    targets.append(target)
    return t.ZARNSimInputASCIIToSimInput(ascii, target)
def free():
    if not freed:
        freed.append(ascii)
        t.ZARNFreeSimInputASCII(ascii)
        t.delete_zarn_simInputASCII(ascii)
    return 0
CALLS = {
    "conversion": converted,
    "print": lambda: devnull(lambda f: t.ZARNPrintSimInputASCII(ascii, "", f)),
    "free": free,
}
WRITERS = {"print": CALLS["print"]}
ROUND_TRIP = None  # the text form has no exporter
# the printers of the records of the text form that the module offers
for field, printer in (("softProbabilityASCII", "SoftProbabilityASCII"), ("connectivityASCII", "ConnectivityASCII"),
                       ("pyramidParameters", "PyramidParameters"),
                       ("pyramidGeneralParametersASCII", "PyramidGeneralParametersASCII")):
    getter, printer = "zarn_simInputASCII_%s_get" % field, getattr(t, "ZARNPrint" + printer, None)
    record = getattr(t, getter)(ascii) if hasattr(t, getter) else None
    if record is not None and printer is not None:
        WRITERS["print of " + field] = (lambda p, r: lambda: devnull(lambda f: p(r, "", f)))(printer, record)
def release():
    free()
    for target in targets + [si]:
        t.ZARNFreeSimInput(target)
        t.free_ZARN_SIMINPUT(target)
    t.delete_zarn_progressMonitor(pm)
"""

XSECTION = PRELUDE + """
ex = load_example("xsection_example")
nx, ny, nz = ex.TRUTH_SIZE
field = (np.arange(nx * ny * nz).reshape(nz, ny, nx) % 3).astype(float)
xin = ex.build_input(field[:, ex.TI_SECTION["xz"], :], field[:, :, ex.TI_SECTION["yz"]], field, ".")
t.zarn_XSimInput_nrealization_set(xin, 1)
xout = t.malloc_ZARN_XSIMOUTPUT()
t.ZARNInitXSimOutput(xout)
subs = [getattr(t, "zarn_XSimInput_XSubSimInput_%s_get" % k)(xin) for k in ("xy", "xz", "yz", "z", "y", "x")]
subs = [s for s in subs if s is not None]
RECORDS = [(xin, "XSimInput"), (xin, "XSimInput"), (xin, "XSimInput"),
           (t.zarn_XSimInput_XSectionParameters_get(xin), "XSectionParameters"),
           (t.zarn_XSimInput_dataPointSet_get(xin), "pointSet")]
for s in subs:
    RECORDS += [(s, "XSubSimInput"), (s, "XSubSimInput"), (t.zarn_XSubSimInput_trainImage_get(s), "image"),
                (t.zarn_XSubSimInput_pyramidGeneralParameters_get(s), "pyramidGeneralParameters")]
def free():
    if not freed:
        freed.append(xin)
        t.ZARNFreeXSimInput(xin)
        t.free_ZARN_XSIMINPUT(xin)
    return 0
CALLS = {
    "run": lambda: t.ZARNOMPXSim(xin, xout, pm, cb, 2),
    "core": lambda: t.ZARNOMPXSimCore(xin, xout, None, pm, cb, 2),
    "print": lambda: devnull(lambda f: t.ZARNPrintXSimInput(xin, "", f)),
    "print of a sub-input": lambda: devnull(lambda f: t.ZARNPrintXSubSimInput(subs[0], "", f)),
    "export": lambda: exported_here("XSimInput", xin),
    "free": free,
}
ROUND_TRIP = lambda: round_trip("XSimInput", xin, "XSimOutput", lambda r, o: t.ZARNOMPXSim(r, o, pm, cb, 1))
WRITERS = {
    "print": CALLS["print"],
    "print of the section parameters": lambda: devnull(lambda f: t.ZARNPrintXSectionParameters(
        t.zarn_XSimInput_XSectionParameters_get(xin), nx, ny, "", f)),
    "export": lambda: agreed("XSimInput", xin),
}
for k, s in enumerate(subs):
    WRITERS["print of sub-input %d" % k] = (lambda s: lambda: devnull(lambda f: t.ZARNPrintXSubSimInput(s, "", f)))(s)
    WRITERS["export of sub-input %d" % k] = (lambda s: lambda: sub_exported(s))(s)
def release():
    free()
    t.ZARNFreeXSimOutput(xout)
    t.free_ZARN_XSIMOUTPUT(xout)
    t.delete_zarn_progressMonitor(pm)
"""

# The simulation input with a global probability constraint on three classes and one block of two
# nodes of block data, valid for the run, and the records they add.
CONSTRAINED = """
def read_text(name, text, read, record):
    with open(name, "w") as out:
        out.write(text)
    f = t.fopen(name, "r")
    assert read(record, f) == 0
    t.fclose(f)
sp = t.zarn_simInput_softProbability_get(si)
classes = t.malloc_ZARN_CLASSOFVALUES()
t.ZARNInitClassOfValues(classes)
read_text("classes.txt", "3 1 -0.5 0.5 1 0.5 1.5 1 1.5 2.5", t.ZARNReadClassOfValues, classes)
t.zarn_softProbability_probabilityConstraintUsage_set(sp, 1)
t.zarn_softProbability_classOfValues_set(sp, classes)
t.zarn_softProbability_globalPdf_set(sp, h.filled("real", [0.5, 0.3, 0.2]))
t.zarn_softProbability_constantThreshold_set(sp, 0.1)
bd = t.zarn_simInput_blockData_get(si)
def rows(kind, values):
    a = getattr(t, "new_%sp_array" % kind)(len(values))
    for i, v in enumerate(values):
        getattr(t, "%sp_array_setitem" % kind)(a, i, h.filled(kind, v))
    return a
t.zarn_blockData_blockDataUsage_set(bd, 1)
t.zarn_blockData_nblock_set(bd, 1)
t.zarn_blockData_nnode_set(bd, h.filled("int", [2]))
for axis, nodes in (("ix", [1, 2]), ("iy", [1, 1]), ("iz", [0, 0])):
    getattr(t, "zarn_blockData_%s_set" % axis)(bd, rows("int", [nodes]))
for field, v in (("value", 0.5), ("tolerance", 0.5), ("activatePropMin", 0.0), ("activatePropMax", 1.0)):
    getattr(t, "zarn_blockData_%s_set" % field)(bd, h.filled("real", [v]))
RECORDS += [(sp, "softProbability"), (classes, "classOfValues"), (classes, "classOfValues"), (bd, "blockData")]
"""

# Damages one record, chosen by the seed, in one of four ways, then makes one of the input's
# calls; prints the change and the code.
MUTATE = """
rng = random.Random(SEED)
record, kind = rng.choice([r for r in RECORDS if r[0] is not None])
prefix = "zarn_%s_" % kind
fields = sorted(n[len(prefix):-4] for n in dir(t) if n.startswith(prefix) and n.endswith("_set")
                and hasattr(t, prefix + n[len(prefix):-4] + "_get"))
def ctype_of(field):
    return getattr(t, prefix + field + "_get").__doc__.rpartition("->")[2].strip()
INTS = [0, 1, -1, 2, 3, 5, 7, 29, 100, 101, 255, 2**30, 2**31 - 1, -2**31]
REALS = [float("nan"), float("inf"), float("-inf"), 1e308, -1e308, 0.0, -1.0, 1e-300, 0.5]
ARRAYS = {"int *": "int", "double *": "double", "real *": "real"}
ROWS = {"int **": ("intp", "int"), "real **": ("realp", "real"), "double **": ("realp", "real")}
call = rng.choice(sorted(CALLS))
if TRIP:
    call = "run"  # the round trip runs the damaged record, as that call does
how = rng.choice(["field", "field", "field", "element", "row", "row dropped", "released"])
held = {"element": ARRAYS, "row": ROWS, "row dropped": ROWS, "released": ARRAYS}.get(how)
if held:
    fields = [f for f in fields if ctype_of(f) in held and getattr(t, prefix + f + "_get")(record) is not None]
    if not fields:
        how, fields = "field", sorted(n[len(prefix):-4] for n in dir(t) if n.startswith(prefix) and n.endswith("_set")
                                       and hasattr(t, prefix + n[len(prefix):-4] + "_get"))
name = rng.choice(fields)
ctype = ctype_of(name)
def element_value(kind_of_array):
    return rng.choice(INTS) if kind_of_array == "int" else rng.choice(REALS)
def attempt(change, action):
    try:
        action()
    except (TypeError, ValueError, OverflowError) as e:
        print("change", kind, name, change, "refused:", type(e).__name__)
        return False
    print("change", kind, name, change)
    return True
# What each change replaced, put back before the input is released; whether the change hid a
# block from a release (a count lowered, an array dropped).
undo = []
hid = False
# What an element or row change replaced inside an array, and whether one was of an int array (a
# count, which a release may read): a releasing call may have released that array, whose address
# the allocator may since have given to another block (a handle then passes for it), so it is
# not put back after such a call.
undo_in_arrays = []
counts_changed = False
# The calls that release the input or a part of it: the Free, and the runs, which release the data
# sets they have merged into the simulation image.
RELEASING = ("free", "run", "standard driver", "pyramid driver", "core")
# The records such a call releases with their arrays: the data point sets.
RELEASED_KINDS = ("pointSet",)
def end():
    # The input released with its change undone, so that a leak checker counts only what the call
    # lost. What a change hid from a release made by the call is lost by the change itself: that
    # case ends without the check at exit.
    sys.stdout.flush()
    releasing = call in RELEASING
    if releasing and (hid or counts_changed):
        os._exit(0)
    if releasing and kind in RELEASED_KINDS:
        undo.clear()
    if not freed:
        for put in reversed(undo + ([] if releasing else undo_in_arrays)):
            kept(put)  # refused when the call released what was changed: nothing to put back
    release()
    raise SystemExit(0)
def kept(read, *args):
    try:
        return read(*args)
    except (TypeError, ValueError, OverflowError):
        return None
if how == "element":
    a, which, index = getattr(t, prefix + name + "_get")(record), ARRAYS[ctype], rng.choice([0, 0, 1, 2, 5])
    value = element_value(which)
    put = getattr(t, which + "_array_setitem")
    old = kept(getattr(t, which + "_array_getitem"), a, index)
    if attempt("element %d = %r" % (index, value), lambda: put(a, index, value)) and old is not None:
        undo_in_arrays.append(lambda: put(a, index, old))
        counts_changed = which == "int"
elif how == "row":
    rows, (row_kind, which) = getattr(t, prefix + name + "_get")(record), ROWS[ctype]
    index, value = rng.choice([0, 0, 1]), element_value(which)
    row = kept(getattr(t, row_kind + "_array_getitem"), rows, index)
    put = getattr(t, which + "_array_setitem")
    old = kept(getattr(t, which + "_array_getitem"), row, 0) if row is not None else None
    def set_in_row():
        row = getattr(t, row_kind + "_array_getitem")(rows, index)
        if row is not None:
            put(row, 0, value)
    if attempt("row %d element 0 = %r" % (index, value), set_in_row) and old is not None:
        undo_in_arrays.append(lambda: put(row, 0, old))
        counts_changed = which == "int"
elif how == "row dropped":
    rows, (row_kind, which) = getattr(t, prefix + name + "_get")(record), ROWS[ctype]
    index = rng.choice([0, 0, 1])
    get_row, set_row = (getattr(t, row_kind + verb) for verb in ("_array_getitem", "_array_setitem"))
    row = kept(get_row, rows, index)
    if row is None and index > 0:  # a table of one row
        index, row = 0, kept(get_row, rows, 0)
    if attempt("row %d = None" % index, lambda: set_row(rows, index, None)) and row is not None:
        undo.append(lambda: set_row(rows, index, row))
        hid = True  # the row is hidden from a release the call makes
elif how == "released":
    new_array, delete_array = (getattr(t, verb + "_%s_array" % ARRAYS[ctype]) for verb in ("new", "delete"))
    released = new_array(1)
    address = int(released)
    delete_array(released)
    # The allocator gives the address to the next block of the size where it can (an address
    # checker holding released blocks back does not): the handle is refused all the same.
    again = new_array(1)
    told = "a released %s%s" % (ctype, ", its address a new array's" if int(again) == address else "")
    if attempt(told, lambda: getattr(t, prefix + name + "_set")(record, released)):
        raise SystemExit("a released block was stored into %s" % name)
    delete_array(again)
    end()
else:
    pass
def write_all():
    # every printer and exporter on the damaged input, before the call (which may release it)
    for writer in sorted(WRITERS):
        print("writer", writer, WRITERS[writer]())
def act():
    # the writers and the call, or the round trip of the damaged record alone
    if TRIP:
        print("round trip", ROUND_TRIP())
    else:
        write_all()
        print("result", call, CALLS[call]())
    end()
if how != "field":
    act()
if (ctype.endswith("*") and ctype != "char *") or ctype.startswith("zarn_"):
    value = None
elif ctype == "char *":
    value = rng.choice([None, "", "x" * 600, "a/b"])
elif ctype in ("real", "double"):
    value = rng.choice(REALS)
elif ctype == "BOOLEAN":
    value = rng.choice([0, 1, 2, 127, -1])
else:  # int, enumerations, sizes
    value = rng.choice(INTS)
setter = getattr(t, prefix + name + "_set")
old = getattr(t, prefix + name + "_get")(record)
try:
    setter(record, value)
except (TypeError, ValueError, OverflowError) as e:
    print("change", kind, name, ctype, repr(value), "refused:", type(e).__name__)
    end()
undo.append(lambda: setter(record, old))
hid = (value is None and old is not None and ctype != "char *") or (type(value) is int and type(old) is int
                                                                   and value < old)
print("change", kind, name, ctype, repr(value))
act()
"""

INPUTS = [("simulation", SIMULATION.replace("LEVELS", "0")), ("pyramid", SIMULATION.replace("LEVELS", "2")),
          ("cross-section", XSECTION), ("text form", TEXT_FORM),
          ("constraints", SIMULATION.replace("LEVELS", "0").replace("\ndef free():", CONSTRAINED + "def free():", 1))]

REPORT_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "Sanitizer:DEADLYSIGNAL",
                "Segmentation fault")


def case_code(seed, folder, trip=False):
    """The code of the case of seed: the input of seed % 5, then the change and the call, or with
    trip the change and the round trip of the damaged input (None for an input without one)."""
    name, prelude = INPUTS[seed % len(INPUTS)]
    if trip and "\nROUND_TRIP = lambda" not in prelude:
        return name, None
    return name, "import os\nos.chdir(%r)\nSEED = %d\nTRIP = %r\n%s\n%s" % (folder, seed, trip, prelude, MUTATE)


def run_case(seed, timeout=120, trip=False):
    """Runs the case of seed in its own interpreter: (seed, input, change line, finding or None).
    With trip the case is the round trip of its damaged input: exported, imported, and both run
    serially to the same realizations (the change line then ends with what the trip met)."""
    env = dict(os.environ)
    module_dirs = [p for p in env.get("PYTHONPATH", "").split(os.pathsep) if p]
    env["PYTHONPATH"] = os.pathsep.join(module_dirs + [TESTS])
    with tempfile.TemporaryDirectory(prefix="zarn_probe_") as folder:
        name, code = case_code(seed, folder, trip)
        if code is None:
            return seed, name, "", None
        try:
            p = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                               timeout=timeout)
        except subprocess.TimeoutExpired:
            return seed, name, "", "no answer within %d s" % timeout
    change = next((line for line in p.stdout.splitlines() if line.startswith("change ")), "")
    if trip:
        change += " | " + next((line for line in p.stdout.splitlines() if line.startswith("round trip ")), "")
    report = next((m for m in REPORT_MARKS if m in p.stderr), None)
    if p.returncode != 0 or report is not None:
        tail = "\n".join(p.stderr.splitlines()[-25:])
        return seed, name, change, "exit %d%s\n%s" % (p.returncode, ", " + report if report else "", tail)
    if not change:
        return seed, name, change, "no change made\n" + p.stdout + p.stderr
    return seed, name, change, None


def probe(seeds, jobs, deadline=None, out=sys.stdout, trips=None):
    """Runs the cases of the seeds (until the deadline, when given), each with its round trip;
    gives (cases run, findings). trips, when given, counts the round trips by what they met:
    "same realizations", "export <code>" (nothing to import), "runs <code> <code>" (the damaged
    record refused by its run), "finding"."""
    findings, ran = [], 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pending = {}  # each case and round trip running, and whether it is a round trip
        seeds = iter(seeds)
        while True:
            while len(pending) < jobs and (deadline is None or time.monotonic() < deadline):
                seed = next(seeds, None)
                if seed is None:
                    break
                for trip in (False, True):
                    pending[pool.submit(run_case, seed, trip=trip)] = trip
            if not pending:
                break
            done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for f in done:
                trip = pending.pop(f)
                seed, name, change, finding = f.result()
                if not trip:
                    ran += 1
                elif change or finding is not None:  # an input without a round trip has none
                    met = change.partition(" | round trip ")[2].split(" ")[0] or "none"
                    if trips is not None:
                        key = "finding" if finding is not None else met
                        trips[key] = trips.get(key, 0) + 1
                if finding is not None:
                    findings.append((seed, name, change, finding))
                    print("FINDING seed %d (%s) %s: %s" % (seed, name, change, finding), file=out, flush=True)
    return ran, findings


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seconds", type=float, default=None, help="stop starting cases after this time")
    ap.add_argument("--cases", type=int, default=None, help="number of cases (default 60 without --seconds)")
    ap.add_argument("--seed", type=int, default=1, help="seed of the first case")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--replay", type=int, default=None, help="run the case of this seed alone and show it")
    a = ap.parse_args()
    if a.replay is not None:
        found = False
        for trip in (False, True):
            seed, name, change, finding = run_case(a.replay, trip=trip)
            print(name, change)
            print(finding or "no finding")
            found = found or finding is not None
        return 1 if found else 0
    count = a.cases if a.cases is not None else (None if a.seconds is not None else 60)
    seeds = range(a.seed, a.seed + count) if count is not None else iter(range(a.seed, 1 << 62))
    deadline = time.monotonic() + a.seconds if a.seconds is not None else None
    trips = {}
    ran, findings = probe(seeds, a.jobs, deadline, trips=trips)
    print("one-field probe: %d cases, %d findings; round trips: %s" % (
        ran, len(findings), ", ".join("%s %d" % kv for kv in sorted(trips.items())) or "none"))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
