"""Cross-section simulation from Python: a 3-D grid filled from two 2-D training images.

The script draws with NumPy a 3-D field of three facies (0 shale, 1 channel sand, 2 levee) whose
sand bodies are stretched along x, and cuts the two training images from it: an x-z section
along the channels, where the sand bodies are long lenses, and a y-z section across them, where
they are short ones. It takes two vertical wells of the same field as conditioning data, fills
a cross-section input through the _tovrik module, and runs the OpenMP entry point ZARNOMPXSim
on every core: the grid is filled by simulating x-z and y-z planes one after another, each plane
conditioned by the wells and by the planes it crosses. It saves a picture of the two section
images above three orthogonal slices of the first realization, all at one cell size, with the
well data marked in their facies colours on the slices they cross, and writes the images, the
wells, the realizations (xsection_example_real00000.gslib, ...) and the run's report into the
output folder.

    PYTHONPATH=build/pymodule /usr/bin/python3 examples/xsection_example.py [output folder]

Every setting of the run is in SETTINGS below, in the order of the cross-section text input
file, and the data files are written where that file would name them, so that the same run can
be given as a text input file: examples/xsection_example.in, run from the output folder by
build/examples/xsection_infile, gives the same realizations.
"""
import importlib.util
import os
import sys

import numpy as np

import _tovrik as t

HERE = os.path.dirname(os.path.abspath(__file__))
NX, NY, NZ = 40, 30, 20          # simulation grid, cells of size 1 at origin 0
TRUTH_SIZE = (120, 120, 40)      # the 3-D field that the section images are cut from
TI_SECTION = {"xz": 60, "yz": 60}  # the x-z image is its plane y = 60, the y-z image x = 60
WELLS = [(10, 7), (30, 22)]      # (ix, iy) of the two vertical wells in the simulation grid
WELL_SOURCE = [(25, 100), (95, 20)]  # the (x, y) columns of the 3-D field they are taken from,
WELL_Z0 = 10                     # from this z up, NZ cells

SETTINGS = {
    "simName": "xsection_example",
    "variable": "facies",                 # one categorical variable (distance type 0)
    "reportFile": "xsection_example_report.txt",
    "tiFile": {"xz": "xsection_example_ti_xz.gslib", "yz": "xsection_example_ti_yz.gslib"},
    "wellFile": "xsection_example_wells.gslib",
    "XSectionMode": "SECTION_XZ_YZ",
    "XSectionPathMode": "SECTION_PATH_POW_2",   # fixed path: far planes first, then halving
    # per section type: manual search radii (along the section's axis, depth), nearest informed
    # nodes, distance threshold and maximal scanned fraction of the training image
    "radius": {"xz": (12.0, 0.0, 4.0), "yz": (0.0, 12.0, 4.0)},
    "nneighboringNode": 12,
    "distanceThreshold": 0.02,
    "maxScanFraction": 1.0,
    "seed": 20231,
    "seedIncrement": 1,
    "nrealization": 2,
}


def channel_field(seed):
    """Facies of a 3-D field (indexed [z, y, x]) of TRUTH_SIZE cells: sand bodies stretched
    along x (flattened ellipsoids) in shale, each capped by a thin levee a little wider than
    the sand. Drawn from a seeded generator, so the field is the same at every run."""
    nx, ny, nz = TRUTH_SIZE
    rng = np.random.default_rng(seed)
    facies = np.zeros((nz, ny, nx))
    z, y, x = np.ogrid[0:nz, 0:ny, 0:nx]
    for _ in range(300):
        cx, cy, cz = rng.uniform(0, nx), rng.uniform(0, ny), rng.uniform(1, nz - 1)
        ax, ay, az = rng.uniform(15, 30), rng.uniform(3, 6), rng.uniform(1.2, 2.0)
        d = ((x + 0.5 - cx) / ax) ** 2 + ((y + 0.5 - cy) / ay) ** 2
        sand = d + ((z + 0.5 - cz) / az) ** 2 <= 1.0
        levee = (d * 0.7 + ((z + 0.5 - cz - az) / 0.9) ** 2 <= 1.0) & ~sand & (facies == 0)
        facies[levee] = 2.0
        facies[sand] = 1.0
    return facies


def check(code):
    if code != 0:
        raise RuntimeError(t.zarn_get_error_message(-code) if code < 0 else "stopped (%d)" % code)


