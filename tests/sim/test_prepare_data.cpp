// Data preparation: checks of the data against the training values, range widening,
// normalisations and their inverses, means and standard deviations.
#include <gtest/gtest.h>

#include <math.h>

#include "core/numeric.h"
#include "prepare_fixture.hpp"
#include "siminput/refusal_names.hpp"

using namespace ztest;

namespace {

// Measures the training images, then prepares the data, as the driver does; every array the
// two calls allocate is released at the end of the test.
struct Preparation {
  SimInput &s;
  int nti, nvar;
  std::vector<int> missing;
  std::vector<int *> missingRows;
  std::vector<real> range, tiMeanValue;
  std::vector<int> nvalue;
  PtrArray<real> value, prop, normalized;
  std::vector<real> tiMeanCells, tiSDCells, dataMean;
  std::vector<real *> tiMean, tiSD;
  PtrArray<real> lower, upper;
  bool bounds = false;
  Monitor m;
  explicit Preparation(SimInput &si)
      : s(si), nti(si.in.ntrainImage), nvar(si.in.nvar), missing((size_t)nti * nvar),
        range((size_t)nvar, 0.0), tiMeanValue((size_t)nvar, 0.0), nvalue((size_t)nvar, 0),
        value(nvar), prop(nvar), normalized(nvar), tiMeanCells((size_t)nti * nvar, -1.0),
        tiSDCells((size_t)nti * nvar, -1.0), dataMean((size_t)nvar, -1.0), lower(nvar),
        upper(nvar) {
    for (int t = 0; t < nti; t++) {
      missingRows.push_back(&missing[(size_t)t * nvar]);
      tiMean.push_back(&tiMeanCells[(size_t)t * nvar]);
      tiSD.push_back(&tiSDCells[(size_t)t * nvar]);
    }
  }
  // A lower (or upper) bound array of variable iv with the given values.
  void bound(bool isLower, int iv, const std::vector<real> &b) {
    bounds = true;
    (isLower ? lower : upper).p[(size_t)iv] = cArray<real>(b);
  }
  int measure() {
    return ZARNSimGetTIMeasures(&s.in, s.in.trainImage, missingRows.data(), NULL, NULL,
                                range.data(), tiMeanValue.data(), nvalue.data(), value.get(),
                                prop.get(), &m.pm, Monitor::cb);
  }
  int prepare() {
    BOOLEAN simGridAsTi = FALSE;
    for (int t = 0; t < nti; t++) simGridAsTi = simGridAsTi || s.in.simGridAsTiFlag[t];
    return ZARNSimPrepareData(&s.in, s.in.trainImage, s.sim(), bounds ? lower.get() : NULL,
                              bounds ? upper.get() : NULL, range.data(), nvalue.data(),
                              value.get(), prop.get(), normalized.get(), tiMean.data(),
                              tiSD.data(), dataMean.data(), simGridAsTi, &m.pm, Monitor::cb);
  }
  int run() {
    int err = measure();
    return err ? err : prepare();
  }
  std::vector<real> values(int iv) const {
    return std::vector<real>(value[iv], value[iv] + nvalue[iv]);
  }
  std::vector<real> table(int iv) const {
    return std::vector<real>(normalized[iv], normalized[iv] + nvalue[iv]);
  }
};

}  // namespace

// Training values 0, 1, 2 in proportions 1/4, 1/2, 1/4: the uniform and the normal tables are
// 0, 0.5, 1; the map through the table and back gives the training values exactly.
TEST(PrepareData, TableNormalisations) {
  for (int type : {NORMALIZING_UNIFORM, NORMALIZING_NORMAL}) {
    SCOPED_TRACE(type);
    SimInput s({4, 1, 1}, {"V"}, 2);
    s.in.normalizingType = (ZARN_NORMALIZINGTYPE)type;
    setVar(s.ti(0), 0, {0, 1, 0, 1});
    setVar(s.ti(1), 0, {2, 1, 1, 2});
    setVar(s.sim(), 0, {kMiss, 1.0, 1.5, kMiss});
    Preparation p(s);
    p.bound(true, 0, {kMiss, kMiss, kMiss, 0.5});
    ASSERT_EQ(p.run(), 0);
    const std::vector<real> t = p.table(0);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], 0.0);
    EXPECT_NEAR(t[1], 0.5, 1e-12);
    EXPECT_EQ(t[2], 1.0);
    EXPECT_EQ(varOf(s.ti(0), 0), (std::vector<real>{0, t[1], 0, t[1]}));
    EXPECT_EQ(varOf(s.ti(1), 0), (std::vector<real>{1, t[1], t[1], 1}));
    EXPECT_EQ(s.sim()->var[1], t[1]);
    EXPECT_NEAR(s.sim()->var[2], 0.5 * (t[1] + 1.0), 1e-12);
    EXPECT_NEAR(p.lower[0][3], 0.5 * t[1], 1e-12);
    // The driver's back-transform: table to training values.
    ASSERT_EQ(ZARNTransformExplicitImageVar(s.ti(1), 0, 3, p.normalized[0], p.value[0]), 0);
    EXPECT_EQ(varOf(s.ti(1), 0), (std::vector<real>{2, 1, 1, 2}));
  }
}

