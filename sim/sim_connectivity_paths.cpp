// Connectivity groups of a simulation run: the binding order of the nodes of a label group,
// and the joining paths drawn before each realization through reference geobodies slid over
// the simulation grid, whose nodes become conditioning data.
#include <stdint.h>

#include <algorithm>

#include "analysis/geobody_path.h"
#include "core/error_codes.hpp"
#include "core/memory.h"
#include "core/random_draw.hpp"
#include "core/refusal_site.hpp"
#include "core/warn.hpp"
#include "core/work_array.hpp"
#include "nodecore/node_core.hpp"
#include "sim/sim_connectivity.h"
#include "sim/sim_connectivity_internal.hpp"
#include "sim/sim_export_args.hpp"
#include "sim/sim_prepare_internal.hpp"
#include "siminput/siminput_io.hpp"

using namespace zarn::codes;
using zarn::detail::enumValue;

namespace {

using zarn::detail::aborted;
using zarn::detail::checked;
using zarn::detail::issueWarning;
using zarn::detail::ProgressCallback;
using zarn::detail::WorkArray;
using zarn::detail::sim::kPrimeCount;
using zarn::detail::sim::kPrimeTable;
using zarn::detail::simconnect::inClass;
using zarn::detail::simconnect::stepDistance;

// Grid coordinates of node i.
struct Coord {
  int x, y, z;
};
inline Coord coordOf(int64_t i, int nx, int64_t nxy) {
  return Coord{(int)((i % nxy) % nx), (int)((i % nxy) / nx), (int)(i / nxy)};
}

// Orders the n nodes of one group as Prim's algorithm adds them on the complete graph of step
// distances, pairs (i, j), i < j, of positions compared by distance then by the code i n + j:
// the first pair gives two nodes, then the unmarked end of the smallest pair with one marked
// end. Each unmarked node keeps its best pair to the ordered ones, so no pair list is formed
// and the codes, kept in 64 bits, never overflow.
int sortOneGroup(int *node, int n, int type, int nx, int64_t nxy) {
  WorkArray<Coord> xyz;
  WorkArray<int64_t> bestDist, bestCode;
  WorkArray<int> order;
  WorkArray<char> marked;
  int err;
  if ((err = xyz.allocCount(n)) || (err = bestDist.allocCount(n)) || (err = bestCode.allocCount(n)) ||
      (err = order.allocCount(n)) || (err = marked.allocCount(n)))
    return err;
  for (int i = 0; i < n; i++) {
    xyz[i] = coordOf(node[i], nx, nxy);
    marked[i] = 0;
  }
  auto dist = [&](int i, int j) {
    return stepDistance(type, xyz[i].x - xyz[j].x, xyz[i].y - xyz[j].y, xyz[i].z - xyz[j].z);
  };
  auto code = [&](int i, int j) { return i < j ? (int64_t)i * n + j : (int64_t)j * n + i; };
  // the smallest pair overall
  int fi = 0, fj = 1;
  int64_t fd = dist(0, 1);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      const int64_t d = dist(i, j);
      if (d < fd) {  // equal distances keep the smaller code, met first
        fd = d;
        fi = i;
        fj = j;
      }
    }
  order[0] = fi;
  order[1] = fj;
  marked[fi] = marked[fj] = 1;
  auto offer = [&](int u, int m) {
    const int64_t d = dist(u, m), c = code(u, m);
    if (d < bestDist[u] || (d == bestDist[u] && c < bestCode[u])) {
      bestDist[u] = d;
      bestCode[u] = c;
    }
  };
  for (int u = 0; u < n; u++) {
    if (marked[u]) continue;
    bestDist[u] = INT64_MAX;
    bestCode[u] = INT64_MAX;
    offer(u, fi);
    offer(u, fj);
  }
  for (int k = 2; k < n; k++) {
    int next = -1;
    for (int u = 0; u < n; u++) {
      if (marked[u]) continue;
      if (next < 0 || bestDist[u] < bestDist[next] ||
          (bestDist[u] == bestDist[next] && bestCode[u] < bestCode[next]))
        next = u;
    }
    order[k] = next;
    marked[next] = 1;
    for (int u = 0; u < n; u++)
      if (!marked[u]) offer(u, next);
  }
  for (int k = 0; k < n; k++) order[k] = node[order[k]];
  for (int k = 0; k < n; k++) node[k] = order[k];
  return 0;
}

