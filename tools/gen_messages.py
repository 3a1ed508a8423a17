#!/usr/bin/env python3
"""Generate the error and warning message tables of the core library from core/messages.txt.

Usage: gen_messages.py [--out DIR]

Reads PROJECT_ROOT/core/messages.txt (PROJECT_ROOT is the parent of this script's folder; its
first lines describe the format) and writes, under DIR (default: PROJECT_ROOT):
  core/zarn_warning_texts.h  one ZARN_WARNING_MSG_NNNNN macro per warning code (the module
                             constants of the Python module come from it)
  core/warning_table.inc     {code, macro} initialisers, sorted by code
  core/error_table.inc       {code, "text"} initialisers, sorted by code
  core/error_codes.hpp       the codes by name: enum ErrorCode and enum WarningCode

The reserved codes get no entry: their lookup falls back to "ERROR: unknown\\n". Any malformed
line, code outside its family or code listed twice stops the generator before it
writes anything.
"""
import os
import re
import sys

FAMILY = re.compile(r"^family (?P<kind>error|warning)(?: (?P<lo>\d+)-(?P<hi>\d+))?  (?P<title>\S.*)$")
RESERVED = re.compile(r"^reserved error (?P<lo>\d+)-(?P<hi>\d+)  (?P<subject>\S.*)$")
ENTRY = re.compile(r"^(?P<code>[1-9]\d{0,4})\t(?P<text>[ -~]+)$")

# Words left out of the names: they carry no meaning of their own in the texts.
STOP_WORDS = {
    "a", "an", "the", "of", "for", "to", "in", "is", "are", "be", "been", "has", "have", "had",
    "with", "and", "or", "at", "by", "on", "as", "from", "it", "its", "this", "that", "which",
    "than", "into", "was", "were", "there", "some", "s", "error", "errors",
}
QUALIFIERS = {"too", "not", "no", "more", "less", "greater", "smaller", "larger", "non"}
NAME_WORDS = 5  # significant words in a name before collisions ask for more


class CatalogueError(Exception):
    pass


def parse(lines):
    """({code: message}, {code: message}) of errors and warnings, in file order."""
    tables = {"error": {}, "warning": {}}
    reserved = []
    family = None  # [kind, lo, hi, line number]
    for n, line in enumerate(lines, 1):
        where = "messages.txt line %d" % n
        if not line.strip() or line.startswith("#"):
            continue
        f = FAMILY.match(line)
        if f:
            kind = f.group("kind")
            if kind == "error" and f.group("lo") is None:
                raise CatalogueError("%s: an error family needs its range" % where)
            lo = int(f.group("lo")) if f.group("lo") else None
            hi = int(f.group("hi")) if f.group("hi") else None
            if lo is not None and hi < lo:
                raise CatalogueError("%s: empty range" % where)
            family = [kind, lo, hi, n]
            continue
        r = RESERVED.match(line)
        if r:
            lo, hi = int(r.group("lo")), int(r.group("hi"))
            if hi < lo:
                raise CatalogueError("%s: empty range" % where)
            reserved.append((lo, hi, where))
            family = None
            continue
        e = ENTRY.match(line)
        if not e:
            raise CatalogueError("%s: neither a family, a reserved range nor CODE<tab>TEXT" % where)
        if family is None:
            raise CatalogueError("%s: code outside a family" % where)
        kind, lo, hi, _ = family
        code = int(e.group("code"))
        if code in tables[kind]:
            raise CatalogueError("%s: %s code %d listed twice" % (where, kind, code))
        if lo is not None and not lo <= code <= hi:
            raise CatalogueError("%s: code %d outside its family %d-%d" % (where, code, lo, hi))
        text = e.group("text")
        tables[kind][code] = "%s %05d: %s\n" % (kind.upper(), code, text)
    for lo, hi, where in reserved:
        if any(lo <= c <= hi for c in tables["error"]):
            raise CatalogueError("%s: reserved range %d-%d holds a listed code" % (where, lo, hi))
    if not tables["error"] or not tables["warning"]:
        raise CatalogueError("no error or no warning codes")
    return tables["error"], tables["warning"]


def words(message):
    """Significant words of a message body, lower case; identifiers such as simInput split at
    their capitals."""
    body = message.split(": ", 1)[1]
    parts = re.findall(r"[A-Z]+(?=[A-Z][a-z])|[A-Z]?[a-z]+|[A-Z]+|[0-9]+", body)
    return [w.lower() for w in parts if w.lower() not in STOP_WORDS]


