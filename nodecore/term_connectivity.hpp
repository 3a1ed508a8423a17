// The connectivity term of the node core: for a variable whose connectivity usage is 3, the
// labelled neighbours of the data event are recorded, every candidate pays for the pairs whose
// sameness of simulation-grid label differs from the sameness of their training-image geobody
// labels, and the pasted node takes the label of a neighbour in its geobody or a new one.
#ifndef ZARN_NODECORE_TERM_CONNECTIVITY_HPP
#define ZARN_NODECORE_TERM_CONNECTIVITY_HPP

#include <stdint.h>

#include "core/error_codes.hpp"
#include "core/work_array.hpp"
#include "nodecore/node_core.hpp"
#include "siminput/sim_input.h"

namespace zarn::detail::sim {

// The label arrays the term reads and updates (kernel arguments of the pattern check).
struct ConnectivityLabels {
  int ***tiRefLabel = nullptr;            // [ti][var] labels of the training-image nodes
  int ***tiRefClassLabelStart = nullptr;  // [ti][var] label offsets of the classes
  int *simLabelMax = nullptr;             // [var] last label handed out
  int **simLabelMap = nullptr;            // [var] labels of the simulation grid
  int **simClassIdMap = nullptr;          // [var] classes of the labelled nodes
};

// Until init succeeds every hook does nothing, so the term may sit in a set of terms in a run
// without the pattern check.
struct ConnectivityTerms : NoTerms {
  static constexpr bool kActive = true;

  // Sizes the records for the event capacity of the core; -20 when an array the checked
  // variables need is missing.
  int init(const ZARN_SIMINPUT *in, const CoreContext &cx, const Event &ev, const ConnectivityLabels &lab) {
    cx_ = &cx;
    ev_ = &ev;
    lab_ = lab;
    nvar_ = cx.grid.nvar;
    cap_ = ev.capacity;
    int err;
    if ((err = check_.allocCount(nvar_)) || (err = count_.allocCount(nvar_)) || (err = weight_.allocCount(nvar_)) ||
        (err = threshold_.allocCount(nvar_)) || (err = deactivation_.allocCount(nvar_)) ||
        (err = nclass_.allocCount(nvar_)) || (err = slot_.allocCount((int64_t)nvar_ * cap_)) ||
        (err = label_.allocCount((int64_t)nvar_ * cap_)) || (err = cls_.allocCount((int64_t)nvar_ * cap_)) ||
        (err = cand_.allocCount(cap_)))
      return err;
    if (lab.tiRefLabel == nullptr || lab.tiRefClassLabelStart == nullptr || lab.simLabelMax == nullptr ||
        lab.simLabelMap == nullptr || lab.simClassIdMap == nullptr || in->connectivity == nullptr)
      return -kErrMemoryNotAllocated;
    for (int v = 0; v < nvar_; v++) check_[v] = FALSE;
    for (int v = 0; v < nvar_; v++) {
      const ZARN_CONNECTIVITY &c = in->connectivity[v];
      check_[v] = c.connectivityConstraintUsage == 3 && !cx.var[v].relative;
      count_[v] = 0;
      weight_[v] = 1.0;
      threshold_[v] = c.threshold;
      deactivation_[v] = c.deactivationDistance;
      nclass_[v] = c.classOfValues != nullptr ? c.classOfValues->nclass : 0;
      if (!check_[v]) continue;
      if (lab.simLabelMap[v] == nullptr || lab.simClassIdMap[v] == nullptr) return -kErrMemoryNotAllocated;
      for (int t = 0; t < cx.nti; t++)
        if (lab.tiRefLabel[t] == nullptr || lab.tiRefLabel[t][v] == nullptr || lab.tiRefClassLabelStart[t] == nullptr ||
            lab.tiRefClassLabelStart[t][v] == nullptr)
          return -kErrMemoryNotAllocated;
    }
    on_ = true;
    return 0;
  }

  void beginGather(const Node &, int v) {
    if (on_) count_[v] = 0;
  }

  // A neighbour entering the event of v is recorded when its label is known (0 included).
  // A bound slot whose node is not simulated yet has none; with threaded set another thread
  // may be labelling that node right now, and the label is not looked at.
  void onSlot(const Node &, int v, int slot, int, int k) {
    if (!on_ || !check_[v] || count_[v] >= cap_) return;
    if (threaded_ && ev_->value[slot] == ZARN_MISSING_VALUE) return;
    const int l = lab_.simLabelMap[v][k];
    if (l < 0) return;
    const int64_t r = (int64_t)v * cap_ + count_[v]++;
    slot_[r] = slot;
    label_[r] = l;
    cls_[r] = lab_.simClassIdMap[v][k];
  }