// The connectivity-dependent calls of the geobody path tools.
struct PathTools {
  int (*distance)(int, int, int, int *, int, int, int *, int *);
  int (*descend)(int, int, int, int *, int, int *, int *, ZARN_RANDCONTEXT *);
  int (*join)(int, int, int, int *, int *, int, int, int *, int *);
};

PathTools pathTools(int type) {
  switch (type) {
    case CONNECT_FACE:
      return PathTools{ZARNComputeDistanceConnectivity6InGeobody, ZARNComputePathInDistanceMapGeobody6,
                       ZARNJoinTwoPathInGeobody6};
    case CONNECT_FACE_EDGE:
      return PathTools{ZARNComputeDistanceConnectivity18InGeobody, ZARNComputePathInDistanceMapGeobody18,
                       ZARNJoinTwoPathInGeobody18};
    default:
      return PathTools{ZARNComputeDistanceConnectivity26InGeobody, ZARNComputePathInDistanceMapGeobody26,
                       ZARNJoinTwoPathInGeobody26};
  }
}

// Work state of the joins of one variable.
struct JoinWork {
  // simulation grid
  int nx = 0, ny = 0, nz = 0, nxyz = 0;
  int64_t nxy = 0;
  // reference grid, its labels and values
  int rnx = 0, rny = 0, rnz = 0, N = 0;
  int64_t rnxy = 0;
  const int *refLabel = nullptr;
  const real *refValue = nullptr;
  int K = 1;  // primes the scan stride is drawn from
  // passage mask and the two step-distance maps over the simulation grid
  WorkArray<int> pass, distQ, distS;
  // the two half paths and the connected set (node indices, grown in steps of 100)
  WorkArray<int> path1, path2, list;
  WorkArray<int> set;
  int setSize = 0, setCapacity = 0;

  int alloc() {
    int err;
    if ((err = pass.allocCount(nxyz)) || (err = distQ.allocCount(nxyz)) || (err = distS.allocCount(nxyz)) ||
        (err = path1.allocCount((int64_t)nxyz + 1)) || (err = path2.allocCount((int64_t)nxyz + 1)) ||
        (err = list.allocCount(nxyz)))
      return err;
    return 0;
  }
  int addToSet(int node) {
    if (setSize == setCapacity) {
      WorkArray<int> grown;
      int err;
      if ((err = grown.allocCount((int64_t)setCapacity + 100))) return err;
      for (int k = 0; k < setSize; k++) grown[k] = set[k];
      set.swap(grown);
      setCapacity += 100;
    }
    set[setSize++] = node;
    return 0;
  }
};

// Joins one group: a usage-1 group binds in random order with as many attempts per node as
// nodes remain, a usage-2 group in its sorted order with one attempt per node.
class GroupJoiner {
 public:
  GroupJoiner(JoinWork &w, const ZARN_SIMINPUT *in, const ZARN_CONNECTIVITY &conn, int cls, int lo, int hi,
              real *simVal, int *status, ZARN_RANDCONTEXT *rc, ZARN_PROGRESSMONITOR *pm, ProgressCallback cb)
      : w_(w), conn_(conn), cls_(cls), lo_(lo), hi_(hi), simVal_(simVal), status_(status), rc_(rc), pm_(pm),
        cb_(cb), tools_(pathTools(enumValue(conn.connectivityType))) {
    mask_ = in->maskImageFlag && in->maskImage != nullptr && in->maskImage->var != nullptr ? in->maskImage->var
                                                                                           : nullptr;
  }

