"""Multi-resolution (pyramid) simulation from Python with every core.

The script takes a training image of wide meandering channels: the Strebelle image of the
shared data folder when it is there, else one it draws with NumPy. It simulates one
realization on the single grid and one with a pyramid of three levels (each halving x and y)
in the expansion mode (PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION: each level simulated by
itself, conditioned by the expansion of the coarser level) through the OpenMP entry point
ZARNOMPSim, both with the same small search neighbourhood and seed, and saves a picture of the
training image beside the two realizations, all at one cell size, with their numbers of
channel bodies.

    PYTHONPATH=build/pymodule /usr/bin/python3 examples/pyramid_example.py [output folder]
"""
import importlib.util
import os
import sys

import numpy as np

import _tovrik as t

HERE = os.path.dirname(os.path.abspath(__file__))
SHARED_TI = os.path.join(HERE, "..", "..", "shared", "data", "ti_strebelle_250_250_1.dat")
NX, NY = 160, 160   # simulation grid
NLEVEL = 3          # pyramid levels, each halving x and y
SEED = 31


def _helpers():
    """The record helpers of the simulation example beside this script."""
    found = importlib.util.spec_from_file_location("simulation_example", os.path.join(HERE, "simulation_example.py"))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


ex = _helpers()


def training_image():
    """The shared Strebelle image (0 background, 1 channel) when present, else drawn channels."""
    if os.path.exists(SHARED_TI):
        img = t.malloc_ZARN_IMAGE()
        t.ZARNInitImage(img)
        f = t.fopen(SHARED_TI, "r")
        try:
            ex.check(t.ZARNReadImage(img, 0, f))
        finally:
            t.fclose(f)
        g = t.zarn_image_grid_get(img)
        nx, ny = t.zarn_grid_nx_get(g), t.zarn_grid_ny_get(g)
        values = np.zeros(nx * ny)
        t.zarn_get_array_from_real_vector(t.zarn_image_var_get(img), 0, values)
        t.ZARNFreeImage(img)
        t.free_ZARN_IMAGE(img)
        return values.reshape(ny, nx), "Strebelle training image"
    return ex.channel_image(250, 250, spacing=40, width=8), "training image"


def add_pyramid(si, nlevel):
    """nlevel levels halving x and y (kx = ky = 2, kz = 0), simulated coarse to fine, each level
    by itself with the expansion of the coarser one as conditioning variables; the levels are not
    put out. Every factor is set to 1.0, so each level keeps the variable's neighbour count,
    distance threshold and scan fraction: 4 * nlevel + 1 factors for the neighbours and the
    threshold in this mode, nlevel + 1 for the scan fraction. These are not the library's
    default factors, which Python does not get by leaving the arrays out (the run is then
    refused) and which docs/python.md gives."""
    gp = t.zarn_simInput_pyramidGeneralParameters_get(si)
    t.zarn_pyramidGeneralParameters_npyramidLevel_set(gp, nlevel)
    t.zarn_pyramidGeneralParameters_pyramidSimulationMode_set(gp, t.PYRAMID_SIM_HIERARCHICAL_USING_EXPANSION)
    t.zarn_pyramidGeneralParameters_kx_set(gp, ex.filled("int", [2] * nlevel))
    t.zarn_pyramidGeneralParameters_ky_set(gp, ex.filled("int", [2] * nlevel))
    t.zarn_pyramidGeneralParameters_kz_set(gp, ex.filled("int", [0] * nlevel))
    t.zarn_pyramidGeneralParameters_factorNneighboringNode_set(gp, ex.filled("double", [1.0] * (4 * nlevel + 1)))
    t.zarn_pyramidGeneralParameters_factorDistanceThreshold_set(gp, ex.filled("real", [1.0] * (4 * nlevel + 1)))
    t.zarn_pyramidGeneralParameters_factorMaxScanFraction_set(gp, ex.filled("double", [1.0] * (nlevel + 1)))
    pp = t.zarn_simInput_pyramidParameters_get(si)
    t.zarn_pyramidParameters_nlevel_set(pp, nlevel)
    t.zarn_pyramidParameters_pyramidType_set(pp, t.PYRAMID_CATEGORICAL_AUTO)
    t.zarn_allocate_and_set_pyramid_outputLevelFlag(pp, [0] * nlevel)


def realization(ti, nlevel, nthreads, nx=None, ny=None):
    """One unconditional nx x ny realization (NX x NY by default) on ti, with nlevel pyramid
    levels (0: single grid), 20 neighbours within 10 cells."""
    nx, ny = nx or NX, ny or NY
    ex.NX, ex.NY, ex.NREAL = nx, ny, 1
    no_data = np.full((ny, nx), t.ZARN_MISSING_VALUE)
    si = ex.build_input(ti, no_data, seed=SEED)
    try:
        snp = t.zarn_simInput_searchNeighborhoodParameters_get(si)
        t.zarn_searchNeighborhoodParameters_rx_set(snp, 10.0)
        t.zarn_searchNeighborhoodParameters_ry_set(snp, 10.0)
        t.zarn_set_int_vector_from_array(t.zarn_simInput_nneighboringNode_get(si), 0, [20])
        if nlevel > 0:
            add_pyramid(si, nlevel)
        return ex.simulate(si, nthreads, t.ZARNUpdateProgressMonitor0_ptr)[0]
    finally:
        t.ZARNFreeSimInput(si)
        t.free_ZARN_SIMINPUT(si)


def main():
    import matplotlib
    matplotlib.use("Agg")  # no display needed

    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    ti, ti_title = training_image()
    nthreads = os.cpu_count() or 1
    single = realization(ti, 0, nthreads)
    pyramid = realization(ti, NLEVEL, nthreads)
    panels = []
    for name, facies in ((ti_title, ti), ("single grid", single), ("pyramid, %d levels" % NLEVEL, pyramid)):
        bodies = ex.channel_bodies(facies)
        area = facies.size / float(NX * NY)
        print("%-24s channel %.2f, %d channel bodies, %.1f per %dx%d area"
              % (name, np.mean(facies == 1), bodies, bodies / area, NX, NY))
        ny, nx = facies.shape
        panels.append((facies, "%s, %d x %d\n%d channel bodies" % (name, nx, ny, bodies)))

    # the training image and both realizations at one cell size, so that their channels look alike
    draw = ex.pictures()
    fig, _ = draw.figure_at_one_scale([panels], 2, ex.COLOURS[:2], ex.FACIES[:2], dpi=120)
    picture = os.path.join(folder, "pyramid_example.png")
    fig.savefig(picture, dpi=120)
    print("picture written to", picture)


if __name__ == "__main__":
    main()
