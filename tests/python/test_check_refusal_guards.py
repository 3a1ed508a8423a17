"""The check of the refusal record's guards on small trees written by hand: which definitions it
refuses."""
import os
import subprocess
import sys

import pytest

TOOLS = os.path.join(os.path.dirname(__file__), "..", "..", "tools")
TOOL = os.path.join(TOOLS, "check_refusal_guards.py")
sys.path.insert(0, TOOLS)
from check_refusal_guards import EXEMPT  # noqa: E402

# The exempt functions, declared and defined as the library does: without a guard.
EXEMPT_HEADER = "".join("ZARN_API int %s(void);\n" % name for name in sorted(EXEMPT))
EXEMPT_SOURCE = "".join("int %s(void) { return 0; }\n" % name for name in sorted(EXEMPT))

HEADER = """ZARN_EXTERN_C_BEGIN
ZARN_API int ZARNTool(int n);
ZARN_API void ZARNInitTool(int *n);
%sZARN_EXTERN_C_END
""" % EXEMPT_HEADER

GUARDED = "int ZARNTool(int n) {\n  zarn::detail::RefusalCall call;\n  return n;\n}\n"
INIT = "void ZARNInitTool(int *n) {\n  if (n) *n = 0;\n}\n"
# a caller whose call of the tool is followed by a brace: no definition
CALLER = "static int twice(int n) {\n  if (ZARNTool(n)) {\n    return 2 * n;\n  }\n  return 0;\n}\n"

# The entries of the module, declared and defined by a macro over a list of record types.
MODULE_HEADER = """#define ZARN_T_RECORDS(X) X(a, int) X(b, double)
#define ZARN_T_CHECK_(TAG, TYPE) ZARN_API int ZARNModuleCheck_##TAG(const TYPE *r);
ZARN_T_RECORDS(ZARN_T_CHECK_)
"""
MODULE_SOURCE = """#define ZARN_T_CHECK_(TAG, TYPE)            \\
  int ZARNModuleCheck_##TAG(const TYPE *r) { \\
    zarn::detail::RefusalCall call;          \\
    return r == nullptr ? 0 : 1;             \\
  }
ZARN_T_RECORDS(ZARN_T_CHECK_)
"""

# (case, source of the tool's file, source of the module's file, refused)
CASES = [
    ("guard first", GUARDED + INIT + CALLER, MODULE_SOURCE, False),
    ("guard of the file's using", GUARDED.replace("zarn::detail::", ""), MODULE_SOURCE, False),
    ("in an extern block", 'extern "C" {\n\n' + GUARDED + "\n}  // extern \"C\"\n", MODULE_SOURCE, False),
    ("each extern", 'extern "C" ' + GUARDED, MODULE_SOURCE, False),
    ("on one line", "int ZARNTool(int n) { zarn::detail::RefusalCall call; return n; }\n", MODULE_SOURCE, False),
    ("below a comment", GUARDED.replace("{\n", "{\n  // why\n  /* and more */\n", 1), MODULE_SOURCE, False),
    ("none", "int ZARNTool(int n) {\n  return n;\n}\n", MODULE_SOURCE, True),
    ("not first", "int ZARNTool(int n) {\n  if (n < 0) return -20;\n  zarn::detail::RefusalCall call;\n  return n;\n}\n",
     MODULE_SOURCE, True),
    ("in a nested block", "int ZARNTool(int n) {\n  {\n    zarn::detail::RefusalCall call;\n  }\n  return n;\n}\n",
     MODULE_SOURCE, True),
    ("in a comment only", "int ZARNTool(int n) {\n  // zarn::detail::RefusalCall call;\n  return n;\n}\n",
     MODULE_SOURCE, True),
    ("in a string only", 'int ZARNTool(int n) {\n  puts("RefusalCall call;");\n  return n;\n}\n', MODULE_SOURCE,
     True),
    ("a void function holding one",
     GUARDED + "void ZARNInitTool(int *n) {\n  zarn::detail::RefusalCall call;\n  *n = 0;\n}\n", MODULE_SOURCE, True),
    ("not defined", INIT + CALLER, MODULE_SOURCE, True),
    ("module entries without", GUARDED, MODULE_SOURCE.replace("zarn::detail::RefusalCall call;", "(void)0;"), True),
    ("module entries not defined", GUARDED, "", True),
]


def write(root, rel, text):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def check(root):
    return subprocess.run([sys.executable, TOOL, str(root)], capture_output=True, text=True)


@pytest.mark.parametrize("case,source,module,refused", CASES, ids=[c[0] for c in CASES])
def test_definition_refused_or_kept(tmp_path, case, source, module, refused):
    write(tmp_path, "core/t.h", HEADER)
    write(tmp_path, "core/exempt.cpp", EXEMPT_SOURCE)
    write(tmp_path, "core/t.cpp", source if "ZARNInitTool" in source else source + INIT)
    write(tmp_path, "xsim/t_module_checks.h", MODULE_HEADER)
    write(tmp_path, "xsim/t_module_checks.cpp", module)
    r = check(tmp_path)
    assert r.returncode == (1 if refused else 0), r.stdout + r.stderr
    if refused:
        assert "ZARN" in r.stdout.splitlines()[0], r.stdout


# (case, what is done to the exempt functions, refused)
EXEMPT_CASES = [
    ("an exempt one holding a guard", lambda name, text: text.replace(
        "int %s(void) { return 0; }" % name, "int %s(void) { zarn::detail::RefusalCall call; return 0; }" % name), True),
    ("an exempt one no header declares", lambda name, text: text.replace("ZARN_API int %s(void);\n" % name, ""), True),
    ("an exempt one returning no int", lambda name, text: text.replace("ZARN_API int %s(void)" % name,
                                                                        "ZARN_API void %s(void)" % name), True),
]


@pytest.mark.parametrize("case,change,refused", EXEMPT_CASES, ids=[c[0] for c in EXEMPT_CASES])
def test_the_exemptions_say_what_the_code_does(tmp_path, case, change, refused):
    name = sorted(EXEMPT)[0]
    header, source = HEADER, EXEMPT_SOURCE
    if "header" in case or "int" in case:
        header = change(name, header)
        source = change(name, source)
    else:
        source = change(name, source)
    write(tmp_path, "core/t.h", header)
    write(tmp_path, "core/exempt.cpp", source)
    write(tmp_path, "core/t.cpp", GUARDED + INIT)
    r = check(tmp_path)
    assert r.returncode == (1 if refused else 0), r.stdout + r.stderr
    assert name in r.stdout


def test_the_library_passes():
    root = os.path.join(os.path.dirname(__file__), "..", "..")
    r = check(root)
    assert r.returncode == 0, r.stdout + r.stderr
