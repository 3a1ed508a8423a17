// The serial entry point on a training image the test draws: class proportions and indicator
// variograms of the realizations, conditioning data honoured, realization seeds.
#include <gtest/gtest.h>

#include <vector>

#include "driver_fixture.hpp"

using ztest::DriverRun;

namespace {

TEST(SimDriverQuality, UnconditionalRunReproducesProportionsAndVariograms) {
  const int n = 60, nreal = 8, ncat = 3;
  DriverRun d(n, n, 90, 90, nreal);
  ASSERT_EQ(d.run(), 0);
  ASSERT_EQ(d.out.nreal, nreal);
  const std::vector<double> ref = ztest::proportions(d.tiValues.data(), 90 * 90, ncat);
  std::vector<std::vector<real>> reals;
  std::vector<double> mean(ncat, 0.0);
  for (int r = 0; r < nreal; r++) {
    reals.push_back(d.realization(r));
    const std::vector<double> p = ztest::proportions(reals.back().data(), n * n, ncat);
    for (int c = 0; c < ncat; c++) mean[c] += p[c] / nreal;
  }
  for (int c = 0; c < ncat; c++) EXPECT_NEAR(mean[c], ref[c], 0.035) << "class " << c;
  const double mismatch = ztest::variogramMismatch(reals, n, n, d.tiValues.data(), 90, 90, ncat);
  EXPECT_LT(mismatch, 0.25);
  printf("proportions TI %.3f %.3f %.3f, simulated %.3f %.3f %.3f; variogram mismatch %.3f\n", ref[0], ref[1], ref[2],
         mean[0], mean[1], mean[2], mismatch);
}

}  // namespace

