"""Interval indicators, the global connectivity indicator, the Euler number and the curves over
thresholds are reachable from Python through their OpenMP forms only."""
import _tovrik as t

from tovrik_helpers import free_image, ints, make_image, new_image, reals


def test_indicator_gamma_and_euler_number():
    # Values 1 (three nodes), 2 (one node) and a missing node in a 3 x 2 x 1 grid.
    img = make_image(3, 2, 1, [1, 1, 0, 2, 1, -9999999])
    out = new_image()
    inf, sup, ncell = t.new_real_array(1), t.new_real_array(1), t.new_int_array(1)
    t.real_array_setitem(inf, 0, 1.0)
    t.real_array_setitem(sup, 0, 1.5)
    assert t.ZARNOMPImageIndicator(img, out, 0, 0, 1, inf, sup, 0, 0, ncell, 2) == 0
    assert t.int_array_getitem(ncell, 0) == 3
    assert reals(t.zarn_image_var_get(out), 6) == [1, 1, 0, 0, 1, -9999999]
    free_image(out)

    ng, size = t.new_int_array(1), t.new_intp_array(1)
    gamma = t.new_double_array(1)
    assert t.ZARNOMPImageConnectivityGlobalIndicator(img, 0, ncell, ng, size, gamma, 2) == 0
    assert (t.int_array_getitem(ncell, 0), t.int_array_getitem(ng, 0)) == (5, 2)
    assert ints(t.intp_array_getitem(size, 0), 2) == [3, 1]
    assert t.double_array_getitem(gamma, 0) == 0.4  # the missing node counts in ncell only
    t.delete_int_array(t.intp_array_getitem(size, 0))

    euler = t.new_int_array(1)
    assert t.ZARNOMPImageConnectivityEulerNumber(img, 0, euler, 3) == 0
    assert t.int_array_getitem(euler, 0) == 3
    assert t.ZARNOMPImageConnectivityEulerNumber(img, 1, euler, 3) == -1100
    assert t.ZARNOMPImageConnectivityEulerNumber(None, 0, euler, 3) == -20
    free_image(img)
    for name in ("ZARNImageIndicator", "ZARNImageGeobody6", "ZARNImageGeobody6Vector",
                 "ZARNImageGeobodySize", "ZARNImageConnectivityEulerNumber",
                 "ZARNComputeDistanceConnectivity6InGeobody"):
        assert not hasattr(t, name)


def test_curves():
    # A row 0, 1, 2, 3: the class up to threshold k holds k + 1 nodes.
    img = make_image(4, 1, 1, [0, 1, 2, 3])
    n = 3
    th = t.new_real_array(n)
    a, b = t.new_real_array(n), t.new_real_array(n)
    for c in (6, 18, 26):
        fn = getattr(t, "ZARNOMPImageConnectivity%dGlobalIndicatorCurve" % c)
        assert fn(img, n, 0.0, 1.0, th, a, b, 0, 2) == 0
        assert reals(th, n) == [0.0, 1.0, 2.0]
        assert reals(a, n) == [1.0, 1.0, 1.0]
        assert not hasattr(t, "ZARNImageConnectivity%dGlobalIndicatorCurve" % c)
    ea, eb = t.new_int_array(n), t.new_int_array(n)
    assert t.ZARNOMPImageConnectivity6EulerNumberCurve(img, n, 0.0, 1.0, th, ea, eb, 0, 2) == 0
    assert ints(ea, n) == [1, 1, 1] and ints(eb, n) == [1, 1, 1]
    size, ex, ey, ez = (t.new_int_array(n) for _ in range(4))
    for c in (6, 18, 26):
        fn = getattr(t, "ZARNOMPImageMaxGeobody%dSizeCurve" % c)
        assert fn(img, n, 0.0, 1.0, th, size, ex, ey, ez, 0, 2) == 0
        assert ints(size, n) == [1, 2, 3] and ints(ex, n) == [1, 2, 3] and ints(ez, n) == [1, 1, 1]
    assert t.ZARNOMPImageMaxGeobody6SizeCurve(img, n, 0.0, 1.0, th, size, ex, ey, ez, 0, 0) == -3
    free_image(img)
