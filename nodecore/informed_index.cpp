// The index of the nodes a main path may find informed, and the search of a node's offsets
// among them.
#include "nodecore/informed_index.hpp"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>

namespace zarn::detail::sim {

namespace {

// Offsets below this many are walked faster than any index is searched.
constexpr int kLeastOffsets = 512;
// Largest box of ranks, in entries and in entries per offset of its list.
constexpr int64_t kMostBoxEntries = (int64_t)1 << 26;
constexpr int64_t kMostBoxPerOffset = 16;
// Share of informed nodes past which the walk of the list is the cheaper.
constexpr double kMostShare = 0.12;

int log2Of(int b) {
  int s = 0;
  while ((1 << s) < b) s++;
  return s;
}

}  // namespace

bool InformedIndex::plan(const CoreContext &cx, bool everywhere) {
  g_ = cx.grid;
  nsearched_ = 0;
  if (g_.nxyz <= 0) return false;
  always_ = everywhere;
  // blocks of 64 nodes (32 along a line): a ring of them holds a few informed nodes when the
  // search is worth it
  bz_ = g_.nz == 1 ? 1 : 4;
  by_ = g_.ny == 1 ? 1 : (g_.nz == 1 ? 8 : 4);
  bx_ = g_.nz == 1 ? (g_.ny == 1 ? 32 : 8) : 4;
  sx_ = log2Of(bx_);
  sy_ = sx_ + log2Of(by_);
  nbx_ = (g_.nx + bx_ - 1) / bx_;
  nby_ = (g_.ny + by_ - 1) / by_;
  nbz_ = (g_.nz + bz_ - 1) / bz_;
  if ((int64_t)nbx_ * nby_ * nbz_ > INT_MAX / 2) return false;
  nblocks_ = nbx_ * nby_ * nbz_;
  if (!buildBoxes(cx) || vars_.allocCount(g_.nvar) != 0) return false;
  // the variables whose neighbourhood is searched
  for (int v = 0; v < g_.nvar; v++) {
    vars_[v] = VarEntries();
    if (v < g_.nskipCheck) continue;
    const int b = cx.nb.indexOfVar[v];
    if (boxes_[b].at < 0) continue;
    vars_[v].box = b;
    vars_[v].firstBlock = (int64_t)nsearched_ * (nblocks_ + 1);
    nsearched_++;
  }
  return nsearched_ > 0;
}

bool InformedIndex::build(const CoreContext &cx, const int *path, int length, bool vector, const int *pathPosition) {
  if (nsearched_ == 0 || path == nullptr || length <= 0 || pathPosition == nullptr) return false;
  return buildEntries(cx, path, length, vector, pathPosition);
}

// The rank boxes of the neighbourhoods of the event's variables long enough to search.
bool InformedIndex::buildBoxes(const CoreContext &cx) {
  int nsn = 0;
  for (int v = g_.nskipCheck; v < g_.nvar; v++) nsn = std::max(nsn, cx.nb.indexOfVar[v] + 1);
  if (nsn == 0 || boxes_.allocCount(nsn) != 0) return false;
  int64_t total = 0;
  for (int b = 0; b < nsn; b++) {
    RankBox &x = boxes_[b];
    x = RankBox();
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx.nb.sn[b];
    if (sn.size < kLeastOffsets && !always_) continue;
    int x1 = INT_MIN, y1 = INT_MIN, z1 = INT_MIN;
    x.x0 = x.y0 = x.z0 = INT_MAX;
    for (int j = 0; j < sn.size; j++) {
      x.x0 = std::min(x.x0, sn.ix[j]), x1 = std::max(x1, sn.ix[j]);
      x.y0 = std::min(x.y0, sn.iy[j]), y1 = std::max(y1, sn.iy[j]);
      x.z0 = std::min(x.z0, sn.iz[j]), z1 = std::max(z1, sn.iz[j]);
    }
    const int64_t wx = (int64_t)x1 - x.x0 + 1, wy = (int64_t)y1 - x.y0 + 1, wz = (int64_t)z1 - x.z0 + 1;
    const int64_t cells = wx * wy * wz;
    if (wx > INT_MAX || wy > INT_MAX || wz > INT_MAX || cells > kMostBoxEntries ||
        cells > kMostBoxPerOffset * sn.size || total + cells > kMostBoxEntries)
      continue;
    x.wx = (int)wx, x.wy = (int)wy, x.wz = (int)wz;
    x.size = sn.size;
    x.at = total;
    total += cells;
  }
  if (total == 0 || rank_.allocCount(total) != 0) return false;
  std::fill(rank_.get(), rank_.get() + total, -1);
  for (int b = 0; b < nsn; b++) {
    RankBox &x = boxes_[b];
    if (x.at < 0) continue;
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx.nb.sn[b];
    int *r = rank_.get() + x.at;
    for (int j = 0; j < sn.size; j++) {
      int &cell = r[((int64_t)(sn.iz[j] - x.z0) * x.wy + (sn.iy[j] - x.y0)) * x.wx + (sn.ix[j] - x.x0)];
      // an offset listed twice is read twice by the walk: such a list is never searched
      if (cell >= 0) {
        x.at = -1;
        break;
      }
      cell = j;
    }
  }
  return buildRingLows(cx, nsn);
}

// Per searched box, the lowest rank of an offset that reaches ring r of blocks around the
// node's block, whichever node of the block it is placed at: an offset reaches ring r when
// along one axis it spans more than r - 1 blocks.
bool InformedIndex::buildRingLows(const CoreContext &cx, int nsn) {
  int64_t total = 0;
  for (int b = 0; b < nsn; b++) {
    RankBox &x = boxes_[b];
    if (x.at < 0) continue;
    x.rings = std::max({(x.wx + bx_ - 1) / bx_, (x.wy + by_ - 1) / by_, (x.wz + bz_ - 1) / bz_}) + 2;
    x.ringAt = total;
    total += x.rings;
  }
  if (ringLow_.allocCount(total) != 0) return false;
  for (int b = 0; b < nsn; b++) {
    RankBox &x = boxes_[b];
    if (x.at < 0) continue;
    int *low = ringLow_.get() + x.ringAt;
    std::fill(low, low + x.rings, INT_MAX);
    const ZARN_SEARCHNEIGHBORHOOD &sn = cx.nb.sn[b];
    auto reach = [](int d, int ext) { return d == 0 ? 0 : (abs(d) - 1) / ext + 1; };
    for (int j = 0; j < sn.size; j++) {
      const int r = std::max({reach(sn.ix[j], bx_), reach(sn.iy[j], by_), reach(sn.iz[j], bz_)});
      low[std::min(r, x.rings - 1)] = std::min(low[std::min(r, x.rings - 1)], j);
    }
    for (int r = x.rings - 2; r >= 0; r--) low[r] = std::min(low[r], low[r + 1]);
  }
  return true;
}

// The entries of every variable of the event whose neighbourhood is searched.
bool InformedIndex::buildEntries(const CoreContext &cx, const int *path, int length, bool vector,
                                 const int *pathPosition) {
  const int nvar = g_.nvar, nxyz = g_.nxyz;
  const int nsearched = nsearched_;
  const int64_t nstatus = g_.statusCount();
  if (start_.allocCount((int64_t)nsearched * (nblocks_ + 1)) != 0 ||
      first_.allocCount((int64_t)nsearched * nblocks_) != 0 || entry_.allocCount((int64_t)nsearched * nxyz) != 0)
    return false;
  int64_t filled = 0;
  for (int v = 0; v < nvar; v++) {
    VarEntries &ve = vars_[v];
    if (ve.firstBlock < 0) continue;
    int64_t *start = start_.get() + ve.firstBlock;
    std::fill(start, start + nblocks_ + 1, 0);
    const real *val = g_.val + (size_t)v * nxyz;
    // the key of node k: -1 informed from the start or a bound, its position on the path, or
    // none (never informed: off the path, or on it but never simulated)
    auto keyOf = [&](int k) {
      if (val[k] != ZARN_MISSING_VALUE) return -1;
      if (!g_.hasStatus(v)) return INT_MAX;
      const size_t f = g_.statusIndex(v, k);
      if (cx.inequality && g_.status[f] < 0) return -1;
      return pathPosition[f] >= 0 ? pathPosition[f] : INT_MAX;
    };
    // the block extents are powers of two: shifts rather than divisions
    const int shx = sx_, shy = sy_ - sx_, shz = log2Of(bz_);
    auto blockOf = [&](int x, int y, int z) { return ((z >> shz) * nby_ + (y >> shy)) * nbx_ + (x >> shx); };
    // node k with its key into the next slot of its block (start[b] is the next slot of block b)
    auto put = [&](int x, int y, int z, int key) {
      const int64_t e = filled + start[blockOf(x, y, z)]++;
      entry_[e] = Entry{key, (x & (bx_ - 1)) | (y & (by_ - 1)) << sx_ | (z & (bz_ - 1)) << sy_};
    };
    int64_t onPath = 0;
    for (int z = 0, k = 0; z < g_.nz; z++)
      for (int y = 0; y < g_.ny; y++)
        for (int x = 0; x < g_.nx; x++, k++) {
          const int key = keyOf(k);
          if (key == INT_MAX) continue;
          if (key < 0) ve.informed += 1.0;
          else onPath++;
          start[blockOf(x, y, z) + 1]++;
        }
    ve.perPosition = (double)onPath / length;
    for (int b = 0; b < nblocks_; b++) start[b + 1] += start[b];
    // every block in increasing keys: the nodes informed from the start, then the path in order
    for (int z = 0, k = 0; z < g_.nz; z++)
      for (int y = 0; y < g_.ny; y++)
        for (int x = 0; x < g_.nx; x++, k++)
          if (keyOf(k) < 0) put(x, y, z, -1);
    if (g_.hasStatus(v))
      for (int i = 0; i < length; i++) {
        const int64_t f = path[i];
        if (f < 0 || f >= (vector ? nxyz : nstatus) || (!vector && f / nxyz + g_.nskipPath != v)) continue;
        const int k = (int)(f % nxyz);
        if (keyOf(k) != i) continue;
        const int z = k / g_.nxy, y = (k - z * g_.nxy) / g_.nx;
        put(k - z * g_.nxy - y * g_.nx, y, z, i);
      }
    // back to the first slot of each block
    for (int b = nblocks_; b > 0; b--) start[b] = start[b - 1];
    start[0] = 0;
    const int64_t n = start[nblocks_];
    // the lowest key of each block, INT_MAX for an empty one
    int *first = first_.get() + (ve.firstBlock / (nblocks_ + 1)) * nblocks_;
    for (int b = 0; b < nblocks_; b++) first[b] = start[b] < start[b + 1] ? entry_[filled + start[b]].key : INT_MAX;
    for (int b = 0; b <= nblocks_; b++) start[b] += filled;
    filled += n;
  }
  return true;
}

// The ranks of the entries of block blk with a key below pos that fall in the neighbourhood
// box x placed at node nd, appended to rank[n, cap); the new count, or -1 past cap.
int InformedIndex::blockRanks(const VarEntries &ve, const RankBox &x, const Node &nd, int bx, int by, int bz,
                              int *rank, int n, int cap) const {
  const int blk = (bz * nby_ + by) * nbx_ + bx;
  const int64_t *start = start_.get() + ve.firstBlock;
  const Entry *entry = entry_.get();
  const int *rk = rank_.get() + x.at;
  const int mx = bx_ - 1, my = by_ - 1, mz = bz_ - 1;
  // displacements of the block's corner from the box's corner
  const int cx0 = bx * bx_ - nd.ix - x.x0, cy0 = by * by_ - nd.iy - x.y0, cz0 = bz * bz_ - nd.iz - x.z0;
  for (int64_t e = start[blk], end = start[blk + 1]; e < end && entry[e].key < nd.pos; e++) {
    const int loc = entry[e].local;
    const int dx = cx0 + (loc & mx), dy = cy0 + (loc >> sx_ & my), dz = cz0 + (loc >> sy_ & mz);
    if ((unsigned)dx >= (unsigned)x.wx || (unsigned)dy >= (unsigned)x.wy || (unsigned)dz >= (unsigned)x.wz) continue;
    const int r = rk[((int64_t)dz * x.wy + dy) * x.wx + dx];
    if (r < 0) continue;
    if (n == cap) return -1;
    rank[n++] = r;
  }
  return n;
}

int InformedIndex::ranks(int v, const Node &nd, int head, int *rank, bool *complete) const {
  *complete = true;
  if (vars_.get() == nullptr || v >= g_.nvar || vars_[v].firstBlock < 0) return -1;
  const VarEntries &ve = vars_[v];
  // informed nodes taken as spread evenly: past a share of them, the walk of the list meets
  // enough of them before the search has visited its blocks
  if (!always_ && ve.informed + ve.perPosition * nd.pos > kMostShare * g_.nxyz) return -1;
  const RankBox &x = boxes_[ve.box];
  // the window of the box in the grid, and its blocks
  const int x0 = std::max(0, nd.ix + x.x0), x1 = std::min(g_.nx - 1, nd.ix + x.x0 + x.wx - 1);
  const int y0 = std::max(0, nd.iy + x.y0), y1 = std::min(g_.ny - 1, nd.iy + x.y0 + x.wy - 1);
  const int z0 = std::max(0, nd.iz + x.z0), z1 = std::min(g_.nz - 1, nd.iz + x.z0 + x.wz - 1);
  if (x0 > x1 || y0 > y1 || z0 > z1) return 0;
  const int bx0 = x0 / bx_, bx1 = x1 / bx_, by0 = y0 / by_, by1 = y1 / by_, bz0 = z0 / bz_, bz1 = z1 / bz_;
  // rings of blocks around the node's block, until no later ring holds a rank below the
  // head-th lowest found
  const int cbx = nd.ix / bx_, cby = nd.iy / by_, cbz = nd.iz / bz_;
  const int rings = std::max({cbx - bx0, bx1 - cbx, cby - by0, by1 - cby, cbz - bz0, bz1 - cbz});
  const int *low = ringLow_.get() + x.ringAt;
  const int *first = first_.get() + (ve.firstBlock / (nblocks_ + 1)) * nblocks_;
  int n = 0;
  for (int r = 0; r <= rings; r++) {
    for (int bz = std::max(bz0, cbz - r); bz <= std::min(bz1, cbz + r); bz++)
      for (int by = std::max(by0, cby - r); by <= std::min(by1, cby + r); by++) {
        const bool onRing = bz == cbz - r || bz == cbz + r || by == cby - r || by == cby + r;
        const int step = onRing ? 1 : 2 * r;
        for (int bx = cbx - r; bx <= cbx + r; bx += step > 0 ? step : 1) {
          if (bx < bx0 || bx > bx1) continue;
          // a block whose lowest key is not below the node's position holds none
          const int blk = (bz * nby_ + by) * nbx_ + bx;
          if (first[blk] >= nd.pos) continue;
          if ((n = blockRanks(ve, x, nd, bx, by, bz, rank, n, kMostRanks)) < 0) return -1;
        }
      }
    if (r == rings || n < head) continue;
    // past ring r a rank is at least low[r + 1]
    const int next = r + 1 < x.rings ? low[r + 1] : INT_MAX;
    std::nth_element(rank, rank + head - 1, rank + n);
    if (next > rank[head - 1]) {
      *complete = false;
      return n;
    }
  }
  return n;
}

}  // namespace zarn::detail::sim
