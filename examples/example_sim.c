/* A multiple-point simulation from end to end: draws a training image of meandering channels
   with levees, takes a few wells through it as conditioning data, simulates three
   realizations on a 100 x 100 grid, writes them as image files (the first one also as a PGM
   picture, its rows reversed so that a viewer shows y upwards), and prints a summary of the
   run's report. The training image and the wells are written too (example_sim_ti.gslib,
   example_sim_wells.gslib), so that the same simulation
   runs from the text input file examples/example_sim.in (see example_sim_infile.c).
   Usage: example_sim [output folder] (default: the current folder). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/zarn_core.h"
#include "entry/zarn_entry.h"

#define TI_N 150
#define SIM_N 100
#define NREAL 3
#define NCLASS 3

static const char *const className[NCLASS] = {"floodplain", "channel", "levee"};

/* n zeroed elements of size bytes from ZARNMalloc, owned by the input record. */
static void *cleared(size_t n, size_t size) {
  int err;
  void *p = ZARNMalloc(n, size, &err);
  if (err) {
    fputs(ZARNGetErrorMessage(-err), stderr);
    exit(1);
  }
  memset(p, 0, n * size);
  return p;
}

static char *copyOf(const char *s) {
  char *p = (char *)cleared(strlen(s) + 1, 1);
  strcpy(p, s);
  return p;
}

/* One 2-D image record of one variable, every value missing. */
static void makeImage(ZARN_IMAGE *img, int nx, int ny, const char *name) {
  int i, err;
  ZARNInitImage(img);
  err = ZARNMallocImage(img, nx * ny, 1);
  if (err) {
    fputs(ZARNGetErrorMessage(-err), stderr);
    exit(1);
  }
  img->grid->nx = nx;
  img->grid->ny = ny;
  img->grid->nz = 1;
  img->grid->sx = img->grid->sy = img->grid->sz = 1.0;
  img->grid->nxy = img->grid->nxyz = nx * ny;
  img->nvar = 1;
  img->nxyzv = nx * ny;
  snprintf(img->varName[0], ZARN_VARNAME_LENGTH, "%s", name);
  for (i = 0; i < nx * ny; i++) img->var[i] = ZARN_MISSING_VALUE;
}

/* Channels of width 5 crossing the image along x, each with a levee of width 2 above it. */
static void drawChannels(ZARN_IMAGE *ti) {
  const double pi = 3.14159265358979323846;
  int c, x, y;
  for (x = 0; x < TI_N * TI_N; x++) ti->var[x] = 0.0;
  for (c = 0; c * 18 < TI_N + 18; c++) {
    double y0 = c * 18 + 4.0, amp = 3.0 + c % 3, wave = 30.0 + 8.0 * (c % 4), phase = 1.7 * c;
    for (x = 0; x < TI_N; x++) {
      double yc = y0 + amp * sin(2.0 * pi * x / wave + phase);
      for (y = 0; y < TI_N; y++) {
        double d = y - yc;
        real *v = &ti->var[x + TI_N * y];
        if (d >= -2.5 && d < 2.5) *v = 1.0;
        else if (d >= 2.5 && d < 4.5 && *v == 0.0) *v = 2.0;
      }
    }
  }
}

/* Three vertical wells through the grid, read from a shifted window of the training image. */
static void makeWells(ZARN_POINTSET *ps, const ZARN_IMAGE *ti) {
  const int wellX[3] = {15, 50, 85};
  int w, y, k = 0, err;
  ZARNInitPointSet(ps);
  err = ZARNMallocPointSet(ps, 3 * 25, 1);
  if (err) {
    fputs(ZARNGetErrorMessage(-err), stderr);
    exit(1);
  }
  ps->npoint = 3 * 25;
  ps->nvar = 1;
  strcpy(ps->varName[0], "facies");
  for (w = 0; w < 3; w++)
    for (y = 0; y < SIM_N; y += 4) {
      ps->x[k] = wellX[w] + 0.5;
      ps->y[k] = y + 0.5;
      ps->z[k] = 0.5;
      ps->var[k] = ti->var[(wellX[w] + 20) + TI_N * (y + 20)];
      k++;
    }
}

