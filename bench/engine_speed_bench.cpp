// The engine's speed in one run, on the Strebelle training image (30 neighbours within 30 cells,
// threshold 0.05, scan fraction 0.25), each figure beside the load average of the machine:
//  * the serial kernel on a 200 x 200 unconditional categorical simulation, in nanoseconds per
//    scanned candidate, beside the minimal reference scan loop, which it compiles and runs in
//    the same run (the two alternate, each keeps its best), and beside the kernel's own serial
//    scan loop (the same kernel with ZARN_SCAN_LANES=scalar, run as a child process);
//  * the OpenMP entry point ZARNOMPSim with 1, 2, 4 and 8 threads on 200 x 200 with 4
//    realizations and on 400 x 400 with one: wall-clock seconds (best of the repeats), the
//    speed-up over one thread and whether every output equals the one-thread output (a thread
//    count beyond the runtime's thread limit or the processors is marked).
// Usage: engine_speed_bench [repeats] (default 3); skips when the shared data folder is absent.
// engine_speed_bench --omp SIDE REALIZATIONS THREADS runs one case of the entry point alone.
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_driver.hpp"
#include "bench/bench_image.hpp"
#include "tests/sim/driver_fixture.hpp"
#include "tests/sim/sim_kernel_fixture.hpp"

#ifndef ZARN_SHARED_DIR
#define ZARN_SHARED_DIR "../shared"
#endif

namespace {

const char *kTi = ZARN_SHARED_DIR "/data/ti_strebelle_250_250_1.dat";
const char *kReference = ZARN_SHARED_DIR "/bench/reference_scan.c";
const int kKernelGrid = 200, kNeighbours = 30, kRadius = 30;
const double kThreshold = 0.05, kFraction = 0.25;
const bench::DriverSearch kSearch = {kRadius, kNeighbours, kThreshold, kFraction};

// The three load averages, as one text.
std::string loadAverage() {
  char text[64] = "?";
  if (FILE *f = fopen("/proc/loadavg", "r")) {
    double a = 0, b = 0, c = 0;
    if (fscanf(f, "%lf %lf %lf", &a, &b, &c) == 3) snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    fclose(f);
  }
  return std::string("[load ") + text + "]";
}

// The value printed after `key` in text, or -1.
double numberAfter(const std::string &text, const std::string &key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1.0 : atof(text.c_str() + at + key.size());
}

// Output of a shell command, or an empty text.
std::string outputOf(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char line[512];
  while (fgets(line, sizeof line, p) != nullptr) out += line;
  pclose(p);
  return out;
}

// The reference loop, compiled into a private temporary folder removed on destruction.
struct ReferenceLoop {
  char dir[32] = "/tmp/zarn_refscanXXXXXX";
  std::string exe;
  bool built = false;

