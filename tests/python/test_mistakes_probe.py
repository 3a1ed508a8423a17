"""A short run of the one-field probe (fuzz/one_field_probe.py): valid simulation, pyramid,
cross-section, text-form and constrained inputs, one field changed at random in each, then every
printer and exporter of the input and one of the entries that read it, each case in its own
interpreter. A crash, a sanitizer report, a refused export that leaves a file, or an export that
gives 0 for a file its importer refuses (or whose record imported does not export again to the
same files), or an exported input that does not run to the realizations of the input it was
written from, fails the case that met it; the seed repeats it (one_field_probe.py --replay SEED)."""
import importlib.util
import pathlib

import pytest

PROBE = pathlib.Path(__file__).resolve().parents[2] / "fuzz" / "one_field_probe.py"
found = importlib.util.spec_from_file_location("one_field_probe", PROBE)
probe = importlib.util.module_from_spec(found)
found.loader.exec_module(probe)

# Fixed seeds, so that a run repeats the last one; the five inputs in turn.
SEEDS = range(1, 21)


@pytest.mark.parametrize("seed", SEEDS)
def test_one_changed_field_never_crashes(seed):
    seed, name, change, finding = probe.run_case(seed)
    assert finding is None, "seed %d (%s) %s: %s" % (seed, name, change, finding)


# The round trips of the same cases (the text-form input has none): an input that runs, exported
# and imported, runs to the same realizations.
@pytest.mark.parametrize("seed", [s for s in SEEDS if s % 5 != 3])
def test_an_exported_input_runs_as_the_input_it_was_written_from(seed):
    seed, name, change, finding = probe.run_case(seed, trip=True)
    assert finding is None, "seed %d (%s) %s: %s" % (seed, name, change, finding)
