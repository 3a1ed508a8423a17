// Candidate windows of the pyramid level simulators: along one axis, the interval of
// training-image positions of the simulated level at which every lag of every event part falls
// inside its own training image.
//
// What a window guarantees. A position p lies in the window if and only if
//   - p + lag lies in the training image of the simulated level for every lag of the simulated
//     part (its smallest and largest lag along the axis, both started at 0), and
//   - for every other level taking part, q + lag lies in that level's training image for every
//     lag of that level's part, q being p's counterpart in that level.
// The window is exact: a position outside it reads outside some training image. The bounds are
// worked out in integers only; an empty window has last < first (width below 1) and sends the
// caller to its empty-search-window path. Every window lies inside its training image.
//
// Counterparts follow the node maps between neighbouring levels, axis by axis, for a reduction
// factor k and the shift of the coarser training image in the finer one:
//   - coarse to fine: fine = shift + k·coarse when k >= 2, fine = coarse when k is 0 or 1;
//   - fine to coarse: coarse = nearest integer to (fine - shift)/k, an exact half going toward
//     zero, when k >= 2; coarse = fine when k is 0 or 1.
// The training-image node maps of the pyramid construction follow these rules at every node,
// so a window computed from the images' sizes and shifts holds for the map lookups.
//
// How the level simulators use it, per axis x, y, z of the chosen training image t, with that
// axis's reduction factor and TI shift, and the candidate's flat index decoded from the window:
//   - Conditioned to the coarser level (simulated level l, conditioning level l + 1):
//     levelWindowCondToCoarse. The simulated part is read at the candidate c in TI t of level l,
//     the conditioning part at fine-to-coarse TI map[t][c] in TI t of level l + 1.
//   - Conditioned to the finer level (simulated level l, conditioning level l - 1):
//     levelWindowCondToFine. The simulated part is read at c in TI t of level l, the
//     conditioning part at coarse-to-fine TI map[t][c] in TI t of level l - 1.
//   - All levels at once (node of level l): levelWindowAllLevels with one lag range per level.
//     The part of level j < l is read at the counterpart reached from c through the
//     coarse-to-fine maps, level by level; the part of level j > l through the fine-to-coarse
//     maps.
//   - A single part (single level, post-processing, the per-level bounds of a candidate test):
//     tiWindowOfLags.
#ifndef ZARN_LEVEL_WINDOW_HPP
#define ZARN_LEVEL_WINDOW_HPP

namespace zarn::detail {

// Closed interval [first, last] of training-image positions along one axis.
struct TiWindow {
  int first;
  int last;
  // Number of positions: below 1 when the window is empty.
  int width() const { return last - first + 1; }
  bool empty() const { return last < first; }
};

// Smallest and largest lag of one event part along one axis (lo <= 0 <= hi).
struct LagRange {
  int lo;
  int hi;
};

// Positions of an axis of n training-image nodes at which every lag of the range stays inside.
TiWindow tiWindowOfLags(int n, LagRange lags);

// Window of the finer simulated level conditioned to the coarser level: nFine and simLags are
// the simulated level's TI size and simulated-part lags, nCoarse and condLags the coarser TI's
// size and conditioning-part lags, k the reduction factor between them and shift the coarser
// TI's shift in the finer one.
TiWindow levelWindowCondToCoarse(int nFine, LagRange simLags, int nCoarse, LagRange condLags, int k,
                                 int shift);

// Window of the coarser simulated level conditioned to the finer level: nCoarse and simLags are
// the simulated level's TI size and simulated-part lags, nFine and condLags the finer TI's size
// and conditioning-part lags, k the reduction factor between them and shift the simulated TI's
// shift in the finer one.
TiWindow levelWindowCondToFine(int nCoarse, LagRange simLags, int nFine, LagRange condLags, int k,
                               int shift);

// Window of a node of `level` whose data event has one part per level 0 .. nlevel - 1: n[j] and
// lags[j] are the TI size and the lag range of level j; k[j] and shift[j] (j < nlevel - 1) the
// reduction factor from level j to level j + 1 and the shift of the TI of level j + 1 in the TI
// of level j. A level without event entries takes the range {0, 0}.
TiWindow levelWindowAllLevels(int level, int nlevel, const int *n, const LagRange *lags,
                              const int *k, const int *shift);

}  // namespace zarn::detail

#endif
