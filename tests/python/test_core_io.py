"""Image and point-set files through the module: write, read back, locate."""
import _tovrik as t

from tovrik_helpers import free_image, new_grid, new_image


def read_image(path, file_type):
    img = new_image()
    f = t.fopen(path, "r")
    assert t.ZARNReadImage(img, file_type, f) == 0
    t.fclose(f)
    return img


def test_image_file_round_trip(tmp_path):
    src_path = tmp_path / "src.gslib"
    src_path.write_text("3 2 1 1e-7 0.5 1 -3 0 0\n1\nfacies\n0.5\n-9999999\n2\n3.25\n4\n1e-9\n")
    img = read_image(str(src_path), 0)
    path = str(tmp_path / "img.out")
    for file_type in (0, 1):
        f = t.fopen(path, "w")
        assert t.ZARNWriteImage(img, "%.17g", file_type, f) == 0
        assert t.fclose(f) == 0
        back = read_image(path, file_type)
        assert t.ZARNCmpGrid(t.zarn_image_grid_get(img), t.zarn_image_grid_get(back)) == 0
        src, dst = t.zarn_image_var_get(img), t.zarn_image_var_get(back)
        assert [t.real_array_getitem(dst, i) for i in range(6)] == \
               [t.real_array_getitem(src, i) for i in range(6)]
        free_image(back)
    f = t.fopen(path, "w")
    assert t.ZARNWriteImage(img, "%s", 0, f) == -1021
    t.fclose(f)
    bin_path = str(tmp_path / "img.bin")
    f = t.fopen(bin_path, "wb")
    assert t.ZARNWriteImageGslibBinary(img, f) == 0
    t.fclose(f)
    back = new_image()
    f = t.fopen(bin_path, "rb")
    assert t.ZARNReadImageGslibBinary(back, f) == 0
    t.fclose(f)
    assert t.zarn_image_nxyzv_get(back) == 6
    free_image(back)
    free_image(img)


def test_point_set_file_and_location(tmp_path):
    path = tmp_path / "ps.txt"
    path.write_text("2\n4\nx\ny\nz\nfacies\n0.5 0.5 0.5 1\n2.0 0.5 0.5 -9999999\n")
    ps = t.new_zarn_pointSet()
    t.ZARNInitPointSet(ps)
    f = t.fopen(str(path), "r")
    assert t.ZARNReadPointSet(ps, f) == 0
    t.fclose(f)
    assert t.zarn_pointSet_npoint_get(ps) == 2
    assert t.zarn_pointSet_nvar_get(ps) == 1

    grid = new_grid(2, 1, 1)
    index = t.new_int_array(2)
    assert t.ZARNGetIndexInGridForPointSet(ps, grid, index, 0) == 0
    assert [t.int_array_getitem(index, i) for i in range(2)] == [0, 1]
    t.delete_int_array(index)

    out = str(tmp_path / "out.txt")
    f = t.fopen(out, "w")
    assert t.ZARNWritePointSet(ps, "%.1f", "%d", f) == 0
    t.fclose(f)
    with open(out) as fh:
        assert fh.read() == "2\n4\nx\ny\nz\nfacies\n0.5 0.5 0.5 1\n2.0 0.5 0.5 -9999999\n"

    copy = t.malloc_ZARN_POINTSET()
    t.ZARNInitPointSet(copy)
    assert t.ZARNCopyPointSet(copy, ps) == 0
    assert t.zarn_pointSet_npoint_get(copy) == 2
    t.ZARNFreePointSet(copy)
    t.free_ZARN_POINTSET(copy)
    t.ZARNFreePointSet(ps)
    t.delete_zarn_pointSet(ps)
    t.delete_zarn_grid(grid)
