// OpenMP block-data preparation against its serial twin: same code and bytes of every table,
// target, tolerance and spread for 1, 3 and 8 threads and under a thread limit; where the
// kernel weights of a block vanish the twin fails with -3075 where the serial form warns.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "omp_prepare_util.hpp"
#include "refusal_field.hpp"
#include "sim/omp_sim_prepare.h"

using namespace ztest;

namespace {

const GridShape kGrid{12, 10, 1};
const GridShape kTiGrid{15, 13, 1};
const GridShape kSmallTiGrid{9, 8, 1};

struct Inputs {
  std::unique_ptr<SimInput> s;
  int nsample = -1;
};

// A smooth field with values in [lo, hi] at every node of variable iv, both ends reached.
void continuous(ZARN_IMAGE *img, int iv, real lo, real hi, int seed) {
  const int nx = img->grid->nx, n = img->grid->nxyz;
  std::vector<real> v((size_t)n);
  for (int i = 0; i < n; i++)
    v[(size_t)i] = lo + (hi - lo) * (0.5 + 0.45 * sin((i % nx) / 2.5 + seed) * cos((i / nx) / 3.1 - seed));
  v[0] = lo;
  v[(size_t)n - 1] = hi;
  setVar(img, iv, v);
}

// Leaves the box [x0, x1[ x [y0, y1[ of variable iv uninformed.
void hole(ZARN_IMAGE *img, int iv, int x0, int x1, int y0, int y1) {
  const int nx = img->grid->nx, n = img->grid->nxyz;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) img->var[(size_t)iv * n + x + nx * y] = kMiss;
}

// Variables V (continuous, values in [0, 4]) and C (categorical, 0 to 2) on a large and a small
// training image, data at every seventh node, blocks of several shapes on both: overlapping
// boxes, a row wider than the small image, scattered nodes, a single node, a target 0.5e-5
// above the largest training value.
Inputs twoVariables() {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"V", "C"}, 2, kTiGrid));
  SimInput &s = *st.s;
  constraintRecords(s);
  s.in.distanceType[1] = 0;
  ZARNFreeImage(s.ti(1));
  allocImage(s.ti(1), kSmallTiGrid, {"V", "C"});
  for (int t = 0; t < 2; t++) {
    continuous(s.ti(t), 0, 0.0, 4.0, 3 * t);
    const int n = s.ti(t)->grid->nxyz;
    for (int i = 0; i < n; i++) s.ti(t)->var[n + i] = floor(s.ti(t)->var[i] * 0.75);
  }
  hole(s.ti(0), 0, 5, 8, 3, 6);
  hole(s.ti(1), 1, 0, 1, 0, 8);
  const int n = s.nxyz();
  for (int i = 0; i < n; i += 7) {
    s.sim()->var[i] = 0.25 * (i % 13);
    s.sim()->var[n + i] = (real)(i % 3);
  }
  blockData(s.in, 0,
            {{box(0, 3, 0, 3), 2.0, 0.2},
             {box(2, 5, 1, 4), 1.5, 0.1},
             {box(0, 11, 0, 2), 2.5, 0.3},
             {{{5, 5, 0}, {7, 6, 0}, {6, 8, 0}}, 3.0, 0.0},
             {{{10, 9, 0}}, 0.5, 0.05},
             {box(4, 8, 4, 7), 1.8, 0.25},
             {{{11, 0, 0}}, 4.0 + 0.5e-5, 0.1},
             {box(6, 12, 6, 10), 1.0, 0.4}});
  blockData(s.in, 1, {{box(0, 2, 0, 2), 1.0, 0.5}, {box(1, 4, 3, 5), 0.0, 0.2}, {box(0, 12, 8, 9), 1.2, 0.3}});
  return st;
}

Inputs sampled() {
  Inputs st = twoVariables();
  st.nsample = 9;
  return st;
}

// A relative variable R: targets and tolerances scaled by 2/R, no spread.
Inputs relative() {
  Inputs st = twoVariables();
  st.s->in.relativeDistanceFlag[0] = TRUE;
  st.s->in.blockData[1].blockDataUsage = 0;
  return st;
}

