// Breadth-first step distances, random shortest paths and joints of half paths inside a
// geobody; each connectivity is the candidate table filtered by the number of moving axes.
#include "analysis/geobody_path.h"

#include <stdint.h>
#include <stdlib.h>

#include <utility>

#include "analysis/neighbours.hpp"
#include "core/arguments.hpp"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/random_draw.hpp"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"

using namespace zarn::codes;

namespace {

using zarn::detail::WorkArray;
using zarn::detail::geobody::kCandidate26;
using zarn::detail::geobody::maxAxesOf;
using zarn::detail::geobody::movingAxes;
using zarn::detail::geobody::Offset3;

// Code of a path that cannot be traced in the given connectivity.
int pathCode(int connectivity) {
  // Any connectivity other than 6 and 18 takes the 26 code. Source and target indices outside the
  // grid are refused with this code too.
  return connectivity == 6 ? -kErrConnectivityCannotFindPathGeobody6
                           : (connectivity == 18 ? -kErrConnectivityCannotFindPathGeobody18
                                                 : -kErrConnectivityCannotFindPathGeobody26);
}

// Neighbour offsets of one connectivity in the candidate order.
struct Candidates {
  Offset3 off[26];
  int count = 0;
  explicit Candidates(int connectivity) {
    // Filtering keeps the table order, which carries over to the cand list of pathInDistanceMap,
    // so reordering the table changes which node a given random draw selects.
    for (const Offset3 &o : kCandidate26)
      if (movingAxes(o) <= maxAxesOf(connectivity)) off[count++] = o;
  }
};

// Node count of an nx*ny*nz grid, 0 when a size is not positive.
int64_t nodeCount(int nx, int ny, int nz) {
  // Testing each size keeps two negative sizes from multiplying to a positive count. With a count
  // of 0 the node loops do nothing and every index fails the range checks.
  if (nx <= 0 || ny <= 0 || nz <= 0) return 0;
  return (int64_t)nx * ny * nz;
}

// One front of the sweep: node indices with their coordinates.
struct Front {
  // Entry f of the four arrays describes one node; carrying the coordinates along spares the sweep
  // a division per node.
  WorkArray<int> index, x, y, z;
  int64_t size = 0;
  int alloc(int64_t n) {
    int err;
    if ((err = index.allocCount(n)) || (err = x.allocCount(n)) || (err = y.allocCount(n)) ||
        (err = z.allocCount(n)))
      return err;
    return 0;
  }
  // There is no capacity test here: alloc must have reserved room for every push made before size
  // is reset.
  void push(int64_t i, int ix, int iy, int iz) {
    index[size] = (int)i;
    x[size] = ix;
    y[size] = iy;
    z[size] = iz;
    size++;
  }
  void swap(Front &o) {
    index.swap(o.index);
    x.swap(o.x);
    y.swap(o.y);
    z.swap(o.z);
    std::swap(size, o.size);
  }
};

// Breadth-first sweep from all sources at once, with dist doubling as the visited mark. In a row
// of four geobody nodes, a source at node 0 gives 0, 1, 2, 3; adding one at node 3 gives 0, 1, 1,
// 0.
int distanceInGeobody(int nx, int ny, int nz, const int *inGeobody, int ncell, int nsrc,
                      const int *srcIndex, int *dist, int connectivity) {
  if (int e = zarn::detail::checkNodeCount(nx, ny, nz)) return e;
  const int64_t nxy = (int64_t)nx * ny, nxyz = nodeCount(nx, ny, nz);
  // Null arrays are accepted when there is nothing to read from them: an empty grid, or no
  // sources.
  if ((nxyz > 0 && (inGeobody == nullptr || dist == nullptr)) || (nsrc > 0 && srcIndex == nullptr))
    return -kErrMemoryNotAllocated;
  if (ncell <= 0) return -kErrTryAllocateMemoryVectorHavingNumber;
  for (int k = 0; k < nsrc; k++)
    if (srcIndex[k] < 0 || srcIndex[k] >= nxyz) return pathCode(connectivity);
  // A front never holds more than the geobody nodes (or the sources, for the first one):
  // the capacity given by the caller is raised to that count so no front can overflow.
  int64_t ngeo = 0;
  for (int64_t i = 0; i < nxyz; i++) ngeo += inGeobody[i] != 0;
  int64_t cap = ncell > ngeo ? ncell : ngeo;
  // Sources are pushed without testing for duplicates or for membership of the geobody, so the
  // first front can be longer than the geobody node count.
  if (nsrc > cap) cap = nsrc;
  Front cur, next;
  int err;
  if ((err = cur.alloc(cap)) || (err = next.alloc(cap))) return err;

  for (int64_t i = 0; i < nxyz; i++) dist[i] = -1;
  for (int k = 0; k < nsrc; k++) {
    int64_t s = srcIndex[k];
    dist[s] = 0;
    // An index is ix + iy * nx + iz * nxy. With nx = 4 and ny = 3, s = 17 gives iz = 1, then the
    // remainder 5 gives iy = 1 and ix = 1.
    cur.push(s, (int)((s % nxy) % nx), (int)((s % nxy) / nx), (int)(s / nxy));
  }
  const Candidates nb(connectivity);
  // On entry every node of cur is at distance step - 1. The sweep ends with the first empty front,
  // at once when there are no sources.
  for (int step = 1; cur.size > 0; step++) {
    next.size = 0;
    for (int64_t f = 0; f < cur.size; f++) {
      const int64_t i = cur.index[f];
      const int ix = cur.x[f], iy = cur.y[f], iz = cur.z[f];
      for (int k = 0; k < nb.count; k++) {
        const int x = ix + nb.off[k].dx, y = iy + nb.off[k].dy, z = iz + nb.off[k].dz;
        // The test has to be on coordinates: with nx = 4, index 3 plus 1 is a valid index, but it
        // is the first node of the next row.
        if (x < 0 || x >= nx || y < 0 || y >= ny || z < 0 || z >= nz) continue;
        const int64_t j = i + nb.off[k].dx + nb.off[k].dy * (int64_t)nx + nb.off[k].dz * nxy;
        // The first visit gives the smallest distance, since fronts are swept in order of
        // distance. Marking the node before pushing it keeps it from entering next twice, which is
        // what bounds a front by the geobody node count.
        if (inGeobody[j] != 0 && dist[j] == -1) {
          dist[j] = step;
          next.push(j, x, y, z);
        }
      }
    }
    cur.swap(next);
  }
  return 0;
}

// Walks from target to a node of distance 1, drawing at each step among the neighbours one step
// closer. A target at distance 3 gives nodes of distance 3, 2 and 1, so the length is 3 and the
// source is not included. path needs room for dist[target] entries, and at least one.
int pathInDistanceMap(int nx, int ny, int nz, const int *dist, int target, int *path,
                      int *pathLength, ZARN_RANDCONTEXT *randContext, int connectivity) {
  if (int e = zarn::detail::checkNodeCount(nx, ny, nz)) return e;
  const int64_t nxy = (int64_t)nx * ny, nxyz = nodeCount(nx, ny, nz);
  if (dist == nullptr || path == nullptr || pathLength == nullptr || randContext == nullptr)
    return -kErrMemoryNotAllocated;
  if (target < 0 || target >= nxyz) return pathCode(connectivity);
  path[0] = target;
  int d = dist[target];
  // Covers an unreached target (-1), a source (0) and a node next to a source (1). All give the
  // target alone, so only dist[target] tells them apart.
  if (d < 2) {
    *pathLength = 1;
    return 0;
  }
  const Candidates nb(connectivity);
  int64_t c = target;
  int m = 1;
  do {
    d--;
    const int ix = (int)((c % nxy) % nx), iy = (int)((c % nxy) / nx), iz = (int)(c / nxy);
    int cand[26], ncand = 0;
    for (int k = 0; k < nb.count; k++) {
      const int x = ix + nb.off[k].dx, y = iy + nb.off[k].dy, z = iz + nb.off[k].dz;
      if (x < 0 || x >= nx || y < 0 || y >= ny || z < 0 || z >= nz) continue;
      const int64_t j = c + nb.off[k].dx + nb.off[k].dy * (int64_t)nx + nb.off[k].dz * nxy;
      if (dist[j] == d) cand[ncand++] = (int)j;
    }
    // Happens when the map does not fit the connectivity, for example a 26-connectivity map walked
    // with 6 where the closer node touches only diagonally. path is then partly filled and
    // *pathLength is not set.
    if (ncand == 0) return pathCode(connectivity);
    c = cand[zarn::detail::intRand(0, ncand, randContext)];
    path[m++] = (int)c;
  } while (d > 1);
  *pathLength = m;
  return 0;
}

// True when nodes a and b of a grid nx nodes wide and ny deep are the same node or neighbours
// in the given connectivity, decided on their coordinates.
bool sameOrNeighbours(int64_t a, int64_t b, int64_t nx, int64_t nxy, int maxAxes) {
  if (a == b) return true;
  if (nx <= 0 || nxy <= 0) return false;
  // Comparing coordinates rather than indices separates row ends: with nx = 4, nodes 3 and 4
  // differ by 3 along x. Nodes 0 and 5 differ by 1 along x and y, so they need maxAxes of at least
  // 2.
  int64_t d[3] = {(a % nxy) % nx - (b % nxy) % nx, (a % nxy) / nx - (b % nxy) / nx,
                  a / nxy - b / nxy};
  int moving = 0;
  for (int64_t v : d) {
    if (v < -1 || v > 1) return false;
    moving += v != 0;
  }
  return moving <= maxAxes;
}

// Both paths are searched from their ends, path1 in the outer loop, so *i1 is the latest possible
// and *i2 the latest for that *i1. If the pairs (4, 1) and (2, 6) both join, the result is (4, 1).
int joinTwoPath(int nx, int ny, const int *path1, const int *path2, int len1, int len2,
                int *i1, int *i2, int connectivity) {
  const int64_t nxy = (int64_t)nx * ny;
  const int maxAxes = maxAxesOf(connectivity);
  if (i1 == nullptr || i2 == nullptr) return -kErrMemoryNotAllocated;
  // A null path counts as empty, which leads to -1 and -1 with a return of 0, the same as two
  // paths that never meet.
  if (path1 == nullptr) len1 = 0;
  if (path2 == nullptr) len2 = 0;
  for (int i = len1 - 1; i >= 0; i--)
    for (int j = len2 - 1; j >= 0; j--)
      if (sameOrNeighbours(path1[i], path2[j], nx, nxy, maxAxes)) {
        *i1 = i;
        *i2 = j;
        return 0;
      }
  *i1 = -1;
  *i2 = -1;
  return 0;
}

}  // namespace