  ReferenceLoop() {
    if (mkdtemp(dir) == nullptr) return;
    exe = std::string(dir) + "/reference_scan";
    built = system(("cc -O2 -o '" + exe + "' '" + kReference + "' -lm").c_str()) == 0;
  }
  ~ReferenceLoop() {
    if (!exe.empty()) remove(exe.c_str());
    rmdir(dir);
  }
  ReferenceLoop(const ReferenceLoop &) = delete;
  ReferenceLoop &operator=(const ReferenceLoop &) = delete;
  // Runs the loop once: its nanoseconds per candidate (-1 on failure).
  double run() const {
    if (!built) return -1.0;
    char args[128];
    snprintf(args, sizeof args, " %d %d %d %.3f %.2f", kKernelGrid, kKernelGrid, kNeighbours, kThreshold, kFraction);
    return numberAfter(outputOf("'" + exe + "' '" + kTi + "'" + args), "candidates/node, ");
  }
};

// The serial kernel on the benchmark case, with the fixture of the kernel tests.
struct KernelCase {
  ztest::KernelFixture fx;
  explicit KernelCase(const ZARN_IMAGE &ti) {
    fx.setGrid({kKernelGrid, kKernelGrid, 1}, 1, kNeighbours, kThreshold, kFraction);
    const ZARN_GRID *g = ti.grid;
    fx.addTrainingImage({g->nx, g->ny, g->nz}, std::vector<real>(ti.var, ti.var + g->nxyz));
    fx.finish(kRadius);
  }
  // Runs one realization: its seconds of processor time (-1 on failure), scanned candidates and
  // a digest of its values and report lines (but for the time).
  double run(double *candidates, uint64_t *digest) {
    FILE *report = tmpfile();
    const clock_t t0 = clock();
    const int err = fx.run(1234, report);
    const double t = (double)(clock() - t0) / CLOCKS_PER_SEC;
    const std::string text = ztest::contentOf(report);
    fclose(report);
    if (err != 0) {
      printf("kernel returned %d\n", err);
      return -1.0;
    }
    *candidates = numberAfter(text, "#sim. nodes                                 :") *
                  numberAfter(text, "#scan it. Mean                              :");
    uint64_t h = 1469598103934665603ull;
    auto add = [&](const void *p, size_t n) {
      for (size_t i = 0; i < n; i++) h = (h ^ ((const unsigned char *)p)[i]) * 1099511628211ull;
    };
    const std::vector<real> v = fx.values();
    add(v.data(), v.size() * sizeof(real));
    size_t from = 0;
    while (from < text.size()) {
      size_t to = text.find('\n', from);
      if (to == std::string::npos) to = text.size();
      const std::string line = text.substr(from, to - from);
      if (line.find("time") == std::string::npos && line.find("Time") == std::string::npos) add(line.data(), line.size());
      from = to + 1;
    }
    *digest = h;
    return t;
  }
};

// Best nanoseconds per candidate of the kernel over the repeats, alternating with the
// reference loop when one is given (refNs: its best); digest: that of the realization.
double kernelNs(const ZARN_IMAGE &ti, int repeats, const ReferenceLoop *reference, double *refNs,
                uint64_t *digest) {
  KernelCase kc(ti);
  double best = -1.0;
  for (int r = 0; r < repeats; r++) {
    double candidates = 0.0;
    const double t = kc.run(&candidates, digest);
    if (t < 0.0) return -1.0;
    const double ns = 1e9 * t / candidates;
    if (best < 0.0 || ns < best) best = ns;
    if (reference != nullptr) {
      const double rn = reference->run();
      if (rn > 0.0 && (*refNs < 0.0 || rn < *refNs)) *refNs = rn;
    }
  }
  return best;
}

// One case of the OpenMP entry point: grid side, realizations.
struct OmpCase {
  int side, nreal;
};

// Runs ZARNOMPSim on case c with nth threads: wall-clock seconds (negative on failure) and the
// values of every realization.
double ompRun(const ZARN_IMAGE &ti, const OmpCase &c, int nth, std::vector<real> &values) {
  const int tnx = ti.grid->nx, tny = ti.grid->ny;
  ztest::DriverRun d(c.side, c.side, tnx, tny, c.nreal);
  ZARN_SIMINPUT &in = d.in();
  bench::setDriverCase(in, ti, kSearch);
  return bench::timedOmpSim(d, nth, c.nreal, values);
}

}  // namespace