Inputs nodeTwice() {
  Inputs st = twoVariables();
  std::vector<std::array<int, 3>> nodes = box(2, 5, 2, 4);
  nodes.push_back({3, 3, 0});
  blockData(st.s->in, 0, {{box(0, 2, 0, 2), 1.0, 0.1}, {nodes, 2.0, 0.1}});
  return st;
}

Inputs targetBeyond() {
  Inputs st = twoVariables();
  st.s->in.blockData[0].value[1] = 4.0 + 2e-5;
  return st;
}

Inputs uniform() {
  Inputs st = twoVariables();
  st.s->in.normalizingType = NORMALIZING_UNIFORM;
  return st;
}

// Training values mostly within [0, 0.05], with one node at 1: the block means gather near 0
// and a block aiming at 1 finds no weight.
Inputs farTarget() {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"V"}, 1, kTiGrid));
  SimInput &s = *st.s;
  constraintRecords(s);
  continuous(s.ti(0), 0, 0.0, 0.05, 1);
  s.ti(0)->var[40] = 1.0;
  blockData(s.in, 0, {{box(0, 2, 0, 2), 0.02, 0.01}, {box(3, 5, 3, 5), 1.0, 0.01}});
  return st;
}

// A checkerboard training image: every 2 x 2 window has mean 1/2, so the block means have no
// spread and the tolerance is split evenly.
Inputs equalMeans() {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"V"}, 1, kTiGrid));
  SimInput &s = *st.s;
  constraintRecords(s);
  const int nx = kTiGrid.nx, n = s.ti(0)->grid->nxyz;
  for (int i = 0; i < n; i++) s.ti(0)->var[i] = (real)(((i % nx) + (i / nx)) % 2);
  blockData(s.in, 0, {{box(0, 2, 0, 2), 0.5, 0.1}, {box(4, 6, 3, 5), 0.5, 0.2}});
  return st;
}

typedef Inputs (*Builder)();

struct Outcome {
  int err = 0;
  std::string field;  // what the refusal names
  std::vector<int> warnings;
  std::vector<uint64_t> bits;
};

// Tables of one preparation, indexed [t][v] or [v], freed at the end.
struct Tables {
  int nti, nvar;
  PtrArray<real> target, sum;
  PtrArray<int> count, start, list;
  std::vector<std::unique_ptr<PtrArray<real>>> low, high, sd;
  std::vector<real **> lowRows, highRows, sdRows;
  Tables(int nt, int nv)
      : nti(nt), nvar(nv), target(nv), sum(nv), count(nv), start(nv), list(nv) {
    for (int t = 0; t < nt; t++) {
      low.emplace_back(new PtrArray<real>(nv));
      high.emplace_back(new PtrArray<real>(nv));
      sd.emplace_back(new PtrArray<real>(nv));
      lowRows.push_back(low.back()->get());
      highRows.push_back(high.back()->get());
      sdRows.push_back(sd.back()->get());
    }
  }
};

