"""Counts that pass the arrays they count, and arrays missing where a count says there are values,
in inputs filled from Python: the validating entries, the printers, the exporters and the
unvalidated drivers answer each with the code of the field, before any array is read. One
damaged field of a valid input each, and each case in its own interpreter, so that a crash fails
its case instead of ending the run."""
import pytest

import _tovrik as t
from tovrik_helpers import damaged, isolated_answer

# Names every prelude gives: the module, NumPy, point_set(xs, values), a point set of one variable
# named after the simulated one, and moved(kind, record), a one-element array taking over the
# members of the record.
COMMON = """
import os
import numpy as np
import _tovrik as t
from tovrik_helpers import load_example, moved, point_set, small_pyramid_input, subdivision as h_subdivision
pm = t.new_zarn_progressMonitor()
t.ZARNInitProgressMonitor(pm)
cb = t.ZARNUpdateProgressMonitor0_ptr
def set_none(struct, record, field, kind):
    # the array of a field released and the field left NULL, so that nothing is lost
    old = getattr(t, "zarn_%s_%s_get" % (struct, field))(record)
    getattr(t, "zarn_%s_%s_set" % (struct, field))(record, None)
    if old is not None:
        getattr(t, "delete_%s_array" % kind)(old)
def replace(struct, record, field, kind, new):
    set_none(struct, record, field, kind)
    getattr(t, "zarn_%s_%s_set" % (struct, field))(record, new)
"""

# The pyramid example's run (24 x 20, two levels), conditioned by a point set of three points;
# one validated run checks that it is valid: si, its output out, gp and pp its pyramid records,
# ps its point set.
SIM = COMMON + """
h, si = small_pyramid_input(2)
t.zarn_simInput_ndataPointSet_set(si, 1)
t.zarn_simInput_dataPointSet_set(si, moved("ZARN_POINTSET", point_set(
    [(2.5, 3.5, 0.5), (12.5, 10.5, 0.5), (20.5, 15.5, 0.5)], [1.0, 0.0, 1.0], "facies")))
out = t.malloc_ZARN_SIMOUTPUT()
t.ZARNInitSimOutput(out)
assert t.ZARNOMPSim(si, out, pm, cb, 2) == 0
t.ZARNFreeSimOutput(out)
t.ZARNInitSimOutput(out)
t.ZARNInitProgressMonitor(pm)
gp = t.zarn_simInput_pyramidGeneralParameters_get(si)
pp = t.zarn_simInput_pyramidParameters_get(si)
ps = t.zarn_simInput_dataPointSet_get(si)
def one_by_one():
    # the pyramid run in the one-by-one mode, its factors of n + 1 entries
    n = t.zarn_pyramidGeneralParameters_npyramidLevel_get(gp)
    t.zarn_pyramidGeneralParameters_pyramidSimulationMode_set(gp, t.PYRAMID_SIM_ALL_LEVEL_ONE_BY_ONE)
    replace("pyramidGeneralParameters", gp, "factorNneighboringNode", "double", h.filled("double", [1.0] * (n + 1)))
    replace("pyramidGeneralParameters", gp, "factorDistanceThreshold", "real", h.filled("real", [1.0] * (n + 1)))
    assert t.ZARNOMPSim(si, out, pm, cb, 2) == 0
    t.ZARNFreeSimOutput(out)
    t.ZARNInitSimOutput(out)
def release():
    t.ZARNFreeSimOutput(out)
    t.free_ZARN_SIMOUTPUT(out)
    t.ZARNFreeSimInput(si)
    t.free_ZARN_SIMINPUT(si)
    t.delete_zarn_progressMonitor(pm)
"""

# The cross-section example's input on a field of its size, with its two wells: xin, its output
# xout, the section parameters xsp, the x-z sub-input xz and the wells wells; the report is off.
XSECTION = COMMON + """
ex = load_example("xsection_example")
nx, ny, nz = ex.TRUTH_SIZE
field = (np.arange(nx * ny * nz).reshape(nz, ny, nx) % 3).astype(float)
xin = ex.build_input(field[:, ex.TI_SECTION["xz"], :], field[:, :, ex.TI_SECTION["yz"]], field, ".")
t.zarn_XSimInput_outputReportFlag_set(xin, 0)
xout = t.malloc_ZARN_XSIMOUTPUT()
t.ZARNInitXSimOutput(xout)
xsp = t.zarn_XSimInput_XSectionParameters_get(xin)
xz = t.zarn_XSimInput_XSubSimInput_xz_get(xin)
wells = t.zarn_XSimInput_dataPointSet_get(xin)
def subdivision(sx, sy, sz):
    h_subdivision(xsp, sx, sy, sz)
def release():
    t.ZARNFreeXSimOutput(xout)
    t.free_ZARN_XSIMOUTPUT(xout)
    t.ZARNFreeXSimInput(xin)
    t.free_ZARN_XSIMINPUT(xin)
    t.delete_zarn_progressMonitor(pm)
"""

