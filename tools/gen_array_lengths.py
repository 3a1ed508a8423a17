#!/usr/bin/env python3
"""The length rules of the typed arrays of the _tovrik module, turned into the table its wrapper
includes.

The typemap of a typed-array argument (pymodule/conventions.i) checks, before the call, that the
array holds what the call will touch: ZARN_ARRAY_NEED(<function>, <argnum>), which this tool
defines from pymodule/array_lengths.txt. Every wrapper that carries that check names a function
with a typed-array argument; the tool finds them in SWIG's wrapper and refuses (exit 1, naming
each) a function or argument without a rule, a rule of no such function or argument, and an
expression it cannot read. A field setter stores the pointer and touches nothing: its arguments
need no rule. A flag argument of the engine (BOOLEAN *) carries the same check, and takes a rule
as a typed array does.

The record arguments carry ZARN_RECORDS_HELD(<function>, <argnum>, <arg>), which holds an array of
records to the records of its rule: a record argument a rule names is such an array, and so is
one whose counts beside it say it is (array_counts), which must have a rule; any other is a
single record, which the block check holds to one.

  gen_array_lengths.py RULES RAW_WRAPPER OUT_HEADER   check and write the table
  gen_array_lengths.py RULES RAW_WRAPPER              check only

A rule reads `FUNCTION[, FUNCTION...]: arg[, arg...] = expression; ...`, a line that starts with
blank space going on with the rule above it. An expression is built of the names of
the function's integer arguments, integer constants, +, - and *, parentheses, and the counts of a
record argument: nxyz(image), nvar(image), nxyz(grid), npoint(pointSet), nvar(pointSet),
nvar(simInput), ntrainImage(simInput), npyramidLevel(simInput) (of its pyramid general
parameters). It is
worked out in signed arithmetic, as the library works out its counts (two negative counts make a
positive product), with sums and products that saturate instead of wrapping; a negative result
needs nothing.
"""
import re
import sys

# The record counts an expression may read, by count and record type: the C helper that reads
# each, and the field path by which the tests read it through the module's getters.
RECORD_COUNTS = {
    ("nxyz", "zarn_image"): ("zarn_need_image_nodes", ("image", "grid", "nxyz")),
    ("nvar", "zarn_image"): ("zarn_need_image_nvar", ("image", "nvar")),
    ("nxyz", "zarn_grid"): ("zarn_need_grid_nodes", ("grid", "nxyz")),
    ("npoint", "zarn_pointSet"): ("zarn_need_pointset_npoint", ("pointSet", "npoint")),
    ("nvar", "zarn_pointSet"): ("zarn_need_pointset_nvar", ("pointSet", "nvar")),
    ("nvar", "zarn_simInput"): ("zarn_need_siminput_nvar", ("simInput", "nvar")),
    ("ntrainImage", "zarn_simInput"): ("zarn_need_siminput_ntrainImage", ("simInput", "ntrainImage")),
    ("npyramidLevel", "zarn_simInput"):
        ("zarn_need_siminput_npyramidLevel", ("simInput", "pyramidGeneralParameters", "npyramidLevel")),
}

MARKER = re.compile(r"ZARN_ARRAY_NEED\((\w+), (\d+)\)")
RECORD_MARKER = re.compile(r"ZARN_RECORDS_HELD\((\w+), (\d+), ")


class RuleError(Exception):
    pass


def logical_lines(path):
    """(line number, text) of each rule of the file, comments dropped: a line that starts with
    blank space goes on with the rule above it."""
    lines = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0]
            if not text.strip():
                continue
            if text[0].isspace() and lines:
                lines[-1] = (lines[-1][0], lines[-1][1] + " " + text.strip())
            else:
                lines.append((lineno, text.strip()))
    return lines


