// The serial kernel on hand-built fixtures: reproducibility, outputs, errors, post-processing
// and the statistics report.
#include <gtest/gtest.h>
#include <limits.h>

#include <sstream>
#include <string>
#include <vector>

#include "nodecore/node_core.hpp"
#include "sim_kernel_fixture.hpp"

using ztest::GridShape;
using ztest::KernelFixture;

namespace {

// A 12 x 12 empty grid simulated from a 20 x 20 striped image.
void stripedCase(KernelFixture &f, double frac = 0.5) {
  f.setGrid({12, 12, 1}, 1, 6, 0.25, frac);
  f.addTrainingImage({20, 20, 1}, ztest::stripes(20, 20, 3));
  f.finish(3);
}

TEST(SimKernel, SameSeedSameRealizationOtherSeedDiffers) {
  KernelFixture f;
  stripedCase(f);
  ASSERT_EQ(f.run(17), 0);
  const std::vector<real> a = f.values();
  ASSERT_EQ(f.run(17), 0);
  const std::vector<real> b = f.values();
  ASSERT_EQ(f.run(18), 0);
  const std::vector<real> c = f.values();
  for (size_t k = 0; k < a.size(); k++) {
    ASSERT_TRUE(a[k] == 0.0 || a[k] == 1.0) << k;
    ASSERT_EQ(ztest::bitsOf(a[k]), ztest::bitsOf(b[k])) << k;
  }
  EXPECT_NE(a, c);
}

// The maps hold, per simulated node, the image and node whose value was pasted.
TEST(SimKernel, OutputMapsPointAtThePastedValue) {
  KernelFixture f;
  f.setGrid({9, 7, 1}, 1, 6, 0.25, 0.3);
  f.addTrainingImage({15, 15, 1}, ztest::noise(225, 3, 4));
  f.addTrainingImage({11, 13, 1}, ztest::stripes(11, 13, 2));
  ztest::allocImage(&f.pdf.img, {9, 7, 1}, 2);
  for (int i = 0; i < 63; i++) {
    f.pdf.img.var[i] = 0.4;
    f.pdf.img.var[63 + i] = 0.6;
  }
  f.finish(2);
  ztest::OwnedImage err, node, index;
  for (ztest::OwnedImage *m : {&err, &node, &index}) {
    ztest::allocImage(&m->img, {9, 7, 1}, 1);
    for (int i = 0; i < 63; i++) m->img.var[i] = -1.0;
  }
  f.errorImage = &err.img;
  f.tiNodeImage = &node.img;
  f.tiIndexImage = &index.img;
  ASSERT_EQ(f.run(3), 0);
  int used[2] = {0, 0};
  for (int i = 0; i < 63; i++) {
    const int t = (int)index.img.var[i];
    ASSERT_TRUE(t == 0 || t == 1);
    used[t]++;
    const int m = (int)node.img.var[i];
    ASSERT_GE(m, 0);
    ASSERT_LT(m, f.ti[t].grid->nxyz);
    EXPECT_EQ(f.sim.img.var[i], f.ti[t].var[m]) << i;
    EXPECT_GE(err.img.var[i], 0.0);
  }
  EXPECT_GT(used[0], 0);
  EXPECT_GT(used[1], 0);
}

// Vector path: every variable of a node comes from one image node; data stay.
TEST(SimKernel, VectorPathPastesWholeNodesAndKeepsData) {
  KernelFixture f;
  f.setGrid({8, 8, 1}, 2, 5, 0.3, 0.4);
  std::vector<real> tv = ztest::noise(196, 2, 9);
  for (int i = 0; i < 196; i++) tv.push_back(1.0 - tv[i]);
  f.addTrainingImage({14, 14, 1}, tv);
  for (int i = 0; i < 64; i += 5) f.sim.img.var[i] = 1.0;  // data of variable 0 only
  f.spp.simType = SIM_VARIABLE_VECTOR;
  f.finish(2);
  ASSERT_EQ(f.run(21), 0);
  for (int i = 0; i < 64; i++) {
    const real a = f.sim.img.var[i], b = f.sim.img.var[64 + i];
    ASSERT_NE(b, ZARN_MISSING_VALUE);
    if (i % 5 == 0) {
      EXPECT_EQ(a, 1.0);
    } else {
      EXPECT_EQ(b, 1.0 - a) << i;
    }
  }
  // post-processing walks the one-by-one path: one variable at a time, data untouched
  f.in.npostProcessingPathMax = 2;
  f.threshold.assign(2, 0.01);
  f.ppThreshold.assign(2, 0.01);
  FILE *rep = tmpfile();
  ASSERT_EQ(f.run(21, rep), 0);
  const std::string text = ztest::contentOf(rep);
  fclose(rep);
  EXPECT_NE(text.find("Post-processing path   1 of   2:"), std::string::npos);
  for (int i = 0; i < 128; i++) {
    ASSERT_NE(f.sim.img.var[i], ZARN_MISSING_VALUE);
    if (i % 5 == 0 && i < 64) {
      EXPECT_EQ(f.sim.img.var[i], 1.0);
    }
  }
}

TEST(SimKernel, ErrorCodes) {
  struct Case {
    const char *name;
    void (*fault)(KernelFixture &);
    int code;
  };
  const Case cases[] = {
      {"no input", [](KernelFixture &f) { f.nullInput = true; }, -40},
      {"no status", [](KernelFixture &f) { f.nullStatus = true; }, -20},
      {"no path parameters", [](KernelFixture &f) { f.in.simAndPathParameters = nullptr; }, -20},
      {"aborted before", [](KernelFixture &f) { f.abortBefore = true; }, -1000},
      {"callback stops", [](KernelFixture &f) { f.callback = [](ZARN_PROGRESSMONITOR *) { return 7; }; }, 7},
      // every candidate skipped, and no informed value to draw at random
      {"variable without informed node",
       [](KernelFixture &f) {
         for (int i = 0; i < f.ti[0].grid->nxyz; i++) f.ti[0].var[i] = ZARN_MISSING_VALUE;
         f.measure();
         f.fillInput();
       },
       -547},
  };
  for (const Case &c : cases) {
    KernelFixture f;
    stripedCase(f);
    c.fault(f);
    EXPECT_EQ(f.run(5), c.code) << c.name;
    if (c.code == -1000) {
      for (int k = 0; k < f.sim.img.nxyzv; k++) ASSERT_EQ(f.sim.img.var[k], ZARN_MISSING_VALUE);
    }
  }
}

// The flag counts the report gives for the main path and each post-processing path.
std::vector<int> flaggedCounts(const std::string &report) {
  std::vector<int> counts;
  std::istringstream in(report);
  std::string line;
  const std::string key = "#flagged nodes (for resimul.) :";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) counts.push_back(std::stoi(line.substr(key.size())));
  return counts;
}

