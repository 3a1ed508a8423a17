"""A training image read from its file and analysed through the module equals NumPy and SciPy:
indicator variogram, geobody curves and Euclidean distance map."""
import numpy as np
import pytest
from scipy import ndimage

import _tovrik as t

from tovrik_helpers import free_image, new_image

NX, NY, NZ = 24, 18, 5
SX, SY, SZ = 1.0, 0.5, 2.0
NTHREADS = 3


def training_image():
    """Three facies 0, 1, 2 in channels and lenses, as an (nz, ny, nx) array."""
    rng = np.random.default_rng(11)
    z, y, x = np.meshgrid(np.arange(NZ), np.arange(NY), np.arange(NX), indexing="ij")
    facies = np.zeros((NZ, NY, NX))
    facies[np.abs(y - 6 - 3 * np.sin(x / 4.0 + z)) < 2] = 1
    facies[rng.random(facies.shape) < 0.08] = 2
    return facies


@pytest.fixture(scope="module")
def ti(tmp_path_factory):
    """The image written in the grid-text format (file type 0), read back through the module."""
    facies = training_image()
    path = tmp_path_factory.mktemp("ti") / "ti.gslib"
    with open(path, "w") as f:
        f.write("%d %d %d %g %g %g 0 0 0\n1\nfacies\n" % (NX, NY, NZ, SX, SY, SZ))
        f.write("\n".join("%d" % v for v in facies.ravel()) + "\n")
    img = new_image()
    fp = t.fopen(str(path), "r")
    assert t.ZARNReadImage(img, 0, fp) == 0
    assert t.fclose(fp) == 0
    yield img, facies
    free_image(img)


def values(img):
    """All values of an image in one call, shaped (nvar, nz, ny, nx)."""
    grid = t.zarn_image_grid_get(img)
    shape = (t.zarn_image_nvar_get(img), t.zarn_grid_nz_get(grid), t.zarn_grid_ny_get(grid),
             t.zarn_grid_nx_get(grid))
    out = np.empty(int(np.prod(shape)))
    t.zarn_get_array_from_real_vector(t.zarn_image_var_get(img), 0, out)
    return out.reshape(shape)


def test_read_image_matches_the_file(ti):
    img, facies = ti
    assert t.zarn_get_varname(t.zarn_image_varName_get(img), 0) == "facies"
    assert np.array_equal(values(img)[0], facies)


def indicator(img, lo, hi):
    out = new_image()
    inf, sup, ncell = t.new_real_array(1), t.new_real_array(1), t.new_int_array(1)
    t.zarn_set_real_vector_from_array(inf, 0, [lo])
    t.zarn_set_real_vector_from_array(sup, 0, [hi])
    assert t.ZARNOMPImageIndicator(img, out, 0, 0, 1, inf, sup, 0, 0, ncell, NTHREADS) == 0
    count = t.int_array_getitem(ncell, 0)
    for a in (inf, sup):
        t.delete_real_array(a)
    t.delete_int_array(ncell)
    return out, count


def numpy_variogram(a, hx, hy, hz):
    """0.5 * mean of (head - tail)^2 over the pairs of nodes at lag (hx, hy, hz) in the grid."""
    def window(h, n):
        return (slice(0, n - h), slice(h, n)) if h >= 0 else (slice(-h, n), slice(0, n + h))
    (tz, hz_), (ty, hy_), (tx, hx_) = window(hz, NZ), window(hy, NY), window(hx, NX)
    d = a[hz_, hy_, hx_] - a[tz, ty, tx]
    return 0.5 * np.mean(d * d)