def read_rules(path):
    """{function: {arg: expression}} from the rules file, in file order. A rule line may name
    several functions, which take it each."""
    rules = {}
    for lineno, line in logical_lines(path):
        m = re.match(r"(\w+(?:\s*,\s*\w+)*)\s*:\s*(.*)$", line)
        if not m:
            raise RuleError("%s:%d: not a rule: %s" % (path, lineno, line))
        funcs, body = [f.strip() for f in m.group(1).split(",")], m.group(2)
        for func in funcs:
            if func in rules:
                raise RuleError("%s:%d: a second rule line for %s" % (path, lineno, func))
            rules[func] = {}
        for item in filter(None, (p.strip() for p in body.split(";"))):
            if "=" not in item:
                raise RuleError("%s:%d: %s: no '=' in '%s'" % (path, lineno, funcs[0], item))
            names, expr = item.split("=", 1)
            for name in (n.strip() for n in names.split(",")):
                if not re.fullmatch(r"\w+", name):
                    raise RuleError("%s:%d: %s: '%s' is not an argument name" % (path, lineno, funcs[0], name))
                if name in rules[funcs[0]]:
                    raise RuleError("%s:%d: %s: a second rule for %s" % (path, lineno, funcs[0], name))
                for func in funcs:
                    rules[func][name] = expr.strip()
    return rules


def read_wrapper(path):
    """The wrapped functions: {function: {"args": [(name, type)], "checked": [argnum], "records": [argnum],
    "setter": bool, "fields": {record type: {field}}}}.

    The arguments come from the method table's signatures (SWIG gives a name that is a Python
    keyword a leading underscore, taken off here); the checked arguments (typed arrays, flags)
    and the record arguments from the markers; the fields of each record type of a function's
    arguments from the getters of the method table."""
    with open(path, encoding="utf-8") as f:
        src = f.read()
    funcs = {}
    table = re.findall(r'\{ "(\w+)", _wrap_\w+, METH_\w+, "([^"]*)"\}', src)
    getters = {name[:-4] for name, _ in table if name.endswith("_get")}
    for name, doc in table:
        if name in funcs:
            continue
        m = re.match(r"\w+\((.*?)\)( -> .*)?$", doc)
        args = []
        if m and m.group(1).strip():
            for a in m.group(1).split(","):
                a = a.strip()
                t, _, n = a.rpartition(" ")
                if n.startswith("_") and not n.startswith("__"):
                    n = n[1:]
                args.append((n, t.strip()))
        fields = {}
        for _, t in args:
            if t.startswith("zarn_"):
                fields[t] = {g[len(t) + 1:] for g in getters if g.startswith(t + "_")}
        funcs[name] = {"args": args, "checked": [], "records": [], "setter": False, "fields": fields}
    for key, marker in (("checked", MARKER), ("records", RECORD_MARKER)):
        for f, k in marker.findall(src):
            if f not in funcs:
                raise RuleError("the wrapper checks the arrays of %s, which is not in its method table" % f)
            funcs[f][key] = sorted(set(funcs[f][key]) | {int(k)})
    for m in re.finditer(r"SWIGINTERN PyObject \*_wrap_(\w+)\([^)]*\) \{(.*?)\n\}\n", src, re.S):
        name, body = m.groups()
        if name in funcs:
            funcs[name]["setter"] = re.search(r"if \(arg1\) \(arg1\)->\w+ = ", body) is not None
    return funcs


def checked_functions(funcs):
    """The functions whose typed-array arguments take a length rule, with those arguments:
    {function: [(argnum, name, type)]}."""
    out = {}
    for name, info in funcs.items():
        if info["setter"] or not info["checked"]:
            continue
        out[name] = [(k, info["args"][k - 1][0], info["args"][k - 1][1]) for k in info["checked"]]
    return out


def array_counts(name, typ, args, fields):
    """The counts beside record argument name, of type typ, that say it is an array of records: an
    integer argument n<name> (nsearchNeighborhood beside searchNeighborhood, condNsearchNeighborhood
    beside condSearchNeighborhood) or n<its type> (nimage beside a zarn_image, the only argument of
    its type), and a count field
    n<name> of another record argument that holds a field <name> (ntrainImage of a simInput
    beside trainImage, or condTrainImage)."""
    base = name[4].lower() + name[5:] if name.startswith("cond") and name[4:5].isupper() else name
    wanted = {"n" + name, "n" + name[0].upper() + name[1:]}
    if [t for _, t in args].count(typ) == 1:
        wanted.add("n" + typ[len("zarn_"):])
    if base != name:
        wanted |= {"condN" + base, "condn" + base}
    found = ["%s (an argument)" % a for a, t in args if t == "int" and a in wanted]
    for a, t in args:
        if a != name and t in fields and {base, "n" + base} <= fields[t]:
            found.append("n%s(%s) (a field)" % (base, a))
    return found