int pathsDone(const std::string &report) {
  const std::string key = "#post-processing path(s) done:";
  const size_t at = report.find(key);
  return at == std::string::npos ? -1 : std::stoi(report.substr(at + key.size()));
}

// A noisy image and a strict threshold: many nodes end above the tolerance.
void noisyCase(KernelFixture &f) {
  f.setGrid({10, 10, 1}, 1, 8, 0.05, 0.05);
  f.addTrainingImage({15, 15, 1}, ztest::noise(225, 2, 3));
  for (int i = 0; i < 100; i += 7) f.sim.img.var[i] = 1.0;
  f.finish(3);
}

TEST(SimKernelPostProcessing, ResimulatesOnlyFlaggedEntries) {
  KernelFixture f;
  noisyCase(f);
  ASSERT_EQ(f.run(8), 0);
  const std::vector<real> mainOnly = f.values();
  const std::vector<int> flags = f.status;
  f.in.npostProcessingPathMax = 1;
  ASSERT_EQ(f.run(8), 0);
  const std::vector<real> after = f.values();
  int flagged = 0, changed = 0;
  for (size_t k = 0; k < after.size(); k++) {
    if (flags[k] == 5) {
      flagged++;
      changed += after[k] != mainOnly[k];
    } else {
      ASSERT_EQ(ztest::bitsOf(after[k]), ztest::bitsOf(mainOnly[k])) << k;
    }
    if (k % 7 == 0) {
      ASSERT_EQ(after[k], 1.0);
    }
  }
  EXPECT_GT(flagged, 0);
  EXPECT_GT(changed, 0);
}

