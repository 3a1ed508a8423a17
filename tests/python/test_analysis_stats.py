"""Lag-grid statistics, connectivity functions and moving averages reached from Python."""
import pytest

import _tovrik as t

from tovrik_helpers import free_image, image_values, make_image, new_image

MISS = -9999999.0


def test_only_openmp_forms_are_offered():
    for name in ("Variogram", "Covariance", "CovarianceNotCentred", "Correlogram",
                 "Transiogram", "ConnectivityFunction0", "ConnectivityFunction1",
                 "ConnectivityFunction2"):
        assert hasattr(t, "ZARNOMPImage" + name)
        assert not hasattr(t, "ZARNImage" + name)
    for name in ("MovingBoxSum", "MovingBoxAverageImage", "MovingSearchNeighborhoodAverageImage"):
        assert hasattr(t, "ZARNOMP" + name)
        assert not hasattr(t, "ZARN" + name)


def test_variogram_and_connectivity_function():
    img = make_image(4, 1, 1, [1.0, 3.0, MISS, 2.0])
    out = new_image()
    assert t.ZARNOMPImageVariogram(img, out, 0, 0, 3, 1, 0, 0, 1, 0, 0, 1, 0, 2) == 0
    # Lag 1 keeps the pair (1, 3) only, lag 2 the pair (3, 2), lag 3 the pair (1, 2).
    assert image_values(out) == [0.0, 2.0, 0.5, 0.5]
    assert t.zarn_image_varName_get(out) is not None
    labels = make_image(4, 1, 1, [1.0, 1.0, 0.0, 2.0])
    cf = new_image()
    assert t.ZARNOMPImageConnectivityFunction0(labels, cf, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 3) == 0
    assert image_values(cf) == [1.0 / 3.0]
    bad = new_image()
    assert t.ZARNOMPImageVariogram(img, bad, 0, 0, 4, 1, 0, 0, 1, 0, 0, 1, 0, 2) == -2015
    free_image(img, out, labels, cf, bad)


def test_box_average_and_box_sum():
    img = make_image(9, 1, 1, range(1, 10))
    out = new_image()
    assert t.ZARNOMPMovingBoxAverageImage(5.0, 1.0, 1.0, img, out, 0, 0.0, 0, 4) == 0
    got = image_values(out)
    assert got[:2] == [MISS, MISS] and got[7:] == [MISS, MISS]
    assert got[2:7] == pytest.approx([3, 4, 5, 6, 7])
    too_big = new_image()
    assert t.ZARNOMPMovingBoxAverageImage(11.0, 1.0, 1.0, img, too_big, 0, 0.0, 0, 2) == -3703
    free_image(img, out, too_big)

    w, one, src, dst = (t.new_real_array(n) for n in (3, 1, 5, 5))
    for i in range(3):
        t.real_array_setitem(w, i, 1.0)
    t.real_array_setitem(one, 0, 1.0)
    for i in range(5):
        t.real_array_setitem(src, i, float(i))
    assert t.ZARNOMPMovingBoxSum(5, 1, 1, 1, 3, 1, 1, w, one, one, src, dst, 0.8, 2) == 0
    assert [t.real_array_getitem(dst, i) for i in range(5)] == [MISS, 3.0, 6.0, 9.0, MISS]
    for a in (w, one, src, dst):
        t.delete_real_array(a)


def test_search_neighborhood_average():
    if not hasattr(t, "new_zarn_searchNeighborhood"):
        pytest.skip("search-neighbourhood record not in the module")
    sn = t.new_zarn_searchNeighborhood()
    t.ZARNInitSearchNeighborhood(sn)
    assert t.ZARNMallocSearchNeighborhood(sn, 3) == 0
    t.zarn_searchNeighborhood_size_set(sn, 3)
    for m, dx in enumerate((0, -1, 1)):
        t.int_array_setitem(t.zarn_searchNeighborhood_ix_get(sn), m, dx)
        t.int_array_setitem(t.zarn_searchNeighborhood_iy_get(sn), m, 0)
        t.int_array_setitem(t.zarn_searchNeighborhood_iz_get(sn), m, 0)
        t.real_array_setitem(t.zarn_searchNeighborhood_weight_get(sn), m, 1.0)
    img = make_image(4, 1, 1, [3.0, 6.0, MISS, 1.0])
    out = new_image()
    assert t.ZARNOMPMovingSearchNeighborhoodAverageImage(sn, img, out, 0, 0.0, 0, 2) == 0
    assert image_values(out) == [4.5, 4.5, MISS, 1.0]
    t.ZARNFreeSearchNeighborhood(sn)
    t.delete_zarn_searchNeighborhood(sn)
    free_image(img, out)