// Measures and prepares the data (serially), then the block data, serially (form NULL) or
// with the OpenMP twin under the form.
Outcome prepare(Builder build, const ThreadForm *form) {
  Inputs st = build();
  SimInput &s = *st.s;
  const int nti = s.in.ntrainImage, nvar = s.in.nvar, nxyz = s.nxyz();
  Monitor m;
  std::vector<int> missing((size_t)nti * nvar), nvalue((size_t)nvar);
  std::vector<int *> missingRows;
  std::vector<real> range((size_t)nvar), mean((size_t)nvar), dataMean((size_t)nvar);
  std::vector<real> meanCells((size_t)nti * nvar), sdCells((size_t)nti * nvar);
  std::vector<real *> tiMean, tiSD;
  for (int t = 0; t < nti; t++) {
    missingRows.push_back(&missing[(size_t)t * nvar]);
    tiMean.push_back(&meanCells[(size_t)t * nvar]);
    tiSD.push_back(&sdCells[(size_t)t * nvar]);
  }
  PtrArray<real> value(nvar), prop(nvar), table(nvar);
  Outcome o;
  EXPECT_EQ(ZARNSimGetTIMeasures(&s.in, s.in.trainImage, missingRows.data(), NULL, NULL,
                                 range.data(), mean.data(), nvalue.data(), value.get(), prop.get(),
                                 &m.pm, Monitor::cb),
            0);
  EXPECT_EQ(ZARNSimPrepareData(&s.in, s.in.trainImage, s.sim(), NULL, NULL, range.data(),
                               nvalue.data(), value.get(), prop.get(), table.get(), tiMean.data(),
                               tiSD.data(), dataMean.data(), FALSE, &m.pm, Monitor::cb),
            0);
  std::vector<int> status((size_t)nvar * nxyz);
  for (size_t i = 0; i < status.size(); i++) status[i] = s.sim()->var[i] == kMiss ? 1 : 0;

  Tables tb(nti, nvar);
  auto call = [&](int nth) {
    if (nth == 0)
      return ZARNSimPrepareBlockData(&s.in, s.in.trainImage, s.sim(), status.data(), range.data(),
                                     nvalue.data(), value.get(), tiSD.data(), tb.target.get(),
                                     tb.lowRows.data(), tb.highRows.data(), tb.sum.get(),
                                     tb.count.get(), tb.start.get(), tb.list.get(),
                                     tb.sdRows.data(), st.nsample, &m.pm, Monitor::cb, 0);
    return ZARNOMPSimPrepareBlockData(&s.in, s.in.trainImage, s.sim(), status.data(), range.data(),
                                      nvalue.data(), value.get(), tiSD.data(), tb.target.get(),
                                      tb.lowRows.data(), tb.highRows.data(), tb.sum.get(),
                                      tb.count.get(), tb.start.get(), tb.list.get(),
                                      tb.sdRows.data(), st.nsample, &m.pm, Monitor::cb, nth);
  };
  const size_t nwarn = m.warnings().size();
  if (form == nullptr) {
    o.err = call(0);
  } else {
    underForm(*form, [&] { o.err = call(form->nth); });
  }
  const std::vector<int> w = m.warnings();
  o.warnings.assign(w.begin() + (long)nwarn, w.end());
  o.field = refusalField(o.err);
  if (o.err != 0) return o;  // a failure leaves tables half filled
  for (int v = 0; v < nvar; v++) {
    const ZARN_BLOCKDATA &bd = s.in.blockData[v];
    if (bd.blockDataUsage == 0) continue;
    size_t npair = 0;
    for (int b = 0; b < bd.nblock; b++) npair += (size_t)bd.nnode[b];
    const size_t nb = (size_t)bd.nblock;
    appendBits(o.bits, tb.target[v], nb);
    appendBits(o.bits, tb.sum[v], nb);
    appendBits(o.bits, tb.count[v], nb);
    appendBits(o.bits, tb.start[v], (size_t)nxyz + 1);
    appendBits(o.bits, tb.list[v], npair);
    for (int t = 0; t < nti; t++) {
      appendBits(o.bits, (*tb.low[t])[v], nb);
      appendBits(o.bits, (*tb.high[t])[v], nb);
      appendBits(o.bits, (*tb.sd[t])[v], nb);
    }
  }
  return o;
}

}  // namespace

