"""Bad arguments from Python never crash the interpreter: every call of the table returns a
negative code (or raises a Python exception). Each call runs in its own interpreter, so that a
crash fails its case instead of the whole run."""
import pytest

from tovrik_helpers import run_isolated

# Records every case may use: a valid 3 x 2 x 1 one-variable image, an empty output image, a
# grid, a point set of two points, records of each input kind, result slots, and the points and
# centres of a k-means run.
PRELUDE = """
import _tovrik as t
from tovrik_helpers import make_image, new_image, new_grid, free_image, real_array, int_array
img = make_image(3, 2, 1, [0, 1, 1, 0, 2, 1])
out = new_image()
g = new_grid(3, 2, 1)
ps = t.new_zarn_pointSet()
t.ZARNInitPointSet(ps)
assert t.ZARNMallocPointSet(ps, 2, 1) == 0
t.zarn_pointSet_npoint_set(ps, 2)
t.zarn_pointSet_nvar_set(ps, 1)
cls = t.new_zarn_classOfValues()
t.ZARNInitClassOfValues(cls)
spp = t.new_zarn_simAndPathParameters()
t.ZARNInitSimAndPathParameters(spp)
snp = t.new_zarn_searchNeighborhoodParameters()
t.ZARNInitSearchNeighborhoodParameters(snp)
sn = t.new_zarn_searchNeighborhood()
t.ZARNInitSearchNeighborhood(sn)
blk = t.new_zarn_blockData()
t.ZARNInitBlockData(blk)
soft = t.new_zarn_softProbability()
t.ZARNInitSoftProbability(soft)
conn = t.new_zarn_connectivity()
t.ZARNInitConnectivity(conn)
pyr = t.new_zarn_pyramidParameters()
t.ZARNInitPyramidParameters(pyr)
err = t.new_int_array(1)
m = t.new_real_array(4)
idx = t.new_int_array(8)
d = int_array([1, 0])
three = int_array([1, 2, 3])
four = int_array([1, 2, 3, 4])
pts = t.new_realp_array(4)
for i in range(4):
    t.realp_array_setitem(pts, i, real_array([float(i)]))
centres = t.new_realp_array(2)
for i in range(2):
    t.realp_array_setitem(centres, i, real_array([0.0]))
grid_of = t.zarn_image_grid_get
def err_after(call):
    t.int_array_setitem(err, 0, 0)
    rc = call()
    return rc if rc != 0 else t.int_array_getitem(err, 0)
"""

# Releases what the prelude made, whatever the case did to it (a Free leaves an empty record).
EPILOGUE = """
free_image(img, out)
t.delete_zarn_grid(g)
for record, kind in ((ps, "PointSet"), (cls, "ClassOfValues"), (spp, "SimAndPathParameters"),
                     (snp, None), (sn, "SearchNeighborhood"), (blk, "BlockData"),
                     (soft, "SoftProbability"), (conn, "Connectivity"), (pyr, "PyramidParameters")):
    if kind:
        getattr(t, "ZARNFree" + kind)(record)
for record, tag in ((ps, "pointSet"), (cls, "classOfValues"), (spp, "simAndPathParameters"),
                    (snp, "searchNeighborhoodParameters"), (sn, "searchNeighborhood"), (blk, "blockData"),
                    (soft, "softProbability"), (conn, "connectivity"), (pyr, "pyramidParameters")):
    getattr(t, "delete_zarn_" + tag)(record)
for rows, n in ((pts, 4), (centres, 2)):
    for i in range(n):
        t.delete_real_array(t.realp_array_getitem(rows, i))
    t.delete_realp_array(rows)
for a in (err, idx, d, three, four):
    t.delete_int_array(a)
t.delete_real_array(m)
"""

RUNNER = """
try:
    exec(compile(PRELUDE, "prelude", "exec"))
    r = eval(compile(CASE, "case", "eval"))
except Exception as e:  # a Python exception is an acceptable answer to a bad argument
    print("exception", type(e).__name__)
else:
    print("result", repr(r))
exec(compile(EPILOGUE, "epilogue", "exec"))
"""

