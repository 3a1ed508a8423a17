// The categorical scan in vector lanes against the serial scan loop: every lane form the
// processor has (blocks of values, rows of byte codes) keeps the same candidate with the same
// error bits and counts the same candidates, over ties, exact matches, event sizes 1..33,
// values the image lacks, rows wider than one load, scans that end inside a block, 3-D
// windows, single- and double-precision values, and shared scans halted inside a block; and
// the errors of several mismatch and L-1 terms over several parts in lanes against the serial
// error, over the same kinds of scans and over unordered sums, a leading term's first slots
// dropping candidates before the rest of the error is read; and long scans whose rest is
// decided from the counts of the whole window against the serial loop, with the codes and
// bitmaps the counting reads made under every cap.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <numeric>
#include <random>
#include <vector>

#include "nodecore/kernel_setup.hpp"
#include "nodecore/node_core.hpp"
#include "tests/nodecore/noting_transform.hpp"
#include "tests/test_images.hpp"

using namespace zarn::detail::sim;
using ztest::notingFrom;
using ztest::NotingTransform;
using ztest::Outcome;
using ztest::decideInto;
using ztest::serialError;
using ztest::serialScan;
using zarn::detail::VectorForm;
using zarn::detail::VectorPiece;
using zarn::detail::formName;
using zarn::detail::formRuns;

namespace {

// A training image of a few categories and a data event on it, with the window the event's
// lags leave and the mismatch table of the kernel (threshold thr, uniform weights).
struct ScanCase {
  int nx, ny, nz;
  std::vector<float> tiF;
  std::vector<real> ti;
  std::vector<int> off, lagX, lagY, lagZ;
  std::vector<float> valF;
  std::vector<real> val;
  std::vector<real> tab;
  real thr;
  FixedTransform tr;