TEST(SimKernelPostProcessing, StopsWhenTheFlagCountNoLongerFalls) {
  struct Case {
    real tolerance;
    int maxPaths;
    int expectedPaths;  // -2: check the rule on whatever sequence comes out
  };
  // a negative tolerance flags every node again: one path, then the count did not fall
  const Case cases[] = {{-1.0, 3, 1}, {0.0, 6, -2}, {0.0, 1, 1}, {1e9, 4, 0}};
  for (const Case &c : cases) {
    KernelFixture f;
    noisyCase(f);
    f.in.tolerance = c.tolerance;
    f.in.postProcessingTolerance = c.tolerance;
    f.in.npostProcessingPathMax = c.maxPaths;
    FILE *rep = tmpfile();
    ASSERT_EQ(f.run(8, rep), 0);
    const std::string text = ztest::contentOf(rep);
    fclose(rep);
    const std::vector<int> counts = flaggedCounts(text);
    const int done = pathsDone(text);
    ASSERT_EQ((int)counts.size(), done + 1);
    if (c.expectedPaths >= 0) {
      EXPECT_EQ(done, c.expectedPaths) << c.tolerance;
    }
    for (int p = 1; p <= done; p++) {
      ASSERT_GT(counts[p - 1], 0);
      if (p >= 2) {
        ASSERT_LT(counts[p - 1], counts[p - 2]);
      }
    }
    const bool stopped = done == c.maxPaths || counts[done] == 0 || (done >= 1 && counts[done] >= counts[done - 1]);
    EXPECT_TRUE(stopped) << c.tolerance;
  }
}

// Everything below is printed, byte for byte, except the CPU-time lines.
std::string withoutCpuLines(const std::string &s) {
  std::istringstream in(s);
  std::string line, out;
  while (std::getline(in, line))
    if (line.compare(0, 14, "CPU time (sec)") != 0) out += line + "\n";
  return out;
}

TEST(SimKernelReport, StatisticsBlock) {
  KernelFixture f;
  f.setGrid({3, 3, 1}, 1, 4, 0.25, 1.0);
  f.addTrainingImage({4, 4, 1}, std::vector<real>(16, 1.0));
  f.addTrainingImage({5, 5, 1}, std::vector<real>(25, 0.0));
  ztest::allocImage(&f.pdf.img, {3, 3, 1}, 2);
  for (int i = 0; i < 9; i++) {
    f.pdf.img.var[i] = 1.0;
    f.pdf.img.var[9 + i] = 0.0;
  }
  f.finish(1);
  f.in.npostProcessingPathMax = 2;
  FILE *rep = tmpfile();
  ASSERT_EQ(f.run(4, rep), 0);
  const std::string text = ztest::contentOf(rep);
  fclose(rep);
  const std::string dash(80, '-'), plus(80, '+');
  const std::string expected =
      dash + "\n"
      "Statistics on nodes simulated using training image   0:\n"
      "#sim. nodes                                 :         9\n"
      "incl.: #nodes from marginal                 :         0\n"
      "#sim. nodes above threshold                 :         0              (    0.0000% of sim. nodes)\n"
      "                                                                     (    0.0000% of sim. nodes excluding nodes from marginal)\n"
      "with error (relative excess from threshold):\n"
      "error Min                                   : --\n"
      "error Max                                   : --\n"
      "error Mean                                  : --\n"
      "#scan it. Min                               :         1              (    6.2500% of TI)\n"
      "#scan it. Max                               :         1              (    6.2500% of TI)\n"
      "#scan it. Mean                              :         1.00000000E+00 (    6.2500% of TI)\n" +
      dash + "\n"
      "Statistics on nodes simulated using training image   1:\n"
      "#sim. nodes                                 :         0\n"
      "incl.: #nodes from marginal                 :         0\n" +
      dash + "\n"
      "Statistics on all simulated nodes:\n"
      "#sim. nodes (tot.)            :         9\n"
      "incl.:#nodes (tot.) from marg.:         0              (    0.0000% of sim. nodes (tot.))\n"
      "#sim. nodes (tot.) ab. thresh.:         0              (    0.0000% of sim. nodes (tot.))\n"
      "#flagged nodes (for resimul.) :         0\n" +
      plus + "\n"
      "#post-processing path(s) done:   0\n";
  EXPECT_EQ(withoutCpuLines(text), expected);
  EXPECT_NE(text.find("CPU time (sec) [current real / initial path]                        : "), std::string::npos);
  for (int i = 0; i < 9; i++) EXPECT_EQ(f.sim.img.var[i], 1.0);
}

