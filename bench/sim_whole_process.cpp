// One whole simulation process, as a user runs it: reads a text input file, loads the training
// image and the other files it names, and runs ZARNOMPSim with the given thread count, which
// writes the realizations and the report that the input asks for. Prints the library it ran on,
// then the wall-clock seconds of the loading and of the simulation call.
// Usage: sim_whole_process INPUT_FILE THREADS (bench/threads_whole_process.py drives it).
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "core/zarn_core.h"
#include "entry/zarn_entry.h"
#include "siminput/zarn_siminput.h"

namespace {

double seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

int quiet(ZARN_PROGRESSMONITOR *) { return 0; }

// The text input file loaded into in: 0, or the code of the step that failed.
int loadInput(const char *fileName, ZARN_SIMINPUT *in) {
  FILE *f = fopen(fileName, "r");
  if (f == nullptr) return -109;
  ZARN_SIMINPUTASCII ascii;
  ZARNInitSimInputASCII(&ascii);
  int err = ZARNReadSimInputASCII(&ascii, f);
  fclose(f);
  if (err == 0) err = ZARNSimInputASCIIToSimInput(&ascii, in);
  ZARNFreeSimInputASCII(&ascii);
  return err;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: sim_whole_process INPUT_FILE THREADS\n", stderr);
    return 2;
  }
  Dl_info info;
  if (dladdr((void *)&ZARNOMPSim, &info) != 0 && info.dli_fname != nullptr) printf("library %s\n", info.dli_fname);
  const double t0 = seconds();
  ZARN_SIMINPUT in;
  ZARNInitSimInput(&in);
  int err = loadInput(argv[1], &in);
  const double t1 = seconds();
  if (err != 0) {
    printf("loading %s failed (%d)\n", argv[1], err);
    ZARNFreeSimInput(&in);
    return 1;
  }
  ZARN_SIMOUTPUT out;
  ZARN_PROGRESSMONITOR pm;
  ZARNInitSimOutput(&out);
  ZARNInitProgressMonitor(&pm);
  err = ZARNOMPSim(&in, &out, &pm, quiet, atoi(argv[2]));
  const double t2 = seconds();
  ZARNFreeSimOutput(&out);
  ZARNFreeSimInput(&in);
  if (err != 0) {
    printf("ZARNOMPSim returned %d\n", err);
    return 1;
  }
  printf("load %.4f s\nsim %.4f s\n", t1 - t0, t2 - t1);
  return 0;
}