/* A complete input: categorical variable "facies", 30 neighbours within 20 cells, threshold
   0.05, a quarter of the training image scanned at most, one file per realization. */
static void fillInput(ZARN_SIMINPUT *in, const char *folder) {
  char path[ZARN_FILENAME_LENGTH];
  int err;
  ZARNInitSimInput(in);
  in->simName = copyOf("example_sim");
  in->simImage = (ZARN_IMAGE *)cleared(1, sizeof(ZARN_IMAGE));
  makeImage(in->simImage, SIM_N, SIM_N, "facies");
  in->nvar = 1;
  in->outputVarFlag = (BOOLEAN *)cleared(1, sizeof(BOOLEAN));
  in->outputVarFlag[0] = TRUE;
  in->formatStringVar = (char **)ZARNMallocArray2D(1, 32, 1, &err);
  strcpy(in->formatStringVar[0], "%d");
  in->outputSimJob = OUTPUT_SIM_ONE_FILE_PER_REALIZATION;
  in->outputSimImageFileName = (char **)ZARNMallocArray2D(1, ZARN_FILENAME_LENGTH, 1, &err);
  snprintf(in->outputSimImageFileName[0], ZARN_FILENAME_LENGTH, "%s/example_sim", folder);
  in->outputReportFlag = TRUE;
  snprintf(path, sizeof path, "%s/example_sim_report.txt", folder);
  in->outputReportFileName = copyOf(path);

  in->ntrainImage = 1;
  in->simGridAsTiFlag = (BOOLEAN *)cleared(1, sizeof(BOOLEAN));
  in->trainImage = (ZARN_IMAGE *)cleared(1, sizeof(ZARN_IMAGE));
  makeImage(&in->trainImage[0], TI_N, TI_N, "facies");
  drawChannels(&in->trainImage[0]);
  in->ndataPointSet = 1;
  in->dataPointSet = (ZARN_POINTSET *)cleared(1, sizeof(ZARN_POINTSET));
  makeWells(&in->dataPointSet[0], &in->trainImage[0]);

  in->normalizingType = NORMALIZING_LINEAR;
  in->searchNeighborhoodParameters =
      (ZARN_SEARCHNEIGHBORHOODPARAMETERS *)cleared(1, sizeof(ZARN_SEARCHNEIGHBORHOODPARAMETERS));
  ZARNInitSearchNeighborhoodParameters(in->searchNeighborhoodParameters);
  in->searchNeighborhoodParameters->radiusMode = SEARCHNEIGHBORHOOD_RADIUS_MANUAL;
  in->searchNeighborhoodParameters->rx = 20.0;
  in->searchNeighborhoodParameters->ry = 20.0;
  in->searchNeighborhoodParameters->anisotropyRatioMode = SEARCHNEIGHBORHOOD_ANISOTROPY_RATIO_ONE;
  in->nneighboringNode = (int *)cleared(1, sizeof(int));
  in->nneighboringNode[0] = 30;
  in->maxPropInequalityNode = (double *)cleared(1, sizeof(double));
  in->neighboringNodeDensity = (double *)cleared(1, sizeof(double));
  in->neighboringNodeDensity[0] = 1.0;
  in->rescalingMode = (ZARN_RESCALINGMODE *)cleared(1, sizeof(ZARN_RESCALINGMODE));
  in->rescalingTargetMin = (real *)cleared(1, sizeof(real));
  in->rescalingTargetMax = (real *)cleared(1, sizeof(real));
  in->rescalingTargetMean = (real *)cleared(1, sizeof(real));
  in->rescalingTargetLength = (real *)cleared(1, sizeof(real));
  in->relativeDistanceFlag = (BOOLEAN *)cleared(1, sizeof(BOOLEAN));
  in->distanceType = (int *)cleared(1, sizeof(int)); /* 0: categorical */
  in->powerLpDistance = (double *)cleared(1, sizeof(double));
  in->powerLpDistance[0] = 1.0;
  in->powerLpDistanceInv = (double *)cleared(1, sizeof(double));
  in->powerLpDistanceInv[0] = 1.0;
  in->conditioningWeightFactor = (real *)cleared(1, sizeof(real));
  in->conditioningWeightFactor[0] = 1.0;
  in->simAndPathParameters = (ZARN_SIMANDPATHPARAMETERS *)cleared(1, sizeof(ZARN_SIMANDPATHPARAMETERS));
  ZARNInitSimAndPathParameters(in->simAndPathParameters);
  in->distanceThreshold = (real *)cleared(1, sizeof(real));
  in->distanceThreshold[0] = 0.05;
  in->softProbability = (ZARN_SOFTPROBABILITY *)cleared(1, sizeof(ZARN_SOFTPROBABILITY));
  ZARNInitSoftProbability(in->softProbability);
  in->connectivity = (ZARN_CONNECTIVITY *)cleared(1, sizeof(ZARN_CONNECTIVITY));
  ZARNInitConnectivity(in->connectivity);
  in->blockData = (ZARN_BLOCKDATA *)cleared(1, sizeof(ZARN_BLOCKDATA));
  ZARNInitBlockData(in->blockData);
  in->maxScanFraction = (double *)cleared(1, sizeof(double));
  in->maxScanFraction[0] = 0.25;
  in->pyramidGeneralParameters =
      (ZARN_PYRAMIDGENERALPARAMETERS *)cleared(1, sizeof(ZARN_PYRAMIDGENERALPARAMETERS));
  ZARNInitPyramidGeneralParameters(in->pyramidGeneralParameters);
  in->pyramidParameters = (ZARN_PYRAMIDPARAMETERS *)cleared(1, sizeof(ZARN_PYRAMIDPARAMETERS));
  ZARNInitPyramidParameters(in->pyramidParameters);
  in->seed = 2024;
  in->seedIncrement = 1;
  in->nrealization = NREAL;
}

