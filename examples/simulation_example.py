"""Multiple-point simulation from Python with every core.

The script draws a training image of meandering channels (facies 0 background, 1 channel,
2 levee) with NumPy, samples five wells from a second, unseen channel image as conditioning
data, fills the simulation input through the _tovrik module, runs the OpenMP entry point
ZARNOMPSim for three realizations with a progress line, and saves a picture of the training
image beside the realizations, all at one cell size, with the data marked on the realizations
and the numbers of channel bodies in the titles.

    PYTHONPATH=build/pymodule /usr/bin/python3 examples/simulation_example.py [picture.png]
"""
import importlib.util
import os
import sys

import numpy as np

import _tovrik as t

HERE = os.path.dirname(os.path.abspath(__file__))
TI_NX, TI_NY = 150, 150   # training image
NX, NY = 100, 100         # simulation grid
NREAL = 3


def channel_image(nx, ny, spacing=18, width=4, shift=0.0):
    """Facies of an nx x ny image (x fastest): sinuous channels along x with a levee above."""
    x = np.arange(nx)[None, :]
    y = np.arange(ny)[:, None]
    facies = np.zeros((ny, nx))
    for c in range(ny // spacing + 2):
        centre = c * spacing + 3.0 + (3.0 + c % 3) * np.sin(2 * np.pi * x / (30.0 + 6 * (c % 4)) + 1.3 * c + shift)
        d = y - centre
        levee = (d >= width / 2) & (d < width / 2 + 2) & (facies == 0)
        facies[levee] = 2.0
        facies[(d >= -width / 2) & (d < width / 2)] = 1.0
    return facies


def module_image(values, name):
    """A one-variable image of the module's allocator holding a 2-D NumPy array (rows are y)."""
    ny, nx = values.shape
    img = t.malloc_ZARN_IMAGE()
    t.ZARNInitImage(img)
    check(t.ZARNMallocImage(img, nx * ny, 1))
    g = t.zarn_image_grid_get(img)
    for field, value in (("nx", nx), ("ny", ny), ("nz", 1), ("sx", 1.0), ("sy", 1.0), ("sz", 1.0),
                         ("nxy", nx * ny), ("nxyz", nx * ny)):
        getattr(t, "zarn_grid_%s_set" % field)(g, value)
    t.zarn_image_nvar_set(img, 1)
    t.zarn_image_nxyzv_set(img, nx * ny)
    t.zarn_set_varname(t.zarn_image_varName_get(img), 0, name)
    t.zarn_set_real_vector_from_array(t.zarn_image_var_get(img), 0, values.ravel().astype(float))
    return img


def image_array(img):
    """The images of a record array, one variable each, moved into a typed array of images."""
    a = t.new_ZARN_IMAGE_array(1)
    t.ZARN_IMAGE_array_setitem(a, 0, img)  # the element takes over the members of img
    t.free_ZARN_IMAGE(img)
    return a


def filled(kind, values):
    a = getattr(t, "new_%s_array" % kind)(len(values))
    getattr(t, "zarn_set_%s_vector_from_array" % kind)(a, 0, values)
    return a


def record(name, init):
    a = getattr(t, "new_%s_array" % name)(1)
    init(a)
    return a


def check(code):
    if code != 0:
        raise RuntimeError(t.zarn_get_error_message(-code) if code < 0 else "stopped (%d)" % code)


def build_input(ti, data, seed=10):
    """A simulation input of one categorical variable, conditioned by the data image."""
    si = t.malloc_ZARN_SIMINPUT()
    check(t.ZARNInitSimInput(si))

    def put(field, value):
        getattr(t, "zarn_simInput_%s_set" % field)(si, value)

    t.zarn_allocate_and_set_simname(si, "channels")
    put("simImage", module_image(np.full((NY, NX), t.ZARN_MISSING_VALUE), "facies"))
    put("nvar", 1)
    t.zarn_allocate_and_set_outputVarFlag(si, [1])
    put("outputSimJob", t.OUTPUT_SIM_NO_FILE)
    put("ntrainImage", 1)
    t.zarn_allocate_and_set_simGridAsTiFlag(si, [0])
    put("trainImage", image_array(module_image(ti, "facies")))
    put("ndataImage", 1)
    put("dataImage", image_array(module_image(data, "facies")))
    # search neighbourhood: an ellipse of 12 cells, the 30 nearest informed nodes
    snp = record("ZARN_SEARCHNEIGHBORHOODPARAMETERS", t.ZARNInitSearchNeighborhoodParameters)
    t.zarn_searchNeighborhoodParameters_radiusMode_set(snp, t.SEARCHNEIGHBORHOOD_RADIUS_MANUAL)
    t.zarn_searchNeighborhoodParameters_rx_set(snp, 12.0)
    t.zarn_searchNeighborhoodParameters_ry_set(snp, 12.0)
    put("searchNeighborhoodParameters", snp)
    for field, kind, value in (
            ("nneighboringNode", "int", 30), ("maxPropInequalityNode", "double", 0.25),
            ("neighboringNodeDensity", "double", 1.0), ("rescalingTargetMin", "real", 0.0),
            ("rescalingTargetMax", "real", 0.0), ("rescalingTargetMean", "real", 0.0),
            ("rescalingTargetLength", "real", 0.0), ("distanceType", "int", 0),
            ("powerLpDistance", "double", 1.0), ("powerLpDistanceInv", "double", 1.0),
            ("conditioningWeightFactor", "real", 1.0), ("distanceThreshold", "real", 0.05),
            ("maxScanFraction", "double", 0.3)):
        put(field, filled(kind, [value]))
    put("rescalingMode", t.new_ZARN_RESCALINGMODE_array(1))  # no rescaling
    t.zarn_allocate_and_set_relativeDistanceFlag(si, [0])
    sap = t.malloc_ZARN_SIMANDPATHPARAMETERS()
    t.ZARNInitSimAndPathParameters(sap)
    put("simAndPathParameters", sap)
    pgp = t.malloc_ZARN_PYRAMIDGENERALPARAMETERS()
    t.ZARNInitPyramidGeneralParameters(pgp)
    put("pyramidGeneralParameters", pgp)
    put("softProbability", record("ZARN_SOFTPROBABILITY", t.ZARNInitSoftProbability))
    put("connectivity", record("ZARN_CONNECTIVITY", t.ZARNInitConnectivity))
    put("blockData", record("ZARN_BLOCKDATA", t.ZARNInitBlockData))
    put("pyramidParameters", record("ZARN_PYRAMIDPARAMETERS", t.ZARNInitPyramidParameters))
    put("seed", seed)
    put("seedIncrement", 5)
    put("nrealization", NREAL)
    return si


def simulate(si, nthreads, callback=t.ZARNUpdateProgressMonitor3_ptr):
    """Runs the simulation and gives the realizations as NumPy arrays (rows are y)."""
    out = t.malloc_ZARN_SIMOUTPUT()
    t.ZARNInitSimOutput(out)
    pm = t.new_zarn_progressMonitor()
    t.ZARNInitProgressMonitor(pm)
    try:
        # ZARNUpdateProgressMonitor3_ptr prints the warnings and, at each new percent of the
        # whole run, a line with that percentage and the realizations done
        check(t.ZARNOMPSim(si, out, pm, callback, nthreads))
        img = t.zarn_simOutput_outputSimImage_get(out)
        values = np.zeros(NREAL * NX * NY)
        t.zarn_get_array_from_real_vector(t.zarn_image_var_get(img), 0, values)
        return values.reshape(NREAL, NY, NX)
    finally:
        t.ZARNFreeSimOutput(out)
        t.free_ZARN_SIMOUTPUT(out)
        t.delete_zarn_progressMonitor(pm)


def channel_bodies(facies):
    """Number of 4-connected channel bodies (facies 1)."""
    seen = np.zeros(facies.shape, dtype=bool)
    count = 0
    for start in zip(*np.nonzero(facies == 1)):
        if seen[start]:
            continue
        count += 1
        stack = [start]
        seen[start] = True
        while stack:
            y, x = stack.pop()
            for v, u in ((y + 1, x), (y - 1, x), (y, x + 1), (y, x - 1)):
                if 0 <= v < facies.shape[0] and 0 <= u < facies.shape[1] and facies[v, u] == 1 and not seen[v, u]:
                    seen[v, u] = True
                    stack.append((v, u))
    return count


def pictures():
    """The picture helpers beside this script."""
    found = importlib.util.spec_from_file_location("example_pictures", os.path.join(HERE, "example_pictures.py"))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


FACIES = ("background", "channel", "levee")
COLOURS = ("#e8dcb5", "#2b6cb0", "#9c6b30")


def main():
    import matplotlib
    matplotlib.use("Agg")  # no display needed

    picture = sys.argv[1] if len(sys.argv) > 1 else "simulation_example.png"
    ti = channel_image(TI_NX, TI_NY)
    # five vertical wells through an unseen channel field, one value every second cell
    truth = channel_image(NX, NY, shift=2.0)
    data = np.full((NY, NX), t.ZARN_MISSING_VALUE)
    for x in (10, 30, 50, 70, 90):
        data[::2, x] = truth[::2, x]

    si = build_input(ti, data)
    try:
        reals = simulate(si, os.cpu_count() or 1)
    finally:
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)

    def summary(facies):
        return ", ".join("%s %.2f" % (n, np.mean(facies == k)) for k, n in enumerate(FACIES)) + \
            ", %d channel bodies" % channel_bodies(facies)

    for r, real in enumerate(reals):
        print("realization %d: %s" % (r, summary(real)))
    print("training image : %s" % summary(ti))

    # the training image and the realizations at one cell size, so that their channels look
    # alike; every datum as a marker of its facies colour with a dark edge: where the
    # realization honours it, the marker merges with the cell under it
    draw = pictures()
    cell_px, dpi = 3, 120
    panels = [(ti, "training image, %d x %d\n%d channel bodies" % (TI_NX, TI_NY, channel_bodies(ti)))]
    panels += [(real, "realization %d, %d x %d\n%d channel bodies" % (r, NX, NY, channel_bodies(real)))
               for r, real in enumerate(reals)]
    fig, axes = draw.figure_at_one_scale([panels], cell_px, COLOURS, FACIES, dpi=dpi)
    ys, xs = np.nonzero(data != t.ZARN_MISSING_VALUE)
    for ax in axes[1:]:
        draw.mark_data(ax, xs, ys, data[ys, xs], COLOURS, 5, dpi=dpi)
    fig.savefig(picture, dpi=dpi)
    print("picture written to", picture)


if __name__ == "__main__":
    main()