  int run(int *node, int n) {
    int err;
    const bool random = conn_.connectivityConstraintUsage == 1;
    if (random) {
      std::sort(node, node + n);
      zarn::detail::shuffleInts(n, node, rc_);
    }
    w_.setSize = 0;
    if ((err = w_.addToSet(node[0]))) return err;
    for (int idx = 1; idx < n; idx++) {
      const int allowed = random ? n - idx : 1;
      for (int attempt = 1;; attempt++) {
        bool joined = false;
        if ((err = attemptOne(node[idx], &joined))) return err;
        if (joined) break;
        if (attempt == allowed) {
          if ((err = issueWarning(pm_, cb_, random ? 50 : 51))) return err;
          if ((err = w_.addToSet(node[idx]))) return err;
          break;
        }
        // the node waits at the end of the remaining list while the next one is tried
        std::rotate(node + idx, node + idx + 1, node + n);
      }
    }
    return 0;
  }

 private:
  // One attempt for node q: positions of the reference visited with a prime stride from a
  // random start, each qualifying one tried until a connection succeeds.
  int attemptOne(int q, bool *joined) {
    const int N = w_.N;
    if (N < 1) return 0;  // an empty reference joins nothing
    int p;
    do {
      p = kPrimeTable[zarn::detail::intRand(0, w_.K, rc_)];
    } while (N % p == 0);
    const int start = zarn::detail::intRand(0, N, rc_);
    const Coord cq = coordOf(q, w_.nx, w_.nxy);
    int64_t r = start;
    for (int visit = 0; visit < N; visit++, r = (r + p) % N) {
      const int lambda = w_.refLabel[r];
      if (lambda < lo_ || lambda >= hi_) continue;
      const Coord cr = coordOf(r, w_.rnx, w_.rnxy);
      if (!qualifies(cq, cr, lambda)) continue;
      int err;
      if ((err = tryConnect(q, cq, cr, lambda, joined))) return err;
      if (*joined) return 0;
    }
    return 0;
  }

  // Reference node of simulation node s when q sits on reference position cr, or -1 outside.
  int64_t refOf(const Coord &s, const Coord &cq, const Coord &cr) const {
    const int x = s.x - cq.x + cr.x, y = s.y - cq.y + cr.y, z = s.z - cq.z + cr.z;
    if (x < 0 || x >= w_.rnx || y < 0 || y >= w_.rny || z < 0 || z >= w_.rnz) return -1;
    return x + (int64_t)w_.rnx * y + w_.rnxy * z;
  }

  // Whether some node of the connected set falls on the geobody lambda of the slid reference.
  bool qualifies(const Coord &cq, const Coord &cr, int lambda) const {
    for (int k = 0; k < w_.setSize; k++) {
      const int64_t t = refOf(coordOf(w_.set[k], w_.nx, w_.nxy), cq, cr);
      if (t >= 0 && w_.refLabel[t] == lambda) return true;
    }
    return false;
  }

