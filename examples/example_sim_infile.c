/* A simulation run from a text input file: reads the file, loads the images, point sets and
   settings it names into a simulation input, validates the input and runs it with ZARNSim.
   The realizations and the report go to the files that the input names; every file name in
   the input is opened as written, relative to the working folder.
   Usage: example_sim_infile input_file
   examples/example_sim.in is the simulation of example_sim.c in this form. */
#include <stdio.h>

#include "core/zarn_core.h"
#include "siminput/zarn_siminput.h"
#include "entry/zarn_entry.h"

/* Says which step failed with which code; the value for main. */
static int failed(const char *step, int err) {
  fprintf(stderr, "%s failed: %s", step, ZARNGetErrorMessage(-err));
  return 1;
}

/* Reads the text input file and loads what it names into the freshly initialised input. */
static int load(const char *fileName, ZARN_SIMINPUT *in) {
  ZARN_SIMINPUTASCII ascii;
  int err;
  FILE *f = fopen(fileName, "r");
  if (f == NULL) return failed("opening the input file", -109);
  ZARNInitSimInputASCII(&ascii);
  err = ZARNReadSimInputASCII(&ascii, f);
  fclose(f);
  if (err != 0) {
    ZARNFreeSimInputASCII(&ascii);
    return failed("reading the input file", err);
  }
  err = ZARNSimInputASCIIToSimInput(&ascii, in);
  ZARNFreeSimInputASCII(&ascii);
  if (err != 0) return failed("loading the files named by the input", err);
  return 0;
}

/* What the loaded input holds. */
static void describe(const ZARN_SIMINPUT *in) {
  const ZARN_GRID *g = in->simImage->grid;
  int i, npoint = 0;
  for (i = 0; i < in->ndataPointSet; i++) npoint += in->dataPointSet[i].npoint;
  printf("simulation %s: %d x %d x %d grid, %d variable(s) (", in->simName, g->nx, g->ny, g->nz, in->nvar);
  for (i = 0; i < in->nvar; i++) printf(i ? ", %s" : "%s", in->simImage->varName[i]);
  printf(")\n  %d training image(s)", in->ntrainImage);
  for (i = 0; i < in->ntrainImage; i++) {
    if (in->simGridAsTiFlag[i]) printf(", the simulation grid");
    else printf(", %d x %d x %d", in->trainImage[i].grid->nx, in->trainImage[i].grid->ny, in->trainImage[i].grid->nz);
  }
  printf("\n  conditioning data: %d image(s), %d point set(s) of %d point(s) in all\n", in->ndataImage,
         in->ndataPointSet, npoint);
  printf("  %d realization(s), seed %d\n", in->nrealization, in->seed);
}

/* One line for an output file: its name, and whether it is there. */
static void listFile(const char *name, const char *what) {
  FILE *f = fopen(name, "r");
  printf("  %s%s%s\n", name, what, f != NULL ? "" : " (missing)");
  if (f != NULL) fclose(f);
}

/* The output files the run was asked for. */
static void listOutputs(const ZARN_SIMINPUT *in) {
  char name[ZARN_FILENAME_LENGTH + 32];
  int i, k = 0;
  switch (in->outputSimJob) {
    case OUTPUT_SIM_ONE_FILE_PER_REALIZATION:
      for (i = 0; i < in->nrealization; i++) {
        snprintf(name, sizeof name, "%s%s%05d%s", in->outputSimImageFileName[0], ZARN_X_SUFFIX_FOR_REALIZATION, i,
                 ZARN_EXTENSION_FOR_IMAGE_FILE);
        listFile(name, "");
      }
      break;
    case OUTPUT_SIM_ALL_IN_ONE_FILE:
      listFile(in->outputSimImageFileName[0], "");
      break;
    case OUTPUT_SIM_ONE_FILE_PER_VARIABLE:
      for (i = 0; i < in->nvar; i++)
        if (in->outputVarFlag[i]) listFile(in->outputSimImageFileName[k++], "");
      break;
    default:
      break;
  }
  if (in->outputReportFlag) listFile(in->outputReportFileName, " (report)");
}

int main(int argc, char **argv) {
  ZARN_SIMINPUT in;
  ZARN_SIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  int err, inputError = 0;

  if (argc != 2) {
    fputs("usage: example_sim_infile input_file\n", stderr);
    return 2;
  }
  ZARNInitSimInput(&in);
  if (load(argv[1], &in) != 0) {
    ZARNFreeSimInput(&in);
    return 1;
  }
  describe(&in);

  /* Validation completes the input and finds its errors before anything is written. */
  ZARNInitProgressMonitor(&pm);
  err = ZARNValidateSimInput(&in, &pm, ZARNUpdateProgressMonitor1, &inputError);
  if (err != 0 || inputError != 0) {
    ZARNFreeSimInput(&in);
    return failed("validating the input", err != 0 ? err : inputError);
  }

  ZARNInitSimOutput(&out);
  ZARNInitProgressMonitor(&pm);
  err = ZARNSim(&in, &out, &pm, ZARNUpdateProgressMonitor1);
  if (err == 0) {
    printf("done; the files of the run:\n");
    listOutputs(&in);
  }
  ZARNFreeSimOutput(&out);
  ZARNFreeSimInput(&in);
  return err != 0 ? failed("simulation", err) : 0;
}