def record_arrays(funcs, rules):
    """The record arguments held to a count of records, with those arguments:
    {function: [(argnum, name, type, taken)]}, taken "rule" for an argument a rule names and
    "counts" for one whose counts beside it (array_counts) say it is an array, which must have a
    rule. A record argument that is neither is a single record: the block check holds it to
    one."""
    out = {}
    for func, info in funcs.items():
        if info["setter"] or not info["records"]:
            continue
        rule = rules.get(func, {})
        for k in info["records"]:
            name, typ = info["args"][k - 1]
            if name in rule:
                out.setdefault(func, []).append((k, name, typ, "rule"))
            elif array_counts(name, typ, info["args"], info["fields"]):
                out.setdefault(func, []).append((k, name, typ, "counts"))
    return out


def tokens(expr):
    """The numbers, names and operators of expr, then ("end", None)."""
    for m in re.finditer(r"\s*(?:(\d+)|(\w+)|(\S))", expr):
        num, word, op = m.groups()
        if num:
            yield ("num", num)
        elif word:
            yield ("name", word)
        elif op:
            yield ("op", op)
    yield ("end", None)


def parse(expr, leaf):
    """The expression built by calling leaf(kind, value) for a count, a constant or a record count
    and combining with ("add", a, b), ("sub", a, b) and ("mul", a, b) nodes."""
    toks = list(tokens(expr))
    at = [0]

    def peek():
        return toks[at[0]]

    def take(kind=None, value=None):
        t = toks[at[0]]
        if (kind and t[0] != kind) or (value and t[1] != value):
            raise RuleError("cannot read '%s' at %s" % (expr, t[1] if t[1] else "its end"))
        at[0] += 1
        return t

    def atom():
        t = peek()
        if t == ("op", "("):
            take()
            v = total()
            take("op", ")")
            return v
        if t[0] == "num":
            take()
            return leaf("num", t[1])
        if t[0] == "name":
            take()
            if peek() == ("op", "("):
                take()
                arg = take("name")[1]
                take("op", ")")
                if t[1] not in {c for c, _ in RECORD_COUNTS}:
                    raise RuleError("'%s' in '%s' is not a record count" % (t[1], expr))
                return leaf("record", (t[1], arg))
            return leaf("name", t[1])
        raise RuleError("cannot read '%s' at %s" % (expr, t[1] if t[1] else "its end"))

    def product():
        v = atom()
        while peek() == ("op", "*"):
            take()
            v = ("mul", v, atom())
        return v

    def total():
        v = product()
        while peek() in (("op", "+"), ("op", "-")):
            op = take()[1]
            v = ("add" if op == "+" else "sub", v, product())
        return v

    v = total()
    take("end")
    return v


def to_c(func, expr, args):
    """The C expression of a rule of func, over the wrapper's locals argN."""
    index = {n: k for k, (n, _) in enumerate(args, 1)}

    def argnum(name):
        if name not in index:
            raise RuleError("%s: '%s' in '%s' is not an argument" % (func, name, expr))
        return index[name]

    def leaf(kind, value):
        if kind == "num":
            return "zarn_need_count(%sLL)" % value
        if kind == "name":
            k = argnum(value)
            if "*" in args[k - 1][1]:
                raise RuleError("%s: '%s' in '%s' is not a count" % (func, value, expr))
            return "zarn_need_count((long long)arg%d)" % k
        count, rec = value
        k = argnum(rec)
        helper = RECORD_COUNTS.get((count, args[k - 1][1]))
        if helper is None:
            raise RuleError("%s: %s(%s) in '%s': a %s has no such count" % (func, count, rec, expr, args[k - 1][1]))
        return "%s(arg%d)" % (helper[0], k)

    def emit(node):
        if isinstance(node, str):
            return node
        op, a, b = node
        return "zarn_need_%s(%s, %s)" % (op, emit(a), emit(b))

    return "zarn_need_entries(%s)" % emit(parse(expr, leaf))


def evaluate(expr, values, records):
    """The entries expr needs for argument values (by name), records(count, value) giving a record
    count (read by its field path, RECORD_COUNTS): the arithmetic of the C table, signed, a
    negative result needing nothing and a result past SIZE_MAX standing for SIZE_MAX (the C
    table saturates each step: the two differ only past that), for the tests."""
    big = 2**64 - 1

    def leaf(kind, value):
        if kind == "num":
            return int(value)
        if kind == "name":
            return int(values[value])
        count, rec = value
        return int(records(count, values[rec]))

    def ev(node):
        if isinstance(node, int):
            return node
        op, a, b = node
        return {"add": lambda x, y: x + y, "sub": lambda x, y: x - y, "mul": lambda x, y: x * y}[op](ev(a), ev(b))

    return min(max(ev(parse(expr, leaf)), 0), big)


