"""The OpenMP pyramid construction, initial content of the levels and pyramid driver are
reachable from Python, the serial forms are not; the driver answers bad records with codes."""
import warnings
import _tovrik as t


def input_without_levels():
    si = t.new_zarn_simInput()
    t.ZARNInitSimInput(si)
    gp = t.malloc_ZARN_PYRAMIDGENERALPARAMETERS()
    t.ZARNInitPyramidGeneralParameters(gp)
    t.zarn_simInput_pyramidGeneralParameters_set(si, gp)
    return si


def construction(si, pm, nth):
    return t.ZARNOMPSimComputePyramid(
        si, None, None, None, None, None, None, None, None, None, None, None, None,
        None, None, None, None, None, None, None, None, None, None, None, None,
        None, None, None, None, None, None, None, None, None, None, None,
        None, None, None, None, None, None, 1, pm, t.ZARNUpdateProgressMonitor0_ptr, nth)


def initial_content(si, pm, nth):
    return t.ZARNOMPSimComputePyramidInitialSim(
        si, None, None, None, None, None, None, None, None, None, None, None,
        None, None, None, None, None, None, None, pm, t.ZARNUpdateProgressMonitor0_ptr, nth)


def test_thread_count_and_empty_pyramid():
    si = input_without_levels()
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        assert construction(si, pm, 0) == -99
        assert initial_content(si, pm, 0) == -99
        assert construction(si, pm, 2) == 0
        assert initial_content(si, pm, 2) == 0
        assert construction(None, pm, 2) == -20
        assert not hasattr(t, "ZARNSimComputePyramid")
        assert not hasattr(t, "ZARNSimComputePyramidInitialSim")
    finally:
        t.ZARNFreeSimInput(si)
        t.delete_zarn_simInput(si)
        t.delete_zarn_progressMonitor(pm)


def _pyramid_input():
    """A small pyramid run of the pyramid example, with its own channel image, validated."""
    from tovrik_helpers import small_pyramid_input
    _, si = small_pyramid_input(1)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    # the entry point validates the record in place, as the driver wants it
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    assert t.ZARNOMPSim(si, out, pm, t.ZARNUpdateProgressMonitor0_ptr, 2) == 0
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNInitProgressMonitor(pm)
    return si, pm


def test_pyramid_driver_codes_from_python():
    si, pm = _pyramid_input()
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    cb = t.ZARNUpdateProgressMonitor0_ptr
    try:
        assert t.ZARNOMPSimPyramid(None, out, None, pm, cb, 2) == -40
        assert t.ZARNOMPSimPyramid(si, out, None, None, cb, 2) == -20
        assert t.ZARNOMPSimPyramid(si, None, None, pm, cb, 2) == -20
        assert t.ZARNOMPSimPyramid(si, out, None, pm, cb, 0) == -99
        # a report asked for without a stream: none is written, the run goes on
        t.zarn_simInput_outputReportFlag_set(si, 1)
        assert t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2) == 0
        assert t.zarn_simOutput_outputSimImage_get(out) is not None
        t.ZARNFreeSimOutput(out)
        t.ZARNInitSimOutput(out)
        # a file per realization without its name, then the neighbour counts left out: refused,
        # not read
        t.zarn_simInput_outputSimJob_set(si, t.OUTPUT_SIM_ONE_FILE_PER_REALIZATION)
        assert t.zarn_simInput_outputSimImageFileName_get(si) is None
        assert t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2) == -20
        t.zarn_simInput_outputSimJob_set(si, t.OUTPUT_SIM_NO_FILE)
        counts = t.zarn_simInput_nneighboringNode_get(si)
        t.zarn_simInput_nneighboringNode_set(si, None)
        assert t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2) == -20
        t.zarn_simInput_nneighboringNode_set(si, counts)
        # reduction steps left out, the rest whole: refused, not read
        general = t.zarn_simInput_pyramidGeneralParameters_get(si)
        kx = t.zarn_pyramidGeneralParameters_kx_get(general)
        t.zarn_pyramidGeneralParameters_kx_set(general, None)
        with warnings.catch_warnings(record=True) as said:
            warnings.simplefilter("always")
            assert t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2) == -3624
        assert said and all("kx" in str(w.message) for w in said), [str(w.message) for w in said]
        t.zarn_pyramidGeneralParameters_kx_set(general, kx)
    finally:
        t.ZARNFreeSimOutput(out)
        t.free_ZARN_SIMOUTPUT(out)
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)
        t.delete_zarn_progressMonitor(pm)
