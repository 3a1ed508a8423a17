// The probability-constraint term of the node core: a penalty per candidate class that steers
// the class proportions towards a global or a local target pdf, or a random rejection of
// candidates by the local pdf; and the class bookkeeping of every pasted value.
#ifndef ZARN_NODECORE_TERM_PROBABILITY_HPP
#define ZARN_NODECORE_TERM_PROBABILITY_HPP

#include <math.h>
#include <stdint.h>

#include "core/error_codes.hpp"
#include "nodecore/node_core.hpp"
#include "siminput/soft_probability.h"

namespace zarn::detail::sim {

// The work arrays of the preparation, read and updated by the term.
struct ProbabilityArrays {
  int ***tiClassMap = nullptr;
  real ***tiPdf = nullptr;
  int **simClassMap = nullptr;
  int **simClassCount = nullptr;
  int *simCount = nullptr;
  real ***lowerWidth = nullptr;
  real ***upperWidth = nullptr;
  real ***lowerWidthMap = nullptr;
  real ***upperWidthMap = nullptr;
};

class ProbabilityTerm : public NoTerms {
 public:
  // Sizes the per-variable state; false arrays for a variable with a constraint give -20.
  int init(const CoreContext &cx, const ZARN_SOFTPROBABILITY *sp, const ProbabilityArrays &a) {
    used_ = true;
    cx_ = &cx;
    sp_ = sp;
    a_ = a;
    const int nvar = cx.grid.nvar;
    int err;
    if ((err = active_.allocCount(nvar)) || (err = support_.allocCount(nvar)) || (err = rejection_.allocCount(nvar)) ||
        (err = M_.allocCount(nvar)) || (err = candidate_.allocCount(nvar)) || (err = chosen_.allocCount(nvar)) ||
        (err = invThrSetUp_.allocCount(nvar)) || (err = invThr_.allocCount(nvar)) ||
        (err = classStart_.allocCount(nvar + 1)))
      return err;
    if (a.tiClassMap == nullptr || a.tiPdf == nullptr) return -kErrMemoryNotAllocated;
    classStart_[0] = 0;
    for (int v = 0; v < nvar; v++) {
      const ZARN_SOFTPROBABILITY &p = sp[v];
      const int u = p.probabilityConstraintUsage;
      active_[v] = FALSE;
      support_[v] = rejection_[v] = M_[v] = 0;
      candidate_[v] = chosen_[v] = -1;
      invThrSetUp_[v] = 1.0;
      int nclass = 0;
      if (u != 0) {
        if (p.classOfValues == nullptr || p.classOfValues->nclass < 1) return -kErrMemoryNotAllocated;
        nclass = p.classOfValues->nclass;
        invThrSetUp_[v] = 1.0 / (p.constantThreshold > 1e-6 ? p.constantThreshold : 1e-6);
        for (int t = 0; t < cx.nti; t++)
          if (a.tiClassMap[t] == nullptr || a.tiClassMap[t][v] == nullptr || a.tiPdf[t] == nullptr ||
              a.tiPdf[t][v] == nullptr)
            return -kErrMemoryNotAllocated;
        if ((u == 2 || u == 3) && (p.localPdfImage == nullptr || p.localPdfImage->var == nullptr))
          return -kErrMemoryNotAllocated;
        if (u == 2 && (p.localPdfSupportRadius == nullptr || a.simClassMap == nullptr || a.simClassMap[v] == nullptr))
          return -kErrMemoryNotAllocated;
        if (u == 1 && (a.simClassCount == nullptr || a.simClassCount[v] == nullptr || a.simCount == nullptr ||
                       p.globalPdf == nullptr))
          return -kErrMemoryNotAllocated;
        if ((u == 1 || u == 2) && p.probabilityConstraintThresholdType == 1 && p.dynamicThresholdParameters == nullptr)
          return -kErrMemoryNotAllocated;
        if (p.comparingPdfMethod == 5 && u == 1 && !widthsPresent(a.lowerWidth, a.upperWidth, v, cx.nti))
          return -kErrMemoryNotAllocated;
        if (p.comparingPdfMethod == 5 && u == 2 && !widthsPresent(a.lowerWidthMap, a.upperWidthMap, v, cx.nti))
          return -kErrMemoryNotAllocated;
      }
      classStart_[v + 1] = classStart_[v] + nclass;
    }
    const int total = classStart_[nvar] > 0 ? classStart_[nvar] : 1;
    if ((err = counts_.allocCount(total)) || (err = target_.allocCount(total)) || (err = lower_.allocCount(total)) ||
        (err = upper_.allocCount(total)) || (err = penalty_.allocCount(total)) || (err = pending_.allocCount(total)) ||
        (err = pendingTotal_.allocCount(nvar)))
      return err;
    for (int k = 0; k < total; k++) pending_[k] = 0;
    for (int v = 0; v < nvar; v++) pendingTotal_[v] = 0;
    return 0;
  }

