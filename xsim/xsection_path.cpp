// Section path of a cross-section run: random, power-of-two, subdivision and manual orders,
// serial and OpenMP (which differ only in the range routine).
#include <limits.h>
#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/parallel.hpp"
#include "core/random_draw.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "siminput/siminput_io.hpp"
#include "xsim/ti_ranges.hpp"
#include "xsim/xsection_internal.hpp"
#include "xsim/xsection_path.h"

using namespace zarn::codes;

namespace {

using namespace zarn::detail;

// One position of the mode: its section type, the extents of its sections and the axes they
// are spread along (second kNoAxis for a plane).
struct Position {
  int type;
  SectionExtent ext;
  Axis first, second;
  bool plane() const { return second == kNoAxis; }
  bool alongAxis(int a) const { return first == a || second == a; }
};

// The full list of a path under construction: (type, location) entries appended in order, with
// a listed flag per section of each position of the mode. Appending a section already listed
// does nothing, so the list never outgrows the sections of the mode.
class SectionList {
 public:
  SectionList(int npos, const Position *pos) : npos_(npos), pos_(pos) {}

  int allocate() {
    int64_t total = 0;
    for (int k = 0; k < npos_; k++) total += pos_[k].ext.n;
    int err;
    if ((err = type.allocCount(total)) != 0 || (err = loc.allocCount(total)) != 0) return err;
    for (int k = 0; k < npos_; k++) {
      if ((err = flag_[k].allocCount(pos_[k].ext.n)) != 0) return err;
      for (int64_t i = 0; i < pos_[k].ext.n; i++) flag_[k][i] = 0;
    }
    return 0;
  }

  bool listed(int k, int64_t l) const { return flag_[k][l] != 0; }
  bool listed(int k, int64_t i, int64_t j) const { return listed(k, i + pos_[k].ext.b * j); }
  bool complete(int k) const { return count_[k] == pos_[k].ext.n; }

  void add(int k, int64_t l) {
    if (flag_[k][l]) return;
    flag_[k][l] = 1;
    count_[k]++;
    type[length] = pos_[k].type;
    loc[length] = (int)l;
    length++;
  }
  void add(int k, int64_t i, int64_t j) { add(k, i + pos_[k].ext.b * j); }

  // Adds (i, j) for every column i listed in row 0, ascending.
  void addRow(int k, int64_t j) {
    for (int64_t i = 0; i < pos_[k].ext.b; i++)
      if (listed(k, i, 0)) add(k, i, j);
  }
  // Adds (i, j) for every row j whose cell (0, j) is listed, ascending.
  void addColumn(int k, int64_t i) {
    for (int64_t j = 0; j < pos_[k].ext.d; j++)
      if (listed(k, 0, j)) add(k, i, j);
  }

  WorkArray<int> type, loc;
  int64_t length = 0;