namespace {

// Hard data from an image and from a point set, honoured in every realization.
TEST(SimDriverConditioning, EveryDatumInEveryRealization) {
  const int n = 30, nreal = 5;
  DriverRun d(n, n, 60, 60, nreal);
  std::vector<std::pair<int, real>> data;
  for (int k = 0; k < 40; k++) data.push_back({(k * 37 + 11) % (n * n), (real)(k % 3)});
  d.dataImage(data);
  // a point set datum at node (4, 25)
  ZARN_SIMINPUT &in = d.in();
  in.ndataPointSet = 1;
  in.dataPointSet = ztest::filledArray(1, ZARN_POINTSET());
  ZARNInitPointSet(&in.dataPointSet[0]);
  ztest::allocPointSet(&in.dataPointSet[0], 1, std::vector<std::string>{"facies"});
  in.dataPointSet[0].x[0] = 4.5;
  in.dataPointSet[0].y[0] = 25.5;
  in.dataPointSet[0].z[0] = 0.5;
  in.dataPointSet[0].var[0] = 2.0;
  data.push_back({4 + n * 25, 2.0});
  ASSERT_EQ(d.run(), 0);
  // the run merged copies: the input keeps its data sets
  EXPECT_EQ(in.ndataImage, 1);
  EXPECT_NE(in.dataImage, nullptr);
  EXPECT_EQ(in.ndataPointSet, 1);
  for (int r = 0; r < nreal; r++) {
    const std::vector<real> v = d.realization(r);
    for (const auto &datum : data) EXPECT_EQ(v[datum.first], datum.second) << "realization " << r;
    for (real x : v) ASSERT_TRUE(x == 0.0 || x == 1.0 || x == 2.0);
  }
  EXPECT_EQ(d.pm.currentRealization, nreal);
  EXPECT_EQ(d.pm.allRealizationProgress, 100);
}

TEST(SimDriverSeeds, RealizationSeedsFollowTheIncrement) {
  DriverRun a(20, 20, 40, 40, 3), b(20, 20, 40, 40, 1);
  a.in().seed = 5;
  a.in().seedIncrement = 3;
  b.in().seed = 8;
  ASSERT_EQ(a.run(), 0);
  ASSERT_EQ(b.run(), 0);
  EXPECT_EQ(a.realization(1), b.realization(0));
  EXPECT_NE(a.realization(0), a.realization(1));
  EXPECT_STREQ(a.out.outputSimImage->varName[1], "facies_real00001");
  EXPECT_STREQ(b.out.outputSimImage->varName[0], "facies_real00000");

  // increment 0 repeats the first realization
  DriverRun c(20, 20, 40, 40, 2);
  c.in().seedIncrement = 0;
  ASSERT_EQ(c.run(), 0);
  EXPECT_EQ(c.realization(0), c.realization(1));

  // seeds past the int range wrap around as the generator expects, without overflow
  DriverRun w(20, 20, 40, 40, 2), x(20, 20, 40, 40, 1);
  w.in().seed = 2147483647;
  w.in().seedIncrement = 2;
  x.in().seed = -2147483647;
  ASSERT_EQ(w.run(), 0);
  ASSERT_EQ(x.run(), 0);
  EXPECT_EQ(w.realization(1), x.realization(0));
}

// A continuous variable (values 10 to 20 in the image) comes back in the image's units, with
// its datum; rescaled to [0, 1] it comes back in the target interval.
TEST(SimDriverUnits, ContinuousVariableBackInItsUnits) {
  struct Case {
    const char *name;
    ZARN_NORMALIZINGTYPE normalizing;
    ZARN_RESCALINGMODE rescaling;
    real lo, hi, datum;
  };
  const Case cases[] = {{"linear", NORMALIZING_LINEAR, RESCALING_NONE, 10.0, 20.0, 12.5},
                        {"uniform", NORMALIZING_UNIFORM, RESCALING_NONE, 10.0, 20.0, 15.0},
                        {"normal", NORMALIZING_NORMAL, RESCALING_NONE, 10.0, 20.0, 15.0},
                        {"min-max rescaling", NORMALIZING_LINEAR, RESCALING_MIN_MAX, 0.0, 1.0, 0.25}};
  for (const Case &c : cases) {
    DriverRun d(16, 16, 30, 30, 2);
    ZARN_SIMINPUT &in = d.in();
    for (int i = 0; i < 900; i++) in.trainImage[0].var[i] = 10.0 + 10.0 * ((i % 30) / 29.0);
    in.distanceType[0] = 1;
    in.distanceThreshold[0] = 0.1;
    in.normalizingType = c.normalizing;
    in.rescalingMode[0] = c.rescaling;
    in.rescalingTargetMin[0] = 0.0;
    in.rescalingTargetMax[0] = 1.0;
    d.dataImage({{40, c.datum}});
    ASSERT_EQ(d.run(), 0) << c.name;
    for (int r = 0; r < 2; r++) {
      const std::vector<real> v = d.realization(r);
      EXPECT_NEAR(v[40], c.datum, 1e-9) << c.name;
      for (real x : v) {
        EXPECT_GE(x, c.lo - 1e-9) << c.name;
        EXPECT_LE(x, c.hi + 1e-9) << c.name;
      }
    }
  }
}

// Two variables simulated node by node and as vectors: every node informed, data kept.
TEST(SimDriverVariables, TwoVariablesBothSimulationTypes) {
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    ztest::SimInputFixture fx(ztest::GridShape{12, 12, 1}, 2, ztest::GridShape{30, 30, 1});
    ZARN_SIMINPUT &in = fx.in;
    const std::vector<real> ti = ztest::channels(30, 30);
    for (int i = 0; i < 900; i++) {
      in.trainImage[0].var[i] = ti[i];
      in.trainImage[0].var[900 + i] = ti[i] == 1.0 ? 1.0 : 0.0;
    }
    in.simAndPathParameters->simType = simType;
    in.simImage->var[5] = 2.0;
    in.simImage->var[144 + 9] = 1.0;
    in.nrealization = 2;
    ZARN_SIMOUTPUT out;
    ZARNInitSimOutput(&out);
    ZARN_PROGRESSMONITOR pm;
    ZARNInitProgressMonitor(&pm);
    ASSERT_EQ(ZARNSim(&in, &out, &pm, ztest::silent), 0) << simType;
    ASSERT_EQ(out.nvarSimPerReal, 2);
    for (int r = 0; r < 2; r++) {
      const real *v = out.outputSimImage->var + (size_t)r * 2 * 144;
      EXPECT_EQ(v[5], 2.0);
      EXPECT_EQ(v[144 + 9], 1.0);
      for (int k = 0; k < 288; k++) ASSERT_NE(v[k], ZARN_MISSING_VALUE) << simType << " " << k;
    }
    EXPECT_STREQ(out.outputSimImage->varName[3], "v1_real00001");
    ZARNFreeSimOutput(&out);
  }
}

}  // namespace

