"""Image statistics, the stored picture, data integration and the offered numerical tools."""
import _tovrik as t

from tovrik_helpers import free_image, new_image

M = -9999999.0


def make_image(tmp_path, nx, name, vals):
    path = tmp_path / ("%s.txt" % name)
    path.write_text("%d 1 1 1 1 1 0 0 0\n1\n%s\n" % (nx, name) + "".join("%r\n" % v for v in vals))
    img = new_image()
    f = t.fopen(str(path), "r")
    assert t.ZARNReadImage(img, 0, f) == 0
    t.fclose(f)
    return img


def values(img, n, iv=0):
    var = t.zarn_image_var_get(img)
    return [t.real_array_getitem(var, iv * n + i) for i in range(n)]


def test_stored_picture_and_statistics():
    img = new_image()
    assert t.ZARNImageEE(img) == 0
    mean = t.new_real_array(1)
    assert t.ZARNGetImageOneVarValueMean(img, 0, mean) == 0
    assert abs(t.real_array_getitem(mean, 0) - (43148 + 2 * 45377) / 133225.0) < 1e-12
    n = t.new_int_array(1)
    lo, hi, rg = t.new_real_array(1), t.new_real_array(1), t.new_real_array(1)
    assert t.ZARNGetImageOneVarValueRange(img, 0, n, lo, hi, rg) == 0
    assert t.int_array_getitem(n, 0) == 133225
    assert t.real_array_getitem(rg, 0) == 2.0
    assert t.ZARNGetImageOneVarValueMean(img, 1, mean) == -1100
    for a in (mean, lo, hi, rg):
        t.delete_real_array(a)
    t.delete_int_array(n)
    free_image(img)


def test_value_index_and_local_statistics(tmp_path):
    img = make_image(tmp_path, 4, "v", [2.5, 3.0, M, 1.0])
    sorted_values = t.new_real_array(3)
    for i, v in enumerate((1.0, 2.0, 3.0)):
        t.real_array_setitem(sorted_values, i, v)
    index = t.new_int_array(4)
    assert t.ZARNGetImageOneVarValueIndex(img, 0, 3, sorted_values, index) == 0
    assert [t.int_array_getitem(index, i) for i in range(4)] == [-1, 2, -1, 0]
    out = new_image()
    assert t.ZARNGetImageVarStatsLocal(img, out, 0, None) == 0
    assert t.zarn_image_nvar_get(out) == 4
    assert values(out, 4, 2) == [2.5, 3.0, M, 1.0]  # the mean of one variable
    free_image(out)
    t.delete_real_array(sorted_values)
    t.delete_int_array(index)
    free_image(img)


def test_data_integration(tmp_path):
    target = make_image(tmp_path, 3, "v", [M, 5.0, M])
    source = new_image()
    assert t.ZARNCopyImage(source, target) == 0
    var = t.zarn_image_var_get(source)
    for i, v in enumerate((1.0, 2.0, M)):
        t.real_array_setitem(var, i, v)
    nun, ncf = t.new_int_array(1), t.new_int_array(1)
    assert t.ZARNImageToImage(source, target, None, None, 0, 2, nun, ncf, 1) == 0
    assert values(target, 3) == [1.0, 2.0, M]
    assert t.int_array_getitem(ncf, 0) == 1
    ps = t.new_zarn_pointSet()
    t.ZARNInitPointSet(ps)
    assert t.ZARNImageToPointSet(target, ps) == 0
    assert t.zarn_pointSet_npoint_get(ps) == 2
    nsk = t.new_int_array(1)
    assert t.ZARNPointSetToImage(ps, source, None, None, 0, 2, 0, nun, nsk, ncf) == -162
    t.ZARNFreePointSet(ps)
    t.delete_zarn_pointSet(ps)
    for a in (nun, ncf, nsk):
        t.delete_int_array(a)
    free_image(source)
    free_image(target)


def test_parallel_numerical_tools():
    n = 50
    x = t.new_real_array(n)
    for i in range(n):
        t.real_array_setitem(x, i, M if i % 7 == 0 else float(i % 10))
    assert t.ZARNOMPTransformLinearVector(x, n, 2.0, 1.0, 3) == 0
    assert t.real_array_getitem(x, 0) == M
    assert t.real_array_getitem(x, 3) == 7.0
    frm, to = t.new_real_array(2), t.new_real_array(2)
    for i, (a, b) in enumerate(((1.0, 0.0), (21.0, 1.0))):
        t.real_array_setitem(frm, i, a)
        t.real_array_setitem(to, i, b)
    assert t.ZARNOMPTransformExplicitVector(x, n, 2, frm, to, 2) == 0
    assert t.real_array_getitem(x, 3) == 0.3
    rx, ry, rz = t.new_real_array(1), t.new_real_array(1), t.new_real_array(1)
    assert t.ZARNOMPComputeVariogramRangeApprox(n, 1, 1, x, 0.05, rx, ry, rz, 4) == 0
    assert 0 < t.real_array_getitem(rx, 0) <= n
    assert t.real_array_getitem(ry, 0) == 0.0
    for a in (x, frm, to, rx, ry, rz):
        t.delete_real_array(a)
    assert not hasattr(t, "ZARNComputeVariogramRangeApprox")
    assert not hasattr(t, "ZARNPdfToCdf")
    assert not hasattr(t, "ZARNOMPGetImageOneVarValueIndex")