 private:
  int npos_;
  const Position *pos_;
  int64_t count_[3] = {0, 0, 0};
  WorkArray<unsigned char> flag_[3];
};

// Scans n cells whose first and last are listed: for each run of unlisted cells between the
// listed cells a and w, yields the middle a + (w - a) div 2 and the half gap (w - a) div 2.
template <class Listed, class Yield>
void gapScan(int64_t n, Listed listed, Yield yield) {
  int64_t u = 1;
  while (u < n) {
    if (listed(u)) {
      u++;
      continue;
    }
    const int64_t a = u - 1;
    int64_t w = u + 1;
    while (w < n && !listed(w)) w++;
    if (w >= n) return;  // no listed cell closes the run
    yield(a + (w - a) / 2, (w - a) / 2);
    u = w + 1;
  }
}

// The integer spacing of a minimal spacing: rounded up for a positive fraction, toward zero
// otherwise, kept inside the int range (NaN gives 0).
int64_t spacingCells(real m) {
  if (isnan(m)) return 0;
  if (m >= (real)INT_MAX) return INT_MAX;
  if (m <= (real)INT_MIN) return INT_MIN;
  const real t = trunc(m);
  return (int64_t)t + (m > t ? 1 : 0);
}

// Every section of every type, type by type, shuffled from the end.
int randomOrder(SectionList &list, int npos, const Position *pos, ZARN_RANDCONTEXT *rand) {
  if (rand == nullptr) return -kErrMemoryNotAllocated;
  for (int k = 0; k < npos; k++)
    for (int64_t l = 0; l < pos[k].ext.n; l++) list.add(k, l);
  for (int64_t i = list.length - 1; i >= 1; i--) {
    const int64_t j = intRand(0, (int)(i + 1), rand);
    const int t = list.type[i], l = list.loc[i];
    list.type[i] = list.type[j];
    list.loc[i] = list.loc[j];
    list.type[j] = t;
    list.loc[j] = l;
  }
  return 0;
}

// Locations by decreasing powers of two.
void powerOfTwoOrder(SectionList &list, int npos, const Position *pos) {
  int64_t largest = 1;
  for (int k = 0; k < npos; k++) {
    if (pos[k].ext.b > largest) largest = pos[k].ext.b;
    if (pos[k].ext.d > largest) largest = pos[k].ext.d;
  }
  int64_t power = 1;
  while (power < largest) power *= 2;
  for (int k = 0; k < npos; k++) list.add(k, 0);
  for (int64_t s = power; s >= 2; s /= 2) {
    const int64_t h = s / 2;
    for (int k = 0; k < npos; k++) {
      const int64_t b = pos[k].ext.b, d = pos[k].ext.d;
      if (pos[k].plane()) {
        for (int64_t l = h; l < b; l += s) list.add(k, l);
        continue;
      }
      for (int64_t j = 0; j < d; j += s)
        for (int64_t i = h; i < b; i += s) list.add(k, i, j);
      for (int64_t j = h; j < d; j += s)
        for (int64_t i = 0; i < b; i += h) list.add(k, i, j);
    }
  }
}

// Sets the minimal spacings that are negative from the largest training-image ranges of the
// types whose sections span an axis that is needed and negative. Nothing is changed on failure.
template <class Range>
int spacingsFromRanges(ZARN_XSECTIONPARAMETERS *p, const ZARN_XSIMINPUT *in, int npos, const Position *pos,
                       const bool negativeNeeded[3], ZARN_PROGRESSMONITOR *monitor, ProgressCallback callback,
                       const Range &range) {
  real maxRange[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < npos; k++) {
    bool marked = false;
    for (int a = 0; a < 3; a++) marked = marked || (negativeNeeded[a] && sectionSpansAxis(pos[k].type, a));
    if (!marked) continue;
    const ZARN_XSUBSIMINPUT *sub = subInputOf(*in, pos[k].type);
    if (sub == nullptr) return -15040 - pos[k].type;
    if (in->nvar > 0 && in->distanceType == nullptr) return -kErrMemoryNotAllocated;
    for (int v = 0; v < in->nvar; v++) {
      if (sub->ntrainImage > 0 && (sub->trainImage == nullptr || sub->simGridAsTiFlag == nullptr))
        return -kErrMemoryNotAllocated;
      for (int i = 0; i < sub->ntrainImage; i++) {
        if (sub->simGridAsTiFlag[i]) return -kErrXSimSimulationGridTi;
        int err = trainImageVariableRanges(&sub->trainImage[i], v, in->distanceType[v] == 0, monitor, callback,
                                           range, maxRange);
        if (err) return err;
      }
    }
  }
  real *spacing[3] = {&p->minSpaceX, &p->minSpaceY, &p->minSpaceZ};
  for (int a = 0; a < 3; a++)
    if (*spacing[a] < 0.0) *spacing[a] = maxRange[a];
  return 0;
}

// Borders, regular subdivision with minimal spacings, then middles.
class SubdivisionOrder {
 public:
  SubdivisionOrder(SectionList &list, int npos, const Position *pos, const int64_t spacing[3])
      : list_(list), npos_(npos), pos_(pos) {
    for (int a = 0; a < 3; a++) {
      c_[a] = spacing[a];
      e_[a] = -1;
    }
  }

