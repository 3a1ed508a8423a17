// OpenMP twin of the block-data preparation: the same tables, targets and tolerances, then the
// spreads of the blocks shared among the threads of one region.
#include "core/error_codes.hpp"
#include "core/parallel.hpp"
#include "core/random.h"
#include "core/refusal_site.hpp"
#include "core/work_array.hpp"
#include "sim/omp_sim_prepare.h"
#include "sim/sim_prepare_forms.hpp"
#include "sim/sim_prepare_internal.hpp"

using namespace zarn::codes;

extern "C" {

int ZARNOMPSimPrepareBlockData(ZARN_PARAMS(ZARN_OMP_SIM_PREPARE_BLOCK_DATA)) {
  zarn::detail::RefusalCall call;
  if (int e = zarn::detail::threadCountCode(nth)) return e;
  // One random context and one result slot per thread.
  zarn::detail::WorkArray<ZARN_RANDCONTEXT> rc;
  zarn::detail::WorkArray<int> slot;
  zarn::detail::WorkArray<zarn::detail::SpreadAt> place;
  int err;
  if ((err = rc.allocCount(nth)) || (err = zarn::detail::aborted(progressMonitor))) return err;
  if ((err = slot.allocCount(nth)) || (err = zarn::detail::aborted(progressMonitor))) return err;
  if ((err = place.allocCount(nth)) || (err = zarn::detail::aborted(progressMonitor))) return err;
  for (int f = 0; f < nth; f++) {
    ZARNInitRandContext(&rc[f]);
    slot[f] = 0;
    place[f] = zarn::detail::SpreadAt{};
  }
  const zarn::detail::OmpBlockSpreads form{nth, rc.get(), slot.get(), place.get()};
  using namespace zarn::detail::simdrv;
  const BlockDataArgs a = ompBlockDataArgs(ZARN_ARGS(ZARN_OMP_SIM_PREPARE_BLOCK_DATA));
  return zarn::detail::prepareBlockData(form, a);
}

}  // extern "C"
