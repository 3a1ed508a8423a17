"""The OpenMP pyramid construction and initial content of the levels are reachable from Python;
the serial forms are not."""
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
