"""A short run of the one-field probe (fuzz/one_field_probe.py): valid simulation, pyramid and
cross-section inputs, one field changed at random in each, through the validating entries, each
case in its own interpreter. A crash or a sanitizer report fails the case that met it; the seed
repeats it (one_field_probe.py --replay SEED)."""
import importlib.util
import pathlib

import pytest

PROBE = pathlib.Path(__file__).resolve().parents[2] / "fuzz" / "one_field_probe.py"
found = importlib.util.spec_from_file_location("one_field_probe", PROBE)
probe = importlib.util.module_from_spec(found)
found.loader.exec_module(probe)

# Fixed seeds, so that a run repeats the last one; the three inputs in turn.
SEEDS = range(1, 19)


@pytest.mark.parametrize("seed", SEEDS)
def test_one_changed_field_never_crashes(seed):
    seed, name, change, finding = probe.run_case(seed)
    assert finding is None, "seed %d (%s) %s: %s" % (seed, name, change, finding)