  // n slots with lags within rx along x and 3 along y (1 along z for a 3-D image); event values
  // of ncat + 1 categories, the last one absent from the image
  ScanCase(int nx_, int ny_, int nz_, int n, int ncat, real thr_, unsigned seed, int rx = 3)
      : nx(nx_), ny(ny_), nz(nz_), thr(thr_) {
    std::mt19937 gen(seed);
    const int nxyz = nx * ny * nz;
    for (int i = 0; i < nxyz; i++) {
      const real x = (real)(gen() % ncat);
      ti.push_back(x);
      tiF.push_back((float)x);
    }
    // none twice, none at the node
    const int rz = nz > 1 ? 1 : 0;
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    std::vector<int> lx, ly, lz;
    while ((int)off.size() < n) {
      const int x = (int)(gen() % (2 * rx + 1)) - rx, y = (int)(gen() % 7) - 3, z = rz ? (int)(gen() % 3) - 1 : 0;
      if (x == 0 && y == 0 && z == 0) continue;
      const int o = x + nx * y + nx * ny * z;
      bool seen = false;
      for (int q : off) seen = seen || q == o;
      if (seen) continue;
      off.push_back(o);
      lagX.push_back(x);
      lagY.push_back(y);
      lagZ.push_back(z);
      xmin = std::min(xmin, x); xmax = std::max(xmax, x);
      ymin = std::min(ymin, y); ymax = std::max(ymax, y);
      zmin = std::min(zmin, z); zmax = std::max(zmax, z);
    }
    for (int j = 0; j < n; j++) {
      const real x = (real)(gen() % (ncat + 1));
      val.push_back(x);
      valF.push_back((float)x);
    }
    makeTable();
    tr.Wx = nx + xmin - xmax;
    tr.Wy = ny + ymin - ymax;
    tr.Wz = nz + zmin - zmax;
    tr.N = tr.Wx * tr.Wy * tr.Wz;
    tr.nx = nx;
    tr.nxy = nx * ny;
    tr.origin = -xmin - ymin * nx - zmin * nx * ny;
  }
  // The kernel's table of the event's slots: -1 + w + ... + w, w = 1 / (thr n).
  void makeTable() {
    const int n = (int)off.size();
    const real w = (1.0 / thr) * (1.0 / n);
    real r = 0.0 - 1.0;
    tab.assign(1, r);
    for (int m = 1; m <= n; m++) tab.push_back(r += w * 1.0);
  }
  // Slot j once more with value x, as a homothety below one maps two lags onto one.
  void repeatSlot(int j, real x) {
    off.push_back(off[j]);
    lagX.push_back(lagX[j]);
    lagY.push_back(lagY[j]);
    lagZ.push_back(lagZ[j]);
    val.push_back(x);
    valF.push_back((float)x);
    makeTable();
  }
  // Plants the event exactly around window position c.
  void plantExact(int c) {
    FixedTransform at = tr;
    at.start(c, 1);
    const int m = at.candidateNode();
    for (size_t j = 0; j < off.size(); j++) {
      ti[m + off[j]] = val[j];
      tiF[m + off[j]] = valF[j];
    }
  }
};

// The row form of case sc: its image's byte codes and the plan of its event.
struct Rows {
  std::vector<uint8_t> code;
  std::vector<real> value;
  std::vector<uint64_t> bits;
  CategoryCodes codes;
  RowPlan plan;
  bool planned;
  explicit Rows(const ScanCase &sc) : code(sc.tiF.size() + kCodePadding), value(kMaxCodes) {
    const int64_t nxyz = (int64_t)sc.tiF.size();
    EXPECT_TRUE(makeCategoryCodes(sc.tiF.data(), nxyz, code.data(), value.data(), &codes.count));
    codes.code = code.data();
    codes.value = value.data();
    bits.resize((size_t)(codeBitmapWords(nxyz) * (codes.count + 1)));
    makeCodeBitmaps(code.data(), nxyz, codes.count, bits.data());
    codes.bitmaps.bits = bits.data();
    codes.bitmaps.words = codeBitmapWords(nxyz);
    codes.bitmaps.count = codes.count;
    planned = planRows(codes, sc.val.data(), sc.off.data(), sc.lagX.data(), sc.lagY.data(), sc.lagZ.data(),
                       (int)sc.off.size(), plan);
  }
};

// Scans case sc from window position c0 with form f, or on rows of byte codes when rows is given.
template <class V>
Outcome scanWith(const ScanCase &sc, const V *tiv, const V *val, LaneForm f, int c0, int stride, int M,
                 int haltAfter = INT_MAX, int lowerAt = INT_MAX, real lowered = 0.0, const Rows *rows = nullptr) {
  Outcome o{0, ZARN_INFINITY, 0, {}};
  NotingTransform tr = notingFrom(sc.tr, c0, stride, haltAfter, lowerAt, lowered, &o.best);
  const int n = (int)sc.off.size();
  o.count = rows != nullptr ? scanMismatchRows(rows->codes.code, rows->plan, n, sc.tab.data(), tr, M, o.best, o.node)
                            : scanMismatchOnly(tiv, val, sc.off.data(), n, sc.tab.data(), tr, M, o.best, o.node, f);
  o.bests = tr.bests;
  return o;
}

// The lane forms this processor has.
std::vector<LaneForm> laneForms() {
  std::vector<LaneForm> forms;
  for (LaneForm f : {LaneForm::kAvx2, LaneForm::kAvx512})
    if (laneFormAvailable(f)) forms.push_back(f);
  return forms;
}

// Compares every lane form with the serial loop on case sc, in both precisions; halted scans
// compare the kept candidate only (a halted share's count is never used). The rows must take
// the event when rowsTake is set, and are compared whenever they take it.
void expectSameAsSerial(const ScanCase &sc, int c0, int stride, int M, int haltAfter = INT_MAX,
                        int lowerAt = INT_MAX, real lowered = 0.0, bool rowsTake = true) {
  const bool halted = haltAfter != INT_MAX;
  const Rows rows(sc);
  if (rowsTake) {
    EXPECT_TRUE(rows.planned);
  }
  if (rowLanesAvailable() && rows.planned) {
    SCOPED_TRACE(testing::Message() << "rows n " << sc.off.size() << " M " << M << " start " << c0 << " stride "
                                    << stride);
    const Outcome s = scanWith(sc, sc.tiF.data(), sc.valF.data(), LaneForm::kScalar, c0, stride, M, haltAfter,
                               lowerAt, lowered);
    const Outcome l = scanWith(sc, sc.tiF.data(), sc.valF.data(), LaneForm::kScalar, c0, stride, M, haltAfter,
                               lowerAt, lowered, &rows);
    EXPECT_EQ(0, memcmp(&s.best, &l.best, sizeof(real)));
    EXPECT_EQ(s.node, l.node);
    EXPECT_EQ(s.bests, l.bests);
    if (!halted) {
      EXPECT_EQ(s.count, l.count);
    }
  }
  for (LaneForm f : laneForms()) {
    for (bool single : {true, false}) {
      SCOPED_TRACE(testing::Message() << "form " << (int)f << (single ? " float" : " double") << " n "
                                      << sc.off.size() << " M " << M << " start " << c0 << " stride " << stride);
      const Outcome s = single ? scanWith(sc, sc.tiF.data(), sc.valF.data(), LaneForm::kScalar, c0, stride, M,
                                          haltAfter, lowerAt, lowered)
                               : scanWith(sc, sc.ti.data(), sc.val.data(), LaneForm::kScalar, c0, stride, M,
                                          haltAfter, lowerAt, lowered);
      const Outcome l = single ? scanWith(sc, sc.tiF.data(), sc.valF.data(), f, c0, stride, M, haltAfter, lowerAt,
                                          lowered)
                               : scanWith(sc, sc.ti.data(), sc.val.data(), f, c0, stride, M, haltAfter, lowerAt,
                                          lowered);
      EXPECT_EQ(0, memcmp(&s.best, &l.best, sizeof(real)));
      EXPECT_EQ(s.node, l.node);
      EXPECT_EQ(s.bests, l.bests);
      if (!halted) {
        EXPECT_EQ(s.count, l.count);
      }
    }
  }
}

TEST(ScanLanes, EventSizesOneTo33) {
  for (int n = 1; n <= 33; n++) {
    // two categories and a loose threshold give many ties
    const ScanCase sc(41, 37, 1, n, 2, 0.3, 100 + n);
    expectSameAsSerial(sc, 5, 7, sc.tr.N);
    expectSameAsSerial(sc, 11, 13, sc.tr.N / 4);
  }
}

TEST(ScanLanes, RowsWiderThanOneLoad) {
  for (int n : {9, 24, 33}) {
    const ScanCase sc(60, 30, 1, n, 3, 0.25, 700 + n, 12);
    expectSameAsSerial(sc, 2, 17, sc.tr.N);
  }
}

// A mapped event can hold two slots of one lag (a homothety below one rounds two lags alike):
// every form counts both, and the rows, which compare one byte per lag, leave such an event to
// the value blocks.
TEST(ScanLanes, SlotsSharingALag) {
  for (int n : {5, 12, 30}) {
    ScanCase sc(40, 30, 1, n, 3, 0.3, 1100 + n);
    // once with the same value, once with another one
    sc.repeatSlot(0, sc.val[0]);
    sc.repeatSlot(n / 2, sc.val[n / 2] == 0.0 ? 1.0 : 0.0);
    expectSameAsSerial(sc, 3, 11, sc.tr.N, INT_MAX, INT_MAX, 0.0, false);
    EXPECT_FALSE(Rows(sc).planned);
  }
}

// Byte codes: equal values share a code (0 and -0 too), in increasing order of value, with the
// share of the other values per code (1 for the codes no node has); an image of more distinct
// values than codes has none.
TEST(ScanLanes, CategoryCodes) {
  const std::vector<float> x = {2.5f, -0.0f, 7.0f, 0.0f, 2.5f, -3.0f, 2.5f, 0.0f};
  std::vector<uint8_t> code(x.size() + kCodePadding);
  std::vector<real> value(kMaxCodes);
  std::vector<float> miss(kMaxCodes + 1, -1.0f);
  int count = 0;
  ASSERT_TRUE(makeCategoryCodes(x.data(), (int64_t)x.size(), code.data(), value.data(), &count, miss.data()));
  EXPECT_EQ(4, count);
  EXPECT_EQ((std::vector<uint8_t>{2, 1, 3, 1, 2, 0, 2, 1}), std::vector<uint8_t>(code.begin(), code.begin() + 8));
  EXPECT_EQ((std::vector<real>{-3.0, 0.0, 2.5, 7.0}), std::vector<real>(value.begin(), value.begin() + 4));
  EXPECT_EQ((std::vector<float>{0.875f, 0.625f, 0.625f, 0.875f, 1.0f}), std::vector<float>(miss.begin(), miss.begin() + 5));
  EXPECT_EQ(1.0f, miss[kMaxCodes]);
  std::vector<float> many;
  for (int i = 0; i <= kMaxCodes; i++) many.push_back((float)i);
  std::vector<uint8_t> manyCode(many.size() + kCodePadding);
  EXPECT_FALSE(makeCategoryCodes(many.data(), (int64_t)many.size(), manyCode.data(), value.data(), &count));
  many.pop_back();
  EXPECT_TRUE(makeCategoryCodes(many.data(), (int64_t)many.size(), manyCode.data(), value.data(), &count));
  EXPECT_EQ(kMaxCodes, count);
}

// An event the rows cannot take is refused, and the scan reads the values instead: too many
// slots, a box of lags of too many rows, offsets that do not follow the lags along x.
TEST(ScanLanes, RowPlanLimits) {
  const real value[1] = {1.0};
  const uint8_t code[kCodePadding + 1] = {0};
  CategoryCodes c;
  c.code = code;
  c.value = value;
  c.count = 1;
  RowPlan plan;
  std::vector<real> val(kMaxRowSlots + 1, 1.0);
  std::vector<int> lx(kMaxRowSlots + 1), ly(kMaxRowSlots + 1), lz(kMaxRowSlots + 1, 0), off(kMaxRowSlots + 1);
  for (int k = 0; k <= kMaxRowSlots; k++) {
    lx[k] = k % 8;
    ly[k] = k / 8;
    off[k] = lx[k] + 100 * ly[k];
  }
  EXPECT_TRUE(planRows(c, val.data(), off.data(), lx.data(), ly.data(), lz.data(), kMaxRowSlots, plan));
  EXPECT_EQ(8, plan.count);
  EXPECT_FALSE(planRows(c, val.data(), off.data(), lx.data(), ly.data(), lz.data(), kMaxRowSlots + 1, plan));
  // two slots 5000 rows apart
  const int farX[2] = {0, 0}, farY[2] = {0, 5000}, farZ[2] = {0, 0}, farOff[2] = {0, 500000};
  EXPECT_FALSE(planRows(c, val.data(), farOff, farX, farY, farZ, 2, plan));
  // two slots of one row whose offsets differ by more than their lags
  const int rowX[2] = {0, 1}, rowY[2] = {0, 0}, rowZ[2] = {0, 0}, badOff[2] = {0, 2};
  EXPECT_FALSE(planRows(c, val.data(), badOff, rowX, rowY, rowZ, 2, plan));
}

TEST(ScanLanes, ScansEndingInsideABlock) {
  const ScanCase sc(30, 30, 1, 12, 3, 0.1, 7);
  for (int M : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 100, sc.tr.N - 1})
    for (int c0 : {0, 17, sc.tr.N - 3}) expectSameAsSerial(sc, c0, 29, M);
}

