"""Helpers shared by the Python tests: grids and one-variable images built through the module's
accessors, the module's typed arrays filled from and read into lists (one call each way),
NumPy arrays whose bytes are not as C reads them (the other byte order, unaligned), release of
images, import and release of the inputs read from text files, the example scripts loaded as
modules, code run in an interpreter of its own, and the C library the module is linked to."""
import ctypes
import importlib.util
import os
import pathlib
import subprocess
import sys

import numpy as np
import pytest

import _tovrik as t


def set_grid(g, nx, ny, nz, sx=1.0, sy=1.0, sz=1.0):
    """Sets the sizes and cell sizes of the grid record g (origin left as it is)."""
    for name, value in (("nx", nx), ("ny", ny), ("nz", nz), ("sx", sx), ("sy", sy), ("sz", sz),
                        ("nxy", nx * ny), ("nxyz", nx * ny * nz)):
        getattr(t, "zarn_grid_%s_set" % name)(g, value)


def new_grid(nx, ny, nz):
    """A grid record of nx x ny x nz unit cells at origin 0."""
    g = t.new_zarn_grid()
    t.ZARNInitGrid(g)
    set_grid(g, nx, ny, nz)
    return g


def new_image():
    """An empty image record, as the tools take for their outputs."""
    img = t.new_zarn_image()
    t.ZARNInitImage(img)
    return img


def fill_image(img, nx, ny, nz, values, sx=1.0, sy=1.0, sz=1.0, name="v"):
    """Makes the cleared image record img a one-variable image named name on an nx x ny x nz grid
    at origin 0 holding values; returns img."""
    n = nx * ny * nz
    assert t.ZARNMallocImage(img, n, 1) == 0
    set_grid(t.zarn_image_grid_get(img), nx, ny, nz, sx, sy, sz)
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, n)
    t.zarn_set_varname(t.zarn_image_varName_get(img), 0, name)
    t.zarn_set_real_vector_from_array(t.zarn_image_var_get(img), 0, list(values))
    return img


def make_image(nx, ny, nz, values, sx=1.0, sy=1.0, sz=1.0):
    """A one-variable image named "v" on an nx x ny x nz grid at origin 0 holding values."""
    return fill_image(new_image(), nx, ny, nz, values, sx, sy, sz)


def free_image(*imgs):
    """Releases image records and their members."""
    for img in imgs:
        t.ZARNFreeImage(img)
        t.delete_zarn_image(img)


def image_values(img):
    """All values of an image, variable after variable."""
    return reals(t.zarn_image_var_get(img), t.zarn_image_nxyzv_get(img))


def typed_array(kind, values):
    """A module typed array of kind ("real", "int", ...) holding values."""
    a = getattr(t, "new_%s_array" % kind)(len(values))
    getattr(t, "zarn_set_%s_vector_from_array" % kind)(a, 0, list(values))
    return a


def real_array(values):
    return typed_array("real", values)


def int_array(values):
    return typed_array("int", values)


def reals(a, n):
    out = np.empty(n)
    t.zarn_get_array_from_real_vector(a, 0, out)
    return out.tolist()


def ints(a, n):
    out = np.empty(n, dtype=np.intc)
    t.zarn_get_array_from_int_vector(a, 0, out)
    return out.tolist()


def other_order(values, dtype):
    """values in an array of dtype whose bytes are in the byte order this machine does not use."""
    a = np.array(values, dtype=np.dtype(dtype).newbyteorder("S"))
    assert not a.dtype.isnative
    return a


def unaligned(values, dtype):
    """values in a writable array of dtype over a bytearray from offset 1, so that no value lies
    at an address its type's alignment allows."""
    dtype = np.dtype(dtype)
    a = np.frombuffer(bytearray(len(values) * dtype.itemsize + 1), dtype=dtype, offset=1)
    a[:] = values
    assert not a.flags.aligned and a.flags.writeable
    return a