def module_image(values, shape, name):
    """A one-variable image of the module's allocator on an nx x ny x nz grid of unit cells."""
    nx, ny, nz = shape
    img = t.malloc_ZARN_IMAGE()
    t.ZARNInitImage(img)
    check(t.ZARNMallocImage(img, nx * ny * nz, 1))
    g = t.zarn_image_grid_get(img)
    for field, value in (("nx", nx), ("ny", ny), ("nz", nz), ("sx", 1.0), ("sy", 1.0), ("sz", 1.0),
                         ("nxy", nx * ny), ("nxyz", nx * ny * nz)):
        getattr(t, "zarn_grid_%s_set" % field)(g, value)
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, nx * ny * nz)
    t.zarn_set_varname(t.zarn_image_varName_get(img), 0, name)
    t.zarn_set_real_vector_from_array(t.zarn_image_var_get(img), 0, np.ravel(values).astype(float))
    return img


def write_file(writer, path):
    """Runs writer on a file of the module opened for writing."""
    f = t.fopen(path, "w")
    try:
        check(writer(f))
    finally:
        t.fclose(f)


def moved_into_array(kind, record):
    """A typed array of one element that takes over the members of the record."""
    a = getattr(t, "new_%s_array" % kind)(1)
    getattr(t, "%s_array_setitem" % kind)(a, 0, record)
    getattr(t, "free_%s" % kind)(record)
    return a


def filled(kind, values):
    a = getattr(t, "new_%s_array" % kind)(len(values))
    getattr(t, "zarn_set_%s_vector_from_array" % kind)(a, 0, values)
    return a


def record(name, init):
    a = getattr(t, "new_%s_array" % name)(1)
    init(a)
    return a


def well_columns(field):
    """The facies of the two wells, NZ cells each from z = 0 up: columns of the 3-D field away
    from the two section images."""
    return [field[WELL_Z0:WELL_Z0 + NZ, y, x] for x, y in WELL_SOURCE]


def wells_point_set(field):
    """The two wells as a point set, one point per cell centre of the simulation grid's
    column."""
    xs, ys, zs, vs = [], [], [], []
    for (ix, iy), column in zip(WELLS, well_columns(field)):
        for iz in range(NZ):
            xs.append(ix + 0.5)
            ys.append(iy + 0.5)
            zs.append(iz + 0.5)
            vs.append(column[iz])
    ps = t.malloc_ZARN_POINTSET()
    t.ZARNInitPointSet(ps)
    check(t.ZARNMallocPointSet(ps, len(vs), 1))
    t.zarn_pointSet_npoint_set(ps, len(vs))
    t.zarn_pointSet_nvar_set(ps, 1)
    for field, values in (("x", xs), ("y", ys), ("z", zs), ("var", vs)):
        t.zarn_set_real_vector_from_array(getattr(t, "zarn_pointSet_%s_get" % field)(ps), 0, values)
    t.zarn_set_varname(t.zarn_pointSet_varName_get(ps), 0, SETTINGS["variable"])
    return ps


def sub_input(section_type, ti_img, radius):
    """The settings of one section type: its training image and search neighbourhood."""
    sub = t.malloc_ZARN_XSUBSIMINPUT()
    check(t.ZARNInitXSubSimInput(sub))

    def put(field, value):
        getattr(t, "zarn_XSubSimInput_%s_set" % field)(sub, value)

    put("sectionType", section_type)
    put("nvar", 1)
    put("ntrainImage", 1)
    t.zarn_xsub_allocate_and_set_simGridAsTiFlag(sub, [0])
    put("trainImage", moved_into_array("ZARN_IMAGE", ti_img))
    snp = record("ZARN_SEARCHNEIGHBORHOODPARAMETERS", t.ZARNInitSearchNeighborhoodParameters)
    t.zarn_searchNeighborhoodParameters_radiusMode_set(snp, t.SEARCHNEIGHBORHOOD_RADIUS_MANUAL)
    for axis, r in zip("xyz", radius):
        getattr(t, "zarn_searchNeighborhoodParameters_r%s_set" % axis)(snp, r)
    put("searchNeighborhoodParameters", snp)
    for field, kind, value in (
            ("nneighboringNode", "int", SETTINGS["nneighboringNode"]), ("maxPropInequalityNode", "double", 0.25),
            ("neighboringNodeDensity", "double", 1.0), ("distanceThreshold", "real", SETTINGS["distanceThreshold"]),
            ("maxScanFraction", "double", SETTINGS["maxScanFraction"])):
        put(field, filled(kind, [value]))
    sap = t.malloc_ZARN_SIMANDPATHPARAMETERS()
    t.ZARNInitSimAndPathParameters(sap)  # node by node, random path in the section
    put("simAndPathParameters", sap)
    put("softProbability", record("ZARN_SOFTPROBABILITY", t.ZARNInitSoftProbability))
    pgp = t.malloc_ZARN_PYRAMIDGENERALPARAMETERS()
    t.ZARNInitPyramidGeneralParameters(pgp)
    put("pyramidGeneralParameters", pgp)
    put("pyramidParameters", record("ZARN_PYRAMIDPARAMETERS", t.ZARNInitPyramidParameters))
    return sub


