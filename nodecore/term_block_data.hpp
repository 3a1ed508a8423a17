// The block-data term of the node core: one term per active block of the node, growing when
// the block mean with the candidate's value leaves the tolerance interval of the block; and
// the block sums and counts of every pasted value.
#ifndef ZARN_NODECORE_TERM_BLOCK_DATA_HPP
#define ZARN_NODECORE_TERM_BLOCK_DATA_HPP

#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "nodecore/node_core.hpp"
#include "siminput/block_data.h"

namespace zarn::detail::sim {

// The work arrays of the preparation, read and updated by the term.
struct BlockArrays {
  real **target = nullptr;
  real ***tolLow = nullptr;
  real ***tolHigh = nullptr;
  real **sum = nullptr;
  int **count = nullptr;
  int **nodeStart = nullptr;
  int **nodeList = nullptr;
  real ***sd = nullptr;
  real **tiSD = nullptr;
};

class BlockDataTerm : public NoTerms {
 public:
  // Sizes the active-block lists; missing arrays of a variable with block data give -20.
  int init(const CoreContext &cx, const Event &ev, const ZARN_BLOCKDATA *bd, const BlockArrays &a) {
    used_ = true;
    cx_ = &cx;
    ev_ = &ev;
    bd_ = bd;
    a_ = a;
    const int nvar = cx.grid.nvar;
    int err;
    if ((err = nactive_.allocCount(nvar)) || (err = start_.allocCount(nvar + 1))) return err;
    start_[0] = 0;
    for (int v = 0; v < nvar; v++) {
      nactive_[v] = 0;
      int n = 0;
      if (bd[v].blockDataUsage != 0) {
        n = bd[v].nblock;
        if (a.target == nullptr || a.sum == nullptr || a.count == nullptr || a.nodeStart == nullptr ||
            a.nodeList == nullptr || a.tolLow == nullptr || a.tolHigh == nullptr || a.target[v] == nullptr ||
            a.sum[v] == nullptr || a.count[v] == nullptr || a.nodeStart[v] == nullptr || a.nodeList[v] == nullptr ||
            bd[v].nnode == nullptr || bd[v].activatePropMin == nullptr || bd[v].activatePropMax == nullptr)
          return -kErrMemoryNotAllocated;
        for (int t = 0; t < cx.nti; t++) {
          if (a.tolLow[t] == nullptr || a.tolHigh[t] == nullptr || a.tolLow[t][v] == nullptr ||
              a.tolHigh[t][v] == nullptr)
            return -kErrMemoryNotAllocated;
          if (cx.var[v].relative ? a.tiSD == nullptr || a.tiSD[t] == nullptr
                                 : a.sd == nullptr || a.sd[t] == nullptr || a.sd[t][v] == nullptr)
            return -kErrMemoryNotAllocated;
        }
      }
      start_[v + 1] = start_[v] + n;
    }
    const int total = start_[nvar] > 0 ? start_[nvar] : 1;
    if ((err = block_.allocCount(total)) || (err = weight_.allocCount(total))) return err;
    return 0;
  }

  // Activation of the blocks of the node, with the inverse variance of each block mean.
  void prepareNode(const Node &nd) {
    if (!used_) return;
    const SimGridView &g = cx_->grid;
    for (int v = 0; v < g.nvar; v++) {
      nactive_[v] = 0;
      if (bd_[v].blockDataUsage == 0) continue;
      if (nd.vector ? g.val[(size_t)v * g.nxyz + nd.i] != ZARN_MISSING_VALUE : v != nd.v) continue;
      const ZARN_BLOCKDATA &b = bd_[v];
      const int *count = a_.count[v];
      int *act = block_.get() + start_[v];
      real *w = weight_.get() + start_[v];
      for (int q = a_.nodeStart[v][nd.i]; q < a_.nodeStart[v][nd.i + 1]; q++) {
        const int k = a_.nodeList[v][q];
        const int n = __atomic_load_n(count + k, __ATOMIC_RELAXED);
        const real pi = (real)(n + 1) / (real)b.nnode[k];
        if (!(b.activatePropMin[k] <= pi && pi <= b.activatePropMax[k])) continue;
        const real sigma = cx_->var[v].relative ? a_.tiSD[nd.t][v] : a_.sd[nd.t][v][k];
        // a deviation below the floor of the preparation would make the weight infinite
        const real s2 = sigma * sigma > 1e-8 ? sigma * sigma : 1e-8;
        act[nactive_[v]] = k;
        w[nactive_[v]] = (n + 1) / s2;
        nactive_[v]++;
      }
    }
  }

