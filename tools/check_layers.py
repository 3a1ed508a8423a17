#!/usr/bin/env python3
"""Checks that every include of the library follows the folder layers.

Usage: check_layers.py [PROJECT_ROOT]

The layers are the chain of the README's Map ("core -> analysis -> ... -> entry"), with
pymodule above them all. A file of one layer may include the files of its own folder and of
the folders before it in the chain, never one after it; and of another folder it may not
include a `*_internal.hpp`, which belongs to that folder alone. Every file compiles against the
project root, so an include is read as the compiler finds it: a quoted one beside the includer
first ("../sim/x.h", "./../sim/x.h"), else from the root, an angled one from the root
(<sim/x.h>); "." and ".." steps and doubled slashes are resolved before the folder is read. An
include found outside the layer folders (a SWIG library file, a system header) is not a layer
include. PROJECT_ROOT defaults to the parent of this script's folder. Every fault is listed;
the status is 1 when there is one.
"""
import os
import re
import sys

CHAIN = re.compile(r"^\s*(\w+(?:\s*->\s*\w+)+)\s*$")
# the directive may carry block comments around its "#", as the preprocessor allows
GAP = r"(?:\s|/\*.*?\*/)*"
INCLUDE = re.compile(r'^' + GAP + r'[#%]' + GAP + r'include' + GAP + r'(?:"([^"]+)"|<([^>]+)>)')
SOURCES = (".c", ".cpp", ".h", ".hpp", ".i", ".inc")
TOP = "pymodule"


def layers(root):
    """The folders from the bottom up, read from the chain of the README's Map section."""
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        text = f.read().split("\n")
    inMap = False
    for line in text:
        if line.startswith("## "):
            inMap = line.strip() == "## Map"
            continue
        m = CHAIN.match(line) if inMap else None
        if m:
            return [name.strip() for name in m.group(1).split("->")] + [TOP]
    sys.exit("check_layers: no folder chain in the Map section of README.md")


def resolve(root, dirpath, target, quoted):
    """The path of an included file relative to the root, as the compiler looks it up."""
    beside = os.path.normpath(os.path.join(dirpath, target))
    if quoted and (os.path.isfile(beside) or target.split("/", 1)[0] in (".", "..")):
        return os.path.relpath(beside, root)
    return os.path.normpath(target)


def faults(root, order):
    rank = {folder: i for i, folder in enumerate(order)}
    out = []
    for folder in order:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quoted = m.group(1) is not None
                        target = m.group(1) if quoted else m.group(2)
                        found = resolve(root, dirpath, target.strip(), quoted).split(os.sep)
                        if len(found) < 2:
                            continue
                        other = found[0]
                        if other not in rank or other == folder:
                            continue
                        if rank[other] > rank[folder]:
                            out.append(f"{rel}:{n}: {folder}/ includes {target} of the later layer {other}/")
                        elif os.path.basename(target).endswith("_internal.hpp"):
                            out.append(f"{rel}:{n}: {folder}/ includes {target}, internal to {other}/")
    return out


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    order = layers(root)
    found = faults(root, order)
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"include layers: {len(found)} include(s) out of order", file=sys.stderr)
        return 1
    print("include layers: every include follows " + " -> ".join(order))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