TEST(ScanLanes, ExactMatchesInsideAndAtTheEdgeOfBlocks) {
  for (int at : {0, 3, 15, 16, 40, 200}) {
    ScanCase sc(35, 33, 1, 20, 3, 0.05, 300 + at);
    // position `at` of the scan from 0 with stride 1
    sc.plantExact(at);
    expectSameAsSerial(sc, 0, 1, sc.tr.N);
    // a second exact match later in the scan changes nothing
    sc.plantExact(at + 37);
    expectSameAsSerial(sc, 0, 1, sc.tr.N);
  }
}

TEST(ScanLanes, ThreeDimensionalWindows) {
  for (int n : {5, 16, 26, 33}) {
    const ScanCase sc(17, 15, 9, n, 2, 0.2, 500 + n);
    expectSameAsSerial(sc, 3, 31, sc.tr.N);
    expectSameAsSerial(sc, 0, 1, sc.tr.N / 3);
  }
}

TEST(ScanLanes, SharedScansHaltedInsideABlock) {
  ScanCase sc(40, 40, 1, 18, 2, 0.2, 900);
  sc.plantExact(600);
  for (int haltAfter : {0, 5, 21, 100, 700})
    for (int lowerAt : {INT_MAX, 3, 40}) expectSameAsSerial(sc, 0, 1, sc.tr.N, haltAfter, lowerAt, 0.5);
}

