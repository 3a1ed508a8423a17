"""The OpenMP pyramid kernels and image forms, k-means and category ordering are reachable
from Python and work on the module's typed arrays; the serial forms and the thresholding are
C-only."""
import _tovrik as t

from tovrik_helpers import free_image, int_array, ints, make_image, new_image, real_array, reals

M = -9999999.0


def test_pyramid_kernels_and_image_forms():
    line = real_array([1, 2, M, 4, 5])
    w = real_array([3 / 8, 1 / 4, 1 / 16])
    out, weight = t.new_real_array(3), t.new_real_array(3)
    assert t.ZARNOMPPyramidReduce(line, 5, 1, 1, 2, 0, 0, w, None, None, 0, 0, 0, 3, 1, 1,
                                  out, weight, 0.6, 2) == 0
    assert reals(out, 3) == [19 / 15, 3.0, 71 / 15]
    assert reals(weight, 3) == [15 / 16, 5 / 8, 15 / 16]
    # A layout that does not match the grid is refused.
    assert t.ZARNOMPPyramidReduce(line, 5, 1, 1, 2, 0, 0, w, None, None, 1, 0, 0, 3, 1, 1,
                                  out, weight, 0.6, 2) == -3505
    big = t.new_real_array(5)
    assert t.ZARNOMPPyramidExpand(real_array([1, 2, 3]), 3, 1, 1, 2, 0, 0, w, None, None,
                                  5, 1, 1, big, t.new_real_array(5), 0.6, 3) == 0
    assert reals(big, 5) == [1.125, 1.5, 2.0, 2.5, 2.875]
    assert not hasattr(t, "ZARNPyramidReduce") and not hasattr(t, "ZARNPyramidWeight")

    img = make_image(9, 1, 1, range(9))
    red = new_image()
    assert t.ZARNOMPImagePyramidReduce(img, red, 2, 0, 0, -1.0, -1.0, -1.0, -1.0, 4) == 0
    assert t.zarn_grid_nx_get(t.zarn_image_grid_get(red)) == 5
    assert t.zarn_grid_sx_get(t.zarn_image_grid_get(red)) == 1.8
    exp = new_image()
    assert t.ZARNOMPImagePyramidExpand(img, exp, 0, 0, 2, -1.0, -1.0, -1.0, -1.0, 4) == -3518
    free_image(img, red, exp)


def test_kmeans_from_given_centres():
    xs = [0.0, 1.0, 2.0, 10.0, 11.0, 12.0]
    x = t.new_realp_array(1)
    t.realp_array_setitem(x, 0, real_array(xs))
    centre = t.new_realp_array(1)
    t.realp_array_setitem(centre, 0, real_array([0.0, 1.0]))
    label, size, inertia = t.new_int_array(6), t.new_int_array(2), t.new_real_array(1)
    assert t.ZARNOMPKMeans(6, 1, 2, 0, x, None, None, centre, None, label, size, inertia,
                           1e-8, 50, 0, 1, None, 3) == 0
    assert ints(label, 6) == [0, 0, 0, 1, 1, 1]
    assert reals(t.realp_array_getitem(centre, 0), 2) == [1.0, 11.0]
    assert t.real_array_getitem(inertia, 0) == 4.0
    # Seeding needs a random context.
    assert t.ZARNOMPKMeans(6, 1, 2, 0, x, None, None, centre, None, label, size, inertia,
                           1e-8, 50, 1, 1, None, 3) == -20
    assert t.ZARNOMPKMeans(6, 0, 2, 0, x, None, None, centre, None, label, size, inertia,
                           1e-8, 50, 0, 1, None, 3) == -5200
    assert not hasattr(t, "ZARNKMeans")


def test_category_ordering():
    order, new_index = t.new_int_array(3), t.new_int_array(3)
    assert t.ZARNOMPGetImageOneVarNewValueIndexOrder(3, 1, 1, 3, int_array([0, 2, 1]),
                                                     new_index, order, 1, 0, 0, 2) == 0
    assert ints(order, 3) == [0, 2, 1]
    assert t.ZARNOMPGetImageOneVarNewValueIndexOrder(3, 1, 1, 3, int_array([0, 3, 1]),
                                                     new_index, order, 1, 0, 0, 2) == -1100
    grids = t.new_intp_array(2)
    t.intp_array_setitem(grids, 0, int_array([0, 2, 0, 2]))
    t.intp_array_setitem(grids, 1, int_array([2, 1, 2, 1]))
    dims = int_array([4, 4])
    ones = int_array([1, 1])
    assert t.ZARNOMPGetNImageOneVarNewValueIndexOrder(2, dims, ones, ones, 3, grids, new_index,
                                                      order, 1, 0, 0, 3) == 0
    assert ints(order, 3) == [0, 2, 1]
    assert ints(new_index, 3) == [0, 2, 1]
    assert t.ZARNOMPGetNImageOneVarNewValueIndexOrder(2, dims, ones, ones, 3, grids, new_index,
                                                      order, 0, 0, 1, 3) == -4402
    assert callable(t.ZARNOMPUpdateTransitionMatrix)
    assert not hasattr(t, "ZARNOtsuThresholding") and not hasattr(t, "ZARNPdfThresholding")