# (name, expression, expected): expected is a code (or a tuple of the codes that may answer), or
# None when the function has no result (a Free) and surviving the call is what counts. Expressions may chain calls in a tuple; the
# last element is the result.
CASES = [
    # None for each kind of record
    ("copy image from None", "t.ZARNCopyImage(out, None)", -20),
    ("copy image into None", "t.ZARNCopyImage(None, img)", -20),
    ("malloc image None", "t.ZARNMallocImage(None, 4, 1)", -20),
    ("validate image None", "t.ZARNValidateImage(None, 0, err)", -20),
    ("validate image, no verdict slot", "t.ZARNValidateImage(img, 0, None)", -20),
    ("transform image None", "t.ZARNTransformLinearImageVar(None, 0, 1.0, 0.0)", -20),
    ("mean of None", "t.ZARNGetImageVarValueMean(None, m)", -20),
    ("mean into None", "t.ZARNGetImageOneVarValueMean(img, 0, None)", -20),
    ("variogram of None", "t.ZARNOMPImageVariogram(None, out, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 2)", -20),
    ("erosion into None", "t.ZARNOMPImageErode(img, None, 2, d, d, d, 1, 0, 2)", -20),
    ("erosion into its input", "t.ZARNOMPImageErode(img, img, 2, d, d, d, 1, 0, 2)", -20),
    ("validate grid None", "t.ZARNValidateGrid(None, err)", -20),
    ("copy grid None", "t.ZARNCopyGrid(None, g)", -20),
    ("compare grid None", "t.ZARNCmpGrid(g, None)", -20),
    ("copy point set None", "t.ZARNCopyPointSet(None, ps)", -20),
    ("validate point set None", "t.ZARNValidatePointSet(None, err)", -20),
    ("locate point set, no grid", "t.ZARNGetIndexInGridForPointSet(ps, None, idx, 0)", -20),
    ("image to image from None", "t.ZARNImageToImage(None, img, None, None, 1, 0, idx, idx, 0)", -20),
    ("point set to None image", "t.ZARNPointSetToImage(ps, None, None, None, 1, 0, 0, idx, idx, idx)", -20),
    ("local stats into None", "t.ZARNGetImageVarStatsLocal(img, None, 0, None)", -20),
    ("copy classes None", "t.ZARNCopyClassOfValues(None, cls)", -20),
    ("validate classes None", "t.ZARNValidateClassOfValues(None, err)", -20),
    ("transform classes None", "t.ZARNTransformLinearClassOfValues(None, 1.0, 0.0)", -20),
    ("copy path parameters None", "t.ZARNCopySimAndPathParameters(spp, None)", -20),
    ("validate path parameters None", "t.ZARNValidateSimAndPathParameters(None, err)", -20),
    ("neighbourhood bound None", "t.ZARNSearchNeighborhoodApproxBound(None, idx, idx, idx)", -20),
    ("build neighbourhood None", "t.ZARNBuildSearchNeighborhood(None, sn, None)", -20),
    ("malloc neighbourhood None", "t.ZARNMallocSearchNeighborhood(None, 3)", -20),
    ("validate block data None", "t.ZARNValidateBlockData(None, None, None, err)", -20),
    ("validate soft probability None", "t.ZARNValidateSoftProbability(None, None, None, err)", -20),
    ("validate connectivity None", "t.ZARNValidateConnectivity(None, err)", -20),
    ("validate pyramid None", "t.ZARNValidatePyramidParameters(None, None, None, err)", -20),
    # None for each kind of array
    ("random path, no path", "t.ZARNPathRandom(3, None, None)", -20),
    ("vector transform, no vector", "t.ZARNOMPTransformLinearVector(None, 5, 1.0, 0.0, 2)", -20),
    ("dilation, no offsets", "t.ZARNOMPImageDilate(img, out, 2, None, None, None, 1, 0, 2)", -20),
    ("explicit transform, no points", "t.ZARNTransformExplicitImageVar(img, 0, 2, None, None)", -20),
    ("k-means, no points",
     "t.ZARNOMPKMeans(4, 1, 2, 0, None, None, None, None, None, idx, idx, m, 1e-4, 10, 1, 0, None, 2)", -20),
    # Python has no random context (the module offers no allocator for one): each function that
    # draws with one, given valid other arguments and None, the only context Python can pass
    ("neighbourhood, no random context", "t.ZARNBuildSearchNeighborhood(snp, sn, None)", -20),
    ("random path, no random context", "t.ZARNPathRandom(3, idx, None)", -20),
    ("unilateral path, no random context", "t.ZARNPathUnilateral3D(4, idx, 2, 2, 1, three, None)", -20),
    ("unilateral 4-D path, no random context",
     "t.ZARNPathUnilateral4D(8, idx, 2, 2, 1, 2, four, None)", -20),
    ("distance path, no random context",
     "t.ZARNPathDistancePdfRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 1.0, None)", -20),
    ("sorted distance path, no random context",
     "t.ZARNPathDistanceSortRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 1.0, None)", -20),
    ("distance-sum path, no random context",
     "t.ZARNPathDistanceSumPdfRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 2.0, 1.0, None)", -20),
    ("sorted distance-sum path, no random context",
     "t.ZARNPathDistanceSumSortRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 2.0, 1.0, None)", -20),
    ("vector distance path, no random context",
     "t.ZARNVectorPathDistancePdfRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 1.0, None)", -20),
    ("vector sorted distance path, no random context",
     "t.ZARNVectorPathDistanceSortRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 1.0, None)", -20),
    ("vector distance-sum path, no random context",
     "t.ZARNVectorPathDistanceSumPdfRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 2.0, 1.0, None)", -20),
    ("vector sorted distance-sum path, no random context",
     "t.ZARNVectorPathDistanceSumSortRandom(4, idx, idx, 2, 2, 1, 1, 1.0, 1.0, 1.0, 2.0, 1.0, None)", -20),
    ("k-means, no random context",
     "t.ZARNOMPKMeans(4, 1, 2, 0, pts, None, None, centres, m, idx, idx, m, 1e-4, 10, 1, 0, None, 2)", -20),
    # grid and image counts set by hand so that they disagree
    ("nxy not nx*ny", "(t.zarn_grid_nxy_set(grid_of(img), 7), t.ZARNGetImageVarValueMean(img, m))[-1]", -612),
    ("nxyz not nxy*nz", "(t.zarn_grid_nxyz_set(grid_of(img), 600), t.ZARNOMPImageErode(img, out, 2, d, d, d, 1, 0, 2))[-1]", -613),
    # the count of the field (the module's check of the record, nxyzv too large: -626; nvar too
    # large: -622), or the function's own check of the image (-625)
    ("nxyzv not nxyz*nvar", "(t.zarn_image_nxyzv_set(img, 6000), t.ZARNGetImageVarValueMean(img, m))[-1]", (-626, -625)),
    ("nvar beyond the names", "(t.zarn_image_nvar_set(img, 5), t.ZARNCopyImage(out, img))[-1]", (-622, -625)),
    ("negative size", "(t.zarn_grid_nx_set(grid_of(img), -3), t.ZARNOMPImageDistanceEuclidean(img, out, 2))[-1]", -611),
    ("values removed", "(lambda v: (t.zarn_image_var_set(img, None), t.ZARNOMPImageIndicator(img, out, 0, 0, 1, m, m, 0, 0, idx, 2), t.zarn_image_var_set(img, v))[1])(t.zarn_image_var_get(img))", -625),
    ("grid removed", "(lambda g0: (t.zarn_image_grid_set(img, None), t.ZARNPrintImage(img, '', None), t.zarn_image_grid_set(img, g0))[1])(t.zarn_image_grid_get(img))", -20),
    ("grid validation, nxy", "(t.zarn_grid_nxy_set(g, 5), err_after(lambda: t.ZARNValidateGrid(g, err)))[-1]", -602),
    ("image validation, nxyz", "(t.zarn_grid_nxyz_set(grid_of(img), 7), err_after(lambda: t.ZARNValidateImage(img, 0, err)))[-1]", -613),
    # counts far beyond what the call can hold
    ("variable index beyond nvar", "t.ZARNTransformLinearImageVar(img, 1000, 1.0, 0.0)", -1100),
    ("image too large for an int", "t.ZARNMallocImage(out, 2**30, 4)", -1),
    ("negative node count", "t.ZARNMallocImage(out, -5, 2)", -3),
    ("negative number of offsets", "t.ZARNOMPImageDilate(img, out, -2**31, d, d, d, 1, 0, 2)", -1),
    # the all-levels pyramid simulators without an input (their 78 arguments: integers at the
    # flag, count and seed positions, None elsewhere, 2 threads)
    ("all levels without input", "t.ZARNOMPSimPyramidAllLevelOneByOne(*[0 if i in (36, 45, 46, 49, 72, 74) else 2 if i == 78 else None for i in range(1, 79)])", -40),
    ("all levels with transforms without input", "t.ZARNOMPSimPyramidAllLevelOneByOneWithVariableTransform(*[0 if i in (36, 45, 46, 49, 72, 74) else 2 if i == 78 else None for i in range(1, 79)])", -40),
    # the level simulators conditioned to a coarser level (102 arguments) or to a finer one (99)
    # without an input, the same way
    ("level to the coarser one without input", "t.ZARNOMPSimPyramidLevelCondToCoarse(*[0 if i in (20, 35, 36, 38, 41, 43, 44, 46, 47, 49, 60, 61, 62, 63, 64, 65, 81, 82, 85, 94, 96, 98) else 2 if i == 102 else None for i in range(1, 103)])", -40),
    ("level to the coarser one with transforms without input", "t.ZARNOMPSimPyramidLevelCondToCoarseWithVariableTransform(*[0 if i in (20, 35, 36, 38, 41, 43, 44, 46, 47, 49, 60, 61, 62, 63, 64, 65, 81, 82, 85, 94, 96, 98) else 2 if i == 102 else None for i in range(1, 103)])", -40),
    ("level to the finer one without input", "t.ZARNOMPSimPyramidLevelCondToFine(*[0 if i in (17, 31, 32, 34, 36, 37, 39, 40, 42, 53, 54, 55, 56, 57, 58, 75, 76, 78, 82, 91, 93, 95) else 2 if i == 99 else None for i in range(1, 100)])", -40),
    ("level to the finer one with transforms without input", "t.ZARNOMPSimPyramidLevelCondToFineWithVariableTransform(*[0 if i in (17, 31, 32, 34, 36, 37, 39, 40, 42, 53, 54, 55, 56, 57, 58, 75, 76, 78, 82, 91, 93, 95) else 2 if i == 99 else None for i in range(1, 100)])", -40),
    # Free twice, and a tool after Free
    ("image freed twice, then read", "(t.ZARNFreeImage(img), t.ZARNFreeImage(img), t.ZARNGetImageVarValueMean(img, m))[-1]", -20),
    ("copy of a freed image", "(t.ZARNFreeImage(img), t.ZARNCopyImage(out, img))[-1]", -20),
    ("point set freed twice, then located", "(t.ZARNFreePointSet(ps), t.ZARNFreePointSet(ps), t.ZARNValidatePointSet(ps, err), t.int_array_getitem(err, 0))[-1]", -641),
    ("classes freed twice, then validated", "(t.ZARNFreeClassOfValues(cls), t.ZARNFreeClassOfValues(cls), err_after(lambda: t.ZARNValidateClassOfValues(cls, err)))[-1]", -4041),
    ("neighbourhood freed twice", "(t.ZARNFreeSearchNeighborhood(sn), t.ZARNFreeSearchNeighborhood(sn))[-1]", None),
    ("path parameters freed twice", "(t.ZARNFreeSimAndPathParameters(spp), t.ZARNFreeSimAndPathParameters(spp))[-1]", None),
    ("block data freed twice", "(t.ZARNFreeBlockData(blk), t.ZARNFreeBlockData(blk))[-1]", None),
    ("soft probability freed twice", "(t.ZARNFreeSoftProbability(soft), t.ZARNFreeSoftProbability(soft))[-1]", None),
    ("connectivity freed twice", "(t.ZARNFreeConnectivity(conn), t.ZARNFreeConnectivity(conn))[-1]", None),
    ("pyramid parameters freed twice", "(t.ZARNFreePyramidParameters(pyr), t.ZARNFreePyramidParameters(pyr))[-1]", None),
]


def run_case(expression):
    return run_isolated("PRELUDE = %r\nCASE = %r\nEPILOGUE = %r\n" % (PRELUDE, expression, EPILOGUE) + RUNNER)


@pytest.mark.parametrize("name,expression,expected", CASES, ids=[c[0] for c in CASES])
def test_bad_argument_gives_a_code(name, expression, expected):
    p = run_case(expression)
    assert p.returncode == 0, "%s: the interpreter died (%d)\n%s" % (name, p.returncode, p.stderr)
    # The first line is the answer; the module may add notes of its own at exit.
    kind, _, value = p.stdout.strip().splitlines()[0].partition(" ")
    if kind == "exception":
        return
    assert kind == "result", p.stdout + p.stderr
    if isinstance(expected, tuple):
        assert int(value) in expected
    elif expected is not None:
        assert int(value) == expected