/* Closes a file that was written, keeping the first error of the writing. */
static int closeWritten(FILE *f, int err) {
  if (fclose(f) != 0 && err == 0) err = -1039;
  return err;
}

/* The training image (grid text) and the wells (point-set text) in the folder. */
static int writeInputFiles(ZARN_SIMINPUT *in, const char *folder) {
  char path[ZARN_FILENAME_LENGTH];
  FILE *f;
  int err;
  snprintf(path, sizeof path, "%s/example_sim_ti.gslib", folder);
  if ((f = fopen(path, "w")) == NULL) return -110;
  err = closeWritten(f, ZARNWriteImage(&in->trainImage[0], "%d", 0, f));
  if (err != 0) return err;
  snprintf(path, sizeof path, "%s/example_sim_wells.gslib", folder);
  if ((f = fopen(path, "w")) == NULL) return -110;
  return closeWritten(f, ZARNWritePointSet(&in->dataPointSet[0], "%.10g", "%d", f));
}

/* Realization 0 of the output as a grey-level PGM picture: one grey per class, y upwards. */
static int writePicture(const ZARN_IMAGE *out, const char *path) {
  ZARN_IMAGE pic;
  FILE *f;
  int x, y, err;
  makeImage(&pic, SIM_N, SIM_N, "facies");
  /* A PGM file's first row is y = 0, which a viewer draws at the top: the rows go in reversed so
     that the picture stands as the printed map and the PNG pictures do. */
  for (y = 0; y < SIM_N; y++)
    for (x = 0; x < SIM_N; x++) pic.var[x + SIM_N * (SIM_N - 1 - y)] = 127.0 * out->var[x + SIM_N * y];
  f = fopen(path, "w");
  if (f == NULL) {
    ZARNFreeImage(&pic);
    return -110;
  }
  err = closeWritten(f, ZARNWriteImage(&pic, "%d", 2, f));
  ZARNFreeImage(&pic);
  return err;
}

