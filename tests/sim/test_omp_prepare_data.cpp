// OpenMP data preparation against its serial twin: same code, warnings and bytes of every
// transformed image, bound, table and statistic, for 1, 3 and 8 threads and under a thread
// limit.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "omp_prepare_util.hpp"
#include "sim/omp_sim_prepare.h"

using namespace ztest;

namespace {

const GridShape kGrid{9, 8, 1};
const GridShape kTiGrid{11, 7, 1};

// A run of the preparation: the input and the inequality bounds (empty: none).
struct Inputs {
  std::unique_ptr<SimInput> s;
  std::vector<std::vector<real>> lower, upper;
};

// Continuous values in [lo, hi] at every node of variable iv, a scatter that repeats nothing
// simple; categorical ones with ncat categories.
void continuous(ZARN_IMAGE *img, int iv, real lo, real hi, int seed) {
  const int n = img->grid->nxyz;
  std::vector<real> v((size_t)n);
  for (int i = 0; i < n; i++) v[(size_t)i] = lo + (hi - lo) * fmod((i + seed) * 0.6180339887, 1.0);
  v[0] = lo;
  v[(size_t)n - 1] = hi;
  setVar(img, iv, v);
}

void categories(ZARN_IMAGE *img, int iv, int ncat, int seed) {
  const int n = img->grid->nxyz;
  std::vector<real> v((size_t)n);
  for (int i = 0; i < n; i++) v[(size_t)i] = (real)(((i + seed) * 7) % ncat);
  setVar(img, iv, v);
}

// Data at every fifth node of variable iv: the given values in turn.
void data(ZARN_IMAGE *sim, int iv, const std::vector<real> &values) {
  const int n = sim->grid->nxyz;
  for (int i = 0, k = 0; i < n; i += 5, k++)
    sim->var[(size_t)iv * n + i] = values[(size_t)k % values.size()];
}

// Bounds at every seventh node starting at node 3, missing elsewhere.
std::vector<real> bounds(real value) {
  std::vector<real> b((size_t)kGrid.nx * kGrid.ny * kGrid.nz, kMiss);
  for (size_t i = 3; i < b.size(); i += 7) b[i] = value + 0.01 * (real)i;
  return b;
}

// Two training images and a simulation image with a categorical variable C (3 categories) and
// a continuous variable V in [0, 4] on the training images, with the given data.
Inputs twoVariables(const std::vector<real> &cData, const std::vector<real> &vData) {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"C", "V"}, 2, kTiGrid));
  SimInput &s = *st.s;
  s.in.distanceType[0] = 0;
  for (int t = 0; t < 2; t++) {
    categories(s.ti(t), 0, 3, t);
    continuous(s.ti(t), 1, 0.0, 4.0, 3 * t);
  }
  if (!cData.empty()) data(s.sim(), 0, cData);
  if (!vData.empty()) data(s.sim(), 1, vData);
  s.in.pyramidParameters = cArray<ZARN_PYRAMIDPARAMETERS>(2);
  for (int iv = 0; iv < 2; iv++) ZARNInitPyramidParameters(&s.in.pyramidParameters[iv]);
  return st;
}

// The continuous variable constrained by connectivity, with a reference image of its values.
void referenceImage(SimInput &s) {
  s.connectivity();
  s.constrain(1, "label", {{0.0, 2.0}, {2.0, 5.0}});
  ZARN_IMAGE *ref = newImage(kTiGrid, {"ref"});
  continuous(ref, 0, 0.0, 4.0, 11);
  s.in.connectivity[1].refConnectivityImage = ref;
}

void blockData(SimInput &s) {
  s.in.blockData = cArray<ZARN_BLOCKDATA>((size_t)s.in.nvar);
  for (int iv = 0; iv < s.in.nvar; iv++) {
    ZARNInitBlockData(&s.in.blockData[iv]);
    s.in.blockData[iv].blockDataUsage = 1;
  }
}

