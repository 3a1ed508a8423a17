#!/usr/bin/env python3
"""Checks that the argument tables name the parameters of the public prototypes.

Usage: check_arg_tables.py PROJECT_ROOT

An exported function defined with a parameter list taken from an argument table (a macro
TABLE(X) of entries X(type, name) and of other tables TABLE2(X)) must have, in its public
prototype, the parameters of the table expansion in the same order and with the same names.
The compiler checks the types only: two entries of one type that trade places in a table
compile, and each would then carry the other's value.
"""
import os
import re
import sys

SKIP = ("tests", "bench", "examples", "pymodule", "tools", "scripts", "fuzz")


def sources(root):
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if folder.startswith(".") or folder.startswith("build") or folder in SKIP or not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith((".h", ".hpp", ".cpp")):
                with open(os.path.join(path, name)) as fh:
                    yield os.path.join(folder, name), fh.read()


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


def main(root):
    tables, aliases, definitions, prototypes = {}, {}, [], {}
    for path, text in sources(root):
        text = strip_comments(text)
        joined = text.replace("\\\n", " ")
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
    for f in failures:
        print(f)
    if checked == 0:
        print("no exported function takes an argument table")
        return 1
    print("%d exported functions checked against their tables" % checked)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