/* The report lines worth a glance: data, processor times and warnings. */
static void printReportSummary(const char *path) {
  char line[512];
  int closing = 0;
  FILE *f = fopen(path, "r");
  if (f == NULL) return;
  while (fgets(line, sizeof line, f) != NULL) {
    if (strstr(line, "CPU time (sec) for all realizations") != NULL) closing = 1;
    if (closing || strstr(line, "Dimension of") != NULL || strstr(line, "hard data value") != NULL ||
        strstr(line, "CPU time (sec) for realization") != NULL)
      fputs(line, stdout);
  }
  fclose(f);
}

/* Class proportions of n values. */
static void proportions(const real *v, int n, double *p) {
  int i, c;
  for (c = 0; c < NCLASS; c++) p[c] = 0.0;
  for (i = 0; i < n; i++) p[(int)v[i]] += 1.0 / n;
}

int main(int argc, char **argv) {
  const char *folder = argc > 1 ? argv[1] : ".";
  char path[ZARN_FILENAME_LENGTH];
  ZARN_SIMINPUT in;
  ZARN_SIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  double pti[NCLASS], preal[NCLASS];
  int err, r, c, x, y;

  fillInput(&in, folder);
  err = writeInputFiles(&in, folder);
  if (err != 0) {
    fprintf(stderr, "training image and wells not written: %s", ZARNGetErrorMessage(-err));
    ZARNFreeSimInput(&in);
    return 1;
  }
  proportions(in.trainImage[0].var, TI_N * TI_N, pti);
  ZARNInitSimOutput(&out);
  ZARNInitProgressMonitor(&pm);
  err = ZARNSim(&in, &out, &pm, ZARNUpdateProgressMonitor0);
  if (err != 0) {
    fprintf(stderr, "simulation failed: %s", err < 0 ? ZARNGetErrorMessage(-err) : "stopped by the callback\n");
    ZARNFreeSimOutput(&out);
    ZARNFreeSimInput(&in);
    return 1;
  }
  snprintf(path, sizeof path, "%s/example_sim_real00000.pgm", folder);
  err = writePicture(out.outputSimImage, path);
  if (err != 0) fprintf(stderr, "picture not written: %s", ZARNGetErrorMessage(-err));

  snprintf(path, sizeof path, "%s/example_sim_report.txt", folder);
  printReportSummary(path);
  printf("\nclass proportions        ");
  for (c = 0; c < NCLASS; c++) printf("%12s", className[c]);
  printf("\ntraining image           ");
  for (c = 0; c < NCLASS; c++) printf("%12.3f", pti[c]);
  for (r = 0; r < out.nreal; r++) {
    proportions(out.outputSimImage->var + (size_t)r * SIM_N * SIM_N, SIM_N * SIM_N, preal);
    printf("\n%-25s", out.outputSimImage->varName[r]);
    for (c = 0; c < NCLASS; c++) printf("%12.3f", preal[c]);
  }
  printf("\n\nrealization 0, one character per 2 x 4 cells (. floodplain, # channel, + levee):\n");
  for (y = SIM_N - 4; y >= 0; y -= 4) {
    for (x = 0; x < SIM_N; x += 2) putchar(".#+"[(int)out.outputSimImage->var[x + SIM_N * y]]);
    putchar('\n');
  }
  printf("\nfiles in %s: example_sim_real0000[0-%d].gslib, example_sim_real00000.pgm, example_sim_report.txt,\n"
         "  and the inputs of examples/example_sim.in: example_sim_ti.gslib, example_sim_wells.gslib\n",
         folder, NREAL - 1);
  ZARNFreeSimOutput(&out);
  ZARNFreeSimInput(&in);
  return err != 0;
}
