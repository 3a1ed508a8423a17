"""The module's table of entries and its constants equal the golden surface of surface_table.py."""
import re
import types

import pytest

import _tovrik as t
import surface_table as golden


def module_entries():
    return [name for name, value in vars(t).items() if isinstance(value, types.BuiltinFunctionType)]


def module_constants():
    skip = {"cvar"} | {"ZARNUpdateProgressMonitor%d_ptr" % k for k in range(5)}
    return {name: value for name, value in vars(t).items()
            if not name.startswith("__") and name not in skip
            and not isinstance(value, types.BuiltinFunctionType)}


def test_entries_in_table_order():
    entries = module_entries()
    expected = golden.expected_entries()
    missing = [n for n in expected if n not in entries]
    unexpected = [n for n in entries if n not in expected]
    assert (missing, unexpected) == ([], [])
    assert entries == expected
    assert not any(re.search(r"_swig(register|init)$|^SWIG_", n) for n in entries)
    assert t.__name__ == "_tovrik" and t.__doc__ is None
    # every entry's docstring is its signature: its name, then its arguments with their names
    assert all(getattr(t, n).__doc__.startswith(n + "(") for n in entries)


def test_entries_show_their_argument_names():
    assert t.ZARNOMPSim.__doc__.startswith(
        "ZARNOMPSim(zarn_simInput simInput, zarn_simOutput simOutput, zarn_progressMonitor progressMonitor,")
    assert t.ZARNOMPSim.__doc__.endswith(" nth) -> int")
    assert t.zarn_image_nvar_set.__doc__ == "zarn_image_nvar_set(zarn_image self, int nvar)"
    assert t.new_int_array.__doc__ == "new_int_array(size_t nelements) -> int *"


def test_constants_names_values_and_types():
    constants = module_constants()
    expected = dict(golden.CONSTANTS)
    expected.update({name: value for _, values in golden.ENUMERATIONS for name, value in values})
    for name, value in expected.items():
        assert name in constants, name
        assert type(constants[name]) is type(value), name
        assert constants[name] == value, name
    for name, char in golden.SEPARATION_LINES.items():
        assert constants[name] == char * 80 + "\n"
    for code in golden.WARNING_CODES:
        name = "ZARN_WARNING_MSG_%05d" % code
        assert constants[name] == t.ZARNGetWarningMessage(code), name
        assert constants[name].startswith("WARNING %05d: " % code) and constants[name].endswith("\n")
    for name in golden.expected_sizeof_names():
        assert type(constants[name]) is int and constants[name] > 0, name
    expected_names = (set(expected) | set(golden.SEPARATION_LINES)
                      | {"ZARN_WARNING_MSG_%05d" % c for c in golden.WARNING_CODES}
                      | set(golden.expected_sizeof_names()))
    assert set(constants) == expected_names


def test_counts_of_the_full_surface():
    # The golden data describe the whole surface: 242 C functions, 393 constants.
    assert sum(len(f) for _, _, f in golden.FAMILIES) == 242
    assert golden.NOT_YET <= {name for _, _, f in golden.FAMILIES for name in f}
    assert len(golden.FIELD_COUNTS) == 22 and sum(golden.FIELD_COUNTS.values()) == 501
    for tag, fields in golden.RECORD_FIELDS.items():
        assert len(fields) == len(set(fields)) == golden.FIELD_COUNTS[tag], tag
    assert (len(golden.CONSTANTS) + len(golden.SEPARATION_LINES) + len(golden.WARNING_CODES)
            + sum(len(v) for _, v in golden.ENUMERATIONS) + len(golden.ALLOCATORS)) == 393
    assert len(golden.HELPERS) == 30


def test_constant_edge_cases():
    assert t.ZARN_MISSING_VALUE == -9999999.0 and isinstance(t.ZARN_MISSING_VALUE, int)
    assert t.ZARN_WARNING_MSG_00026 == t.ZARNGetWarningMessage(26)
    assert t.ZARN_WARNING_MSG_00027 == t.ZARNGetWarningMessage(27)
    assert not hasattr(t, "ZARN_WARNING_MSG_00004")
    assert t.ZARNGetWarningMessage(4) == "WARNING: unknown\n"
    assert len(t.ZARN_SEPARATION_LINE_MINUS) == 81
    assert t.sizeof_ZARN_RESCALINGMODE == 4  # an enumeration is an int


def test_callback_constants_are_pointer_objects():
    for k in range(5):
        ptr = getattr(t, "ZARNUpdateProgressMonitor%d_ptr" % k)
        assert not isinstance(ptr, types.BuiltinFunctionType)
        assert "int (*)(struct zarn_progressMonitor *)" in repr(ptr)
    for k in range(1, 5):
        assert not hasattr(t, "ZARNUpdateProgressMonitor%dGI_ptr" % k)


class OwningGrid:
    __swig_destroy__ = t.delete_zarn_grid