Inputs warning1() { return twoVariables({0, 5, 1}, {1.0, 2.5}); }

Inputs pyramidCategorical() {
  Inputs st = twoVariables({0, 5, 1}, {1.0, 2.5});
  st.s->in.pyramidParameters[0].nlevel = 2;
  st.s->in.pyramidParameters[0].pyramidType = PYRAMID_CATEGORICAL_TO_CONTINUOUS;
  return st;
}

Inputs warning2() {
  Inputs st = twoVariables({0, 1}, {-0.5, 2.0, 4.5});
  st.lower = {{}, bounds(0.5)};
  return st;
}

// Data in [-0.5, 4.5] over training values in [0, 4]: the range widens by 5/4, or exactly by
// 6/4 for data reaching 6.
Inputs widened(real extension, real dataMax) {
  Inputs st = twoVariables({2, 0}, {-0.5, 2.0, dataMax});
  st.s->in.trainValueRangeExtensionMax = extension;
  referenceImage(*st.s);
  st.lower = {{}, bounds(0.2)};
  st.upper = {{}, bounds(3.0)};
  return st;
}

Inputs warning3() { return widened(0.3, 4.5); }
Inputs widenedToLimit() {
  Inputs st = widened(0.5, 6.0);
  setVar(st.s->sim(), 1, std::vector<real>((size_t)st.s->nxyz(), kMiss));
  data(st.s->sim(), 1, {0.0, 2.0, 6.0});
  return st;
}
Inputs widenedBeyondLimit() {
  Inputs st = widenedToLimit();
  st.s->in.trainValueRangeExtensionMax = 0.49;
  return st;
}

Inputs normalised(ZARN_NORMALIZINGTYPE type) {
  Inputs st = twoVariables({1, 2}, {0.5, 3.25, 1.0});
  st.s->in.normalizingType = type;
  // A few repeated values give the tables steps of unequal proportions.
  for (int t = 0; t < 2; t++)
    for (int i = 0; i < 20; i++) st.s->ti(t)->var[(size_t)kTiGrid.nx * kTiGrid.ny + 3 * i] = 2.0;
  referenceImage(*st.s);
  st.lower = {{}, bounds(0.3)};
  st.upper = {{}, bounds(2.0)};
  return st;
}
Inputs linear() { return normalised(NORMALIZING_LINEAR); }
Inputs uniform() { return normalised(NORMALIZING_UNIFORM); }
Inputs normal() { return normalised(NORMALIZING_NORMAL); }

// A relative variable R, a linear one V, both with block data.
Inputs relativeWithBlockData() {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"R", "V"}, 2, kTiGrid));
  SimInput &s = *st.s;
  s.in.relativeDistanceFlag[0] = TRUE;
  for (int t = 0; t < 2; t++) {
    continuous(s.ti(t), 0, -3.0, 5.0, 2 * t + 1);
    continuous(s.ti(t), 1, 10.0, 20.0, 5 * t);
  }
  data(s.sim(), 0, {-1.0, 4.0});
  data(s.sim(), 1, {12.0, 18.5, 15.0});
  blockData(s);
  st.lower = {bounds(-2.0), {}};
  return st;
}

// The second training image is the simulation grid: no datum is checked, the shared values are
// transformed once; its statistics come from the simulation image.
Inputs simGridAsTi() {
  Inputs st = twoVariables({0, 7, 1}, {1.0, 9.0, 0.25});
  blockData(*st.s);
  st.s->in.trainValueRangeExtensionMax = 0.0;
  st.s->simGridAsTi(1);
  return st;
}

// The range test that guards the normalisation also runs with the simulation grid as a
// training image.
Inputs simGridAsTiConstant() {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"V"}, 1));
  data(st.s->sim(), 0, {2.5});
  st.s->simGridAsTi(0);
  return st;
}

typedef Inputs (*Builder)();