def check(rules, funcs):
    """The faults of the rules against the wrapper, as texts; the table's lines when none."""
    faults, lines = [], []
    wanted = checked_functions(funcs)
    records = record_arrays(funcs, rules)
    for func in sorted(set(rules) - set(wanted) - set(records)):
        why = "no such function" if func not in funcs else "no typed-array argument"
        faults.append("%s: a rule, but the module has %s" % (func, why))
    for func, recs in records.items():
        for k, name, _, taken in recs:
            if taken == "counts" and name not in rules.get(func, {}):
                faults.append("%s: no rule for argument %d (%s), an array of records by %s" % (
                    func, k, name, ", ".join(array_counts(name, funcs[func]["args"][k - 1][1], funcs[func]["args"],
                                                          funcs[func]["fields"]))))
    for func in sorted(set(wanted) | set(records)):
        arrays = wanted.get(func, []) + [(k, n, t) for k, n, t, _ in records.get(func, [])]
        rule = rules.get(func)
        if rule is None:
            if func in wanted:
                faults.append("%s: no rule for its typed-array argument%s %s" % (
                    func, "s" if len(wanted[func]) > 1 else "", ", ".join(n for _, n, _ in wanted[func])))
            continue
        names = {n for _, n, _ in arrays}
        for extra in sorted(set(rule) - names):
            faults.append("%s: a rule for %s, which is not one of its typed arrays" % (func, extra))
        for k, name, _ in arrays:
            if name not in rule:
                if func in wanted and k in {a for a, _, _ in wanted[func]}:
                    faults.append("%s: no rule for argument %d (%s)" % (func, k, name))
                continue
            try:
                c = to_c(func, rule[name], funcs[func]["args"])
            except RuleError as e:
                faults.append(str(e))
                continue
            lines.append("#define ZARN_NEED_%s_%d %s" % (func, k, c))
            lines.append('#define ZARN_NAME_%s_%d "%s"' % (func, k, name))
    for func, info in funcs.items():
        held = {k for k, _, _, _ in records.get(func, [])}
        single = [k for k in info["records"] if k not in held]
        for k in (info["checked"] if info["setter"] else []) + single:
            lines.append("#define ZARN_NEED_%s_%d ((size_t)0)" % (func, k))
            lines.append('#define ZARN_NAME_%s_%d "%s"' % (func, k, info["args"][k - 1][0]))
    return faults, lines


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    try:
        rules = read_rules(argv[1])
    except RuleError as e:
        sys.stderr.write("gen_array_lengths: %s\n" % e)
        return 1
    try:
        funcs = read_wrapper(argv[2])
    except RuleError as e:
        sys.stderr.write("gen_array_lengths: %s\n" % e)
        return 1
    faults, lines = check(rules, funcs)
    if faults:
        for fault in faults:
            sys.stderr.write("gen_array_lengths: %s\n" % fault)
        sys.stderr.write("gen_array_lengths: %d fault(s); every typed-array argument of a function the module "
                         "offers takes a rule in %s\n" % (len(faults), argv[1]))
        return 1
    if len(argv) == 4:
        text = ("/* Generated by tools/gen_array_lengths.py from pymodule/array_lengths.txt: the entries each\n"
                "   typed-array, flag or record-array argument of a call must hold (ZARN_NEED_<function>_<argnum>)\n"
                "   and its name. */\n"
                "#ifndef ZARN_ARRAY_LENGTHS_H\n#define ZARN_ARRAY_LENGTHS_H\n"
                "#define ZARN_ARRAY_NEED(f, k) ZARN_NEED_##f##_##k\n"
                "#define ZARN_ARRAY_NAME(f, k) ZARN_NAME_##f##_##k\n"
                "#define ZARN_RECORDS_HELD(f, k, p) zarn_records_refusal(p, sizeof *(p), ZARN_NEED_##f##_##k, k, "
                "ZARN_NAME_##f##_##k)\n"
                + "\n".join(lines) + "\n#endif\n")
        with open(argv[3], "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
