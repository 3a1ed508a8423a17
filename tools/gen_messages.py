#!/usr/bin/env python3
"""Generate the error and warning message tables of the core library.

Usage: gen_messages.py CATALOGUE [PROJECT_ROOT]

CATALOGUE is the message catalogue document (markdown).  Its error section
lists each family under an italic heading "*Area, LO to HI: subject (N codes)*"
followed by list items holding the texts in double quotes, then a table of the
families given by range only; its warning section lists items "- CODE: "text"".
Inside the quotes \\n, \\\\ and \\" stand for a newline, a backslash and a
double quote.

Writes, under PROJECT_ROOT (default: the parent of this script's folder):
  core/zarn_warning_texts.h  one ZARN_WARNING_MSG_NNNNN macro per warning code
  core/warning_table.inc     {code, macro} initialisers, sorted by code
  core/error_table.inc       {code, "text"} initialisers, sorted by code

The codes given only by range get no entry: their lookup falls back to
"ERROR: unknown\\n".  Every count the document states is checked; any mismatch,
unknown escape or malformed text stops the generator without writing anything.
"""
import os
import re
import sys

ERROR_HEADING = re.compile(r"^# .*: Error message table\s*$")
WARNING_HEADING = re.compile(r"^# .*: Warning message table\s*$")
NEXT_HEADING = re.compile(r"^# ")

FAMILY_HEADING = re.compile(r"^\*(?P<title>.*), (?P<lo>\d+)(?: to (?P<hi>\d+))?: (?P<subject>.*)\*\s*$")
FAMILY_COUNT = re.compile(r"\((\d+) codes\)$")
ERROR_ITEM = re.compile(r'^- "(?P<text>.*)"\s*$')
WARNING_ITEM = re.compile(r'^- (?P<code>\d+): "(?P<text>.*)"\s*$')
RANGE_ROW = re.compile(r"^\|\s*(?P<lo>\d+)(?: to (?P<hi>\d+))?\s*\|\s*(?P<count>\d+)\s*\|")
UNLISTED_HEADING = "*Families that no function of the system returns*"
ERROR_TOTALS = re.compile(r"The table holds (\d+) codes\. The (\d+) codes .*? The other (\d+) codes")
WARNING_TOTAL = re.compile(r"There are (\d+) codes\.")


class CatalogueError(Exception):
    pass


def section(lines, heading):
    """Lines of the section that starts at the heading matching `heading`."""
    start = next((i for i, l in enumerate(lines) if heading.match(l)), None)
    if start is None:
        raise CatalogueError("section heading not found: %s" % heading.pattern)
    end = next((i for i in range(start + 1, len(lines)) if NEXT_HEADING.match(lines[i])), len(lines))
    return lines[start:end]


def decode(quoted, where):
    """Bytes of a quoted text: \\n, \\\\ and \\" are the only escapes."""
    out = []
    i = 0
    while i < len(quoted):
        c = quoted[i]
        if c == "\\":
            if i + 1 >= len(quoted):
                raise CatalogueError("%s: dangling backslash" % where)
            e = quoted[i + 1]
            if e == "n":
                out.append("\n")
            elif e in "\\\"":
                out.append(e)
            else:
                raise CatalogueError("%s: unknown escape \\%s" % (where, e))
            i += 2
        elif c == '"':
            raise CatalogueError("%s: unescaped double quote inside the text" % where)
        else:
            if not (" " <= c <= "~"):
                raise CatalogueError("%s: character %r outside printable ASCII" % (where, c))
            out.append(c)
            i += 1
    return "".join(out)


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


def check_layout(kind, code, text, where):
    prefix = "%s %05d: " % (kind, code)
    if not text.startswith(prefix):
        raise CatalogueError("%s: text does not start with %r" % (where, prefix))
    if not text.endswith("\n") or "\n" in text[:-1]:
        raise CatalogueError("%s: text must end with exactly one newline and hold no other" % where)
    if len(text) == len(prefix) + 1:
        raise CatalogueError("%s: empty message" % where)