  // With threaded set, other threads paste at the same time: the classes of the global pdf go
  // into this object's pending counts until mergePending, and the shared class map is
  // written atomically.
  void setThreaded(bool on) { threaded_ = on; }

  // Adds the pending counts of the global pdf to the shared ones and clears them; the caller
  // makes sure no thread reads the shared counts meanwhile.
  void mergePending() {
    if (!used_) return;
    for (int v = 0; v < cx_->grid.nvar; v++) {
      if (sp_[v].probabilityConstraintUsage != 1) continue;
      int *n = pending_.get() + classStart_[v];
      for (int k = 0; k < nclass(v); k++) {
        a_.simClassCount[v][k] += n[k];
        n[k] = 0;
      }
      a_.simCount[v] += pendingTotal_[v];
      pendingTotal_[v] = 0;
    }
  }

  // Takes the state the scan of a node reads from the term that prepared the node.
  void copyNodeState(const ProbabilityTerm &from) {
    if (!used_) return;
    const int nvar = cx_->grid.nvar;
    for (int v = 0; v < nvar; v++) {
      active_[v] = from.active_[v];
      rejection_[v] = from.rejection_[v];
      invThr_[v] = from.invThr_[v];
      if (!active_[v]) continue;
      for (int k = classStart_[v]; k < classStart_[v + 1]; k++) penalty_[k] = from.penalty_[k];
    }
  }

  // Activation of variable v at the start of its gathering.
  void beginGather(const Node &nd, int v) {
    if (!used_) return;
    active_[v] = FALSE;
    support_[v] = 0;
    rejection_[v] = 0;
    const ZARN_SOFTPROBABILITY &p = sp_[v];
    const int u = p.probabilityConstraintUsage;
    if (u == 0) return;
    const SimGridView &g = cx_->grid;
    if (g.val[(size_t)v * g.nxyz + nd.i] != ZARN_MISSING_VALUE) return;
    if (!nd.vector && v != nd.v) return;
    if (u == 1) {
      active_[v] = TRUE;
    } else if (p.localPdfImage->var[nd.i] != ZARN_MISSING_VALUE) {
      active_[v] = TRUE;
      if (u == 2) {
        support_[v] = 1;
        M_[v] = 0;
        int *n = counts_.get() + classStart_[v];
        for (int k = 0; k < nclass(v); k++) n[k] = 0;
      }
    }
  }

  // Data-event nodes within the support enter the current pdf until one lies beyond it.
  void onInformed(const Node &, int v, int j, int k) {
    if (!used_) return;
    if (support_[v] != 1) return;
    if (*sp_[v].localPdfSupportRadius >= distance(v, j)) count(v, k);
    else support_[v] = 0;
  }

  // Deactivation by the distance of the entry that completed the event; the complete mode
  // goes on counting the neighbourhood within the support.
  bool onComplete(const Node &, int v, int j) {
    if (!used_) return false;
    if (!active_[v]) return false;
    const ZARN_SOFTPROBABILITY &p = sp_[v];
    if (p.deactivationDistance > distance(v, j)) {
      active_[v] = FALSE;
      return false;
    }
    if (support_[v] == 1 && p.localCurrentPdfComputation == 0) {
      support_[v] = 2;
      return true;
    }
    return false;
  }

  bool countOnly(const Node &, int v, int j, int k) {
    if (!used_) return false;
    if (support_[v] != 2) return false;
    if (*sp_[v].localPdfSupportRadius >= distance(v, j)) {
      count(v, k);
      return true;
    }
    return false;
  }