// What a preparation leaves: its code, its warnings and the bits of everything it writes.
struct Outcome {
  int err = 0;
  std::vector<int> warnings;
  std::vector<uint64_t> bits;
};

// Measures the training images and prepares the data, serially (nth = 0) or with the OpenMP
// twin under the given form.
Outcome prepare(Builder build, const ThreadForm *form) {
  Inputs st = build();
  SimInput &s = *st.s;
  const int nti = s.in.ntrainImage, nvar = s.in.nvar, nxyz = s.nxyz();
  Monitor m;
  std::vector<int> missing((size_t)nti * nvar);
  std::vector<int *> missingRows;
  std::vector<real> range((size_t)nvar), tiMeanValue((size_t)nvar), dataMean((size_t)nvar, -1.0);
  std::vector<real> meanCells((size_t)nti * nvar, -1.0), sdCells((size_t)nti * nvar, -1.0);
  std::vector<real *> tiMean, tiSD;
  for (int t = 0; t < nti; t++) {
    missingRows.push_back(&missing[(size_t)t * nvar]);
    tiMean.push_back(&meanCells[(size_t)t * nvar]);
    tiSD.push_back(&sdCells[(size_t)t * nvar]);
  }
  std::vector<int> nvalue((size_t)nvar);
  PtrArray<real> value(nvar), prop(nvar), table(nvar), lower(nvar), upper(nvar);
  for (size_t iv = 0; iv < st.lower.size(); iv++)
    if (!st.lower[iv].empty()) lower.p[iv] = cArray<real>(st.lower[iv]);
  for (size_t iv = 0; iv < st.upper.size(); iv++)
    if (!st.upper[iv].empty()) upper.p[iv] = cArray<real>(st.upper[iv]);
  BOOLEAN simGridAsTi = FALSE;
  for (int t = 0; t < nti; t++) simGridAsTi = simGridAsTi || s.in.simGridAsTiFlag[t];

  Outcome o;
  o.err = ZARNSimGetTIMeasures(&s.in, s.in.trainImage, missingRows.data(), NULL, NULL,
                               range.data(), tiMeanValue.data(), nvalue.data(), value.get(),
                               prop.get(), &m.pm, Monitor::cb);
  if (o.err == 0) {
    real **lo = st.lower.empty() ? NULL : lower.get(), **hi = st.upper.empty() ? NULL : upper.get();
    if (form == nullptr)
      o.err = ZARNSimPrepareData(&s.in, s.in.trainImage, s.sim(), lo, hi, range.data(),
                                 nvalue.data(), value.get(), prop.get(), table.get(),
                                 tiMean.data(), tiSD.data(), dataMean.data(), simGridAsTi, &m.pm,
                                 Monitor::cb);
    else
      underForm(*form, [&] {
        o.err = ZARNOMPSimPrepareData(&s.in, s.in.trainImage, s.sim(), lo, hi, range.data(),
                                      nvalue.data(), value.get(), prop.get(), table.get(),
                                      tiMean.data(), tiSD.data(), dataMean.data(), simGridAsTi,
                                      &m.pm, Monitor::cb, form->nth);
      });
  }
  o.warnings = m.warnings();
  for (int t = 0; t < nti; t++)
    if (!s.in.simGridAsTiFlag[t]) appendImage(o.bits, s.ti(t));
  appendImage(o.bits, s.sim());
  for (int iv = 0; iv < nvar && s.in.connectivity != NULL; iv++)
    appendImage(o.bits, s.in.connectivity[iv].refConnectivityImage);
  for (int iv = 0; iv < nvar; iv++) {
    appendBits(o.bits, lower[iv], lower[iv] ? (size_t)nxyz : 0);
    appendBits(o.bits, upper[iv], upper[iv] ? (size_t)nxyz : 0);
    appendBits(o.bits, value[iv], (size_t)nvalue[iv]);
    appendBits(o.bits, table[iv], (size_t)nvalue[iv]);
  }
  appendBits(o.bits, meanCells.data(), meanCells.size());
  appendBits(o.bits, sdCells.data(), sdCells.size());
  appendBits(o.bits, dataMean.data(), dataMean.size());
  return o;
}

}  // namespace

