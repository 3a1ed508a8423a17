// The published training images of ../shared/data: time to read each one, and the approximate
// variogram ranges, serial and with 8 threads (the two must agree). Skips when the folder is
// absent, as in a clone of the project on its own.
#include <stdio.h>

#include <string>

#include "analysis/zarn_analysis.h"
#include "bench/bench_common.hpp"

int main() {
  const char *files[] = {"ti_strebelle_250_250_1.dat", "ti_bangladesh_768_243_1.dat", "ti_cb_6x6_40_40_40.dat"};
  const std::string dir = ZARN_SHARED_DATA_DIR;
  FILE *probe = fopen((dir + "/" + files[0]).c_str(), "r");
  if (probe == nullptr) {
    printf("training_images_bench: skipped, no training images in %s\n", dir.c_str());
    return 0;
  }
  fclose(probe);
  int failures = 0;
  for (const char *name : files) {
    const std::string path = dir + "/" + name;
    ZARN_IMAGE img;
    ZARNInitImage(&img);
    int err = 0;
    const double tRead = bench::best(3, [&] {
      FILE *f = fopen(path.c_str(), "r");
      ZARNFreeImage(&img);
      err = f ? ZARNReadImage(&img, 0, f) : -109;
      if (f) fclose(f);
    });
    if (err) {
      printf("%-30s read error %d\n", name, err);
      failures++;
      continue;
    }
    const ZARN_GRID *g = img.grid;
    real s[3], t[3];
    int es = 0, et = 0;
    const double tSerial = bench::best(3, [&] {
      es = ZARNComputeVariogramRangeApprox(g->nx, g->ny, g->nz, img.var, 0.05, &s[0], &s[1], &s[2]);
    });
    const double tThreads = bench::best(3, [&] {
      et = ZARNOMPComputeVariogramRangeApprox(g->nx, g->ny, g->nz, img.var, 0.05, &t[0], &t[1], &t[2], 8);
    });
    const bool same = es == 0 && et == 0 && s[0] == t[0] && s[1] == t[1] && s[2] == t[2];
    failures += !same;
    printf("%-30s read %7.3f s  ranges %g %g %g  serial %7.3f s  8 threads %7.3f s  %s\n", name, tRead, s[0],
           s[1], s[2], tSerial, tThreads, same ? "same" : "DIFFERENT");
    ZARNFreeImage(&img);
  }
  return failures ? 1 : 0;
}
