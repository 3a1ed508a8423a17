"""A typed array, a flag argument or an array of records shorter than its call will touch is refused
before the call: one row per typed-array, flag or record-array argument of every function the
module offers with one (found in the wrapper by the same discovery as the build's check,
tools/gen_array_lengths.py), given 0, 1 and need - 1 entries while every other argument holds
what it needs. Each row raises the ValueError of the length check, which names the function, the
argument, the entries it holds and the entries the call needs (an empty array, the ValueError of
an empty array; a block too small for one record, that of the block check), and the library is
not entered: no array of the call changes."""
import os
import subprocess
import sys

import pytest

import _tovrik as t

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gen_array_lengths as lengths  # noqa: E402

RULES = lengths.read_rules(os.path.join(ROOT, "pymodule", "array_lengths.txt"))
WRAPPER = lengths.read_wrapper(os.path.join(os.path.dirname(t.__file__), "swig", "tovrikPYTHON_wrap.c"))
CHECKED = lengths.checked_functions(WRAPPER)
RECORDS = {func: {name: typ for _, name, typ, _ in recs} for func, recs in lengths.record_arrays(WRAPPER, RULES).items()}

# Integer arguments other than 3 (the default): a thread count, a variable index, the variables a
# level simulator skips (of the 2 of an image), and the counts of the three calls first seen to
# read or write past their arrays.
INTS = {"nth": 1, "iv": 0, "nskipPath": 1, "nskipCheck": 0, "condNskipPath": 1, "condNskipCheck": 0}
CALL_INTS = {
    "ZARNOMPImageIndicator": {"nint": 1000},
    "ZARNOMPImageDilate": {"n": 1000},
    "ZARNOMPImageConnectivity6GlobalIndicatorCurve": {"n": 50},
}

# The typed arrays the module makes, by argument type; a sentinel fills each.
MAKERS = {
    "int *": ("int_array", 7),
    "real *": ("real_array", 7.5),
    "double *": ("double_array", 7.5),
    "int **": ("intp_array", None),
    "real **": ("realp_array", None),
    "double **": ("realp_array", None),
    "ZARN_IMAGE **": ("ZARN_IMAGEp_array", None),
}

# The record arrays the module makes, by record type; of another type it makes one record only.
RECORD_MAKERS = {"zarn_image": "ZARN_IMAGE_array", "zarn_connectivity": "ZARN_CONNECTIVITY_array"}


def rows():
    out = []
    for func, arrays in sorted(CHECKED.items()):
        out.extend(pytest.param(func, name, id="%s-%s" % (func, name)) for _, name, _ in arrays)
    for func, recs in sorted(RECORDS.items()):
        out.extend(pytest.param(func, name, id="%s-%s" % (func, name)) for name in recs)
    return out


def test_discovery_finds_the_record_arrays_and_flags_of_the_engine():
    """The record arrays found by the counts beside them, without a rule, and the flag arguments."""
    found = {func: {name for _, name, _, _ in recs} for func, recs in lengths.record_arrays(WRAPPER, {}).items()}
    assert found["ZARNOMPSimOneReal"] == {"trainImage", "searchNeighborhood"}
    assert found["ZARNOMPSimPrepareData"] == {"trainImage"}
    assert found["ZARNOMPSimPyramidLevelCondToCoarse"] == {"trainImage", "searchNeighborhood", "condTrainImage",
                                                           "condSearchNeighborhood"}
    assert found["ZARNGetNImageVarValuePdf"] == {"img"}
    assert "ZARNImageToImage" not in found and "ZARNOMPSimPyramidSingleLevel" in found
    flags = {name for _, name, typ in CHECKED["ZARNOMPSimPyramidLevelCondToFine"] if typ == "BOOLEAN *"}
    assert flags == {"relativeDistanceFlag", "searchNeighborhoodWeightUnifFlag", "condRelativeDistanceFlag",
                     "condSearchNeighborhoodWeightUnifFlag"}
    assert RECORDS["ZARNImageToImageWithConnectivityLabel"] == {"conn": "zarn_connectivity"}