// Zero denominators print 0.0000: every node of the image from the marginal, and an empty path.
TEST(SimKernelReport, ZeroDenominatorsPrintZero) {
  KernelFixture f;
  f.setGrid({3, 1, 1}, 1, 2, 0.25, 1.0);
  f.sim.img.var[0] = 1.0;
  f.addTrainingImage({1, 1, 1}, {1.0});
  f.finish(1);
  // the one node to simulate sees the datum beside it: no window fits a 1-node image
  f.status[2] = 0;
  f.sim.img.var[2] = 0.0;
  f.finish(1);
  FILE *rep = tmpfile();
  ASSERT_EQ(f.run(4, rep), 0);
  std::string text = ztest::contentOf(rep);
  fclose(rep);
  EXPECT_NE(text.find("incl.: #nodes from marginal                 :         1\n"), std::string::npos);
  EXPECT_NE(text.find("(    0.0000% of sim. nodes excluding nodes from marginal)"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(f.sim.img.var[1], 1.0);

  KernelFixture g;
  g.setGrid({2, 1, 1}, 1, 2, 0.25, 1.0);
  g.sim.img.var[0] = g.sim.img.var[1] = 1.0;
  g.addTrainingImage({3, 1, 1}, {1.0, 0.0, 1.0});
  g.finish(1);
  rep = tmpfile();
  ASSERT_EQ(g.run(4, rep), 0);
  text = ztest::contentOf(rep);
  fclose(rep);
  EXPECT_NE(text.find("#sim. nodes (tot.)            :         0\n"), std::string::npos);
  EXPECT_NE(text.find("incl.:#nodes (tot.) from marg.:         0              (    0.0000% of sim. nodes (tot.))"),
            std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
}

}  // namespace

namespace {

bool warned(const ZARN_PROGRESSMONITOR &pm, int code) {
  for (int k = 0; k < pm.nwarningNumber; k++)
    if (pm.warningNumberList[k] == code) return true;
  return false;
}

// A lower bound no image value reaches: no candidate qualifies (warning 20), no random node
// honours it (warning 70), and the node still gets a value; the other bounds hold.
TEST(SimKernel, InequalityDataAndTheirWarnings) {
  KernelFixture f;
  f.setGrid({6, 6, 1}, 1, 4, 0.25, 0.5);
  f.addTrainingImage({9, 9, 1}, ztest::noise(81, 3, 2));
  f.finish(2);
  std::vector<real> lo(36, 0.0), hi(36, 0.0);
  f.status[7] = -1;
  lo[7] = 5.0;   // above every image value
  f.status[20] = -2;
  hi[20] = 0.0;  // only class 0 fits
  f.status[30] = -3;
  lo[30] = 1.0;
  hi[30] = 1.0;
  f.finish(2);
  real *loRow = lo.data(), *hiRow = hi.data();
  ASSERT_EQ(f.run(6, nullptr, &loRow, &hiRow), 0);
  EXPECT_TRUE(warned(f.pm, 20));
  EXPECT_TRUE(warned(f.pm, 70));
  EXPECT_NE(f.sim.img.var[7], ZARN_MISSING_VALUE);
  EXPECT_EQ(f.sim.img.var[20], 0.0);
  EXPECT_EQ(f.sim.img.var[30], 1.0);
}

}  // namespace

namespace {

// Homothety by 1 and rotation by 0 map every lag onto itself: the realization of each
// transform mode is the one without transform, bit for bit.
TEST(SimKernel, IdentityTransformsChangeNothing) {
  KernelFixture f;
  f.setGrid({10, 9, 1}, 1, 5, 0.2, 0.3);
  f.addTrainingImage({16, 14, 1}, ztest::noise(16 * 14, 3, 8));
  f.finish(2);
  ASSERT_EQ(f.run(31), 0);
  const std::vector<real> plain = f.values();
  for (int mode = 1; mode <= 3; mode++) {
    f.in.homothetyUsage = mode & 1;
    f.in.rotationUsage = (mode & 2) ? 1 : 0;
    ASSERT_EQ(f.run(31), 0) << mode;
    const std::vector<real> v = f.values();
    for (size_t k = 0; k < v.size(); k++) ASSERT_EQ(ztest::bitsOf(v[k]), ztest::bitsOf(plain[k])) << mode;
  }
}

}  // namespace

namespace {

// Seeds near the top of the int range wrap instead of overflowing, path positions and
// post-processing increments included.
TEST(SimKernel, SeedSumsWrap) {
  EXPECT_EQ(zarn::detail::sim::seedSum(INT_MAX, 1), INT_MIN);
  EXPECT_EQ(zarn::detail::sim::seedSum(INT_MIN, -1), INT_MAX);
  KernelFixture f;
  noisyCase(f);
  f.in.npostProcessingPathMax = 2;
  ASSERT_EQ(f.run(INT_MAX - 3), 0);
  const std::vector<real> a = f.values();
  ASSERT_EQ(f.run(INT_MAX - 3), 0);
  EXPECT_EQ(a, f.values());
}

}  // namespace