  // Tries to join q to the connected set inside the geobody lambda slid so that reference
  // position cr covers q.
  int tryConnect(int q, const Coord &cq, const Coord &cr, int lambda, bool *joined) {
    int *pass = w_.pass.get();
    for (int i = 0; i < w_.nxyz; i++) pass[i] = 0;
    int npass = 0;
    for (int64_t t = 0; t < w_.N; t++) {
      if (w_.refLabel[t] != lambda) continue;
      const Coord ct = coordOf(t, w_.rnx, w_.rnxy);
      const int x = ct.x - cr.x + cq.x, y = ct.y - cr.y + cq.y, z = ct.z - cr.z + cq.z;
      if (x < 0 || x >= w_.nx || y < 0 || y >= w_.ny || z < 0 || z >= w_.nz) continue;
      const int64_t s = x + (int64_t)w_.nx * y + w_.nxy * z;
      if (mask_ != nullptr && mask_[s] == 0.0) continue;
      if (status_[s] == 0 && !inClass(conn_.classOfValues, cls_, simVal_[s])) continue;
      pass[s] = 1;
      npass++;
    }
    if (npass == 0) return 0;
    int err;
    if ((err = tools_.distance(w_.nx, w_.ny, w_.nz, pass, npass, 1, &q, w_.distQ.get()))) return err;
    if ((err = aborted(pm_))) return err;
    if ((err = tools_.distance(w_.nx, w_.ny, w_.nz, pass, npass, w_.setSize, w_.set.get(), w_.distS.get())))
      return err;
    if ((err = aborted(pm_))) return err;
    const int *dq = w_.distQ.get(), *ds = w_.distS.get();
    if (ds[q] == 0) return success(joined);
    if (ds[q] == 1) {
      if ((err = w_.addToSet(q))) return err;
      return success(joined);
    }
    // meeting points about half-way between q and the set
    int nlist = 0;
    for (int s = 0; s < w_.nxyz; s++) {
      if (dq[s] < 1 || ds[s] < 0) continue;
      const int d = dq[s] - ds[s];
      if (d >= -1 && d <= 1) w_.list[nlist++] = s;
    }
    if (nlist == 0) return 0;
    const int m = w_.list[zarn::detail::intRand(0, nlist, rc_)];
    int len1 = 0, len2 = 0, i1 = -1, i2 = -1;
    if ((err = tools_.descend(w_.nx, w_.ny, w_.nz, w_.distQ.get(), m, w_.path1.get(), &len1, rc_))) return err;
    if ((err = tools_.descend(w_.nx, w_.ny, w_.nz, w_.distS.get(), m, w_.path2.get(), &len2, rc_))) return err;
    if ((err = tools_.join(w_.nx, w_.ny, w_.nz, w_.path1.get(), w_.path2.get(), len1, len2, &i1, &i2))) return err;
    if (i1 < 0 || i2 < 0) return -kErrConnectivityCannotJoinTwoHalf;
    for (int pass2 = 0; pass2 < 2; pass2++) {
      const int *path = pass2 == 0 ? w_.path1.get() : w_.path2.get();
      const int from = pass2 == 0 ? i1 : i2, to = pass2 == 0 ? len1 : len2;
      for (int k = from; k < to; k++) {
        const int s = path[k];
        // a datum on the path keeps its value: hard data are never overwritten
        if (status_[s] != 0) {
          const int64_t t = refOf(coordOf(s, w_.nx, w_.nxy), cq, cr);
          if (t < 0)
            return -kErrConnectivityCannotFindPathBroken;  // a passable node always has a reference position
          simVal_[s] = w_.refValue[t];
          status_[s] = 0;
        }
        if ((err = w_.addToSet(s))) return err;
      }
    }
    if ((err = w_.addToSet(q))) return err;
    return success(joined);
  }

  // After any connection the connected set is shuffled twice.
  int success(bool *joined) {
    *joined = true;
    zarn::detail::shuffleInts(w_.setSize, w_.set.get(), rc_);
    zarn::detail::shuffleInts(w_.setSize, w_.set.get(), rc_);
    return 0;
  }

  JoinWork &w_;
  const ZARN_CONNECTIVITY &conn_;
  int cls_, lo_, hi_;
  real *simVal_;
  int *status_;
  ZARN_RANDCONTEXT *rc_;
  ZARN_PROGRESSMONITOR *pm_;
  ProgressCallback cb_;
  PathTools tools_;
  const real *mask_ = nullptr;
};

// Number of first primes the stride of a scan over N positions is drawn from: 1 when N <= 1,
// else the smallest k >= 2 whose product of the first k primes exceeds N.
int strideChoices(int N) {
  if (N <= 1) return 1;
  int64_t prod = (int64_t)kPrimeTable[0] * kPrimeTable[1];
  int k = 2;
  while (prod <= N && k < kPrimeCount) prod *= kPrimeTable[k++];
  return k;
}

}  // namespace