  // Preparation of v for the node: rejection factor, or target, widths, threshold and the
  // penalty of every candidate class.
  void endGather(const Node &nd, int v) {
    if (!used_) return;
    if (!active_[v]) return;
    const ZARN_SOFTPROBABILITY &p = sp_[v];
    const int u = p.probabilityConstraintUsage;
    const int K = nclass(v);
    const int64_t nxyz = cx_->grid.nxyz;
    const real *pdfTi = a_.tiPdf[nd.t][v];
    if (u == 3) {
      active_[v] = FALSE;
      real mx = 0.0;
      for (int k = 0; k < K; k++) {
        const real pk = localPdf(v, k, nd.i);
        const real x = p.rejectionMode == 0 ? pk / pdfTi[k] : pk;
        if (x > mx) mx = x;
      }
      // a node whose local pdf gives no class a chance cannot reject in proportion to it
      if (!(mx > 0.0) || isinf(mx)) return;
      rejection_[v] = p.rejectionMode + 1;
      invThr_[v] = 1.0 / mx;
      return;
    }
    int *n = counts_.get() + classStart_[v];
    real *q = target_.get() + classStart_[v];
    real *L = lower_.get() + classStart_[v];
    real *U = upper_.get() + classStart_[v];
    const bool opt = p.comparingPdfMethod == 5;
    if (u == 1) {
      M_[v] = a_.simCount[v] + 1;
      for (int k = 0; k < K; k++) {
        n[k] = a_.simClassCount[v][k];
        q[k] = p.globalPdf[k];
        if (opt) {
          L[k] = a_.lowerWidth[nd.t][v][k];
          U[k] = a_.upperWidth[nd.t][v][k];
        }
      }
    } else {
      M_[v] = M_[v] + 1;
      for (int k = 0; k < K; k++) {
        q[k] = localPdf(v, k, nd.i);
        if (opt) {
          L[k] = a_.lowerWidthMap[nd.t][v][(int64_t)k * nxyz + nd.i];
          U[k] = a_.upperWidthMap[nd.t][v][(int64_t)k * nxyz + nd.i];
        }
      }
    }
    invThr_[v] = invThrSetUp_[v];
    if (p.probabilityConstraintThresholdType == 1) invThr_[v] = 1.0 / dynamicThreshold(p.dynamicThresholdParameters, M_[v]);
    computePenalties(v);
  }

  // Rejection first: one draw per candidate for the simulated variable (one-by-one), or one
  // draw when the joint acceptance probability is below 1 (vector).
  bool rejectFirst(const Node &nd, int m) { return reject(nd, m, 1); }

  // The penalty of the candidate's class.
  bool beforeMean(const Node &nd, int v, int m, real &e, real best) {
    if (!used_) return true;
    if (!active_[v]) return true;
    const int c = classAt(nd.t, v, m);
    candidate_[v] = c;
    if (c < 0) return false;  // a candidate without a class of v cannot be weighed
    const real r = e - 1.0 + penalty_[classStart_[v] + c];
    if (r > best) return false;
    if (r > e) e = r;
    return true;
  }

  bool rejectLast(const Node &nd, int m) { return reject(nd, m, 2); }

  // The class of the retained candidate (or random node) of every constrained variable.
  void onRetained(const Node &nd, int m) {
    if (!used_) return;
    const int v0 = nd.vector ? 0 : nd.v, v1 = nd.vector ? cx_->grid.nvar : nd.v + 1;
    for (int v = v0; v < v1; v++)
      if (sp_[v].probabilityConstraintUsage != 0) chosen_[v] = classAt(nd.t, v, m);
  }

  // Records the class of the pasted value in the simulation-grid map and counts.
  void onPaste(const Node &nd, int v, real) {
    if (!used_) return;
    if (sp_[v].probabilityConstraintUsage == 0) return;
    const int c = chosen_[v];
    if (a_.simClassMap != nullptr && a_.simClassMap[v] != nullptr)
      __atomic_store_n(a_.simClassMap[v] + nd.i, c, __ATOMIC_RELAXED);
    if (c >= 0 && a_.simClassCount != nullptr && a_.simClassCount[v] != nullptr) {
      if (threaded_ && sp_[v].probabilityConstraintUsage == 1) {
        pending_[classStart_[v] + c]++;
        pendingTotal_[v]++;
      } else {
        a_.simClassCount[v][c]++;
        a_.simCount[v]++;
      }
    }
  }

 private:
  static bool widthsPresent(real ***lo, real ***up, int v, int nti) {
    if (lo == nullptr || up == nullptr) return false;
    for (int t = 0; t < nti; t++)
      if (lo[t] == nullptr || up[t] == nullptr || lo[t][v] == nullptr || up[t][v] == nullptr) return false;
    return true;
  }

  int nclass(int v) const { return classStart_[v + 1] - classStart_[v]; }

  real distance(int v, int j) const { return cx_->nb.sn[cx_->nb.indexOfVar[v]].distance[j]; }

  real localPdf(int v, int k, int i) const { return sp_[v].localPdfImage->var[(int64_t)k * cx_->grid.nxyz + i]; }

  // Class of variable v at node m of training image t; the map of an image that is the
  // simulation grid changes while other threads paste.
  int classAt(int t, int v, int m) const { return __atomic_load_n(a_.tiClassMap[t][v] + m, __ATOMIC_RELAXED); }

  // Counts the class of the informed node k of variable v in the current pdf.
  void count(int v, int k) {
    const int c = __atomic_load_n(a_.simClassMap[v] + k, __ATOMIC_RELAXED);
    if (c < 0) return;  // a value the preparation left without a class
    counts_[classStart_[v] + c]++;
    M_[v]++;
  }

  static real dynamicThreshold(const real *d, int M) {
    const real M1 = d[0], M2 = d[1], M3 = d[2], T1 = d[3], T2 = d[4], T3 = d[5], W = d[6];
    const real x = M;
    if (x < M1) return T1;
    if (x < M2) return T2;
    if (x < M3) return (pow(x, W) - pow(M2, W)) / (pow(M3, W) - pow(M2, W)) * (T3 - T2) + T2;
    return T3;
  }

