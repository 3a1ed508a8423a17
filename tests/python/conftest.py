import os
import sys

# The module lives in the build tree; run_tests.sh sets PYTHONPATH, this is the fallback.
_build = os.path.join(os.path.dirname(__file__), "..", "..", "build", "pymodule")
if os.path.isdir(_build) and _build not in sys.path:
    sys.path.append(os.path.abspath(_build))
