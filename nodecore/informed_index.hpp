// The nodes of a grid that may be informed at a position of its main path, by blocks of the
// grid, and the offsets of a node's search neighbourhood that they fall on, by their ranks in
// the ordered offset list: while few nodes are informed, a data event gathered over those ranks
// in increasing order reads what the walk of the whole list would read, in the same order.
#ifndef ZARN_NODECORE_INFORMED_INDEX_HPP
#define ZARN_NODECORE_INFORMED_INDEX_HPP

#include <stdint.h>

#include "core/work_array.hpp"
#include "nodecore/core_views.hpp"

namespace zarn::detail::sim {

class InformedIndex {
 public:
  // Most ranks one search returns: past them the walk of the offset list is the cheaper.
  static constexpr int kMostRanks = 2048;

  // Lays the index of the grid and neighbourhoods of cx out: false, and no index, when no
  // neighbourhood is long enough to gain from it or memory fails. everywhere indexes every
  // neighbourhood and runs every search that fits the rank buffer, whatever it is expected to
  // cost (tests).
  bool plan(const CoreContext &cx, bool everywhere = false);

  // Builds the index laid out by plan for the main path path[0, length) (vector: the path holds
  // nodes), pathPosition being the position of each status entry as the frame set the path up
  // (-1: off the path or never simulated). Its values and statuses are those the path starts
  // from. False, and no index, when memory fails.
  bool build(const CoreContext &cx, const int *path, int length, bool vector, const int *pathPosition);

  // The ranks, in no order, of offsets of variable v around node nd whose node may be read
  // informed, as a bound or not done yet at the node's position (every other offset reads a
  // missing value and nothing else): all of them (*complete), or at least the head lowest of
  // them, and any others; their count, or -1 when the walk of the offset list is expected to
  // be cheaper or they fill the rank buffer.
  int ranks(int v, const Node &nd, int head, int *rank, bool *complete) const;

  // Makes every search that fits the rank buffer run, whatever it is expected to cost.
  void searchAlways() { always_ = true; }

 private:
  // The ranks of the offsets of one neighbourhood over the box of its displacements.
  struct RankBox {
    int x0 = 0, y0 = 0, z0 = 0;  // smallest displacement
    int wx = 0, wy = 0, wz = 0;  // extent
    int size = 0;                // offsets in the list
    int64_t at = -1;             // first rank of the box in rank_; -1: not searched
    int rings = 0;               // rings of blocks with a lowest rank, and the first in ringLow_
    int64_t ringAt = 0;
  };
  // Entries of one variable: per block, the keys in increasing order (-1 for a node informed
  // from the start or carrying a bound, else the node's path position) and the node's
  // coordinates within the block.
  struct VarEntries {
    int64_t firstBlock = -1;  // in start_; -1: not searched
    int box = 0;
    double informed = 0.0;    // nodes informed from the start
    double perPosition = 0.0;  // path entries of the variable per position
  };
  bool buildBoxes(const CoreContext &cx);
  bool buildRingLows(const CoreContext &cx, int nsn);
  bool buildEntries(const CoreContext &cx, const int *path, int length, bool vector, const int *pathPosition);

  int blockRanks(const VarEntries &ve, const RankBox &x, const Node &nd, int bx, int by, int bz, int *rank, int n,
                 int cap) const;

  SimGridView g_;
  int bx_ = 1, by_ = 1, bz_ = 1;  // block extent, powers of two up to 32
  int sx_ = 0, sy_ = 0;           // shifts of the local y and z coordinates in a packed entry
  int nbx_ = 0, nby_ = 0, nbz_ = 0, nblocks_ = 0;
  bool always_ = false;
  int nsearched_ = 0;  // variables whose neighbourhood is searched
  WorkArray<RankBox> boxes_;
  WorkArray<VarEntries> vars_;
  WorkArray<int> rank_;
  WorkArray<int> ringLow_;
  WorkArray<int64_t> start_;
  struct Entry {
    int key;
    int local;
  };
  WorkArray<Entry> entry_;
  WorkArray<int> first_;  // per variable and block, its lowest key
};

}  // namespace zarn::detail::sim

#endif
