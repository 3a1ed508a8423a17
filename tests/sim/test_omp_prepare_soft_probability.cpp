// OpenMP probability-constraint preparation against its serial twin: same code and bytes of
// every class map, proportion, count and target interval for 1, 3 and 8 threads and under a
// thread limit.
#include <gtest/gtest.h>

#include <math.h>

#include <memory>

#include "omp_prepare_util.hpp"
#include "sim/omp_sim_prepare.h"

using namespace ztest;

namespace {

const GridShape kGrid{11, 9, 1};
const GridShape kTiGrid{14, 12, 1};

struct Inputs {
  std::unique_ptr<SimInput> s;
};

// Values 0, 1, 2 (classes 0, 1, 2) in patches of unequal shares over variable iv; every
// eleventh node uninformed.
void patches(ZARN_IMAGE *img, int iv, int seed) {
  const int nx = img->grid->nx, n = img->grid->nxyz;
  std::vector<real> v((size_t)n);
  for (int i = 0; i < n; i++) {
    const real f = sin((i % nx) / 2.3 + seed) + cos((i / nx) / 1.7);
    v[(size_t)i] = i % 11 == 4 ? kMiss : (f < -0.4 ? 0.0 : (f < 0.9 ? 1.0 : 2.0));
  }
  setVar(img, iv, v);
}

ZARN_CLASSOFVALUES *threeClasses() { return classesOf({{{-0.5, 0.5}}, {{0.5, 1.5}, {9.0, 10.0}}, {{1.5, 2.5}}}); }

// Variable P on two training images; data on about a fifth of the nodes, a mask leaving out
// every sixth node.
Inputs base(int nti = 2) {
  Inputs st;
  st.s.reset(new SimInput(kGrid, {"P"}, nti, kTiGrid));
  SimInput &s = *st.s;
  s.in.distanceType[0] = 0;
  constraintRecords(s);
  for (int t = 0; t < nti; t++) patches(s.ti(t), 0, t);
  const int n = s.nxyz();
  for (int i = 0; i < n; i += 5) s.sim()->var[i] = (real)(i % 3);
  std::vector<real> m((size_t)n);
  for (int i = 0; i < n; i++) m[(size_t)i] = i % 6 == 0 ? 0.0 : 1.0;
  s.mask(m);
  return st;
}

Inputs global5() {
  Inputs st = base();
  globalConstraint(st.s->in, 0, threeClasses(), {0.2, 0.5, 0.3}, 5, 0.04);
  return st;
}

// The second training image is the simulation grid: it shares the data class map and takes
// its proportions from the data counts.
Inputs global5SimGrid() {
  Inputs st = base();
  st.s->simGridAsTi(1);
  globalConstraint(st.s->in, 0, threeClasses(), {0.1, 0.6, 0.3}, 5, 0.07);
  return st;
}

Inputs globalZeroThreshold() {
  Inputs st = base();
  globalConstraint(st.s->in, 0, threeClasses(), {0.2, 0.5, 0.3}, 5, 0.0);
  return st;
}

// Local proportions drifting over the grid, exactly 0 and 1 at some nodes, missing at others.
real localPdf(int i, int k) {
  if (i % 13 == 7) return kMiss;
  if (i % 17 == 3) return k == 1 ? 1.0 : 0.0;
  const real a = 0.5 + 0.4 * sin(i / 9.0), b = (1.0 - a) * (0.3 + 0.2 * cos(i / 5.0));
  return k == 0 ? a : (k == 1 ? b : 1.0 - a - b);
}

Inputs local5() {
  Inputs st = base();
  localConstraint(st.s->in, 0, 2, threeClasses(), localPdf);
  st.s->in.softProbability[0].comparingPdfMethod = 5;
  st.s->in.softProbability[0].constantThreshold = 0.03;
  return st;
}

Inputs local5SimGrid() {
  Inputs st = local5();
  st.s->simGridAsTi(0);
  return st;
}

Inputs rejection() {
  Inputs st = base();
  localConstraint(st.s->in, 0, 3, threeClasses(), localPdf);
  st.s->simGridAsTi(1);
  return st;
}

Inputs dataOutsideClasses() {
  Inputs st = global5();
  st.s->sim()->var[5] = 2.5;  // the upper end of the last class
  return st;
}

Inputs tiOutsideClasses() {
  Inputs st = local5();
  st.s->ti(1)->var[17] = 3.0;
  return st;
}

typedef Inputs (*Builder)();

struct Outcome {
  int err = 0;
  std::vector<uint64_t> bits;
};

// Tables [t][v] of one preparation, freed at the end (the simulation grid's class map once).
struct Tables {
  int nti;
  std::vector<std::unique_ptr<PtrArray<real>>> pdf, lo, up, loMap, upMap;
  std::vector<std::vector<int *>> tiMap;
  std::vector<int **> tiMapRows;
  std::vector<real **> pdfRows, loRows, upRows, loMapRows, upMapRows;
  PtrArray<int> simMap, simCount;
  int total = 0;
  explicit Tables(int nt) : nti(nt), tiMap((size_t)nt, std::vector<int *>(1, nullptr)), simMap(1), simCount(1) {
    for (auto *v : {&pdf, &lo, &up, &loMap, &upMap})
      for (int t = 0; t < nt; t++) v->emplace_back(new PtrArray<real>(1));
    for (int t = 0; t < nt; t++) {
      tiMapRows.push_back(tiMap[(size_t)t].data());
      pdfRows.push_back(pdf[(size_t)t]->get());
      loRows.push_back(lo[(size_t)t]->get());
      upRows.push_back(up[(size_t)t]->get());
      loMapRows.push_back(loMap[(size_t)t]->get());
      upMapRows.push_back(upMap[(size_t)t]->get());
    }
  }
  ~Tables() {
    for (auto &row : tiMap)
      if (row[0] != simMap[0]) ZARNFree(row[0]);
  }
};

Outcome prepare(Builder build, const ThreadForm *form) {
  Inputs st = build();
  SimInput &s = *st.s;
  const int nti = s.in.ntrainImage, nxyz = s.nxyz();
  Tables tb(nti);
  Monitor m;
  auto call = [&](int nth) {
    if (nth == 0)
      return ZARNSimPrepareSoftProbability(&s.in, s.in.trainImage, s.sim(), tb.tiMapRows.data(),
                                           tb.pdfRows.data(), tb.simMap.get(), tb.simCount.get(),
                                           &tb.total, tb.loRows.data(), tb.upRows.data(),
                                           tb.loMapRows.data(), tb.upMapRows.data(), &m.pm,
                                           Monitor::cb);
    return ZARNOMPSimPrepareSoftProbability(&s.in, s.in.trainImage, s.sim(), tb.tiMapRows.data(),
                                            tb.pdfRows.data(), tb.simMap.get(), tb.simCount.get(),
                                            &tb.total, tb.loRows.data(), tb.upRows.data(),
                                            tb.loMapRows.data(), tb.upMapRows.data(), &m.pm,
                                            Monitor::cb, nth);
  };
  Outcome o;
  if (form == nullptr) {
    o.err = call(0);
  } else {
    underForm(*form, [&] { o.err = call(form->nth); });
  }
  if (o.err != 0) return o;
  const ZARN_SOFTPROBABILITY &sp = s.in.softProbability[0];
  const int nclass = sp.classOfValues->nclass;
  appendBits(o.bits, tb.simMap[0], (size_t)nxyz);
  appendBits(o.bits, tb.simCount[0], (size_t)nclass);
  o.bits.push_back((uint64_t)tb.total);
  for (int t = 0; t < nti; t++) {
    o.bits.push_back(tb.tiMap[(size_t)t][0] == tb.simMap[0]);
    appendBits(o.bits, tb.tiMap[(size_t)t][0], tb.tiMap[(size_t)t][0] ? (size_t)s.ti(t)->grid->nxyz : 0);
    appendBits(o.bits, (*tb.pdf[(size_t)t])[0], (size_t)nclass);
    appendBits(o.bits, (*tb.lo[(size_t)t])[0], (size_t)nclass);
    appendBits(o.bits, (*tb.up[(size_t)t])[0], (size_t)nclass);
    // Entries of nodes without a local proportion are left unset.
    for (auto *map : {&tb.loMap, &tb.upMap}) {
      const real *x = (*(*map)[(size_t)t])[0];
      if (x == nullptr) continue;
      for (int i = 0; i < nclass * nxyz; i++)
        if (sp.localPdfImage->var[i] != kMiss) appendBits(o.bits, x + i, 1);
    }
  }
  return o;
}

}  // namespace

