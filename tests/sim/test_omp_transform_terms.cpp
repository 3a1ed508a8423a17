// The constraint terms in the OpenMP kernel that draws the rotation per candidate, through the
// OpenMP entry point: probability constraints (global by every comparison, local on a support
// and by rejection), the connectivity check and block data run, and give the same realization
// for every thread count except with block data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connectivity_fixture.hpp"
#include "constraint_fixture.hpp"

using namespace ztest;

namespace {

const int kN = 24;  // grid side

// A 24 x 24 grid from the 60 x 60 channel image, the azimuth drawn in [-40, 40] degrees, with
// the constraint that setUp adds.
struct TermsRun {
  DriverRun d;
  explicit TermsRun(void (*setUp)(ZARN_SIMINPUT &)) : d(kN, kN, 60, 60) {
    ZARN_SIMINPUT &in = d.in();
    in.seed = 23;
    in.nneighboringNode[0] = 20;
    in.rotationUsage = 2;
    in.rotationAzimuthValue = arrayOf<real>({-40.0, 40.0});
    in.rotationDipValue = arrayOf<real>({0.0, 0.0});
    in.rotationPlungeValue = arrayOf<real>({0.0, 0.0});
    setUp(in);
  }
  std::vector<real> values() const { return d.realization(0); }
};

// Channel proportion 0.3 at the left, 0.7 at the right.
real leftRightPdf(int node, int cls) {
  const real p = node % kN < kN / 2 ? 0.3 : 0.7;
  return cls == 0 ? p : 1.0 - p;
}

// Two labelled channel nodes for the connectivity check, in a data image of "facies" and "label".
void labelledData(ZARN_SIMINPUT &in) {
  in.ndataImage = 1;
  in.dataImage = filledArray(1, ZARN_IMAGE());
  moveImage(&in.dataImage[0], newImage({kN, kN, 1}, {"facies", "label"}, ZARN_MISSING_VALUE));
  for (int k : {4 + kN * 6, 19 + kN * 17}) {
    in.dataImage[0].var[k] = 1.0;
    in.dataImage[0].var[kN * kN + k] = 1.0;
  }
}

struct TermCase {
  const char *name;
  void (*setUp)(ZARN_SIMINPUT &);
  bool serialResult;  // one thread gives the serial entry point's realizations
  int most;           // the largest thread count tried (the barriers of a global pdf are costly)
};

const TermCase kTermCases[] = {
    {"global pdf, method 0",
     [](ZARN_SIMINPUT &in) { globalConstraint(in, 0, channelClasses(), {0.4, 0.6}, 0, 0.01); }, false, 3},
    {"global pdf, method 1",
     [](ZARN_SIMINPUT &in) { globalConstraint(in, 0, channelClasses(), {0.4, 0.6}, 1, 0.01); }, false, 3},
    {"global pdf, method 2",
     [](ZARN_SIMINPUT &in) { globalConstraint(in, 0, channelClasses(), {0.4, 0.6}, 2, 0.01); }, false, 3},
    {"global pdf, method 3",
     [](ZARN_SIMINPUT &in) { globalConstraint(in, 0, channelClasses(), {0.4, 0.6}, 3, 0.01); }, false, 3},
    {"global pdf, method 4",
     [](ZARN_SIMINPUT &in) { globalConstraint(in, 0, channelClasses(), {0.4, 0.6}, 4, 0.02); }, false, 8},
    {"global pdf, method 5",
     [](ZARN_SIMINPUT &in) { globalConstraint(in, 0, channelClasses(), {0.4, 0.6}, 5, 0.02); }, false, 3},
    {"local pdf on a support",
     [](ZARN_SIMINPUT &in) { localConstraint(in, 0, 2, channelClasses(), leftRightPdf); }, true, 8},
    {"local pdf by rejection",
     [](ZARN_SIMINPUT &in) { localConstraint(in, 0, 3, channelClasses(), leftRightPdf); }, true, 8},
    {"connectivity check",
     [](ZARN_SIMINPUT &in) {
       setConnectivity(in, 0, 3, CONNECT_FACE, categoryClasses(3), 0.001, 0.0);
       labelledData(in);
     },
     true, 8},
};

// Every constraint runs and acts, and 1, 2 and 8 threads (3 for most global pdf cases) give one
// realization; without a global pdf (whose counts change only at the synchronisation points) it
// is the serial one.
TEST(OmpTransformTerms, SameRealizationForEveryThreadCount) {
  TermsRun free([](ZARN_SIMINPUT &) {});
  ASSERT_EQ(ZARNOMPSim(&free.d.in(), &free.d.out, &free.d.pm, silent, 2), 0);
  for (const TermCase &c : kTermCases) {
    TermsRun serial(c.setUp);
    if (c.serialResult) {
      ASSERT_EQ(serial.d.run(), 0) << c.name;
    }
    std::vector<real> first;
    for (int nth : {1, 2, c.most}) {
      TermsRun r(c.setUp);
      ASSERT_EQ(ZARNOMPSim(&r.d.in(), &r.d.out, &r.d.pm, silent, nth), 0) << c.name << ", threads " << nth;
      const std::vector<real> v = r.values();
      for (real x : v) {
        ASSERT_TRUE(x == 0.0 || x == 1.0 || x == 2.0) << c.name;
      }
      if (nth == 1) {
        first = v;
        EXPECT_TRUE(v != free.values()) << c.name << ": the constraint acts";
      }
      EXPECT_TRUE(v == first) << c.name << ", threads " << nth;
      if (c.serialResult) {
        EXPECT_TRUE(v == serial.values()) << c.name << ", threads " << nth;
      }
    }
  }
}

// Block data run on threads: every node simulated, and the block of the larger target ends
// with the larger mean.
TEST(OmpTransformTerms, BlockDataRun) {
  auto setUp = [](ZARN_SIMINPUT &in) {
    blockData(in, 0, {{box(2, 10, 2, 10), 1.2, 0.1}, {box(14, 22, 14, 22), 0.3, 0.1}});
  };
  for (int nth : {1, 2, 8}) {
    TermsRun r(setUp);
    ASSERT_EQ(ZARNOMPSim(&r.d.in(), &r.d.out, &r.d.pm, silent, nth), 0) << nth;
    const std::vector<real> v = r.values();
    for (real x : v) {
      ASSERT_NE(x, ZARN_MISSING_VALUE);
    }
    real first = 0.0, second = 0.0;
    for (int y = 2; y < 10; y++)
      for (int x = 2; x < 10; x++) first += v[x + kN * y] / 64.0;
    for (int y = 14; y < 22; y++)
      for (int x = 14; x < 22; x++) second += v[x + kN * y] / 64.0;
    EXPECT_GT(first, second + 0.3) << nth;
  }
}

}  // namespace
