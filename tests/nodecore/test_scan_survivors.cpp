// Scans whose categorical term's counts drop candidates, against the serial scan loop: the
// counts of a window in every form of the counting against the mismatches counted one position
// at a time; and whole scans of a categorical term beside L-1 terms (in either order), in every
// lane form and every counting form, on rows of byte codes and without them, keep the serial
// loop's candidate with the same error bits, note the same bests and count the same candidates,
// over long scans without an exact match, exact matches met late, ties, unordered sums and
// halted shares.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include "nodecore/node_core.hpp"
#include "nodecore/scan_survivors.hpp"
#include "tests/nodecore/noting_transform.hpp"

using namespace zarn::detail::sim;
using ztest::notingFrom;
using ztest::NotingTransform;
using ztest::Outcome;
using ztest::decideInto;
using ztest::serialError;
using ztest::serialScan;
using zarn::detail::VectorForm;
using zarn::detail::VectorPiece;
using zarn::detail::formRuns;

namespace {

// A training image of a continuous variable (0) and a categorical one (1) with the codes and
// bitmaps of the categorical one, and an event of an L-1 term (n0 slots of variable 0) and a
// mismatch term (n1 slots of variable 1), uniform weights invThr / n, in the plan's order
// `order`: 0 the L-1 term first, 1 the mismatch term first, 2 a third L-1 term of slot weights
// after the two.
struct SurvivorCase {
  int nx = 90, ny = 80;
  // the plan and the event point into the case's own arrays
  SurvivorCase(const SurvivorCase &) = delete;
  std::vector<real> ti;
  std::vector<float> catF;
  std::vector<uint8_t> code;
  std::vector<real> codeValue;
  std::vector<uint64_t> bits;
  CategoryCodes codes[2];
  std::vector<int> varStart, off, lagX, lagY, lagZ;
  std::vector<real> val, weight;
  Event ev;
  ErrorLanePlan plan;
  FixedTransform tr;