  int run(bool balanced) {
    nearBorders();
    farBorders();
    int err = subdivide();
    if (err) return err;
    missingFarBorders();
    if (balanced)
      fillBalanced();
    else
      fillRounds();
    return 0;
  }

 private:
  void nearBorders() {
    for (int k = 0; k < npos_; k++) list_.add(k, 0);
  }

  void farBorders() {
    for (int k = 0; k < npos_; k++) {
      const Position &q = pos_[k];
      const int64_t b = q.ext.b, d = q.ext.d;
      if (b > 1 && c_[q.first] <= b - 1) {
        list_.add(k, b - 1, 0);
        e_[q.first] = b - 1;
      }
      if (q.plane()) continue;
      if (d > 1 && c_[q.second] <= d - 1) {
        list_.add(k, 0, d - 1);
        // The far corner, and the far row spacing with it, only when the far column is there.
        if (list_.listed(k, b - 1, 0)) {
          list_.add(k, b - 1, d - 1);
          e_[q.second] = d - 1;
        }
      }
    }
  }

  int subdivide() {
    // Subdivision positions p1 < ... < pk of each axis, the last one at the far border.
    int64_t k[3], q[3];
    WorkArray<int64_t> at[3];
    for (int a = 0; a < 3; a++) {
      k[a] = 0;
      q[a] = 0;
      if (e_[a] <= 0 || c_[a] <= 0) continue;
      k[a] = e_[a] / c_[a];
      if (k[a] < 1) {
        k[a] = 0;
        continue;
      }
      q[a] = e_[a] / k[a];
      const real f = (real)(e_[a] % k[a]) / (real)k[a];
      int err = at[a].allocCount(k[a] + 1);
      if (err) return err;
      int64_t p = 0;
      real acc = 0.0, thr = 0.5;
      for (int64_t m = 1; m <= k[a]; m++) {
        acc += f;
        p += q[a];
        if (acc >= thr) {
          thr += 1.0;
          p += 1;
        }
        at[a][m] = p;
      }
    }
    for (int n = 0; n < npos_; n++) {
      const Position &s = pos_[n];
      const int a = s.first;
      if (s.ext.b > 1 && k[a] > 1) {
        for (int64_t m = 1; m < k[a]; m++) list_.add(n, at[a][m], 0);
        e_[a] = q[a];
      }
      if (s.plane()) continue;
      const int b = s.second;
      if (s.ext.d > 1 && k[b] >= 1) {
        for (int64_t m = 1; m <= k[b]; m++) list_.addRow(n, at[b][m]);
        e_[b] = q[b];
      }
    }
    return 0;
  }

  void missingFarBorders() {
    for (int k = 0; k < npos_; k++) {
      const Position &q = pos_[k];
      const int64_t b = q.ext.b, d = q.ext.d;
      if (b > 1 && !list_.listed(k, b - 1, 0)) {
        list_.addColumn(k, b - 1);
        e_[q.first] = b - 1;
      }
      if (q.plane()) continue;
      if (d > 1 && !list_.listed(k, 0, d - 1)) {
        list_.addRow(k, d - 1);
        e_[q.second] = d - 1;
      }
    }
  }

  // One round of the unbalanced filling on position k; whether it added anything.
  bool round(int k) {
    const int64_t before = list_.length;
    const Position &q = pos_[k];
    gapScan(q.ext.b, [&](int64_t u) { return list_.listed(k, u, 0); },
            [&](int64_t mid, int64_t) { list_.add(k, mid, 0); });
    if (!q.plane()) {
      const int64_t d = q.ext.d;
      int64_t j = 1;
      while (j < d) {
        if (list_.listed(k, 0, j)) {
          list_.addRow(k, j);
          j++;
          continue;
        }
        const int64_t a = j - 1;
        int64_t w = j + 1;
        while (w < d && !list_.listed(k, 0, w)) w++;
        if (w >= d) break;  // no listed row closes the run
        list_.addRow(k, a + (w - a) / 2);
        j = w + 1;
      }
    }
    return list_.length > before;
  }

  // Rounds over the positions in mode order until the round of one adds nothing: that type is
  // complete.
  void fillRounds() {
    for (;;)
      for (int k = 0; k < npos_; k++)
        if (!round(k)) return;
  }