// ---------------------------------------------------------------------------------------
// Long scans decided from the counts of the whole window.

// A window to count: its image and event, and the switch to counting.
struct CountCase {
  const char *name;
  int nx, ny, nz, n, ncat;
  real thr;
  unsigned seed;
  int rx;
};

const CountCase kCountCases[] = {
    {"2-D, two categories", 60, 50, 1, 20, 2, 0.01, 31, 3},
    {"2-D, four categories, loose threshold", 45, 40, 1, 12, 4, 0.3, 32, 3},
    {"2-D, eight slots of four categories", 70, 60, 1, 8, 4, 0.01, 38, 3},
    {"rows wider than a block of 512", 700, 9, 1, 16, 3, 0.02, 33, 20},
    {"rows narrower than a word", 23, 80, 1, 9, 2, 0.02, 34, 3},
    {"3-D", 17, 15, 9, 26, 2, 0.02, 35, 3},
    {"one slot", 40, 30, 1, 1, 3, 0.02, 36, 3},
    {"33 slots", 50, 50, 1, 33, 2, 0.4, 37, 8},
};

// The window and order of case sc's scan from position c0 with the given stride.
void countWindowOf(const ScanCase &sc, int c0, int stride, CountWindow &w, CountOrder &o) {
  w.Wx = sc.tr.Wx;
  w.Wy = sc.tr.Wy;
  w.Wz = sc.tr.Wz;
  w.origin = sc.tr.origin;
  w.nx = sc.nx;
  w.nxy = sc.nx * sc.ny;
  w.nxyz = sc.nx * sc.ny * sc.nz;
  o.N = sc.tr.N;
  o.c0 = c0;
  o.p = stride;
}

// The counting of case sc's scan in form f on the codes of rows, from position c0 with the
// given stride.
WindowCount countOf(const ScanCase &sc, const Rows &rows, VectorForm f, int c0, int stride) {
  WindowCount wc;
  wc.form = f;
  wc.codes = &rows.codes;
  wc.off = sc.off.data();
  wc.n = (int)sc.off.size();
  countWindowOf(sc, c0, stride, wc.w, wc.o);
  return wc;
}

// The forms of the counting this processor has: the portable one always.
std::vector<VectorForm> countingForms() {
  std::vector<VectorForm> forms;
  for (VectorForm f : {VectorForm::kScalar, VectorForm::kAvx2, VectorForm::kAvx512})
    if (formRuns(VectorPiece::kCounting, f)) forms.push_back(f);
  return forms;
}

// Counts of every lag and order against the candidates counted one by one, in every form of
// the counting: the first candidate of each count up to the limit, among the candidates from
// `from` to M; a stride not prime to the window has no counts.
TEST(WindowCounts, FirstOfEachCountAsCountedOneByOne) {
  for (VectorForm f : countingForms())
  for (const CountCase &cc : kCountCases) {
    SCOPED_TRACE(formName(f));
    SCOPED_TRACE(cc.name);
    const ScanCase sc(cc.nx, cc.ny, cc.nz, cc.n, cc.ncat, cc.thr, cc.seed, cc.rx);
    const Rows rows(sc);
    const int N = sc.tr.N, n = cc.n;
    std::vector<uint8_t> slotCode(n);
    for (int j = 0; j < n; j++) slotCode[j] = codeOf(rows.codes, sc.val[j]);
    // the counts of the positions, one by one
    std::vector<int> count(N);
    for (int c = 0; c < N; c++) {
      FixedTransform at = sc.tr;
      at.start(c, 1);
      const int m = at.candidateNode();
      for (int j = 0; j < n; j++) count[c] += sc.tiF[m + sc.off[j]] != sc.valF[j];
    }
    int stride = 1;
    while (std::gcd(stride + 2, N) != 1) stride++;
    for (int lim = 0; lim < kMaxCountPlanes; lim++)
      for (int p : {1, stride + 2, N - 1})
        for (int from : {0, 1, N / 3})
          for (int M : {N, N / 2 + 1}) {
            SCOPED_TRACE(testing::Message() << "lim " << lim << " stride " << p << " from " << from << " M " << M);
            const WindowCount wc = countOf(sc, rows, f, 7 % N, p);
            const CountWindow &w = wc.w;
            const CountOrder &o = wc.o;
            const CountJob job{&wc, slotCode.data(), lim, from, M};
            FirstCounts fc;
            ASSERT_TRUE(firstCounts(job, fc));
            // the counts of block ranges merged, as the threads count them
            FirstCounts merged;
            ASSERT_TRUE(firstCounts(job, 0, 0, merged));
            for (int64_t b0 = 0, b1 = 1; b0 < w.blocks(); b0 = b1, b1 += b1 + 1) {
              FirstCounts part;
              ASSERT_TRUE(firstCounts(job, b0, b1, part));
              mergeFirstCounts(merged, part);
            }
            for (int v = 0; v <= lim; v++) {
              EXPECT_EQ(merged.first[v], fc.first[v]) << "count " << v << " merged";
              if (fc.first[v] != INT_MAX) {
                EXPECT_EQ(merged.at[v], fc.at[v]) << "count " << v << " merged";
              }
            }
            for (int v = 0; v <= lim; v++) {
              int first = INT_MAX, at = 0;
              for (int k = from; k < M && first == INT_MAX; k++) {
                const int c = (int)((o.c0 + (int64_t)k * p) % N);
                if (count[c] == v) {
                  first = k;
                  at = c;
                }
              }
              EXPECT_EQ(first, fc.first[v]) << "count " << v;
              if (first != INT_MAX) {
                EXPECT_EQ(at, fc.at[v]) << "count " << v;
                EXPECT_EQ(w.node(at), sc.tr.origin + at % sc.tr.Wx + at / sc.tr.Wx % sc.tr.Wy * sc.nx +
                                          at / (sc.tr.Wx * sc.tr.Wy) * sc.nx * sc.ny);
              }
            }
          }
    // an order that does not visit every position
    int shared = 2;
    while (shared < N && N % shared != 0) shared++;
    if (shared < N) {
      const WindowCount wc = countOf(sc, rows, f, 0, shared);
      FirstCounts fc;
      EXPECT_FALSE(firstCounts(CountJob{&wc, slotCode.data(), 3, 0, N}, fc));
    }
  }
}