def test_discovery_finds_the_calls_first_seen_to_pass_their_arrays():
    names = {func: {n for _, n, _ in arrays} for func, arrays in CHECKED.items()}
    assert {"inf", "sup"} <= names["ZARNOMPImageIndicator"]
    assert {"dx", "dy", "dz"} <= names["ZARNOMPImageDilate"]
    assert {"threshold", "gammaClass", "gammaComplement"} <= names["ZARNOMPImageConnectivity6GlobalIndicatorCurve"]


class Call:
    """The arguments of a call of func: its records and numbers, and every typed array as long as
    its rule needs, but the one under test, which holds held entries. release() frees all."""

    def __init__(self, func, tested, held):
        self.made, self.arrays, self.kinds = [], [], {}
        args = WRAPPER[func]["args"]
        rule = RULES[func]
        records = RECORDS.get(func, {})
        values = {}
        for name, typ in args:
            if name in rule:
                continue
            if typ == "int":
                values[name] = CALL_INTS.get(func, {}).get(name, INTS.get(name, 3))
            elif typ in ("real", "double"):
                values[name] = 0.5
            elif typ in ("BOOLEAN", "size_t"):
                values[name] = 0
            else:
                values[name] = self.other(typ)
        # a record array first: the other rules may read its counts (nvar(img) of its first image)
        self.need = {name: lengths.evaluate(rule[name], values, self.record_count) for name in records}
        for name, typ in records.items():
            values[name] = self.records(typ, held if name == tested else max(self.need[name], 1))
        self.need.update({name: lengths.evaluate(rule[name], values, self.record_count) for name in rule})
        self.args = []
        for name, typ in args:
            if name not in rule or name in records:
                self.args.append(values[name])
            elif name == tested:
                self.args.append(self.array(typ, held))
            else:
                self.args.append(self.array(typ, max(self.need[name], 1)))

    def records(self, typ, size):
        """An array of size records of type typ, its first one an image of 2 variables over a
        3 x 3 x 3 grid, or None (which passes the checks) when the module makes no such array."""
        if typ not in RECORD_MAKERS:
            return self.other(typ) if size == 1 else None
        kind = RECORD_MAKERS[typ]
        a = getattr(t, "new_%s" % kind)(size)
        assert a is not None
        self.made.append(("delete_%s" % kind, a))
        if typ == "zarn_image" and size > 0:
            g = self.other("zarn_grid")
            t.zarn_image_grid_set(a, g)
            t.zarn_image_nvar_set(a, 2)
            t.zarn_image_nxyzv_set(a, 54)
            self.kinds[id(a)] = "image"
        return a

    def record_count(self, count, record):
        if id(record) not in self.kinds:
            return 0  # no whole record, as the C table reads it
        kind = self.kinds[id(record)]
        path = lengths.RECORD_COUNTS[(count, "zarn_" + kind)][1]
        v = record
        for field in path[1:]:
            v = getattr(t, "zarn_%s_%s_get" % (kind, field))(v)
            kind = field
        return v

    def array(self, typ, size):
        if typ == "BOOLEAN *":
            return "\x01" * (size - 1)  # its flags and the terminating zero
        if typ not in MAKERS:
            return None  # passes the checks; the call is refused before anything reads it
        kind, fill = MAKERS[typ]
        a = getattr(t, "new_%s" % kind)(size)
        assert a is not None
        self.made.append(("delete_%s" % kind, a))
        if fill is not None:
            for i in range(size):
                getattr(t, "%s_setitem" % kind)(a, i, fill)
            self.arrays.append((kind, a, size, fill))
        return a

    def record(self, kind, r, release):
        self.made.append((release, r))
        self.kinds[id(r)] = kind
        return r

    def other(self, typ):
        if typ == "zarn_image":
            img = t.new_zarn_image()
            assert t.ZARNMallocImage(img, 27, 2) == 0
            g = t.zarn_image_grid_get(img)
            for field, value in (("nx", 3), ("ny", 3), ("nz", 3), ("sx", 1.0), ("sy", 1.0), ("sz", 1.0),
                                 ("nxy", 9), ("nxyz", 27)):
                getattr(t, "zarn_grid_%s_set" % field)(g, value)
            t.zarn_image_nvar_set(img, 2)
            t.zarn_image_nxyzv_set(img, 54)
            return self.record("image", img, "ZARNFreeImage")
        if typ == "zarn_pointSet":
            ps = t.new_zarn_pointSet()
            assert t.ZARNMallocPointSet(ps, 3, 2) == 0
            t.zarn_pointSet_npoint_set(ps, 3)
            t.zarn_pointSet_nvar_set(ps, 2)
            return self.record("pointSet", ps, "ZARNFreePointSet")
        if typ == "zarn_grid":
            g = t.new_zarn_grid()
            for field, value in (("nx", 3), ("ny", 3), ("nz", 3), ("nxy", 9), ("nxyz", 27)):
                getattr(t, "zarn_grid_%s_set" % field)(g, value)
            return self.record("grid", g, None)
        if typ == "zarn_simInput":
            si = t.new_zarn_simInput()
            t.zarn_simInput_nvar_set(si, 2)
            t.zarn_simInput_ntrainImage_set(si, 2)
            pgp = self.record("pyramidGeneralParameters", t.new_zarn_pyramidGeneralParameters(), None)
            t.zarn_pyramidGeneralParameters_npyramidLevel_set(pgp, 2)
            t.zarn_simInput_pyramidGeneralParameters_set(si, pgp)
            return self.record("simInput", si, None)
        if typ.startswith("zarn_"):
            return self.record(typ[5:], getattr(t, "new_%s" % typ)(), None)
        if typ in ("char *", "char const *"):
            return ""
        return None  # flags, a file, a callback, a random context: the call is refused before them

    def unchanged(self):
        for kind, a, size, fill in self.arrays:
            assert [getattr(t, "%s_getitem" % kind)(a, i) for i in range(size)] == [fill] * size

    def release(self):
        for what, r in self.made:
            if what and what.startswith("delete_"):
                getattr(t, what)(r)
                continue
            if what:
                getattr(t, what)(r)
            getattr(t, "delete_zarn_%s" % self.kinds[id(r)])(r)