  // Fills type k along axis a (its first axis when alongFirst); returns whether it added
  // anything and lowers *e to the smallest half gap met.
  bool fillAlong(int k, bool alongFirst, int64_t *e) {
    const int64_t before = list_.length;
    const Position &q = pos_[k];
    auto lower = [e](int64_t half) {
      if (half < *e) *e = half;
    };
    if (q.plane()) {
      gapScan(q.ext.b, [&](int64_t u) { return list_.listed(k, u); },
              [&](int64_t mid, int64_t half) {
                list_.add(k, mid);
                lower(half);
              });
    } else if (alongFirst) {
      gapScan(q.ext.b, [&](int64_t u) { return list_.listed(k, u, 0); },
              [&](int64_t mid, int64_t half) {
                list_.addColumn(k, mid);
                lower(half);
              });
    } else {
      gapScan(q.ext.d, [&](int64_t u) { return list_.listed(k, 0, u); },
              [&](int64_t mid, int64_t half) {
                list_.addRow(k, mid);
                lower(half);
              });
    }
    return list_.length > before;
  }

  // The axis with the largest current spacing first, until a fill that adds nothing meets a
  // complete type. Once every axis is spent (-1) and a fill adds nothing, the same fill would
  // repeat for ever: the unbalanced rounds then complete a type.
  void fillBalanced() {
    int cur = 0;
    for (;;) {
      const int axis = e_[0] >= e_[1] && e_[0] >= e_[2] ? 0 : e_[1] >= e_[2] ? 1 : 2;
      bool alongFirst = axis != kAxisZ;
      for (int step = 0; step < npos_; step++) {
        const int k = (cur + step) % npos_;
        if (pos_[k].alongAxis(axis)) {
          cur = k;
          alongFirst = pos_[k].first == axis;
          break;
        }
      }
      int64_t e = e_[axis];
      if (fillAlong(cur, alongFirst, &e)) {
        e_[axis] = e;
        continue;
      }
      if (list_.complete(cur)) return;
      e_[axis] = -1;
      if (e_[0] == -1 && e_[1] == -1 && e_[2] == -1) {
        fillRounds();
        return;
      }
    }
  }