TEST(OmpPrepareData, ThreadLimitOfTheFormsHolds) {
  EXPECT_EQ(grantedTeam(kThreadForms[2]), 8);
  EXPECT_EQ(grantedTeam(kThreadForms[3]), 2);
}

TEST(OmpPrepareData, EqualsTheSerialPreparationForEveryThreadCount) {
  struct Case {
    const char *what;
    Builder build;
    int err;
    std::vector<int> warnings;
  };
  const Case cases[] = {
      {"categorical datum outside the training values", warning1, 0, {1}},
      {"the same with a categorical-to-continuous pyramid", pyramidCategorical, -554, {}},
      {"continuous data beyond the range, unchecked", warning2, 0, {2}},
      {"range widened within the extension", warning3, 0, {3}},
      {"range widened exactly to its limit", widenedToLimit, 0, {3}},
      {"range widened beyond its limit", widenedBeyondLimit, -556, {}},
      {"linear normalisation", linear, 0, {}},
      {"uniform normalisation", uniform, 0, {}},
      {"normal normalisation", normal, 0, {}},
      {"relative distance and block data", relativeWithBlockData, 0, {}},
      {"simulation grid as a training image", simGridAsTi, 0, {10}},
      {"constant simulation grid as the training image", simGridAsTiConstant, -552, {10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome serial = prepare(c.build, nullptr);
    ASSERT_EQ(serial.err, c.err);
    EXPECT_EQ(serial.warnings, c.warnings);
    for (const ThreadForm &form : kThreadForms) {
      SCOPED_TRACE(form.name);
      const Outcome omp = prepare(c.build, &form);
      EXPECT_EQ(omp.err, serial.err);
      EXPECT_EQ(omp.warnings, serial.warnings);
      EXPECT_TRUE(omp.bits == serial.bits);
    }
  }
}

// The shared body really transforms: the widened training values reach the data extremes and
// the normalised training images span [0, 1].
TEST(OmpPrepareData, WidenedRangeIsNormalised) {
  Inputs st = widenedToLimit();
  SimInput &s = *st.s;
  const int nti = 2;
  Monitor m;
  TwoImageMeasures ms;
  ASSERT_EQ(ms.measure(s, m), 0);
  ASSERT_EQ(ZARNOMPSimPrepareData(&s.in, s.in.trainImage, s.sim(), NULL, NULL, ms.range.data(),
                                  ms.nvalue.data(), ms.value.get(), ms.prop.get(), ms.table.get(),
                                  ms.tiMean.data(), ms.tiSD.data(), ms.dataMean.data(), FALSE, &m.pm,
                                  Monitor::cb, 3),
            0);
  EXPECT_EQ(m.warnings(), std::vector<int>{3});
  EXPECT_EQ(ms.value[1][0], 0.0);
  EXPECT_EQ(ms.value[1][ms.nvalue[1] - 1], 6.0);
  for (int t = 0; t < nti; t++) {
    EXPECT_EQ(s.ti(t)->var[s.ti(t)->grid->nxyz], 0.0);
    EXPECT_EQ(s.ti(t)->var[2 * s.ti(t)->grid->nxyz - 1], 1.0);
  }
  EXPECT_EQ(s.sim()->var[s.nxyz() + 10], 1.0);  // the datum 6
}

TEST(OmpPrepareData, ThreadCountBelowOneIsRefused) {
  Inputs st = linear();
  for (int nth : {0, -3})
    EXPECT_EQ(ZARNOMPSimPrepareData(&st.s->in, st.s->in.trainImage, st.s->sim(), NULL, NULL, NULL,
                                    NULL, NULL, NULL, NULL, NULL, NULL, NULL, FALSE, NULL, NULL,
                                    nth),
              -99);
}
