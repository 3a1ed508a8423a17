"""A block stored into a pointer field of a record has one holder, the record whose Free releases
it: a setter refuses with ValueError a block another record's field holds already (a sub-input,
an image, a typed array, a row of a table, a record a library function filled), the copy getitem
gave of an element of a record array and a pointer inside a block. A fresh record, a replaced
member, None, the value the field holds, and a member taken out of its record first are stored
as before. Every case releases what it makes."""
import pytest

import _tovrik as t
from tovrik_helpers import isolated_answer

HELD = "is held by another record already (a pointer field its Free releases)"
COPY = "is the copy getitem gave of an element of a record array"
INSIDE = "lies inside a block (an element or a field of another record)"


def typed(kind, values):
    a = getattr(t, "new_%s_array" % kind)(len(values))
    for i, v in enumerate(values):
        getattr(t, "%s_array_setitem" % kind)(a, i, v)
    return a


def image(nvar=1):
    img = t.new_zarn_image()
    assert t.ZARNMallocImage(img, 2, nvar) == 0  # the library makes its grid, names and values
    return img


def release(tag, *records):
    """Frees the members of each record of struct tag zarn_<tag>, then the record."""
    for r in records:
        getattr(t, "ZARNFree%s" % (tag[0].upper() + tag[1:]))(r)
        getattr(t, "delete_zarn_%s" % tag)(r)


def x_with_sub():
    x = t.new_zarn_XSimInput()
    t.zarn_XSimInput_XSubSimInput_xz_set(x, t.new_zarn_XSubSimInput())
    return x


def x_share_between_inputs():
    a, b = x_with_sub(), t.new_zarn_XSimInput()
    return (lambda: t.zarn_XSimInput_XSubSimInput_xz_set(b, t.zarn_XSimInput_XSubSimInput_xz_get(a)),
            lambda: release("XSimInput", a, b))


def x_share_between_slots():
    a = x_with_sub()
    return (lambda: t.zarn_XSimInput_XSubSimInput_yz_set(a, t.zarn_XSimInput_XSubSimInput_xz_get(a)),
            lambda: release("XSimInput", a))


def image_of_input():
    a, b = t.new_zarn_simInput(), t.new_zarn_simInput()
    t.zarn_simInput_simImage_set(a, image())
    return (lambda: t.zarn_simInput_maskImage_set(b, t.zarn_simInput_simImage_get(a)),
            lambda: release("simInput", a, b))


def typed_array_of_sub_input():
    a, b = t.new_zarn_XSubSimInput(), t.new_zarn_XSubSimInput()
    t.zarn_XSubSimInput_nneighboringNode_set(a, typed("int", [12]))
    return (lambda: t.zarn_XSubSimInput_nneighboringNode_set(b, t.zarn_XSubSimInput_nneighboringNode_get(a)),
            lambda: release("XSubSimInput", a, b))


def member_the_library_made():
    # the grid of an image comes from ZARNMallocImage, not from a setter
    a, b = image(), t.new_zarn_image()
    return (lambda: t.zarn_image_grid_set(b, t.zarn_image_grid_get(a)),
            lambda: release("image", a, b))


def row_of_a_table():
    c, sp = t.new_zarn_classOfValues(), t.new_zarn_softProbability()
    t.zarn_classOfValues_nclass_set(c, 1)
    t.zarn_classOfValues_ninterval_set(c, typed("int", [1]))
    rows = t.new_realp_array(1)
    t.realp_array_setitem(rows, 0, typed("real", [0.5]))
    t.zarn_classOfValues_intervalInf_set(c, rows)
    return (lambda: t.zarn_softProbability_globalPdf_set(
        sp, t.realp_array_getitem(t.zarn_classOfValues_intervalInf_get(c), 0)),
            lambda: (release("classOfValues", c), release("softProbability", sp)))


def copy_of_an_element():
    tis, si, moved = t.new_ZARN_IMAGE_array(1), t.new_zarn_simInput(), image()
    t.ZARN_IMAGE_array_setitem(tis, 0, moved)
    t.delete_zarn_image(moved)
    e = t.ZARN_IMAGE_array_getitem(tis, 0)  # shares the element's members
    return (lambda: t.zarn_simInput_simImage_set(si, e),
            lambda: (t.delete_zarn_image(e), t.ZARNFreeImage(tis), t.delete_ZARN_IMAGE_array(tis),
                     release("simInput", si)))


def pointer_inside_a_block():
    pm, sub = t.new_zarn_progressMonitor(), t.new_zarn_XSubSimInput()
    return (lambda: t.zarn_XSubSimInput_nneighboringNode_set(sub, t.zarn_progressMonitor_warningNumberList_get(pm)),
            lambda: (t.delete_zarn_progressMonitor(pm), release("XSubSimInput", sub)))