  SurvivorCase(int order, int n0, int n1, int ncat, bool nan, real invThr, bool sharedLag, unsigned seed) {
    std::mt19937 gen(seed);
    const int nxyz = nx * ny, r = 3;
    ti.resize(2 * (size_t)nxyz);
    for (int i = 0; i < nxyz; i++) {
      ti[i] = 0.25 * (real)(gen() % 5);
      if (nan && gen() % 7 == 0) ti[i] = NAN;
      ti[nxyz + i] = (real)(gen() % ncat);
    }
    ztest::windowInside(tr, nx, ny, r);
    // the slots of variable 0, then of variable 1; no lag twice in a variable but the shared one
    const int n[2] = {n0, n1};
    varStart = {0, n0, n0 + n1};
    for (int v = 0; v < 2; v++)
      for (int k = 0; k < n[v]; k++) {
        int x, y;
        bool seen;
        do {
          x = (int)(gen() % 7) - 3;
          y = (int)(gen() % 7) - 3;
          seen = false;
          for (int j = varStart[v]; j < (int)off.size(); j++) seen = seen || (lagX[j] == x && lagY[j] == y);
        } while (seen);
        if (v == 1 && k == 1 && sharedLag) {
          x = lagX[varStart[1]];
          y = lagY[varStart[1]];
        }
        lagX.push_back(x);
        lagY.push_back(y);
        lagZ.push_back(0);
        off.push_back(x + nx * y);
        // a category the image lacks now and then
        val.push_back(v == 0 ? 0.25 * (real)(gen() % 5) : (real)(gen() % (ncat + 1)));
        weight.push_back(invThr * (real)(1 + gen() % 3) / (2.0 * n[v]));
      }
    ev.varStart = varStart.data();
    ev.lagX = lagX.data();
    ev.lagY = lagY.data();
    ev.lagZ = lagZ.data();
    // the codes of the categorical variable and their bitmaps
    catF.assign(ti.begin() + nxyz, ti.end());
    code.assign(nxyz + kCodePadding, 0);
    codeValue.assign(kMaxCodes, 0.0);
    makeCodes();
    const int vars[3][3] = {{0, 1, -1}, {1, 0, -1}, {0, 1, 0}};
    plan.nparts = 1;
    plan.map[0] = nullptr;
    plan.nterm = order == 2 ? 3 : 2;
    for (int t = 0; t < plan.nterm; t++) {
      const int v = vars[order][t], b = varStart[v];
      LaneTerm &q = plan.term[t];
      q.tiv = ti.data() + (size_t)v * nxyz;
      q.off = off.data() + b;
      q.val = val.data() + b;
      q.weight = t == 2 ? weight.data() + b : nullptr;
      q.uw = invThr * (1.0 / n[v]);
      q.n = n[v];
      q.type = v == 0 ? 1 : 0;
      q.part = 0;
    }
  }
  // Plants every slot of the event around window position c.
  void plantExact(int c) {
    FixedTransform at = tr;
    at.start(c, 1);
    const int m = at.candidateNode();
    for (int v = 0; v < 2; v++)
      for (int k = varStart[v]; k < varStart[v + 1]; k++) {
        ti[(size_t)v * nx * ny + m + off[k]] = val[k];
        if (v == 1) catF[m + off[k]] = (float)val[k];
      }
    makeCodes();
  }
  void makeCodes() {
    const int nxyz = nx * ny;
    EXPECT_TRUE(makeCategoryCodes(catF.data(), nxyz, code.data(), codeValue.data(), &codes[1].count));
    codes[1].code = code.data();
    codes[1].value = codeValue.data();
    bits.assign((size_t)(codeBitmapWords(nxyz) * (codes[1].count + 1)), 0);
    makeCodeBitmaps(code.data(), nxyz, codes[1].count, bits.data());
    codes[1].bitmaps.bits = bits.data();
    codes[1].bitmaps.words = codeBitmapWords(nxyz);
    codes[1].bitmaps.count = codes[1].count;
  }
};

// Scans case sc from window position c0 by `stride`: the serial loop when counted is false,
// otherwise scanCountedLanes in lane form f with the counting in form cf.
Outcome scan(const SurvivorCase &sc, bool counted, LaneForm f, VectorForm cf, int c0, int stride, int M,
             int haltAfter, int lowerAt, real lowered) {
  Outcome o{0, ZARN_INFINITY, 0, {}};
  NotingTransform tr = notingFrom(sc.tr, c0, stride, haltAfter, lowerAt, lowered, &o.best);
  auto decide = [&](int c, int m, real e) { return decideInto(o, tr, c, m, e); };
  if (!counted) {
    o.count = serialScan(sc.plan, tr, M, o);
  } else {
    auto serial = [&](int m, real &e) { return serialError(sc.plan, m, o.best, e); };
    auto lanes = [&](auto &t, int m, auto dec) { return walkErrorLanes(f, sc.plan, t, m, o.best, dec, serial); };
    CountedTerm ct(sc.plan, sc.ev, sc.ti.data(), 2, sc.nx * sc.ny, sc.codes, tr);
    EXPECT_EQ(sc.plan.term[0].type == 0 ? 0 : 1, ct.term);
    ct.form = cf;
    o.count = scanCountedLanes(f, sc.plan, ct, tr, M, o.best, lanes, decide, serial);
  }
  o.bests = tr.bests;
  return o;
}

// The forms of a piece this processor runs, the portable one first.
std::vector<VectorForm> formsOf(VectorPiece p) {
  std::vector<VectorForm> forms;
  for (VectorForm f : {VectorForm::kScalar, VectorForm::kAvx2, VectorForm::kAvx512})
    if (formRuns(p, f)) forms.push_back(f);
  return forms;
}

void expectAsSerial(const SurvivorCase &sc, int c0, int stride, int M, int haltAfter = INT_MAX,
                    int lowerAt = INT_MAX, real lowered = 0.0) {
  const Outcome s = scan(sc, false, LaneForm::kScalar, VectorForm::kScalar, c0, stride, M, haltAfter, lowerAt, lowered);
  for (LaneForm f : formsOf(VectorPiece::kScanLanes))
    for (VectorForm cf : formsOf(VectorPiece::kCounting)) {
      SCOPED_TRACE(testing::Message() << "lanes " << (int)f << " counting " << (int)cf << " M " << M << " start "
                                      << c0 << " stride " << stride);
      const Outcome l = scan(sc, true, f, cf, c0, stride, M, haltAfter, lowerAt, lowered);
      EXPECT_EQ(0, memcmp(&s.best, &l.best, sizeof(real)));
      EXPECT_EQ(s.node, l.node);
      EXPECT_EQ(s.bests, l.bests);
      // a halted share's count is never used
      if (haltAfter == INT_MAX) {
        EXPECT_EQ(s.count, l.count);
      }
    }
}

struct Shape {
  int order, n0, n1, ncat;
  bool nan;
  real invThr;
  bool sharedLag;
};
// The finest level of mode 2 (2 slots of L-1 beside 7 categorical ones, tight: long scans),
// unordered sums, the mismatch term first, many slots (loose limits, several planes), a lag
// shared by two slots (the rows do not take the term), a third term of slot weights, and a
// loose threshold (exact matches early).
const Shape kShapes[] = {{0, 2, 7, 2, false, 20.0, false}, {0, 2, 7, 2, true, 20.0, false},
                         {1, 3, 5, 3, false, 20.0, false}, {0, 4, 14, 2, false, 60.0, false},
                         {0, 2, 7, 2, false, 20.0, true},  {2, 2, 6, 3, true, 20.0, false},
                         {0, 1, 3, 2, false, 2.0, false}};

TEST(SurvivorScan, AsTheSerialLoop) {
  for (const Shape &sh : kShapes)
    for (unsigned seed : {1u, 2u}) {
      const SurvivorCase sc(sh.order, sh.n0, sh.n1, sh.ncat, sh.nan, sh.invThr, sh.sharedLag, 10 * seed + sh.order);
      SCOPED_TRACE(testing::Message() << "order " << sh.order << " slots " << sh.n0 << "+" << sh.n1 << " seed "
                                      << seed << (sh.nan ? " nan" : "") << (sh.sharedLag ? " shared lag" : ""));
      for (int M : {60, 100, 900, sc.tr.N})
        for (int c0 : {0, 17}) expectAsSerial(sc, c0, M == sc.tr.N ? 1 : 29, M);
    }
}

// An exact match planted past the first candidates (met on the rows, or on the window's
// counts) ends the scan there; a share halted inside the counted part, the best lowered by
// another share's find, keeps the serial candidate.
TEST(SurvivorScan, ExactMatchesAndHalts) {
  for (bool sharedLag : {false, true}) {
    const SurvivorCase sc(0, 2, 7, 2, false, 20.0, sharedLag, 5);
    const int stride = 29;
    for (int at : {70, 500, 2000}) {
      SurvivorCase planted(0, 2, 7, 2, false, 20.0, sharedLag, 5);
      planted.plantExact((int)((3 + (int64_t)at * stride) % sc.tr.N));
      SCOPED_TRACE(testing::Message() << "exact at " << at << (sharedLag ? " shared lag" : ""));
      expectAsSerial(planted, 3, stride, sc.tr.N);
    }
    for (int haltAfter : {40, 800, 1500}) expectAsSerial(sc, 0, stride, sc.tr.N, haltAfter);
    expectAsSerial(sc, 0, stride, sc.tr.N, INT_MAX, 1000, 0.5);
  }
}

// The planes of a window's counts, read position by position in every form of the counting,
// against the mismatches counted one position at a time, for every limit.
TEST(SurvivorScan, WindowPlanesAsCountedOneByOne) {
  const SurvivorCase sc(0, 2, 9, 3, false, 20.0, false, 3);
  const LaneTerm &q = sc.plan.term[1];
  CountedTerm ct(sc.plan, sc.ev, sc.ti.data(), 2, sc.nx * sc.ny, sc.codes, sc.tr);
  ASSERT_EQ(1, ct.term);
  uint8_t slotCode[kMaxCodes + 1];
  for (int j = 0; j < q.n; j++) slotCode[j] = codeOf(*ct.codes, q.val[j]);
  for (VectorForm cf : formsOf(VectorPiece::kCounting))
    for (int L : {1, 3, kMaxCountPlanes}) {
      WindowPlanes wp;
      ASSERT_TRUE(countWindowPlanes(cf, ct.codes->bitmaps, ct.w, slotCode, q.off, q.n, L, wp));
      FixedTransform at = sc.tr;
      at.start(0, 1);
      int wrong = 0;
      for (int c = 0; c < sc.tr.N; c += kMaxLanes) {
        int node[kMaxLanes], mm[kMaxLanes];
        const int count = sc.tr.N - c < kMaxLanes ? sc.tr.N - c : kMaxLanes;
        for (int i = 0; i < count; i++, at.advance()) {
          node[i] = at.candidateNode();
          mm[i] = 0;
          for (int j = 0; j < q.n; j++) mm[i] += q.tiv[node[i] + q.off[j]] != q.val[j];
        }
        for (int l = 0; l < L; l++) {
          const unsigned in = survivingPositions(cf, wp, node, count, l);
          for (int i = 0; i < count; i++) wrong += ((in >> i & 1u) != 0) != (mm[i] <= l);
        }
      }
      EXPECT_EQ(0, wrong) << "counting " << (int)cf << " planes " << L;
    }
}

}  // namespace