  // Mean absolute error of the current pdf with a candidate of class j.
  real maePenalty(const int *n, const real *q, int K, real a, int j, real r) const {
    real s = 0.0;
    for (int k = 0; k < K; k++) s += fabs((n[k] + (k == j)) * a - q[k]);
    return r / K * s;
  }

  void computePenalties(int v) {
    const ZARN_SOFTPROBABILITY &p = sp_[v];
    const int K = nclass(v);
    const int *n = counts_.get() + classStart_[v];
    const real *q = target_.get() + classStart_[v];
    const real *L = lower_.get() + classStart_[v];
    const real *U = upper_.get() + classStart_[v];
    real *pen = penalty_.get() + classStart_[v];
    const real a = 1.0 / M_[v];
    const real r = invThr_[v];
    const int method = p.comparingPdfMethod;
    bool allSaturated = true;
    for (int j = 0; j < K; j++) {
      real s = 0.0;
      switch (method) {
        case 0: pen[j] = maePenalty(n, q, K, a, j, r); break;
        case 1:
          for (int k = 0; k < K; k++) {
            const real d = (n[k] + (k == j)) * a - q[k];
            s += d * d;
          }
          pen[j] = r * sqrt(s / K);
          break;
        case 2:
          for (int k = 0; k < K; k++) {
            const real pk = (n[k] + (k == j)) * a;
            const real qk = q[k] > 1e-10 ? q[k] : 1e-10;
            s += qk * log(qk / (pk > 1e-10 ? pk : 1e-10));
          }
          pen[j] = r * s;
          break;
        case 3:
          for (int k = 0; k < K; k++) {
            const real pk = (n[k] + (k == j)) * a, qk = q[k];
            if (qk < 1e-10) s += pk;
            else if (pk < 1e-10) s += qk;
            else s += (pk * log(2.0 * pk / (pk + qk)) + qk * log(2.0 * qk / (pk + qk))) / log(2.0);
          }
          pen[j] = r / 2.0 * s;
          break;
        default: {
          const real M = M_[v];
          for (int k = 0; k < K; k++) {
            const real d = (n[k] + (k == j)) * a - q[k];
            const real c = method == 5 ? (d < 0.0 ? L[k] : U[k]) : p.constantThreshold;
            const real qq = q[k] * (1.0 - q[k]);
            const real x = M * (d * d - c * c) / (2.0 * (qq > 1e-16 ? qq : 1e-16));
            s += exp(x < 50.0 ? x : 50.0);
          }
          const real t = (1.0 / K) * s;
          pen[j] = t < 1e8 ? t : 1e8;
          allSaturated = allSaturated && pen[j] >= 1e8;
        }
      }
    }
    if ((method == 4 || method == 5) && allSaturated)
      for (int j = 0; j < K; j++) pen[j] = maePenalty(n, q, K, a, j, invThrSetUp_[v]);
  }

  // Random rejection of candidate m by the variables with rejection code `code`.
  bool reject(const Node &nd, int m, int code) {
    if (!used_) return false;
    if (!nd.vector) {
      const int v = nd.v;
      if (rejection_[v] != code) return false;
      const real a = acceptance(nd, v, m, code);
      return ZARNDoubleRand(0, cx_->rc) > a;
    }
    real a = 1.0;
    for (int v = 0; v < cx_->grid.nvar; v++) {
      if (rejection_[v] != code) continue;
      const real x = acceptance(nd, v, m, code);
      if (x < a) a = x;
    }
    if (!(a < 1.0)) return false;
    return ZARNDoubleRand(0, cx_->rc) > a;
  }

  real acceptance(const Node &nd, int v, int m, int code) const {
    const int c = classAt(nd.t, v, m);
    if (c < 0) return 0.0;
    const real pc = localPdf(v, c, nd.i);
    return code == 1 ? pc / a_.tiPdf[nd.t][v][c] * invThr_[v] : pc * invThr_[v];
  }

  bool used_ = false;  // the kernel call uses this constraint
  bool threaded_ = false;
  const CoreContext *cx_ = nullptr;
  const ZARN_SOFTPROBABILITY *sp_ = nullptr;
  ProbabilityArrays a_;
  WorkArray<BOOLEAN> active_;
  WorkArray<int> support_, rejection_, M_, candidate_, chosen_, classStart_, counts_;
  WorkArray<int> pending_, pendingTotal_;  // global-pdf classes pasted since the last merge (threaded)
  WorkArray<real> invThrSetUp_, invThr_, target_, lower_, upper_, penalty_;
};

}  // namespace zarn::detail::sim

#endif