# The arrays whose bytes C cannot read as they lie, by name: (values, dtype) -> array.
NOT_AS_C_READS = {"other byte order": other_order, "unaligned": unaligned}


def whole_characters(name, nbytes):
    """The longest start of name, in whole characters, whose UTF-8 bytes are at most nbytes."""
    kept = ""
    for ch in name:
        if len((kept + ch).encode()) > nbytes:
            break
        kept += ch
    return kept


# Names longer than 511 bytes: 520 characters of 1 to 4 bytes in UTF-8 after 0 to 3 bytes, so that
# the cuts to buffers of 256 and 512 bytes fall at every place within a character; and their ids.
LONG_NAMES = [start + ch * 520 for ch in ("n", "\u00e9", "\u20ac", "\U0001f600")
              for start in ("", "a", "ab", "abc")]
LONG_NAME_IDS = ["%d-byte characters after %d" % (len(n[-1].encode()), len(n) - 520)
                 for n in LONG_NAMES]


def import_input_file(kind, name):
    """Imports the text input file name through a pointer cell; kind is "SimInput" or "XSimInput".
    Gives the return code and the input (None when the import fails)."""
    cell_type = "ZARN_%sp" % kind.upper()
    cell = getattr(t, "new_" + cell_type)()
    try:
        ret = getattr(t, "ZARNImport" + kind)(name, cell)
        return ret, getattr(t, cell_type + "_value")(cell)
    finally:
        getattr(t, "delete_" + cell_type)(cell)


def free_input(kind, *inputs):
    """Releases inputs of the given kind ("SimInput" or "XSimInput") and their records."""
    for record in inputs:
        getattr(t, "ZARNFree" + kind)(record)
        getattr(t, "free_ZARN_" + kind.upper())(record)


EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def load_example(name):
    """The example script examples/<name>.py loaded as a module."""
    found = importlib.util.spec_from_file_location(name, EXAMPLES / (name + ".py"))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


def small_pyramid_input(nlevel):
    """The pyramid example's input on a 24 x 20 grid with its own channel image and one
    realization, with a pyramid of nlevel levels (none for 0): (the example's helpers, the
    input)."""
    ex = load_example("pyramid_example")
    h = ex.ex
    h.NX, h.NY, h.NREAL = 24, 20, 1
    si = h.build_input(h.channel_image(48, 48, spacing=16, width=4), np.full((20, 24), t.ZARN_MISSING_VALUE))
    if nlevel > 0:
        ex.add_pyramid(si, nlevel)
    return h, si


def moved(kind, record):
    """A one-element array of records of the given kind (such as "ZARN_POINTSET") that has taken
    over the members of record, whose own shell is released."""
    a = getattr(t, "new_%s_array" % kind)(1)
    getattr(t, "%s_array_setitem" % kind)(a, 0, record)
    getattr(t, "free_%s" % kind)(record)
    return a

def record_array(kind, init):
    """A one-element array of records of the given kind (such as "ZARN_SOFTPROBABILITY"), its
    record cleared by init."""
    a = getattr(t, "new_%s_array" % kind)(1)
    init(a)
    return a