@pytest.mark.parametrize("func, name", rows())
def test_short_array_refused_before_the_call(func, name):
    """Each length below the need among 0, 1 and need - 1; an argument whose call needs nothing
    of it (a row stored, not read) has no such length."""
    typ = dict(WRAPPER[func]["args"])[name]
    record = name in RECORDS.get(func, {})
    if not record and typ not in MAKERS and typ != "BOOLEAN *":
        pytest.skip("the module makes no typed array of type %s" % typ)
    need = Call(func, None, 0)
    need.release()
    held_rows = sorted({h for h in (0, 1, need.need[name] - 1) if 0 <= h < need.need[name]})
    if RULES[func][name] != "0":
        assert held_rows, "the rule of %s gives a need of %d in this table" % (name, need.need[name])
    # a str holds its terminating zero; the module makes one record only of some types
    made = [h for h in held_rows if (h > 0 if typ == "BOOLEAN *" else h == 1 or not record or typ in RECORD_MAKERS)]
    if held_rows and not made:
        pytest.skip("the module makes no %s of %s entries of type %s" % ("str" if typ == "BOOLEAN *" else "array",
                                                                          held_rows, typ))
    unit = "record" if record else "flag" if typ == "BOOLEAN *" else "value"
    argnum = [n for n, _ in WRAPPER[func]["args"]].index(name) + 1
    for held in made:
        call = Call(func, name, held)
        try:
            with pytest.raises(ValueError) as e:
                getattr(t, func)(*call.args)
            if held == 0 and record:
                assert str(e.value) == "in method '%s', argument %d holds 1 byte, less than a record" % (func, argnum)
            elif held == 0:
                assert str(e.value) == "in method '%s', argument %d is an empty array (it holds no value)" % (func, argnum)
            else:
                assert str(e.value) == ("in method '%s', argument %d (%s) holds %d %s%s, fewer than the %d the call "
                                        "needs" % (func, argnum, name, held, unit, "" if held == 1 else "s",
                                                   need.need[name]))
            call.unchanged()
        finally:
            call.release()