// Linear normalisation maps [t_min, t_max] to [0, 1]; (t_max - t_min) w + t_min undoes it.
TEST(PrepareData, LinearNormalisation) {
  SimInput s({3, 1, 1}, {"V"});
  setVar(s.ti(0), 0, {0, 5, 10});
  setVar(s.sim(), 0, {kMiss, 2.5, kMiss});
  Preparation p(s);
  p.bound(false, 0, {7.5, kMiss, kMiss});
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(varOf(s.ti(0), 0), (std::vector<real>{0, 0.5, 1}));
  EXPECT_EQ(s.sim()->var[1], 0.25);
  EXPECT_EQ(p.upper[0][0], 0.75);
  EXPECT_EQ(p.normalized[0], nullptr);
  const real vmin = p.value[0][0], vmax = p.value[0][p.nvalue[0] - 1];
  ASSERT_EQ(ZARNTransformLinearImageVar(s.ti(0), 0, vmax - vmin, vmin), 0);
  EXPECT_EQ(varOf(s.ti(0), 0), (std::vector<real>{0, 5, 10}));
}

// Data beyond the training range: with enough extension allowed the training values are
// widened (warning 3) before the linear normalisation; otherwise -556, or warning 2 alone
// when no extension is checked.
TEST(PrepareData, RangeWidening) {
  struct Case {
    real extension;
    int err;
    std::vector<int> warnings;
  };
  for (const Case &c : {Case{0.05, -556, {}}, Case{0.2, 0, {3}}, Case{-1.0, 0, {2}}}) {
    SCOPED_TRACE(c.extension);
    SimInput s({3, 1, 1}, {"V"});
    s.in.trainValueRangeExtensionMax = c.extension;
    setVar(s.ti(0), 0, {0, 10, 5});
    setVar(s.sim(), 0, {-1, kMiss, 10});
    Preparation p(s);
    ASSERT_EQ(p.run(), c.err);
    if (c.err != 0) {
      EXPECT_EQ(ztest::refusalField(c.err),
                "trainImage values of variable \"V\" span [0, 10], the conditioning data [-1, 10]: 1.1 times as wide, "
                "beyond 1 + trainValueRangeExtensionMax (0.05)");
    }
    EXPECT_EQ(p.m.warnings(), c.warnings);
    if (c.err) continue;
    if (c.extension > 0) {
      EXPECT_NEAR(p.value[0][0], -1.0, 1e-12);
      EXPECT_NEAR(p.value[0][2], 10.0, 1e-12);
      EXPECT_NEAR(s.sim()->var[0], 0.0, 1e-12);
      EXPECT_NEAR(s.sim()->var[2], 1.0, 1e-12);
      EXPECT_NEAR(s.ti(0)->var[1], 1.0, 1e-12);
    } else {
      EXPECT_EQ(varOf(s.ti(0), 0), (std::vector<real>{0, 1, 0.5}));
      EXPECT_EQ(s.sim()->var[0], -0.1);
    }
  }
}