TEST(OmpPrepareSoftProbability, EqualsTheSerialPreparationForEveryThreadCount) {
  struct Case {
    const char *what;
    Builder build;
    int err;
  };
  const Case cases[] = {
      {"global proportions, method 5", global5, 0},
      {"the same with the simulation grid as a training image", global5SimGrid, 0},
      {"global proportions, zero threshold", globalZeroThreshold, 0},
      {"local proportions, method 5", local5, 0},
      {"the same with the simulation grid as a training image", local5SimGrid, 0},
      {"local proportions by rejection", rejection, 0},
      {"a datum in no class", dataOutsideClasses, -1929},
      {"a training value in no class", tiOutsideClasses, -1928},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome serial = prepare(c.build, nullptr);
    ASSERT_EQ(serial.err, c.err);
    for (const ThreadForm &form : kThreadForms) {
      SCOPED_TRACE(form.name);
      const Outcome omp = prepare(c.build, &form);
      EXPECT_EQ(omp.err, serial.err);
      EXPECT_TRUE(omp.bits == serial.bits);
    }
  }
}

// The two parts of every target interval add up to twice the threshold; where the target is
// the training proportion both are the threshold; a local proportion of 1 reads the last
// table entry, which is the global interval for target 1.
TEST(OmpPrepareSoftProbability, TargetIntervals) {
  Inputs st = local5();
  SimInput &s = *st.s;
  Tables tb(2), g(2);
  ASSERT_EQ(ZARNOMPSimPrepareSoftProbability(&s.in, s.in.trainImage, s.sim(), tb.tiMapRows.data(),
                                             tb.pdfRows.data(), tb.simMap.get(), tb.simCount.get(),
                                             &tb.total, tb.loRows.data(), tb.upRows.data(),
                                             tb.loMapRows.data(), tb.upMapRows.data(), NULL, NULL,
                                             3),
            0);
  const real *p = (*tb.pdf[0])[0];
  ASSERT_GT(p[0], 0.0);
  // The same training images under a global constraint of targets p0 and 1 for classes 0 and 1.
  Inputs gst = base();
  globalConstraint(gst.s->in, 0, threeClasses(), {p[0], 1.0, 0.3}, 5, 0.03);
  ASSERT_EQ(ZARNOMPSimPrepareSoftProbability(&gst.s->in, gst.s->in.trainImage, gst.s->sim(),
                                             g.tiMapRows.data(), g.pdfRows.data(), g.simMap.get(),
                                             g.simCount.get(), &g.total, g.loRows.data(),
                                             g.upRows.data(), g.loMapRows.data(),
                                             g.upMapRows.data(), NULL, NULL, 8),
            0);
  const real *glo = (*g.lo[0])[0], *gup = (*g.up[0])[0];
  EXPECT_NEAR(glo[0], 0.03, 1e-9);
  EXPECT_NEAR(gup[0], 0.03, 1e-9);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(glo[k] + gup[k], 0.06, 1e-15);
  const int n = s.nxyz();
  const real *lo = (*tb.loMap[0])[0], *up = (*tb.upMap[0])[0];
  for (int i = 0; i < n; i++) {
    if (localPdf(i, 1) == kMiss) continue;
    EXPECT_NEAR(lo[n + i] + up[n + i], 0.06, 1e-15);
    if (localPdf(i, 1) == 1.0) {
      EXPECT_EQ(lo[n + i], glo[1]) << i;
    }
  }
}

TEST(OmpPrepareSoftProbability, ThreadCountBelowOneIsRefused) {
  EXPECT_EQ(ZARNOMPSimPrepareSoftProbability(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                                             NULL, NULL, NULL, NULL, NULL, -2),
            -99);
}