def test_indicator_variogram(ti):
    img, facies = ti
    ind, count = indicator(img, 0.5, 1.5)
    expected_ind = (facies == 1).astype(float)
    assert count == int(expected_ind.sum())
    assert np.array_equal(values(ind)[0], expected_ind)

    vario = new_image()
    lags = dict(hxMin=-4, hxMax=4, hxStep=2, hyMin=0, hyMax=3, hyStep=1, hzMin=0, hzMax=1, hzStep=1)
    assert t.ZARNOMPImageVariogram(ind, vario, 0, *lags.values(), 0, NTHREADS) == 0
    got = values(vario)[0]
    hxs = range(lags["hxMin"], lags["hxMax"] + 1, lags["hxStep"])
    hys = range(lags["hyMin"], lags["hyMax"] + 1, lags["hyStep"])
    hzs = range(lags["hzMin"], lags["hzMax"] + 1, lags["hzStep"])
    assert got.shape == (len(hzs), len(hys), len(hxs))
    expected = np.array([[[numpy_variogram(expected_ind, hx, hy, hz) for hx in hxs] for hy in hys]
                         for hz in hzs])
    np.testing.assert_allclose(got, expected, rtol=1e-12, atol=1e-15)
    free_image(vario, ind)


STRUCTURES = {6: 1, 18: 2, 26: 3}  # connectivity -> rank of SciPy's structuring element


@pytest.mark.parametrize("connectivity", [6, 18, 26])
def test_geobody_curves(ti, connectivity):
    img, facies = ti
    n, t0, step = 3, 0.0, 1.0
    th = t.new_real_array(n)
    size, ex, ey, ez = (np.zeros(n, dtype=np.intc) for _ in range(4))
    cells = [t.new_int_array(n) for _ in range(4)]
    fn = getattr(t, "ZARNOMPImageMaxGeobody%dSizeCurve" % connectivity)
    assert fn(img, n, t0, step, th, *cells, 0, NTHREADS) == 0
    for cell, array in zip(cells, (size, ex, ey, ez)):
        t.zarn_get_array_from_int_vector(cell, 0, array)
        t.delete_int_array(cell)
    gamma_class, gamma_complement = t.new_real_array(n), t.new_real_array(n)
    fn = getattr(t, "ZARNOMPImageConnectivity%dGlobalIndicatorCurve" % connectivity)
    assert fn(img, n, t0, step, th, gamma_class, gamma_complement, 0, NTHREADS) == 0
    gc, gk = np.empty(n), np.empty(n)
    t.zarn_get_array_from_real_vector(gamma_class, 0, gc)
    t.zarn_get_array_from_real_vector(gamma_complement, 0, gk)

    structure = ndimage.generate_binary_structure(3, STRUCTURES[connectivity])
    for k in range(n):
        threshold = t0 + k * step
        assert t.real_array_getitem(th, k) == threshold
        for mask, gamma in ((facies <= threshold, gc[k]), (facies > threshold, gk[k])):
            labels, count = ndimage.label(mask, structure=structure)
            sizes = np.bincount(labels.ravel())[1:]
            expected = (sizes.astype(float) ** 2).sum() / float(mask.sum()) ** 2 if count else 1.0
            assert gamma == pytest.approx(expected, rel=1e-12)
        labels, count = ndimage.label(facies <= threshold, structure=structure)
        sizes = np.bincount(labels.ravel())[1:]
        boxes = ndimage.find_objects(labels)
        assert size[k] == sizes.max()
        assert ex[k] == max(b[2].stop - b[2].start for b in boxes)
        assert ey[k] == max(b[1].stop - b[1].start for b in boxes)
        assert ez[k] == max(b[0].stop - b[0].start for b in boxes)
    for a in (th, gamma_class, gamma_complement):
        t.delete_real_array(a)


def test_euclidean_distance_map(ti):
    img, facies = ti
    ind, _ = indicator(img, 1.5, 2.5)  # facies 2: scattered lenses
    dist = new_image()
    assert t.ZARNOMPImageDistanceEuclidean(ind, dist, NTHREADS) == 0
    expected = ndimage.distance_transform_edt(facies != 2, sampling=(SZ, SY, SX))
    np.testing.assert_allclose(values(dist)[0], expected, rtol=1e-12, atol=1e-12)
    free_image(dist, ind)
