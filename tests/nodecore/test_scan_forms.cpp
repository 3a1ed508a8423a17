// The kernels leave the same realization, maps and report whichever form of the categorical
// scan runs (rows of byte codes, blocks of values in AVX-512 or AVX2 lanes, the serial loop):
// the suite reruns itself with ZARN_SCAN_LANES=scalar and =avx2 and compares the digests of
// a table of serial and OpenMP runs with its own.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "sim/omp_kernel_fixture.hpp"

using namespace omptest;

namespace {

// A 60 x 50 grid of 30 neighbours from a striped 80 x 80 image.
void stripes(Case &c) {
  c.f.setGrid({60, 50, 1}, 1, 30, 0.1, 0.5);
  c.f.addTrainingImage({80, 80, 1}, ztest::stripes(80, 80, 3));
  c.f.finish(8);
  c.maps();
}

// Lags scaled by 0.4: several neighbours round onto one lag.
void shrunk(Case &c) {
  stripes(c);
  c.f.in.homothetyUsage = 1;
  for (real &h : c.f.hValue) h = 0.4;
}

// Lags scaled by 1.7 and turned by 0.5 rad: rows of the event far apart.
void stretchedAndTurned(Case &c) {
  stripes(c);
  c.f.in.homothetyUsage = 1;
  c.f.in.rotationUsage = 1;
  for (real &h : c.f.hValue) h = 1.7;
  c.f.angleValue[0] = 0.5;
}

// A 20 x 18 x 8 grid from a 3-D image of four categories.
void threeD(Case &c) {
  c.f.setGrid({20, 18, 8}, 1, 24, 0.15, 0.6);
  std::mt19937 gen(5);
  std::vector<real> v(30 * 26 * 12);
  for (real &x : v) x = (real)(gen() % 4);
  c.f.addTrainingImage({30, 26, 12}, v);
  c.f.finish(3);
  c.maps();
}

const CaseBuild kCases[] = {
    {"stripes", stripes}, {"homothety 0.4", shrunk}, {"homothety 1.7, rotation", stretchedAndTurned}, {"3-D", threeD}};

uint64_t digestOf(const Outcome &o) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&](const void *p, size_t n) {
    for (size_t i = 0; i < n; i++) h = (h ^ ((const unsigned char *)p)[i]) * 1099511628211ull;
  };
  add(&o.code, sizeof o.code);
  add(o.bits.data(), o.bits.size() * sizeof(uint64_t));
  add(o.status.data(), o.status.size() * sizeof(int));
  for (const std::vector<real> *m : {&o.errorMap, &o.nodeMap, &o.indexMap}) add(m->data(), m->size() * sizeof(real));
  const std::string r = masked(o.report, true);
  add(r.data(), r.size());
  return h;
}

// Digests of every case run serially, node-parallel on 3 threads and scan-parallel on 4.
std::map<std::string, uint64_t> digests() {
  std::map<std::string, uint64_t> d;
  for (const CaseBuild &s : kCases) {
    Case c;
    s.build(c);
    const Outcome serial = runSerial(c, 21);
    EXPECT_EQ(0, serial.code) << s.name;
    d[std::string(s.name) + ", serial"] = digestOf(serial);
    d[std::string(s.name) + ", 3 threads"] = digestOf(runOmp(c, 21, 3));
    c.unilateral();
    d[std::string(s.name) + ", scan-parallel"] = digestOf(runOmp(c, 21, 4, c.f.sim.img.nxyzv));
  }
  return d;
}

const char *const kLine = "scan form digest|";

TEST(ScanForms, KernelsLeaveTheSameRunsInEveryForm) {
  const std::map<std::string, uint64_t> mine = digests();
  for (const auto &e : mine) printf("%s%s|%llx\n", kLine, e.first.c_str(), (unsigned long long)e.second);
  fflush(stdout);
  // a rerun in a form the environment sets only prints its digests
  if (getenv("ZARN_SCAN_LANES") != nullptr) return;
  // this executable's path: /proc/self/exe in the command would name the shell
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(len, 0);
  self[len] = '\0';
  for (const char *form : {"scalar", "avx2"}) {
    SCOPED_TRACE(form);
    const std::string cmd = std::string("ZARN_SCAN_LANES=") + form + " '" + std::string(self) +
                            "' --gtest_filter=ScanForms.KernelsLeaveTheSameRunsInEveryForm";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::map<std::string, uint64_t> theirs;
    char line[512];
    while (fgets(line, sizeof line, p) != nullptr) {
      const std::string s(line);
      if (s.compare(0, strlen(kLine), kLine) != 0) continue;
      const size_t bar = s.rfind('|');
      theirs[s.substr(strlen(kLine), bar - strlen(kLine))] = strtoull(s.c_str() + bar + 1, nullptr, 16);
    }
    EXPECT_EQ(0, pclose(p));
    EXPECT_EQ(mine, theirs);
  }
}

}  // namespace
