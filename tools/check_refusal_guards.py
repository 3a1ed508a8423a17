#!/usr/bin/env python3
"""Checks that every exported entry that returns a code holds the guard of the refusal record.

Usage: check_refusal_guards.py PROJECT_ROOT

The record of the field behind the last refusal (core/refusal_site.cpp) is forgotten when the
outermost RefusalCall on a thread starts, so that a call that passes, or refuses without naming
a field, leaves nothing of an earlier refusal to read. The rule: an exported function (one
declared in a public header, or an entry of the Python module declared in a *_module_checks.h)
holds a RefusalCall as the first statement of its body if and only if it returns int and is none
of EXEMPT below. Every such function must be defined where the check sees it, in a .cpp of the
library's folders (a definition made by a macro counts when the macro's body is that of the
function), so that a definition the check cannot read is refused rather than passed.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_exports  # noqa: E402

# Exported functions that return int and hold no guard, each for its reason; a function listed
# here that holds one is refused too, so that the list says what the code does.
EXEMPT = {
    # reads the record: a guard would forget it before it is read
    "ZARNRefusalField": "the reader of the record",
    # orderings for qsort and of vectors: -1, 0 or 1, never a code, and called once per pair
    "ZARNCmpInt": "an ordering",
    "ZARNCmpReal": "an ordering",
    "ZARNCmpInfoDouValue": "an ordering",
    "ZARNCmpInfoReaValue": "an ordering",
    "ZARNCmpInfoIntValue": "an ordering",
    "ZARNCmpInfoIntValueAll": "an ordering",
    "ZARNCmpVectorOfClassId": "an ordering",
    "ZARNCmpVectorOfReal": "an ordering",
    # the root of a label of the labelling, never a code
    "ZARNFindLink": "a label",
}

GUARD = re.compile(r"(?:(?:::)?zarn::detail::)?RefusalCall\s+\w+\s*;")


def return_types(root):
    """{name: (header, return type)} of the functions of the public headers."""
    out = {}
    for h in check_exports.public_headers(root):
        raw, decls = check_exports.declarations(h)
        text = check_exports.blank_comments(raw)
        for name, _, off in decls:
            head = text[off:text.index("(", off)]
            head = re.sub(r"\bZARN_API\b", " ", head)
            head = head[:head.rfind(name)]
            out[name] = (os.path.relpath(h, root), " ".join(head.replace("*", " * ").split()))
    return out


def module_prefixes(root):
    """{prefix: header} of the entries of the Python module, each ZARN_API int <prefix>##TAG."""
    out = {}
    for f, text in check_exports.library_headers(root):
        if f.endswith("_module_checks.h"):
            for prefix in re.findall(r"ZARN_API int (\w+)##TAG\(", text):
                out[prefix] = os.path.relpath(f, root)
    return out


def definitions(path, text, names, prefixes):
    """(name, line, guarded) of each definition in text of a function of names, or of an entry
    <prefix>##TAG of a prefix of prefixes (name given as the prefix)."""
    out = []
    pattern = re.compile(r"\b(ZARN\w+?)(\s*##\s*\w+)?\s*\(")
    for m in pattern.finditer(text):
        name = m.group(1)
        if m.group(2) is not None:
            if name not in prefixes:
                continue
        elif name not in names:
            continue
        before = text[:m.start()].rstrip()
        if not before or not (before[-1].isalnum() or before[-1] in "_*&"):
            continue  # a call, not a definition
        end = check_exports.closing(text, m.end() - 1, ")")
        body = re.match(r"\s*(?:noexcept\s*)?\{", text[end + 1:])
        if body is None:
            continue  # a declaration
        first = text[end + 1 + body.end():]
        guarded = GUARD.match(first.lstrip()) is not None
        out.append((name, text.count("\n", 0, m.start()) + 1, guarded))
    return out


def main(root):
    types = return_types(root)
    prefixes = module_prefixes(root)
    problems = []
    for name in sorted(EXEMPT):
        if name not in types:
            problems.append("EXEMPT names %s, which no public header declares" % name)
        elif types[name][1] != "int":
            problems.append("EXEMPT names %s, which returns %s: only functions returning int are held to the "
                            "guard" % (name, types[name][1]))
    seen = {}
    for path, raw in check_exports.library_sources(root, (".cpp",)):
        for name, line, guarded in definitions(path, check_exports.blank_comments(raw, strings=True, directives=False), types, prefixes):
            seen.setdefault(name, []).append((path, line))
            wanted = name in prefixes or (types[name][1] == "int" and name not in EXEMPT)
            if wanted and not guarded:
                problems.append("%s:%d: %s holds no RefusalCall as its first statement" % (path, line, name))
            elif guarded and not wanted:
                why = EXEMPT.get(name, "returns %s, no code" % (types[name][1] if name in types else "?"))
                problems.append("%s:%d: %s holds a RefusalCall but is exempt (%s)" % (path, line, name, why))
    held = [n for n, (_, t) in types.items() if t == "int" and n not in EXEMPT]
    for name in sorted(held):
        if name not in seen:
            problems.append("%s: %s returns int and is defined nowhere the check can read" % (types[name][0], name))
    for prefix in sorted(prefixes):
        if prefix not in seen:
            problems.append("%s: the entries %s##TAG are defined nowhere the check can read" % (prefixes[prefix], prefix))
    for p in problems:
        print(p)
    print("refusal guards: %d exported functions returning int hold one, %d macro definitions of module entries, "
          "%d exempt, %d problems" % (len(held), len(prefixes), len(EXEMPT), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