def parse_errors(lines):
    body = "\n".join(lines)
    m = ERROR_TOTALS.search(" ".join(body.split()))
    if not m:
        raise CatalogueError("error section: stated totals not found")
    total, listed, unlisted = (int(x) for x in m.groups())

    entries = {}
    families = []  # [heading, lo, hi, stated count, codes seen]
    ranges_count = 0
    in_unlisted = False
    for n, line in enumerate(lines, 1):
        where = "error section line %d" % n
        if line.strip() == UNLISTED_HEADING:
            in_unlisted = True
            continue
        if in_unlisted:
            r = RANGE_ROW.match(line)
            if r:
                lo = int(r.group("lo"))
                hi = int(r.group("hi") or lo)
                cnt = int(r.group("count"))
                if cnt < 1 or hi < lo:
                    raise CatalogueError("%s: bad range row" % where)
                if any(lo <= c <= hi for c in entries):
                    raise CatalogueError("%s: range %d-%d overlaps a listed code" % (where, lo, hi))
                ranges_count += cnt
            elif ERROR_ITEM.match(line):
                raise CatalogueError("%s: text after the listed families" % where)
            continue
        f = FAMILY_HEADING.match(line)
        if f:
            lo = int(f.group("lo"))
            hi = int(f.group("hi") or lo)
            c = FAMILY_COUNT.search(f.group("subject"))
            stated = int(c.group(1)) if c else 1
            families.append([line.strip(), lo, hi, stated, []])
            continue
        e = ERROR_ITEM.match(line)
        if e:
            if not families:
                raise CatalogueError("%s: text before the first family" % where)
            text = decode(e.group("text"), where)
            m = re.match(r"ERROR (\d{5}): ", text)
            if not m:
                raise CatalogueError("%s: no five-digit code at the start" % where)
            code = int(m.group(1))
            check_layout("ERROR", code, text, where)
            if code in entries:
                raise CatalogueError("%s: code %d listed twice" % (where, code))
            fam = families[-1]
            if not fam[1] <= code <= fam[2]:
                raise CatalogueError("%s: code %d outside its family %d-%d" % (where, code, fam[1], fam[2]))
            fam[4].append(code)
            entries[code] = text

    for heading, lo, hi, stated, codes in families:
        if len(codes) != stated:
            raise CatalogueError("family %r states %d codes, %d found" % (heading, stated, len(codes)))
        if codes[0] != lo or codes[-1] != hi:
            raise CatalogueError("family %r does not run from %d to %d" % (heading, lo, hi))
    if len(entries) != listed:
        raise CatalogueError("error section states %d listed codes, %d found" % (listed, len(entries)))
    if ranges_count != unlisted or listed + unlisted != total:
        raise CatalogueError("error section states %d + %d = %d codes, ranges give %d"
                             % (listed, unlisted, total, ranges_count))
    return entries


def parse_warnings(lines):
    m = WARNING_TOTAL.search(" ".join(" ".join(lines).split()))
    if not m:
        raise CatalogueError("warning section: stated total not found")
    total = int(m.group(1))
    entries = {}
    for n, line in enumerate(lines, 1):
        where = "warning section line %d" % n
        w = WARNING_ITEM.match(line)
        if not w:
            if line.lstrip().startswith('- ') and '"WARNING 0' in line and '`' not in line:
                raise CatalogueError("%s: malformed warning item" % where)
            continue
        code = int(w.group("code"))
        text = decode(w.group("text"), where)
        check_layout("WARNING", code, text, where)
        if code in entries:
            raise CatalogueError("%s: code %d listed twice" % (where, code))
        entries[code] = text
    if len(entries) != total:
        raise CatalogueError("warning section states %d codes, %d found" % (total, len(entries)))
    return entries


GENERATED = "Generated by tools/gen_messages.py from the message catalogue document. Do not edit."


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


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    root = argv[2] if len(argv) == 3 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        errors = parse_errors(section(lines, ERROR_HEADING))
        warnings = parse_warnings(section(lines, WARNING_HEADING))
    except CatalogueError as e:
        sys.stderr.write("gen_messages: %s\n" % e)
        return 1
    outputs = {
        os.path.join("core", "zarn_warning_texts.h"): render_warning_header(warnings),
        os.path.join("core", "warning_table.inc"): render_warning_table(warnings),
        os.path.join("core", "error_table.inc"): render_error_table(errors),
    }
    for rel, content in outputs.items():
        with open(os.path.join(root, rel), "w", encoding="ascii", newline="\n") as f:
            f.write(content)
    print("gen_messages: %d error codes, %d warning codes" % (len(errors), len(warnings)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
