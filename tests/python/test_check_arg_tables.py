"""The argument-table check on small trees written by hand: which definitions it refuses."""
import os
import subprocess
import sys

import pytest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check_arg_tables.py")

TABLE = """#define ZARN_T_TAIL(X) X(int, count) X(int, size)
#define ZARN_T(X) X(real *, value) ZARN_T_TAIL(X)
"""

HEADER = """ZARN_API int ZARNTool(real *value, int count, int size);
ZARN_API int ZARNOMPTool(real *value, int count, int size, int nth);
"""

SERIAL = "int ZARNTool(ZARN_PARAMS(ZARN_T)) { return 0; }\n"
OMP = "int ZARNOMPTool(ZARN_PARAMS(ZARN_T), int nth) { return 0; }\n"

SWAPPED = TABLE.replace("X(int, count) X(int, size)", "X(int, size) X(int, count)")

# (case, definitions of the source file, table, refused)
CASES = [
    ("each extern", 'extern "C" ' + SERIAL + 'extern "C" ' + OMP, TABLE, False),
    ("in a block", 'extern "C" {\n\n' + SERIAL + "\n" + OMP + "\n}\n", TABLE, False),
    ("swapped", 'extern "C" ' + SERIAL, SWAPPED, True),
    ("swapped in a block", 'extern "C" {\n' + OMP + "}\n", SWAPPED, True),
    ("one missing", 'extern "C" ' + SERIAL, TABLE.replace("X(real *, value) ", ""), True),
    ("unknown table", 'extern "C" ' + SERIAL.replace("ZARN_T)", "ZARN_U)"), TABLE, True),
]


def write(root, rel, text):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


@pytest.mark.parametrize("case,source,table,refused", CASES, ids=[c[0] for c in CASES])
def test_definition_refused_or_kept(tmp_path, case, source, table, refused):
    write(tmp_path, "core/t.hpp", table)
    write(tmp_path, "core/t.h", HEADER)
    write(tmp_path, "core/t.cpp", source)
    r = subprocess.run([sys.executable, TOOL, str(tmp_path)], capture_output=True, text=True)
    assert r.returncode == (1 if refused else 0), r.stdout + r.stderr
    if refused:
        assert "core/t.cpp: ZARN" in r.stdout


# A record of other field names than the list, filled through a pairing table, and a record
# filled by position.
PAIRS = """#define ZARN_T_PAIRS(P, N, S) P(v, value) P(n, count) P(m, size)
struct Inner { real *v; int n, m; };
Inner innerOf(ZARN_PARAMS(ZARN_T)) { Inner r{}; ZARN_FILL_PAIRS(r, ZARN_T_PAIRS); return r; }
struct Same { ZARN_ARG_RECORD(Same, ZARN_T) };
Same sameOf(ZARN_PARAMS(ZARN_T)) { return Same::of(ZARN_ARGS(ZARN_T)); }
Inner use(ZARN_PARAMS(ZARN_T)) { return innerOf(ZARN_ARGS(ZARN_T)); }
"""

# (case, pairing source, refused)
PAIR_CASES = [
    ("paired by name", PAIRS, False),
    ("same names by table", PAIRS.replace("P(n, count) P(m, size)", "ZARN_T_TAIL(S)")
     .replace("int n, m;", "int count, size;"), False),
    ("two rows of one type swapped", PAIRS.replace("P(n, count) P(m, size)", "P(m, size) P(n, count)"), True),
    ("entries of one type swapped", PAIRS.replace("P(n, count) P(m, size)", "P(n, size) P(m, count)"), True),
    ("an entry not taken", PAIRS.replace(" P(m, size)", ""), True),
    ("an entry left", PAIRS.replace("P(m, size)", "N(size)"), False),
    ("a field filled twice", PAIRS.replace("P(m, size)", "P(n, size)"), True),
    ("unknown pairing table", PAIRS.replace("(r, ZARN_T_PAIRS)", "(r, ZARN_U_PAIRS)"), True),
    ("by position from another table", PAIRS.replace("Same::of(ZARN_ARGS(ZARN_T))",
                                                      "Same::of(ZARN_ARGS(ZARN_T_TAIL))"), True),
    ("a fill given another list", PAIRS.replace("innerOf(ZARN_ARGS(ZARN_T))", "innerOf(ZARN_ARGS(ZARN_T_TAIL))"),
     True),
]


@pytest.mark.parametrize("case,pairs,refused", PAIR_CASES, ids=[c[0] for c in PAIR_CASES])
def test_record_fill_refused_or_kept(tmp_path, case, pairs, refused):
    write(tmp_path, "core/t.hpp", TABLE)
    write(tmp_path, "core/t.h", HEADER)
    write(tmp_path, "core/t.cpp", 'extern "C" ' + SERIAL)
    write(tmp_path, "core/r.cpp", pairs)
    r = subprocess.run([sys.executable, TOOL, str(tmp_path)], capture_output=True, text=True)
    assert r.returncode == (1 if refused else 0), r.stdout + r.stderr
    if refused:
        assert "core/r.cpp: " in r.stdout