  SectionList &list_;
  int npos_;
  const Position *pos_;
  int64_t c_[3];
  int64_t e_[3];
};

// Length of the path: the list up to its first entry at which every section of that entry's
// type is listed.
int64_t cutLength(const SectionList &list, int npos, const Position *pos) {
  int64_t count[kNSectionType] = {0, 0, 0, 0, 0, 0};
  int64_t n[kNSectionType] = {0, 0, 0, 0, 0, 0};
  for (int k = 0; k < npos; k++) n[pos[k].type] = pos[k].ext.n;
  for (int64_t i = 0; i < list.length; i++)
    if (++count[list.type[i]] == n[list.type[i]]) return i + 1;
  return list.length;
}

template <class Range>
int computePath(ZARN_XSECTIONPARAMETERS *p, ZARN_XSIMINPUT *in, ZARN_RANDCONTEXT *rand, ZARN_PROGRESSMONITOR *monitor,
                ProgressCallback callback, const Range &range) {
  const int pathMode = enumValue(p->XSectionPathMode);
  const int mode = enumValue(p->XSectionMode);
  if (in == nullptr) return -kErrXSimInputNull;
  if (in->simImage == nullptr || in->simImage->grid == nullptr) return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = in->simImage->grid;
  if (g->nx < 1) return -kErrInvalidImageGridNx;
  if (g->ny < 1) return -kErrInvalidImageGridNy;
  if (g->nz < 1) return -kErrInvalidImageGridNz;

  int types[3];
  const int npos = sectionModeTypes(mode, types);
  if (npos == 0) return -kErrXSimSectionParametersInvalidXMode;
  if (pathMode != SECTION_PATH_RANDOM && pathMode != SECTION_PATH_POW_2 && pathMode != SECTION_PATH_SUBDIV)
    return -kErrXSimSectionParametersInvalidXPath;
  Position pos[3];
  int64_t total = 0;
  for (int k = 0; k < npos; k++) {
    pos[k] = {types[k], sectionExtent(types[k], g->nx, g->ny, g->nz), sectionFirstAxis(types[k]),
              sectionSecondAxis(types[k])};
    total += pos[k].ext.n;
  }
  // Locations and the path length are ints.
  if (total > INT_MAX) return -kErrInvalidGridNxyzTooLarge;

  // a NaN or huge spacing has no count of cells to subdivide by
  if (pathMode == SECTION_PATH_SUBDIV)
    if (int e = spacingRefusal(p)) return e;
  SectionList list(npos, pos);
  int err = list.allocate();
  if (err) return err;
  if (pathMode == SECTION_PATH_RANDOM) {
    if ((err = randomOrder(list, npos, pos, rand)) != 0) return err;
  } else if (pathMode == SECTION_PATH_POW_2) {
    powerOfTwoOrder(list, npos, pos);
  } else {
    real *spacing[3] = {&p->minSpaceX, &p->minSpaceY, &p->minSpaceZ};
    bool needed[3] = {false, false, false}, negativeNeeded[3], anyNegative = false;
    for (int k = 0; k < npos; k++) {
      needed[pos[k].first] = true;
      if (!pos[k].plane()) needed[pos[k].second] = true;
    }
    for (int a = 0; a < 3; a++) {
      negativeNeeded[a] = needed[a] && *spacing[a] < 0.0;
      anyNegative = anyNegative || negativeNeeded[a];
    }
    if (anyNegative &&
        (err = spacingsFromRanges(p, in, npos, pos, negativeNeeded, monitor, callback, range)) != 0)
      return err;
    int64_t c[3];
    for (int a = 0; a < 3; a++) c[a] = spacingCells(*spacing[a]);
    SubdivisionOrder order(list, npos, pos, c);
    if ((err = order.run(p->balancedFillingFlag != 0)) != 0) return err;
  }

  // Shrink both lists to the path and hand them to the record in place of its former path.
  const int64_t n = cutLength(list, npos, pos);
  int *t = list.type.release();
  int *l = list.loc.release();
  err = 0;
  int *shortType = (int *)ZARNRealloc(t, (size_t)n, sizeof(int), &err);
  if (err) {
    ZARNFree(t);
    ZARNFree(l);
    return err;
  }
  int *shortLoc = (int *)ZARNRealloc(l, (size_t)n, sizeof(int), &err);
  if (err) {
    ZARNFree(shortType);
    ZARNFree(l);
    return err;
  }
  ZARNFree(p->sectionType);
  ZARNFree(p->sectionLoc);
  p->sectionType = shortType;
  p->sectionLoc = shortLoc;
  p->nsection = (int)n;
  return 0;
}

}  // namespace

extern "C" {

int ZARNXSimComputeXSectionPath(ZARN_XSECTIONPARAMETERS *p, ZARN_XSIMINPUT *in, ZARN_RANDCONTEXT *rand,
                                ZARN_PROGRESSMONITOR *monitor, int (*progressMonitorUpdate)(ZARN_PROGRESSMONITOR *)) {
  RefusalCall call;
  if (p == NULL) return -kErrXSimSectionParametersNull;
  if (enumValue(p->XSectionPathMode) == SECTION_PATH_MANUAL) return 0;
  return computePath(p, in, rand, monitor, progressMonitorUpdate, SerialRangeApprox());
}

int ZARNOMPXSimComputeXSectionPath(ZARN_XSECTIONPARAMETERS *p, ZARN_XSIMINPUT *in, ZARN_RANDCONTEXT *rand,
                                   ZARN_PROGRESSMONITOR *monitor, int (*progressMonitorUpdate)(ZARN_PROGRESSMONITOR *),
                                   int nth) {
  RefusalCall call;
  if (p == NULL) return -kErrXSimSectionParametersNull;
  if (enumValue(p->XSectionPathMode) == SECTION_PATH_MANUAL) return 0;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  return computePath(p, in, rand, monitor, progressMonitorUpdate, OmpRangeApprox{nth});
}

}  // extern "C"
