// The helpers of the threaded walks: the merge of a thread's statistics, the stop code of a
// region and the progress its thread 0 reports.
#include "nodecore/claimed_walk.hpp"

#include "nodecore/walk_progress.hpp"

namespace zarn::detail::sim {

void mergePassStats(PassStats &into, const PassStats &from, int nti) {
  for (int t = 0; t < nti; t++) {
    into.nsim[t] += from.nsim[t];
    into.nmarg[t] += from.nmarg[t];
    into.nabove[t] += from.nabove[t];
    if (from.errMin[t] < into.errMin[t]) into.errMin[t] = from.errMin[t];
    if (from.errMax[t] > into.errMax[t]) into.errMax[t] = from.errMax[t];
    if (from.scanMin[t] < into.scanMin[t]) into.scanMin[t] = from.scanMin[t];
    if (from.scanMax[t] > into.scanMax[t]) into.scanMax[t] = from.scanMax[t];
    into.scanSum[t] += from.scanSum[t];
  }
}

void setStop(std::atomic<int> &word, int code) {
  int zero = 0;
  word.compare_exchange_strong(zero, code, std::memory_order_relaxed);
}

void progressInRegion(ZARN_PROGRESSMONITOR *pm, ProgressCallback cb, int q, std::atomic<int> &stop) {
  // the lock only when the percentage grew: thread 0 alone writes it
  if (pm->allRealizationProgress >= q) return;
  int r = 0;
#pragma omp critical(UpdateErrorAndProgress)
  progressStep(pm, cb, q, &r);
  if (r != 0) setStop(stop, r);
}

}  // namespace zarn::detail::sim
