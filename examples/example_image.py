"""Builds a grid and an image from Python through the _tovrik accessors and validates them."""
import _tovrik as t

img = t.new_zarn_image()
t.ZARNInitImage(img)
err = t.ZARNMallocImage(img, 4 * 3, 1)
assert err == 0, t.zarn_get_error_message(-err)
g = t.zarn_image_grid_get(img)
for name, value in (("nx", 4), ("ny", 3), ("nz", 1), ("sx", 1.0), ("sy", 1.0), ("sz", 1.0),
                    ("nxy", 12), ("nxyz", 12)):
    getattr(t, "zarn_grid_%s_set" % name)(g, value)
t.zarn_image_nvar_set(img, 1)
t.zarn_image_nxyzv_set(img, 12)
errp = t.new_int_array(1)
t.ZARNValidateGrid(g, errp)
print("grid validation code:", t.int_array_getitem(errp, 0))
t.delete_int_array(errp)
t.ZARNPrintGrid(g, "  ", t.cvar.stdout)
# the message lookup: a function that fails returns a negative code, whose fixed text the module
# gives; nothing failed here, so look up the code a failed allocation would return (-1)
print("codes read as texts, for instance -1:", t.zarn_get_error_message(1).strip(), "(an example; this run has no error)")
t.ZARNFreeImage(img)
t.delete_zarn_image(img)
