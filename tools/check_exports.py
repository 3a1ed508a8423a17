#!/usr/bin/env python3
"""Checks that the shared library exports exactly the C interface.

Usage: check_exports.py PROJECT_ROOT SHARED_LIBRARY [--mark]

The public headers are the headers that open a ZARN_EXTERN_C_BEGIN block. Every function
declared there must carry ZARN_API (with --mark, the missing macros are written in first).
`nm -D --defined-only` of the library may list only functions so declared, the entries of the
Python module (declared in a library header named *_module_checks.h, one per record type of its
list X(tag, TYPE), no part of the C interface), the data symbols of OpenMP named critical
sections (shared by every object that names them), and the symbols a sanitizer build adds.
Every declared function that the library defines must be exported.
"""
import os
import re
import subprocess
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
# Symbols a library may export beyond the C interface: OpenMP named critical sections, and
# the bookkeeping of an AddressSanitizer build.
ALLOWED = re.compile(r"^(\.gomp_critical_user_\w+|__odr_asan\..*|__odr_asan_gen_\w+|___asan_globals_registered|__asan_\w+|__ubsan_\w+|__sancov\w*)$")


def library_headers(root):
    """(path, text) of every header of the library's folders."""
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if folder.startswith(".") or folder.startswith("build") or folder in ("tests", "bench", "examples", "pymodule", "tools", "scripts"):
            continue
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith(".h"):
                f = os.path.join(path, name)
                with open(f) as fh:
                    yield f, fh.read()


def public_headers(root):
    return [f for f, text in library_headers(root) if re.search(r"^\s*ZARN_EXTERN_C_BEGIN\b", text, re.M)]


def module_entries(root):
    """{name: header} of the entries of the Python module: in each *_module_checks.h, the
    function ZARN_API int <prefix>##TAG that the header declares for every X(tag, TYPE) of its
    list."""
    out = {}
    for f, text in library_headers(root):
        if not f.endswith("_module_checks.h"):
            continue
        tags = re.findall(r"^\s*X\((\w+), \w+\)", text, re.M)
        for prefix in re.findall(r"ZARN_API int (\w+)##TAG\(", text):
            for tag in tags:
                out[prefix + tag] = os.path.relpath(f, root)
    return out


def blank_comments(text, strings=False, directives=True):
    """The text with comments blanked, offsets and lines kept. With strings, the contents of
    string and character literals are blanked too (their quotes kept); with directives, the
    preprocessor lines are blanked, else they are kept (a macro may define a function) with their
    line continuations blanked."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif strings and text[i] in "\"'":
            q = text[i]
            j = i + 1
            while j < n and text[j] != q and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(q + " " * (min(j, n) - i - 1) + (q if j < n else ""))
            i = j + 1
        elif text[i] == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif not directives and text.startswith("\\\n", i):
            out.append(" \n")
            i += 2
        else:
            out.append(text[i])
            i += 1
    if not directives:
        return "".join(out)
    lines = "".join(out).split("\n")
    cont = False
    for k, line in enumerate(lines):
        if cont or line.lstrip().startswith("#"):
            cont = line.rstrip().endswith("\\")
            lines[k] = " " * len(line)
    return "\n".join(lines)


# The folders of the library's own sources: the rest is tests, tools and the module.
NOT_LIBRARY = ("tests", "bench", "examples", "pymodule", "tools", "scripts", "fuzz")


def library_sources(root, extensions):
    """(path relative to root, text) of each file of the library's source folders whose name
    ends with one of extensions, in a fixed order."""
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if folder.startswith(".") or folder.startswith("build") or folder in NOT_LIBRARY or not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith(extensions):
                with open(os.path.join(path, name)) as fh:
                    yield os.path.join(folder, name), fh.read()


def closing(text, start, close):
    """The offset of the bracket close that closes the one at text[start] (the text's end when
    none does)."""
    opening = text[start]
    depth = 0
    for k in range(start, len(text)):
        depth += text[k] == opening
        depth -= text[k] == close
        if depth == 0:
            return k
    return len(text)


def declarations(path):
    """(name, has ZARN_API, offset of the statement's first token) of each function declared
    at file scope of the header."""
    with open(path) as fh:
        raw = fh.read()
    text = blank_comments(raw)
    text = re.sub(r"\bZARN_EXTERN_C_(BEGIN|END)\b", lambda m: " " * len(m.group(0)), text)
    decls = []
    depth = 0
    start = None
    for i, c in enumerate(text):
        if start is None and not c.isspace() and c not in ";":
            start = i
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
        elif c == ";" and depth == 0:
            if start is not None:
                stmt = text[start:i]
                first = IDENT.match(stmt)
                if "(" in stmt and first and first.group(0) not in ("typedef", "struct", "union", "enum") or \
                        (first and first.group(0) in ("struct", "union", "enum") and "(" in stmt and "{" not in stmt):
                    head = stmt[:stmt.index("(")]
                    names = IDENT.findall(head)
                    if names:
                        decls.append((names[-1], first.group(0) == "ZARN_API", start))
            start = None
    return raw, decls


def mark(path):
    raw, decls = declarations(path)
    missing = [d for d in decls if not d[1]]
    for name, _, off in sorted(missing, key=lambda d: -d[2]):
        raw = raw[:off] + "ZARN_API " + raw[off:]
    if missing:
        with open(path, "w") as fh:
            fh.write(raw)
    return len(missing)


def symbols(lib, defined_only=True):
    args = ["nm", "-D", "--defined-only", lib]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if len(line.split()) >= 2}


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, lib = argv[1], argv[2]
    headers = public_headers(root)
    if "--mark" in argv[3:]:
        for h in headers:
            n = mark(h)
            if n:
                print("%s: %d declarations marked" % (os.path.relpath(h, root), n))
    problems = []
    declared = {}
    for h in headers:
        for name, has_api, _ in declarations(h)[1]:
            declared[name] = os.path.relpath(h, root)
            if not has_api:
                problems.append("%s: %s is declared without ZARN_API" % (os.path.relpath(h, root), name))
    exported = symbols(lib)
    module = module_entries(root)
    for name in sorted(module):
        if name not in exported:
            problems.append("%s: %s is not exported" % (module[name], name))
    for s in sorted(exported):
        if s not in declared and s not in module and not ALLOWED.match(s):
            problems.append("exported but not a declared function of the C interface: %s" % s)
    # A declared function that the library defines must be exported: look for hidden ones.
    out = subprocess.run(["nm", "--defined-only", lib], check=True, capture_output=True, text=True).stdout
    local = {line.split()[-1] for line in out.splitlines() if len(line.split()) >= 3 and line.split()[1] in "tT"}
    for name in sorted(declared):
        if name in local and name not in exported:
            problems.append("%s: %s is defined but not exported" % (declared[name], name))
    for p in problems:
        print(p)
    c_names = sum(1 for s in exported if s in declared)
    module_names = sum(1 for s in exported if s in module)
    print("exports: %d functions of the C interface, %d entries of the module, %d other symbols, %d problems"
          % (c_names, module_names, len(exported) - c_names - module_names, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