def test_class_hooks_register_and_attach():
    t.zarn_grid_register(OwningGrid)
    g = OwningGrid()
    assert t.zarn_grid_attach(g, t.new_zarn_grid()) is None
    t.zarn_grid_nx_set(g, 7)  # an instance whose 'this' holds the pointer is accepted
    img = t.new_zarn_image()
    t.ZARNInitImage(img)
    assert t.ZARNMallocImage(img, 1, 1) == 0
    grid = t.zarn_image_grid_get(img)  # record pointers now come back in the class
    assert isinstance(grid, OwningGrid) and not grid.this.own()
    assert t.ZARNCopyGrid(grid, g) == 0 and t.zarn_grid_nx_get(grid) == 7
    t.ZARNFreeImage(img)
    t.delete_zarn_image(img)
    assert g.this.own()
    t.delete_zarn_grid(g)  # frees the record and clears the ownership
    assert not g.this.own()
    with pytest.raises(TypeError, match="zarn_grid_attach expected 2 arguments, got 1"):
        t.zarn_grid_attach(g)
    with pytest.raises(TypeError, match=r"zarn_grid_register\(\) takes exactly one argument"):
        t.zarn_grid_register()


def test_owning_objects_without_a_class_go_silently_and_free_nothing(capfd):
    # Every record kind, from its constructor and as the copy a record array's getitem gives:
    # the owning object goes without a leak notice, and the record it held is not freed.
    for tag in golden.RECORD_FIELDS:
        obj = getattr(t, "new_" + tag)()
        assert obj.own()
        del obj
    images = t.new_ZARN_IMAGE_array(1)
    copy = t.ZARN_IMAGE_array_getitem(images, 0)
    assert copy.own()
    del copy
    img = t.new_zarn_image()
    cells = t.new_ZARN_IMAGEp_array(1)
    t.ZARN_IMAGEp_array_setitem(cells, 0, img)
    del img
    kept = t.ZARN_IMAGEp_array_getitem(cells, 0)  # still a live record
    t.zarn_image_nvar_set(kept, 3)
    assert t.zarn_image_nvar_get(kept) == 3
    t.delete_zarn_image(kept)
    t.delete_ZARN_IMAGEp_array(cells)
    t.delete_ZARN_IMAGE_array(images)
    assert "memory leak" not in capfd.readouterr().out


def element(p, i):
    """The value of nvar in element i of the record array p, read through an owned copy."""
    copy = t.ZARN_IMAGE_array_getitem(p, i)
    assert copy.own()
    nvar = t.zarn_image_nvar_get(copy)
    t.delete_zarn_image(copy)
    return nvar


def test_allocators_and_record_arrays():
    p = t.malloc_ZARN_IMAGE()  # sizeof_ZARN_IMAGE bytes, not owned by Python
    assert "zarn_image *" in repr(p) and not p.own()
    t.ZARNInitImage(p)
    p = t.realloc_ZARN_IMAGE(p, 3)  # three records now
    t.zarn_image_nvar_set(p, 4)
    copy = t.ZARN_IMAGE_array_getitem(p, 0)  # a copy of element 0
    t.zarn_image_nvar_set(copy, 5)
    assert element(p, 0) == 4
    with pytest.raises(ValueError, match="argument 3 is not a record the module knows"):
        t.ZARN_IMAGE_array_setitem(p, 2, copy)  # it shares the members of element 0
    t.delete_zarn_image(copy)
    assert not copy.own()
    record = t.new_zarn_image()
    t.ZARNInitImage(record)
    t.zarn_image_nvar_set(record, 5)
    t.ZARN_IMAGE_array_setitem(p, 2, record)  # moved field by field into element 2
    assert element(p, 2) == 5 and t.zarn_image_nvar_get(record) == 0
    t.delete_zarn_image(record)
    cells = t.new_ZARN_IMAGEp_array(2)
    t.ZARN_IMAGEp_array_setitem(cells, 1, p)
    assert t.zarn_image_nvar_get(t.ZARN_IMAGEp_array_getitem(cells, 1)) == 4
    assert t.ZARN_IMAGEp_array_getitem(cells, 0) is None  # zero-filled
    t.delete_ZARN_IMAGEp_array(cells)
    t.free_ZARN_IMAGE(p)
    z = t.calloc_ZARN_SEARCHNEIGHBORHOODPARAMETERS(2)  # zero-filled records
    assert t.zarn_searchNeighborhoodParameters_power_get(z) == 0.0
    t.free_ZARN_SEARCHNEIGHBORHOODPARAMETERS(z)
    modes = t.new_ZARN_RESCALINGMODE_array(2)
    t.ZARN_RESCALINGMODE_array_setitem(modes, 1, t.RESCALING_MEAN_LENGTH)
    assert t.ZARN_RESCALINGMODE_array_getitem(modes, 1) == 2
    t.delete_ZARN_RESCALINGMODE_array(modes)


def test_generated_python_classes_use_the_hooks():
    # The Python layer SWIG generates (tovrik.py) forms its classes through the module's hooks.
    import os
    import subprocess
    import sys

    code = ("import tovrik\n"
            "g = tovrik.zarn_grid(); g.nx = 3; assert g.nx == 3 and g.this.own()\n"
            "img = tovrik.zarn_image(); tovrik.ZARNInitImage(img)\n"
            "assert tovrik.ZARNMallocImage(img, 2, 1) == 0\n"
            "assert type(img.grid) is tovrik.zarn_grid and not img.grid.this.own()\n"
            "tovrik.ZARNFreeImage(img)\n"
            "assert not hasattr(tovrik._tovrik, 'zarn_grid_swigregister')\n")
    env = dict(os.environ, PYTHONPATH=os.path.dirname(t.__file__))
    run = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "memory leak" not in run.stdout