# The text-form record of the small pyramid input (two levels), read back from its exported file:
# ascii, and target, the input it is converted into.
TEXT = COMMON + """
h, si = small_pyramid_input(2)
assert t.ZARNExportSimInput(si, "", "text", "\\n", 1) == 0
ascii = t.new_zarn_simInputASCII()
t.ZARNInitSimInputASCII(ascii)
f = t.fopen("text.in", "r")
assert t.ZARNReadSimInputASCII(ascii, f) == 0
t.fclose(f)
target = t.malloc_ZARN_SIMINPUT()
t.ZARNInitSimInput(target)
def release():
    for record in (target, si):
        t.ZARNFreeSimInput(record)
        t.free_ZARN_SIMINPUT(record)
    t.ZARNFreeSimInputASCII(ascii)
    t.delete_zarn_simInputASCII(ascii)
    t.delete_zarn_progressMonitor(pm)
"""

PRELUDES = {"sim": SIM, "xsection": XSECTION, "text": TEXT}



SIM_RUN = "t.ZARNOMPSim(si, out, pm, cb, 2)"
PYRAMID_RUN = "t.ZARNOMPSimPyramid(si, out, None, pm, cb, 2)"
SIM_PRINT = "(lambda f: (t.ZARNPrintSimInput(si, '', f), t.fclose(f))[0])(t.fopen(os.devnull, 'w'))"
SIM_EXPORT = "t.ZARNExportSimInput(si, '.', 'exported', '\\n', 1)"
XSIM_RUN = "t.ZARNOMPXSim(xin, xout, pm, cb, 2)"
XSIM_CORE = "t.ZARNOMPXSimCore(xin, xout, None, pm, cb, 2)"
XSIM_PRINT = "(lambda f: (t.ZARNPrintXSimInput(xin, '', f), t.fclose(f))[0])(t.fopen(os.devnull, 'w'))"
XSUB_PRINT = "(lambda f: (t.ZARNPrintXSubSimInput(xz, '', f), t.fclose(f))[0])(t.fopen(os.devnull, 'w'))"
XSIM_EXPORT = "t.ZARNExportXSimInput(xin, '.', 'exported', '\\n', 1)"
TEXT_CONVERSION = "t.ZARNSimInputASCIIToSimInput(ascii, target)"

NPOINT_29 = "t.zarn_pointSet_npoint_set(ps, 29)"
KY_NONE = "set_none('pyramidGeneralParameters', gp, 'ky', 'int')"
XZ_NTI_7 = "t.zarn_XSubSimInput_ntrainImage_set(xz, 7)"
WELLS_NVAR_3 = "t.zarn_pointSet_nvar_set(wells, 3)"
# a global probability constraint on two classes of one interval each, the upper bounds missing
CLASSES_WITHOUT_SUP = (
    "(lambda sp, c: (t.ZARNInitClassOfValues(c), t.zarn_classOfValues_nclass_set(c, 2),"
    " t.zarn_classOfValues_ninterval_set(c, h.filled('int', [1, 1])),"
    " t.zarn_classOfValues_intervalInf_set(c, (lambda r: (t.realp_array_setitem(r, 0, h.filled('real', [-0.5])),"
    " t.realp_array_setitem(r, 1, h.filled('real', [0.5])), r)[-1])(t.new_realp_array(2))),"
    " t.zarn_softProbability_classOfValues_set(sp, c), t.zarn_softProbability_globalPdf_set(sp, h.filled('real', [0.5, 0.5])),"
    " t.zarn_softProbability_probabilityConstraintUsage_set(sp, 1)))"
    "(t.zarn_simInput_softProbability_get(si), t.malloc_ZARN_CLASSOFVALUES())")
# the same constraint without its classes
PROBABILITY_WITHOUT_CLASSES = (
    "(lambda sp: (t.zarn_softProbability_globalPdf_set(sp, h.filled('real', [0.5, 0.5])),"
    " t.zarn_softProbability_probabilityConstraintUsage_set(sp, 1)))(t.zarn_simInput_softProbability_get(si))")
