"""The module imports, records are built through the accessors, errors come back as codes."""
import pytest

import _tovrik as t

from tovrik_helpers import new_grid


def validation_code(fn, *args):
    errp = t.new_int_array(1)
    try:
        assert fn(*args, errp) == 0
        return t.int_array_getitem(errp, 0)
    finally:
        t.delete_int_array(errp)


def test_grid_and_image_validate():
    g = new_grid(3, 2, 1)
    assert validation_code(t.ZARNValidateGrid, g) == 0
    t.zarn_grid_sy_set(g, 0.0)
    assert validation_code(t.ZARNValidateGrid, g) == -605
    t.delete_zarn_grid(g)

    img = t.new_zarn_image()
    t.ZARNInitImage(img)
    assert t.ZARNMallocImage(img, 6, 1) == 0
    t.ZARNCopyGrid(t.zarn_image_grid_get(img), new_grid(3, 2, 1))
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, 6)
    values = t.zarn_image_var_get(img)
    for i in range(6):
        t.real_array_setitem(values, i, float(i))
    assert t.ZARNTransformLinearImageVar(img, 0, 2.0, 1.0) == 0
    assert t.real_array_getitem(values, 5) == 11.0
    assert t.ZARNTransformLinearImageVar(img, 3, 2.0, 1.0) == -1100
    t.ZARNFreeImage(img)
    t.delete_zarn_image(img)


def test_error_and_warning_texts():
    assert t.zarn_get_error_message(1) == "ERROR 00001: memory allocation (malloc)\n"
    assert t.zarn_get_error_message(13) == "ERROR: unknown\n"
    assert t.zarn_get_warning_message(4) == "WARNING: unknown\n"
    assert not hasattr(t, "ZARNGetErrorMessage")


def test_progress_monitor_and_callback_constants():
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    t.zarn_progressMonitor_progressName_set(pm, "x" * 31)
    with pytest.raises(TypeError):
        t.zarn_progressMonitor_progressName_set(pm, "x" * 32)
    t.zarn_progressMonitor_abortedJobFlag_set(pm, 1)
    assert t.ZARNUpdateProgressMonitor0(pm) == -1000
    for k in range(5):
        assert hasattr(t, "ZARNUpdateProgressMonitor%d_ptr" % k)
    t.delete_zarn_progressMonitor(pm)


def test_constants_and_stdout():
    assert t.ZARN_MISSING_VALUE == -9999999
    assert t.ZARN_MAX_NVAR == 10000
    assert len(t.ZARN_SEPARATION_LINE_MINUS) == 81
    assert t.ZARN_SEPARATION_LINE_MINUS.endswith("\n")
    assert t.PATH_UNILATERAL == 5
    assert t.cvar.stdout is not None
    with pytest.raises(AttributeError, match="Variable stdout is read-only."):
        t.cvar.stdout = None


def test_import_fails_cleanly_without_numpy(tmp_path):
    import os
    import subprocess
    import sys

    fake = tmp_path / "numpy"
    fake.mkdir()
    (fake / "__init__.py").write_text("raise ImportError('no numpy here')\n")
    module_dir = os.path.dirname(t.__file__)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([str(tmp_path), module_dir]))
    run = subprocess.run([sys.executable, "-c", "import _tovrik"], env=env,
                         capture_output=True, text=True)
    assert run.returncode != 0
    assert "ImportError: numpy.core.multiarray failed to import" in run.stderr