def section_sub_input(section_type, ti):
    """The settings of one section type of a cross-section run on training image ti (which it
    takes over): one variable, 8 neighbours within 3 cells along the section and 2 across z."""
    sub = t.malloc_ZARN_XSUBSIMINPUT()
    t.ZARNInitXSubSimInput(sub)

    def put(field, value):
        getattr(t, "zarn_XSubSimInput_%s_set" % field)(sub, value)

    put("sectionType", section_type)
    put("nvar", 1)
    put("ntrainImage", 1)
    t.zarn_xsub_allocate_and_set_simGridAsTiFlag(sub, [0])
    put("trainImage", moved("ZARN_IMAGE", ti))
    snp = record_array("ZARN_SEARCHNEIGHBORHOODPARAMETERS", t.ZARNInitSearchNeighborhoodParameters)
    t.zarn_searchNeighborhoodParameters_radiusMode_set(snp, t.SEARCHNEIGHBORHOOD_RADIUS_MANUAL)
    t.zarn_searchNeighborhoodParameters_rx_set(snp, 3.0 if section_type == 1 else 0.0)
    t.zarn_searchNeighborhoodParameters_ry_set(snp, 3.0 if section_type == 2 else 0.0)
    t.zarn_searchNeighborhoodParameters_rz_set(snp, 2.0)
    put("searchNeighborhoodParameters", snp)
    for field, kind, value in (("nneighboringNode", "int", 8), ("maxPropInequalityNode", "double", 0.25),
                               ("neighboringNodeDensity", "double", 1.0), ("distanceThreshold", "real", 0.05),
                               ("maxScanFraction", "double", 0.5)):
        put(field, typed_array(kind, [value]))
    sap = t.malloc_ZARN_SIMANDPATHPARAMETERS()
    t.ZARNInitSimAndPathParameters(sap)
    put("simAndPathParameters", sap)
    put("softProbability", record_array("ZARN_SOFTPROBABILITY", t.ZARNInitSoftProbability))
    pgp = t.malloc_ZARN_PYRAMIDGENERALPARAMETERS()
    t.ZARNInitPyramidGeneralParameters(pgp)
    put("pyramidGeneralParameters", pgp)
    put("pyramidParameters", record_array("ZARN_PYRAMIDPARAMETERS", t.ZARNInitPyramidParameters))
    return sub

def module_image(nx, ny, nz, values):
    """A one-variable image "f" of the module's allocator, owned by the record it is put in."""
    img = t.malloc_ZARN_IMAGE()
    t.ZARNInitImage(img)
    return fill_image(img, nx, ny, nz, values, name="f")