int main(int argc, char **argv) {
  // a child run times the kernel alone, in the form its environment sets
  const bool kernelOnly = argc > 1 && strcmp(argv[1], "--kernel-only") == 0;
  const int repeats = argc > (kernelOnly ? 2 : 1) ? atoi(argv[kernelOnly ? 2 : 1]) : 3;
  ztest::OwnedImage ti;
  if (const int read = bench::readImageFile("engine_speed_bench: ", kTi, ti)) return read > 0 ? 0 : 1;
  if (argc == 5 && strcmp(argv[1], "--omp") == 0) {
    // one run of the entry point alone, for a profiler: --omp side realizations threads
    std::vector<real> values;
    const double t = ompRun(ti.img, OmpCase{atoi(argv[2]), atoi(argv[3])}, atoi(argv[4]), values);
    printf("ZARNOMPSim: %.3f s %s\n", t, loadAverage().c_str());
    return t < 0.0;
  }
  if (kernelOnly) {
    double none = -1.0;
    uint64_t digest = 0;
    const double ns = kernelNs(ti.img, repeats, nullptr, &none, &digest);
    printf("kernel ns/candidate: %.3f digest %llx\n", ns, (unsigned long long)digest);
    return 0;
  }
  const char *lanes = getenv("ZARN_SCAN_LANES");
  printf("Strebelle 250x250, %d neighbours, threshold %.2f, scan fraction %.2f; ZARN_SCAN_LANES=%s\n", kNeighbours,
         kThreshold, kFraction, lanes != nullptr ? lanes : "(unset)");

  // serial kernel against the reference loop and against its own serial scan loop
  bool allEqual = true;
  {
    const ReferenceLoop reference;
    double refNs = -1.0;
    uint64_t digest = 0;
    const double ns = kernelNs(ti.img, repeats, &reference, &refNs, &digest);
    if (ns < 0.0) return 1;
    const std::string load = loadAverage();
    const std::string scalar =
        outputOf("ZARN_SCAN_LANES=scalar '" + std::string(argv[0]) + "' --kernel-only " + std::to_string(repeats));
    const double scalarNs = numberAfter(scalar, "kernel ns/candidate: ");
    const bool same = scalar.find("digest ") != std::string::npos &&
                      strtoull(scalar.c_str() + scalar.find("digest ") + 7, nullptr, 16) == digest;
    allEqual = allEqual && same;
    printf("kernel %dx%d, 1 thread        : %7.2f ns/candidate %s\n", kKernelGrid, kKernelGrid, ns, load.c_str());
    if (scalarNs > 0.0)
      printf("kernel, serial scan loop      : %7.2f ns/candidate %s; realization and report equal: %s\n", scalarNs,
             loadAverage().c_str(), same ? "yes" : "NO");
    if (refNs > 0.0) {
      printf("reference loop                : %7.2f ns/candidate\n", refNs);
      printf("ratio kernel / reference      : %7.2f (goal <= 0.5)\n", ns / refNs);
    } else {
      printf("reference loop                : not built or not run\n");
    }
    if (scalarNs > 0.0) printf("ratio serial loop / reference : %7.2f\n", refNs > 0.0 ? scalarNs / refNs : -1.0);
  }

  // the OpenMP entry point
  for (const OmpCase &c : {OmpCase{200, 4}, OmpCase{400, 1}}) {
    std::vector<real> one;
    double t1 = -1.0;
    for (int nth : {1, 2, 4, 8}) {
      double best = -1.0;
      bool equal = true;
      for (int r = 0; r < repeats; r++) {
        std::vector<real> values;
        const double t = ompRun(ti.img, c, nth, values);
        if (t < 0.0) return 1;
        if (best < 0.0 || t < best) best = t;
        if (nth == 1 && r == 0) one = values;
        equal = equal && values == one;
      }
      if (nth == 1) t1 = best;
      allEqual = allEqual && equal;
      // a thread count the runtime or the processors cannot give is named beside the time
      char note[64] = "";
      if (nth > omp_get_thread_limit())
        snprintf(note, sizeof note, " [thread limit %d]", omp_get_thread_limit());
      else if (nth > omp_get_num_procs())
        snprintf(note, sizeof note, " [%d processors]", omp_get_num_procs());
      printf("ZARNOMPSim %dx%d, %d realization(s), %d thread(s): %6.3f s, speed-up %5.2fx (goal >= 6x at 8), "
             "output equal to 1 thread: %s %s%s\n",
             c.side, c.side, c.nreal, nth, best, t1 / best, equal ? "yes" : "NO", loadAverage().c_str(), note);
    }
  }
  return allEqual ? 0 : 1;
}