namespace {

// A callback that stops the run once half of it is done.
int stopAtHalf(ZARN_PROGRESSMONITOR *pm) {
  ZARNUpdateProgressMonitor0(pm);
  return pm->allRealizationProgress >= 50 ? 9 : 0;
}

// A callback that raises the abort flag at its first call.
int abortAtOnce(ZARN_PROGRESSMONITOR *pm) {
  pm->abortedJobFlag = TRUE;
  return 0;
}

TEST(SimDriverStops, CallbackResultAndAbort) {
  DriverRun d(12, 12, 24, 24, 2);
  EXPECT_EQ(ZARNSim(&d.in(), &d.out, &d.pm, stopAtHalf), 9);
  // the first realization is complete in the output record, the second was never copied
  const std::vector<real> first = d.realization(0);
  for (real x : first) EXPECT_NE(x, ZARN_MISSING_VALUE);
  EXPECT_EQ(d.pm.currentRealization, 1);

  DriverRun a(12, 12, 24, 24, 2);
  EXPECT_EQ(ZARNSim(&a.in(), &a.out, &a.pm, abortAtOnce), -1000);
}

TEST(SimDriverMask, MaskedNodesAreNeverSimulated) {
  DriverRun d(12, 12, 24, 24, 2);
  ZARN_SIMINPUT &in = d.in();
  in.maskImageFlag = TRUE;
  in.maskImage = ztest::newImage({12, 12, 1}, {"mask"}, 1.0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) in.maskImage->var[x + 12 * y] = 0.0;
  // a datum under the mask is not kept either
  d.dataImage({{13, 1.0}, {100, 2.0}});
  ASSERT_EQ(d.run(), 0);
  for (int r = 0; r < 2; r++) {
    const std::vector<real> v = d.realization(r);
    for (int i = 0; i < 144; i++) {
      const bool masked = i % 12 < 5 && i / 12 < 4;
      EXPECT_EQ(v[i] == ZARN_MISSING_VALUE, masked) << "node " << i;
    }
    EXPECT_EQ(v[100], 2.0);
  }
}

}  // namespace

namespace {

// The simulation grid as its own training image: the informed left half teaches the right one,
// node by node and by variable vectors (whose uninformed-node counts are measured again before
// every realization).
TEST(SimDriverSimGridAsTi, InformedHalfTeachesTheOtherHalf) {
  for (int simType : {SIM_ONE_BY_ONE, SIM_VARIABLE_VECTOR}) {
    DriverRun d(30, 20, 8, 6, 2);
    ZARN_SIMINPUT &in = d.in();
    d.fx.setTrainImages({nullptr});
    in.maxScanFraction[0] = 0.5;
    in.simAndPathParameters->simType = simType;
    in.searchNeighborhoodParameters[0].rx = 4.0;
    in.searchNeighborhoodParameters[0].ry = 4.0;
    in.nneighboringNode[0] = 12;
    const std::vector<real> pattern = ztest::channels(30, 20, 8, 3);
    std::vector<std::pair<int, real>> data;
    for (int y = 0; y < 20; y++)
      for (int x = 0; x < 15; x++) data.push_back({x + 30 * y, pattern[x + 30 * y]});
    d.dataImage(data);
    ASSERT_EQ(d.run(), 0) << simType;
    for (int r = 0; r < 2; r++) {
      const std::vector<real> v = d.realization(r);
      for (const auto &datum : data) ASSERT_EQ(v[datum.first], datum.second) << simType;
      for (real x : v) ASSERT_NE(x, ZARN_MISSING_VALUE) << simType;
    }
    // the run's copy of the record stood for the simulation grid; the input's is as it came
    EXPECT_EQ(in.trainImage[0].var, nullptr);
  }
}

}  // namespace