REFUSED = [
    ("a sub-input into another input", x_share_between_inputs, HELD),
    ("a sub-input into a second slot of its input", x_share_between_slots, HELD),
    ("the simulation image of an input as another's mask", image_of_input, HELD),
    ("a typed array of a sub-input into another", typed_array_of_sub_input, HELD),
    ("the grid the library made for an image", member_the_library_made, HELD),
    ("a row of a table of class bounds", row_of_a_table, HELD),
    ("the getitem copy of an image element", copy_of_an_element, COPY),
    ("the warning list inside a monitor", pointer_inside_a_block, INSIDE),
]


@pytest.mark.parametrize("case, make, text", REFUSED, ids=[c[0] for c in REFUSED])
def test_a_block_held_elsewhere_is_refused(case, make, text):
    store, cleanup = make()
    try:
        with pytest.raises(ValueError, match="argument 2 " + text.replace("(", r"\(").replace(")", r"\)")):
            store()
    finally:
        cleanup()  # a second holder would release the block twice here


def test_a_released_input_leaves_no_member_in_the_other():
    """The sub-input of a stored into b is refused; a released, b is validated and reads only
    what it holds (a fresh interpreter: a member followed after its release would end it)."""
    prelude = """
import _tovrik as t
a, b = t.new_zarn_XSimInput(), t.new_zarn_XSimInput()
t.zarn_XSimInput_XSubSimInput_xz_set(a, t.new_zarn_XSubSimInput())
try:
    t.zarn_XSimInput_XSubSimInput_xz_set(b, t.zarn_XSimInput_XSubSimInput_xz_get(a))
    refused = None
except ValueError as e:
    refused = str(e)
t.ZARNFreeXSimInput(a)
t.delete_zarn_XSimInput(a)
err = t.new_int_array(1)
import warnings
with warnings.catch_warnings():
    warnings.simplefilter("ignore", UserWarning)
    code = t.ZARNValidateXSimInput(b, None, None, err)
"""
    refused, held, code = isolated_answer(
        "shared sub-input", ".", prelude, "(refused, t.zarn_XSimInput_XSubSimInput_xz_get(b) is None, code)",
        epilogue="t.delete_int_array(err)\nt.ZARNFreeXSimInput(b)\nt.delete_zarn_XSimInput(b)")
    assert refused == "in method 'zarn_XSimInput_XSubSimInput_xz_set', argument 2 " + HELD + \
        ": set that field to None first, or store a copy"
    assert held and code == 0  # b never held it; its validation gives its own verdict


def test_valid_stores_pass():
    a, b = t.new_zarn_XSimInput(), t.new_zarn_XSimInput()
    try:
        first, second = t.new_zarn_XSubSimInput(), t.new_zarn_XSubSimInput()
        t.zarn_XSimInput_XSubSimInput_xz_set(a, first)            # a fresh record
        t.zarn_XSimInput_XSubSimInput_xz_set(a, first)            # the value the field holds
        t.zarn_XSimInput_XSubSimInput_xz_set(a, second)           # replaced: first is the caller's again
        t.zarn_XSimInput_XSubSimInput_yz_set(b, first)            # ... and may go elsewhere
        t.zarn_XSimInput_XSubSimInput_xz_set(a, None)             # taken out of a ...
        t.zarn_XSimInput_XSubSimInput_xz_set(b, second)           # ... into b
        t.zarn_XSimInput_XSubSimInput_yz_set(a, None)             # None where nothing is held
        assert t.zarn_XSimInput_XSubSimInput_xz_get(a) is None
        nodes = t.new_int_array(1)
        t.zarn_XSubSimInput_nneighboringNode_set(first, nodes)
        t.zarn_XSubSimInput_nneighboringNode_set(first, None)
        t.zarn_XSubSimInput_nneighboringNode_set(second, nodes)   # a typed array moved likewise
    finally:
        release("XSimInput", a, b)


def test_an_element_is_edited_through_its_copy():
    """The copy getitem gave of an element takes a fresh member and goes back to its element; the
    element holds the member then, and it is refused elsewhere."""
    tis = t.new_ZARN_IMAGE_array(1)
    fresh = t.new_zarn_image()
    t.ZARN_IMAGE_array_setitem(tis, 0, fresh)
    t.delete_zarn_image(fresh)
    e = t.ZARN_IMAGE_array_getitem(tis, 0)
    grid = t.new_zarn_grid()
    t.zarn_image_grid_set(e, grid)
    t.ZARN_IMAGE_array_setitem(tis, 0, e)
    t.delete_zarn_image(e)
    other = t.new_zarn_image()
    try:
        with pytest.raises(ValueError, match=HELD.replace("(", r"\(").replace(")", r"\)")):
            t.zarn_image_grid_set(other, grid)
    finally:
        t.delete_zarn_image(other)
        t.ZARNFreeImage(tis)
        t.delete_ZARN_IMAGE_array(tis)
