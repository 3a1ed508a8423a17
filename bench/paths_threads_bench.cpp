// Times every OpenMP path builder and the OpenMP weighted shuffle at about 10^3 and 10^5 path
// entries with 1 and 8 threads, while a child process keeps 8 other threads busy, and prints
// the ratio of the 8-thread time to the 1-thread time (goal: never above 1.2).
// Usage: paths_threads_bench [repeats] (default 1; runs under half a second take 20 at least)
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bench/bench_common.hpp"
#include "neighbourhood/zarn_neighbourhood.h"

namespace {

// Child process spinning 8 threads of floating-point work until the parent ends it.
pid_t startBusyLoad() {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
    threads.emplace_back([t] {
      volatile double x = 1.0 + t;
      for (;;) x = x * 1.0000001 + 1e-9;
    });
  for (std::thread &th : threads) th.join();
  _exit(0);
}

struct Builder {
  const char *name;
  bool vector, sum, pdf;
};

const Builder kBuilders[] = {
    {"PathDistancePdfRandom", false, false, true},
    {"PathDistanceSortRandom", false, false, false},
    {"PathDistanceSumPdfRandom", false, true, true},
    {"PathDistanceSumSortRandom", false, true, false},
    {"VectorPathDistancePdfRandom", true, false, true},
    {"VectorPathDistanceSortRandom", true, false, false},
    {"VectorPathDistanceSumPdfRandom", true, true, true},
    {"VectorPathDistanceSumSortRandom", true, true, false},
};

int callBuilder(const Builder &b, int n, int *path, int *status, int nx, int ny, int nz,
                ZARN_RANDCONTEXT *ctx, int nth) {
  const real s = 1.0, strength = 0.5, pw = 2.0;
  if (b.vector) {
    if (b.sum)
      return b.pdf ? ZARNOMPVectorPathDistanceSumPdfRandom(n, path, status, nx, ny, nz, 1, s, s, s, pw,
                                                           strength, ctx, nth)
                   : ZARNOMPVectorPathDistanceSumSortRandom(n, path, status, nx, ny, nz, 1, s, s, s, pw,
                                                            strength, ctx, nth);
    return b.pdf ? ZARNOMPVectorPathDistancePdfRandom(n, path, status, nx, ny, nz, 1, s, s, s, strength, ctx, nth)
                 : ZARNOMPVectorPathDistanceSortRandom(n, path, status, nx, ny, nz, 1, s, s, s, strength, ctx, nth);
  }
  if (b.sum)
    return b.pdf ? ZARNOMPPathDistanceSumPdfRandom(n, path, status, nx, ny, nz, 1, s, s, s, pw, strength, ctx, nth)
                 : ZARNOMPPathDistanceSumSortRandom(n, path, status, nx, ny, nz, 1, s, s, s, pw, strength, ctx,
                                                    nth);
  return b.pdf ? ZARNOMPPathDistancePdfRandom(n, path, status, nx, ny, nz, 1, s, s, s, strength, ctx, nth)
               : ZARNOMPPathDistanceSortRandom(n, path, status, nx, ny, nz, 1, s, s, s, strength, ctx, nth);
}

// One row: best times with 1 and with 8 threads of run(nth), the two forms taking turns so
// that both meet the same load, and their ratio. Runs under half a second are repeated twenty
// times at least.
template <class Run>
bool row(const char *name, int n, int repeat, Run run) {
  double t1 = bench::best(1, [&] { run(1); });
  double t8 = bench::best(1, [&] { run(8); });
  const int more = (t1 < 0.5 && repeat < 20 ? 20 : repeat) - 1;
  for (int r = 0; r < more; r++) {
    const double a = bench::best(1, [&] { run(1); });
    const double b = bench::best(1, [&] { run(8); });
    if (a < t1) t1 = a;
    if (b < t8) t8 = b;
  }
  const double ratio = t8 / t1;
  printf("%-34s %7d  1 thread %9.5f s  8 threads %9.5f s  ratio %5.2f%s\n", name, n, t1, t8, ratio,
         ratio > 1.2 ? "  ABOVE 1.2" : "");
  fflush(stdout);
  return ratio <= 1.2;
}

bool benchSize(int nx, int ny, int nz, int repeat) {
  const int nxyz = nx * ny * nz;
  std::vector<int> status(nxyz, 1);
  ZARN_RANDCONTEXT ctx;
  ZARNInitRandContext(&ctx);
  ZARNDoubleRand(5, &ctx);
  for (int k = 0; k < nxyz / 100; k++) status[ZARNIntRand(0, nxyz, &ctx)] = 0;  // about 1 %
  std::vector<int> base;
  for (int k = 0; k < nxyz; k++)
    if (status[k] != 0) base.push_back(k);
  const int n = (int)base.size();
  bool ok = true;
  for (const Builder &b : kBuilders)
    ok &= row(b.name, n, repeat, [&](int nth) {
      std::vector<int> path = base;
      ZARNDoubleRand(7, &ctx);
      if (callBuilder(b, n, path.data(), status.data(), nx, ny, nz, &ctx, nth) != 0) abort();
    });
  ok &= row("RandomizeWeightedListOfInt", n, repeat, [&](int nth) {
    std::vector<int> list = base;
    std::vector<real> cum(n + 1);
    cum[0] = 0.0;
    for (int k = 0; k < n; k++) cum[k + 1] = cum[k] + 1.0 + (k % 7);
    ZARNDoubleRand(7, &ctx);
    if (ZARNOMPRandomizeWeightedListOfInt(n, list.data(), cum.data(), &ctx, nth) != 0) abort();
  });
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  const int repeatLarge = argc > 1 ? atoi(argv[1]) : 1;
  // The busy load starts before this process opens any thread.
  const pid_t busy = startBusyLoad();
  if (busy < 0) {
    perror("fork");
    return 1;
  }
  printf("-- beside a busy 8-thread process (pid %d); best of the repeats\n", (int)busy);
  bool ok = benchSize(10, 10, 10, 20);
  ok &= benchSize(100, 100, 10, repeatLarge < 1 ? 1 : repeatLarge);
  kill(busy, SIGKILL);
  waitpid(busy, nullptr, 0);
  printf("%s\n", ok ? "every 8-thread time within 1.2 x the 1-thread time" : "some 8-thread time above 1.2 x");
  return 0;
}