extern "C" {

int ZARNComputeDistanceConnectivity6InGeobody(int nx, int ny, int nz, int *inGeobody, int ncell,
                                              int nsrc, int *srcIndex, int *dist) {
  zarn::detail::RefusalCall call;
  return distanceInGeobody(nx, ny, nz, inGeobody, ncell, nsrc, srcIndex, dist, 6);
}

int ZARNComputeDistanceConnectivity18InGeobody(int nx, int ny, int nz, int *inGeobody, int ncell,
                                               int nsrc, int *srcIndex, int *dist) {
  zarn::detail::RefusalCall call;
  return distanceInGeobody(nx, ny, nz, inGeobody, ncell, nsrc, srcIndex, dist, 18);
}

int ZARNComputeDistanceConnectivity26InGeobody(int nx, int ny, int nz, int *inGeobody, int ncell,
                                               int nsrc, int *srcIndex, int *dist) {
  zarn::detail::RefusalCall call;
  return distanceInGeobody(nx, ny, nz, inGeobody, ncell, nsrc, srcIndex, dist, 26);
}

// dist should come from the distance function of the same connectivity, otherwise the descent may
// find no closer neighbour.
int ZARNComputePathInDistanceMapGeobody6(int nx, int ny, int nz, int *dist, int target,
                                         int *path, int *pathLength,
                                         ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathInDistanceMap(nx, ny, nz, dist, target, path, pathLength, randContext, 6);
}

int ZARNComputePathInDistanceMapGeobody18(int nx, int ny, int nz, int *dist, int target,
                                          int *path, int *pathLength,
                                          ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathInDistanceMap(nx, ny, nz, dist, target, path, pathLength, randContext, 18);
}

int ZARNComputePathInDistanceMapGeobody26(int nx, int ny, int nz, int *dist, int target,
                                          int *path, int *pathLength,
                                          ZARN_RANDCONTEXT *randContext) {
  zarn::detail::RefusalCall call;
  return pathInDistanceMap(nx, ny, nz, dist, target, path, pathLength, randContext, 26);
}

int ZARNJoinTwoPathInGeobody6(int nx, int ny, int nz, int *path1, int *path2, int len1,
                              int len2, int *i1, int *i2) {
  zarn::detail::RefusalCall call;
  return joinTwoPath(nx, ny, path1, path2, len1, len2, i1, i2, 6);
}

int ZARNJoinTwoPathInGeobody18(int nx, int ny, int nz, int *path1, int *path2, int len1,
                               int len2, int *i1, int *i2) {
  zarn::detail::RefusalCall call;
  return joinTwoPath(nx, ny, path1, path2, len1, len2, i1, i2, 18);
}

int ZARNJoinTwoPathInGeobody26(int nx, int ny, int nz, int *path1, int *path2, int len1,
                               int len2, int *i1, int *i2) {
  zarn::detail::RefusalCall call;
  return joinTwoPath(nx, ny, path1, path2, len1, len2, i1, i2, 26);
}

}  // extern "C"