FLAGGED = sorted(set(RECORDS) | {f for f, arrays in CHECKED.items() if any(typ == "BOOLEAN *" for _, _, typ in arrays)})


@pytest.mark.parametrize("func", FLAGGED)
def test_record_arrays_and_flags_that_hold_their_need_reach_the_library(func):
    """Every argument as long as its rule needs, the record arrays as many records and a flags str
    one character fewer than its flags (its terminating zero the last): no check refuses the call,
    and the library gives its code for the cleared records."""
    call = Call(func, None, 0)
    try:
        assert isinstance(getattr(t, func)(*call.args), int)
    finally:
        call.release()


# The check of the build on a wrapper written by hand: two functions with typed-array arguments
# (one reading an image's grid) and a field setter, whose argument needs no rule.
SMALL_WRAPPER = """SWIGINTERN PyObject *_wrap_ZARNTool(PyObject *self, PyObject *args) {
  ZARN_ARRAY_NEED(ZARNTool, 3)
  ZARN_ARRAY_NEED(ZARNTool, 4)
}
SWIGINTERN PyObject *_wrap_ZARNImageTool(PyObject *self, PyObject *args) {
  ZARN_ARRAY_NEED(ZARNImageTool, 2)
}
SWIGINTERN PyObject *_wrap_zarn_rec_v_set(PyObject *self, PyObject *args) {
  ZARN_ARRAY_NEED(zarn_rec_v_set, 2)
  if (arg1) (arg1)->v = arg2;
}
SWIGINTERN PyObject *_wrap_ZARNPlain(PyObject *self, PyObject *args) {
}
SWIGINTERN PyObject *_wrap_ZARNKernel(PyObject *self, PyObject *args) {
  ZARN_RECORDS_HELD(ZARNKernel, 1, arg1)
  ZARN_RECORDS_HELD(ZARNKernel, 2, arg2)
  ZARN_RECORDS_HELD(ZARNKernel, 3, arg3)
  ZARN_RECORDS_HELD(ZARNKernel, 5, arg5)
  ZARN_RECORDS_HELD(ZARNKernel, 6, arg6)
}
static PyMethodDef SwigMethods[] = {
	 { "ZARNTool", _wrap_ZARNTool, METH_VARARGS, "ZARNTool(int n, int m, real * a, int * _in) -> int"},
	 { "ZARNImageTool", _wrap_ZARNImageTool, METH_VARARGS, "ZARNImageTool(zarn_image img, real * out) -> int"},
	 { "zarn_rec_v_set", _wrap_zarn_rec_v_set, METH_VARARGS, "zarn_rec_v_set(zarn_rec self, real * v)"},
	 { "ZARNPlain", _wrap_ZARNPlain, METH_VARARGS, "ZARNPlain(int n) -> int"},
	 { "ZARNKernel", _wrap_ZARNKernel, METH_VARARGS, "ZARNKernel(zarn_simInput simInput, zarn_image trainImage, zarn_image simImage, int nsearchNeighborhood, zarn_searchNeighborhood searchNeighborhood, zarn_connectivity conn) -> int"},
	 { "zarn_simInput_trainImage_get", _wrap_zarn_simInput_trainImage_get, METH_O, "zarn_simInput_trainImage_get(zarn_simInput self) -> zarn_image"},
	 { "zarn_simInput_ntrainImage_get", _wrap_zarn_simInput_ntrainImage_get, METH_O, "zarn_simInput_ntrainImage_get(zarn_simInput self) -> int"},
	 { "zarn_simInput_simImage_get", _wrap_zarn_simInput_simImage_get, METH_O, "zarn_simInput_simImage_get(zarn_simInput self) -> zarn_image"},
};
"""
KERNEL = "ZARNKernel: trainImage = ntrainImage(simInput); searchNeighborhood = nsearchNeighborhood\n"
GOOD = "ZARNTool: a = n * m + 1; in = 2\nZARNImageTool: out = nxyz(img)\n" + KERNEL