def names(table, prefix):
    """{code: name}: the first NAME_WORDS significant words of the text in CamelCase after
    prefix. Codes whose names collide add the first word at which their texts differ (the
    words they share are left out), until the names differ; codes whose texts give the same
    words take all their words and their code as a suffix. Deterministic in the catalogue."""
    ws = {c: words(t) for c, t in table.items()}
    chosen = {c: list(range(min(NAME_WORDS, len(ws[c])))) for c in table}

    def make(c):
        w = [ws[c][i] for i in chosen[c]] or ["code"]
        return prefix + "".join(x[:1].upper() + x[1:] for x in w)

    while True:
        by = {}
        for c in sorted(table):
            by.setdefault(make(c), []).append(c)
        grown = False
        for name, codes in by.items():
            if len(codes) < 2:
                continue
            start = max(max(chosen[c], default=-1) for c in codes) + 1
            longest = max(len(ws[c]) for c in codes)
            for j in range(start, longest):
                if len({ws[c][j] if j < len(ws[c]) else "" for c in codes}) > 1:
                    for c in codes:
                        if j < len(ws[c]):
                            chosen[c].append(j)
                            # "too", "not" and the like say little without the word they qualify.
                            if ws[c][j] in QUALIFIERS and j + 1 < len(ws[c]):
                                chosen[c].append(j + 1)
                    grown = True
                    break
        if not grown:
            break
    out = {}
    for name, codes in by.items():
        for c in codes:
            if len(codes) > 1:
                chosen[c] = list(range(len(ws[c])))
            out[c] = name if len(codes) == 1 else "%s_%d" % (make(c), c)
    if len(set(out.values())) != len(out):
        raise CatalogueError("names are not unique")
    return out


def c_literal(text):
    """C string literal of `text` (printable ASCII plus newlines)."""
    out = []
    prev = ""
    for c in text:
        if c == "\n":
            out.append("\\n")
        elif c == "\\":
            out.append("\\\\")
        elif c == '"':
            out.append('\\"')
        elif c == "?" and prev == "?":
            out.append("\\?")  # no trigraph in C
        else:
            out.append(c)
        prev = c
    return '"' + "".join(out) + '"'


GENERATED = "Generated by tools/gen_messages.py from core/messages.txt. Do not edit."


def render_warning_header(warnings):
    out = ["/* Texts of the warning codes, one module constant per code.",
           "   " + GENERATED + " */",
           "#ifndef ZARN_WARNING_TEXTS_H",
           "#define ZARN_WARNING_TEXTS_H",
           ""]
    for code in sorted(warnings):
        out.append("#define ZARN_WARNING_MSG_%05d %s" % (code, c_literal(warnings[code])))
    out += ["", "#endif", ""]
    return "\n".join(out)


def render_warning_table(warnings):
    out = ["/* Warning table initialisers {code, text}, sorted by code (%d codes)." % len(warnings),
           "   " + GENERATED + " */"]
    for code in sorted(warnings):
        out.append("{%d, ZARN_WARNING_MSG_%05d}," % (code, code))
    return "\n".join(out) + "\n"


def render_error_table(errors):
    out = ["/* Error table initialisers {code, text}, sorted by code (%d codes)." % len(errors),
           "   " + GENERATED + " */"]
    for code in sorted(errors):
        out.append("{%d, %s}," % (code, c_literal(errors[code])))
    return "\n".join(out) + "\n"


def render_codes(errors, warnings):
    out = ["// Internal C++ names of the error and warning codes. A function fails with the negated",
           "// error code (return -kErrSimInputNull;); a warning is issued with its positive code.",
           "// Code inside namespace zarn sees the names as they are; code outside it writes",
           "// using namespace zarn::codes; (which brings in these names only).",
           "// " + GENERATED,
           "#ifndef ZARN_ERROR_CODES_HPP",
           "#define ZARN_ERROR_CODES_HPP",
           "",
           "namespace zarn {",
           "inline namespace codes {",
           ""]
    for enum, table, prefix in (("ErrorCode", errors, "kErr"), ("WarningCode", warnings, "kWarn")):
        named = names(table, prefix)
        out.append("enum %s : int {" % enum)
        for code in sorted(table):
            out.append("  %s = %d,  // %s" % (named[code], code, table[code].rstrip("\n").split(": ", 1)[1]))
        out += ["};", ""]
    out += ["}  // namespace codes", "}  // namespace zarn", "", "#endif", ""]
    return "\n".join(out)


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_root = root
    args = argv[1:]
    if args[:1] == ["--out"] and len(args) == 2:
        out_root = args[1]
    elif args:
        sys.stderr.write(__doc__)
        return 2
    with open(os.path.join(root, "core", "messages.txt"), encoding="ascii") as f:
        lines = f.read().splitlines()
    try:
        errors, warnings = parse(lines)
        outputs = {
            os.path.join("core", "zarn_warning_texts.h"): render_warning_header(warnings),
            os.path.join("core", "warning_table.inc"): render_warning_table(warnings),
            os.path.join("core", "error_table.inc"): render_error_table(errors),
            os.path.join("core", "error_codes.hpp"): render_codes(errors, warnings),
        }
    except (CatalogueError, UnicodeDecodeError) as e:
        sys.stderr.write("gen_messages: %s\n" % e)
        return 1
    for rel, content in outputs.items():
        path = os.path.join(out_root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(content)
    print("gen_messages: %d error codes, %d warning codes" % (len(errors), len(warnings)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
