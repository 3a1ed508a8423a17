/* A cross-section simulation run from a text input file: reads the file, loads the images,
   point sets and settings it names into a cross-section input, validates the input and runs it
   with ZARNXSim. The realizations, the section maps and the report go to the files that the
   input names; every file name in the input is opened as written, relative to the working
   folder.
   Usage: xsection_infile input_file
   examples/xsection_example.in is the run of examples/xsection_example.py in this form. */
#include <stdio.h>

#include "core/zarn_core.h"
#include "xsim/zarn_xsim.h"

/* Says which step failed with which code; the value for main. */
static int failed(const char *step, int err) {
  fprintf(stderr, "%s failed: %s", step, ZARNGetErrorMessage(-err));
  return 1;
}

/* Reads the text input file and loads what it names into the freshly initialised input. */
static int load(const char *fileName, ZARN_XSIMINPUT *in) {
  ZARN_XSIMINPUTASCII ascii;
  int err;
  FILE *f = fopen(fileName, "r");
  if (f == NULL) return failed("opening the input file", -109);
  ZARNInitXSimInputASCII(&ascii);
  err = ZARNReadXSimInputASCII(&ascii, f);
  fclose(f);
  if (err != 0) {
    ZARNFreeXSimInputASCII(&ascii);
    return failed("reading the input file", err);
  }
  err = ZARNXSimInputASCIIToXSimInput(&ascii, in);
  ZARNFreeXSimInputASCII(&ascii);
  if (err != 0) return failed("loading the files named by the input", err);
  return 0;
}

/* The sub-input of section type k (0 xy, 1 xz, 2 yz, 3 z, 4 y, 5 x). */
static const ZARN_XSUBSIMINPUT *subInput(const ZARN_XSIMINPUT *in, int k) {
  const ZARN_XSUBSIMINPUT *sub[6] = {in->XSubSimInput_xy, in->XSubSimInput_xz, in->XSubSimInput_yz,
                                     in->XSubSimInput_z,  in->XSubSimInput_y,  in->XSubSimInput_x};
  return sub[k];
}

/* What the loaded input holds. */
static void describe(const ZARN_XSIMINPUT *in) {
  static const char *const sectionName[6] = {"x-y planes", "x-z planes", "y-z planes",
                                             "z lines",    "y lines",    "x lines"};
  const ZARN_GRID *g = in->simImage->grid;
  int i, k, npoint = 0;
  for (i = 0; i < in->ndataPointSet; i++) npoint += in->dataPointSet[i].npoint;
  printf("cross-section simulation %s: %d x %d x %d grid, %d variable(s) (", in->simName, g->nx, g->ny, g->nz,
         in->nvar);
  for (i = 0; i < in->nvar; i++) printf(i ? ", %s" : "%s", in->simImage->varName[i]);
  printf(")\n");
  for (k = 0; k < 6; k++) {
    const ZARN_XSUBSIMINPUT *sub = subInput(in, k);
    if (sub == NULL) continue;
    printf("  %s: %d training image(s)", sectionName[k], sub->ntrainImage);
    for (i = 0; i < sub->ntrainImage; i++) {
      if (sub->simGridAsTiFlag[i]) printf(", the simulation grid");
      else printf(", %d x %d x %d", sub->trainImage[i].grid->nx, sub->trainImage[i].grid->ny,
                  sub->trainImage[i].grid->nz);
    }
    printf("\n");
  }
  printf("  conditioning data: %d image(s), %d point set(s) of %d point(s) in all\n", in->ndataImage,
         in->ndataPointSet, npoint);
  printf("  %d realization(s), seed %d\n", in->nrealization, in->seed);
}

/* One line for an output file: its name, and whether it is there. */
static void listFile(const char *name, const char *what) {
  FILE *f = fopen(name, "r");
  printf("  %s%s%s\n", name, what, f != NULL ? "" : " (missing)");
  if (f != NULL) fclose(f);
}

/* The realization files and the report the run was asked for. */
static void listOutputs(const ZARN_XSIMINPUT *in) {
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
  ZARN_XSIMINPUT in;
  ZARN_XSIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  int err, inputError = 0;

  if (argc != 2) {
    fputs("usage: xsection_infile input_file\n", stderr);
    return 2;
  }
  ZARNInitXSimInput(&in);
  if (load(argv[1], &in) != 0) {
    ZARNFreeXSimInput(&in);
    return 1;
  }
  describe(&in);

  /* Validation completes the input and finds its errors before anything is written. */
  ZARNInitProgressMonitor(&pm);
  err = ZARNValidateXSimInput(&in, &pm, ZARNUpdateProgressMonitor1, &inputError);
  if (err != 0 || inputError != 0) {
    ZARNFreeXSimInput(&in);
    return failed("validating the input", err != 0 ? err : inputError);
  }

  ZARNInitXSimOutput(&out);
  ZARNInitProgressMonitor(&pm);
  err = ZARNXSim(&in, &out, &pm, ZARNUpdateProgressMonitor1);
  if (err == 0) {
    printf("done; the files of the run:\n");
    listOutputs(&in);
  }
  ZARNFreeXSimOutput(&out);
  ZARNFreeXSimInput(&in);
  return err != 0 ? failed("simulation", err) : 0;
}