TEST(OmpPrepareBlockData, EqualsTheSerialPreparationForEveryThreadCount) {
  struct Case {
    const char *what;
    Builder build;
    int err;
    std::vector<int> serialWarnings;  // the OpenMP form issues none
    const char *field;                // what the refusal names
  };
  const Case cases[] = {
      {"continuous and categorical blocks, every placement", twoVariables, 0, {}, "<none>"},
      {"the same, sampled placements", sampled, 0, {}, "<none>"},
      {"relative distance", relative, 0, {}, "<none>"},
      {"block means without spread", equalMeans, 0, {160}, "<none>"},
      {"a block naming a node twice", nodeTwice, -3068, {},
       "blockData[0].ix[1][6] is 3, with iy[1][6] 3 and iz[1][6] 0: node (3, 3, 0), which block 1 holds more than "
       "once"},
      {"a target beyond the training values", targetBeyond, -3073, {},
       "blockData[0].value[1] is 4.00002, beyond the range [0, 4] of the training images' values of variable \"V\""},
      {"a continuous variable normalised uniformly", uniform, -3055, {}, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome serial = prepare(c.build, nullptr);
    ASSERT_EQ(serial.err, c.err);
    EXPECT_EQ(serial.field, c.field);
    EXPECT_EQ(serial.warnings, c.serialWarnings);
    if (c.err == 0) {
      ASSERT_GT(serial.bits.size(), 20u);
    }
    for (const ThreadForm &form : kThreadForms) {
      SCOPED_TRACE(form.name);
      const Outcome omp = prepare(c.build, &form);
      EXPECT_EQ(omp.err, serial.err);
      EXPECT_EQ(omp.field, serial.field);
      EXPECT_TRUE(omp.warnings.empty());
      EXPECT_TRUE(omp.bits == serial.bits);
    }
  }
}

// Where the kernel weights of a block vanish, the serial form warns (160) and falls back on
// the training image's deviation; the OpenMP form fails with -3075, naming the target of the
// block, whichever thread met it.
TEST(OmpPrepareBlockData, VanishingWeightsFailWhereTheSerialFormWarns) {
  const Outcome serial = prepare(farTarget, nullptr);
  EXPECT_EQ(serial.err, 0);
  EXPECT_EQ(serial.warnings, std::vector<int>{160});
  for (const ThreadForm &form : kThreadForms) {
    SCOPED_TRACE(form.name);
    const Outcome omp = prepare(farTarget, &form);
    EXPECT_EQ(omp.err, -3075);
    EXPECT_EQ(omp.field, "blockData[0].value[1] is 1, a mean that no block of its shape in trainImage[0] comes near");
    EXPECT_TRUE(omp.warnings.empty());
  }
}

// A block wider than the small training image takes that image's deviation and half the
// tolerance width on each side; in the large one its spread comes from the windows.
TEST(OmpPrepareBlockData, BlockWiderThanATrainingImage) {
  Inputs st = twoVariables();
  SimInput &s = *st.s;
  const int nti = 2, nvar = 2;
  Monitor m;
  TwoImageMeasures ms;
  ASSERT_EQ(ms.measure(s, m), 0);
  ASSERT_EQ(ZARNSimPrepareData(&s.in, s.in.trainImage, s.sim(), NULL, NULL, ms.range.data(),
                               ms.nvalue.data(), ms.value.get(), ms.prop.get(), ms.table.get(),
                               ms.tiMean.data(), ms.tiSD.data(), ms.dataMean.data(), FALSE, &m.pm,
                               Monitor::cb),
            0);
  std::vector<int> status((size_t)nvar * s.nxyz(), 1);
  Tables tb(nti, nvar);
  ASSERT_EQ(ZARNOMPSimPrepareBlockData(&s.in, s.in.trainImage, s.sim(), status.data(),
                                       ms.range.data(), ms.nvalue.data(), ms.value.get(), ms.tiSD.data(),
                                       tb.target.get(), tb.lowRows.data(), tb.highRows.data(),
                                       tb.sum.get(), tb.count.get(), tb.start.get(),
                                       tb.list.get(), tb.sdRows.data(), -1, &m.pm, Monitor::cb, 3),
            0);
  const real a = 1.0 / 4.0, tol = 0.3;  // block 2: a row of 11 nodes, tolerance 0.3
  EXPECT_EQ((*tb.sd[1])[0][2], ms.tiSD[1][0]);
  EXPECT_EQ((*tb.low[1])[0][2], a * tol);
  EXPECT_EQ((*tb.high[1])[0][2], a * tol);
  EXPECT_NE((*tb.sd[0])[0][2], ms.tiSD[0][0]);
  EXPECT_NEAR((*tb.low[0])[0][2] + (*tb.high[0])[0][2], 2 * a * tol, 1e-12);
  EXPECT_EQ(tb.target[0][2], a * 2.5);
}

TEST(OmpPrepareBlockData, ThreadCountBelowOneIsRefused) {
  EXPECT_EQ(ZARNOMPSimPrepareBlockData(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                       NULL, NULL, NULL, NULL, NULL, NULL, -1, NULL, NULL, 0),
            -99);
}