// Scans case sc from window position c0, its rest counted in form cf from candidate `from` on,
// in lanes of form f or on rows of byte codes when onRows is set.
Outcome countWith(const ScanCase &sc, const Rows &rows, VectorForm cf, LaneForm f, bool onRows, int c0, int stride,
                  int M, int from, int haltAfter = INT_MAX, int lowerAt = INT_MAX, real lowered = 0.0) {
  Outcome o{0, ZARN_INFINITY, 0, {}};
  NotingTransform tr = notingFrom(sc.tr, c0, stride, haltAfter, lowerAt, lowered, &o.best);
  const int n = (int)sc.off.size();
  WindowCount wc(rows.codes, (int)sc.ti.size(), sc.val.data(), sc.off.data(), n, sc.tab.data(), tr, M);
  wc.from = from;
  wc.form = cf;
  o.count = onRows ? scanMismatchRows(rows.codes.code, rows.plan, n, sc.tab.data(), tr, M, o.best, o.node, wc)
                   : scanMismatchOnly(sc.tiF.data(), sc.valF.data(), sc.off.data(), n, sc.tab.data(), tr, M, o.best,
                                      o.node, f, wc);
  o.bests = tr.bests;
  return o;
}

// Long scans whose rest is counted keep the candidate of the serial loop, with the same error
// bits, the same bests on the way and the same count: from the first candidate, inside and at
// the edge of a block, with exact matches before and after the switch, over strides prime and
// not prime to the window, whole and partial scans, and shared scans halted or lowered.
TEST(WindowCounts, LongScansAsTheSerialLoop) {
  // the rest is counted from the serial loop (as on a processor without lanes) and from a walk
  // in lanes of the widest form the processor has
  std::vector<LaneForm> walks = {LaneForm::kScalar};
  if (!laneForms().empty()) walks.push_back(laneForms().back());
  for (LaneForm lf : walks)
  for (VectorForm cf : countingForms())
  for (const CountCase &cc : kCountCases) {
    SCOPED_TRACE(testing::Message() << "walk " << formName(lf) << ", counting " << formName(cf));
    for (int plant : {-1, 5, 300}) {
      ScanCase sc(cc.nx, cc.ny, cc.nz, cc.n, cc.ncat, cc.thr, cc.seed, cc.rx);
      const int N = sc.tr.N, prime = N > 29 && N % 29 != 0 ? 29 : 1;
      int shared = 2;
      while (shared < N - 1 && N % shared != 0) shared++;
      // candidate `plant` of the scan from 3 matches exactly
      if (plant >= 0 && plant < N) sc.plantExact((int)((3 + (int64_t)plant * prime) % N));
      const Rows rows(sc);
      for (int stride : {prime, shared})
      for (int from : {0, 16, 37, 200, N / 3})
        for (int M : {N, N / 2 + 1})
          for (bool onRows : {false, true}) {
            if (onRows && !(rows.planned && rowLanesAvailable())) continue;
            SCOPED_TRACE(testing::Message() << cc.name << " plant " << plant << " stride " << stride << " from "
                                            << from << " M " << M << (onRows ? " rows" : " values"));
            const Outcome s =
                scanWith(sc, sc.tiF.data(), sc.valF.data(), LaneForm::kScalar, 3, stride, M);
            const Outcome l = countWith(sc, rows, cf, lf, onRows, 3, stride, M, from);
            EXPECT_EQ(0, memcmp(&s.best, &l.best, sizeof(real)));
            EXPECT_EQ(s.node, l.node);
            EXPECT_EQ(s.bests, l.bests);
            EXPECT_EQ(s.count, l.count);
          }
      for (int haltAfter : {0, 50, 400})
        for (int lowerAt : {INT_MAX, 3, 90}) {
          SCOPED_TRACE(testing::Message() << cc.name << " plant " << plant << " halt " << haltAfter << " lower "
                                          << lowerAt);
          const Outcome s = scanWith(sc, sc.tiF.data(), sc.valF.data(), LaneForm::kScalar, 3, prime, N, haltAfter,
                                     lowerAt, 0.5);
          const Outcome l = countWith(sc, rows, cf, lf, false, 3, prime, N, 20, haltAfter, lowerAt, 0.5);
          EXPECT_EQ(0, memcmp(&s.best, &l.best, sizeof(real)));
          EXPECT_EQ(s.node, l.node);
          EXPECT_EQ(s.bests, l.bests);
        }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Errors in lanes over several terms and parts.

// One image of two variables (categories 0..2, values in quarters, some of them NaN when asked)
// read by every part; part p >= 1 sees candidate m at its counterpart map[p][m], an interior
// node. Term t reads variable t % 2 (type 0 on the categories; on the values type 1, or the
// type `odd` names) of part t % nparts, with slot weights or the uniform weight.
struct ErrorCase {
  int nx, ny;
  std::vector<real> ti;
  std::vector<std::vector<int>> map;
  std::vector<std::vector<int>> off, lagX, lagY, lagZ;
  std::vector<std::vector<real>> val, weight;
  std::vector<float> codedF;
  std::vector<uint8_t> code;
  std::vector<real> codeValue;
  CategoryCodes codes;
  ErrorLanePlan plan;
  FixedTransform tr;

  ErrorCase(int nterm, int nparts, bool slotWeights, bool nan, real invThr, unsigned seed, int nslot = 12,
            int odd = 1)
      : nx(41), ny(37) {
    std::mt19937 gen(seed);
    const int nxyz = nx * ny, r = 3;
    ti.resize(2 * (size_t)nxyz);
    for (int i = 0; i < nxyz; i++) {
      ti[i] = (real)(gen() % 3);
      ti[nxyz + i] = 0.25 * (real)(gen() % 5);
      if (nan && gen() % 6 == 0) ti[nxyz + i] = NAN;
    }
    // the window of candidates leaves r nodes on every side, as do the counterparts
    ztest::windowInside(tr, nx, ny, r);
    map.assign(nparts, std::vector<int>(nxyz, 0));
    for (int p = 1; p < nparts; p++)
      for (int m = 0; m < nxyz; m++) {
        const int q = (int)(((int64_t)m * (7 + 6 * p) + 11 * p) % tr.N);
        map[p][m] = tr.origin + q % tr.Wx + q / tr.Wx * nx;
      }
    plan.nterm = nterm;
    plan.nparts = nparts;
    off.resize(nterm);
    lagX.resize(nterm);
    lagY.resize(nterm);
    lagZ.resize(nterm);
    val.resize(nterm);
    weight.resize(nterm);
    for (int p = 0; p < nparts; p++) plan.map[p] = p == 0 ? nullptr : map[p].data();
    for (int t = 0; t < nterm; t++) {
      const int n = 1 + (int)((nslot + 3 * t) % 17);
      for (int k = 0; k < n; k++) {
        const int x = (int)(gen() % 7) - 3, y = (int)(gen() % 7) - 3;
        off[t].push_back(x + nx * y);
        lagX[t].push_back(x);
        lagY[t].push_back(y);
        lagZ[t].push_back(0);
        val[t].push_back(t % 2 == 0 ? (real)(gen() % 4) : 0.25 * (real)(gen() % 5));
        weight[t].push_back(invThr * (real)(1 + gen() % 4) / (2.5 * n));
      }
      LaneTerm &q = plan.term[t];
      q.tiv = ti.data() + (size_t)(t % 2) * nxyz;
      q.off = off[t].data();
      q.val = val[t].data();
      q.weight = slotWeights ? weight[t].data() : nullptr;
      q.uw = invThr * (1.0 / n);
      q.n = n;
      q.type = t % 2 == 0 ? 0 : odd;
      q.scale = invThr * 0.6;
      q.part = t % nparts;
    }
  }
  // Counts the mismatches of the first uniform mismatch term on rows of byte codes, as the scan
  // does when the row form runs; false when its slots do not plan on rows.
  bool countOnRows(int from = 0) {
    const int nxyz = nx * ny;
    codedF.assign(ti.begin(), ti.begin() + nxyz);
    code.assign(nxyz + kCodePadding, 0);
    codeValue.assign(kMaxCodes, 0.0);
    codes = CategoryCodes{};
    if (!makeCategoryCodes(codedF.data(), nxyz, code.data(), codeValue.data(), &codes.count)) return false;
    codes.code = code.data();
    codes.value = codeValue.data();
    for (int t = from; t < plan.nterm; t += 2) {
      LaneTerm &q = plan.term[t];
      if (q.weight != nullptr) continue;
      if (!planRows(codes, q.val, q.off, lagX[t].data(), lagY[t].data(), lagZ[t].data(), q.n, plan.rows)) continue;
      plan.rowTerm = t;
      q.code = code.data();
      return true;
    }
    return false;
  }
  // Plants every term's slots around candidate position c (later terms win where they meet).
  void plantExact(int c) {
    FixedTransform at = tr;
    at.start(c, 1);
    const int m = at.candidateNode();
    for (int t = 0; t < plan.nterm; t++) {
      const LaneTerm &q = plan.term[t];
      const int node = q.part == 0 ? m : map[q.part][m];
      for (int k = 0; k < q.n; k++) ti[(size_t)(t % 2) * nx * ny + node + q.off[k]] = q.val[k];
    }
  }
};

// Scans case ec from window position c0 in form f (kScalar: the serial scan loop of the kernel).
Outcome scanErrors(const ErrorCase &ec, LaneForm f, int c0, int stride, int M, int haltAfter = INT_MAX,
                   int lowerAt = INT_MAX, real lowered = 0.0) {
  Outcome o{0, ZARN_INFINITY, 0, {}};
  NotingTransform tr = notingFrom(ec.tr, c0, stride, haltAfter, lowerAt, lowered, &o.best);
  auto decide = [&](int c, int m, real e) { return decideInto(o, tr, c, m, e); };
  if (f == LaneForm::kScalar) {
    o.count = serialScan(ec.plan, tr, M, o);
  } else {
    auto serial = [&](int m, real &e) { return serialError(ec.plan, m, o.best, e); };
    // a row term after other terms drops candidates by itself first, as the scan does
    o.count = f == LaneForm::kAvx512 && ec.plan.rowTerm > 0
                  ? walkFilteredLanes(ec.plan, tr, M, o.best, decide, serial)
                  : walkErrorLanes(f, ec.plan, tr, M, o.best, decide, serial);
  }
  o.bests = tr.bests;
  return o;
}

void expectErrorsAsSerial(const ErrorCase &ec, int c0, int stride, int M, int haltAfter = INT_MAX,
                          int lowerAt = INT_MAX, real lowered = 0.0) {
  const Outcome s = scanErrors(ec, LaneForm::kScalar, c0, stride, M, haltAfter, lowerAt, lowered);
  for (LaneForm f : laneForms()) {
    SCOPED_TRACE(testing::Message() << "form " << (int)f << " terms " << ec.plan.nterm << " parts "
                                    << ec.plan.nparts << " M " << M << " start " << c0 << " stride " << stride);
    const Outcome l = scanErrors(ec, f, c0, stride, M, haltAfter, lowerAt, lowered);
    EXPECT_EQ(0, memcmp(&s.best, &l.best, sizeof(real)));
    EXPECT_EQ(s.node, l.node);
    EXPECT_EQ(s.bests, l.bests);
    if (haltAfter == INT_MAX) {
      EXPECT_EQ(s.count, l.count);
    }
  }
}

// Terms and parts in the error order, uniform and slot weights, thresholds loose (exact matches
// early) and tight (long scans, many ties of equal sums), NaN values among the continuous ones.
TEST(ErrorLanes, TermsAndPartsAsTheSerialError) {
  struct Shape {
    int nterm, nparts;
    bool slotWeights, nan;
    real invThr;
  };
  const Shape shapes[] = {{1, 1, false, false, 20.0}, {2, 1, false, false, 20.0}, {2, 2, false, false, 5.0},
                          {3, 3, true, false, 20.0},  {4, 2, true, true, 20.0},   {5, 3, false, true, 2.0},
                          {2, 2, false, false, 0.5},  {1, 1, true, true, 1.0},    {6, 1, false, false, 40.0}};
  for (const Shape &sh : shapes)
    for (unsigned seed : {1u, 2u, 3u}) {
      const ErrorCase ec(sh.nterm, sh.nparts, sh.slotWeights, sh.nan, sh.invThr, 40 * seed + sh.nterm);
      SCOPED_TRACE(testing::Message() << "seed " << seed << (sh.nan ? " nan" : "") << " invThr " << sh.invThr);
      for (int M : {1, 9, 16, 17, 100, ec.tr.N})
        for (int c0 : {0, 13}) expectErrorsAsSerial(ec, c0, M == ec.tr.N ? 1 : 29, M);
    }
}

// The L-2 term decided on its whole sum of squares (a NaN after a sum past best keeps the
// candidate), the L-infinity term slot by slot on its largest deviation, among mismatch terms
// and over several parts.
TEST(ErrorLanes, SquaresAndLargestDeviationsAsTheSerialError) {
  struct Shape {
    int nterm, nparts;
    bool slotWeights, nan;
    real invThr;
  };
  const Shape shapes[] = {{2, 1, false, false, 20.0}, {2, 2, true, true, 5.0}, {4, 2, false, true, 20.0},
                          {3, 3, true, false, 1.0},   {2, 1, false, true, 0.5}, {6, 2, true, true, 40.0}};
  for (int odd : {2, 4})
    for (const Shape &sh : shapes)
      for (unsigned seed : {1u, 2u, 3u}) {
        ErrorCase ec(sh.nterm, sh.nparts, sh.slotWeights, sh.nan, sh.invThr, 90 * seed + sh.nterm, 12, odd);
        SCOPED_TRACE(testing::Message() << "type " << odd << " seed " << seed << (sh.nan ? " nan" : "")
                                        << " invThr " << sh.invThr);
        for (int M : {1, 17, 100, ec.tr.N})
          for (int c0 : {0, 13}) expectErrorsAsSerial(ec, c0, M == ec.tr.N ? 1 : 29, M);
        ec.plantExact(40);
        expectErrorsAsSerial(ec, 0, 1, ec.tr.N);
        for (int haltAfter : {5, 60}) expectErrorsAsSerial(ec, 0, 1, ec.tr.N, haltAfter, 3, 0.5);
      }
}

TEST(ErrorLanes, ExactMatchesInsideAndAtTheEdgeOfBlocks) {
  for (int at : {0, 7, 15, 16, 90}) {
    ErrorCase ec(3, 2, false, false, 1.0, 700 + at);
    ec.plantExact(at);
    expectErrorsAsSerial(ec, 0, 1, ec.tr.N);
    ec.plantExact(at + 5);
    expectErrorsAsSerial(ec, 0, 1, ec.tr.N);
  }
}

// A mismatch term counted on rows of byte codes, first or after other terms (then dropping
// candidates by itself first), its sum rebuilt from the count with the serial sum's bits.
TEST(ErrorLanes, MismatchesCountedOnRows) {
  if (!errorRowsAvailable()) GTEST_SKIP() << "no row form of the errors on this processor";
  int planned = 0, after = 0;
  for (int nterm : {1, 2, 3, 4})
    for (int from : {0, 2})
      for (unsigned seed = 1; seed <= 12; seed++) {
        for (int nslot : {2, 4, 9}) {
          if (from >= nterm) continue;
          ErrorCase ec(nterm, nterm > 2 ? 2 : 1, false, seed % 3 == 0, nslot > 4 ? 4.0 : 1.0, 60 * seed + nterm,
                       nslot);
          if (!ec.countOnRows(from)) continue;
          planned++;
          after += ec.plan.rowTerm > 0;
          SCOPED_TRACE(testing::Message() << "seed " << seed << " slots " << nslot << " row term "
                                          << ec.plan.rowTerm);
          expectErrorsAsSerial(ec, 0, 1, ec.tr.N);
          expectErrorsAsSerial(ec, 13, 29, 100);
          // the codes follow the planted image
          ec.plantExact(40);
          ASSERT_TRUE(ec.countOnRows(from));
          expectErrorsAsSerial(ec, 0, 1, ec.tr.N);
          for (int haltAfter : {5, 60}) expectErrorsAsSerial(ec, 0, 1, ec.tr.N, haltAfter, 3, 0.5);
        }
      }
  EXPECT_GT(planned, 20);
  EXPECT_GT(after, 5);
}

// A leading mismatch or L-1 term drops the candidates of a block on its first slots before the
// rest of the error is read in blocks of the kept ones: with fewer, as many and more slots than
// the drop reads, on the row of a counterpart part, with NaN among the values it reads, on loose
// and tight thresholds, in halted scans; a leading L-2 or L-infinity term is read whole.
TEST(ErrorLanes, LeadingTermsAsTheSerialError) {
  struct Lead {
    int type, part;
    bool onValues;  // the term reads the values with NaN in place of the categories
  };
  const Lead leads[] = {{0, 0, false}, {1, 0, true}, {1, 1, true}, {0, 2, false}, {2, 0, true}, {4, 1, true}};
  for (const Lead &ld : leads)
    for (int n0 : {1, kFilterSlots - 1, kFilterSlots, kFilterSlots + 5})
      for (unsigned seed : {1u, 2u}) {
        ErrorCase ec(4, 3, seed == 2, true, seed == 1 ? 20.0 : 1.0, 300 * seed + n0, n0 - 1);
        LaneTerm &q = ec.plan.term[0];
        ASSERT_EQ(n0, q.n);
        q.type = ld.type;
        q.part = ld.part;
        if (ld.onValues) q.tiv = ec.ti.data() + (size_t)ec.nx * ec.ny;
        SCOPED_TRACE(testing::Message() << "lead type " << ld.type << " part " << ld.part << " slots " << n0
                                        << " seed " << seed);
        for (int M : {1, 17, 100, ec.tr.N})
          for (int c0 : {0, 13}) expectErrorsAsSerial(ec, c0, M == ec.tr.N ? 1 : 29, M);
        for (int haltAfter : {5, 60}) expectErrorsAsSerial(ec, 0, 1, ec.tr.N, haltAfter, 3, 0.5);
      }
}

TEST(ErrorLanes, SharedScansHaltedInsideABlock) {
  ErrorCase ec(3, 2, true, false, 1.0, 950);
  ec.plantExact(500);
  for (int haltAfter : {0, 5, 21, 100, 600})
    for (int lowerAt : {INT_MAX, 3, 40}) expectErrorsAsSerial(ec, 0, 1, ec.tr.N, haltAfter, lowerAt, 0.5);
}

// ---------------------------------------------------------------------------------------
// The codes a kernel call makes for the counting.

// Under every cap (ctest reruns the suite under each), a categorical variable of a training
// image is coded with the bitmaps of its codes, beside a continuous variable too (as in a mode 2
// pyramid's finest level); a continuous variable is not coded, and a categorical one of more
// than 63 values has codes without bitmaps.
TEST(ImageCopies, CategoricalVariablesCodedForTheCountingUnderEveryCap) {
  ztest::OwnedImage ti;
  ASSERT_EQ(0, ztest::allocImage(&ti.img, {30, 20, 1}, 3));
  const int nxyz = 600;
  for (int i = 0; i < nxyz; i++) {
    ti.img.var[i] = (real)((i * 7 + i / 30) % 3);
    ti.img.var[nxyz + i] = 0.25 * (real)(i % 5);
    ti.img.var[2 * nxyz + i] = (real)(i % 100);
  }
  VarSettings vs[3];
  vs[1].distanceType = 1;
  const int missing[3] = {0, 0, 0};
  TiView tv = tiViewOf(ti.img, missing);
  ImageCopies copies;
  ASSERT_EQ(0, copies.make(&ti.img, &tv, 1, 3, vs));
  ASSERT_NE(nullptr, tv.codes);
  const CategoryCodes &c = tv.codes[0];
  ASSERT_NE(nullptr, c.code);
  ASSERT_EQ(3, c.count);
  ASSERT_NE(nullptr, c.bitmaps.bits);
  int wrong = 0;
  for (int m = 0; m < nxyz; m++) {
    wrong += c.value[c.code[m]] != ti.img.var[m];
    for (int k = 0; k < c.count; k++)
      wrong += (int)(c.bitmaps.of(k)[m / 64] >> (m % 64) & 1u) != (int)(c.code[m] == k);
  }
  EXPECT_EQ(0, wrong);
  EXPECT_EQ(nullptr, tv.codes[1].code);
  EXPECT_NE(nullptr, tv.codes[2].code);
  EXPECT_EQ(nullptr, tv.codes[2].bitmaps.bits);
}

}  // namespace