def build_input(ti_xz, ti_yz, field, out_dir):
    """The cross-section input: grid, variable, report, wells, section settings and seeds."""
    xin = t.malloc_ZARN_XSIMINPUT()
    check(t.ZARNInitXSimInput(xin))

    def put(field, value):
        getattr(t, "zarn_XSimInput_%s_set" % field)(xin, value)

    name = SETTINGS["variable"]
    t.zarn_x_allocate_and_set_simname(xin, SETTINGS["simName"])
    put("simImage", module_image(np.full(NX * NY * NZ, t.ZARN_MISSING_VALUE), (NX, NY, NZ), name))
    put("nvar", 1)
    t.zarn_x_allocate_and_set_outputVarFlag(xin, [1])
    put("outputSimJob", t.OUTPUT_SIM_NO_FILE)
    put("outputReportFlag", 1)
    t.zarn_x_allocate_and_set_outputReportFileName(xin, os.path.join(out_dir, SETTINGS["reportFile"]))

    nx, ny, nz = TRUTH_SIZE
    xz = module_image(ti_xz, (nx, 1, nz), name)
    yz = module_image(ti_yz, (1, ny, nz), name)
    wells = wells_point_set(field)
    write_file(lambda f: t.ZARNWriteImage(xz, "%d", 0, f), os.path.join(out_dir, SETTINGS["tiFile"]["xz"]))
    write_file(lambda f: t.ZARNWriteImage(yz, "%d", 0, f), os.path.join(out_dir, SETTINGS["tiFile"]["yz"]))
    write_file(lambda f: t.ZARNWritePointSet(wells, "%.1f", "%d", f), os.path.join(out_dir, SETTINGS["wellFile"]))
    put("ndataPointSet", 1)
    put("dataPointSet", moved_into_array("ZARN_POINTSET", wells))

    put("normalizingType", t.NORMALIZING_LINEAR)
    put("rescalingMode", t.new_ZARN_RESCALINGMODE_array(1))  # no rescaling
    for field, kind, value in (
            ("rescalingTargetMin", "real", 0.0), ("rescalingTargetMax", "real", 0.0),
            ("rescalingTargetMean", "real", 0.0), ("rescalingTargetLength", "real", 0.0),
            ("distanceType", "int", 0), ("powerLpDistance", "double", 1.0),
            ("powerLpDistanceInv", "double", 1.0), ("conditioningWeightFactor", "real", 1.0)):
        put(field, filled(kind, [value]))
    t.zarn_x_allocate_and_set_relativeDistanceFlag(xin, [0])

    xsp = t.malloc_ZARN_XSECTIONPARAMETERS()
    t.ZARNInitXSectionParameters(xsp)
    t.zarn_XSectionParameters_XSectionMode_set(xsp, getattr(t, SETTINGS["XSectionMode"]))
    t.zarn_XSectionParameters_XSectionPathMode_set(xsp, getattr(t, SETTINGS["XSectionPathMode"]))
    put("XSectionParameters", xsp)
    put("XSubSimInput_xz", sub_input(1, xz, SETTINGS["radius"]["xz"]))
    put("XSubSimInput_yz", sub_input(2, yz, SETTINGS["radius"]["yz"]))
    put("seed", SETTINGS["seed"])
    put("seedIncrement", SETTINGS["seedIncrement"])
    put("nrealization", SETTINGS["nrealization"])
    return xin