extern "C" {

int ZARNSimConnectivitySortGroup(ZARN_SIMINPUT *simInput, int *ngroup, int **groupStart, int **groupNode,
                                 ZARN_PROGRESSMONITOR *monitor, int (*callback)(ZARN_PROGRESSMONITOR *)) {
  zarn::detail::RefusalCall call;
  (void)callback;
  if (simInput == nullptr || simInput->connectivity == nullptr || simInput->simImage == nullptr ||
      simInput->simImage->grid == nullptr || ngroup == nullptr || groupStart == nullptr || groupNode == nullptr)
    return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = simInput->simImage->grid;
  int err;
  for (int v = 0; v < simInput->nvar; v++) {
    const ZARN_CONNECTIVITY &conn = simInput->connectivity[v];
    if (conn.connectivityConstraintUsage != 2) continue;
    for (int k = 0; k < ngroup[v]; k++) {
      const int b = groupStart[v][k], n = groupStart[v][k + 1] - b;
      if (n < 2) continue;
      if ((err = checked(sortOneGroup(groupNode[v] + b, n, enumValue(conn.connectivityType), g->nx, g->nxy), monitor)))
        return err;
    }
  }
  return 0;
}

int ZARNSimConnectivityAddConditioningData(ZARN_PARAMS(ZARN_CONNECTIVITY_JOIN)) {
  zarn::detail::RefusalCall call;
  (void)groupLabel;
  if (simInput == nullptr || simInput->connectivity == nullptr || simImage == nullptr || simImage->grid == nullptr ||
      simImage->var == nullptr || ngroup == nullptr || groupStart == nullptr || groupNode == nullptr ||
      groupClass == nullptr || nodeStatus == nullptr || randContext == nullptr)
    return -kErrMemoryNotAllocated;
  const ZARN_GRID *g = simImage->grid;
  int err;
  for (int iv = 0; iv < simInput->nvar; iv++) {
    const ZARN_CONNECTIVITY &conn = simInput->connectivity[iv];
    const int usage = conn.connectivityConstraintUsage;
    if (usage != 1 && usage != 2) continue;
    if (varIndexOffset < 0 || varIndexOffset + iv >= simImage->nvar) return -kErrIndexVariableOutRange;
    // the reference: its grid, labels, label offsets and values
    const ZARN_IMAGE *ref;
    const int *label, *labelStart;
    const real *value;
    if (conn.tiAsRefFlag) {
      if (trainImage == nullptr || tiRefLabel == nullptr || tiRefClassLabelStart == nullptr ||
          tiRefLabel[0] == nullptr || tiRefClassLabelStart[0] == nullptr)
        return -kErrMemoryNotAllocated;
      ref = &trainImage[0];
      label = tiRefLabel[0][iv];
      labelStart = tiRefClassLabelStart[0][iv];
      if (ref->grid == nullptr || ref->var == nullptr) return -kErrMemoryNotAllocated;
      if (varIndexOffset + iv >= ref->nvar) return -kErrIndexVariableOutRange;
      value = ref->var + (int64_t)(varIndexOffset + iv) * ref->grid->nxyz;
    } else {
      if (refLabel == nullptr || refClassLabelStart == nullptr) return -kErrMemoryNotAllocated;
      ref = conn.refConnectivityImage;
      label = refLabel[iv];
      labelStart = refClassLabelStart[iv];
      if (ref == nullptr || ref->grid == nullptr || ref->var == nullptr) return -kErrMemoryNotAllocated;
      value = ref->var;
    }
    if (label == nullptr || labelStart == nullptr) return -kErrMemoryNotAllocated;

    JoinWork w;
    w.nx = g->nx;
    w.ny = g->ny;
    w.nz = g->nz;
    w.nxy = g->nxy;
    w.nxyz = g->nxyz;
    w.rnx = ref->grid->nx;
    w.rny = ref->grid->ny;
    w.rnz = ref->grid->nz;
    w.rnxy = ref->grid->nxy;
    w.N = ref->grid->nxyz;
    w.refLabel = label;
    w.refValue = value;
    w.K = strideChoices(w.N);
    bool allocated = false;
    real *simVal = simImage->var + (int64_t)(varIndexOffset + iv) * w.nxyz;
    int *status = nodeStatus + (int64_t)iv * w.nxyz;
    for (int k = 0; k < ngroup[iv]; k++) {
      const int b = groupStart[iv][k], n = groupStart[iv][k + 1] - b;
      if (n < 2) continue;
      if (!allocated) {
        if ((err = checked(w.alloc(), monitor))) return err;
        allocated = true;
      }
      const int c = groupClass[iv][k];
      GroupJoiner joiner(w, simInput, conn, c, labelStart[c], labelStart[c + 1], simVal, status, randContext,
                         monitor, callback);
      if ((err = joiner.run(groupNode[iv] + b, n))) return err;
    }
  }
  return 0;
}

}  // extern "C"
