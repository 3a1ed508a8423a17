#!/usr/bin/env python3
"""Checks that every include of the library follows the folder layers.

Usage: check_layers.py [PROJECT_ROOT]

The layers are the chain of the README's Map ("core -> analysis -> ... -> entry"), with
pymodule above them all. A file of one layer may include the files of its own folder and of
the folders before it in the chain, never one after it; and of another folder it may not
include a `*_internal.hpp`, which belongs to that folder alone. An include without a folder
(a SWIG library file, or a file beside the includer) is not a layer include. PROJECT_ROOT
defaults to the parent of this script's folder. Every fault is listed; the status is 1 when
there is one.
"""
import os
import re
import sys

CHAIN = re.compile(r"^\s*(\w+(?:\s*->\s*\w+)+)\s*$")
INCLUDE = re.compile(r'^\s*[#%]\s*include\s*"([^"]+)"')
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
                        if not m or "/" not in m.group(1):
                            continue
                        target = m.group(1)
                        other = target.split("/", 1)[0]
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