def simulate(xin, nthreads):
    """Runs the cross-section simulation; the realizations as arrays indexed [r, z, y, x]."""
    out = t.malloc_ZARN_XSIMOUTPUT()
    t.ZARNInitXSimOutput(out)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        # ZARNUpdateProgressMonitor3_ptr prints the warnings and a line at each new percent
        check(t.ZARNOMPXSim(xin, out, pm, t.ZARNUpdateProgressMonitor3_ptr, nthreads))
        nreal = SETTINGS["nrealization"]
        values = np.zeros(nreal * NX * NY * NZ)
        t.zarn_get_array_from_real_vector(t.zarn_image_var_get(t.zarn_XSimOutput_outputSimImage_get(out)), 0, values)
        return values.reshape(nreal, NZ, NY, NX)
    finally:
        t.ZARNFreeXSimOutput(out)
        t.free_ZARN_XSIMOUTPUT(out)
        t.delete_zarn_progressMonitor(pm)


def pictures():
    """The picture helpers beside this script."""
    found = importlib.util.spec_from_file_location("example_pictures", os.path.join(HERE, "example_pictures.py"))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


def main():
    import matplotlib
    matplotlib.use("Agg")  # no display needed

    out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out_dir, exist_ok=True)
    field = channel_field(seed=11)
    ti_xz = field[:, TI_SECTION["xz"], :]
    ti_yz = field[:, :, TI_SECTION["yz"]]

    xin = build_input(ti_xz, ti_yz, field, out_dir)
    try:
        reals = simulate(xin, os.cpu_count() or 1)
    finally:
        t.ZARNFreeXSimInput(xin)
        t.free_ZARN_XSIMINPUT(xin)

    # each realization in a file of its own, as a run from the text input file writes it
    for r, real in enumerate(reals):
        img = module_image(real, (NX, NY, NZ), "%s_real%05d" % (SETTINGS["variable"], r))
        try:
            name = "%s_real%05d.gslib" % (SETTINGS["simName"], r)
            write_file(lambda f: t.ZARNWriteImage(img, t.ZARN_FORMAT_DEFAULT, 0, f), os.path.join(out_dir, name))
        finally:
            t.ZARNFreeImage(img)
            t.free_ZARN_IMAGE(img)

    names = ("shale", "sand", "levee")
    for label, img in (("x-z image", ti_xz), ("y-z image", ti_yz)):
        print("%-14s: " % label + ", ".join("%s %.2f" % (n, np.mean(img == k)) for k, n in enumerate(names)))
    for r, real in enumerate(reals):
        print("realization %d: " % r + ", ".join("%s %.2f" % (n, np.mean(real == k)) for k, n in enumerate(names)))

    # the section images and three slices of the first realization at one cell size, the wells
    # as markers of their facies colour on the slices they cross: where the realization honours
    # a datum, the marker merges with the cell under it
    draw = pictures()
    colours = ("#8a8f98", "#e3c16f", "#6b8e4e")
    cell_px, dpi = 7, 120
    real = reals[0]
    (wx, wy) = WELLS[0]
    iz = NZ // 2
    nx, ny, nz = TRUTH_SIZE
    rows = [
        [(ti_xz, "x-z training image, %d x %d (along the sand bodies)" % (nx, nz))],
        [(ti_yz, "y-z training image, %d x %d (across them)" % (ny, nz))],
        [(real[iz], "realization 0, x-y slice at z = %d\n%d x %d, both wells" % (iz, NX, NY)),
         (real[:, wy, :], "x-z slice at y = %d\n%d x %d, well 1" % (wy, NX, NZ)),
         (real[:, :, wx], "y-z slice at x = %d\n%d x %d, well 1" % (wx, NY, NZ))],
    ]
    fig, axes = draw.figure_at_one_scale(rows, cell_px, colours, names, dpi=dpi)
    depth = np.arange(NZ)
    for (ix, iy), column in zip(WELLS, well_columns(field)):
        draw.mark_data(axes[2], [ix], [iy], [column[iz]], colours, 1.5 * cell_px, dpi=dpi)
        if iy == wy:
            draw.mark_data(axes[3], np.full(NZ, ix), depth, column, colours, cell_px, dpi=dpi)
        if ix == wx:
            draw.mark_data(axes[4], np.full(NZ, iy), depth, column, colours, cell_px, dpi=dpi)
    picture = os.path.join(out_dir, "xsection_example.png")
    fig.savefig(picture, dpi=dpi)
    print("picture written to", picture)


if __name__ == "__main__":
    main()
