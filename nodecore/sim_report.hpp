// The per-training-image statistics block the kernels write to the report.
#ifndef ZARN_NODECORE_SIM_REPORT_HPP
#define ZARN_NODECORE_SIM_REPORT_HPP

#include <stdio.h>

#include "nodecore/node_policies.hpp"

namespace zarn::detail::sim {

// The arrays of the per-training-image statistics of a pass.
struct PassStatsStore {
  WorkArray<int> nsim, nmarg, nabove, scanMin, scanMax;
  WorkArray<real> errMin, errMax, errSum, scanSum;

  // Allocates the arrays for nti images and points s at them: 0 or an allocation code.
  int alloc(int nti, PassStats &s) {
    int err;
    if ((err = nsim.allocCount(nti)) || (err = nmarg.allocCount(nti)) || (err = nabove.allocCount(nti)) ||
        (err = scanMin.allocCount(nti)) || (err = scanMax.allocCount(nti)) || (err = errMin.allocCount(nti)) ||
        (err = errMax.allocCount(nti)) || (err = errSum.allocCount(nti)) || (err = scanSum.allocCount(nti)))
      return err;
    s = PassStats{nsim.get(),   nmarg.get(),  nabove.get(), scanMin.get(), scanMax.get(),
                  errMin.get(), errMax.get(), errSum.get(), scanSum.get(), true};
    return 0;
  }
};

// Starts the statistics of a pass: counters at 0, error minimum at 1e25, scan minimum at the
// size of each image.
void resetPassStats(PassStats &s, const TiView *ti, int nti);

// Writes the statistics block of the main path (postPath < 0) or of post-processing path
// postPath (from 0) out of npostPath; nodeCount is the number of path positions.
void writePassStats(FILE *f, const PassStats &s, const TiView *ti, int nti, int nodeCount, int flagged,
                    double cpuSeconds, int postPath, int npostPath);

// Writes the block of pyramid level `level` after the main path or a post-processing path: the
// level header, then the statistics with the lines of the nodes from the marginal in every pass.
void writeLevelPassStats(FILE *f, int level, const PassStats &s, const TiView *ti, int nti, int nodeCount,
                         int flagged, double cpuSeconds, bool mainPath);

}  // namespace zarn::detail::sim

#endif