# (case, rules, a text of the fault, None when the rules pass)
CHECK_CASES = [
    ("every argument stated", GOOD, None),
    ("a rule over lines", "ZARNTool:\n    a = n * m + 1;  # the values\n    in = 2\nZARNImageTool: out = nxyz(img)\n" + KERNEL,
     None),
    ("a rule of two functions", "ZARNTool, ZARNImageTool: a = n; in = 1; out = 1\n",
     "ZARNImageTool: a rule for a, which is not one of its typed arrays"),
    ("a function without a rule", "ZARNTool: a = n; in = 1\n", "ZARNImageTool: no rule for its typed-array argument out"),
    ("an argument without a rule", GOOD.replace("; in = 2", ""), "ZARNTool: no rule for argument 4 (in)"),
    ("a rule of no typed array", GOOD.replace("in = 2", "in, m = 2"), "ZARNTool: a rule for m, which is not one of its"),
    ("a rule of no function", GOOD + "ZARNGone: a = 1\n", "ZARNGone: a rule, but the module has no such function"),
    ("a rule of a function with no array", GOOD + "ZARNPlain: n = 1\n", "ZARNPlain: a rule, but the module has no typed"),
    ("an unknown name", GOOD.replace("n * m", "n * k"), "ZARNTool: 'k' in 'n * k + 1' is not an argument"),
    ("an array as a count", GOOD.replace("n * m", "n * in"), "ZARNTool: 'in' in 'n * in + 1' is not a count"),
    ("a count the record lacks", GOOD.replace("nxyz(img)", "npoint(img)"), "a zarn_image has no such count"),
    ("an expression cut short", GOOD.replace("n * m + 1", "n *"), "cannot read 'n *' at its end"),
    ("a record array by a count field without a rule", GOOD.replace("trainImage = ntrainImage(simInput); ", ""),
     "ZARNKernel: no rule for argument 2 (trainImage), an array of records by ntrainImage(simInput) (a field)"),
    ("a record array by a count argument without a rule", GOOD.replace("; searchNeighborhood = nsearchNeighborhood", ""),
     "ZARNKernel: no rule for argument 5 (searchNeighborhood), an array of records by nsearchNeighborhood"),
    ("a record array a rule names", GOOD.replace(KERNEL, KERNEL[:-1] + "; conn = 2\n"), None),
    ("a rule of a record argument the call does not have", GOOD.replace(KERNEL, KERNEL[:-1] + "; pdf = 1\n"),
     "ZARNKernel: a rule for pdf, which is not one of its typed arrays"),
]


@pytest.mark.parametrize("case, rules, fault", CHECK_CASES, ids=[c[0] for c in CHECK_CASES])
def test_the_build_check_refuses_a_typed_array_without_its_rule(tmp_path, case, rules, fault):
    (tmp_path / "rules.txt").write_text(rules)
    (tmp_path / "wrap.c").write_text(SMALL_WRAPPER)
    run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_array_lengths.py"), str(tmp_path / "rules.txt"),
                          str(tmp_path / "wrap.c"), str(tmp_path / "table.h")], capture_output=True, text=True)
    if fault is None:
        assert run.returncode == 0, run.stderr
        table = (tmp_path / "table.h").read_text()
        assert "#define ZARN_NEED_zarn_rec_v_set_2 ((size_t)0)" in table
        # the records of the kernel: its arrays held to their rules, a single record to nothing more
        assert "#define ZARN_NEED_ZARNKernel_2 zarn_need_entries(zarn_need_siminput_ntrainImage(arg1))" in table
        assert "#define ZARN_NEED_ZARNKernel_5 zarn_need_entries(zarn_need_count((long long)arg4))" in table
        assert '#define ZARN_NAME_ZARNKernel_5 "searchNeighborhood"' in table
        assert "#define ZARN_NEED_ZARNKernel_3 ((size_t)0)" in table
        conn = ("#define ZARN_NEED_ZARNKernel_6 zarn_need_entries(zarn_need_count(2LL))" if "conn = 2" in rules
                else "#define ZARN_NEED_ZARNKernel_6 ((size_t)0)")
        assert conn in table
        if case in ("every argument stated", "a rule over lines"):
            assert ("#define ZARN_NEED_ZARNTool_3 zarn_need_entries(zarn_need_add(zarn_need_mul("
                    "zarn_need_count((long long)arg1), zarn_need_count((long long)arg2)), zarn_need_count(1LL)))") in table
            assert '#define ZARN_NAME_ZARNTool_4 "in"' in table
            assert "#define ZARN_NEED_ZARNImageTool_2 zarn_need_entries(zarn_need_image_nodes(arg1))" in table
    else:
        assert run.returncode == 1
        assert fault in run.stderr
        assert not (tmp_path / "table.h").exists()


