"""Dilation, erosion and distance maps are reachable from Python through their OpenMP forms."""
import math

import _tovrik as t

from tovrik_helpers import free_image, image_values, int_array, make_image, new_image


def run(fn, img, *args):
    out = new_image()
    assert fn(img, out, *args) == 0
    values = image_values(out)
    free_image(out)
    return values


def test_morphology_and_distance_maps():
    img = make_image(5, 1, 1, [1, 0, 0, 0, 1], sx=0.5)
    dx, dy, dz = int_array([-1, 1]), int_array([0, 0]), int_array([0, 0])
    assert run(t.ZARNOMPImageDilate, img, 2, dx, dy, dz, 1, 0, 2) == [1, 1, 0, 1, 1]
    assert run(t.ZARNOMPImageErode, img, 2, dx, dy, dz, 1, 0, 2) == [0, 0, 0, 0, 0]
    assert run(t.ZARNOMPImageDistanceEuclidean, img, 3) == [0, 0.5, 1.0, 0.5, 0]
    assert run(t.ZARNOMPImageDistanceL1, img, 3) == [0, 0.5, 1.0, 0.5, 0]
    assert run(t.ZARNOMPImageDistanceEuclideanSign, img, 2) == [0, 0.5, 1.0, 0.5, 0]
    assert run(t.ZARNOMPImageDistanceL1Sign, img, 2) == [0, 0.5, 1.0, 0.5, 0]
    block = make_image(3, 3, 1, [1] * 9, sx=2.0, sy=0.5)
    diag = math.sqrt(6.0 ** 2 + 1.5 ** 2 + 1.0)
    assert run(t.ZARNOMPImageDistanceEuclideanSign, block, 2) == [-diag] * 9
    out = new_image()
    assert t.ZARNOMPImageDistanceL1(img, out, 0) == -3
    free_image(out)
    for a in (dx, dy, dz):
        t.delete_int_array(a)
    free_image(img, block)


def test_serial_forms_stay_c_only():
    for name in ("ZARNImageDilate", "ZARNImageErode", "ZARNImageDistanceEuclidean",
                 "ZARNImageDistanceL1BruteForce", "ZARNImageDistanceByDilation"):
        assert not hasattr(t, name)


def test_distance_curves():
    img = make_image(9, 1, 1, [1, 1, 1, 0, 0, 0, 1, 1, 1])
    two = make_image(3, 1, 1, [1, 0, 0])
    # counts that do not match the arrays are refused before any output is touched: the module's
    # check of the record finds the table of names shorter than nvar first
    t.zarn_image_nvar_set(two, 2)
    n = t.new_int_array(1)
    for metric in ("Euclidean", "L1"):
        for c in (6, 18, 26):
            fn = getattr(t, "ZARNOMPImageDistance%sConnectivity%dGlobalIndicatorCurve" % (metric, c))
            assert fn(two, 1.0, n, None, None, None, 0, 2) == -622
            assert not hasattr(t, "ZARNImageDistance%sConnectivity%dGlobalIndicatorCurve" % (metric, c))
            if not hasattr(t, "new_realp_array"):
                continue
            cells = [t.new_realp_array(1) for _ in range(3)]
            assert fn(img, 1.0, n, *cells, 0, 3) == 0
            assert t.int_array_getitem(n, 0) == 6
            arrays = [t.realp_array_getitem(c, 0) for c in cells]
            gamma = [t.real_array_getitem(arrays[1], i) for i in range(6)]
            assert gamma == [1, 0.5, 0.5, 0.5, 0.5, 1]
            for a in arrays:  # allocated with malloc; released with free
                t.delete_real_array(a)
            for c in cells:
                t.delete_realp_array(c)
    t.delete_int_array(n)
    t.zarn_image_nvar_set(two, 1)
    free_image(img, two)