  // An event completed by a neighbour closer than the deactivation distance is dense enough
  // to carry the connectivity by itself: no check and no labelling at this node.
  bool onComplete(const Node &, int v, int j) {
    if (on_ && check_[v]) {
      const ZARN_SEARCHNEIGHBORHOOD &sn = cx_->nb.sn[cx_->nb.indexOfVar[v]];
      if (deactivation_[v] > sn.distance[j]) count_[v] = 0;
    }
    return false;
  }

  // Weight of one mismatching pair: the sum over the pairs is the fraction of mismatching
  // pairs relative to the threshold.
  void endGather(const Node &, int v) {
    if (!on_) return;
    const int n = count_[v];
    weight_[v] = n > 1 ? 2.0 / (threshold_[v] * n * (n - 1)) : 1.0;
  }

  void afterDistance(const Node &nd, int v, int m, real &e) {
    if (!on_ || !check_[v] || count_[v] < 2) return;
    const int n = count_[v];
    const int *ti = lab_.tiRefLabel[nd.t][v];
    const int64_t b = (int64_t)v * cap_;
    for (int k = 0; k < n; k++) cand_[k] = ti[m + ev_->offset[slot_[b + k]]];
    int mismatch = 0;
    for (int k = 1; k < n; k++)
      for (int j = 0; j < k; j++)
        mismatch += (label_[b + j] == label_[b + k]) != (cand_[j] == cand_[k]);
    const real r = e - 1.0 + weight_[v] * mismatch;
    if (r > e) e = r;
  }

  // The pasted node joins the component of a recorded neighbour lying in the same geobody of
  // the training image, or starts a new one. Around a random node the event need not fit in
  // the image: a neighbour whose look-up falls outside matches nothing.
  void onPaste(const Node &nd, int v, real) {
    if (!on_ || !check_[v] || count_[v] == 0) return;
    const int n = count_[v];
    const TiView &T = cx_->ti[nd.t];
    const int *ti = lab_.tiRefLabel[nd.t][v];
    const int *start = lab_.tiRefClassLabelStart[nd.t][v];
    const int L = ti[nd.m];
    int c = -1;
    for (int q = 0; q < nclass_[v] && c < 0; q++)
      if (start[q] <= L && L < start[q + 1]) c = q;
    if (L == 0 || c < 0) {
      writeLabel(v, nd.i, 0, false);
      return;
    }
    if (!threaded_) {
      lab_.simClassIdMap[v][nd.i] = c;
    } else {
#pragma omp critical(UpdateConnectSimClassIdMap)
      lab_.simClassIdMap[v][nd.i] = c;
    }
    const int64_t b = (int64_t)v * cap_;
    for (int k = 0; k < n; k++) {
      const int s = slot_[b + k];
      if (cls_[b + k] != c || !slotInsideImage(T, *ev_, s, nd.m)) continue;
      if (ti[nd.m + ev_->offset[s]] == L) {
        writeLabel(v, nd.i, label_[b + k], false);
        return;
      }
    }
    writeLabel(v, nd.i, 0, true);
  }

  void setThreaded(bool on) { threaded_ = on; }

  // Takes the state the scan of a node reads from the term that prepared the node.
  void copyNodeState(const ConnectivityTerms &from) {
    if (!on_) return;
    for (int v = 0; v < nvar_; v++) {
      count_[v] = from.count_[v];
      weight_[v] = from.weight_[v];
      const int64_t b = (int64_t)v * cap_;
      for (int k = 0; k < count_[v]; k++) {
        slot_[b + k] = from.slot_[b + k];
        label_[b + k] = from.label_[b + k];
      }
    }
  }

 private:
  // Writes label l of variable v at node i, or a new label; with threaded set under the lock
  // of the label map, which also hands out the new labels.
  void writeLabel(int v, int i, int l, bool fresh) {
    if (!threaded_) {
      lab_.simLabelMap[v][i] = fresh ? ++lab_.simLabelMax[v] : l;
      return;
    }
#pragma omp critical(UpdateConnectSimLabelMap)
    lab_.simLabelMap[v][i] = fresh ? ++lab_.simLabelMax[v] : l;
  }

  bool on_ = false;
  bool threaded_ = false;
  const CoreContext *cx_ = nullptr;
  const Event *ev_ = nullptr;
  ConnectivityLabels lab_;
  int nvar_ = 0, cap_ = 0;
  WorkArray<BOOLEAN> check_;
  WorkArray<int> count_, nclass_;
  WorkArray<real> weight_, threshold_, deactivation_;
  // per variable, cap_ records: event slot, simulation-grid label and class of the neighbour
  WorkArray<int> slot_, label_, cls_;
  WorkArray<int> cand_;  // training-image labels of the current candidate
};

}  // namespace zarn::detail::sim

#endif