# a connectivity constraint set during the simulation, from the training image, without classes
CONNECTIVITY_WITHOUT_CLASSES = (
    "(lambda c: (t.zarn_connectivity_connectivityConstraintUsage_set(c, 3),"
    " t.zarn_connectivity_tiAsRefFlag_set(c, 1), t.zarn_connectivity_threshold_set(c, 0.5)))"
    "(t.zarn_simInput_connectivity_get(si))")
# block data of one block, its tables left out
BLOCK_WITHOUT_TABLES = (
    "(lambda b: (t.zarn_blockData_blockDataUsage_set(b, 1), t.zarn_blockData_nblock_set(b, 1)))"
    "(t.zarn_simInput_blockData_get(si))")
# the x-z sub-input taken out for the call, then put back
def without_xz(call):
    return ("(t.zarn_XSimInput_XSubSimInput_xz_set(xin, None), %s, t.zarn_XSimInput_XSubSimInput_xz_set(xin, xz))[1]"
            % call)


def levels(n):
    return "t.zarn_pyramidGeneralParameters_npyramidLevel_set(gp, %d)" % n


# (name, prelude, expression, expected result)
CASES = [
    # counts above their arrays through the validating entries
    ("validated run: npoint 29 on three points", "sim", damaged(NPOINT_29, SIM_RUN), -630),
    ("validated run: point-set nvar 2", "sim", damaged("t.zarn_pointSet_nvar_set(ps, 2)", SIM_RUN), -642),
    ("validated run: npyramidLevel 5 on two levels", "sim", damaged(levels(5), SIM_RUN), -3622),
    ("validated run: one-by-one factors read as hierarchical", "sim",
     damaged("(one_by_one(), t.zarn_pyramidGeneralParameters_pyramidSimulationMode_set(gp, 1))", SIM_RUN), -3623),
    ("validated run: nlevel 5 on two output flags", "sim",
     damaged("t.zarn_pyramidParameters_nlevel_set(pp, 5)", SIM_RUN), -3631),
    ("validated run: nvar 2 on one variable's arrays", "sim", damaged("t.zarn_simInput_nvar_set(si, 2)", SIM_RUN),
     -645),
    ("validated run: ntrainImage 3 on one image", "sim",
     damaged("t.zarn_simInput_ntrainImage_set(si, 3)", SIM_RUN), -657),
    ("validated run: ndataImage 4 on one image", "sim", damaged("t.zarn_simInput_ndataImage_set(si, 4)", SIM_RUN),
     -634),
    ("validated run: ndataPointSet 2 on one point set", "sim",
     damaged("t.zarn_simInput_ndataPointSet_set(si, 2)", SIM_RUN), -635),
    ("validated run: training image nxyzv doubled", "sim",
     damaged("(lambda ti: t.zarn_image_nxyzv_set(ti, 2 * t.zarn_image_nxyzv_get(ti)))"
             "(t.zarn_simInput_trainImage_get(si))", SIM_RUN), -626),
    ("validated run: training image nvar 3 on one name", "sim",
     damaged("t.zarn_image_nvar_set(t.zarn_simInput_trainImage_get(si), 3)", SIM_RUN), -622),
    ("validated cross-section run: x-z ntrainImage 7", "xsection", damaged(XZ_NTI_7, XSIM_RUN), -657),
    ("validated cross-section run: wells nvar 3, report off", "xsection", damaged(WELLS_NVAR_3, XSIM_RUN), -642),
    ("validated cross-section run: ndataPointSet 2", "xsection",
     damaged("t.zarn_XSimInput_ndataPointSet_set(xin, 2)", XSIM_RUN), -635),
    ("validated cross-section run: x-z nvar 2", "xsection",
     damaged("t.zarn_XSubSimInput_nvar_set(xz, 2)", XSIM_RUN), -15002),
    # the validation gives its input error as from C: its result 0, the code in its error slot
    ("validation alone: npoint 29", "sim",
     damaged(NPOINT_29, "(lambda e: (t.ZARNValidateSimInput(si, pm, cb, e), t.int_array_getitem(e, 0),"
                        " t.delete_int_array(e))[:2])"
                        "(t.new_int_array(1))"),
     (0, -630)),
    # the printers
    ("print: npoint 29", "sim", damaged(NPOINT_29, SIM_PRINT), -630),
    ("print: ndataImage 4", "sim", damaged("t.zarn_simInput_ndataImage_set(si, 4)", SIM_PRINT), -634),
    ("print of the pyramid record: npyramidLevel 5", "sim",
     damaged(levels(5), "(lambda f: (t.ZARNPrintPyramidGeneralParameters(gp, '', f), t.fclose(f))[0])"
             "(t.fopen(os.devnull, 'w'))"), -3622),
    ("cross-section print: x-z ntrainImage 7", "xsection", damaged(XZ_NTI_7, XSIM_PRINT), -657),
    ("cross-section print: wells nvar 3", "xsection", damaged(WELLS_NVAR_3, XSIM_PRINT), -642),
    ("sub-input print: x-z ntrainImage 7", "xsection", damaged(XZ_NTI_7, XSUB_PRINT), -657),
    # the exporters, arrays missing included
    ("export: ky None", "sim", damaged(KY_NONE, SIM_EXPORT), -3626),
    ("export: kx None", "sim", damaged("set_none('pyramidGeneralParameters', gp, 'kx', 'int')", SIM_EXPORT), -3624),
    ("export: point-set nvar 2^31 - 1", "sim", damaged("t.zarn_pointSet_nvar_set(ps, 2**31 - 1)", SIM_EXPORT), -642),
    ("export: npoint 29", "sim", damaged(NPOINT_29, SIM_EXPORT), -630),
    ("export: ndataPointSet 2", "sim", damaged("t.zarn_simInput_ndataPointSet_set(si, 2)", SIM_EXPORT), -635),
    ("export: classes of a probability constraint without intervalSup, as validated", "sim",
     damaged(CLASSES_WITHOUT_SUP, "(%s, %s)" % (SIM_EXPORT, SIM_RUN)), (-4049, -4049)),
    ("export: a probability constraint without classes, as validated", "sim",
     damaged(PROBABILITY_WITHOUT_CLASSES, "(%s, %s)" % (SIM_EXPORT, SIM_RUN)), (-1991, -1991)),
    ("export: a connectivity constraint without classes, as validated", "sim",
     damaged(CONNECTIVITY_WITHOUT_CLASSES, "(%s, %s)" % (SIM_EXPORT, SIM_RUN)), (-2093, -2093)),
    ("export: one block of block data without its tables, as validated", "sim",
     damaged(BLOCK_WITHOUT_TABLES, "(%s, %s)" % (SIM_EXPORT, SIM_RUN)), (-2941, -2941)),
    ("cross-section export: wells nvar 2^31 - 1", "xsection",
     damaged("t.zarn_pointSet_nvar_set(wells, 2**31 - 1)", XSIM_EXPORT), -642),
    ("cross-section export: x-z ntrainImage 7", "xsection", damaged(XZ_NTI_7, XSIM_EXPORT), -657),
    ("cross-section export: the x-z sub-input None, as validated", "xsection",
     without_xz("(%s, %s)" % (XSIM_EXPORT, XSIM_RUN)), (-15041, -15041)),
    ("cross-section export: an x-y sub-input in the x-z field, as validated", "xsection",
     damaged("t.zarn_XSubSimInput_sectionType_set(xz, 0)", "(%s, %s)" % (XSIM_EXPORT, XSIM_RUN)), (-15001, -15001)),
    ("cross-section export: ky None in a sub-input pyramid of one level", "xsection",
     damaged("(lambda g: (t.zarn_pyramidGeneralParameters_npyramidLevel_set(g, 1),"
             " t.zarn_pyramidGeneralParameters_kx_set(g, t.new_int_array(1)),"
             " t.zarn_pyramidGeneralParameters_kz_set(g, t.new_int_array(1))))"
             "(t.zarn_XSubSimInput_pyramidGeneralParameters_get(xz))", XSIM_EXPORT), -3626),
    # the unvalidated drivers: level counts refused at once, counts above their arrays
    ("pyramid driver: npyramidLevel 2^31 - 1", "sim", damaged(levels(2**31 - 1), PYRAMID_RUN), -3622),
    ("pyramid driver: npyramidLevel 2^30", "sim", damaged(levels(2**30), PYRAMID_RUN), -3622),
    ("pyramid driver: npyramidLevel 2^30, arrays missing", "sim",
     damaged("[%s, set_none('pyramidGeneralParameters', gp, 'kx', 'int')]" % levels(2**30), PYRAMID_RUN), -3622),
    ("pyramid driver: ndataImageInPyramid 3 on none", "sim",
     damaged("(t.zarn_simInput_ndataImageInPyramid_set(si, 3),"
             " t.zarn_simInput_dataImageInPyramid_set(si, t.new_ZARN_IMAGE_array(1)))", PYRAMID_RUN), -636),
    ("pyramid driver: ndataPointSetInPyramid 3 on one", "sim",
     damaged("(t.zarn_simInput_ndataPointSetInPyramid_set(si, 3),"
             " t.zarn_simInput_dataPointSetInPyramid_set(si, t.new_ZARN_POINTSET_array(1)))", PYRAMID_RUN), -637),
    ("pyramid driver: npoint 29", "sim", damaged(NPOINT_29, PYRAMID_RUN), -630),
    ("pyramid driver: nvar 2", "sim", damaged("t.zarn_simInput_nvar_set(si, 2)", PYRAMID_RUN), -645),
    ("pyramid driver: ntrainImage 3", "sim", damaged("t.zarn_simInput_ntrainImage_set(si, 3)", PYRAMID_RUN), -657),
    ("standard driver: npoint 29", "sim",
     damaged("(%s, %s)" % (levels(0), NPOINT_29), "t.ZARNOMPSimStandard(si, out, None, pm, cb, 2)"), -630),
    ("cross-section core: x-z ntrainImage 7", "xsection", damaged(XZ_NTI_7, XSIM_CORE), -657),
    ("cross-section core: wells nvar 3", "xsection", damaged(WELLS_NVAR_3, XSIM_CORE), -642),
    ("cross-section core: x-z npyramidLevel 2^30", "xsection",
     damaged("t.zarn_pyramidGeneralParameters_npyramidLevel_set(t.zarn_XSubSimInput_pyramidGeneralParameters_get(xz),"
             " 2**30)", XSIM_CORE), -3622),
    ("cross-section core: ndataImage 2 on none", "xsection",
     damaged("(t.zarn_XSimInput_ndataImage_set(xin, 2),"
             " t.zarn_XSimInput_dataImage_set(xin, t.new_ZARN_IMAGE_array(1)))", XSIM_CORE), -634),
    # counts of files above their table of names, or with none: the count, or the first file, is
    # refused before the records the count asks for are made
    ("text-form conversion: ndataPointSetFile 2^31 - 1, no names", "text",
     damaged("t.zarn_simInputASCII_ndataPointSetFile_set(ascii, 2**31 - 1)", TEXT_CONVERSION), -123),
    ("text-form conversion: ndataImageFile 2^30 on its table of names", "text",
     damaged("t.zarn_simInputASCII_ndataImageFile_set(ascii, 2**30)", TEXT_CONVERSION), -634),
    ("text-form conversion: ndataPointSetInPyramidFile 2^30, no names", "text",
     damaged("t.zarn_simInputASCII_ndataPointSetInPyramidFile_set(ascii, 2**30)", TEXT_CONVERSION), -123),
    ("text-form conversion: ndataImageInPyramidFile 2^31 - 1, no names", "text",
     damaged("t.zarn_simInputASCII_ndataImageInPyramidFile_set(ascii, 2**31 - 1)", TEXT_CONVERSION), -111),
    # the minimal spacing of the section path has a code of its own; the path mode keeps -15011
    ("cross-section: NaN spacing", "xsection", damaged("subdivision(float('nan'), 2.0, 2.0)", XSIM_RUN), -15016),
    ("cross-section core: spacing of 1e308", "xsection", damaged("subdivision(2.0, 1e308, 2.0)", XSIM_CORE), -15016),
    ("cross-section core: path mode 99", "xsection",
     damaged("t.zarn_XSectionParameters_XSectionPathMode_set(xsp, 99)", XSIM_CORE), -15011),
]



@pytest.mark.parametrize("name,prelude,expression,expected", CASES, ids=[c[0] for c in CASES])
def test_count_above_its_array_gives_the_code_of_the_field(name, prelude, expression, expected, tmp_path):
    assert isolated_answer(name, str(tmp_path), PRELUDES[prelude], expression, epilogue="release()") == expected
    # a refused export writes no file
    if "Export" in expression and expected != 0:
        assert not (tmp_path / "exported.in").exists()


def test_the_new_codes_have_their_own_texts():
    texts = {
        634: "invalid number of data image(s) (ndataImage above the images given)",
        635: "invalid number of data point set(s) (ndataPointSet above the point sets given)",
        636: "invalid number of data image(s) in pyramid (ndataImageInPyramid above the images given)",
        637: "invalid number of data point set(s) in pyramid (ndataPointSetInPyramid above the point sets given)",
        15016: "X-sim: section parameters: invalid minimal spacing (minSpaceX, minSpaceY, minSpaceZ) "
               "(not a number or too large)",
    }
    for code, text in texts.items():
        assert t.zarn_get_error_message(code) == "ERROR %05d: %s\n" % (code, text)
    assert "XSectionPathMode" in t.zarn_get_error_message(15011)
