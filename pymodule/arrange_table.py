#!/usr/bin/env python3
"""Arrange the method table of the SWIG-generated wrapper of _tovrik.

Usage: arrange_table.py ORDER WRAP_IN WRAP_OUT PROXY_IN PROXY_OUT

SWIG lists the entries in the order it meets the declarations, and adds its own class hooks
(<tag>_swigregister, <tag>_swiginit) and two fast-proxy helpers. This step:
  - removes SWIG's hook and helper entries: the module offers <tag>_register and <tag>_attach
    (pymodule/class_hooks.i) instead;
  - orders the entries as ORDER lays out (see entry_order.txt); entries that ORDER does not
    place keep SWIG's order after the placed ones;
  - points the generated Python proxy at the module's own hooks.
Nothing else in the wrapper changes.
"""
import re
import sys

TABLE_START = "static PyMethodDef SwigMethods[] = {"
TABLE_END = "{ NULL, NULL, 0, NULL }"
ENTRY = re.compile(r'^\s*\{\s*"(?P<name>[^"]+)"')
SWIG_OWN = re.compile(r"^(SWIG_PyInstanceMethod_New|SWIG_PyStaticMethod_New|\w+_swigregister|\w+_swiginit)$")


class ArrangeError(Exception):
    pass


def expand(order_lines, names):
    """Entry names in table order, as the order file lays them out, among those in names."""
    present = set(names)
    placed = []

    def take(name):
        if name in present and name not in placed:
            placed.append(name)

    for raw in order_lines:
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        word, *args = line.split()
        if word == "record":
            for tag in args:
                # Field accessors in declaration order: SWIG emits them in that order.
                accessor = re.compile(r"^%s_\w+_(set|get)$" % re.escape(tag))
                for n in names:
                    if accessor.match(n):
                        take(n)
                for n in ("new_" + tag, "delete_" + tag, tag + "_register", tag + "_attach"):
                    take(n)
        elif word == "arrays":
            for e in args:
                for n in ("new_%s_array", "delete_%s_array", "%s_array_getitem", "%s_array_setitem"):
                    take(n % e)
        elif word == "cells":
            for e in args:
                for n in ("new_%sp", "copy_%sp", "delete_%sp", "%sp_assign", "%sp_value"):
                    take(n % e)
        elif word == "allocators":
            for e in args:
                for n in ("malloc_%s", "calloc_%s", "realloc_%s", "free_%s"):
                    take(n % e)
        elif args:
            raise ArrangeError("unknown directive in the order file: %s" % line)
        else:
            take(word)
    return placed + [n for n in names if n not in placed]


def arrange_wrapper(text, order_lines):
    start = text.find(TABLE_START)
    if start < 0:
        raise ArrangeError("method table not found in the wrapper")
    body_start = start + len(TABLE_START)
    end = text.find(TABLE_END, body_start)
    if end < 0:
        raise ArrangeError("end of the method table not found")
    line_start = text.rfind("\n", body_start, end) + 1
    entries = {}
    names = []
    for line in text[body_start:line_start].splitlines():
        if not line.strip():
            continue
        m = ENTRY.match(line)
        if not m:
            raise ArrangeError("unexpected line in the method table: %r" % line)
        name = m.group("name")
        if SWIG_OWN.match(name):
            continue
        if name in entries:
            raise ArrangeError("entry listed twice: %s" % name)
        entries[name] = line
        names.append(name)
    ordered = expand(order_lines, names)
    table = "\n" + "\n".join(entries[n] for n in ordered) + "\n"
    return text[:body_start] + table + text[line_start:]


def arrange_proxy(text):
    text = re.sub(r"^_swig_new_(instance|static)_method = .*\n", "", text, flags=re.M)
    text = re.sub(r"\b(_tovrik\.\w+)_swiginit\(", r"\1_attach(", text)
    return re.sub(r"\b(_tovrik\.\w+)_swigregister\(", r"\1_register(", text)


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def main(argv):
    if len(argv) != 6:
        sys.stderr.write(__doc__)
        return 2
    order_path, wrap_in, wrap_out, proxy_in, proxy_out = argv[1:]
    try:
        with open(order_path) as f:
            order_lines = f.readlines()
        with open(wrap_in) as f:
            wrapper = arrange_wrapper(f.read(), order_lines)
        with open(proxy_in) as f:
            proxy = arrange_proxy(f.read())
    except (OSError, ArrangeError) as e:
        sys.stderr.write("arrange_table.py: %s\n" % e)
        return 1
    write(wrap_out, wrapper)
    write(proxy_out, proxy)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
