"""Search neighbourhoods, simulation-and-path parameters, path builders and the raw-grid
distance transform are reachable from Python."""
import math

import _tovrik as t


def int_array(values):
    a = t.new_int_array(len(values))
    for i, v in enumerate(values):
        t.int_array_setitem(a, i, v)
    return a


def test_search_neighborhood_parameters(tmp_path):
    p = t.new_zarn_searchNeighborhoodParameters()
    t.ZARNInitSearchNeighborhoodParameters(p)
    src = tmp_path / "snp.txt"
    src.write_text("SEARCHNEIGHBORHOOD_RADIUS_MANUAL 2 2 0\nSEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE\n"
                   "SEARCHNEIGHBORHOOD_ROTATION_ON 90 0 0\n1.5\n")
    f = t.fopen(str(src), "r")
    assert t.ZARNReadSearchNeighborhoodParameters(p, 1, f) == 0
    t.fclose(f)
    assert t.zarn_searchNeighborhoodParameters_power_get(p) == 1.5
    err = t.new_int_array(1)
    t.zarn_searchNeighborhoodParameters_anisotropyRatioMode_set(p, t.SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_MANUAL)
    for name in ("ax", "ay", "az"):
        getattr(t, "zarn_searchNeighborhoodParameters_%s_set" % name)(p, 1.0)
    assert t.ZARNValidateSearchNeighborhoodParameters(p, err) == 0
    assert t.int_array_getitem(err, 0) == 0
    bounds = [t.new_int_array(1) for _ in range(3)]
    assert t.ZARNSearchNeighborhoodApproxBound(p, *bounds) == 0
    assert [t.int_array_getitem(b, 0) for b in bounds] == [1, 1, 0]

    out = str(tmp_path / "print.txt")
    f = t.fopen(out, "w")
    assert t.ZARNPrintSearchNeighborhoodParameters(p, "> ", f) == 0
    t.fclose(f)
    lines = open(out).read().splitlines()
    assert lines[2] == "> rotationFlag: 1 (SEARCHNEIGHBORHOOD_ROTATION_ON)"
    assert lines[6] == "> Power (at which the distance is raised)  :       1.500000"

    q = t.malloc_ZARN_SEARCHNEIGHBORHOODPARAMETERS()
    t.ZARNInitSearchNeighborhoodParameters(q)
    assert t.ZARNCmpSearchNeighborhoodParameters(p, q) == 1
    t.free_ZARN_SEARCHNEIGHBORHOODPARAMETERS(q)

    sn = t.new_zarn_searchNeighborhood()
    t.ZARNInitSearchNeighborhood(sn)
    assert t.ZARNBuildSearchNeighborhood(p, sn, None) == -20  # no random context
    assert t.zarn_searchNeighborhood_size_get(sn) == 0
    t.delete_zarn_searchNeighborhood(sn)
    t.delete_zarn_searchNeighborhoodParameters(p)


def test_sim_and_path_parameters(tmp_path):
    p = t.new_zarn_simAndPathParameters()
    t.ZARNInitSimAndPathParameters(p)
    src = tmp_path / "spp.txt"
    src.write_text("SIM_ONE_BY_ONE PATH_UNILATERAL 0 -2 1 0\n")
    f = t.fopen(str(src), "r")
    assert t.ZARNReadSimAndPathParameters(p, f) == 0
    t.fclose(f)
    err = t.new_int_array(1)
    assert t.ZARNValidateSimAndPathParameters(p, err) == 0
    assert t.int_array_getitem(err, 0) == 0
    out = str(tmp_path / "print.txt")
    f = t.fopen(out, "w")
    assert t.ZARNPrintSimAndPathParameters(p, "", f) == 0
    t.fclose(f)
    assert open(out).read() == "Simulation type: SIM_ONE_BY_ONE\nPath type: PATH_UNILATERAL random XV,  +Z -Y\n"
    t.zarn_simAndPathParameters_simType_set(p, t.SIM_VARIABLE_VECTOR)
    assert t.ZARNValidateSimAndPathParameters(p, err) == 0
    assert t.int_array_getitem(err, 0) == -707  # four entries do not fit a 3-D path
    t.ZARNFreeSimAndPathParameters(p)
    t.delete_zarn_simAndPathParameters(p)


def test_path_builders_and_distance_transform():
    path = int_array([2, 0, 1])
    status = int_array([1, 1, 1])
    assert t.ZARNPathRandom(0, path, None) == 0
    assert t.ZARNPathUnilateral3D(3, path, 3, 1, 1, int_array([1, 2, 3]), None) == -20
    assert t.ZARNPathDistanceSortRandom(0, path, status, 3, 1, 1, 1, 1.0, 1.0, 1.0, 0.5, None) == 0
    assert t.ZARNVectorPathDistanceSumPdfRandom(3, path, status, 3, 1, 1, 1, 1.0, 1.0, 1.0, 2.0, 0.5, None) == -20

    mask = int_array([1, 0, 0, 0])
    dist = t.new_real_array(4)
    assert t.ZARNOMPDistanceEuclidean(2, 2, 1, 1.0, 2.0, 1.0, 0, mask, dist, 2) == 0
    assert [t.real_array_getitem(dist, i) for i in range(4)] == [0.0, 1.0, 2.0, math.sqrt(5.0)]
    assert t.ZARNOMPDistanceEuclidean(2, 2, 1, 1.0, 2.0, 1.0, 0, mask, dist, 0) == -3
