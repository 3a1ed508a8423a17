#!/usr/bin/env python3
"""Checks that the argument tables name the parameters of the public prototypes.

Usage: check_arg_tables.py PROJECT_ROOT

An exported function defined with a parameter list taken from an argument table (a macro
TABLE(X) of entries X(type, name) and of other tables TABLE2(X)) must have, in its public
prototype, the parameters of the table expansion in the same order and with the same names.
The compiler checks the types only: two entries of one type that trade places in a table
compile, and each would then carry the other's value.

A record whose fields have other names than a list is filled from the list by pairing tables
(a macro TABLE(P, N, S) of items P(field, entry), N(entry), tables of such items, and tables of
entries X(type, name) given as TABLE2(S) for fields of the entries' names). Every function
defined over a list and filling records with ZARN_FILL_PAIRS(record, TABLE) must name, over its
fills in order, every entry of the list once and in the order of the list, and no field twice.
A record of a table filled by position (Name::of of ZARN_ARG_RECORD(Name, TABLE)), and a
function filling records from a list, must be given the names of that same list.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def split_top(text):
    """The comma-separated items of text, commas inside parentheses kept."""
    items, depth, cur = [], 0, ""
    for ch in text:
        depth += ch == "("
        depth -= ch == ")"
        if ch == "," and depth == 0:
            items.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        items.append(cur.strip())
    return items


def param_name(param):
    m = re.search(r"\(\s*\*\s*(\w+)\s*\)", param)
    if m:
        return m.group(1)
    return re.findall(r"\w+", param)[-1]


def enclosed_at(text, start, closing):
    """The text inside the bracket opening at text[start] up to its matching closing one."""
    return text[start + 1:check_exports.closing(text, start, closing)]


def check_pairings(files, tables, aliases, expand):
    """Failures of the record fills by pairing table and by position, and the count checked."""
    pairings, records, arg_aliases = {}, {}, {}
    for path, text in files:
        for m in re.finditer(r"^\s*#define\s+(ZARN_\w+)\(P,\s*N,\s*S\)(.*)$", text, re.M):
            pairings[m.group(1)] = m.group(2)
        for m in re.finditer(r"ZARN_ARG_RECORD\(\s*(\w+)\s*,\s*(\w+)\s*\)", text):
            records[m.group(1)] = m.group(2)
        for m in re.finditer(r"^\s*#define\s+(ZARN_\w+)\s+ZARN_ARGS\((\w+)\)\s*$", text, re.M):
            arg_aliases[m.group(1)] = m.group(2)

    def pairs(table, seen=()):
        if table in seen:
            raise SystemExit("pairing table %s refers to itself" % table)
        if table not in pairings:
            raise KeyError(table)
        out = []
        for m in re.finditer(r"\bP\(\s*(\w+)\s*,\s*(\w+)\s*\)|\bN\(\s*(\w+)\s*\)|\b(ZARN_\w+)\(P,\s*N,\s*S\)"
                             r"|\b(ZARN_\w+)\(S\)", pairings[table]):
            if m.group(1) is not None:
                out.append((m.group(1), m.group(2)))
            elif m.group(3) is not None:
                out.append((None, m.group(3)))
            elif m.group(4) is not None:
                out.extend(pairs(m.group(4), seen + (table,)))
            else:
                out.extend((n, n) for n in expand(m.group(5)))
        return out

    failures, checked, takers = [], 0, {}
    for path, text in files:
        for m in re.finditer(r"\b([\w:]+)\s*\(\s*(?:ZARN_PARAMS\(\s*(\w+)\s*\)|(ZARN_\w+_PARAMS))\s*\)\s*\{", text):
            table = m.group(2) or aliases.get(m.group(3))
            body = enclosed_at(text, m.end() - 1, "}")
            fills = re.findall(r"ZARN_FILL_PAIRS\(\s*([^,]+?)\s*,\s*(\w+)\s*\)", body)
            if not fills:
                continue
            checked += 1
            name = m.group(1)
            owner = re.findall(r"\bstruct\s+(\w+)\s*\{", text[:m.start()])
            if name == "of" and owner:
                name = "%s::%s" % (owner[-1], name)
            if table not in tables:
                failures.append("%s: %s takes the unknown table %s" % (path, name, table))
                continue
            taken, fields, bad = [], set(), False
            for target, pairing in fills:
                try:
                    items = pairs(pairing)
                except KeyError as e:
                    failures.append("%s: %s fills %s by the unknown pairing table %s" % (path, name, target, e))
                    bad = True
                    break
                for field, entry in items:
                    taken.append(entry)
                    if field is None:
                        continue
                    key = "%s.%s" % (target, field)
                    if key in fields:
                        failures.append("%s: %s fills %s twice" % (path, name, key))
                        bad = True
                    fields.add(key)
            if bad:
                continue
            names = expand(table)
            if taken != names:
                where = next((k for k in range(min(len(names), len(taken))) if names[k] != taken[k]),
                             min(len(names), len(taken)))
                failures.append("%s: %s pairs %d entries of %s, which has %d; first difference at position %d: "
                                "%s against %s" % (path, name, len(taken), table, len(names), where + 1,
                                                   taken[where] if where < len(taken) else "(none)",
                                                   names[where] if where < len(names) else "(none)"))
            takers[name] = table
    # a record of a table, or a function filling one from a list, is given the names of its list
    for name, table in records.items():
        takers["%s::of" % name] = table
    for path, text in files:
        for m in re.finditer(r"\b((?:\w+::)?\w+)\(", text):
            name = m.group(1)
            if name not in takers:
                name = name.split("::")[-1]
                if name not in takers or name == "of":
                    continue
            given = " ".join(enclosed_at(text, m.end() - 1, ")").split())
            if re.fullmatch(r"ZARN_PARAMS\(\w+\)|ZARN_\w+_PARAMS", given):
                continue  # its definition or declaration
            checked += 1
            g = re.fullmatch(r"ZARN_ARGS\((\w+)\)", given)
            table = g.group(1) if g else arg_aliases.get(given)
            if table != takers[name]:
                failures.append("%s: %s takes the names of %s, not %s" % (path, name, takers[name], given))
    return failures, checked


def main(root):
    tables, aliases, definitions, prototypes, files = {}, {}, [], {}, []
    for path, text in check_exports.library_sources(root, (".h", ".hpp", ".cpp")):
        text = strip_comments(text)
        joined = text.replace("\\\n", " ")
        files.append((path, joined))
        for m in re.finditer(r"^\s*#define\s+(ZARN_\w+)\(X\)(.*)$", joined, re.M):
            tables[m.group(1)] = m.group(2)
        for m in re.finditer(r"^\s*#define\s+(ZARN_\w+)\s+ZARN_PARAMS\((\w+)\)\s*$", joined, re.M):
            aliases[m.group(1)] = m.group(2)
        if path.endswith(".cpp"):
            # defined after extern "C" or inside an extern "C" block
            for m in re.finditer(r'^(?:extern\s+"C"\s+)?int\s+(ZARN\w+)\s*\((.*?)\)\s*\{', text, re.S | re.M):
                definitions.append((path, m.group(1), m.group(2)))
        if path.endswith(".h"):
            for m in re.finditer(r"ZARN_API\s+int\s+(ZARN\w+)\s*\((.*?)\)\s*;", text, re.S):
                prototypes[m.group(1)] = [param_name(p) for p in split_top(m.group(2)) if p != "void"]

    def expand(table, seen=()):
        if table in seen:
            raise SystemExit("table %s refers to itself" % table)
        names = []
        for m in re.finditer(r"\bX\(([^()]*)\)|\b(ZARN_\w+)\(X\)", tables[table]):
            if m.group(1) is not None:
                names.append(split_top(m.group(1))[-1])
            else:
                names.extend(expand(m.group(2), seen + (table,)))
        return names

    failures, checked = [], 0
    for path, name, params in definitions:
        names, from_table = [], False
        for item in split_top(" ".join(params.split())):
            m = re.fullmatch(r"ZARN_PARAMS\((\w+)\)", item)
            table = m.group(1) if m else aliases.get(item)
            if table is not None:
                if table not in tables:
                    failures.append("%s: %s takes the unknown table %s" % (path, name, table))
                    break
                names.extend(expand(table))
                from_table = True
            else:
                names.append(param_name(item))
        if not from_table:
            continue
        checked += 1
        if name not in prototypes:
            failures.append("%s: %s has no public prototype" % (path, name))
            continue
        header = prototypes[name]
        if names != header:
            where = next((k for k in range(min(len(names), len(header))) if names[k] != header[k]),
                         min(len(names), len(header)))
            failures.append("%s: %s has %d parameters from its table, %d in its prototype; first difference at "
                            "position %d: %s against %s" % (path, name, len(names), len(header), where + 1,
                                                             names[where] if where < len(names) else "(none)",
                                                             header[where] if where < len(header) else "(none)"))
    paired_failures, paired = check_pairings(files, tables, aliases, expand)
    failures.extend(paired_failures)
    for f in failures:
        print(f)
    if checked == 0:
        print("no exported function takes an argument table")
        return 1
    print("%d exported functions checked against their tables, %d record fills against their lists" %
          (checked, paired))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