// Errors of the checks, and the range tests that also run when a training image is the
// simulation grid.
TEST(PrepareData, CheckErrors) {
  struct Case {
    const char *what;
    int distanceType;
    int normalizing;
    real extension;
    std::vector<real> ti, data, lower, upper;
    bool simGridAsSecondTi;
    int pyramidType;
    int err;
    std::vector<int> warnings;
    const char *field = nullptr;  // what the refusal names
  };
  const std::vector<real> none;
  const Case cases[] = {
      {"categorical datum not in the training values", 0, 0, 0.5, {0, 1, 2}, {3, kMiss, kMiss}, none, none, false, 0, -555, {},
       "trainImage holds no category 3 of variable \"V\" of the conditioning data"},
      {"the same, unchecked", 0, 0, -1.0, {0, 1, 2}, {3, kMiss, kMiss}, none, none, false, 0, 0, {1}},
      {"the same, categorical pyramid to continuous", 0, 0, -1.0, {0, 1, 2}, {3, kMiss, kMiss}, none, none, false, PYRAMID_CATEGORICAL_TO_CONTINUOUS, -554, {},
       "trainImage holds no category 3 of variable \"V\" of the conditioning data"},
      {"categorical lower bound above the training values", 0, 0, -1.0, {0, 1, 2}, none, {kMiss, 3, kMiss}, none, false, 0, -560, {},
       "trainImage values of variable \"V\" end at 2, below the lower bound 3 of the inequality data at node 1"},
      {"categorical upper bound below the training values", 0, 0, -1.0, {0, 1, 2}, none, none, {kMiss, -1, kMiss}, false, 0, -561, {},
       "trainImage values of variable \"V\" start at 0, above the upper bound -1 of the inequality data at node 1"},
      {"continuous lower bound above the training values", 1, 0, -1.0, {0, 5, 10}, none, {kMiss, 12, kMiss}, none, false, 0, -564, {},
       "trainImage values of variable \"V\" end at 10, below the lower bound 12 of the inequality data at node 1"},
      {"continuous upper bound below the training values", 1, 0, -1.0, {0, 5, 10}, none, none, {-2, kMiss, kMiss}, false, 0, -565, {},
       "trainImage values of variable \"V\" start at 0, above the upper bound -2 of the inequality data at node 0"},
      {"single training value, linear", 1, NORMALIZING_LINEAR, -1.0, {4, 4, 4}, none, none, none, false, 0, -552, {},
       "trainImage values of variable \"V\" span 0, below 1e-10"},
      {"single training value, normal", 1, NORMALIZING_NORMAL, -1.0, {4, 4, 4}, none, none, none, false, 0, -552, {},
       "trainImage values of variable \"V\" span 0, below 1e-10"},
      {"single value, training image is the simulation grid", 1, NORMALIZING_LINEAR, -1.0, {4, 4, 4}, {4, kMiss, kMiss}, none, none, true, 0, -552, {10},
       "trainImage values of variable \"V\" span 0, below 1e-10"},
      {"categorical datum, training image is the simulation grid", 0, 0, 0.5, {0, 1, 2}, {3, kMiss, kMiss}, none, none, true, 0, 0, {10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SimInput s({3, 1, 1}, {"V"}, c.simGridAsSecondTi ? 2 : 1);
    s.in.distanceType[0] = c.distanceType;
    s.in.normalizingType = (ZARN_NORMALIZINGTYPE)c.normalizing;
    s.in.trainValueRangeExtensionMax = c.extension;
    s.in.pyramidParameters = cArray<ZARN_PYRAMIDPARAMETERS>(1);
    ZARNInitPyramidParameters(&s.in.pyramidParameters[0]);
    if (c.pyramidType) {
      s.in.pyramidParameters[0].nlevel = 2;
      s.in.pyramidParameters[0].pyramidType = (ZARN_PYRAMIDTYPE)c.pyramidType;
    }
    setVar(s.ti(0), 0, c.ti);
    if (!c.data.empty()) setVar(s.sim(), 0, c.data);
    if (c.simGridAsSecondTi) s.simGridAsTi(1);
    Preparation p(s);
    if (!c.lower.empty()) p.bound(true, 0, c.lower);
    if (!c.upper.empty()) p.bound(false, 0, c.upper);
    EXPECT_EQ(p.run(), c.err);
    EXPECT_EQ(p.m.warnings(), c.warnings);
    if (c.field != nullptr) {
      EXPECT_EQ(ztest::refusalField(c.err), c.field);
    }
  }
}

// The direct call of the normal table refuses a single value.
TEST(PrepareData, NormalTableOfOneValue) {
  real value = 4.0, prop = 1.0, table = -1.0;
  EXPECT_EQ(ZARNComputeNewVarValueNormal(1, &value, &prop, &table), -540);
}

// Relative distance: values scaled by 2/R; means of the working values; a training image that
// is the simulation grid changes only through the simulation image and takes the data mean.
TEST(PrepareData, RelativeDistanceAndMeans) {
  SimInput s({4, 1, 1}, {"V", "W"}, 2);
  s.in.relativeDistanceFlag[0] = TRUE;
  s.in.distanceType[1] = 0;
  setVar(s.ti(0), 0, {0, 4, 2, 2});
  setVar(s.ti(0), 1, {0, 1, 0, 1});
  setVar(s.sim(), 0, {kMiss, 3, 1, kMiss});
  setVar(s.sim(), 1, {0, kMiss, kMiss, kMiss});
  s.simGridAsTi(1);
  Preparation p(s);
  ASSERT_EQ(p.measure(), 0);
  ASSERT_EQ(p.range[0], 4.0);
  ASSERT_EQ(p.prepare(), 0);
  EXPECT_EQ(varOf(s.ti(0), 0), (std::vector<real>{0, 2, 1, 1}));
  EXPECT_EQ(varOf(s.sim(), 0), (std::vector<real>{kMiss, 1.5, 0.5, kMiss}));
  EXPECT_EQ(varOf(s.ti(0), 1), (std::vector<real>{0, 1, 0, 1}));
  EXPECT_EQ(p.dataMean[0], 1.0);
  EXPECT_EQ(p.tiMean[0][0], 1.0);
  EXPECT_EQ(p.tiMean[1][0], 1.0);
  EXPECT_EQ(p.dataMean[1], -1.0);  // neither relative nor block data: untouched

  SimInput e({2, 1, 1}, {"V"});
  e.in.relativeDistanceFlag[0] = TRUE;
  setVar(e.ti(0), 0, {0, 4});
  Preparation q(e);
  ASSERT_EQ(q.run(), 0);
  EXPECT_EQ(q.dataMean[0], kMiss);
}

// Block data: training-image standard deviations about the training-image means, with divisor
// n - 1, after the linear normalisation.
TEST(PrepareData, BlockDataDeviations) {
  SimInput s({4, 1, 1}, {"V"}, 2);
  s.in.blockData = cArray<ZARN_BLOCKDATA>(1);
  ZARNInitBlockData(&s.in.blockData[0]);
  s.in.blockData[0].blockDataUsage = 1;
  setVar(s.ti(0), 0, {0, 10, 0, 10});
  setVar(s.ti(1), 0, {5, 5, 5, kMiss});
  setVar(s.sim(), 0, {kMiss, 10, kMiss, kMiss});
  Preparation p(s);
  ASSERT_EQ(p.run(), 0);
  EXPECT_EQ(p.dataMean[0], 1.0);
  EXPECT_EQ(p.tiMean[0][0], 0.5);
  EXPECT_EQ(p.tiMean[1][0], 0.5);
  EXPECT_NEAR(p.tiSD[0][0], sqrt(1.0 / 3.0), 1e-15);
  EXPECT_EQ(p.tiSD[1][0], 0.0);
}

// An abort raised at a warning ends the preparation with -1000; the normalisation tables
// already built stay with the caller.
TEST(PrepareData, AbortAtWarning) {
  SimInput s({3, 1, 1}, {"U", "V"});
  s.in.normalizingType = NORMALIZING_UNIFORM;
  s.in.distanceType[1] = 0;
  setVar(s.ti(0), 0, {0, 1, 2});
  setVar(s.ti(0), 1, {0, 1, 2});
  setVar(s.sim(), 1, {7, kMiss, kMiss});
  Preparation p(s);
  ASSERT_EQ(p.measure(), 0);
  auto abortJob = [](ZARN_PROGRESSMONITOR *m) {
    m->abortedJobFlag = TRUE;
    return 0;
  };
  BOOLEAN none = FALSE;
  EXPECT_EQ(ZARNSimPrepareData(&s.in, s.in.trainImage, s.sim(), NULL, NULL, p.range.data(),
                               p.nvalue.data(), p.value.get(), p.prop.get(), p.normalized.get(),
                               p.tiMean.data(), p.tiSD.data(), p.dataMean.data(), none, &p.m.pm,
                               abortJob),
            -1000);
  EXPECT_EQ(p.m.pm.warningNumber, 1);
  EXPECT_EQ(p.normalized[0], nullptr);  // the checks of every variable come first
}