  // Terms of the active blocks of v for candidate m; false drops it against best.
  bool beforeDistance(const Node &nd, int v, int m, real muC, real &e, real best) {
    if (!used_) return true;
    const int na = nactive_[v];
    if (na == 0) return true;
    const TiView &T = cx_->ti[nd.t];
    real y = loadValue(T.val + (size_t)v * T.nxyz + m);
    if (cx_->var[v].relative) y = y - muC + ev_->mean[v];
    const int *act = block_.get() + start_[v];
    const real *w = weight_.get() + start_[v];
    for (int q = 0; q < na; q++) {
      const int k = act[q];
      const real x = (y + loadSum(v, k)) / (__atomic_load_n(a_.count[v] + k, __ATOMIC_RELAXED) + 1) - a_.target[v][k];
      const real c = x < 0.0 ? a_.tolLow[nd.t][v][k] : a_.tolHigh[nd.t][v][k];
      const real gq = exp(-0.5 * w[q] * (c * c - x * x));
      if (gq > 1.0) {
        e = e + (gq - 1.0);
        if (e > best) return false;
      }
    }
    return true;
  }

  // Adds the pasted value to every block holding the node; with threaded set one block at a
  // time under its lock, since other threads add to the same blocks.
  void onPaste(const Node &nd, int v, real x) {
    if (!used_) return;
    if (bd_[v].blockDataUsage == 0) return;
    for (int q = a_.nodeStart[v][nd.i]; q < a_.nodeStart[v][nd.i + 1]; q++) {
      const int k = a_.nodeList[v][q];
      if (!threaded_) {
        addToBlock(v, k, x);
        continue;
      }
#pragma omp critical(UpdateBlockData)
      addToBlock(v, k, x);
    }
  }

  void setThreaded(bool on) { threaded_ = on; }

  // Takes the state the scan of a node reads from the term that prepared the node.
  void copyNodeState(const BlockDataTerm &from) {
    if (!used_) return;
    for (int v = 0; v < cx_->grid.nvar; v++) {
      nactive_[v] = from.nactive_[v];
      for (int q = start_[v]; q < start_[v] + nactive_[v]; q++) {
        block_[q] = from.block_[q];
        weight_[q] = from.weight_[q];
      }
    }
  }

 private:
  // The sums and counts are read while other threads add to them (a timing-dependent read
  // the threaded kernel accepts): single loads and stores that never tear.
  real loadSum(int v, int k) const {
    real s;
    __atomic_load(a_.sum[v] + k, &s, __ATOMIC_RELAXED);
    return s;
  }
  void addToBlock(int v, int k, real x) {
    real s = loadSum(v, k) + x;
    __atomic_store(a_.sum[v] + k, &s, __ATOMIC_RELAXED);
    __atomic_store_n(a_.count[v] + k, __atomic_load_n(a_.count[v] + k, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
  }

  bool used_ = false;  // the kernel call uses this constraint
  bool threaded_ = false;
  const CoreContext *cx_ = nullptr;
  const Event *ev_ = nullptr;
  const ZARN_BLOCKDATA *bd_ = nullptr;
  BlockArrays a_;
  WorkArray<int> nactive_, start_, block_;
  WorkArray<real> weight_;
};

}  // namespace zarn::detail::sim

#endif