def test_the_build_check_refuses_a_checked_array_of_no_listed_function(tmp_path):
    (tmp_path / "rules.txt").write_text(GOOD)
    (tmp_path / "wrap.c").write_text(SMALL_WRAPPER + "  ZARN_ARRAY_NEED(ZARNHidden, 1)\n")
    run = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "gen_array_lengths.py"), str(tmp_path / "rules.txt"),
                          str(tmp_path / "wrap.c")], capture_output=True, text=True)
    assert run.returncode == 1
    assert "the wrapper checks the arrays of ZARNHidden, which is not in its method table" in run.stderr


def test_the_tests_count_as_the_table_does():
    """evaluate() saturates and refuses negative counts as the C helpers do."""
    assert lengths.evaluate("n * m + 1", {"n": 4, "m": 5}, None) == 21
    assert lengths.evaluate("n * m", {"n": -4, "m": 5}, None) == 0
    assert lengths.evaluate("n * m", {"n": -4, "m": -5}, None) == 20
    assert lengths.evaluate("n + 1", {"n": -1}, None) == 0
    assert lengths.evaluate("(n - m) * 3", {"n": 2, "m": 1}, None) == 3
    assert lengths.evaluate("(n - m) * 3", {"n": 1, "m": 2}, None) == 0
    assert lengths.evaluate("n * n * n * n * n", {"n": 2**20}, None) == 2**64 - 1


# (nx, ny, nz) of a distance map over arrays of 2 entries, and whether the check refuses them:
# the need is the product the library works out, signed (two negative counts make a positive
# one) and saturated past any size; a negative product needs nothing and goes to the library,
# which refuses it or touches nothing.
COUNT_CASES = [
    ((2**30, 2**30, 2**30), True),
    ((2**31 - 1, 2**31 - 1, 2), True),
    ((-2, -2, 1), True),
    ((-(2**31), -(2**31), 2), True),
    ((-1, 2, 1), False),
    ((2, -1, -1), False),
    ((-(2**31), -(2**31), -(2**31)), False),
]


@pytest.mark.parametrize("counts, refused", COUNT_CASES, ids=[str(c[0]) for c in COUNT_CASES])
def test_counts_past_any_size_or_negative(counts, refused):
    mask, dist = t.new_int_array(2), t.new_real_array(2)
    try:
        args = counts + (1.0, 1.0, 1.0, 0, mask, dist, 1)
        if refused:
            need = lengths.evaluate("nx * ny * nz", dict(zip(("nx", "ny", "nz"), counts)), None)
            assert need == min(counts[0] * counts[1] * counts[2], 2**64 - 1)
            with pytest.raises(ValueError, match=r"argument 8 \(mask\) holds 2 values, fewer than the %d the "
                                                 r"call needs$" % need):
                t.ZARNOMPDistanceEuclidean(*args)
        else:
            assert t.ZARNOMPDistanceEuclidean(*args) <= 0
    finally:
        t.delete_int_array(mask)
        t.delete_real_array(dist)