def section_layers(n, facies=(0, 1, 2)):
    """Values of a 30-wide section of n layers cycling through the given facies."""
    return [float(facies[(k // 2 + i // 5) % len(facies)]) for k in range(n) for i in range(30)]


def section_xsim_input(nx, ny, nz, nrealization, yz_facies=(0, 1, 2), step_map=False):
    """A cross-section run on an nx x ny x nz grid from x-z and y-z sections of layered facies
    (those of the y-z sections given), with the map of the steps when step_map is set."""
    xin = t.malloc_ZARN_XSIMINPUT()
    t.ZARNInitXSimInput(xin)

    def put(field, value):
        getattr(t, "zarn_XSimInput_%s_set" % field)(xin, value)

    t.zarn_x_allocate_and_set_simname(xin, "xsim")
    put("simImage", module_image(nx, ny, nz, [t.ZARN_MISSING_VALUE] * (nx * ny * nz)))
    put("nvar", 1)
    t.zarn_x_allocate_and_set_outputVarFlag(xin, [1])
    put("outputSimJob", t.OUTPUT_SIM_NO_FILE)
    if step_map:
        put("outputSectionStepFlag", 1)
    put("rescalingMode", t.new_ZARN_RESCALINGMODE_array(1))
    for field, kind, value in (("rescalingTargetMin", "real", 0.0), ("rescalingTargetMax", "real", 0.0),
                               ("rescalingTargetMean", "real", 0.0), ("rescalingTargetLength", "real", 0.0),
                               ("distanceType", "int", 0), ("powerLpDistance", "double", 1.0),
                               ("powerLpDistanceInv", "double", 1.0), ("conditioningWeightFactor", "real", 1.0)):
        put(field, typed_array(kind, [value]))
    t.zarn_x_allocate_and_set_relativeDistanceFlag(xin, [0])
    p = t.malloc_ZARN_XSECTIONPARAMETERS()
    t.ZARNInitXSectionParameters(p)
    t.zarn_XSectionParameters_XSectionMode_set(p, t.SECTION_XZ_YZ)
    t.zarn_XSectionParameters_XSectionPathMode_set(p, t.SECTION_PATH_RANDOM)
    put("XSectionParameters", p)
    put("XSubSimInput_xz", section_sub_input(1, module_image(30, 1, nz, section_layers(nz))))
    put("XSubSimInput_yz", section_sub_input(2, module_image(1, 30, nz, section_layers(nz, yz_facies))))
    put("seed", 123)
    put("seedIncrement", 1)
    put("nrealization", nrealization)
    return xin


def point_set(points, values, name):
    """A point set of one variable called name: a datum of values[k] at points[k] (x, y, z)."""
    ps = t.malloc_ZARN_POINTSET()
    t.ZARNInitPointSet(ps)
    assert t.ZARNMallocPointSet(ps, len(values), 1) == 0
    t.zarn_pointSet_npoint_set(ps, len(values))
    t.zarn_pointSet_nvar_set(ps, 1)
    for k, axis in enumerate("xyz"):
        t.zarn_set_real_vector_from_array(getattr(t, "zarn_pointSet_%s_get" % axis)(ps), 0,
                                          [p[k] for p in points])
    t.zarn_set_real_vector_from_array(t.zarn_pointSet_var_get(ps), 0, values)
    t.zarn_set_varname(t.zarn_pointSet_varName_get(ps), 0, name)
    return ps


def subdivision(xsp, sx, sy, sz):
    """Sets the section parameters xsp to the subdivision path with the given minimal spacings."""
    t.zarn_XSectionParameters_XSectionPathMode_set(xsp, t.SECTION_PATH_SUBDIV)
    for axis, v in (("X", sx), ("Y", sy), ("Z", sz)):
        getattr(t, "zarn_XSectionParameters_minSpace%s_set" % axis)(xsp, v)


def damaged(setter, call):
    """The expression that damages one field, then makes the call: its result is the case's."""
    return "(%s, %s)[-1]" % (setter, call)


HERE = os.path.dirname(os.path.abspath(__file__))
MODULE_DIR = os.path.dirname(os.path.abspath(t.__file__))


def run_isolated(code, timeout=60, leaks_checked=True, addresses_reused=False):
    """Runs code in a new interpreter that finds the module and these helpers, and gives the
    finished process (return code, standard output, standard error): a crash of the code fails
    only the case that ran it. Code that leaves records behind on purpose runs with
    leaks_checked False, so that a leak checker the tests run under does not count them; code
    that needs the allocator to give a released address again runs with addresses_reused, so
    that an address checker the tests run under does not hold released blocks back."""
    env = dict(os.environ)
    if not leaks_checked:
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    if addresses_reused:
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"
        # free lists long enough that a released block is never merged with its neighbours
        env["GLIBC_TUNABLES"] = "glibc.malloc.tcache_count=65535"
    env["PYTHONPATH"] = os.pathsep.join([MODULE_DIR, HERE] + [p for p in [env.get("PYTHONPATH")] if p])
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          timeout=timeout)


def isolated_answer(name, folder, prelude, expression, timeout=120, epilogue="", addresses_reused=False):
    """Runs, in a new interpreter working in folder, the prelude, the expression and then the
    epilogue (which releases what the prelude made), and gives the expression's value; the case
    called name fails when the interpreter dies or prints no value (the module may add notes of
    its own at exit, so the value is the line marked for it)."""
    code = "import os\nos.chdir(%r)\n%s\nprint('result', repr(%s))\n%s\n" % (folder, prelude, expression, epilogue)
    p = run_isolated(code, timeout=timeout, addresses_reused=addresses_reused)
    assert p.returncode == 0, "%s: the interpreter died (%d)\n%s" % (name, p.returncode, p.stderr)
    answers = [line for line in p.stdout.splitlines() if line.startswith("result ")]
    assert answers, p.stdout + p.stderr
    return eval(answers[0].partition(" ")[2])


def zarn_library():
    """The C library the module is linked to, as loaded in this process."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if pathlib.Path(path).name.startswith("libzarn.so"):
                return ctypes.CDLL(path)
    pytest.skip("the module is not linked to a shared libzarn")
