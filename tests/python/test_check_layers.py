"""The include-layer check on small trees written by hand: which includes it refuses."""
import os
import subprocess
import sys

import pytest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check_layers.py")

README = """# lib

## Install

```
core -> sim
```

## Map

```
core -> analysis -> sim
```
"""

# (file, its include line, refused)
CASES = [
    ("sim/a.cpp", '#include "core/grid.h"', False),
    ("sim/a.cpp", '#include "sim/b_internal.hpp"', False),
    ("sim/a.cpp", '#include "b_internal.hpp"', False),
    ("sim/a.cpp", '#include "../core/grid.h"', False),
    ("sim/a.cpp", "#include <core/grid.h>", False),
    ("sim/a.cpp", '#include "./b_internal.hpp"', False),
    ("sim/a.cpp", '#include "../sim/b_internal.hpp"', False),
    ("core/a.cpp", "#include <stdio.h>", False),
    ("core/a.cpp", "#include <sys/types.h>", False),
    ("pymodule/x.i", '%include "sim/zarn_sim.h"', False),
    ("pymodule/x.i", '%include "typemaps.i"', False),
    ("core/a.cpp", '#include "analysis/stats.h"', True),
    ("analysis/a.hpp", '  #  include "sim/run.hpp"', True),
    ("sim/a.cpp", '#include "pymodule/py_helpers.h"', True),
    ("sim/a.cpp", '#include "analysis/kernels_internal.hpp"', True),
    ("pymodule/x.i", '%include "core/memory_internal.hpp"', True),
    # every file compiles against the root: each spelling below reaches a later layer
    ("core/a.cpp", '#include "../sim/sim_kernel.h"', True),
    ("core/a.cpp", "#include <sim/omp_sim_kernel.h>", True),
    ("core/a.cpp", '#include "./../sim/x.h"', True),
    ("core/a.cpp", '#include "sim//x.h"', True),
    ("core/a.cpp", '#include ".//..//sim/x.h"', True),
    ("core/a.cpp", '#include "core/../sim/x.h"', True),
    ("core/a.cpp", "#include <./sim/x.h>", True),
    ("core/a.cpp", '/* x */ # /* y */ include "sim/x.h"', True),
    ("core/a.cpp", '#include"sim/x.h"', True),
    ("sim/a.cpp", "#include <analysis/x_internal.hpp>", True),
    ("sim/a.cpp", '#include "../analysis/x_internal.hpp"', True),
]


def run(root):
    return subprocess.run([sys.executable, TOOL, str(root)], capture_output=True, text=True)


def write(root, rel, text):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


@pytest.mark.parametrize("rel,line,refused", CASES)
def test_include_refused_or_kept(tmp_path, rel, line, refused):
    write(tmp_path, "README.md", README)
    write(tmp_path, "core/grid.h", "// grid\n")
    write(tmp_path, rel, "// a file\n" + line + "\n")
    r = run(tmp_path)
    assert r.returncode == (1 if refused else 0), r.stdout + r.stderr
    if refused:
        assert f"{rel}:2:" in r.stderr


def test_every_fault_listed_with_the_chain_of_the_map(tmp_path):
    # the chain of another section is not the layer order: there analysis would not exist
    write(tmp_path, "README.md", README)
    write(tmp_path, "core/a.cpp", '#include "sim/a.h"\n#include "analysis/b.h"\n')
    r = run(tmp_path)
    assert r.returncode == 1
    assert "core/a.cpp:1:" in r.stderr and "core/a.cpp:2:" in r.stderr
    assert "2 include(s) out of order" in r.stderr


def test_readme_without_a_chain_refused(tmp_path):
    write(tmp_path, "README.md", "# lib\n\n## Map\n\nno chain here\n")
    write(tmp_path, "core/a.cpp", '#include "sim/a.h"\n')
    assert run(tmp_path).returncode != 0


def test_quoted_include_found_beside_the_includer_first(tmp_path):
    # the compiler takes core/sim/x.h before the root's sim/x.h: the include stays in core/
    write(tmp_path, "README.md", README)
    write(tmp_path, "core/sim/x.h", "// beside\n")
    write(tmp_path, "core/a.cpp", '#include "sim/x.h"\n#include <sim/x.h>\n')
    r = run(tmp_path)
    assert r.returncode == 1
    assert "core/a.cpp:1:" not in r.stderr and "core/a.cpp:2:" in r.stderr
