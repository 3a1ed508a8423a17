// Times the serial simulation kernel on a 200 x 200 unconditional categorical simulation from
// the Strebelle training image (30 neighbours, threshold 0.05, scan fraction 0.25), beside
// the minimal reference scan loop, which it compiles and runs in the same run.
// Usage: sim_kernel_bench [repeats] (best of each side); skips when the shared data folder is
// absent.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/sim/sim_kernel_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const char *kReference = ZARN_SHARED_DIR "/bench/reference_scan.c";
const int kGrid = 200, kNeighbours = 30, kRadius = 30;
const double kThreshold = 0.05, kFraction = 0.25;

bool readable(const char *path) {
  FILE *f = fopen(path, "r");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

// The value printed after `key` in text, or -1.
double numberAfter(const std::string &text, const std::string &key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1.0 : atof(text.c_str() + at + key.size());
}

// The reference loop, compiled into a private temporary folder removed on destruction.
struct ReferenceLoop {
  char dir[32] = "/tmp/zarn_refscanXXXXXX";
  std::string exe;
  bool built = false;

  ReferenceLoop() {
    if (mkdtemp(dir) == nullptr) return;
    exe = std::string(dir) + "/reference_scan";
    const std::string build = "cc -O2 -o '" + exe + "' '" + kReference + "' -lm";
    built = system(build.c_str()) == 0;
  }
  ~ReferenceLoop() {
    if (!exe.empty()) remove(exe.c_str());
    rmdir(dir);
  }
  // Runs the loop once: its nanoseconds per candidate (-1 on failure) and its output line.
  double run(std::string *out) const {
    if (!built) return -1.0;
    char args[128];
    snprintf(args, sizeof args, " %d %d %d %.3f %.2f", kGrid, kGrid, kNeighbours, kThreshold, kFraction);
    const std::string cmd = "'" + exe + "' '" + kTi + "'" + args;
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return -1.0;
    char line[512];
    out->clear();
    while (fgets(line, sizeof line, p) != nullptr) *out += line;
    pclose(p);
    const size_t at = out->rfind("candidates/node, ");
    return at == std::string::npos ? -1.0 : atof(out->c_str() + at + strlen("candidates/node, "));
  }
};

}  // namespace

int main(int argc, char **argv) {
  const int repeats = argc > 1 ? atoi(argv[1]) : 3;
  if (!readable(kTi) || !readable(kReference)) {
    printf("sim_kernel_bench: %s or %s not found, skipped\n", kTi, kReference);
    return 0;
  }
  ztest::OwnedImage tiImage;
  FILE *f = fopen(kTi, "r");
  const int rc = ZARNReadImage(&tiImage.img, 0, f);
  fclose(f);
  if (rc != 0) {
    printf("sim_kernel_bench: cannot read %s (%d)\n", kTi, rc);
    return 1;
  }
  ztest::KernelFixture fx;
  fx.setGrid({kGrid, kGrid, 1}, 1, kNeighbours, kThreshold, kFraction);
  const ZARN_GRID *g = tiImage.img.grid;
  fx.addTrainingImage({g->nx, g->ny, g->nz}, std::vector<real>(tiImage.img.var, tiImage.img.var + g->nxyz));
  fx.finish(kRadius);

  // the two sides alternate, so that both meet the same load; each keeps its best run
  const ReferenceLoop reference;
  double bestSeconds = 1e30, candidates = 0.0, refNs = -1.0;
  std::string refOut;
  for (int r = 0; r < repeats; r++) {
    FILE *report = tmpfile();
    const clock_t t0 = clock();
    const int err = fx.run(1234, report);
    const double t = (double)(clock() - t0) / CLOCKS_PER_SEC;
    const std::string text = ztest::contentOf(report);
    fclose(report);
    if (err != 0) {
      printf("kernel returned %d\n", err);
      return 1;
    }
    const double nsim = numberAfter(text, "#sim. nodes                                 :");
    const double mean = numberAfter(text, "#scan it. Mean                              :");
    if (t < bestSeconds) {
      bestSeconds = t;
      candidates = nsim * mean;
    }
    std::string out;
    const double ns = reference.run(&out);
    if (ns > 0.0 && (refNs < 0.0 || ns < refNs)) {
      refNs = ns;
      refOut = out;
    }
  }
  const int n = kGrid * kGrid;
  const double kernelNs = 1e9 * bestSeconds / candidates;
  printf("libzarn kernel : %dx%d neighbours=%d threshold=%.3f fraction=%.2f: %.3f s, %.0f nodes/s, %.1f "
         "candidates/node, %.1f ns/candidate\n",
         kGrid, kGrid, kNeighbours, kThreshold, kFraction, bestSeconds, n / bestSeconds, candidates / n, kernelNs);
  if (refNs > 0.0) {
    printf("reference loop : %s", refOut.c_str());
    printf("ratio kernel / reference ns per candidate: %.2f (goal <= 1.25)\n", kernelNs / refNs);
  } else {
    printf("reference loop : not built or not run\n");
  }
  return 0;
}
