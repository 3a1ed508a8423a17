"""The pyramid example run small: ZARNOMPSim with and without a pyramid gives the same
realizations on 1 and 4 threads, the pyramid changes the realization, and the picture is saved."""
import numpy as np
import pytest

import _tovrik as t
from tovrik_helpers import load_example


def example():
    return load_example("pyramid_example")


def test_single_grid_and_pyramid_equal_for_one_and_four_threads():
    ex = example()
    ti = ex.ex.channel_image(80, 80, spacing=24, width=6)
    runs = {}
    for nlevel in (0, 2):
        for nth in (1, 4):
            runs[nlevel, nth] = ex.realization(ti, nlevel, nth, nx=48, ny=40)
    for nlevel in (0, 2):
        assert runs[nlevel, 1].shape == (40, 48)
        assert set(np.unique(runs[nlevel, 1])) <= {0.0, 1.0, 2.0}
        assert np.array_equal(runs[nlevel, 1], runs[nlevel, 4])
    assert not np.array_equal(runs[0, 1], runs[2, 1])


def test_the_picture_is_saved(tmp_path, monkeypatch):
    pytest.importorskip("matplotlib")
    ex = example()
    ex.NX, ex.NY = 40, 32
    monkeypatch.setattr(ex, "training_image", lambda: (ex.ex.channel_image(64, 64, spacing=20, width=5), "ti"))
    monkeypatch.setattr("sys.argv", ["pyramid_example.py", str(tmp_path)])
    ex.main()
    assert (tmp_path / "pyramid_example.png").stat().st_size > 0
