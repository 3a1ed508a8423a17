// Candidate windows of the pyramid level simulators, in integer arithmetic.
#include "pyramid/level_window.hpp"

#include <stdint.h>

#include <algorithm>

namespace {

using zarn::detail::LagRange;
using zarn::detail::TiWindow;

// Bounds are carried in 64 bits: a window pulled through a map is about k times wider.
struct Span {
  int64_t first;
  int64_t last;
};

int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0); }
int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 && a > 0); }

Span intersect(Span a, Span b) { return {std::max(a.first, b.first), std::min(a.last, b.last)}; }

Span ownSpan(int n, LagRange lags) {
  // The range holds lag 0 for every caller; the clamp keeps the window in the image otherwise.
  return {std::max<int64_t>(-(int64_t)lags.lo, 0),
          std::min<int64_t>((int64_t)n - 1 - lags.hi, (int64_t)n - 1)};
}

// Coarse positions whose fine position, shift + k·coarse, lies in the fine span.
Span coarseSpanOverFine(Span fine, int k, int shift) {
  if (k < 2) return fine;
  return {ceilDiv(fine.first - shift, k), floorDiv(fine.last - shift, k)};
}

// Fine positions whose nearest coarse position lies in the coarse span. Doubled, position i
// maps to coarse c when (2c - 1)·k < 2(i - shift) < (2c + 1)·k; a half-way fine position goes to
// the coarse node nearer zero, so its side of the bound depends on the sign of that node.
Span fineSpanOverCoarse(Span coarse, int k, int shift) {
  if (k < 2) return coarse;
  const int64_t lo2 = (2 * coarse.first - 1) * k, hi2 = (2 * coarse.last + 1) * k;
  const int64_t first = coarse.first >= 1 ? floorDiv(lo2, 2) + 1 : ceilDiv(lo2, 2);
  const int64_t last = coarse.last >= 0 ? floorDiv(hi2, 2) : ceilDiv(hi2, 2) - 1;
  return {first + shift, last + shift};
}

int toInt(int64_t v) {
  return (int)std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX);
}

TiWindow toWindow(Span s) { return {toInt(s.first), toInt(s.last)}; }

}  // namespace

namespace zarn::detail {

TiWindow tiWindowOfLags(int n, LagRange lags) { return toWindow(ownSpan(n, lags)); }

TiWindow levelWindowCondToCoarse(int nFine, LagRange simLags, int nCoarse, LagRange condLags, int k,
                                 int shift) {
  const Span coarse = ownSpan(nCoarse, condLags);
  return toWindow(intersect(ownSpan(nFine, simLags), fineSpanOverCoarse(coarse, k, shift)));
}

TiWindow levelWindowCondToFine(int nCoarse, LagRange simLags, int nFine, LagRange condLags, int k,
                               int shift) {
  const Span fine = ownSpan(nFine, condLags);
  return toWindow(intersect(ownSpan(nCoarse, simLags), coarseSpanOverFine(fine, k, shift)));
}

TiWindow levelWindowAllLevels(int level, int nlevel, const int *n, const LagRange *lags,
                              const int *k, const int *shift) {
  // Upward from level 0, each level keeps the positions whose finer counterpart is kept.
  Span up = ownSpan(n[0], lags[0]);
  for (int j = 1; j <= level; j++)
    up = intersect(ownSpan(n[j], lags[j]), coarseSpanOverFine(up, k[j - 1], shift[j - 1]));
  // Downward from the coarsest level, each level keeps the positions whose coarser counterpart
  // is kept.
  Span down = ownSpan(n[nlevel - 1], lags[nlevel - 1]);
  for (int j = nlevel - 2; j >= level; j--)
    down = intersect(ownSpan(n[j], lags[j]), fineSpanOverCoarse(down, k[j], shift[j]));
  return toWindow(intersect(up, down));
}

}  // namespace zarn::detail
