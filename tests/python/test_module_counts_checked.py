"""The functions whose headers mark them (#define ZARN_COUNTS_CHECKED_<name>) hold the counts of their records
themselves: the module calls them without its own count check, so that they answer from Python
as from C. Each case gives a record whose counts the module's check refuses (a record the
function only writes, or one it refuses for another reason first), and calls the function from
Python and, through ctypes, from C on a twin fixture. The marked set is the one the headers
state."""
import ctypes
import pathlib
import re

import pytest

import _tovrik as t
from tovrik_helpers import zarn_library

ROOT = pathlib.Path(__file__).resolve().parents[2]


def classes_over_one_entry():
    """nclass 5 over one-entry arrays (its bound tables hold no row)."""
    c = t.new_zarn_classOfValues()
    t.zarn_classOfValues_nclass_set(c, 5)
    t.zarn_classOfValues_ninterval_set(c, t.new_int_array(1))
    t.zarn_classOfValues_intervalInf_set(c, t.new_realp_array(1))
    t.zarn_classOfValues_intervalSup_set(c, t.new_realp_array(1))
    return c


def sub_input_over_one_entry():
    """nvar 5 over a one-entry nneighboringNode."""
    sub = t.new_zarn_XSubSimInput()
    t.zarn_XSubSimInput_nvar_set(sub, 5)
    t.zarn_XSubSimInput_nneighboringNode_set(sub, t.new_int_array(1))
    return sub


def copy_into_written_record():
    dst, src = classes_over_one_entry(), t.new_zarn_classOfValues()
    return ("ZARNCopyClassOfValues", [dst, src], ("classOfValues", dst),
            [("classOfValues", dst), ("classOfValues", src)])


def print_without_file():
    c = classes_over_one_entry()
    return ("ZARNPrintClassOfValues", [c, "", None], ("classOfValues", c), [("classOfValues", c)])


def text_into_written_sub_input():
    text_sub, text, sub = t.new_zarn_XSubSimInputASCII(), t.new_zarn_XSimInputASCII(), sub_input_over_one_entry()
    return ("ZARNXSubSimInputASCIIToXSubSimInput", [text_sub, text, sub, 2], ("XSubSimInput", sub),
            [("XSubSimInputASCII", text_sub), ("XSimInputASCII", text), ("XSubSimInput", sub)])


# (case, fixture, C's answer): the fixture gives the function, its arguments, the record the
# module's check would refuse and the records to release.
CASES = [
    ("a copy into a record it only writes", copy_into_written_record, 0),
    ("a print with no file, of a record over its arrays", print_without_file, -20),
    ("a text conversion into a sub-input it only writes", text_into_written_sub_input, 0),
]


def c_argument(a):
    if a is None:
        return None
    if isinstance(a, str):
        return ctypes.c_char_p(a.encode())
    if isinstance(a, int):
        return ctypes.c_int(a)
    return ctypes.c_void_p(int(a))


def release(records):
    for tag, r in records:
        getattr(t, "ZARNFree%s" % (tag[0].upper() + tag[1:]))(r)
        getattr(t, "delete_zarn_%s" % tag)(r)


@pytest.mark.parametrize("case, fixture, c_answer", CASES, ids=[c[0] for c in CASES])
def test_a_function_that_checks_its_counts_answers_as_from_c(case, fixture, c_answer):
    lib = zarn_library()
    name, args, (tag, record), records = fixture()
    twin_name, twin_args, _, twin_records = fixture()
    try:
        check = getattr(lib, "ZARNModuleRecordCounts_zarn_" + tag)
        check.argtypes = [ctypes.c_void_p]
        assert check(int(record)) < 0  # the module's own check would refuse the record
        c_function = getattr(lib, twin_name)
        c_function.restype = ctypes.c_int
        assert c_function(*[c_argument(a) for a in twin_args]) == c_answer
        assert getattr(t, name)(*args) == c_answer
    finally:
        release(records)
        release(twin_records)


def test_copy_of_classes_into_five_classes_over_one_entry_gives_0():
    dst, src = classes_over_one_entry(), t.new_zarn_classOfValues()
    try:
        assert t.ZARNCopyClassOfValues(dst, src) == 0
        assert t.zarn_classOfValues_nclass_get(dst) == 0  # the source's count, written
    finally:
        release([("classOfValues", dst), ("classOfValues", src)])


def marked_in_headers():
    """The names the headers mark, each mark standing just above the declaration it names."""
    names = set()
    for header in ROOT.glob("*/*.h"):
        for name, declared in re.findall(r"^#define ZARN_COUNTS_CHECKED_(\w+)\n(?:ZARN_API int (\w+)\()?",
                                         header.read_text(), re.M):
            assert declared == name, "%s: the mark of %s stands above no declaration of it" % (header.name, name)
            names.add(name)
    return names


def test_the_marked_functions_are_those_the_headers_mark():
    """The headers mark the validations, the runs, the exporters, the block data writer and the
    printers, copies and text conversions that check their records' counts first; every mark
    names a function the module offers."""
    marked = marked_in_headers()
    for name in ("ZARNValidateSimInput", "ZARNOMPSim", "ZARNExportXSimInput", "ZARNWriteBlockData",
                 "ZARNPrintXSimInput", "ZARNCopyClassOfValues", "ZARNSimInputASCIIToSimInput"):
        assert name in marked
    assert all(callable(getattr(t, name, None)) for name in marked)
    assert not [n for n in dir(t) if n.startswith("ZARN_COUNTS_CHECKED")]  # no constant of the module
