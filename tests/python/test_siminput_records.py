"""The input sub-records (classes of values, block data, connectivity and probability
constraints, pyramid parameters) are reachable from Python; their text forms are not."""
import _tovrik as t


def read_with(fn, record, path, text):
    path.write_text(text)
    f = t.fopen(str(path), "r")
    try:
        return fn(record, f)
    finally:
        t.fclose(f)


def verdict(fn, *args):
    err = t.new_int_array(1)
    try:
        ret = fn(*(args + (err,)))
        return ret, t.int_array_getitem(err, 0)
    finally:
        t.delete_int_array(err)


def test_classes_and_probability_constraint(tmp_path):
    c = t.malloc_ZARN_CLASSOFVALUES()
    t.ZARNInitClassOfValues(c)
    assert read_with(t.ZARNReadClassOfValues, c, tmp_path / "c.txt", "2 1 0 1 1 1 2") == 0
    assert verdict(t.ZARNValidateClassOfValues, c) == (0, 0)
    assert t.ZARNTransformLinearClassOfValues(c, 2.0, 1.0) == 0
    out = tmp_path / "c_print.txt"
    f = t.fopen(str(out), "w")
    assert t.ZARNPrintClassOfValues(c, "", f) == 0
    t.fclose(f)
    assert out.read_text().splitlines()[2] == "   class   1: ninterval =   1, class = [  3.000000,   5.000000["

    p = t.new_zarn_softProbability()
    t.ZARNInitSoftProbability(p)
    t.zarn_softProbability_probabilityConstraintUsage_set(p, 1)
    t.zarn_softProbability_classOfValues_set(p, c)
    pdf = t.new_real_array(2)
    t.real_array_setitem(pdf, 0, 0.3)
    t.real_array_setitem(pdf, 1, 0.695)
    t.zarn_softProbability_globalPdf_set(p, pdf)
    t.zarn_softProbability_constantThreshold_set(p, 0.1)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    assert verdict(t.ZARNValidateSoftProbability, p, pm, t.ZARNUpdateProgressMonitor0_ptr) == (0, 0)
    assert abs(t.real_array_getitem(pdf, 0) + t.real_array_getitem(pdf, 1) - 1.0) < 1e-15
    out = tmp_path / "p.txt"
    f = t.fopen(str(out), "w")
    assert t.ZARNPrintSoftProbability(p, "", f) == 0
    t.fclose(f)
    assert out.read_text().startswith("probabilityConstraintUsage: 1 (global)\n")
    t.ZARNFreeSoftProbability(p)  # releases the classes and the pdf too
    t.delete_zarn_softProbability(p)
    t.delete_zarn_progressMonitor(pm)


def test_pyramid_block_data_and_connectivity(tmp_path):
    pp = t.new_zarn_pyramidParameters()
    t.ZARNInitPyramidParameters(pp)
    assert read_with(t.ZARNReadPyramidParameters, pp, tmp_path / "pp.txt", "2 PYRAMID_NONE 0 1") == 0
    assert verdict(t.ZARNValidatePyramidParameters, pp, None, None) == (0, -3633)
    t.ZARNFreePyramidParameters(pp)
    t.delete_zarn_pyramidParameters(pp)

    g = t.new_zarn_pyramidGeneralParameters()
    t.ZARNInitPyramidGeneralParameters(g)
    t.zarn_pyramidGeneralParameters_npyramidLevel_set(g, 11)
    assert verdict(t.ZARNValidatePyramidGeneralParameters, g, None, None) == (0, -3622)
    t.delete_zarn_pyramidGeneralParameters(g)

    b = t.new_zarn_blockData()
    t.ZARNInitBlockData(b)
    t.zarn_blockData_blockDataUsage_set(b, 1)
    assert verdict(t.ZARNValidateBlockData, b, None, None) == (0, -2941)
    blocks = t.new_ZARN_BLOCKDATA_array(2)
    t.ZARN_BLOCKDATA_array_setitem(blocks, 1, b)
    t.delete_ZARN_BLOCKDATA_array(blocks)
    t.delete_zarn_blockData(b)

    conn = t.new_zarn_connectivity()
    t.ZARNInitConnectivity(conn)
    t.zarn_connectivity_connectivityConstraintUsage_set(conn, -1)
    assert verdict(t.ZARNValidateConnectivity, conn) == (0, -2091)
    t.delete_zarn_connectivity(conn)

    for name in ("ZARNReadBlockDataIntern", "ZARNReadSoftProbabilityASCII", "ZARNReadConnectivityASCII",
                 "ZARNReadPyramidGeneralParametersASCII", "new_zarn_blockDataASCII"):
        assert not hasattr(t, name)
